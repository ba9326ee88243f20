# the four programs built for the browser, on their page in headless Chromium and Firefox
packages=(cmake ninja-build emscripten nodejs chromium firefox-esr python3-pexpect python3-pyte)
# npm comes with Debian's npm package, or with a nodejs package that bundles it.
command -v npm > /dev/null || packages+=(npm)
stage() { run_preset web; }
