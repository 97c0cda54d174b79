/*
 * Pixel work done directly in the memory of 24-bit and 32-bit bitmaps: compositing, grey and faded
 * looks, fills, alpha scaling and alpha recovery. A function typically checks its bitmaps with Is,
 * cuts the area with Clip or GetCommonRect, and then reaches pixels through Px24 or Px32. The row
 * helper decides the orientation, since Row follows memory order and TopRow counts from the top of
 * the picture. No state is kept here between calls; the blend table belongs to the bitmap
 * operations.
 */
#include "slideshow/imagery/AlphaBitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/core/Bitmap.h"
#include "graphics/images/FastDIB.h"
#include "graphics/ops/BitmapOps.h"

namespace {

// A null or empty bitmap fails here, so loops behind this test can rely on at least one pixel of
// the size Px24 or Px32 steps by.
bool Is(TFastDIB* D, int32_t Bits) { return D && D->BitCount() == Bits && D->Width() > 0 && D->RowCount > 0; }

// RowCount is the number of lines; Height carries the orientation in its sign, which TopRow tests
// (positive means bottom-up).
int32_t Rows(TFastDIB* D) { return D->RowCount; }
TSize SizeOf(TFastDIB* D) { return {D->Width(), D->RowCount}; }

// Memory row of top-down line Y.
uint8_t* TopRow(TFastDIB* D, int32_t Y) { return D->Row(D->Height() > 0 ? D->RowCount - 1 - Y : Y); }

TFColor* Px24(uint8_t* Row, int32_t X) { return reinterpret_cast<TFColor*>(Row) + X; }
TFColorA* Px32(uint8_t* Row, int32_t X) { return reinterpret_cast<TFColorA*>(Row) + X; }

// Rect cut to the bitmap; false when nothing remains.
bool Clip(TFastDIB* D, const TRect& R, TRect& C) {
  // Right and Bottom are exclusive. In a bitmap 100 wide, -5 to 20 becomes 0 to 20, while 120 to
  // 150 becomes 120 to 100, which the next test reports as empty.
  C = {std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, D->Width()), std::min(R.Bottom, Rows(D))};
  return C.Left < C.Right && C.Top < C.Bottom;
}

// The callback gets each pixel by reference and edits it in place. Nothing is checked here, so
// callers test Is(D, 32) first.
template <class F>
void EachPixel32(TFastDIB* D, F Pixel) {
  for (int32_t Y = 0; Y < Rows(D); ++Y)
    for (int32_t X = 0; X < D->Width(); ++X) Pixel(*Px32(D->Row(Y), X));
}

template <class F>
TFastDIB* GreyCopy(TFastDIB* Src, F Grey) {
  if (!Is(Src, 32)) return nullptr;
  auto* D = new TFastDIB;
  // Height is passed with its sign, so the copy has the orientation of Src and equal memory rows
  // hold equal lines.
  D->SetSize(Src->Width(), Src->Height(), 32);
  for (int32_t Y = 0; Y < Rows(Src); ++Y)
    for (int32_t X = 0; X < Src->Width(); ++X) {
      const TFColorA S = *Px32(Src->Row(Y), X);
      // The sum runs from 0 to 765, and Grey must bring it into a byte: 765 / 5 + 100 is 253, 765
      // / 12 + 128 is 191.
      const uint8_t G = uint8_t(Grey(S.B + S.G + S.R));
      *Px32(D->Row(Y), X) = {G, G, G, S.A};
    }
  return D;
}

template <class F>
void GreyInPlace(TFastDIB* D, F Pixel) {
  if (Is(D, 32)) EachPixel32(D, Pixel);
}

// Row is applied to both bitmaps. If their orientations differ, MemRow composites the source
// upside down, while TopRow keeps it upright.
template <class RowOf>
bool Alpha24(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SX, int32_t SY,
             RowOf Row) {
  if (!Is(Dst, 24) || !Is(Src, 32)) return false;
  if (!GetCommonRect(X, Y, W, H, SX, SY, SizeOf(Dst), SizeOf(Src))) return false;
  for (int32_t I = 0; I < H; ++I) {
    TFColor* D = Px24(Row(Dst, Y + I), X);
    const TFColorA* S = Px32(Row(Src, SY + I), SX);
    for (int32_t J = 0; J < W; ++J) {
      const int32_t A = S[J].A;
      if (A == 0) continue;
      // Full alpha is copied because the shift divides by 256: source 255 over 0 would otherwise
      // give 254.
      if (A == 255) {
        D[J] = {S[J].B, S[J].G, S[J].R};
        continue;
      }
      // The difference may be negative and the shift rounds down: from 200 towards 100 at alpha
      // 128, -12800 >> 8 is -50, giving 150.
      D[J].B = uint8_t(D[J].B + ((A * (S[J].B - D[J].B)) >> 8));
      D[J].G = uint8_t(D[J].G + ((A * (S[J].G - D[J].G)) >> 8));
      D[J].R = uint8_t(D[J].R + ((A * (S[J].R - D[J].R)) >> 8));
    }
  }
  return true;
}

uint8_t* MemRow(TFastDIB* D, int32_t Y) { return D->Row(Y); }

}  // namespace

bool AlphaDIBTo24DIB(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SrcX,
                     int32_t SrcY) {
  return Alpha24(Dst, X, Y, W, H, Src, SrcX, SrcY, MemRow);
}

bool AlphaDIBTo24DIB_LT(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SrcX,
                        int32_t SrcY) {
  return Alpha24(Dst, X, Y, W, H, Src, SrcX, SrcY, TopRow);
}

bool GrayAlphaDIBTo24DIB(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SrcX,
                         int32_t SrcY) {
  // Compositing a temporary grey copy leaves Src unchanged. The copy is released whether or not
  // the blend succeeds.
  TFastDIB* G = GrayAlphaDIB(Src);
  if (!G) return false;
  const bool R = AlphaDIBTo24DIB(Dst, X, Y, W, H, G, SrcX, SrcY);
  TRefObject::Free(G);
  return R;
}

void CreateTable() {
  // The table lives in the bitmap operations; one blend of nothing builds it.
  uint8_t D[4] = {0, 0, 0, 1}, S[4] = {0, 0, 0, 1};
  AlphaBlendRow32(D, S, 1);
}

void BlendLine32(TFColorA* Dst, const TFColorA* Src, uint32_t Count) {
  // The row blend takes a signed count, so a larger unsigned one is capped instead of turning
  // negative.
  AlphaBlendRow32(reinterpret_cast<uint8_t*>(Dst), reinterpret_cast<const uint8_t*>(Src),
                  int32_t(std::min<uint32_t>(Count, INT32_MAX)));
}

bool AlphaDIBTo32DIB(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SrcX,
                     int32_t SrcY) {
  if (!Is(Dst, 32) || !Is(Src, 32)) return false;
  if (!GetCommonRect(X, Y, W, H, SrcX, SrcY, SizeOf(Dst), SizeOf(Src))) return false;
  for (int32_t I = 0; I < H; ++I) BlendLine32(Px32(TopRow(Dst, Y + I), X), Px32(TopRow(Src, SrcY + I), SrcX), W);
  return true;
}

TFastDIB* DesaturateAlphaDIB(TFastDIB* Src) {
  return GreyCopy(Src, [](int32_t S) { return S / 3; });
}
TFastDIB* GrayBrightAlphaDIB(TFastDIB* Src) {
  return GreyCopy(Src, [](int32_t S) { return S / 5 + 100; });
}
TFastDIB* GrayAlphaDIB(TFastDIB* Src) {
  return GreyCopy(Src, [](int32_t S) { return S / 12 + 128; });
}

void DesaturateAlphaDIBEx(TFastDIB* DIB) {
  GreyInPlace(DIB, [](TFColorA& C) { C.B = C.G = C.R = uint8_t((C.B + C.G + C.R) / 3); });
}
void GrayAlphaDIBEx(TFastDIB* DIB) {
  GreyInPlace(DIB, [](TFColorA& C) { C.B = C.G = C.R = uint8_t((C.B + C.G + C.R) / 12 + 128); });
}
void SetDisabledAlphaDIBEx(TFastDIB* DIB) {
  GreyInPlace(DIB, [](TFColorA& C) {
    C.B = C.G = C.R = uint8_t((C.B + C.G + C.R) / 3);
    // 255 becomes 63, and another call on the same bitmap fades it further.
    C.A = uint8_t(C.A >> 2);
  });
}

bool FillDIB24Rect(TFastDIB* DIB, const TRect& Rect, const TFColor& Color) {
  if (!Is(DIB, 24)) return false;
  TRect C;
  // An area wholly outside still counts as success; false is kept for an unsuitable bitmap.
  if (!Clip(DIB, Rect, C)) return true;
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y) std::fill(Px24(TopRow(DIB, Y), C.Left), Px24(TopRow(DIB, Y), C.Right), Color);
  return true;
}

bool FillDIB32Rect(TFastDIB* DIB, const TRect& Rect, const TFColorA& Color) {
  if (!Is(DIB, 32)) return false;
  TRect C;
  if (!Clip(DIB, Rect, C)) return true;
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y) std::fill(Px32(TopRow(DIB, Y), C.Left), Px32(TopRow(DIB, Y), C.Right), Color);
  return true;
}

void FillDIB24RectAlpha(TFastDIB* DIB, const TRect& Rect, const TFColor& Color, int32_t Alpha) {
  TRect C;
  if (!Is(DIB, 24) || !Clip(DIB, Rect, C)) return;
  // V 10 and K 200 at Alpha 128 give 10 + 95 = 105. Alpha 256 reaches K exactly, while 255 stops
  // one short of it.
  auto Mix = [Alpha](uint8_t& V, uint8_t K) { V = uint8_t(V - (V - K) * Alpha / 256); };
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y)
    for (int32_t X = C.Left; X < C.Right; ++X) {
      TFColor& P = *Px24(TopRow(DIB, Y), X);
      Mix(P.B, Color.B);
      Mix(P.G, Color.G);
      Mix(P.R, Color.R);
    }
}

void FillAlphaChannel(TFastDIB* DIB, const TRect& Rect, uint8_t Alpha) {
  TRect C;
  if (!Is(DIB, 32) || !Clip(DIB, Rect, C)) return;
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y)
    for (int32_t X = C.Left; X < C.Right; ++X) Px32(TopRow(DIB, Y), X)->A = Alpha;
}

void DIB32Opacity(TFastDIB* DIB, const TRect& Rect, uint8_t Opacity) {
  TRect C;
  if (!Is(DIB, 32) || !Clip(DIB, Rect, C)) return;
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y)
    for (int32_t X = C.Left; X < C.Right; ++X) {
      TFColorA& P = *Px32(TopRow(DIB, Y), X);
      // Alpha 200 at opacity 128 becomes 100. The old value is overwritten, so repeated calls
      // multiply.
      P.A = uint8_t((P.A * Opacity) >> 8);
    }
}

void AlphaChannelVisibility(TFastDIB* DIB, uint8_t Visibility) {
  if (Is(DIB, 32)) EachPixel32(DIB, [Visibility](TFColorA& C) { C.A = uint8_t((C.A * Visibility) >> 8); });
}

void PrepareForAlphaWindows(TFastDIB* DIB) {
  if (!Is(DIB, 32)) return;
  // Alpha itself is kept, so a second call would multiply the colours again: 200 at alpha 128
  // becomes 100, then 50.
  EachPixel32(DIB, [](TFColorA& C) {
    if (C.A == 0) {
      C.B = C.G = C.R = 0;
      return;
    }
    C.B = uint8_t((C.B * C.A) >> 8);
    C.G = uint8_t((C.G * C.A) >> 8);
    C.R = uint8_t((C.R * C.A) >> 8);
  });
}


void ExtractAlphaChannel(TFastDIB* Dst, TFastDIB* OverWhite, TFastDIB* OverBlack) {
  if (!Is(Dst, 32) || !Is(OverWhite, 24) || !Is(OverBlack, 24)) return;
  const int32_t W = std::min({Dst->Width(), OverWhite->Width(), OverBlack->Width()});
  const int32_t H = std::min({Rows(Dst), Rows(OverWhite), Rows(OverBlack)});
  // P is a channel over white, Q the same over black. Their gap is the white shining through, so Q
  // + 255 - P is the alpha, and dividing by it undoes the darkening over black: P 177 and Q 50
  // give 12750 / 128 = 99.
  auto F = [](int32_t P, int32_t Q) { return Q + 255 - P < 1 ? 255 : (Q * 255) / (Q + 255 - P); };
  // Alpha follows from the recovered colour: 177 over white with colour 99 gives 78 * 255 / 156 =
  // 127. Colour 255 would divide by zero, so it contributes 0.
  auto Est = [](int32_t WC, int32_t C) { return C < 255 ? (255 - WC) * 255 / (255 - C) : 0; };
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const TFColor Wp = *Px24(OverWhite->Row(Y), X), Kp = *Px24(OverBlack->Row(Y), X);
      const int32_t B = F(Wp.B, Kp.B), G = F(Wp.G, Kp.G), R = F(Wp.R, Kp.R);
      const int32_t A = std::max({Est(Wp.B, B), Est(Wp.G, G), Est(Wp.R, R)});
      *Px32(Dst->Row(Y), X) = {uint8_t(B), uint8_t(G), uint8_t(R), uint8_t(A)};
    }
}

void ExtractAlphaBlackChannel(TFastDIB* Dst, TFastDIB* A, TFastDIB* B) {
  if (!Is(Dst, 32) || !Is(A, 24) || !Is(B, 24)) return;
  const int32_t W = std::min({Dst->Width(), A->Width(), B->Width()});
  const int32_t H = std::min({Rows(Dst), Rows(A), Rows(B)});
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const TFColor P = *Px24(A->Row(Y), X), Q = *Px24(B->Row(Y), X);
      *Px32(Dst->Row(Y), X) =
          IsEqualColors(P, Q) ? TFColorA{P.B, P.G, P.R, 255} : TFColorA{0, 0, 0, uint8_t(255 - P.R)};
    }
}

bool DIB24To32DIB(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SrcX,
                  int32_t SrcY) {
  if (!Is(Dst, 32) || !Is(Src, 24)) return false;
  if (SrcY > 0) H -= SrcY;
  if (!GetCommonRect(X, Y, W, H, SrcX, SrcY, SizeOf(Dst), SizeOf(Src))) return false;
  for (int32_t I = 0; I < H; ++I) {
    // TopRow on both sides keeps the picture upright when the two bitmaps store their rows in
    // opposite order.
    TFColorA* D = Px32(TopRow(Dst, Y + I), X);
    const TFColor* S = Px24(TopRow(Src, SrcY + I), SrcX);
    for (int32_t J = 0; J < W; ++J) D[J] = {S[J].B, S[J].G, S[J].R, 255};
  }
  return true;
}
