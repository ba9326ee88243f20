# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS): a SHA-256 checksum
# file beside each, NAME.sha256 in the format of sha256sum, so that `sha256sum -c NAME.sha256`
# checks a download.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  file(SHA256 ${package} hash)
  file(WRITE ${CPACK_PACKAGE_DIRECTORY}/${name}.sha256 "${hash}  ${name}\n")
endforeach()
