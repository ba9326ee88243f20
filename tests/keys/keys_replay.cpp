// Feeds each file named, or each file in a folder named, to the key reader's fuzz target, as
// libFuzzer would, so that its seeds and the inputs it once found stay checked in every build.
// A fault aborts, after the name of the input; no input at all is a failure too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbyData, std::size_t cbData);

namespace {

// The file's bytes; exits when it cannot be read, which would otherwise look like an empty input.
std::vector<std::uint8_t> ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    std::fprintf(stderr, "keys_replay: cannot read %s\n", path.string().c_str());
    std::exit(1);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> vInputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (!std::filesystem::is_directory(path)) {
      vInputs.push_back(path);
      continue;
    }
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (entry.is_regular_file()) vInputs.push_back(entry.path());
    }
  }
  std::sort(vInputs.begin(), vInputs.end());
  if (vInputs.empty()) {
    std::fprintf(stderr, "keys_replay: no inputs\n");
    return 1;
  }
  for (const std::filesystem::path& path : vInputs) {
    const std::vector<std::uint8_t> vbyInput = ReadWhole(path);
    std::printf("%s (%zu bytes)\n", path.filename().string().c_str(), vbyInput.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(vbyInput.data(), vbyInput.size());
  }
  std::printf("%zu inputs, no fault\n", vInputs.size());
  return 0;
}
