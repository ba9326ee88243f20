#!/usr/bin/env bash
# Builds and runs every test, one stage after another, as tools/stages.txt lists them; with
# stage names, only those stages. As root it installs the Debian packages they use.
#   tools/test.sh                       every stage
#   tools/test.sh ci tsan               just these two
#   tools/test.sh --list [--packages]   the stages, with what each checks (or its packages)
# The installation and the builds run ahead of the stages, in the background: tools/ahead.sh;
# each stage waits for its own packages and builds and shows their output when it starts.
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/stages.sh

if [[ ${1:-} == --list ]]; then
  for name in "${order[@]}"; do
    if [[ ${2:-} == --packages ]]; then
      printf '| `%s` | %s |\n' "$name" "${uses[$name]}"
    else
      printf '%-14s %s\n' "$name" "${about[$name]}"
    fi
  done
  exit 0
fi

selected=("$@")
[[ $# -gt 0 ]] || selected=("${order[@]}")
packages=()
for name in "${selected[@]}"; do
  [[ -n ${runs[$name]+x} ]] || { echo "test.sh: no stage $name; stages: ${order[*]}" >&2; exit 2; }
  read -ra more <<< "${uses[$name]}"
  packages+=("${more[@]}")
done
# Anyone but root is told at once every package that is missing, and the command that
# installs them.
[[ $(id -u) -eq 0 ]] || tools/deps.sh "${packages[@]}"

began=$(date +%s)
ahead=build/ahead
rm -rf "$ahead"
mkdir -p "$ahead"
# The installs and builds ahead of the stages, in a session of its own (tools/ahead.sh says how
# and why); it ends by itself when this script does, however this script ends.
setsid tools/ahead.sh "$ahead" "${selected[@]}" &
background=$!
background_started=$(started_at "$background")
stop_ahead() {
  touch "$ahead/stop"
  wait 2> /dev/null || true
}
trap stop_ahead EXIT

# Waits for a step of the background and shows its log, once; fails where the step failed.
declare -A shown=()
await() {
  local mark=$1 log=$2
  until [[ -e $mark || -e $mark.failed ]]; do
    if [[ $(started_at "$background") != "$background_started" ]]; then
      [[ -e $mark || -e $mark.failed ]] && break
      echo "test.sh: the background stopped before ${mark##*/}" >&2
      return 1
    fi
    sleep 0.2
  done
  if [[ -z ${shown[$log]:-} ]]; then
    shown[$log]=1
    cat "$log"
  fi
  [[ -e $mark ]]
}

# Configures, builds and runs the tests of one preset, on every processor; ctest keeps the
# busy threaded programs' runs apart by the processors each test says it uses.
run_preset() {
  build_preset "$1"
  ctest --preset "$1" --parallel "$(nproc)"
}

# The processor time of a stage and of all it ran, in seconds, from what `times` wrote at its
# end; not this shell's, whose finished children include the background once that is done.
stage_seconds() {
  awk '{ for (i = 1; i <= 2; ++i) { split($i, t, /[ms]/); total += t[1] * 60 + t[2] } }
    END { printf "%.0f", total }' "$1"
}

report=()
for name in "${selected[@]}"; do
  echo "== $name: ${about[$name]}"
  started=$SECONDS
  await "$ahead/$name.packages" "$ahead/$name.packages.log"
  for preset in ${builds[$name]:-}; do
    await "$ahead/$preset.built" "$ahead/$preset.build.log"
  done
  [[ -z ${prepares[$name]:-} ]] ||
    await "$ahead/$name.prepared" "$ahead/$name.prepare.log"
  waited=$((SECONDS - started))
  # A failure ends this script (set -e), and with it the background; the stage's own
  # processor time is what the outer subshell's `times` counts of the inner one.
  (
    (
      if [[ ${runs[$name]} == preset\ * ]]; then
        ctest --preset "${runs[$name]#preset }" --parallel "$(nproc)"
      else
        eval "${runs[$name]}"
      fi
    )
    times > "$ahead/$name.times"
  )
  report+=("$(printf '%-14s %4d s' "$name" $((SECONDS - started)))")
  echo "== $name took $((SECONDS - started)) s ($waited s waiting for the background, then" \
    "processor time $(stage_seconds "$ahead/$name.times") s on $(nproc) processors)"
done
printf '%s\n' "== stages passed:" "${report[@]}"
# When the background was done, for the figures of the stage times.
done_after() {
  local newest
  newest=$({ echo "$began"; [[ $# -eq 0 ]] || stat -c %Y "$@"; } | sort -n | tail -1)
  echo $((newest - began))
}
shopt -s nullglob
echo "== ahead: packages in $(done_after "$ahead"/*.packages) s, builds in" \
  "$(done_after "$ahead"/*.built) s, from the start"
