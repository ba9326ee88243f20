# 32-bit ARM Linux (armhf) with a 64-bit time_t, tests under qemu-arm (also past 2038 and 2106)
packages=(cmake ninja-build g++-arm-linux-gnueabihf qemu-user googletest python3-pexpect
          python3-pyte)
stage() { run_preset linux-armhf; }
