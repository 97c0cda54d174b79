#pragma once
// Bezier curves of up to four 2-D control points: evaluation, splitting,
// bounds and degree raising (T2DSplineParams), and flattening into line
// pieces by recursive subdivision with the nearest point of a curve
// (T2DSplineDrawHelper).

#include <cstdint>
#include <functional>

#include "graphics/geometry/FloatTypes.h"

struct T2DSplineParams {
  TFloatPoint Points[4];
  int32_t Count = 0;  // 2 a line, 3 a quadratic, 4 a cubic

  void Clear() { Count = 0; }
  // False when four points are set already.
  bool AddPoint(const TFloatPoint& P);
  bool Add(float X, float Y) { return AddPoint({X, Y}); }
  // The curve at T by Count: 1 the first point, 2 the line, 3 and 4 the
  // Bezier; (0, 0) for any other count.
  TFloatPoint GetPoint(double T) const;
  // The box of the set control points; NullFloatRect without points.
  TFloatRect GetAroundRect() const;
  // The cubic parts for 0..T, T..1 and T1..T2 (cubics only; the count is not
  // tested).
  T2DSplineParams GetCubicLeftPart(double T) const;
  T2DSplineParams GetCubicRightPart(double T) const;
  T2DSplineParams GetCubicRangePart(double T1, double T2) const;
  // A line becomes a quadratic, a quadratic a cubic, the curve unchanged;
  // false for any other count.
  bool LevelUp();
};

// True when the piece from P1 to P2 whose middle point is P may be drawn as a
// straight line.
using TBarrierFunc = bool (*)(const TFloatPoint& P, const TFloatPoint& P1, const TFloatPoint& P2, float Barrier);
using TAddPointProc = std::function<void(const TFloatPoint& P)>;
using TAddPointTimeProc = std::function<void(const TFloatPoint& P, double T)>;

// Both ends of the piece are less than Barrier apart in X and in Y and its
// middle lies within half a unit of the chord's middle.
bool DefBarrier(const TFloatPoint& P, const TFloatPoint& P1, const TFloatPoint& P2, float Barrier);

struct T2DSplineDrawHelper {
  TBarrierFunc BarrierFunc = nullptr;
  TAddPointProc AddPointProc;
  TAddPointTimeProc AddPointTimeProc;
  float Barrier = 0;
  T2DSplineParams Params;

  // Empties Params and selects DefBarrier with the given tolerance; the
  // callbacks stay as the caller set them.
  void InitDef(float ABarrier);
  // Passes the end point of every piece to AddPointProc, in curve order, the
  // curve's start excluded. Nothing for fewer than 2 or more than 4 points.
  void Draw();
  // The same over T1..T2, each point with its parameter to AddPointTimeProc.
  void DrawTime(double T1, double T2);
  // Draw for a drawing target: pieces whose control points all lie beyond
  // one side of Keep are passed as their chord at once. Coverage inside Keep
  // stays as Draw gives it (the curve and the chord differ by a loop outside
  // Keep, which winds around no point inside it), while a curve far larger
  // than the target costs pieces only where it crosses the target.
  void DrawClipped(const TFloatRect& Keep);
  // (curve parameter, distance) of the curve point nearest to (X, Y), as fine
  // as the flattening.
  TFloatPoint GetNearestPos(float X, float Y) { return GetNearestPosEx(X, Y, 0, 1); }
  TFloatPoint GetNearestPosEx(float X, float Y, float T1, float T2);

private:
  void Subdivide(int32_t Depth, const TFloatPoint& A, const TFloatPoint& B, double TA, double TB, bool WithTime);
  void SubdivideClipped(int32_t Depth, const TFloatPoint* C, const TFloatRect& Keep);
  // SubdivideClipped for N points with DefBarrier called directly: the same
  // points, without the barrier's indirect call and with the loops unrolled.
  template <int32_t N>
  void SubdivideClippedDef(int32_t Depth, const TFloatPoint* C, const TFloatRect& Keep);
  void Search(int32_t Depth, const TFloatPoint& A, const TFloatPoint& B, double TA, double TB, float X, float Y,
              double& BestT, double& BestD2);
  // Pieces a flattening may still make: a curve of huge or non-finite
  // points ends in chords once it is spent.
  int32_t FBudget = 0;
};

// The pieces one Draw, DrawTime, DrawClipped or GetNearestPos makes by
// halving; once they are spent, each halving under way (at most one per
// level, 32) ends in its chord.
inline constexpr int32_t SplinePieceBudget = 1 << 16;
