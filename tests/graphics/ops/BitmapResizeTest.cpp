#include "graphics/ops/BitmapResize.h"

#include <gtest/gtest.h>

#include <cmath>

#include "OpsTestTools.h"

namespace {
// The rectangle stretch spelled out for one destination pixel of Copy32:
// positions i / (D - 1) * (S - 1), clamped to the usable source, 16-bit
// weights frac * 65536 - 0.5 rounded half to even.
TFColorA RefStretch(TSysBitmap* Src, const TRect& DR, const TRect& SR, int32_t I, int32_t J) {
  auto Axis = [](int32_t Idx, int32_t DLen, int32_t SStart, int32_t SEnd, int32_t SLen, int32_t SBmp, int32_t& A,
                 int32_t& B, int32_t& W) {
    const double K = DLen > 1 ? 1.0 / (DLen - 1) : 0;
    const double Pos = Idx * K * (SLen - 1);
    const int32_t Max = std::min(SBmp, SEnd) - 1;
    A = std::clamp(SStart + int32_t(Pos), 0, Max);
    B = std::min(A + 1, Max);
    W = int32_t(std::nearbyint((Pos - std::trunc(Pos)) * 65536 - 0.5));
  };
  int32_t L, R, WX, T, B, WY;
  Axis(I, RectWidth(DR), SR.Left, SR.Right, RectWidth(SR), Src->Width, L, R, WX);
  Axis(J, RectHeight(DR), SR.Top, SR.Bottom, RectHeight(SR), Src->Height, T, B, WY);
  auto Lerp = [](int A, int Bv, int W) { return uint8_t(A + int64_t(Bv - A) * W / 65536); };
  TFColorA Out;
  for (int C = 0; C < 4; ++C) {
    const uint8_t C0 = Lerp(Src->Pixels32(T)[L].Bytes()[C], Src->Pixels32(T)[R].Bytes()[C], WX);
    const uint8_t C1 = Lerp(Src->Pixels32(B)[L].Bytes()[C], Src->Pixels32(B)[R].Bytes()[C], WX);
    Out.Bytes()[C] = Lerp(C0, C1, WY);
  }
  return Out;
}
}  // namespace

TEST(RectStretch, MatchesTheReferenceWithClipping) {
  auto Src = RandomBmp(9, 7, PF_BGRA8, 41);
  const struct {
    TRect DR, SR;
  } Cases[] = {
      {Rect(0, 0, 20, 15), Rect(0, 0, 9, 7)},  {Rect(-5, -3, 12, 9), Rect(2, 1, 8, 6)},
      {Rect(3, 4, 4, 5), Rect(2, 3, 9, 7)},    {Rect(10, 8, 30, 30), Rect(5, 5, 20, 20)},
      {Rect(0, 0, 4, 3), Rect(-2, -2, 3, 3)},
  };
  for (const auto& C : Cases) {
    auto D = NewBmp(16, 12, PF_BGRA8);
    ASSERT_TRUE(Copy32Bilinear(D.Get(), Src.Get(), C.DR, C.SR));
    for (int32_t Y = 0; Y < 12; ++Y)
      for (int32_t X = 0; X < 16; ++X) {
        const int32_t I = X - C.DR.Left, J = Y - C.DR.Top;
        const bool Inside = I >= 0 && J >= 0 && I < RectWidth(C.DR) && J < RectHeight(C.DR);
        ASSERT_EQ(D->Pixels32(Y)[X], Inside ? RefStretch(Src.Get(), C.DR, C.SR, I, J) : CLA_TRANSPARENT)
            << X << "," << Y;
      }
  }
}

TEST(RectStretch, OnePixelRectanglesAndEdges) {
  auto Src = RandomBmp(6, 5, PF_BGRA8, 42);
  auto D = NewBmp(3, 4, PF_BGRA8);
  ASSERT_TRUE(Copy32Bilinear(D.Get(), Src.Get(), Rect(1, 0, 2, 4), Rect(2, 0, 6, 5)));
  EXPECT_EQ(D->Pixels32(0)[1], Src->Pixels32(0)[2]);  // one column wide: the left column
  auto R = NewBmp(3, 1, PF_BGRA8);
  ASSERT_TRUE(Copy32Bilinear(R.Get(), Src.Get(), Rect(0, 0, 3, 1), Rect(0, 3, 6, 5)));
  EXPECT_EQ(R->Pixels32(0)[0], Src->Pixels32(3)[0]);  // one row high: the top row
  EXPECT_EQ(R->Pixels32(0)[2], Src->Pixels32(3)[5]);
  // A source rectangle beyond the bitmap repeats its last column and row.
  auto E = NewBmp(2, 2, PF_BGRA8);
  ASSERT_TRUE(Copy32Bilinear(E.Get(), Src.Get(), Rect(0, 0, 2, 2), Rect(5, 4, 50, 40)));
  EXPECT_EQ(E->Pixels32(1)[1], Src->Pixels32(4)[5]);
  EXPECT_EQ(E->Pixels32(0)[0], Src->Pixels32(4)[5]);
  // Nothing usable: nothing drawn.
  auto N = NewBmp(2, 2, PF_BGRA8);
  ASSERT_TRUE(Copy32Bilinear(N.Get(), Src.Get(), Rect(0, 0, 2, 2), Rect(-3, 0, 0, 2)));
  EXPECT_EQ(N->Pixels32(0)[0], CLA_TRANSPARENT);
  // A rectangle starting right of the bitmap still reaches its last column.
  ASSERT_TRUE(Copy32Bilinear(N.Get(), Src.Get(), Rect(0, 0, 2, 2), Rect(7, 0, 9, 2)));
  EXPECT_EQ(N->Pixels32(0)[1], Src->Pixels32(0)[5]);
  EXPECT_FALSE(Copy32Bilinear(N.Get(), Src.Get(), Rect(0, 0, 2, 2), Rect(3, 3, 3, 4)));
  EXPECT_FALSE(Copy24Bilinear(N.Get(), Src.Get(), Rect(0, 0, 2, 2), Rect(0, 0, 2, 2)));
}

TEST(RectStretch, DrawingVariants) {
  auto Src = RandomBmp(5, 5, PF_BGRA8, 43);
  auto Clear = Copy(Src.Get());
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 5; ++X) Clear->Pixels32(Y)[X].A = 0;
  auto D24 = RandomBmp(7, 6, PF_BGR8, 44);
  auto Before = Copy(D24.Get());
  ASSERT_TRUE(Draw32To24Bilinear(D24.Get(), Clear.Get(), Rect(0, 0, 7, 6), Rect(0, 0, 5, 5)));
  EXPECT_TRUE(SameBytes(D24.Get(), Before.Get()));
  auto Opaque = Copy(Src.Get());
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 5; ++X) Opaque->Pixels32(Y)[X].A = 255;
  ASSERT_TRUE(Draw32To24Bilinear(D24.Get(), Opaque.Get(), Rect(0, 0, 7, 6), Rect(0, 0, 5, 5)));
  auto C32 = NewBmp(7, 6, PF_BGRA8);
  ASSERT_TRUE(Copy32Bilinear(C32.Get(), Opaque.Get(), Rect(0, 0, 7, 6), Rect(0, 0, 5, 5)));
  for (int32_t Y = 0; Y < 6; ++Y)
    for (int32_t X = 0; X < 7; ++X) ASSERT_EQ(D24->Pixels24(Y)[X], C32->Pixels32(Y)[X].Color());

  // The extra colour goes exactly where the interpolated alpha is 0.
  auto Half = Copy(Src.Get());
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 5; ++X) Half->Pixels32(Y)[X].A = X < 2 ? 0 : 200;
  auto Ex = NewBmp(9, 5, PF_BGRA8), Plain = NewBmp(9, 5, PF_BGRA8);
  ASSERT_TRUE(Copy32BilinearEx(Ex.Get(), Half.Get(), Rect(0, 0, 9, 5), Rect(0, 0, 5, 5), CLA_RED));
  ASSERT_TRUE(Copy32Bilinear(Plain.Get(), Half.Get(), Rect(0, 0, 9, 5), Rect(0, 0, 5, 5)));
  int Reds = 0;
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 9; ++X) {
      const TFColorA P = Plain->Pixels32(Y)[X];
      ASSERT_EQ(Ex->Pixels32(Y)[X], P.A == 0 ? CLA_RED : P);
      Reds += P.A == 0;
    }
  EXPECT_GT(Reds, 0);
  // Drawing over a transparent target copies every pixel that is not
  // wholly transparent.
  auto Over = NewBmp(9, 5, PF_BGRA8);
  ASSERT_TRUE(Draw32Bilinear(Over.Get(), Half.Get(), Rect(0, 0, 9, 5), Rect(0, 0, 5, 5)));
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 9; ++X) {
      const TFColorA P = Plain->Pixels32(Y)[X];
      ASSERT_EQ(Over->Pixels32(Y)[X], P.A ? P : CLA_TRANSPARENT);
    }
}

// A clipped draw writes inside the clip exactly what the whole draw writes
// there and leaves every other pixel alone, also for clips reaching past
// the destination rectangle or the bitmap, or missing them.
TEST(RectStretch, ClippedDrawWritesTheWholeDrawsPixelsInsideTheClipOnly) {
  auto Src = RandomBmp(9, 7, PF_BGRA8, 45);
  for (int32_t Y = 0; Y < 7; ++Y)
    for (int32_t X = 0; X < 9; ++X) Src->Pixels32(Y)[X].A = uint8_t(X * 30 + Y);
  auto Base = RandomBmp(40, 20, PF_BGR8, 46);
  const TRect DR = Rect(-3, 2, 31, 25), SR = Rect(1, 0, 8, 7);
  auto Whole = Copy(Base.Get());
  ASSERT_TRUE(Draw32To24Bilinear(Whole.Get(), Src.Get(), DR, SR));
  for (const TRect& Clip : {Rect(5, 4, 17, 9), Rect(-10, -10, 3, 30), Rect(28, 15, 60, 40), Rect(0, 0, 40, 20),
                            Rect(32, 0, 40, 20), Rect(10, 10, 10, 15)}) {
    auto D = Copy(Base.Get());
    ASSERT_TRUE(Draw32To24Bilinear(D.Get(), Src.Get(), DR, SR, Clip));
    for (int32_t Y = 0; Y < 20; ++Y)
      for (int32_t X = 0; X < 40; ++X) {
        const bool In = X >= Clip.Left && X < Clip.Right && Y >= Clip.Top && Y < Clip.Bottom;
        ASSERT_EQ(D->Pixels24(Y)[X], (In ? Whole : Base)->Pixels24(Y)[X])
            << X << "," << Y << " clip " << Clip.Left << "," << Clip.Top << "," << Clip.Right << "," << Clip.Bottom;
      }
  }
}

// A picture stretched once into a bitmap of its drawn size, then drawn
// pixel for pixel, gives the stretching draw's pixels, clipped alike.
TEST(RectStretch, PreStretchedPictureDrawnPixelForPixel) {
  auto Src = RandomBmp(6, 5, PF_BGRA8, 47);
  for (int32_t Y = 0; Y < 5; ++Y)
    for (int32_t X = 0; X < 6; ++X) Src->Pixels32(Y)[X].A = uint8_t((X + Y) % 3 == 0 ? 255 : X * 40);
  auto Pre = NewBmp(6, 5, PF_BGRA8);
  ASSERT_TRUE(Copy32Bilinear(Pre.Get(), Src.Get(), Rect(0, 0, 6, 5), Rect(0, 0, 6, 5)));
  auto Base = RandomBmp(20, 12, PF_BGR8, 48);
  for (const TRect& Clip : {Rect(0, 0, 20, 12), Rect(5, 3, 8, 7), Rect(-4, -4, 4, 4), Rect(17, 0, 30, 30)}) {
    auto A = Copy(Base.Get()), B = Copy(Base.Get());
    for (const TPoint& P : {TPoint{3, 2}, TPoint{-2, -1}, TPoint{16, 9}}) {
      ASSERT_TRUE(Draw32To24Bilinear(A.Get(), Src.Get(), Rect(P.X, P.Y, P.X + 6, P.Y + 5), Rect(0, 0, 6, 5), Clip));
      ASSERT_TRUE(Draw32To24(B.Get(), Pre.Get(), P.X, P.Y, Clip));
    }
    EXPECT_TRUE(SameBytes(A.Get(), B.Get())) << Clip.Left << "," << Clip.Top;
  }
}
