/*
 * Turns transforms into pixel boxes, and tiled or fractional fills into plain image draws and
 * rectangle fills. A fractional fill first reduces each axis to a pixel span with edge coverage
 * (Init), then folds the horizontal coverage into colours (InitColors), and lastly emits bands of
 * rows with alpha scaled by the vertical coverage. InitColors reads what Init stored, so it may
 * run only after Init returned true.
 */
#include "platform/forms/DrawSurface.h"

#include <cmath>

#include "graphics/images/BitmapStore.h"

namespace {

constexpr float VectorTolerance = 1e-6f;

int32_t FloorI(float V) { return int32_t(std::floor(V)); }
int32_t CeilI(float V) { return int32_t(std::ceil(V)); }

// The floor of the fill: truncation of V + 1,000,000, minus 1,000,000.
int32_t BlockFloor(double V) { return int32_t(int64_t(V + 1000000.0) - 1000000); }

int32_t RoundEven(double V) { return int32_t(std::nearbyint(V)); }

}  // namespace

// ---- TDrawTransform --------------------------------------------------------------

void TDrawTransform::Reset() {
  Origin = {0, 0};
  VX = {1, 0};
  VY = {0, 1};
  Mode = tm_Shift;
  // Dropped without a release: a caller whose transform still owns an object must call Free first.
  Owned = nullptr;
  Opacity = 1.0f;
  Flag = false;
}

// The field is nil before the release starts, so the old pointer can't be reached through this
// transform meanwhile.
void TDrawTransform::Free() { TRefObject::Free(std::exchange(Owned, nullptr)); }

void TDrawTransform::SetVectors(const TFlatVector& AVX, const TFlatVector& AVY) {
  VX = AVX;
  VY = AVY;
  // With both cross terms near zero the axes stay upright. A mirrored axis such as VX = (-1, 0) is
  // tm_Scale, since -1 is not near 1; a quarter turn is tm_Affine.
  if (std::fabs(VX.Y) < VectorTolerance && std::fabs(VY.X) < VectorTolerance)
    Mode = std::fabs(VX.X - 1) < VectorTolerance && std::fabs(VY.Y - 1) < VectorTolerance ? tm_Shift : tm_Scale;
  else
    Mode = tm_Affine;
}

void TDrawTransform::ResetVectors() {
  VX = {1, 0};
  VY = {0, 1};
  Mode = tm_Shift;
}

TFloatPoint TDrawTransform::Pos2Point(float X, float Y) const {
  return {Origin.X + X * VX.X + Y * VY.X, Origin.Y + X * VX.Y + Y * VY.Y};
}

TRect TDrawTransform::GetAroundBox(int32_t W, int32_t H) const {
  switch (Mode) {
    case tm_Shift:
      return {FloorI(Origin.X), FloorI(Origin.Y), CeilI(Origin.X + float(W)), CeilI(Origin.Y + float(H))};
    case tm_Scale: {
      TRect R;
      const float EX = Origin.X + float(W) * VX.X, EY = Origin.Y + float(H) * VY.Y;
      // A negative scale runs leftwards from Origin, so the edges swap: Origin.X 10, W 4, VX.X -1
      // gives EX 6 and the box 6 to 10.
      if (VX.X > 0) R.Left = FloorI(Origin.X), R.Right = CeilI(EX);
      else R.Left = FloorI(EX), R.Right = CeilI(Origin.X);
      if (VY.Y > 0) R.Top = FloorI(Origin.Y), R.Bottom = CeilI(EY);
      else R.Top = FloorI(EY), R.Bottom = CeilI(Origin.Y);
      return R;
    }
    case tm_Affine:
      break;
  }
  TRect R{FloorI(Origin.X), FloorI(Origin.Y), CeilI(Origin.X), CeilI(Origin.Y)};
  // The image maps to a parallelogram, whose extremes lie at its corners; R already holds the
  // fourth corner, Origin.
  const TFloatPoint Corners[3] = {Pos2Point(float(W), 0), Pos2Point(0, float(H)), Pos2Point(float(W), float(H))};
  for (const TFloatPoint& P : Corners) {
    R.Left = Min(R.Left, FloorI(P.X));
    R.Top = Min(R.Top, FloorI(P.Y));
    R.Right = Max(R.Right, CeilI(P.X));
    R.Bottom = Max(R.Bottom, CeilI(P.Y));
  }
  return R;
}

// ---- TDrawSurface ----------------------------------------------------------------

bool TDrawSurface::IsRectVisible(const TRect&) { return true; }

void TDrawSurface::FillBrush(const TRect& R, TImage* Image, const TPoint& Origin) {
  // An image without pixels would make the tile step zero: nothing to tile.
  if (!Image || Image->Width() <= 0 || Image->Height() <= 0) return;
  const int32_t W = Image->Width(), H = Image->Height();
  const int32_t X0 = Origin.X + ((R.Left - Origin.X) / W) * W;
  const int32_t Y0 = Origin.Y + ((R.Top - Origin.Y) / H) * H;
  // 64-bit counters let the last step pass an edge near the int32 limit without wrapping, which
  // would keep the loop running. Each tile gets R as its limit, so tiles may overhang it.
  for (int64_t Y = Y0; Y < R.Bottom; Y += H)
    for (int64_t X = X0; X < R.Right; X += W) DrawImage(Image, R, int32_t(X), int32_t(Y));
}

TFColorA ScaleAlpha(const TFColorA& C, int32_t Cover) {
  if (Cover >= 256) return C;
  TFColorA R = C;
  // Truncates: alpha 255 at Cover 128 becomes 127. Cover must not be negative here.
  R.A = uint8_t(int32_t(C.A) * Cover / 256);
  return R;
}

// For A = 2.25 and B = 5.5 the span is [2, 6), StartCover 192 and EndCover 128. On false the cover
// fields keep their old values.
bool TBlockColors::Init(float A, float B) {
  First = BlockFloor(A);
  const int32_t FB = BlockFloor(B);
  Last = FB + ((double(B) - FB) > 0 ? 1 : 0);
  if (First >= Last) return false;
  StartCover = 256 - RoundEven((double(A) - First) * 256);
  EndCover = RoundEven((double(B) - FB) * 256);
  // An edge on a whole pixel, say B = 7.0, leaves no remainder: Last is 7 and pixel 6 is fully
  // covered.
  if (EndCover == 0) EndCover = 256;
  return true;
}

bool TBlockColors::InitColors(const TFColorA& C) {
  if (Last - First > 1) {
    MidColor = C;
    StartColor = ScaleAlpha(C, StartCover);
    EndColor = ScaleAlpha(C, EndCover);
    return true;
  }
  // Both edges fall in one pixel, so the uncovered parts are subtracted: 3.25 to 3.75 gives 192 -
  // (256 - 192) = 128. Only MidColor is set, the one colour DrawHor reads for such a span.
  const int32_t Cover = EndCover - (256 - StartCover);
  if (Cover < 1) return false;
  MidColor = ScaleAlpha(C, Cover);
  return true;
}

namespace {

// One band of rows of a fractional fill, its colours scaled by Cover.
void DrawHor(TDrawSurface* S, const TBlockColors& H, int32_t Top, int32_t Bottom, int32_t Cover) {
  if (Bottom <= Top || Cover < 1) return;
  if (H.Last - H.First > 1) {
    int32_t X = H.First;
    if (H.StartCover < 256) {
      S->FillRect({X, Top, X + 1, Bottom}, ScaleAlpha(H.StartColor, Cover));
      ++X;
    }
    if (H.EndCover == 256) {
      S->FillRect({X, Top, H.Last, Bottom}, ScaleAlpha(H.MidColor, Cover));
    } else {
      // When a two-pixel span has two partial edges, X already equals Last - 1 and this rectangle
      // is empty, so FillRect must accept that.
      S->FillRect({X, Top, H.Last - 1, Bottom}, ScaleAlpha(H.MidColor, Cover));
      S->FillRect({H.Last - 1, Top, H.Last, Bottom}, ScaleAlpha(H.EndColor, Cover));
    }
  } else {
    S->FillRect({H.First, Top, H.First + 1, Bottom}, ScaleAlpha(H.MidColor, Cover));
  }
}

}  // namespace

void TDrawSurface::FillFloatRect(const TFloatRect& R, const TFColorA& Color) {
  TBlockColors H, V;
  if (!H.Init(R.Left, R.Right) || !V.Init(R.Top, R.Bottom)) return;
  if (!H.InitColors(Color)) return;
  // For rows 1.5 to 3.25, row 1 is drawn at cover 128, row 2 in full and row 3 at 64. Corner
  // pixels get both scalings, one after the other.
  if (V.Last - V.First > 1) {
    int32_t Top = V.First, Bottom = V.Last;
    if (V.StartCover < 256) {
      DrawHor(this, H, Top, Top + 1, V.StartCover);
      ++Top;
    }
    if (V.EndCover < 256) --Bottom;
    DrawHor(this, H, Top, Bottom, 256);
    if (V.EndCover < 256) DrawHor(this, H, Bottom, Bottom + 1, V.EndCover);
  } else {
    DrawHor(this, H, V.First, V.First + 1, V.EndCover - (256 - V.StartCover));
  }
}
