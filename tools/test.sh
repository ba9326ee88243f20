#!/usr/bin/env bash
# Builds and runs every test, one stage after another (tools/stages/NN-NAME.sh); with stage
# names, only those stages, installing (as root) only the Debian packages they use.
#   tools/test.sh              every stage
#   tools/test.sh ci tsan      just these two
#   tools/test.sh --list       the stages, one a line, with what each runs
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A files=()
order=()
for file in tools/stages/[0-9]*-*.sh; do
  name=${file##*/}
  name=${name#*-}
  name=${name%.sh}
  files[$name]=$file
  order+=("$name")
done

if [[ ${1:-} == --list ]]; then
  for name in "${order[@]}"; do
    printf '%-16s %s\n' "$name" "$(sed -n '1s/^# //p' "${files[$name]}")"
  done
  exit 0
fi

selected=("$@")
[[ $# -gt 0 ]] || selected=("${order[@]}")
for name in "${selected[@]}"; do
  [[ -n ${files[$name]+x} ]] || { echo "test.sh: no stage $name; stages: ${order[*]}" >&2; exit 2; }
done

# What the chosen stages use, installed (as root) or named (as anyone else) before any build.
packages=()
for name in "${selected[@]}"; do
  read -ra more <<< "$(packages=(); source "${files[$name]}"; echo "${packages[*]}")"
  packages+=("${more[@]}")
done
tools/deps.sh "${packages[@]}"

jobs=$(nproc)

# Configures, builds and runs the tests of one preset; further arguments go to ctest.
run_preset() {
  local preset=$1
  shift
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" --parallel "$jobs" "$@"
}

report=()
for name in "${selected[@]}"; do
  echo "== $name: $(sed -n '1s/^# //p' "${files[$name]}")"
  started=$SECONDS
  (
    source "${files[$name]}"
    stage
  )
  report+=("$(printf '%-16s %4d s' "$name" $((SECONDS - started)))")
  echo "== $name took $((SECONDS - started)) s"
done
printf '%s\n' "== stages passed:" "${report[@]}"
