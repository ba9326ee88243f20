#!/usr/bin/env bash
# Builds and runs every test: warnings as errors, then under AddressSanitizer with
# UndefinedBehaviorSanitizer, then the threaded programs under ThreadSanitizer, then the
# Windows programs under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/deps.sh build test windows
jobs=$(nproc)

echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

presets=(ci asan tsan)
if command -v i686-w64-mingw32-g++ > /dev/null && command -v wine > /dev/null; then
  presets+=(mingw-i686)
else
  echo "== mingw-i686 skipped: needs g++-mingw-w64-i686 and wine (tools/deps.sh windows)" >&2
fi

for preset in "${presets[@]}"; do
  echo "== $preset"
  started=$SECONDS
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" --parallel "$jobs"
  echo "== $preset took $((SECONDS - started)) s"
done
