# clang-format's check of every C++ source and header.
find alarm bench platform programs tests -name '*.cpp' -o -name '*.h' |
  xargs clang-format --dry-run --Werror
