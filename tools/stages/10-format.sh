# clang-format check of every C++ source and header
packages=(clang-format findutils)
stage() {
  find alarm bench platform programs tests -name '*.cpp' -o -name '*.h' |
    xargs clang-format --dry-run --Werror
}
