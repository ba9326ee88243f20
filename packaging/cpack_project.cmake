# Read by cpack once for each package it makes (CPACK_PROJECT_CONFIG_FILE): the date of every
# file, and what goes into which package.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_ALARMS_EPOCH})
endif()

set(build ${CPACK_ALARMS_BINARY_DIR})
if(CPACK_PACKAGE_FILE_NAME STREQUAL CPACK_SOURCE_PACKAGE_FILE_NAME)
  include(${CPACK_ALARMS_SOURCE_DIR}/packaging/source_tree.cmake)
  alarms_stage_sources(${CPACK_ALARMS_SOURCE_DIR} ${build}/source-tree)
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} alarms Unspecified / ${build} alarms man /
      ${build} alarms debian /)
  # dpkg-shlibdeps looks for the libraries of the architecture it is told.
  if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  endif()
  if(CPACK_ALARMS_SHLIBDEPS)
    set(SHLIBDEPS_EXECUTABLE ${CPACK_ALARMS_SHLIBDEPS} CACHE FILEPATH "" FORCE)
  endif()
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} alarms static / ${build} alarms man /
      ${build} alarms archive /)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_ALARMS_ARCHIVE_NAME})
endif()
