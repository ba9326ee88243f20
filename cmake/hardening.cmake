# The builds that become release packages (presets release, linux-armhf, linux-aarch64) are
# hardened as Debian builds its own packages: stack protector, fortified libc calls, PIE, and
# full RELRO with every symbol bound at start, so that the relocation table can be made
# read-only. Paths of the source and build folders are kept out of the programs, so that the
# same sources give the same bytes wherever they are built.
option(ALARMS_RELEASE "Hardened, reproducible build for the release packages" OFF)
if(NOT ALARMS_RELEASE OR WIN32 OR EMSCRIPTEN)
  return()
endif()

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Fortification needs the optimiser: without it glibc warns, and warnings are errors here.
add_compile_options(
  -fstack-protector-strong
  "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
add_link_options(LINKER:-z,relro,-z,now)
