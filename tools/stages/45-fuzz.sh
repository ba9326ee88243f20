# the key decoder under libFuzzer with ASan and UBSan, for a fixed time
packages=(clang libclang-rt-14-dev)
stage() {
  mkdir -p build/fuzz/corpus
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -Iplatform -Itests/keys platform/posix/keys.cpp tests/keys/keys_fuzz.cpp \
    -o build/fuzz/keys_fuzz
  build/fuzz/keys_fuzz -artifact_prefix=build/fuzz/ -max_total_time=25 -timeout=2 -max_len=8192 -print_final_stats=1 \
    build/fuzz/corpus
}
