#!/usr/bin/env bash
# Makes sure the named Debian packages are installed: as root installs the missing ones; as
# any other user names them and the command that installs them, and fails. A name written
# NAME? is needed only where there is no command NAME.
set -euo pipefail

packages=()
declare -A named=()
for package in "$@"; do
  if [[ $package == *\? ]]; then
    package=${package%\?}
    command -v "$package" > /dev/null && continue
  fi
  [[ -n ${named[$package]+x} ]] || packages+=("$package")
  named[$package]=1
done
[[ ${#packages[@]} -gt 0 ]] || exit 0

if ! command -v dpkg-query > /dev/null; then
  {
    echo "This machine has no dpkg: the scripts install Debian's packages only."
    echo "Install what these Debian packages provide with this system's own package manager:"
    echo "  ${packages[*]}"
  } >&2
  exit 1
fi

installed() {
  dpkg-query -W -f='${Status}' "$1" 2> /dev/null | grep -q "install ok installed"
}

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
# The first install of ca-certificates rebuilds the trust bundle from Debian's list alone; a
# machine that came with a bundle of its own (an image's or a proxy's authority) would lose it,
# and npm could no longer reach its registry. Kept as a local authority, it stays trusted.
bundle=/etc/ssl/certs/ca-certificates.crt
kept=/usr/local/share/ca-certificates/kept-before-ca-certificates.crt
if [[ -s $bundle && ! -e $kept ]] && ! installed ca-certificates; then
  mkdir -p "${kept%/*}" && cp "$bundle" "$kept"
fi
echo "Installing Debian packages: ${missing[*]}" >&2
# Once is enough for the package lists, unless an architecture came in since: a caller that
# installs in several steps names a file in DEPS_UPDATED_STAMP that marks the lists as fresh.
if [[ ${#added[@]} -gt 0 || -z ${DEPS_UPDATED_STAMP:-} || ! -e ${DEPS_UPDATED_STAMP:-} ]]; then
  apt-get update -qq
  [[ -z ${DEPS_UPDATED_STAMP:-} ]] || touch "$DEPS_UPDATED_STAMP"
fi
# Only what the packages depend on: the stages list everything they use, and the recommended
# extras (desktop services, codecs, fonts, documentation) are a third more to fetch and unpack.
# dpkg's safe writes sync every file to disk before it takes its place, a wait for each of the
# many new files, which makes the unpacking, not the downloads, the install's long part.
# Without them, a crash of the machine during the install can leave files of this install's
# packages empty: reinstall those.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  -o Dpkg::Options::=--force-unsafe-io "${missing[@]}" > /dev/null
