#include "media/encode/RenderPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "graphics/core/ColorTypes.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

namespace {

constexpr int32_t W = 5, H = 3;  // odd sizes: chroma planes of 3 x 2

// A 24-bit packed Y'CbCr bitmap over its own rows (16 bytes a row).
struct TTestBitmap {
  std::vector<uint8_t> Bytes = std::vector<uint8_t>(size_t(16 * H));
  TRef<TSysBitmap> Bitmap;
  TTestBitmap() {
    TScanLines Rows;
    for (int32_t Y = 0; Y < H; ++Y) Rows.push_back(Bytes.data() + 16 * Y);
    Bitmap = TRef<TSysBitmap>::Adopt(new TSysBitmap(TSize{W, H}, PF_BGR8, Rows, 16));
  }
  // Y V, Cb V + 1, Cr V + 2.
  void Fill(uint8_t V) {
    TFColorA C;
    C.R = V;
    C.G = uint8_t(V + 1);
    C.B = uint8_t(V + 2);
    C.A = 255;
    Bitmap->FillRect(Rect(0, 0, W, H), C);
  }
};

// What the consumer read: a copy of the slot's three planes.
struct TPlaneCopy : TSlotReader {
  std::vector<uint8_t> Y, Cb, Cr;
  int32_t Width = 0;
  void ReadSlot(const TPlanarPicture& S) override {
    Width = S.Width;
    Y.assign(S.Plane[0], S.Plane[0] + S.Stride[0] * S.Height);
    Cb.assign(S.Plane[1], S.Plane[1] + S.Stride[1] * S.ChromaHeight());
    Cr.assign(S.Plane[2], S.Plane[2] + S.Stride[2] * S.ChromaHeight());
  }
  uint8_t Luma(int32_t X, int32_t Y0) const { return Y[size_t(Y0 * Width + X)]; }
};

TEST(RenderPoolTest, SlotCountsAndHeader) {
  const int32_t Table[][2] = {{2, 2}, {5, 3}, {0, 1}, {1, 1}, {-4, 1}, {3, 3}};
  // Planar 4:2:0, tightly packed: 5 x 3 luma, two 3 x 2 chroma planes.
  EXPECT_EQ(TRenderPool::SlotBytes(TSize{W, H}), 15 + 2 * 6);
  for (const auto& R : Table) {
    auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, R[0]));
    EXPECT_EQ(Pool->GetSlotCount(), R[1]) << R[0];
    EXPECT_EQ(Pool->GetMemSize(), R[1] * 27 + 17);
    const uint8_t* M = Pool->GetMem();
    EXPECT_EQ(M[0], 0);
    // The seek request and the words of the slots that exist are -1.
    for (int32_t Off = 1; Off < 17; ++Off) EXPECT_EQ(M[Off], Off < 5 + 4 * R[1] ? 0xFF : 0) << Off;
    // Limited-range black: Y 16, then Cb and Cr 128.
    for (int32_t S = 0; S < R[1]; ++S)
      for (int32_t I = 0; I < 27; ++I) EXPECT_EQ(M[17 + 27 * S + I], I < 15 ? 16 : 128) << S << " " << I;
  }
}

// Packed rows into the planes: luma as it stands, each block's chroma the
// rounded average of its left column, wherever the picture lands.
TEST(RenderPoolTest, PackedPicturesBecomePlanes) {
  constexpr int32_t PW = 6, PH = 4;
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(PW, PH, PF_BGR8));
  const auto CbAt = [](int32_t X, int32_t Y) { return uint8_t(60 + 5 * X + 9 * Y); };
  const auto CrAt = [](int32_t X, int32_t Y) { return uint8_t(150 + 2 * X + 3 * Y); };
  for (int32_t Y = 0; Y < PH; ++Y)
    for (int32_t X = 0; X < PW; ++X) B->Pixels24(Y)[X] = TFColor{CrAt(X, Y), CbAt(X, Y), uint8_t(10 * Y + X)};
  struct TCase {
    TRect Dest;
    int32_t OutW, OutH;
  } const Cases[] = {
      {Rect(0, 0, 6, 4), 6, 4},  // the whole picture
      {Rect(2, 2, 8, 6), 8, 8},  // letterboxed at even places
      {Rect(1, 1, 7, 5), 8, 6},  // odd places: blocks half covered
      {Rect(0, 0, 5, 3), 5, 3},  // odd sizes, clipped
  };
  for (const TCase& C : Cases) {
    const int32_t CW = (C.OutW + 1) / 2, CH = (C.OutH + 1) / 2;
    std::vector<uint8_t> Mem(size_t(C.OutW * C.OutH + 2 * CW * CH), 7);
    TPlanarPicture P;
    P.Width = C.OutW, P.Height = C.OutH;
    P.Plane[0] = Mem.data(), P.Plane[1] = P.Plane[0] + C.OutW * C.OutH, P.Plane[2] = P.Plane[1] + CW * CH;
    P.Stride[0] = C.OutW, P.Stride[1] = P.Stride[2] = CW;
    PackedYCbCrToPlanes(B.Get(), C.Dest, P);
    const auto Inside = [&](int32_t X, int32_t Y) {
      return X >= C.Dest.Left && X < C.Dest.Right && Y >= C.Dest.Top && Y < C.Dest.Bottom && X < C.OutW &&
             Y < C.OutH;
    };
    for (int32_t Y = 0; Y < C.OutH; ++Y)
      for (int32_t X = 0; X < C.OutW; ++X)
        EXPECT_EQ(P.Plane[0][Y * C.OutW + X], Inside(X, Y) ? 10 * (Y - C.Dest.Top) + X - C.Dest.Left : 7)
            << X << "," << Y;
    for (int32_t BY = 0; BY < CH; ++BY)
      for (int32_t BX = 0; BX < CW; ++BX) {
        const int32_t X = 2 * BX, Y0 = 2 * BY, Y1 = Y0 + 1;
        int32_t WantCb = 7, WantCr = 7;
        if (Inside(X, Y0) || Inside(X, Y1)) {
          const auto Sample = [&](auto At, int32_t Y) {
            return Inside(X, Y) ? int32_t(At(X - C.Dest.Left, Y - C.Dest.Top)) : 128;
          };
          WantCb = (Sample(CbAt, Y0) + Sample(CbAt, Y1) + 1) / 2;
          WantCr = (Sample(CrAt, Y0) + Sample(CrAt, Y1) + 1) / 2;
        }
        EXPECT_EQ(P.Plane[1][BY * CW + BX], WantCb) << BX << "," << BY;
        EXPECT_EQ(P.Plane[2][BY * CW + BX], WantCr) << BX << "," << BY;
      }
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
  TPlaneCopy Out;
  for (int32_t I = 0; I < Count; ++I) {
    ASSERT_TRUE(Pool->Get(I, Out));
    EXPECT_EQ(Out.Luma(1, 2), I);
    EXPECT_EQ(Out.Luma(4, 0), 16);
    EXPECT_EQ(Out.Cb[0], I + 1);
    EXPECT_EQ(Out.Cr[2], 128);
  }
  Producer.join();
}

// The producer stores three frames before the consumer takes the first (the
// render thread never waits for the encode of the frame before), and the
// fourth waits for a free slot.
TEST(RenderPoolTest, TheProducerRunsThreeFramesAhead) {
  auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, 3));
  std::atomic<int32_t> Stored{0};
  std::thread Producer([&] {
    TTestBitmap B;
    for (int32_t I = 0; I < 5; ++I) {
      B.Fill(uint8_t(I));
      if (!Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H))) return;
      ++Stored;
    }
  });
  auto WaitFor = [&](int32_t N) {
    for (int32_t T = 0; T < 2000 && Stored.load() < N; ++T) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Stored.load();
  };
  EXPECT_EQ(WaitFor(3), 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Stored.load(), 3) << "a fourth frame found no free slot";
  TPlaneCopy Out;
  ASSERT_TRUE(Pool->Get(0, Out));
  EXPECT_EQ(Out.Luma(0, 0), 0);
  EXPECT_EQ(WaitFor(4), 4);
  Pool->Abort();
  Producer.join();
}

TEST(RenderPoolTest, SeekDropsTheFrameBeingStoredAndRenumbers) {
  auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, 3));
  TTestBitmap B;
  for (int32_t I = 0; I < 4; ++I) {
    B.Fill(uint8_t(I));
    ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
    if (I < 3) {
      TPlaneCopy Out;
      ASSERT_TRUE(Pool->Get(I, Out));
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
  TPlaneCopy Out;
  ASSERT_TRUE(Pool->Get(10, Out));
  EXPECT_EQ(Out.Luma(0, 0), 10);

  // A seek to exactly the frame being stored keeps that frame.
  Pool->Seek(11);  // get index is 11 already: no request
  B.Fill(11);
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
  ASSERT_TRUE(Pool->Get(11, Out));
  Pool->Seek(12);  // no request either: 12 is next
  EXPECT_EQ(Out.Luma(0, 0), 11);
}

TEST(RenderPoolTest, SeekToTheFrameBeingStoredKeepsIt) {
  auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, 1));
  TTestBitmap B;
  TPlaneCopy Out;
  B.Fill(0);
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));  // frame 0 in the only slot
  // The consumer skips frame 0 and asks for 1, which the producer stores next.
  std::thread Consumer([&] { EXPECT_TRUE(Pool->Get(1, Out)); });
  B.Fill(1);
  // The request may or may not be seen by this Put; either way frame 1 arrives.
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
  Consumer.join();
  EXPECT_EQ(Out.Luma(0, 0), 1);
}

TEST(RenderPoolTest, AbortReleasesBothSides) {
  auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, 1));
  TTestBitmap B;
  TPlaneCopy Out;
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
  bool PutResult = true, GetResult = true;
  std::thread Producer([&] { PutResult = Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)); });  // blocks: no slot
  std::thread Consumer([&] { GetResult = Pool->Get(5, Out); });              // blocks: never stored
  Pool->Abort();
  Producer.join();
  Consumer.join();
  EXPECT_FALSE(Consumer.joinable());
  EXPECT_TRUE(Pool->GetAborted());
  EXPECT_FALSE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
  EXPECT_FALSE(Pool->Get(6, Out));
  (void)PutResult;
  (void)GetResult;
}

// A consumer that borrows every slot it is offered (remembering the slot's
// planes and its first luma sample) and reads the others.
struct TBorrower : TPlaneCopy {
  struct TLoan {
    int32_t Number;
    TPlanarPicture Slot;
  };
  std::vector<TLoan> Loans;
  int32_t Reads = 0;
  TPlanarPicture LastRead;
  bool BorrowSlot(TRenderPool&, int32_t Number, const TPlanarPicture& S) override {
    Loans.push_back(TLoan{Number, S});
    return true;
  }
  void ReadSlot(const TPlanarPicture& S) override {
    ++Reads;
    LastRead = S;
    TPlaneCopy::ReadSlot(S);
  }
};

// A lent slot keeps its picture until it is returned: the producer goes on
// through the slots left (one at least: a third loan is read instead), a
// seek leaves the loans alone, and a returned slot is used (and lent) again.
TEST(RenderPoolTest, ALentSlotIsLeftAloneUntilItIsReturned) {
  auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, 3));
  TTestBitmap B;
  auto Put = [&](int32_t I) {
    B.Fill(uint8_t(I));
    return Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H));
  };
  TBorrower C;
  for (int32_t I = 0; I < 2; ++I) {
    ASSERT_TRUE(Put(I));
    ASSERT_TRUE(Pool->Get(I, C));
  }
  ASSERT_EQ(C.Loans.size(), 2u);
  EXPECT_EQ(Pool->GetLentCount(), 2);
  EXPECT_NE(C.Loans[0].Number, C.Loans[1].Number);
  for (int32_t I = 2; I < 6; ++I) {
    ASSERT_TRUE(Put(I));
    ASSERT_TRUE(Pool->Get(I, C));
    EXPECT_EQ(C.Luma(0, 0), I);
  }
  EXPECT_EQ(C.Reads, 4);
  EXPECT_EQ(C.Loans.size(), 2u);
  // The consumer jumps to frame 10: frame 6 is dropped, the loans stay.
  Pool->Seek(10);
  ASSERT_TRUE(Put(6));
  int32_t Next = 7;
  EXPECT_FALSE(Pool->SetPutIdx(Next));
  EXPECT_EQ(Next, 10);
  ASSERT_TRUE(Put(10));
  ASSERT_TRUE(Pool->Get(10, C));
  EXPECT_EQ(C.Luma(0, 0), 10);
  for (int32_t L = 0; L < 2; ++L) {
    EXPECT_EQ(C.Loans[size_t(L)].Slot.Plane[0][0], L) << L;
    EXPECT_EQ(C.Loans[size_t(L)].Slot.Plane[1][0], L + 1) << L;
  }
  EXPECT_EQ(Pool->GetLentCount(), 2);
  // Returned (twice: the second is ignored), the slot is free again.
  Pool->ReturnSlot(C.Loans[0].Number);
  Pool->ReturnSlot(C.Loans[0].Number);
  Pool->ReturnSlot(-1);
  Pool->ReturnSlot(3);
  EXPECT_EQ(Pool->GetLentCount(), 1);
  ASSERT_TRUE(Put(11));
  ASSERT_TRUE(Pool->Get(11, C));
  ASSERT_EQ(C.Loans.size(), 3u);
  EXPECT_EQ(C.Loans[2].Slot.Plane[0][0], 11);
  Pool->ReturnSlot(C.Loans[1].Number);
  Pool->ReturnSlot(C.Loans[2].Number);
  EXPECT_EQ(Pool->GetLentCount(), 0);
  // All three slots take frames again without a consumer.
  for (int32_t I = 12; I < 15; ++I) ASSERT_TRUE(Put(I));
}

// A pool of one slot never lends it (the producer would have none); a
// producer waiting for a slot goes on when a loan comes back from another
// thread.
TEST(RenderPoolTest, LoansLeaveTheProducerASlot) {
  {
    auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, 1));
    TTestBitmap B;
    TBorrower C;
    ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
    ASSERT_TRUE(Pool->Get(0, C));
    EXPECT_EQ(C.Loans.size(), 0u);
    EXPECT_EQ(C.Reads, 1);
  }
  auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{W, H}, 2));
  TTestBitmap B;
  TBorrower C;
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));
  ASSERT_TRUE(Pool->Get(0, C));  // lent
  ASSERT_TRUE(Pool->Get(1, C));  // read: its slot is the producer's
  ASSERT_EQ(C.Loans.size(), 1u);
  ASSERT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));  // frame 2 in the read slot
  std::atomic<bool> Stored{false};
  std::thread Producer([&] {
    EXPECT_TRUE(Pool->Put(B.Bitmap.Get(), Rect(0, 0, W, H)));  // frame 3 waits for the loan
    Stored = true;
  });
  std::thread Returner([&] { Pool->ReturnSlot(C.Loans[0].Number); });
  Returner.join();
  Producer.join();
  EXPECT_TRUE(Stored.load());
  ASSERT_TRUE(Pool->Get(2, C));
  ASSERT_TRUE(Pool->Get(3, C));
}

// The slots of a pool whose planes are multiples of 64 bytes start on 64-byte
// boundaries, as an encoder that is lent them wants.
TEST(RenderPoolTest, SlotsOfWholeLinesAreAligned) {
  auto Pool = TRef<TThreadRenderPool>::Adopt(new TThreadRenderPool(TSize{128, 72}, 3));
  TBorrower C;
  auto Picture = TRef<TSysBitmap>::Adopt(AllocSysBitmap(128, 72, PF_BGR8));
  for (int32_t I = 0; I < 3; ++I) ASSERT_TRUE(Pool->Put(Picture.Get(), Rect(0, 0, 128, 72)));
  for (int32_t I = 0; I < 3; ++I) ASSERT_TRUE(Pool->Get(I, C));  // two lent, the third read
  ASSERT_EQ(C.Loans.size(), 2u);
  const TPlanarPicture Slots[] = {C.Loans[0].Slot, C.Loans[1].Slot, C.LastRead};
  for (const TPlanarPicture& S : Slots)
    for (int P = 0; P < 3; ++P) EXPECT_EQ(reinterpret_cast<uintptr_t>(S.Plane[P]) % 64, 0u) << P;
  Pool->ReturnSlot(C.Loans[0].Number);
  Pool->ReturnSlot(C.Loans.back().Number);
}

}  // namespace
