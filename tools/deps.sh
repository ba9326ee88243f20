#!/usr/bin/env bash
# Makes sure the named Debian packages are installed: as root installs the missing ones; as
# any other user names them and the command that installs them, and fails. Where there is no
# dpkg, looks for what each package provides instead and names what is missing.
set -euo pipefail

# What each package provides, looked for where dpkg cannot tell: "command NAME", "header PATH"
# (under /usr/include or /usr/local/include), "module NAME" (of /usr/bin/python3) or
# "file PATH". A package not listed here is looked for as a command of its own name.
declare -A provides=(
  [chromium]="command chromium"
  [clang]="command clang++"
  [clang-format]="command clang-format"
  [cmake]="command cmake"
  [dpkg-dev]="command dpkg-shlibdeps"
  [emscripten]="command emcc"
  [file]="command file"
  [findutils]="command find"
  [g++]="command g++"
  [g++-aarch64-linux-gnu]="command aarch64-linux-gnu-g++"
  [g++-arm-linux-gnueabihf]="command arm-linux-gnueabihf-g++"
  [g++-i686-linux-gnu]="command i686-linux-gnu-g++"
  [g++-mingw-w64-i686]="command i686-w64-mingw32-g++"
  [g++-mingw-w64-i686-posix]="command i686-w64-mingw32-g++-posix"
  [googletest]="file /usr/src/googletest/googletest/CMakeLists.txt"
  [libc++-dev]="file /usr/lib/llvm-14/include/c++/v1/vector"
  [libc++abi-dev]="file /usr/lib/llvm-14/lib/libc++abi.a"
  [libc6:i386]="file /lib/ld-linux.so.2"
  [libclang-rt-14-dev]="file /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a"
  [libstdc++6:i386]="file /usr/lib/i386-linux-gnu/libstdc++.so.6"
  [ninja-build]="command ninja"
  [nodejs]="command node"
  [python3-matplotlib]="module matplotlib"
  [python3-pexpect]="module pexpect"
  [python3-pyte]="module pyte"
  [qemu-user]="command qemu-arm"
  [tmux]="command tmux"
  [wine]="command wine"
  [wine32:i386]="command wine"
)

present() {
  local kind what
  read -r kind what <<< "${provides[$1]:-command $1}"
  case $kind in
    command) command -v "$what" > /dev/null ;;
    header) [[ -e /usr/include/$what || -e /usr/local/include/$what ]] ;;
    module) [[ -x /usr/bin/python3 ]] && /usr/bin/python3 -c "import $what" 2> /dev/null ;;
    file) [[ -e $what ]] ;;
  esac
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2> /dev/null | grep -q "install ok installed"
}

packages=()
declare -A named=()
for package in "$@"; do
  [[ -n ${named[$package]+x} ]] || packages+=("$package")
  named[$package]=1
done
[[ ${#packages[@]} -gt 0 ]] || exit 0

if ! command -v dpkg-query > /dev/null; then
  declare -A debian=()
  needed=()
  for package in "${packages[@]}"; do
    present "$package" && continue
    what=${provides[$package]:-command $package}
    [[ -n ${debian[$what]+x} ]] || needed+=("$what")
    debian[$what]+="${debian[$what]:+, }$package"
  done
  [[ ${#needed[@]} -eq 0 ]] && exit 0
  {
    echo "Missing tools (there is no dpkg here: install them with this system's package manager):"
    for what in "${needed[@]}"; do
      read -r kind name <<< "$what"
      case $kind in
        header) kind="C++ header" ;;
        module) kind="Python module for /usr/bin/python3," ;;
      esac
      echo "  $kind $name (on Debian: ${debian[$what]})"
    done
  } >&2
  exit 1
fi

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# Packages of another architecture need it added to dpkg first.
foreign=$(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u)
added=()
for arch in $foreign; do
  dpkg --print-foreign-architectures 2> /dev/null | grep -qx "$arch" || added+=("$arch")
done

if [[ $(id -u) -ne 0 ]]; then
  as=
  command -v sudo > /dev/null && as="sudo "
  {
    echo "Missing Debian packages: ${missing[*]}"
    echo "Install them as root with:"
    for arch in "${added[@]}"; do
      echo "  ${as}dpkg --add-architecture $arch"
    done
    echo "  ${as}apt-get update && ${as}apt-get install ${missing[*]}"
  } >&2
  exit 1
fi

for arch in "${added[@]}"; do
  dpkg --add-architecture "$arch"
done
echo "Installing Debian packages: ${missing[*]}" >&2
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" > /dev/null
