# 32-bit x86 Linux with a 64-bit time_t, cross-built, tests run natively (also past 2038 and 2106)
packages=(cmake ninja-build g++-i686-linux-gnu libc6:i386 libstdc++6:i386 googletest
          python3-pexpect python3-pyte)
stage() { run_preset linux-i686; }
