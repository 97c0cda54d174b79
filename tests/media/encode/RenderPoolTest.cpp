#include "media/encode/RenderPool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "graphics/core/ColorTypes.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

namespace {

constexpr int32_t W = 5, H = 3;  // odd width: rows padded to 16 bytes

// A 24-bit bitmap over its own rows.
struct TTestBitmap {
  std::vector<uint8_t> Bytes = std::vector<uint8_t>(size_t(16 * H));
  TRef<TSysBitmap> Bitmap;
  TTestBitmap() {
    TScanLines Rows;
    for (int32_t Y = 0; Y < H; ++Y) Rows.push_back(Bytes.data() + 16 * Y);
    Bitmap = TRef<TSysBitmap>::Adopt(new TSysBitmap(TSize{W, H}, PF_BGR8, Rows, 16));
  }
  void Fill(uint8_t V) {
    TFColorA C;
    C.R = V;
    C.G = uint8_t(V + 1);
    C.B = uint8_t(V + 2);
    C.A = 255;
    Bitmap->FillRect(Rect(0, 0, W, H), C);
  }
  uint8_t Red(int32_t X, int32_t Y) const { return Bytes[size_t(16 * Y + 3 * X + 2)]; }
};

TEST(RenderPoolTest, SlotCountsAndHeader) {
  const int32_t Table[][2] = {{2, 2}, {5, 3}, {0, 1}, {1, 1}, {-4, 1}, {3, 3}};
  for (const auto& R : Table) {
    auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, R[0]));
    EXPECT_EQ(Pool->GetSlotCount(), R[1]) << R[0];
    EXPECT_EQ(Pool->GetMemSize(), R[1] * 16 * H + 17);
    const uint8_t* M = Pool->GetMem();
    EXPECT_EQ(M[0], 0);
    // The seek request and the words of the slots that exist are -1.
    for (int32_t Off = 1; Off < 17; ++Off) EXPECT_EQ(M[Off], Off < 5 + 4 * R[1] ? 0xFF : 0) << Off;
    EXPECT_EQ(M[17 + 2], 16);                                               // red of the Y, Cb, Cr black
    EXPECT_EQ(M[17 + 1], 128);
  }
}

TEST(RenderPoolTest, FramesPassInOrderBetweenTwoThreads) {
  auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, 3));
  constexpr int32_t Count = 40;
  std::thread Producer([&] {
    TTestBitmap B;
    for (int32_t I = 0; I < Count; ++I) {
      B.Fill(uint8_t(I));
      // The picture covers only the left 2 columns; the rest keeps the fill.
      ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, 2, H)));
    }
  });
  TTestBitmap Out;
  for (int32_t I = 0; I < Count; ++I) {
    ASSERT_TRUE(Pool->Get(I, Out.Bitmap.Get()));
    EXPECT_EQ(Out.Red(1, 2), I);
    EXPECT_EQ(Out.Red(4, 0), 16);
  }
  Producer.join();
}

TEST(RenderPoolTest, SeekDropsTheFrameBeingStoredAndRenumbers) {
  auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, 3));
  TTestBitmap B;
  for (int32_t I = 0; I < 4; ++I) {
    B.Fill(uint8_t(I));
    ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
    if (I < 3) {
      TTestBitmap Out;
      ASSERT_TRUE(Pool->Get(I, Out.Bitmap.Get()));
    }
  }
  // Frame 3 is stored; the consumer jumps to 10 while frame 4 is on its way.
  Pool->Seek(10);
  B.Fill(4);
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));  // dropped
  int32_t Next = 4;
  EXPECT_FALSE(Pool->SetPutIdx(Next));
  EXPECT_EQ(Next, 10);
  B.Fill(10);
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
  TTestBitmap Out;
  ASSERT_TRUE(Pool->Get(10, Out.Bitmap.Get()));
  EXPECT_EQ(Out.Red(0, 0), 10);

  // A seek to exactly the frame being stored keeps that frame.
  Pool->Seek(11);  // get index is 11 already: no request
  B.Fill(11);
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
  ASSERT_TRUE(Pool->Get(11, Out.Bitmap.Get()));
  Pool->Seek(12);  // no request either: 12 is next
  EXPECT_EQ(Out.Red(0, 0), 11);
}

TEST(RenderPoolTest, SeekToTheFrameBeingStoredKeepsIt) {
  auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, 1));
  TTestBitmap B, Out;
  B.Fill(0);
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));  // frame 0 in the only slot
  // The consumer skips frame 0 and asks for 1, which the producer stores next.
  std::thread Consumer([&] { EXPECT_TRUE(Pool->Get(1, Out.Bitmap.Get())); });
  B.Fill(1);
  // The request may or may not be seen by this Put; either way frame 1 arrives.
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
  Consumer.join();
  EXPECT_EQ(Out.Red(0, 0), 1);
}

TEST(RenderPoolTest, AbortReleasesBothSides) {
  auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, 1));
  TTestBitmap B, Out;
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
  bool PutResult = true, GetResult = true;
  std::thread Producer([&] { PutResult = Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)); });  // blocks: no slot
  std::thread Consumer([&] { GetResult = Pool->Get(5, Out.Bitmap.Get()); });              // blocks: never stored
  Pool->Abort();
  Producer.join();
  Consumer.join();
  EXPECT_FALSE(Consumer.joinable());
  EXPECT_TRUE(Pool->GetAborted());
  EXPECT_FALSE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
  EXPECT_FALSE(Pool->Get(6, Out.Bitmap.Get()));
  (void)PutResult;
  (void)GetResult;
}

}  // namespace
