// The frames' road from the render thread to the encoder's picture
// allocates nothing per frame: every operator new of the process is counted
// while 100 frames pass.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "graphics/core/ColorTypes.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "media/encode/KivEncoder.h"
#include "media/encode/RenderPool.h"
#include "media/ffmpeg/FFMpegEncoder.h"

namespace {
std::atomic<bool> FrameAllocCounting{false};
std::atomic<int64_t> FrameAllocCount{0};

void* CountedAlloc(std::size_t N) {
  if (FrameAllocCounting.load(std::memory_order_relaxed)) FrameAllocCount.fetch_add(1);
  if (void* P = std::malloc(N ? N : 1)) return P;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t N) { return CountedAlloc(N); }
void* operator new[](std::size_t N) { return CountedAlloc(N); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }

namespace {

// The encoder's side: each slot copied into a picture of its own planes.
struct TCountedPictureReader : TSlotReader {
  std::vector<uint8_t> Y, U, V;
  TFFPicture Picture;
  int32_t Frames = 0;
  TCountedPictureReader(int32_t W, int32_t H) : Y(size_t(W * H)), U(size_t(W * H / 4)), V(U.size()) {
    Picture.Data[0] = Y.data(), Picture.Data[1] = U.data(), Picture.Data[2] = V.data();
    Picture.Linesize[0] = W, Picture.Linesize[1] = Picture.Linesize[2] = W / 2;
    Picture.Width = W, Picture.Height = H, Picture.PixelFormat = ffPixYUV420P;
  }
  void ReadSlot(const TPlanarPicture& Slot) override {
    CopyPlanesToPicture(Slot, Picture, false);
    ++Frames;
  }
};

TEST(FrameAllocations, HundredFramesPassWithoutAnAllocation) {
  constexpr int32_t W = 320, H = 240, Warm = 5, Counted = 100;
  auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, 3));
  // The readback's four bytes a pixel, letterboxed like a 4:3 show in a
  // wider frame.
  TRef<TSysBitmap> Target = TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, H, PF_BGRA8));
  TCountedPictureReader Reader(W, H);
  std::thread Producer([&] {
    for (int32_t I = 0; I < Warm + Counted; ++I) {
      // Drawn by hand: the bitmap's own fill allocates a row.
      const TFColorA Colour{uint8_t(100 + I), 90, uint8_t(16 + I), 255};
      for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) Target->Pixels32(Y)[X] = Colour;
      if (!Pool->Put(Target.Get(), Rect(20, 0, W - 20, H))) return;
    }
  });
  for (int32_t I = 0; I < Warm + Counted; ++I) {
    if (I == Warm) FrameAllocCounting = true;
    ASSERT_TRUE(Pool->Get(I, Reader));
  }
  FrameAllocCounting = false;
  Producer.join();
  EXPECT_EQ(FrameAllocCount.load(), 0);
  EXPECT_EQ(Reader.Frames, Warm + Counted);
  // The last frame arrived whole: luma inside the picture, black beside it.
  EXPECT_EQ(Reader.Y[size_t(W * 10 + 30)], 16 + Warm + Counted - 1);
  EXPECT_EQ(Reader.Y[size_t(W * 10 + 5)], 16);
  EXPECT_EQ(Reader.V[size_t(W / 2 * 5 + 20)], 100 + Warm + Counted - 1);
}

}  // namespace
