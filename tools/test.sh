#!/usr/bin/env bash
# Builds and runs every test, one stage after another, as tools/stages.txt lists them; with
# stage names, only those stages. As root it first installs the Debian packages they use.
#   tools/test.sh                       every stage
#   tools/test.sh ci tsan               just these two
#   tools/test.sh --list [--packages]   the stages, with what each checks (or its packages)
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A runs=() uses=() about=() group=()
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
# Everything the chosen stages use, installed (as root) or named (as anyone else) before any
# build.
tools/deps.sh "${packages[@]}"

# Configures, builds and runs the tests of one preset, on every processor; ctest keeps the
# busy threaded programs' runs apart by the processors each test says it uses.
run_preset() {
  cmake --preset "$1" > /dev/null
  cmake --build --preset "$1"
  ctest --preset "$1" --parallel "$(nproc)"
}

report=()
for name in "${selected[@]}"; do
  echo "== $name: ${about[$name]}"
  started=$SECONDS
  (
    if [[ ${runs[$name]} == preset\ * ]]; then
      run_preset "${runs[$name]#preset }"
    else
      eval "${runs[$name]}"
    fi
  )
  report+=("$(printf '%-14s %4d s' "$name" $((SECONDS - started)))")
  echo "== $name took $((SECONDS - started)) s"
done
printf '%s\n' "== stages passed:" "${report[@]}"
