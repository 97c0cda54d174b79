/*
 * Draws a bitmap through an affine transform with bilinear filtering. For each clipped destination
 * row the drawing loop maps a pixel centre into the source and skips it when it lands outside.
 * Otherwise it either starts a fixed-point run, as long as all four neighbours exist, or handles a
 * single border pixel with clamped neighbours. Both ways mix the neighbours with weights out of
 * 65536 into a premultiplied sample. TBilinearRun carries the source, its kind, its limits and the
 * opacity unchanged through the whole call.
 */
#include "graphics/vector/AffineBilinear.h"

#include <algorithm>

#include "graphics/core/SysBitmap.h"
#include "graphics/vector/AffineParams.h"
#include "graphics/vector/AffineRows.h"

using namespace affine_rows;

namespace {

enum TBilinearSource { bs_Rgb, bs_Premul, bs_Straight };

struct TBilinearRun {
  TSysBitmap* Src;
  TBilinearSource Kind;
  uint32_t LastX, LastY;  // width - 1, height - 1
  int32_t G;              // opacity 1..255
  int32_t BorderAlpha;    // the opacity in the border factor, at most 256
  TFixedPoint Step;
};

// A premultiplied sample: colours and alpha.
struct TBilinearSample {
  uint32_t B, G, R, A;
};

struct TBilinearWeights {
  uint32_t W00, W10, W01, W11;
  TBilinearWeights(uint32_t FX, uint32_t FY) {
    // The other three weights are derived from W11, so the sum is exactly 65536 whatever the shift
    // dropped. FX 32768 and FY 16384 give W11 8192, W10 24576, W01 8192 and W00 24576.
    W11 = (FX * FY) >> 16;
    W10 = FX - W11;
    W01 = FY - W11;
    W00 = 65536 - FX - FY + W11;
  }
};

// The sample of neighbours (X0, Y0), (X1, Y0), (X0, Y1), (X1, Y1): colours
// premultiplied (already for a premultiplied source; each sample by its own
// alpha for a straight one); scaled by the opacity when Scaled.
TBilinearSample BilinearSample(const TBilinearRun& Run, uint32_t X0, uint32_t X1, uint32_t Y0, uint32_t Y1,
                               const TBilinearWeights& W, bool Scaled) {
  const uint64_t G = uint64_t(Run.G);
  // Dropping 16 bits removes the weights; dropping 24 also divides by 256 for the opacity. A flat
  // colour of 200 at opacity 128 comes out as 100.
  auto Fin = [&](uint64_t S) { return uint32_t(Scaled ? (S * G) >> 24 : S >> 16); };
  if (Run.Kind == bs_Rgb) {
    const TFColor* R0 = Run.Src->Pixels24(int32_t(Y0));
    const TFColor* R1 = Run.Src->Pixels24(int32_t(Y1));
    auto Ch = [&](uint8_t TFColor::*C) {
      return uint64_t(R0[X0].*C) * W.W00 + uint64_t(R0[X1].*C) * W.W10 + uint64_t(R1[X0].*C) * W.W01 +
             uint64_t(R1[X1].*C) * W.W11;
    };
    return {Fin(Ch(&TFColor::B)), Fin(Ch(&TFColor::G)), Fin(Ch(&TFColor::R)), Scaled ? uint32_t(Run.G) : 255u};
  }
  const TFColorA* R0 = Run.Src->Pixels32(int32_t(Y0));
  const TFColorA* R1 = Run.Src->Pixels32(int32_t(Y1));
  auto Ch = [&](uint8_t TFColorA::*C) {
    return uint64_t(R0[X0].*C) * W.W00 + uint64_t(R0[X1].*C) * W.W10 + uint64_t(R1[X0].*C) * W.W01 +
           uint64_t(R1[X1].*C) * W.W11;
  };
  const uint32_t A = Fin(Ch(&TFColorA::A));
  if (Run.Kind == bs_Premul) return {Fin(Ch(&TFColorA::B)), Fin(Ch(&TFColorA::G)), Fin(Ch(&TFColorA::R)), A};
  auto Pre = [&](uint8_t TFColorA::*C) {
    // Each colour is multiplied by its own alpha before mixing, so a fully transparent neighbour
    // adds none of its colour. The shift by 8 here stands in for a division by 255, which turns an
    // opaque 255 into 254.
    const uint64_t Row0 = (uint64_t(R0[X0].*C) * R0[X0].A * W.W00 + uint64_t(R0[X1].*C) * R0[X1].A * W.W10) >> 8;
    const uint64_t Row1 = (uint64_t(R1[X0].*C) * R1[X0].A * W.W01 + uint64_t(R1[X1].*C) * R1[X1].A * W.W11) >> 8;
    return Fin(Row0 + Row1);
  };
  return {Pre(&TFColorA::B), Pre(&TFColorA::G), Pre(&TFColorA::R), A};
}

inline uint8_t Sat8(uint32_t V) { return uint8_t(V > 255 ? 255 : V); }

// A premultiplied sample at opacity G drawn over a pixel (the interior rule
// for sources with alpha below full opacity).
template <class TPixel>
void BilinearOver(TPixel& D, TBilinearSample S, int32_t G, uint8_t* DA) {
  // Opacity scales colours and alpha alike, which keeps the sample premultiplied: alpha 200 at G
  // 128 becomes 100, and the destination then keeps 155/255 of its value.
  if (G < 255) {
    S = {S.B * G / 255, S.G * G / 255, S.R * G / 255, S.A * G / 255};
  }
  if (S.A == 0) return;
  const uint32_t K = 255 - S.A;
  D.B = Sat8(S.B + D.B * K / 255);
  D.G = Sat8(S.G + D.G * K / 255);
  D.R = Sat8(S.R + D.R * K / 255);
  if (DA) *DA = Sat8(S.A + *DA * K / 255);
}

// One interior pixel: all four neighbours exist.
void BilinearInterior24(const TBilinearRun& Run, TFColor& D, const TFixedPoint& Pos) {
  // X + 1 and Y + 1 are read without a check, so the caller must have found X below LastX and Y
  // below LastY.
  const uint32_t X = FixInt(Pos.X.Value), Y = FixInt(Pos.Y.Value);
  const TBilinearWeights W(FixFrac(Pos.X.Value), FixFrac(Pos.Y.Value));
  const bool Opaque = Run.G == 255;
  if (Run.Kind == bs_Rgb) {
    const TBilinearSample S = BilinearSample(Run, X, X + 1, Y, Y + 1, W, false);
    if (Opaque) {
      D = {uint8_t(S.B), uint8_t(S.G), uint8_t(S.R)};
    } else {
      // Signed arithmetic is needed because D may be darker than S. With opacity 128, S 200 and D
      // 100, K is 127 and -12700 >> 8 is -50, giving 150; the result stays between S and D, so it
      // needs no saturation.
      const int32_t K = 255 - Run.G;
      D.B = uint8_t(int32_t(S.B) + ((K * (D.B - int32_t(S.B))) >> 8));
      D.G = uint8_t(int32_t(S.G) + ((K * (D.G - int32_t(S.G))) >> 8));
      D.R = uint8_t(int32_t(S.R) + ((K * (D.R - int32_t(S.R))) >> 8));
    }
    return;
  }
  const TBilinearSample S = BilinearSample(Run, X, X + 1, Y, Y + 1, W, false);
  if (!Opaque) {
    BilinearOver(D, S, Run.G, nullptr);
    return;
  }
  if (S.A == 0) return;
  if (S.A == 255) {
    D = {Sat8(S.B), Sat8(S.G), Sat8(S.R)};
    return;
  }
  // The destination keeps (256 - A) / 256 of its value: at alpha 128 M is 32768, and a D of 100
  // contributes 50.
  const uint32_t M = 65536 - 256 * S.A;
  D.B = Sat8(S.B + ((D.B * M) >> 16));
  D.G = Sat8(S.G + ((D.G * M) >> 16));
  D.R = Sat8(S.R + ((D.R * M) >> 16));
}

void BilinearInterior32(const TBilinearRun& Run, TFColorA& D, const TFixedPoint& Pos) {
  const uint32_t X = FixInt(Pos.X.Value), Y = FixInt(Pos.Y.Value);
  const TBilinearWeights W(FixFrac(Pos.X.Value), FixFrac(Pos.Y.Value));
  if (Run.Kind == bs_Rgb) {
    const TBilinearSample S = BilinearSample(Run, X, X + 1, Y, Y + 1, W, Run.G < 255);
    D = {uint8_t(S.B), uint8_t(S.G), uint8_t(S.R), uint8_t(S.A)};
    return;
  }
  TBilinearSample S;
  if (Run.Kind == bs_Premul) {
    S = BilinearSample(Run, X, X + 1, Y, Y + 1, W, false);
  } else {
    // Colours interpolated first, then scaled by the interpolated alpha.
    const TFColorA* R0 = Run.Src->Pixels32(int32_t(Y));
    const TFColorA* R1 = Run.Src->Pixels32(int32_t(Y + 1));
    auto Ch = [&](uint8_t TFColorA::*C) {
      return uint64_t(R0[X].*C) * W.W00 + uint64_t(R0[X + 1].*C) * W.W10 + uint64_t(R1[X].*C) * W.W01 +
             uint64_t(R1[X + 1].*C) * W.W11;
    };
    // BilinearSample is not used here because it multiplies before mixing. Here the hidden colour
    // of a transparent neighbour counts too: colour 200 at alpha 255 and colour 0 at alpha 0, half
    // each, mix to 100 with alpha 127 and give 49, where BilinearSample would give 99.
    const uint32_t A = uint32_t(Ch(&TFColorA::A) >> 16);
    S = {uint32_t((Ch(&TFColorA::B) * A) >> 24), uint32_t((Ch(&TFColorA::G) * A) >> 24),
         uint32_t((Ch(&TFColorA::R) * A) >> 24), A};
  }
  if (Run.G < 255) {
    BilinearOver(D, S, Run.G, &D.A);
    return;
  }
  if (S.A == 0) return;
  if (S.A == 255) {
    D = {Sat8(S.B), Sat8(S.G), Sat8(S.R), 255};
    return;
  }
  // The two factors round differently: over an opaque destination, a sample of alpha 128 leaves
  // alpha 254 in the premultiplied branch and 255 in the straight one.
  if (Run.Kind == bs_Premul) {
    const uint32_t K = 255 - S.A;
    D.B = Sat8(((D.B * K) >> 8) + S.B);
    D.G = Sat8(((D.G * K) >> 8) + S.G);
    D.R = Sat8(((D.R * K) >> 8) + S.R);
    D.A = Sat8(((D.A * K) >> 8) + S.A);
  } else {
    const uint32_t M = 65536 - 256 * S.A;
    D.B = Sat8(((D.B * M) >> 16) + S.B);
    D.G = Sat8(((D.G * M) >> 16) + S.G);
    D.R = Sat8(((D.R * M) >> 16) + S.R);
    D.A = Sat8(((D.A * M) >> 16) + S.A);
  }
}

// Neighbour indexes of one coordinate with clamping at the source's edges.
void BilinearClamp(int32_t V, uint32_t Last, uint32_t& I0, uint32_t& I1) {
  // When both indexes are equal, the weights of that axis fall on one pixel and the fraction has
  // no effect. With Last 9, position 9.25 gives 9 and 9; a source one pixel wide gives 0 and 0
  // throughout.
  if (V < 0) {
    I0 = I1 = 0;
    return;
  }
  const uint32_t I = FixInt(V);
  if (I >= Last) {
    I0 = I1 = Last;
    return;
  }
  I0 = I;
  I1 = I + 1;
}

template <class TPixel>
void BilinearBorder(const TBilinearRun& Run, TPixel& D, const TFixedPoint& Pos, uint8_t* DA) {
  uint32_t X0, X1, Y0, Y1;
  BilinearClamp(Pos.X.Value, Run.LastX, X0, X1);
  BilinearClamp(Pos.Y.Value, Run.LastY, Y0, Y1);
  const TBilinearSample S =
      BilinearSample(Run, X0, X1, Y0, Y1, TBilinearWeights(FixFrac(Pos.X.Value), FixFrac(Pos.Y.Value)), Run.G < 255);
  if (S.A == 0) return;
  const int32_t M = 65536 - int32_t(S.A) * Run.BorderAlpha;
  // M is 256 only for an opaque sample with BorderAlpha 256, as 65536 - 255 * 256. With
  // BorderAlpha 255 it is 511, and a destination of 200 would still add (200 * 511) >> 16 = 1.
  if (M == 256) {
    D.B = Sat8(S.B);
    D.G = Sat8(S.G);
    D.R = Sat8(S.R);
    if (DA) *DA = Sat8(S.A);
    return;
  }
  const uint32_t UM = uint32_t(std::max(M, 0));
  D.B = Sat8(S.B + ((D.B * UM) >> 16));
  D.G = Sat8(S.G + ((D.G * UM) >> 16));
  D.R = Sat8(S.R + ((D.R * UM) >> 16));
  if (DA) *DA = Sat8(S.A);
}

template <bool Premul32>
void DrawAffineBilinear(const TAffineParams& P, TSysBitmap* Dst, TSysBitmap* Src, const TRect& Rect, int32_t Alpha) {
  if (Alpha < 1 || !Dst || !Src || !Dst->PixelFormat || !Src->PixelFormat) return;
  if (Dst->PixelSize() != (Premul32 ? 4 : 3)) return;
  TBilinearRun Run;
  Run.Src = Src;
  if (!Src->PixelFormat->HasAlpha) {
    if (Src->PixelSize() != 3) return;
    Run.Kind = bs_Rgb;
  } else {
    if (Src->PixelSize() != 4) return;
    Run.Kind = Src->PixelFormat->Premultiplied ? bs_Premul : bs_Straight;
  }
  // The size in P bounds the pixel reads, so it may not exceed the bitmap; 32767 is the largest
  // whole part a signed 16.16 position can hold.
  if (P.Width < 1 || P.Height < 1 || P.Width > Src->Width || P.Height > Src->Height || P.Width > 32767 ||
      P.Height > 32767)
    return;
  Run.G = std::min(Alpha, 255);
  Run.BorderAlpha = std::min(Alpha, 256);
  Run.LastX = uint32_t(P.Width - 1);
  Run.LastY = uint32_t(P.Height - 1);
  Run.Step = AffineStep(P);
  const uint32_t W = uint32_t(P.Width), H = uint32_t(P.Height);
  TRect Clip;
  if (!AffineClip(P, Dst, Rect, Clip)) return;
  for (int32_t Y = Clip.Top; Y < Clip.Bottom; ++Y) {
    int32_t X0 = 0, X1 = 0;
    if (!AffineSpan(P, Clip, Y, X0, X1)) continue;
    while (X0 <= X1) {
      TFixedPoint Pos = AffineCentre(P, X0, Y);
      // FixInt is unsigned, so a negative position reads as a huge one and a single comparison
      // covers both sides.
      if (FixInt(Pos.X.Value) >= W || FixInt(Pos.Y.Value) >= H) {
        ++X0;
        continue;
      }
      // Source pixel centres lie at halves, so the shift makes the whole part name the left and
      // upper neighbour: 3.5 becomes 3.0, pixel 3 alone. A centre at 0.25 becomes -0.25 and goes
      // to the border branch.
      Pos.X.Value = int32_t(uint32_t(Pos.X.Value) - 32768u);
      Pos.Y.Value = int32_t(uint32_t(Pos.Y.Value) - 32768u);
      if (FixInt(Pos.X.Value) < Run.LastX && FixInt(Pos.Y.Value) < Run.LastY) {
        // The interior run: advances in fixed point while all four
        // neighbours exist.
        const int32_t Max = X1 - X0 + 1;
        // N counts the pixels drawn. With LastX 9 and a step of 1.0 in X, a run from 6.25 draws at
        // 6.25, 7.25 and 8.25 and stops at 9.25 with N = 3. The outer loop then maps that undrawn
        // pixel afresh, which also discards the rounding error gathered by the steps.
        int32_t N = 0;
        for (;;) {
          if constexpr (Premul32)
            BilinearInterior32(Run, Dst->Pixels32(Y)[X0 + N], Pos);
          else
            BilinearInterior24(Run, Dst->Pixels24(Y)[X0 + N], Pos);
          if (++N >= Max) break;
          Pos.X.Value = int32_t(uint32_t(Pos.X.Value) + uint32_t(Run.Step.X.Value));
          if (FixInt(Pos.X.Value) >= Run.LastX) break;
          Pos.Y.Value = int32_t(uint32_t(Pos.Y.Value) + uint32_t(Run.Step.Y.Value));
          if (FixInt(Pos.Y.Value) >= Run.LastY) break;
        }
        X0 += N;
      } else {
        if constexpr (Premul32) {
          TFColorA& D = Dst->Pixels32(Y)[X0];
          BilinearBorder(Run, D, Pos, &D.A);
        } else {
          BilinearBorder<TFColor>(Run, Dst->Pixels24(Y)[X0], Pos, nullptr);
        }
        ++X0;
      }
    }
  }
}

}  // namespace

void DrawAffineBilinear_BmpToBmp24(const TAffineParams& Params, TSysBitmap* Dst, TSysBitmap* Src, const TRect& Rect,
                                   int32_t Alpha) {
  DrawAffineBilinear<false>(Params, Dst, Src, Rect, Alpha);
}

// Only the pixel size of Dst is checked, not its Premultiplied flag, so the caller must pass a
// bitmap that holds premultiplied pixels.
void DrawAffineBilinear_BmpToBmp32Premul(const TAffineParams& Params, TSysBitmap* Dst, TSysBitmap* Src,
                                         const TRect& Rect, int32_t Alpha) {
  DrawAffineBilinear<true>(Params, Dst, Src, Rect, Alpha);
}
