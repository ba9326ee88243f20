#!/usr/bin/env bash
# Rebuilds the pictures and the benchmark's page from fresh runs: the recording of the
# side-by-side demo (docs/demo.svg), the benchmark on all processors, on two and on one
# (docs/benchmark.md, which names the commit and this command), and the timeline of its first
# round (docs/timeline.svg).
#   tools/docs.sh                         both; 10 runs per setting: unpinned, CPUs 0,1 and CPU 2
#   tools/docs.sh demo | bench            only the recording, or only the benchmark and timeline
#   RUNS=3 CPUS_ALL=0-3 tools/docs.sh     fewer runs; "all" pinned to CPUs 0-3
#   CPUS_TWO=4,5 CPUS_ONE=6 tools/docs.sh other processors for the small settings
# The two- and one-CPU settings run side by side on disjoint processors, after the other.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
case $what in
  all | demo | bench) ;;
  *) echo "usage: tools/docs.sh [demo | bench]" >&2; exit 2 ;;
esac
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

if [[ $what != bench ]]; then
  /usr/bin/python3 tools/record_demo.py "$bin/programs" docs/demo.svg
fi
[[ $what != demo ]] || exit 0

# What made the figures, for the page: the commit, marked where the sources differed from it,
# and this command with the settings it ran with.
if commit=$(git rev-parse --short HEAD 2> /dev/null); then
  [[ -z $(git status --porcelain -- . ':!docs') ]] || commit+=" with uncommitted changes"
  commit="commit $commit"
else
  commit="a source tree without git (no commit to name)"
fi
made_by="$commit, \`RUNS=$runs CPUS_ALL=$all CPUS_TWO=$two CPUS_ONE=$one tools/docs.sh $what\`"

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

/usr/bin/python3 bench/page.py --made-by "$made_by" docs/benchmark.md "$out"/{all,two,one}.json
cat "$out"/{all,two,one}.txt | grep -v '^running'
ls -l docs
