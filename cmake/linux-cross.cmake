# Linux on another processor with Debian's cross compilers (g++-TRIPLE), named by the preset:
#   ALARMS_CROSS_TRIPLE    i686-linux-gnu, arm-linux-gnueabihf (armhf: ARMv7, Raspberry Pi 2
#                          and later), aarch64-linux-gnu (arm64: Raspberry Pi 3 and later)
#   ALARMS_CROSS_EMULATOR  the qemu-user program that runs the target's programs here, or empty
#                          where they run natively (i686 on an x86-64 kernel, with the i386
#                          libraries of libc6:i386 and libstdc++6:i386)
# CMake reads this file again for its test projects, which see only the variables listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ALARMS_CROSS_TRIPLE ALARMS_CROSS_EMULATOR)
if(NOT ALARMS_CROSS_TRIPLE)
  message(FATAL_ERROR "ALARMS_CROSS_TRIPLE names the target, e.g. arm-linux-gnueabihf")
endif()

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${ALARMS_CROSS_TRIPLE}")

set(CMAKE_C_COMPILER ${ALARMS_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ALARMS_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${ALARMS_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

if(ALARMS_CROSS_EMULATOR)
  # -L: where qemu finds the target's dynamic loader and libraries.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ALARMS_CROSS_EMULATOR} -L /usr/${ALARMS_CROSS_TRIPLE})
endif()
