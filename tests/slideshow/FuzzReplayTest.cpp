// Replays a fuzzer's corpus (seeds and any crash inputs saved there) through
// the fuzz entry point linked into the same test executable; the folder is
// VC_FUZZ_CORPUS_DIR.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

TEST(FuzzReplay, EveryCorpusFileRuns) {
  int Files = 0;
  for (const auto& E : std::filesystem::directory_iterator(VC_FUZZ_CORPUS_DIR)) {
    if (!E.is_regular_file()) continue;
    std::ifstream F(E.path(), std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(F)), {});
    SCOPED_TRACE(E.path().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()), 0);
    ++Files;
  }
  EXPECT_GT(Files, 0);
}
