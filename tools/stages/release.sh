# The release packages: made, their contents checked, the .deb installed and run from PATH,
# the .zip's programs run under Wine.

# Compares the file names on standard input with the expected ones and lists them.
expect_files() {
  local what=$1 got want
  shift
  got=$(sort)
  want=$(printf '%s\n' "$@" | sort)
  echo "$what holds:"
  sed 's/^/  /' <<< "$got"
  [[ $got == "$want" ]] || { printf 'expected:\n%s\n' "$want" >&2; return 1; }
}

# Runs the end-to-end full run, two at a time, on each program after the first argument, which
# holds e2e.py's options (may be empty).
full_runs() {
  printf '%s\n' "${@:2}" | xargs -P 2 -I '{}' /usr/bin/python3 tests/e2e/e2e.py $1 '{}' full_run
}

names=()
version=$(sed -n 's/^project(alarms VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for name in sequential threaded locked locked_wide; do names+=("alarms_$name"); done
exes=("${names[@]/%/.exe}")
export WINEPREFIX=$PWD/build/mingw-i686/wineprefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Whatever happens: the .deb removed if this installed it, and Wine's server, which outlives
# the last program by a few seconds, waited for, so that nothing stays behind.
installed=
trap '[[ -z $installed ]] || dpkg -r alarms > /dev/null; wineserver -w 2> /dev/null || true' EXIT

cmake --preset release > /dev/null
cmake --build --preset release
cpack --preset release
cmake --preset mingw-i686 > /dev/null
cmake --build --preset mingw-i686
cpack --preset mingw-i686
deb=build/release/alarms_${version}_$(dpkg --print-architecture).deb
tgz=build/release/alarms-$version-Linux.tar.gz
zip=build/mingw-i686/alarms-$version-win32.zip
ls -l "$deb" "$tgz" "$zip"

dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' |
  expect_files "$deb" "${names[@]/#/./usr/bin/}"
tar -tzf "$tgz" | grep -v '/$' | expect_files "$tgz" "${names[@]/#/alarms-$version-Linux/bin/}"
cmake -E tar tf "$zip" | grep -v '/$' |
  expect_files "$zip" "${exes[@]/#/alarms-$version-win32/}" "alarms-$version-win32/LIESMICH.txt"
dpkg-deb -f "$deb" Version Depends
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]]
dpkg-deb -f "$deb" Depends | grep -q 'libc6.*libstdc++6'

# As root the .deb is installed and removed again at the end; otherwise, or if the machine
# already has it, unpacked with dpkg -x, and its folder put first on PATH.
bindir=/usr/bin
if [[ $(id -u) -eq 0 ]] &&
  ! dpkg-query -W -f='${Status}' alarms 2> /dev/null | grep -q 'ok installed'; then
  installed=yes
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" > /dev/null
  echo "installed $deb"
else
  rm -rf build/release/deb-root
  dpkg -x "$deb" build/release/deb-root
  bindir=$PWD/build/release/deb-root/usr/bin
  PATH=$bindir:$PATH
  echo "not root, or alarms already installed: $deb is not installed but unpacked with" \
    "dpkg -x into build/release/deb-root, whose usr/bin goes first on PATH"
fi
for name in "${names[@]}"; do
  [[ $(command -v "$name") == "$bindir/$name" ]] ||
    { echo "$name on PATH is $(command -v "$name"), not $bindir/$name" >&2; return 1; }
done
full_runs "" "${names[@]/#/$bindir/}"

rm -rf build/mingw-i686/zip-root
mkdir build/mingw-i686/zip-root
(cd build/mingw-i686/zip-root && cmake -E tar xf "../${zip##*/}")
grep -q "$version" "build/mingw-i686/zip-root/alarms-$version-win32/LIESMICH.txt"
[[ -d $WINEPREFIX ]] || wineboot --init
full_runs --wine "${exes[@]/#/build/mingw-i686/zip-root/alarms-$version-win32/}"
