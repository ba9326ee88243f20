#!/bin/sh
# dpkg-shlibdeps for a cross build (packaging/cpack_project.cmake). The libraries are the cross
# compiler's (libc6-armhf-cross and the like): their shlibs files name the target's packages
# with the architecture ("libc6:armhf (>= 2.36)"), their symbols files the cross package itself
# ("libgcc-s1-armhf-cross (>= 3.5)"). A package of that architecture depends on the target's
# packages by their plain names.
set -e
out=$(dpkg-shlibdeps "$@")
printf '%s\n' "$out" |
  sed 's/\([a-z0-9+.]\)-[a-z0-9]*-cross\([ ,]\|$\)/\1\2/g; s/\([a-z0-9+.-]\):[a-z0-9]*\([ ,]\|$\)/\1\2/g'
