#!/usr/bin/env bash
# Measures the alarm page in headless Chromium and Firefox and in WebKitGTK on few processors,
# beside a terminal on the same ones, and writes docs/web-bench.md whole (bench/web_bench.py says
# what is counted).
#   tools/web-bench.sh                                   3 runs a row; all CPUs, the first 2, 1
#   tools/web-bench.sh --cpus 12,13,14 --cpus 12,13 --cpus 12   these settings instead
#   RUNS=5 BEFORE=old.json tools/web-bench.sh ...        more runs; an earlier --save shown below
# Each setting runs the terminal's reference and threaded program, then for each browser its
# visits of a plain host (first, second, files.json hanging, a floor page, memory after a run)
# and, but for WebKitGTK, the page with every program's pane and with the threaded pane alone.
# About 25 minutes with 3 runs.
set -euo pipefail
cd "$(dirname "$0")/.."
# bench/web_bench.py imports the shared test package.
export PYTHONPATH=$PWD/tests/support

tools/deps.sh cmake ninja-build g++ emscripten nodejs chromium firefox-esr webkit2gtk-driver \
  xvfb python3-pexpect python3-pyte
cmake --preset web > /dev/null
cmake --build --preset web > /dev/null
cmake --preset release > /dev/null
# The terminal's column: threads without the lock, the one whose screens the page shows mixed.
read -r terminal _ <<< "$(tools/programs.sh DRIVER=threaded DISPLAY_LOCK=0)"
cmake --build --preset release --target bench_reference "alarms_$terminal" > /dev/null

settings=("$@")
if [[ ${#settings[@]} -eq 0 ]]; then
  read -ra cpus <<< "$(/usr/bin/python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')"
  all=$(IFS=,; echo "${cpus[*]}")
  settings=(--cpus "$all")
  [[ ${#cpus[@]} -gt 2 ]] && settings+=(--cpus "${cpus[0]},${cpus[1]}")
  [[ ${#cpus[@]} -gt 1 ]] && settings+=(--cpus "${cpus[0]}")
fi
mkdir -p build/web-bench
exec /usr/bin/python3 bench/web_bench.py --site build/web/web/site \
  --node-modules build/web/tests/web/npm/node_modules --runs "${RUNS:-3}" \
  --reference build/release/bench/bench_reference --terminal "build/release/programs/alarms_$terminal" \
  --label "commit $(git rev-parse --short HEAD)" --save build/web-bench/results.json \
  ${BEFORE:+--before "$BEFORE"} --out docs/web-bench.md "${settings[@]}"
