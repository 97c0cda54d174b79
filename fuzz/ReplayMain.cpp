// Runs a fuzz target over files instead of libFuzzer's generated inputs: every
// argument is a file or a folder whose files (sorted) are fed to the target
// one by one. CTest runs this over the committed seeds and crash inputs, so
// the ordinary sanitizer build replays them without clang.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace fs = std::filesystem;

int main(int Argc, char** Argv) {
  std::vector<fs::path> Files;
  for (int I = 1; I < Argc; ++I) {
    const fs::path P(Argv[I]);
    if (fs::is_directory(P)) {
      for (const auto& E : fs::recursive_directory_iterator(P))
        if (E.is_regular_file()) Files.push_back(E.path());
    } else if (fs::is_regular_file(P)) {
      Files.push_back(P);
    } else {
      std::fprintf(stderr, "no such input: %s\n", Argv[I]);
      return 2;
    }
  }
  std::sort(Files.begin(), Files.end());
  if (Files.empty()) {
    std::fprintf(stderr, "no inputs\n");
    return 2;
  }
  for (const fs::path& F : Files) {
    std::ifstream In(F, std::ios::binary);
    const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "%s\n", F.string().c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
  }
  std::fprintf(stderr, "%zu inputs replayed\n", Files.size());
  return 0;
}
