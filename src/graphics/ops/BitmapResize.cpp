#include "graphics/ops/BitmapResize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/ops/OpsCommon.h"

namespace {
// One axis: for each visited destination index, the two source indexes and
// the 16-bit weight of the second.
struct TSamples {
  int32_t First = 0;  // first destination index visited
  std::vector<int32_t> A, B, W;
};

// False when the axis has no usable source column (or row).
// Only destination indexes in [VisLo, VisHi) are visited; the samples of
// each do not depend on that range.
bool BuildAxis(TSamples& S, int32_t DstStart, int32_t DstLen, int32_t VisLo, int32_t VisHi, int32_t SrcStart,
               int32_t SrcEnd, int32_t SrcLen, int32_t SrcBitmapLen) {
  const double K = DstLen > 1 ? 1.0 / (DstLen - 1) : 0;
  const int32_t MaxS = std::min(SrcBitmapLen, SrcEnd) - 1;
  if (MaxS < 0) return false;
  S.First = int32_t(std::max<int64_t>(int64_t(VisLo) - DstStart, 0));
  const int32_t Last = int32_t(std::min<int64_t>(int64_t(VisHi) - DstStart - 1, DstLen - 1));
  for (int32_t I = S.First; I <= Last; ++I) {
    const double Pos = I * K * (SrcLen - 1);
    const int32_t A = std::clamp<int64_t>(int64_t(SrcStart) + int64_t(Pos), 0, MaxS);
    S.A.push_back(A);
    S.B.push_back(std::min(A + 1, MaxS));
    S.W.push_back(int32_t(std::nearbyint((Pos - std::trunc(Pos)) * 65536 - 0.5)));
  }
  return true;
}

TRect BilinearWholeRect(TSysBitmap* B) { return B ? TRect{0, 0, B->Width, B->Height} : TRect{0, 0, 0, 0}; }

// |B - A| * W stays below 2^24: 32 bits hold it; the quotient truncates
// toward zero.
inline uint8_t Lerp16(int32_t A, int32_t B, int32_t W) { return uint8_t(A + (B - A) * W / 65536); }

// A BGRA pixel over a BGR one by its alpha: d + (c - d) * a / 256,
// truncating; alpha 255 stores the colour.
inline void Blend32To24(uint8_t* D, const uint8_t* P) {
  const int32_t A = P[3];
  if (A == 255) {
    std::memcpy(D, P, 3);
    return;
  }
  for (int C = 0; C < 3; ++C) D[C] = uint8_t(D[C] + (P[C] - D[C]) * A / 256);
}

// Runs Put(destination pixel address, interpolated pixel) over the part of
// DstRect inside the destination bitmap and Clip.
template <int SN, int DN, class F>
bool StretchRect(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect, const TRect& Clip,
                 F Put) {
  if (!HasPixelSize(Dst, DN) || !HasPixelSize(Src, SN)) return false;
  if (RectWidth(SrcRect) < 1 || RectHeight(SrcRect) < 1) return false;
  TSamples X, Y;
  if (!BuildAxis(X, DstRect.Left, RectWidth(DstRect), std::max(Clip.Left, 0), std::min(Clip.Right, Dst->Width),
                 SrcRect.Left, SrcRect.Right, RectWidth(SrcRect), Src->Width) ||
      !BuildAxis(Y, DstRect.Top, RectHeight(DstRect), std::max(Clip.Top, 0), std::min(Clip.Bottom, Dst->Height),
                 SrcRect.Top, SrcRect.Bottom, RectHeight(SrcRect), Src->Height))
    return true;
  for (size_t J = 0; J < Y.A.size(); ++J) {
    const uint8_t* Top = Src->Pixels8(Y.A[J]);
    const uint8_t* Bottom = Src->Pixels8(Y.B[J]);
    const int32_t WY = Y.W[J];
    uint8_t* D = Dst->Pixels8(DstRect.Top + Y.First + int32_t(J)) + size_t(DstRect.Left + X.First) * DN;
    // A zero weight takes the first sample as it is (what the blend gives):
    // rows and columns on a source sample skip their blends.
    for (size_t I = 0; I < X.A.size(); ++I, D += DN) {
      const int32_t L = X.A[I] * SN, R = X.B[I] * SN, WX = X.W[I];
      uint8_t Out[SN];
      if (WX == 0) {
        for (int C = 0; C < SN; ++C) Out[C] = WY == 0 ? Top[L + C] : Lerp16(Top[L + C], Bottom[L + C], WY);
      } else if (WY == 0) {
        for (int C = 0; C < SN; ++C) Out[C] = Lerp16(Top[L + C], Top[R + C], WX);
      } else {
        for (int C = 0; C < SN; ++C) {
          const uint8_t C0 = Lerp16(Top[L + C], Top[R + C], WX);
          const uint8_t C1 = Lerp16(Bottom[L + C], Bottom[R + C], WX);
          Out[C] = Lerp16(C0, C1, WY);
        }
      }
      Put(D, Out);
    }
  }
  return true;
}
}  // namespace

bool Copy24Bilinear(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect) {
  return StretchRect<3, 3>(Dst, Src, DstRect, SrcRect, BilinearWholeRect(Dst),
                           [](uint8_t* D, const uint8_t* P) { std::memcpy(D, P, 3); });
}

bool Copy32Bilinear(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect) {
  return StretchRect<4, 4>(Dst, Src, DstRect, SrcRect, BilinearWholeRect(Dst),
                           [](uint8_t* D, const uint8_t* P) { std::memcpy(D, P, 4); });
}

bool Copy32BilinearEx(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect,
                      const TFColorA& Color) {
  return StretchRect<4, 4>(Dst, Src, DstRect, SrcRect, BilinearWholeRect(Dst), [&Color](uint8_t* D, const uint8_t* P) {
    std::memcpy(D, P[3] == 0 ? Color.Bytes() : P, 4);
  });
}

bool Draw32Bilinear(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect) {
  return StretchRect<4, 4>(Dst, Src, DstRect, SrcRect, BilinearWholeRect(Dst), [](uint8_t* D, const uint8_t* P) {
    TFColorA C, S;
    std::memcpy(&C, D, 4);
    std::memcpy(&S, P, 4);
    DrawFColorAToFColorA(C, S);
    std::memcpy(D, &C, 4);
  });
}

bool Draw32To24Bilinear(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect) {
  return Draw32To24Bilinear(Dst, Src, DstRect, SrcRect, BilinearWholeRect(Dst));
}

bool Draw32To24Bilinear(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect,
                        const TRect& Clip) {
  return StretchRect<4, 3>(Dst, Src, DstRect, SrcRect, Clip, Blend32To24);
}

bool Draw32To24(TSysBitmap* Dst, TSysBitmap* Src, int32_t X, int32_t Y, const TRect& Clip) {
  if (!HasPixelSize(Dst, 3) || !HasPixelSize(Src, 4)) return false;
  TRect R{X, Y, X + Src->Width, Y + Src->Height};
  if (!IntersectRect(R, R, Clip) || !IntersectRect(R, R, BilinearWholeRect(Dst))) return true;
  for (int32_t Row = R.Top; Row < R.Bottom; ++Row) {
    const uint8_t* P = Src->Pixels8(Row - Y) + size_t(R.Left - X) * 4;
    uint8_t* D = Dst->Pixels8(Row) + size_t(R.Left) * 3;
    for (int32_t Col = R.Left; Col < R.Right; ++Col, P += 4, D += 3) Blend32To24(D, P);
  }
  return true;
}
