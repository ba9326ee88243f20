#!/usr/bin/env bash
# Builds and runs every test, one stage after another, as tools/stages.txt lists them; with
# stage names, only those stages. As root it installs the Debian packages they use.
#   tools/test.sh                       every stage
#   tools/test.sh ci tsan               just these two
#   tools/test.sh --list [--packages]   the stages, with what each checks (or its packages)
# The tests leave about half of the processors' time unused (they wait for real seconds, for
# output, for browsers), so the installation and the builds run ahead of the stages, in the
# background at the idle priority, which takes only what the tests leave; each stage waits
# for its own packages and builds and shows their output when it starts.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A runs=() uses=() about=() group=() builds=() prepares=()
order=()
trim() {
  local text=${1#"${1%%[![:space:]]*}"}
  printf '%s' "${text%"${text##*[![:space:]]}"}"
}
while IFS= read -r line; do
  [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
  if [[ $line =~ ^@([a-z]+)\ =\ (.*)$ ]]; then
    group[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    continue
  fi
  if [[ $line =~ ^builds\ ([a-z0-9-]+)\ =\ (.*)$ ]]; then
    builds[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    continue
  fi
  if [[ $line =~ ^prepare\ ([a-z0-9-]+)\ =\ (.*)$ ]]; then
    prepares[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    continue
  fi
  IFS='|' read -r name command packages text <<< "$line"
  name=$(trim "$name")
  runs[$name]=$(trim "$command")
  expanded=()
  for package in $packages; do
    if [[ $package == @* ]]; then
      expanded+=(${group[${package#@}]})
    else
      expanded+=("$package")
    fi
  done
  uses[$name]=${expanded[*]}
  about[$name]=$(trim "$text")
  order+=("$name")
done < tools/stages.txt
for name in "${order[@]}"; do
  [[ ${runs[$name]} != preset\ * ]] || builds[$name]="${runs[$name]#preset } ${builds[$name]:-}"
done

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

# Ahead of the stages, in the background (started below): --packages installs every stage's
# packages in turn; --builds configures and builds each preset once the packages of the first
# stage that builds it are in, then runs the stage's preparation, if it names one. A file in
# the folder named marks each step as done or failed, beside its log.
# Configures and builds one preset; built ahead, a second time finds nothing to do.
build_preset() {
  cmake --preset "$1" > /dev/null && cmake --build --preset "$1"
}

if [[ ${1:-} == --packages || ${1:-} == --builds ]]; then
  mode=$1 ahead=$2
  shift 2
  # Runs one step into its log and marks it done, or failed, which ends this part.
  step() {
    local mark=$1 log=$2
    shift 2
    if "$@" > "$log" 2>&1; then
      touch "$mark"
    else
      touch "$mark.failed"
      exit 1
    fi
  }
  # Only the processors' time that the tests leave, and the disk's. A session of its own is
  # also a scheduling group of its own where the kernel groups by session (autogroup), shared
  # fairly with each other group whatever its processes' priority: that group gets nice 19, or
  # it takes half of two processors from the tests (a page's seconds came 0.6 s late).
  echo 19 2> /dev/null > "/proc/$$/autogroup" || true
  chrt --idle -p 0 $$ > /dev/null 2>&1 || renice -n 19 -p $$ > /dev/null 2>&1 || true
  ionice -c 3 -p $$ > /dev/null 2>&1 || true
  declare -A made=()
  for name in "$@"; do
    if [[ $mode == --packages ]]; then
      [[ ! -e $ahead/stop ]] || exit 0
      read -ra wanted <<< "${uses[$name]}"
      DEPS_UPDATED_STAMP=$ahead/lists \
        step "$ahead/$name.packages" "$ahead/$name.packages.log" tools/deps.sh "${wanted[@]}"
      continue
    fi
    [[ -n ${builds[$name]:-}${prepares[$name]:-} ]] || continue
    until [[ -e $ahead/$name.packages ]]; do
      [[ ! -e $ahead/$name.packages.failed && ! -e $ahead/stop ]] || exit 1
      sleep 0.2
    done
    for preset in ${builds[$name]:-}; do
      [[ -z ${made[$preset]:-} ]] || continue
      made[$preset]=1
      step "$ahead/$preset.built" "$ahead/$preset.build.log" build_preset "$preset"
    done
    [[ -z ${prepares[$name]:-} ]] ||
      step "$ahead/$name.prepared" "$ahead/$name.prepare.log" bash -c "${prepares[$name]}"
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
# Each in a session of its own, so that the builds stop with the stages, wherever they end;
# but an installation under way is let finish, since dpkg stopped halfway leaves the
# machine's packages broken.
setsid tools/test.sh --packages "$ahead" "${selected[@]}" &
installing=$!
setsid tools/test.sh --builds "$ahead" "${selected[@]}" &
building=$!
# Tests that need the processors to themselves stop these two meanwhile (python3 -m
# alarms_testing.background); every stage's end resumes them, whatever happened.
export ALARMS_BACKGROUND="$installing $building"
resume_ahead() { kill -CONT -- -"$installing" -"$building" 2> /dev/null || true; }
stop_ahead() {
  touch "$ahead/stop"
  resume_ahead
  kill -TERM -- -"$building" 2> /dev/null || true
  wait 2> /dev/null || true
}
trap stop_ahead EXIT

# Waits for a step of the background and shows its log, once; fails where the step failed.
declare -A shown=()
await() {
  local mark=$1 log=$2 pid=$3
  until [[ -e $mark || -e $mark.failed ]]; do
    if ! kill -0 "$pid" 2> /dev/null; then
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
  await "$ahead/$name.packages" "$ahead/$name.packages.log" "$installing"
  for preset in ${builds[$name]:-}; do
    await "$ahead/$preset.built" "$ahead/$preset.build.log" "$building"
  done
  [[ -z ${prepares[$name]:-} ]] ||
    await "$ahead/$name.prepared" "$ahead/$name.prepare.log" "$building"
  waited=$((SECONDS - started))
  # A failure ends this script (set -e), whose exit resumes and stops the background; the
  # stage's own processor time is what the outer subshell's `times` counts of the inner one.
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
  resume_ahead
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
