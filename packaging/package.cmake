# Release packages (cpack --preset release, cpack --preset mingw-i686): the four programs,
# named with the project's version, left in the build folder.
set(CPACK_PACKAGE_NAME alarms)
set(CPACK_PACKAGE_VENDOR "The alarms developers")
set(CPACK_PACKAGE_CONTACT "The alarms developers <alarms@example.org>")
set(CPACK_PACKAGE_DESCRIPTION "Five alarms wake 5, 10, 15, 8 and 7 seconds after a common \
start, each redrawing a one-line status screen every second. Four console programs run them \
one after another, in unsynchronised threads, and in threads under a lock, to show side by \
side what each does to the same job. The text on the screen is German.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # Windows line ends, so that every editor there shows the lines.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/LIESMICH.txt ${CMAKE_BINARY_DIR}/LIESMICH.txt @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/LIESMICH.txt DESTINATION .)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  # dpkg-shlibdeps (dpkg-dev) finds the libraries the programs link and names their packages;
  # CPack needs the file command for it too.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
