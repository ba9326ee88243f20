# 64-bit ARM Linux (arm64), tests under qemu-aarch64
packages=(cmake ninja-build g++-aarch64-linux-gnu qemu-user googletest python3-pexpect
          python3-pyte)
stage() { run_preset linux-aarch64; }
