#!/usr/bin/env bash
# A minimal Debian 11 (glibc 2.31) in build/debian11-root, made once by debootstrap from the
# mirror apt uses here, then kept: where the release stage runs the static archive's programs
# on an older glibc. Only root can make it (and chroot into it); anyone else is told so.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=build/debian11-root
[[ -e $root/.complete ]] && exit 0
if [[ $(id -u) -ne 0 ]]; then
  echo "not root: no Debian 11 root is made (debootstrap needs root)"
  exit 0
fi
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2> /dev/null | grep -v security |
  head -1)
mirror=${mirror:-http://deb.debian.org/debian}
rm -rf "$root"
mkdir -p build
echo "debootstrap of Debian 11 into $root from $mirror ..."
debootstrap --variant=minbase bullseye "$root" "$mirror" > build/debian11-root.log 2>&1 ||
  { tail -20 build/debian11-root.log >&2; exit 1; }
touch "$root/.complete"
