/*
 * Pure calculations without shared state, covering a clip's time, fields, crop, size and axes. The
 * natural size from GetClipFrameSize is meant to go into GetClipAxes and GetClipCenterPos, whose
 * quarter-turn steps rely on its proportions.
 */
#include "media/clips/VideoClipLayout.h"

#include <algorithm>
#include <cmath>

TDeinterlaceType ResolveDeinterlaceType(TDeinterlaceType Type, const TVideoParams& Params) {
  if (Type != tdt_Auto) return Type;
  if (!Params.Interlaced) return tdt_Wave;
  return Params.TopFieldFirst ? tdt_BobEven : tdt_BobOdd;
}

// Expects a resolved type: tdt_Auto would fall to the default and give false. A Lerp of exactly
// 0.5 already belongs to the second half.
bool DrawsSecondField(TDeinterlaceType Resolved, float Lerp) {
  switch (Resolved) {
    case tdt_BobEven:
      return Lerp >= 0.5f;
    case tdt_BobOdd:
      return Lerp < 0.5f;
    default:
      return false;
  }
}

double TClipTiming::LocalToVideoTime(double T, double Shift, double VisDelta) const {
  double A = Offset - Shift;
  // Only an unshifted clip waits for VisDelta; a clip carried over must keep its negative start.
  // With Offset 2000, Shift 4000 and StartTime 1000, A is -2000, so T = 0 shows 3000 (at FPSMult
  // 1).
  if (std::fabs(Shift) < 0.00001) A = std::max(A, VisDelta);
  double V;
  if (T < A)
    V = StartTime;
  else if (T > A + Duration)
    V = StartTime + Duration;
  else
    V = T - A + StartTime;
  return V * FPSMult;
}

double EncoderFrameTime(double E, double FPS, bool Reverse) {
  if (FPS <= 0) return E;
  // Half a frame in milliseconds: 20 at 25 frames per second.
  const double Half = 500 / FPS;
  return Reverse ? E - Half : E + Half;
}

bool IsQuarterTurn(int32_t Rotation) { return Rotation % 180 == 90; }
bool IsHalfTurn(int32_t Rotation) { return Rotation / 180 == 1; }

// At 90 degrees the shown left edge is the decoded bottom edge, so a left crop moves to Bottom.
TFloatRect RotateCropRect(const TFloatRect& C, int32_t Rotation) {
  switch (Rotation) {
    case 90:
      return {C.Top, C.Right, C.Bottom, C.Left};
    case 180:
      return {C.Right, C.Bottom, C.Left, C.Top};
    case 270:
      return {C.Bottom, C.Left, C.Top, C.Right};
    default:
      return C;
  }
}

double GetVideoPixelAspect(TVideoAspect Aspect, const TSize& Size, double StreamPixelAspect) {
  if (Size.cx <= 0) return 1.0;
  switch (Aspect) {
    case tva_43:
      return Size.cy * 1.333333 / Size.cx;
    case tva_169:
      return Size.cy * 1.777778 / Size.cx;
    default:
      // No player shows a pixel aspect past 1/8 or 8: such a stream is
      // damaged or hostile and drawn with square pixels, as the automatic
      // output size takes it.
      return StreamPixelAspect >= 1.0 / 8 && StreamPixelAspect <= 8 ? StreamPixelAspect : 1.0;
  }
}

TClipFrameSize GetClipFrameSize(const TFloatRect& Rect, double PixelAspect, float BW, bool QuarterTurn) {
  TClipFrameSize Result;
  const double W = FloatRectWidth(Rect) * PixelAspect + 2.0 * BW;
  const double H = FloatRectHeight(Rect) + 2.0 * BW;
  Result.Natural = {float(W), float(H)};
  Result.BorderOffset = {BW, BW};
  if (QuarterTurn && W > 0 && H > 0) {
    // An unbordered 1920 x 1080 clip becomes 607.5 x 1080; the border shrinks by the same factor,
    // 0.5625.
    const double NW = H * H / W;
    Result.Natural = {float(NW), float(H)};
    const float B = float(BW * NW / H);
    Result.BorderOffset = {B, B};
  }
  return Result;
}

namespace {

T3DVector Scaled(const T3DVector& V, float K) { return {V.X * K, V.Y * K, V.Z * K}; }

}  // namespace

void GetClipAxes(T3DVector& X, T3DVector& Y, float SX, float SY, const TFloatSize& Natural, bool AutoRotate,
                 int32_t Rotation) {
  X = Scaled(X, SX);
  Y = Scaled(Y, SY);
  if (!AutoRotate) return;
  if (IsQuarterTurn(Rotation) && Natural.cx > 0 && Natural.cy > 0) {
    const T3DVector OldX = X;
    X = Scaled(Y, Natural.cy / Natural.cx);
    Y = Scaled(OldX, -Natural.cx / Natural.cy);
  }
  // 270 counts as both a quarter and a half turn, so its axes are swapped above and then negated
  // here.
  if (IsHalfTurn(Rotation)) {
    X = Scaled(X, -1);
    Y = Scaled(Y, -1);
  }
}

TFloatPoint GetClipCenterPos(const TFloatPoint& Centre, const TFloatPoint* BorderOffset, float SX, float SY,
                             const TFloatSize& Natural, bool QuarterTurn, const TFloatRect& SrcRect) {
  TFloatPoint P{Centre.X / SX, Centre.Y / SY};
  if (BorderOffset) {
    P.X += BorderOffset->X / SX;
    P.Y += BorderOffset->Y / SY;
  }
  if (QuarterTurn && Natural.cx > 0 && Natural.cy > 0) {
    const float W = Natural.cx, H = Natural.cy;
    P.X += W / 2;
    P.Y += H / 2;
    // Swaps the coordinates as fractions of width and height, measured from the corner. With W 600
    // and H 1000, an offset of (60, 0) becomes (0, 100).
    P = {P.Y / H * W, P.X / W * H};
    P.X -= W / 2;
    P.Y -= H / 2;
  }
  return {SrcRect.Left - P.X, SrcRect.Top - P.Y};
}
