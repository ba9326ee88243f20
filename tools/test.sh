#!/usr/bin/env bash
# Builds and runs every test: warnings as errors, then under AddressSanitizer with
# UndefinedBehaviorSanitizer, then the threaded programs under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/deps.sh build test
jobs=$(nproc)

for preset in ci asan tsan; do
  echo "== $preset"
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" --parallel "$jobs"
done
