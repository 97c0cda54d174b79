#pragma once
// Row walking shared by the affine drawing functions (private to them).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/core/SysBitmap.h"
#include "graphics/geometry/FixedTypes.h"
#include "graphics/vector/AffineParams.h"

namespace affine_rows {

inline uint32_t FixInt(int32_t V) { return uint32_t(V) >> 16; }
inline uint32_t FixFrac(int32_t V) { return uint32_t(V) & 0xFFFF; }

// Rows and the clip shared by the drawing functions: Rect cut to the bitmap
// and to the parameters' bounds.
inline bool AffineClip(const TAffineParams& P, const TSysBitmap* B, const TRect& Rect, TRect& Clip) {
  Clip = {std::max({Rect.Left, 0}), std::max({Rect.Top, 0, P.Bounds.Top}), std::min(Rect.Right, B->Width),
          std::min({Rect.Bottom, B->Height, P.Bounds.Bottom})};
  return Clip.Left < Clip.Right && Clip.Top < Clip.Bottom;
}

inline bool AffineSpan(const TAffineParams& P, const TRect& Clip, int32_t Y, int32_t& X0, int32_t& X1) {
  if (!GetScanlineInterval(P, Y, X0, X1)) return false;
  X0 = std::max(X0, Clip.Left);
  X1 = std::min(X1, Clip.Right - 1);
  return X0 <= X1;
}

inline TFixedPoint AffineStep(const TAffineParams& P) {
  return FloatPointToFixedPoint(PointToNewBasis(P.Basis, {P.Basis.Origin.X + 1, P.Basis.Origin.Y}));
}

inline TFixedPoint AffineCentre(const TAffineParams& P, int32_t X, int32_t Y) {
  return FloatPointToFixedPoint(PointToNewBasis(P.Basis, {float(X) + 0.5f, float(Y) + 0.5f}));
}

// round(u - 0.5) and round(v - 0.5) of the pixel centre lie in the source.
inline bool AffineCentreInside(const TAffineParams& P, int32_t X, int32_t Y) {
  const TFloatPoint S = PointToNewBasis(P.Basis, {float(X) + 0.5f, float(Y) + 0.5f});
  const float U = std::nearbyint(S.X - 0.5f), V = std::nearbyint(S.Y - 0.5f);
  return U >= 0 && U <= float(P.Width - 1) && V >= 0 && V <= float(P.Height - 1);
}

}  // namespace affine_rows
