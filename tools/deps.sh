#!/usr/bin/env bash
# Installs the Debian packages of the named groups that are missing, when run as root; as any
# other user it only says which are missing.
#   build: compiler and build tools     test: unit and end-to-end tests
#   demo:  the side-by-side demo        windows: the Windows programs and Wine to test them
set -euo pipefail

declare -A groups=(
  [build]="cmake ninja-build g++"
  [test]="cmake ninja-build g++ clang-format libgtest-dev libgmock-dev python3-pexpect python3-pyte"
  [demo]="tmux"
  [windows]="g++-mingw-w64-i686 wine wine32:i386"
)

wanted=()
for group in "$@"; do
  [[ -n "${groups[$group]+x}" ]] || { echo "deps.sh: unknown group $group" >&2; exit 2; }
  read -ra packages <<< "${groups[$group]}"
  wanted+=("${packages[@]}")
done

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing Debian packages (install them as root): ${missing[*]}" >&2
  exit 0
fi
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' \
    && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" \
  > /dev/null
