#!/usr/bin/env bash
# The work ahead of the stages of tools/test.sh, which starts it in a session of its own:
#   tools/ahead.sh FOLDER STAGE...
#
# The tests leave much of the processors' time unused (they wait for real seconds, for output,
# for browsers), so the stages' Debian packages are installed, their presets built and what a
# stage names to prepare made while earlier stages' tests run: in the stages' order, at the
# idle priority, which takes only the time the tests leave. Two lines of work run side by side:
# one installs each stage's packages in turn (as root), the other builds each stage's presets
# once that stage's packages are in, then makes its preparation. A file in FOLDER marks each
# step done (NAME.packages, PRESET.built, NAME.prepared) or failed (the same with .failed),
# beside its log (the same with .log); a stage waits for its own marks and shows their logs.
#
# It never waits to be told: it ends once FOLDER/stop exists or the command that started it
# has gone, however that ended (SIGKILL too), within half a second for a build under way; an
# installation under way is let finish first, since dpkg stopped halfway leaves the machine's
# packages broken. Nothing else stops or resumes it: tests that need the processors to
# themselves run in a stage after all of this is done (tools/stages.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/stages.sh

ahead=$1
shift
parent=$PPID

# Whether to end: told to, or the parent has gone (this script then has another parent).
ended() {
  [[ -e $ahead/stop ]] && return 0
  local stat
  read -r stat < "/proc/$$/stat"
  stat=${stat##*) }
  read -ra stat <<< "$stat"
  [[ ${stat[1]} != "$parent" ]]
}

# Runs one step into its log and marks it done or failed, which ends this line of work. A step
# that may be stopped runs in a process group of its own (job control), which takes the build
# tools that ninja starts with it; it is this script's child until waited for, so its number
# cannot go to another process meanwhile.
step() {
  local mark=$1 log=$2
  shift 2
  set -m
  { if "$@" > "$log" 2>&1; then touch "$mark"; else touch "$mark.failed"; fi; } &
  local job=$!
  set +m
  until [[ -e $mark || -e $mark.failed ]]; do
    if ended; then
      kill -TERM -- -"$job" 2> /dev/null || true
      wait "$job" 2> /dev/null || true
      exit 0
    fi
    sleep 0.5
  done
  wait "$job" || true
  [[ -e $mark ]] || exit 1
}

# Only the processors' time that the tests leave, and the disk's. A session of its own is a
# scheduling group of its own where the kernel groups by session (autogroup), shared fairly
# with each other group whatever its processes' priority: that group gets nice 19, or it takes
# half of two processors from the tests (a page's seconds came 0.6 s late).
echo 19 2> /dev/null > "/proc/$$/autogroup" || true
chrt --idle -p 0 $$ > /dev/null 2>&1 || renice -n 19 -p $$ > /dev/null 2>&1 || true
ionice -c 3 -p $$ > /dev/null 2>&1 || true

install_packages() {
  for name in "$@"; do
    ! ended || exit 0
    read -ra wanted <<< "${uses[$name]}"
    # The package lists are fetched once, and again only when an architecture is added.
    if DEPS_UPDATED_STAMP=$ahead/lists tools/deps.sh "${wanted[@]}" \
      > "$ahead/$name.packages.log" 2>&1; then
      touch "$ahead/$name.packages"
    else
      touch "$ahead/$name.packages.failed"
      exit 1
    fi
  done
}

build_presets() {
  declare -A made=()
  for name in "$@"; do
    [[ -n ${builds[$name]:-}${prepares[$name]:-} ]] || continue
    until [[ -e $ahead/$name.packages ]]; do
      [[ ! -e $ahead/$name.packages.failed ]] || exit 1
      ! ended || exit 0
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
}

install_packages "$@" &
build_presets "$@" &
# Both lines of work end by themselves, and a failed step's mark tells the stage about it.
wait || true
