// Replays the fuzz corpora (seeds and any crash inputs kept there) through
// the same entry functions the libFuzzer targets call.
#include <gtest/gtest.h>

#include <filesystem>

#include "ImageTestTools.h"

// Replays stored inputs through the fuzz entry functions as ordinary tests. Each test hands one
// corpus folder and one entry function to Replay, which feeds it whole files and then shortened
// ones. The entry functions are declared here by hand, so a changed parameter list shows up as a
// link error.
int BmpFuzzOne(const uint8_t* Data, size_t Size);
int QzgfxFuzzOne(const uint8_t* Data, size_t Size);
int PngFuzzOne(const uint8_t* Data, size_t Size);
int PsdFuzzOne(const uint8_t* Data, size_t Size);
int GifFuzzOne(const uint8_t* Data, size_t Size);
int JpegFuzzOne(const uint8_t* Data, size_t Size);
int HeifFuzzOne(const uint8_t* Data, size_t Size);
int ImageSizeFuzzOne(const uint8_t* Data, size_t Size);
int JpegSegmentsFuzzOne(const uint8_t* Data, size_t Size);
int IPTCFuzzOne(const uint8_t* Data, size_t Size);
int ExifFuzzOne(const uint8_t* Data, size_t Size);

namespace {

void Replay(const char* Corpus, int (*Entry)(const uint8_t*, size_t)) {
  const std::filesystem::path Dir = std::filesystem::path(VC_FUZZ_CORPUS_DIR) / Corpus;
  int Files = 0;
  for (const auto& E : std::filesystem::directory_iterator(Dir)) {
    // The cuts below step by 1 + size / 64, at most 64 a file: 63 bytes give every length, 640
    // bytes give 0, 11, 22 and so on. Their results are ignored, so only a crash or sanitizer
    // report fails them.
    std::vector<uint8_t> B = ReadAll(E.path().string());
    EXPECT_EQ(Entry(B.data(), B.size()), 0) << E.path();
    // Every prefix too: truncated inputs are the commonest damage.
    for (size_t N = 0; N < B.size(); N += 1 + B.size() / 64) Entry(B.data(), N);
    ++Files;
  }
  // Without this an empty folder would pass untested; a missing one already throws from
  // directory_iterator.
  EXPECT_GT(Files, 0);
}

TEST(FuzzReplay, Bmp) { Replay("bmp", &BmpFuzzOne); }
TEST(FuzzReplay, Qzgfx) { Replay("qzgfx", &QzgfxFuzzOne); }
TEST(FuzzReplay, Png) { Replay("png", &PngFuzzOne); }
TEST(FuzzReplay, Psd) { Replay("psd", &PsdFuzzOne); }
TEST(FuzzReplay, Gif) { Replay("gif", &GifFuzzOne); }
TEST(FuzzReplay, Jpeg) { Replay("jpeg", &JpegFuzzOne); }
TEST(FuzzReplay, Heif) { Replay("heif", &HeifFuzzOne); }
TEST(FuzzReplay, ImageSize) { Replay("image_size", &ImageSizeFuzzOne); }
TEST(FuzzReplay, JpegSegments) { Replay("jpeg_segments", &JpegSegmentsFuzzOne); }
TEST(FuzzReplay, IPTC) { Replay("iptc", &IPTCFuzzOne); }
TEST(FuzzReplay, Exif) { Replay("exif", &ExifFuzzOne); }

}  // namespace
