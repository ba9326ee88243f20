#!/usr/bin/env bash
# Rebuilds the pictures and the benchmark's page from fresh runs: the recording of the
# side-by-side demo (docs/demo.svg), the benchmark on all processors, on two and on one
# (docs/benchmark.md), and the timeline of its first round (docs/timeline.svg).
#   tools/docs.sh                         10 runs per setting: unpinned, CPUs 0,1 and CPU 2
#   RUNS=3 CPUS_ALL=0-3 tools/docs.sh     fewer runs; "all" pinned to CPUs 0-3
#   CPUS_TWO=4,5 CPUS_ONE=6 tools/docs.sh other processors for the small settings
# The two- and one-CPU settings run side by side on disjoint processors, after the other.
set -euo pipefail
cd "$(dirname "$0")/.."
# The scripts below import the shared test package.
export PYTHONPATH=$PWD/tests/support

tools/deps.sh cmake ninja-build g++ tmux termtosvg python3-pexpect python3-pyte python3-matplotlib
cmake --preset release > /dev/null
cmake --build --preset release > /dev/null
bin=$PWD/build/release
out=build/docs
mkdir -p "$out" docs
read -ra programs <<< "$(tools/programs.sh)"
runs=${RUNS:-10}
all=${CPUS_ALL:-}
two=${CPUS_TWO:-0,1}
one=${CPUS_ONE:-2}

/usr/bin/python3 tools/record_demo.py "$bin/programs" docs/demo.svg

# bench CPUS NAME [ARG...]: one setting, unpinned if CPUS is empty, saved as $out/NAME.
bench() {
  /usr/bin/python3 bench/bench.py --runs "$runs" ${1:+--cpus "$1"} --save "$out/$2.json" "${@:3}" \
    --reference "$bin/bench/bench_reference" \
    "${programs[@]/#/$bin/programs/alarms_}" > "$out/$2.txt"
}
echo "benchmark on CPUs ${all:-(all of them)} ..."
bench "$all" all --plot docs/timeline.svg
echo "benchmark on CPUs $two and on CPU $one, side by side ..."
bench "$two" two &
pid_two=$!
bench "$one" one &
pid_one=$!
wait $pid_two
wait $pid_one

/usr/bin/python3 bench/page.py docs/benchmark.md "$out"/{all,two,one}.json
cat "$out"/{all,two,one}.txt | grep -v '^running'
ls -l docs
