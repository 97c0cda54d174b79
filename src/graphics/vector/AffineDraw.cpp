/*
 * Paints through an affine transform either a solid parallelogram or a bitmap sampled at the
 * nearest pixel. Both cut the work to a clip rectangle and go row by row over the inclusive span
 * proposed by AffineSpan. The fill trims that span at both ends, while the bitmap drawing looks
 * for the first pixel inside the source and steps on until a position leaves it.
 */
#include "graphics/vector/AffineDraw.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/SysBitmap.h"
#include "graphics/geometry/FixedTypes.h"
#include "graphics/vector/AffineParams.h"
#include "graphics/vector/AffineRows.h"

using namespace affine_rows;


void DrawAffineRect(const TAffineParams& P, TSysBitmap* Bitmap, const TRect& Rect, const TFColorA& Color) {
  if (!Bitmap || !Bitmap->PixelFormat) return;
  const int32_t Bpp = Bitmap->PixelSize();
  if (Bpp != 3 && Bpp != 4) return;
  if (Bpp == 3 && Color.A == 0) return;
  TRect Clip;
  if (!AffineClip(P, Bitmap, Rect, Clip)) return;
  for (int32_t Y = Clip.Top; Y < Clip.Bottom; ++Y) {
    int32_t X0 = 0, X1 = 0;
    // The span is only a candidate: its ends move inwards until their centres lie inside. The
    // pixels between need no test, since a row cuts a parallelogram in one unbroken piece.
    if (!AffineSpan(P, Clip, Y, X0, X1)) continue;
    while (X0 <= X1 && !AffineCentreInside(P, X0, Y)) ++X0;
    while (X1 >= X0 && !AffineCentreInside(P, X1, Y)) --X1;
    if (X0 > X1) continue;
    if (Bpp == 4) {
      std::fill(Bitmap->Pixels32(Y) + X0, Bitmap->Pixels32(Y) + X1 + 1, Color);
      continue;
    }
    TFColor* Row = Bitmap->Pixels24(Y);
    if (Color.A == 255) {
      std::fill(Row + X0, Row + X1 + 1, FColorAToFColor(Color));
      continue;
    }
    // With alpha 128, colour 200 and destination 100, K is 127 and -12700 / 256 truncates to -49,
    // giving 151.
    const int32_t K = 255 - Color.A;
    for (int32_t X = X0; X <= X1; ++X) {
      Row[X].B = uint8_t(Color.B + (Row[X].B - Color.B) * K / 256);
      Row[X].G = uint8_t(Color.G + (Row[X].G - Color.G) * K / 256);
      Row[X].R = uint8_t(Color.R + (Row[X].R - Color.R) * K / 256);
    }
  }
}

void DrawAffineNearest_BmpToBmp24(const TAffineParams& P, TSysBitmap* Dst, TSysBitmap* Src, const TRect& Rect,
                                  int32_t Alpha) {
  if (Alpha < 1 || !Dst || !Src || !Dst->PixelFormat || !Src->PixelFormat || Dst->PixelSize() != 3) return;
  const int32_t SBpp = Src->PixelSize();
  if (SBpp != 3 && SBpp != 4) return;
  if (P.Width > Src->Width || P.Height > Src->Height || P.Width > 32767 || P.Height > 32767) return;
  const int32_t A = std::min(Alpha, 255);
  TRect Clip;
  if (!AffineClip(P, Dst, Rect, Clip)) return;
  const TFixedPoint Step = AffineStep(P);
  const uint32_t W = uint32_t(P.Width), H = uint32_t(P.Height);
  // Dividing by 256 would stop short of S at full opacity (0 towards 255 gives 254), so A = 255 is
  // handled by separate branches.
  auto Mix = [&](uint8_t& D, int32_t S) { D = uint8_t(D + A * (S - D) / 256); };
  for (int32_t Y = Clip.Top; Y < Clip.Bottom; ++Y) {
    int32_t X0 = 0, X1 = 0;
    if (!AffineSpan(P, Clip, Y, X0, X1)) continue;
    TFixedPoint Pos{};
    // If no centre in the span is inside, X0 ends beyond X1 and the drawing loop does not run.
    while (X0 <= X1) {
      Pos = AffineCentre(P, X0, Y);
      if (FixInt(Pos.X.Value) < W && FixInt(Pos.Y.Value) < H) break;
      ++X0;
    }
    TFColor* D = Dst->Pixels24(Y);
    for (int32_t X = X0; X <= X1; ++X) {
      const uint32_t SX = FixInt(Pos.X.Value), SY = FixInt(Pos.Y.Value);
      if (SBpp == 3) {
        const TFColor S = Src->Pixels24(int32_t(SY))[SX];
        if (A == 255) {
          D[X] = S;
        } else {
          Mix(D[X].B, S.B);
          Mix(D[X].G, S.G);
          Mix(D[X].R, S.R);
        }
      } else {
        const TFColorA S = Src->Pixels32(int32_t(SY))[SX];
        if (S.A < 255) {
          // Wt is a share of 65536: source alpha 128 gives 32768 at full opacity and 16384 at
          // opacity 128, moving 100 towards 200 by 50 or 25.
          const int32_t Wt = A == 255 ? S.A * 256 : S.A * A;
          D[X].B = uint8_t(D[X].B + (S.B - D[X].B) * Wt / 65536);
          D[X].G = uint8_t(D[X].G + (S.G - D[X].G) * Wt / 65536);
          D[X].R = uint8_t(D[X].R + (S.R - D[X].R) * Wt / 65536);
        } else if (A == 255) {
          D[X] = S.Color();
        } else {
          Mix(D[X].B, S.B);
          Mix(D[X].G, S.G);
          Mix(D[X].R, S.R);
        }
      }
      Pos = FixedPointSum(Pos, Step);
      // Positions follow a straight line, so once one has left the source the rest of the row
      // stays outside.
      if (FixInt(Pos.X.Value) >= W || FixInt(Pos.Y.Value) >= H) break;
    }
  }
}

