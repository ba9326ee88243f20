# the key decoder under libFuzzer with ASan and UBSan, for a fixed time
packages=(clang libclang-rt-14-dev)
stage() {
  mkdir -p build/fuzz/corpus
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -Iplatform -Itests/keys platform/posix/keys.cpp tests/keys/keys_fuzz.cpp \
    -o build/fuzz/keys_fuzz
  # Bytes with their arrival times; a fault or a run over 2 s stops it and leaves the input in
  # build/fuzz/.
  build/fuzz/keys_fuzz -max_total_time=25 -timeout=2 -max_len=8192 -artifact_prefix=build/fuzz/ \
    build/fuzz/corpus
}
