// The direct road of plain frames allocates nothing of its own per picture:
// the decoded picture is held by reference and scaled, re-coded to the
// output's matrix, into planes that exist already. Every operator new of the
// process is counted while 100 pictures pass.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "media/ffmpeg/FFPictureRef.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FrameConversion.h"

namespace {
std::atomic<bool> DirectAllocCounting{false};
std::atomic<int64_t> DirectAllocCount{0};

void* DirectCountedAlloc(std::size_t N) {
  if (DirectAllocCounting.load(std::memory_order_relaxed)) DirectAllocCount.fetch_add(1);
  if (void* P = std::malloc(N ? N : 1)) return P;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t N) { return DirectCountedAlloc(N); }
void* operator new[](std::size_t N) { return DirectCountedAlloc(N); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }

namespace {

TEST(DirectRoadAllocations, HundredPicturesHeldAndScaledWithoutAnAllocation) {
  ASSERT_TRUE(FFmpegInit(0));
  constexpr int W = 320, H = 240, OW = 256, OH = 144, Warm = 5, Counted = 100;
  // A decoder's picture: reference-counted buffers, BT.601 by its tag, so
  // the scaled planes are re-coded to the output's BT.709 as well.
  AVFrame* Decoded = FF.av_frame_alloc();
  ASSERT_TRUE(Decoded);
  Decoded->width = W;
  Decoded->height = H;
  Decoded->format = AV_PIX_FMT_YUV420P;
  Decoded->colorspace = AVCOL_SPC_SMPTE170M;
  ASSERT_GE(FF.av_frame_get_buffer(Decoded, 0), 0);
  std::vector<uint8_t> Y(size_t(OW * OH)), Cb(size_t(OW / 2 * OH / 2)), Cr(Cb.size());
  uint8_t* Planes[3] = {Y.data(), Cb.data(), Cr.data()};
  const int32_t Strides[3] = {OW, OW / 2, OW / 2};
  auto Held = MakeRef<TFFPictureRef>();
  auto Scaler = MakeRef<TFFPlanarScaler>();
  for (int I = 0; I < Warm + Counted; ++I) {
    if (I == Warm) DirectAllocCounting = true;
    // The next picture of the "decoder", written where the decoder writes.
    ASSERT_GE(FF.av_frame_make_writable(Decoded), 0);
    for (int P = 0; P < 3; ++P)
      for (int R = 0; R < (P ? H / 2 : H); ++R)
        std::memset(Decoded->data[P] + R * Decoded->linesize[P], P ? 128 + (I % 40) : 16 + I, size_t(P ? W / 2 : W));
    ASSERT_TRUE(Held->Hold(Decoded, AV_PIX_FMT_YUV420P));
    ASSERT_TRUE(Scaler->Scale(Held->Picture(), Held->Format(), Planes, Strides, OW, OH, vm_BT709));
  }
  DirectAllocCounting = false;
  EXPECT_EQ(DirectAllocCount.load(), 0);
  // The last picture arrived: luma 120 and both chroma samples 152 in
  // BT.601, as BT.709 (a colour outside neither cube).
  EXPECT_NEAR(Y[size_t(OW * 70 + 100)], 112.2, 1);
  EXPECT_NEAR(Cb[size_t(OW / 2 * 30 + 40)], 155.2, 1);
  EXPECT_NEAR(Cr[size_t(OW / 2 * 30 + 40)], 154.4, 1);
  Held->Release();
  FF.av_frame_free(&Decoded);
}

}  // namespace
