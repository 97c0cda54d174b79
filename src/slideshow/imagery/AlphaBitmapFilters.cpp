// Texture tiling, small blurs, bilinear scaling, the 2:1 reduction and the
// colour repair of transparent pixels of the alpha bitmap operations.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/core/Bitmap.h"
#include "graphics/images/FastDIB.h"
#include "slideshow/imagery/AlphaBitmaps.h"

namespace {

// The common guard of the operations below: it refuses nil, a different bit depth and empty
// bitmaps, so the loops and divisions after it can rely on at least one pixel.
bool IsDIB(TFastDIB* D, int32_t Bits) { return D && D->BitCount() == Bits && D->Width() > 0 && D->RowCount > 0; }

uint8_t* LineOf(TFastDIB* D, int32_t Y) { return D->Row(D->Height() > 0 ? D->RowCount - 1 - Y : Y); }

// Offset component O brought into 0..T.
int32_t WrapOffset(int32_t O, int32_t T) {
  // T must be positive. With T = 10, -13 gives 7, -3 gives 7 and 13 gives 3. The result may equal
  // T (10 stays 10), which the tiling loop tolerates.
  if (O < 0 && -O > T) return T + O % T;
  if (O < 0) return O + T;
  if (O > T) return O % T;
  return O;
}

void AverageBytes(uint8_t* A, const uint8_t* B, int32_t N) {
  for (int32_t I = 0; I < N; ++I) A[I] = uint8_t((A[I] + B[I]) >> 1);
}

void VerticalPass(TFastDIB* D, int32_t BytesPerPixel) {
  // Rows are taken from the last to the first so that Row(R - 1) is still unmodified when read.
  // Values 0, 100, 200 become 0, 50, 150; the opposite order would smear row 0 through the bitmap.
  // Row 0 keeps its content.
  for (int32_t R = D->RowCount - 1; R >= 1; --R) AverageBytes(D->Row(R), D->Row(R - 1), D->Width() * BytesPerPixel);
}

// The repair of one transparent pixel from the neighbours of Offsets.
template <size_t N>
void CorrectAlpha(TFastDIB* D, const int32_t (&Offsets)[N][3]) {
  if (!IsDIB(D, 32)) return;
  const int32_t W = D->Width(), H = D->RowCount;
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      TFColorA& P = reinterpret_cast<TFColorA*>(D->Row(Y))[X];
      if (P.A != 0) continue;
      int64_t SB = 0, SG = 0, SR = 0, SA = 0;
      for (const auto& O : Offsets) {
        const int32_t NX = X + O[0], NY = Y + O[1];
        if (NX < 0 || NY < 0 || NX >= W || NY >= H) continue;
        const TFColorA& Q = reinterpret_cast<TFColorA*>(D->Row(NY))[NX];
        if (Q.A == 0) continue;
        // Neighbours count by offset weight times alpha. Blue 200 at alpha 255 and blue 40 at
        // alpha 85, both with weight 1, give 54400 / 340 = 160.
        const int64_t Wt = int64_t(O[2]) * Q.A;
        SB += Wt * Q.B, SG += Wt * Q.G, SR += Wt * Q.R, SA += Wt;
      }
      // Alpha stays 0, so a repaired pixel is not used as a source for the next ones and the scan
      // order does not affect the result. Without a visible neighbour the pixel is left as it was.
      if (SA > 0) P = {uint8_t(SB / SA), uint8_t(SG / SA), uint8_t(SR / SA), 0};
    }
}

}  // namespace

void FillByTexture32(TFastDIB* Dst, TFastDIB* Texture, const TRect& DstRect, const TRect& TexRect,
                     const TPoint& Offset) {
  const int32_t TW = TexRect.Right - TexRect.Left, TH = TexRect.Bottom - TexRect.Top;
  if (TW <= 0 || TH <= 0 || !IsDIB(Dst, 32) || !IsDIB(Texture, 32)) return;
  const int32_t OX = WrapOffset(Offset.X, TW), OY = WrapOffset(Offset.Y, TH);
  // Starting one tile early covers the strip before the offset. With Left 0, OX 7 and width 10 the
  // tiles begin at -3, 7, 17, and the first is cut to start at texture column 3. The 64-bit
  // positions keep the sums from overflowing near the ends of the 32-bit range.
  for (int64_t Y = int64_t(DstRect.Top) + OY - TH; Y < DstRect.Bottom; Y += TH)
    for (int64_t X = int64_t(DstRect.Left) + OX - TW; X < DstRect.Right; X += TW) {
      const int64_t L = std::max<int64_t>(X, DstRect.Left), T = std::max<int64_t>(Y, DstRect.Top);
      const int64_t R = std::min<int64_t>(X + TW, DstRect.Right), B = std::min<int64_t>(Y + TH, DstRect.Bottom);
      // An offset of 0 puts the first tile wholly outside, and it is dropped here.
      if (L >= R || T >= B) continue;
      AlphaDIBTo32DIB(Dst, int32_t(L), int32_t(T), int32_t(R - L), int32_t(B - T), Texture,
                      int32_t(TexRect.Left + L - X), int32_t(TexRect.Top + T - Y));
    }
}

void FillByTexture32WithClipRect(TFastDIB* Dst, TFastDIB* Texture, const TRect& DstRect, const TRect& TexRect,
                                 const TRect& ClipRect) {
  const TRect C{std::max(DstRect.Left, ClipRect.Left), std::max(DstRect.Top, ClipRect.Top),
                std::min(DstRect.Right, ClipRect.Right), std::min(DstRect.Bottom, ClipRect.Bottom)};
  if (C.Left >= C.Right || C.Top >= C.Bottom) return;
  // The offset keeps the pattern anchored at the corner of DstRect rather than at the clipped one.
  // With DstRect.Left 0, a clip at 13 and tiles 10 wide, -13 wraps to 7 and column 13 shows
  // texture column 3.
  FillByTexture32(Dst, Texture, C, TexRect, {DstRect.Left - C.Left, DstRect.Top - C.Top});
}

void SimpleBlur(TFastDIB* DIB) {
  const int32_t N = IsDIB(DIB, 24) ? 3 : IsDIB(DIB, 32) ? 4 : 0;
  if (N == 0) return;
  for (int32_t R = 0; R < DIB->RowCount; ++R) {
    uint8_t* P = DIB->Row(R);
    // Left to right, so the right neighbour is still unmodified when read. The last column has
    // none and is left alone. In 32-bit bitmaps alpha is averaged too.
    for (int32_t X = 0; X + 1 < DIB->Width(); ++X) AverageBytes(P + X * N, P + (X + 1) * N, N);
  }
  VerticalPass(DIB, N);
}

void AntiFlickerFilter(TFastDIB* DIB, bool Twice) {
  if (!IsDIB(DIB, 24)) return;
  VerticalPass(DIB, 3);
  // Two passes weight a row and the two stored before it 1:2:1, apart from truncation; row 1 gets
  // a quarter of itself and three quarters of row 0.
  if (Twice) VerticalPass(DIB, 3);
}

void BilinearAlpha32(TFastDIB* Src, TFastDIB* Dst) {
  if (!IsDIB(Src, 32) || !IsDIB(Dst, 32)) return;
  const int64_t SW = Src->Width(), SH = Src->RowCount, DW = Dst->Width(), DH = Dst->RowCount;
  // Steps are 16.16 fixed point. Dividing by the full target size keeps positions below the last
  // source column: 3 columns to 4 give 0, 0.5, 1 and 1.5, so X0 + 1 stays inside the row. A single
  // column gives step 0 and needs the X1 case below.
  const int64_t XStep = ((SW - 1) * 65536) / DW, YStep = ((SH - 1) * 65536) / DH;
  int64_t SY = 0;
  for (int64_t R = 0; R < DH; ++R, SY += YStep) {
    const int64_t Y0 = SY >> 16, Y1 = Y0 < SH - 1 ? Y0 + 1 : Y0;
    const int64_t FY = SY & 65535, WY0 = 65536 - FY, WY1 = FY + 1;
    const uint8_t* Row0 = Src->Row(int32_t(Y0));
    const uint8_t* Row1 = Src->Row(int32_t(Y1));
    uint8_t* Out = Dst->Row(int32_t(R));
    int64_t SX = 0;
    for (int64_t C = 0; C < DW; ++C, SX += XStep) {
      const int64_t X0 = SX >> 16, X1 = SW == 1 ? X0 : X0 + 1;
      const int64_t FX = SX & 65535;
      // Deriving W00 and W10 by subtraction makes the four weights add up to exactly 65537. An
      // area of 255 therefore stays 255 after the shift, and the sum cannot exceed a byte.
      const int64_t W01 = (FX * WY0) >> 16, W11 = (FX * WY1) >> 16, W00 = WY0 - W01, W10 = WY1 - W11;
      for (int32_t K = 0; K < 4; ++K)
        Out[C * 4 + K] = uint8_t((W00 * Row0[X0 * 4 + K] + W01 * Row0[X1 * 4 + K] + W10 * Row1[X0 * 4 + K] +
                                  W11 * Row1[X1 * 4 + K]) >>
                                 16);
    }
  }
}

void Mip2x(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SrcX, int32_t SrcY) {
  if (!Src || !Dst || Src->BitCount() != Dst->BitCount()) return;
  const int32_t N = IsDIB(Src, 24) ? 3 : IsDIB(Src, 32) ? 4 : 0;
  if (N == 0 || !IsDIB(Dst, Src->BitCount())) return;
  // The source size is counted in output pixels, so an odd remaining column or row yields none of
  // its own: 7 columns from SrcX 0 give 3.
  const TSize SrcSize{(Src->Width() - SrcX) / 2, (Src->RowCount - SrcY) / 2};
  if (!GetCommonRect(X, Y, W, H, SrcX, SrcY, {Dst->Width(), Dst->RowCount}, SrcSize)) return;
  const int32_t Slots = 2 * W + 2;
  std::vector<int32_t> A(size_t(Slots) * N), B(A.size()), C(A.size());
  auto Fetch = [&](std::vector<int32_t>& Buf, int32_t Line) {
    const uint8_t* Row = LineOf(Src, std::clamp(Line, 0, Src->RowCount - 1));
    for (int32_t S = 0; S <= 2 * W; ++S) {
      // Slot 0 is the column left of SrcX. Clamping repeats the border pixels where the kernel
      // reaches outside the source.
      const int32_t Col = std::clamp(SrcX - 1 + S, 0, Src->Width() - 1);
      for (int32_t K = 0; K < N; ++K) Buf[size_t(S * N + K)] = Row[Col * N + K];
    }
  };
  Fetch(C, SrcY - 1);
  for (int32_t I = 0; I < H; ++I) {
    // The line below one output row is the line above the next, so the swap saves a fetch. C must
    // be loaded with line SrcY - 1 before the loop for the first swap to work.
    std::swap(A, C);
    Fetch(B, SrcY + 2 * I);
    Fetch(C, SrcY + 2 * I + 1);
    uint8_t* Out = LineOf(Dst, Y + I);
    for (int32_t J = 0; J < W; ++J)
      for (int32_t K = 0; K < N; ++K) {
        // L, M and R are source columns SrcX + 2J - 1, SrcX + 2J and SrcX + 2J + 1. The weights
        // 1-2-1, 2-4-2, 1-2-1 add up to 16, hence the division below.
        const size_t L = size_t(2 * J * N + K), M = L + size_t(N), R = M + size_t(N);
        const int32_t V =
            A[L] + 2 * A[M] + A[R] + 2 * B[L] + 4 * B[M] + 2 * B[R] + C[L] + 2 * C[M] + C[R];
        Out[(X + J) * N + K] = uint8_t(V / 16);
      }
  }
}

void CorrectAlphaMask4(TFastDIB* DIB) {
  static const int32_t Offsets[4][3] = {{0, -1, 1}, {-1, 0, 1}, {1, 0, 1}, {0, 1, 1}};
  CorrectAlpha(DIB, Offsets);
}

void CorrectAlphaMask8(TFastDIB* DIB) {
  // Direct neighbours weigh twice as much as diagonal ones. The table is symmetric top to bottom,
  // so the storage order of the rows does not matter.
  static const int32_t Offsets[8][3] = {{-1, -1, 1}, {0, -1, 2}, {1, -1, 1}, {-1, 0, 2},
                                        {1, 0, 2},   {-1, 1, 1}, {0, 1, 2},  {1, 1, 1}};
  CorrectAlpha(DIB, Offsets);
}
