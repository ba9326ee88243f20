#!/usr/bin/env bash
# Repeats the tests of a built preset that a ctest regex picks, on two processors that two busy
# loops share with them, and counts each test's failures: a test that fails here fails CI.
#   tools/under-load.sh ci 'e2e\.calendar_clock'                  20 rounds on processors 0,1
#   tools/under-load.sh -n 50 -c 4,5 linux-aarch64 'e2e\.'
#   tools/under-load.sh -p 10 ci 'e2e\.calendar_clock'            two threaded tests at once
# -p is ctest's --parallel: a threaded program's test counts as five processors, so 10 lets
# two of them run side by side on the two, a load a busy machine can bring too.
set -uo pipefail
cd "$(dirname "$0")/.."

rounds=20 cpus=0,1 parallel=2
while getopts n:c:p: opt; do
  case $opt in
    n) rounds=$OPTARG ;;
    c) cpus=$OPTARG ;;
    p) parallel=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ $# -eq 2 ]] || { echo "usage: tools/under-load.sh [-n ROUNDS] [-c CPUS] [-p PARALLEL] PRESET REGEX" >&2; exit 2; }
preset=$1 regex=$2

# The busy loops are this script's children, ended with it however it ends.
loops=()
trap 'kill "${loops[@]}" 2> /dev/null' EXIT
trap 'exit 143' TERM INT HUP
for _ in 1 2; do
  taskset -c "$cpus" bash -c 'while :; do :; done' &
  loops+=($!)
done

declare -A failed=()
runs=0
for ((round = 1; round <= rounds; ++round)); do
  out=$(taskset -c "$cpus" ctest --preset "$preset" -R "$regex" --parallel "$parallel" \
    --output-on-failure 2>&1)
  ran=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' <<< "$out" | tail -n 1)
  runs=$((runs + ${ran:-0}))
  while read -r name; do
    failed[$name]=$((${failed[$name]:-0} + 1))
    printf '%s\n' "$out" > "build/under-load-$name-$round.log"
  done < <(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*$/\1/p' <<< "$out")
  echo "round $round of $rounds: $(grep -m 1 'tests passed' <<< "$out")"
done
echo "== $runs runs of the tests matching '$regex' in $preset, $rounds rounds on processors $cpus" \
  "beside two busy loops"
for name in "${!failed[@]}"; do
  echo "FAILED ${failed[$name]} of $rounds: $name (output in build/under-load-$name-*.log)"
done
[[ ${#failed[@]} -eq 0 ]]
