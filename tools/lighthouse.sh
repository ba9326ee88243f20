#!/usr/bin/env bash
# Lighthouse's four scores of the alarm page, desktop preset, in the system's headless Chromium,
# on the page's own server and on a plain static host under a sub-path; writes
# docs/lighthouse.md whole (tools/lighthouse_page.py says what it holds). About a minute.
#   tools/lighthouse.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# The plain host's copy of the site is the one the page's tests make.
export PYTHONPATH=$PWD/tests/support:$PWD/tests/web

tools/deps.sh cmake ninja-build emscripten nodejs npm? chromium python3-pexpect python3-pyte
cmake --preset web > /dev/null
cmake --build --preset web > /dev/null

# Lighthouse at the version its lock file pins, fetched again only when the lock changes.
tools=build/lighthouse
if ! cmp -s tools/lighthouse/package-lock.json "$tools/package-lock.json" ||
   [[ ! -e $tools/node_modules/lighthouse/package.json ]]; then
  mkdir -p "$tools"
  cp tools/lighthouse/package.json tools/lighthouse/package-lock.json "$tools"
  npm ci --prefix "$tools" --no-audit --no-fund --loglevel=error > /dev/null
fi

exec /usr/bin/python3 tools/lighthouse_page.py --site build/web/web/site \
  --lighthouse "$tools/node_modules/lighthouse/cli/index.js" --chromium /usr/bin/chromium \
  --label "commit $(git rev-parse --short HEAD)" --command "tools/lighthouse.sh" \
  --save build/lighthouse/scores.json --out docs/lighthouse.md
