# The release packages: each packed twice to the same bytes, their checksums, contents and
# manual pages checked, lintian on the three .debs; the amd64 .deb installed and its programs
# run from PATH, the ARM .debs' programs under qemu, the static .tar.gz's in Debian 11, the
# .zip's under Wine. One function per phase, run in order at the end.

# The end-to-end scripts import the shared test package.
export PYTHONPATH=$PWD/tests/support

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

# The full run of each argument line (an end-to-end script's options and a program), two at a
# time, by the script of the first argument.
full_run_lines() {
  local script=$1
  shift
  printf '%s\n' "$@" |
    xargs -d '\n' -P 2 -I '{}' sh -c "/usr/bin/python3 $script {} full_run"
}

# Runs a command in Wine's environment, as the shared test package defines it, with the
# Windows build's prefix.
in_wine() { /usr/bin/python3 -m alarms_testing.wine "$PWD/build/mingw-i686/wineprefix" "$@"; }

# The files of a .deb, without the folders.
deb_files() { dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$'; }

# The names of the packages a .deb depends on, one a line.
depends_names() { dpkg-deb -f "$1" Depends | sed 's/([^)]*)//g; s/[ |]//g' | tr ',' '\n' | sort; }

# Each preset packed twice, the second time into repack/: the two must be the same bytes.
pack_twice() {
  local preset file
  for preset in release mingw-i686 linux-armhf linux-aarch64; do
    cmake --preset "$preset" > /dev/null
    cmake --build --preset "$preset"
    rm -f build/"$preset"/*.deb build/"$preset"/*.tar.gz build/"$preset"/*.zip \
      build/"$preset"/*.sha256
    cpack --preset "$preset" > /dev/null
    rm -rf build/"$preset"/repack
    cpack --preset "$preset" -B "$PWD/build/$preset/repack" > /dev/null
    for file in build/"$preset"/*.{deb,tar.gz,zip}; do
      [[ -e $file ]] || continue
      cmp "$file" "build/$preset/repack/${file##*/}" ||
        { echo "$file: a second packing differs" >&2; return 1; }
      packages_made+=("$file")
    done
  done
  echo "packed twice, the same bytes: ${packages_made[*]}"
  cmake --build --preset release --target package_source > /dev/null
  packages_made+=("build/release/alarms-$version-Source.tar.gz")
}

check_checksums() {
  local file
  ls -l "${packages_made[@]}"
  for file in "${packages_made[@]}"; do
    (cd "${file%/*}" && sha256sum -c "${file##*/}.sha256" && cat "${file##*/}.sha256")
  done
}

# What each package holds: the programs, the manual pages in English and German, the papers.
check_contents() {
  local man_en man_de file arch
  man_en=("${names[@]/#/usr/share/man/man1/}")
  man_en=("${man_en[@]/%/.1.gz}")
  man_de=("${names[@]/#/usr/share/man/de/man1/}")
  man_de=("${man_de[@]/%/.1.gz}")
  for file in "${debs[@]}"; do
    deb_files "$file" | expect_files "$file" "${names[@]/#/./usr/bin/}" "${man_en[@]/#/./}" \
      "${man_de[@]/#/./}" ./usr/share/doc/alarms/copyright ./usr/share/doc/alarms/changelog.gz \
      ./usr/share/lintian/overrides/alarms
    [[ $(dpkg-deb -f "$file" Version) == "$version" ]]
    arch=${file%.deb}
    arch=${arch##*_}
    [[ $(dpkg-deb -f "$file" Architecture) == "$arch" ]]
    echo "  Depends: $(dpkg-deb -f "$file" Depends)"
    dpkg-deb -f "$file" Depends | grep -q 'libc6.*libstdc++6'
    # The same libraries on every architecture, so the same packages.
    [[ $(depends_names "$file") == $(depends_names "$deb") ]] ||
      { echo "$file depends on other packages than $deb" >&2; return 1; }
  done
  tar -tzf "$tgz" | grep -v '/$' | expect_files "$tgz" "${names[@]/#/$archive/bin/}" \
    "${man_en[@]/#usr/$archive}" "${man_de[@]/#usr/$archive}" "$archive/LICENSE" \
    "$archive/LIESMICH.txt"
  cmake -E tar tf "$zip" | grep -v '/$' |
    expect_files "$zip" "${exes[@]/#/alarms-$version-win32/}" \
      "alarms-$version-win32/LIESMICH.txt" "alarms-$version-win32/LICENSE.txt" \
      "alarms-$version-win32/alle-vier.bat"
}

# The source package holds exactly what git tracks, and nothing of a build.
check_source_package() {
  tar -tzf "build/release/alarms-$version-Source.tar.gz" | grep -v '/$' |
    sed "s|^alarms-$version-Source/||" | sort > build/release/source-files
  if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    diff <(git ls-files | sort) build/release/source-files ||
      { echo "the source package does not hold exactly the files git tracks" >&2; return 1; }
  fi
  if grep '^build/' build/release/source-files; then
    echo "the source package holds build output" >&2
    return 1
  fi
  echo "the source package holds $(wc -l < build/release/source-files) files, none under build/"
}

# Every program in the Linux packages: hardened (lintian checks that of the .debs) and
# without a .comment section; the archive's linked statically.
check_programs() {
  local file
  rm -rf build/release/unpacked
  mkdir -p build/release/unpacked
  for file in "${debs[@]}"; do
    dpkg -x "$file" "build/release/unpacked/$(dpkg-deb -f "$file" Architecture)"
  done
  tar -xzf "$tgz" -C build/release/unpacked
  for file in build/release/unpacked/*/usr/bin/* build/release/unpacked/"$archive"/bin/*; do
    ! readelf -S "$file" | grep -q '\.comment' ||
      { echo "$file has a .comment section" >&2; return 1; }
  done
  for file in build/release/unpacked/"$archive"/bin/*; do
    file "$file" | grep -q 'static-pie linked' || { file "$file" >&2; return 1; }
  done
}

# lintian: no error, no warning, no hardening tag; overrides only with their reasons
# (packaging/lintian-overrides).
run_lintian() {
  local lint
  lint=$(lintian --pedantic --display-info --show-overrides "${debs[@]}" 2>&1 |
    grep -v 'running with root privileges' || true)
  echo "lintian --pedantic --display-info on ${debs[*]}:"
  sed 's/^/  /' <<< "${lint:-(nothing)}"
  if grep -E '^[EW]: |hardening' <<< "$lint"; then
    echo "lintian: the lines above are errors, warnings or hardening tags" >&2
    return 1
  fi
}

# The manual pages: lint clean for mandoc and for man (groff) alike.
check_manual_pages() {
  local out file
  out=$(for file in build/release/man/*/*.1; do
    mandoc -T lint "$file"
    man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 > /dev/null
  done)
  [[ -z $out ]] || { echo "$out" >&2; return 1; }
  echo "manual pages lint clean: $(ls build/release/man/*/*.1 | wc -l) pages"
}

# As root the .deb is installed and removed again at the end; otherwise, or if the machine
# already has it, unpacked with dpkg -x, and its folder put first on PATH. man finds the pages
# where the .deb put them: German for German, English otherwise.
install_deb() {
  local name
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
  for name in "${names[@]}"; do
    MANPATH=${bindir%/bin}/share/man man -L de_DE.UTF-8 -P cat "$name" 2> /dev/null |
      grep -q BESCHREIBUNG ||
      { echo "man $name: no German page under ${bindir%/bin}/share/man" >&2; return 1; }
    MANPATH=${bindir%/bin}/share/man man -L C -P cat "$name" 2> /dev/null |
      grep -q DESCRIPTION ||
      { echo "man $name: no English page under ${bindir%/bin}/share/man" >&2; return 1; }
  done
  echo "man ${names[*]}: German under a German locale, English under C"
}

# The installed programs on the tests' fast clock (ci runs the same code on the real one), the
# clock built for this machine by the ci preset; one program of each ARM .deb under qemu-user,
# with the cross compiler's libraries as the other cross builds' tests have them.
run_installed() {
  local name narrow wide preset root=$PWD/build/release/unpacked run=()
  cmake --preset ci > /dev/null
  cmake --build --preset ci --target shifted_clock > /dev/null
  for preset in linux-armhf linux-aarch64; do
    cmake --build --preset "$preset" --target shifted_clock > /dev/null
  done
  for name in "${names[@]}"; do
    run+=("--emulator 'env LD_PRELOAD=$PWD/build/ci/tests/libshifted_clock.so' $bindir/$name")
  done
  # Threads under the lock, with 32-bit time on the 32-bit board and 64-bit on the other.
  read -r narrow _ <<< "$(tools/programs.sh DRIVER=threaded DISPLAY_LOCK=1 TIME_BITS=32)"
  read -r wide _ <<< "$(tools/programs.sh DRIVER=threaded DISPLAY_LOCK=1 TIME_BITS=64)"
  run+=("--emulator 'qemu-arm -L /usr/arm-linux-gnueabihf -E LD_PRELOAD=$PWD/build/linux-armhf/tests/libshifted_clock.so' $root/armhf/usr/bin/alarms_$narrow")
  run+=("--emulator 'qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_PRELOAD=$PWD/build/linux-aarch64/tests/libshifted_clock.so' $root/arm64/usr/bin/alarms_$wide")
  SHIFTED_CLOCK_RATE=20 full_run_lines tests/e2e/timing.py "${run[@]}"
}

# Two programs of the .tar.gz in Debian 11, whose glibc is older than the one they were built
# with; chroot needs root. Linked statically, they take no preloaded clock: the real one.
run_in_debian11() {
  local name run=()
  if [[ $(id -u) -ne 0 ]]; then
    echo "not root: the programs of $tgz are not run in a Debian 11 root (chroot needs root)"
    return 0
  fi
  # Made ahead, in the background, when tools/test.sh runs this stage; else now.
  tools/stages/debian11-root.sh
  rm -rf build/debian11-root/opt/"$archive"
  tar -xzf "$tgz" -C build/debian11-root/opt
  echo "Debian $(cat build/debian11-root/etc/debian_version) root: programs of $tgz"
  # One program of each driver.
  for name in $(tools/programs.sh DRIVER=sequential | cut -d' ' -f1) \
              $(tools/programs.sh DRIVER=threaded DISPLAY_LOCK=0 | cut -d' ' -f1); do
    run+=("--emulator 'chroot $PWD/build/debian11-root' /opt/$archive/bin/alarms_$name")
  done
  full_run_lines tests/e2e/timing.py "${run[@]}"
}

# The .zip's programs under Wine, read from the screen its console renders; then the lab's
# batch file, as the .zip has it, beside the programs, once the full runs' programs have gone,
# since it counts what runs from that folder.
run_zip_under_wine() {
  local folder=build/mingw-i686/zip-root/alarms-$version-win32
  rm -rf build/mingw-i686/zip-root
  mkdir build/mingw-i686/zip-root
  (cd build/mingw-i686/zip-root && cmake -E tar xf "../${zip##*/}")
  grep -q "$version" "$folder/LIESMICH.txt"
  [[ -d build/mingw-i686/wineprefix ]] || in_wine wineboot --init
  printf '%s\n' "${exes[@]/#/$folder/}" | in_wine xargs -d '\n' -P 2 -I '{}' \
    /usr/bin/python3 tests/e2e/wine_console.py --wine '{}' full_run
  in_wine wineserver -w
  in_wine /usr/bin/python3 tests/e2e/batch_lab.py "$folder/alle-vier.bat"
}

# The teacher's material beside the packages: every page for the teacher as HTML and PDF, each
# PDF on A4 (the web stage checks the same folder beside the site, and that the site has none).
check_teacher_bundle() {
  local page pages others files=() folder=alarms-$version-lehrkraefte
  read -ra pages <<< "$(sed -n 's/^set(ALARMS_TEACHER_PAGES \(.*\))$/\1/p' web/guides.cmake)"
  read -ra others <<< "$(sed -n 's/^set(ALARMS_TEACHER_FILES \(.*\))$/\1/p' web/guides.cmake)"
  for page in "${pages[@]}"; do files+=("$folder/$page.html" "$folder/$page.pdf"); done
  files+=("${others[@]/#/$folder/}")
  cmake --build --preset release --target teacher_bundle > /dev/null
  cmake -E tar tf "$teacher" | grep -v '/$' | expect_files "$teacher" "${files[@]}"
  rm -rf build/release/teacher-root
  mkdir build/release/teacher-root
  (cd build/release/teacher-root && cmake -E tar xf "../${teacher##*/}")
  for page in "${pages[@]}"; do
    ! pdfinfo -f 1 -l 999 "build/release/teacher-root/$folder/$page.pdf" |
      grep '^Page .* size:' | grep -v '(A4)$' ||
      { echo "$teacher: $page.pdf is not all A4" >&2; return 1; }
  done
  echo "$teacher: ${#pages[@]} pages as HTML and as PDF on A4"
}

# The page of packages, written from what was built here.
write_package_table() {
  /usr/bin/python3 tools/package_table.py docs/packages.md "${debs[@]}" "$tgz" "$zip"
  if ! git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    echo "docs/packages.md: written from these packages"
  elif git diff --quiet -- docs/packages.md; then
    echo "docs/packages.md: as committed"
  else
    echo "docs/packages.md: rewritten from these packages (commit it):"
    git diff --stat -- docs/packages.md
  fi
}

names=() packages_made=()
version=$(sed -n 's/^project(alarms VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for name in $(tools/programs.sh); do names+=("alarms_$name"); done
exes=("${names[@]/%/.exe}")
deb=build/release/alarms_${version}_$(dpkg --print-architecture).deb
debs=("$deb" "build/linux-armhf/alarms_${version}_armhf.deb"
  "build/linux-aarch64/alarms_${version}_arm64.deb")
tgz=build/release/alarms-$version-linux-x86_64-static.tar.gz
zip=build/mingw-i686/alarms-$version-win32.zip
teacher=build/release/alarms-$version-lehrkraefte.zip
archive=alarms-$version-linux-x86_64-static
bindir=
# Whatever happens: the .deb removed if this installed it, and Wine's server, which outlives
# the last program by a few seconds, waited for, so that nothing stays behind.
installed=
trap '[[ -z $installed ]] || dpkg -r alarms > /dev/null; in_wine wineserver -w 2> /dev/null || true' EXIT

pack_twice
check_checksums
check_contents
check_source_package
check_programs
run_lintian
check_manual_pages
install_deb
run_installed
run_in_debian11
run_zip_under_wine
check_teacher_bundle
write_package_table
