#!/usr/bin/env bash
# Builds the browser page of the programs and serves it on http://127.0.0.1:8000/ (PORT
# picks another port), with the two headers that let the programs' threads share memory, packed
# with gzip and with the cache headers a school's web server would send (web/serve.py).
# Ctrl-C stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."

# npm comes with Debian's npm package, or bundled in another nodejs; Chromium prints the
# teacher's material and the worksheet to PDF.
tools/deps.sh cmake ninja-build emscripten nodejs npm? python3 chromium
cmake --preset web > /dev/null
# The site, and beside it the teacher's material and the pupils' copy of the sources.
cmake --build --preset web --target site teacher_bundle class_sources
echo "Open http://127.0.0.1:${PORT:-8000}/ in a browser on this machine; one key starts them all."
exec /usr/bin/python3 web/serve.py --port "${PORT:-8000}" build/web/web/site
