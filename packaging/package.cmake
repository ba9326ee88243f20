# Release packages, named with the project's version and left in the build folder, each with a
# SHA-256 checksum file beside it (docs/releases.md):
#   cpack --preset release         alarms_VERSION_amd64.deb, alarms-VERSION-linux-x86_64-static.tar.gz
#   cpack --preset linux-armhf     alarms_VERSION_armhf.deb
#   cpack --preset linux-aarch64   alarms_VERSION_arm64.deb
#   cpack --preset mingw-i686      alarms-VERSION-win32.zip
#   cmake --build --preset release --target package_source   alarms-VERSION-Source.tar.gz
# What goes into which package is picked by install component (packaging/cpack_project.cmake):
# the programs (component Unspecified), the manual pages (man) and the Debian documents (debian)
# into the .deb; statically linked copies of the programs (static), the manual pages, the
# licence and a read-me (archive) into the .tar.gz.
set(CPACK_PACKAGE_NAME alarms)
set(CPACK_PACKAGE_VENDOR "The alarms developers")
set(CPACK_PACKAGE_CONTACT "The alarms developers <alarms@example.org>")
# Lines of at most 80 columns, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION "Five alarms wake ${ALARMS_WAKE_LIST_EN} seconds after a common start,
each redrawing a one-line status screen every second and ringing the bell.
Four console programs run them one after another, in unsynchronised threads,
and in threads under a lock, to show side by side what each does to the same
job. The text on the screen is German.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
# Modes independent of the umask of whoever packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

# Every file in every package is dated to the release day of this version in CHANGELOG.md,
# unless SOURCE_DATE_EPOCH says otherwise: so one version packed twice, from a checkout or from
# the source package, gives the same bytes.
include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
alarms_read_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog)
list(GET changelog_VERSIONS 0 newest)
if(NOT newest STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md lists ${newest} last, not ${PROJECT_VERSION}: add this "
                      "version's entry to it")
endif()
alarms_day_epoch(${changelog_DATE_${newest}} CPACK_ALARMS_EPOCH unused)
set(CPACK_ALARMS_DATE ${changelog_DATE_${newest}})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack_staged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack_checksum.cmake)
set(CPACK_ALARMS_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_ALARMS_BINARY_DIR ${CMAKE_BINARY_DIR})
# The .comment section (compiler versions, put there by every object, the C library's too)
# is removed after stripping; the cross builds need their own objcopy.
set(CPACK_ALARMS_OBJCOPY ${CMAKE_OBJCOPY})

# The source package: the files git tracks, or without git those that .gitignore lets by.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_INSTALLED_DIRECTORIES "${CMAKE_BINARY_DIR}/source-tree;/")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/")

set(programs ${ALARMS_PROGRAMS})

# The page in a browser is a folder of files to copy, no package.
if(EMSCRIPTEN)
  return()
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # Windows line ends, so that every editor there shows the lines.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/LIESMICH.txt ${CMAKE_BINARY_DIR}/LIESMICH.txt @ONLY
                 NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY
                 NEWLINE_STYLE CRLF)
  # For a lab: one batch file that opens each program in a console window of its own, written
  # from the list of programs. %~dp0 is the batch file's own folder, wherever it is started.
  set(start_lines)
  foreach(program IN LISTS programs)
    string(APPEND start_lines "start \"alarms_${program}\" \"%~dp0alarms_${program}.exe\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/alle-vier.bat
       CONTENT "@echo off\nrem Startet die vier Programme in vier Fenstern (siehe LIESMICH.txt).\n${start_lines}"
       @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/LIESMICH.txt ${CMAKE_BINARY_DIR}/LICENSE.txt
                ${CMAKE_BINARY_DIR}/alle-vier.bat DESTINATION .)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# dpkg-shlibdeps (dpkg-dev) finds the libraries the programs link and names their packages;
# CPack needs the file command for it too. For a cross build it is told the target
# architecture and finds the libraries where the cross compiler has them (libc6-armhf-cross
# and the like, whose shlibs files name the target's packages); their multiarch packages
# (libc6:armhf) are not installed, as the cross builds' tests would load them under qemu in
# place of the cross compiler's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING)
  set(CPACK_GENERATOR DEB)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE triplet
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-architecture -t${triplet} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
  foreach(library libc.so.6 libstdc++.so.6 libgcc_s.so.1)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(path ${path} REALPATH)
    get_filename_component(path ${path} DIRECTORY)
    list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${path})
  endforeach()
  list(REMOVE_DUPLICATES CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
  set(CPACK_ALARMS_SHLIBDEPS ${CMAKE_CURRENT_LIST_DIR}/shlibdeps-cross.sh)
endif()
set(CPACK_ALARMS_ARCHIVE_NAME
    alarms-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}-static)

# Manual pages, one per program in English and in German, made from two templates and what
# packaging/man/pages.cmake says of each program, compressed as Debian wants them.
include(${CMAKE_CURRENT_LIST_DIR}/man/pages.cmake)
find_program(ALARMS_GZIP gzip REQUIRED)
set(man_dir ${CMAKE_BINARY_DIR}/man)
set(man_pages)
foreach(program IN LISTS programs)
  set(PROGRAM alarms_${program})
  string(TOUPPER ${PROGRAM} TITLE)
  set(DATE ${CPACK_ALARMS_DATE})
  set(VERSION ${PROJECT_VERSION})
  set(missing)
  foreach(part SUMMARY_EN SUMMARY_DE HOW_EN HOW_DE)
    if(NOT DEFINED man_${program}_${part})
      list(APPEND missing man_${program}_${part})
    endif()
    # The wake times in them are alarm/screen.json's (cmake/screen.cmake).
    string(CONFIGURE "${man_${program}_${part}}" ${part} @ONLY)
  endforeach()
  # A program new to cmake/programs.cmake builds and runs without them; its pages would not say
  # what it does.
  if(missing)
    list(JOIN missing ", " missing)
    message(WARNING "packaging/man/pages.cmake has no ${missing}: the manual pages of "
                    "${PROGRAM} go without them, and the paragraph on the programs in "
                    "packaging/man/alarms.1.in and alarms.de.1.in does not name it")
  endif()
  # The other three, as ".BR alarms_x (1) ," lines, the last without its comma.
  set(others ${programs})
  list(REMOVE_ITEM others ${program})
  list(TRANSFORM others REPLACE "(.+)" ".BR alarms_\\1 (1)")
  list(JOIN others " ,\n" SEE_ALSO)
  foreach(lang en de)
    set(page ${man_dir}/${lang}/${PROGRAM}.1)
    set(template alarms.1.in)
    set(destination ${CMAKE_INSTALL_MANDIR}/man1)
    if(lang STREQUAL de)
      set(template alarms.de.1.in)
      set(destination ${CMAKE_INSTALL_MANDIR}/de/man1)
    endif()
    configure_file(${CMAKE_CURRENT_LIST_DIR}/man/${template} ${page} @ONLY)
    add_custom_command(OUTPUT ${page}.gz
                       COMMAND ${ALARMS_GZIP} -9nkf ${page}
                       DEPENDS ${page} VERBATIM)
    list(APPEND man_pages ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${destination} COMPONENT man)
  endforeach()
endforeach()
# The Debian changelog, made from CHANGELOG.md.
set(debian_changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${debian_changelog}
                   COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
                           -DOUTPUT=${debian_changelog} -DMAINTAINER=${CPACK_PACKAGE_CONTACT}
                           -P ${CMAKE_CURRENT_LIST_DIR}/changelog.cmake
                   DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_LIST_DIR}/changelog.cmake
                   VERBATIM)
add_custom_target(release_documents ALL DEPENDS ${man_pages} ${debian_changelog})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${debian_changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME alarms COMPONENT debian)

# The .tar.gz: the programs linked statically, so that they run on any x86-64 Linux whatever
# its C library, beside the licence and a read-me. Left out of a plain install, which has the
# programs already.
if(ALARMS_RELEASE AND NOT CMAKE_CROSSCOMPILING)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/static ${CMAKE_BINARY_DIR}/packaging/static)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/LIESMICH.linux.txt ${CMAKE_BINARY_DIR}/LIESMICH.txt
                 @ONLY)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LIESMICH.txt DESTINATION .
          COMPONENT archive EXCLUDE_FROM_ALL)
endif()

# The teacher's material (web/guides.cmake) as a .zip beside the packages, made on demand, since
# Chromium prints its PDFs: cmake --build --preset release --target teacher_bundle.
if(ALARMS_RELEASE AND NOT CMAKE_CROSSCOMPILING)
  include(${PROJECT_SOURCE_DIR}/web/guides.cmake)
  set(teacher ${CMAKE_BINARY_DIR}/${ALARMS_TEACHER_BUNDLE})
  alarms_teacher_bundle(teacher_files ${teacher})
  if(teacher_files)
    add_custom_command(
      OUTPUT ${teacher}.zip
      COMMAND ${CMAKE_COMMAND} -E rm -f ${teacher}.zip
      COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} -E tar cf
              ${teacher}.zip --format=zip "--mtime=${CPACK_ALARMS_DATE} 00:00:00 UTC"
              ${ALARMS_TEACHER_BUNDLE}
      DEPENDS ${teacher_files} VERBATIM
      COMMENT "Packing the teacher's material")
    add_custom_target(teacher_bundle DEPENDS ${teacher}.zip)
  else()
    add_custom_target(teacher_bundle COMMAND ${CMAKE_COMMAND} -E false
                      COMMENT "No Chromium at ${ALARMS_CHROMIUM} to print the teacher's material")
  endif()
endif()

include(CPack)
