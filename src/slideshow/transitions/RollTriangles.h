#pragma once
// The page roll's geometry: a rectangular page rolled onto a cylinder of
// radius Radius whose axis lies on a roll line perpendicular to the roll
// direction (straight along x or y, or along a 45-degree diagonal). For a
// roll-line position it cuts the flat page into strips parallel to the line,
// each as two triangles whose points carry a light value and a flag telling
// whether the back of the page faces the viewer; it maps flat page points
// to their rolled places (flat, or in 3-D with depth, negative towards the
// viewer).

#include <cstdint>
#include <functional>

#include "base/RefObject.h"
#include "graphics/geometry/FloatTypes.h"
#include "slideshow/transitions/ArrowGenerator.h"

using TRollTriangleSink =
    std::function<void(const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C, bool Back)>;

class TRoller3 : public TRefObject {
public:
  // Direction 1 right, 2 left, 3 up, 4 down, 5 to 8 the diagonals (see
  // DirX, DirY). A depth scale of 0 or not finite gives a flat roll.
  TRoller3(float Left, float Top, float Right, float Bottom, int32_t Direction, bool AIs3D, float ADepthScale);

  float DirX = 0, DirY = 0;
  float Pos = 0;               // the roll line's position along the direction
  float StartX = 0, StartY = 0;  // the page edges where rolling begins
  float Width = 0, Height = 0;
  float StopX = 0, StopY = 0;
  float DiagMidX = 0, DiagMidY = 0;  // diagonal generation only
  float DiagPos = 0;                 // Pos in the diagonal walk's coordinate
  float Sign = 0;
  float Radius = 0;
  bool Is3D = false;
  float DepthScale = 0;
  float MaxAngle = 0;  // the largest wrap angle, at most 1.5 pi while generating
  float LightMax = 0, LightMin = 0;
  int32_t Step = 0;    // strip width near the cylinder, at least 1 while generating
  TRollTriangleSink OnTriangle;  // nothing is emitted without one

  void SetRadius(float R) { Radius = R; }
  bool IsDiag() const { return DirX * DirY != 0; }
  // The roll-line positions of the completely rolled page and of the flat
  // page.
  void GetPositionInterval(float& AStart, float& AStop) const;
  void Generator(float Position);
  // Blocks of a Cols x Rows grid, those nearest the start edge first.
  void EnumBlocks(const std::function<void(int32_t Col, int32_t Row)>& Proc, int32_t Cols, int32_t Rows) const;
  // The rolled place of the flat page point P.
  T3DPoint Map(const TFloatPoint& P) const { return (this->*Mapping)(P); }

  void CountPoint(TFloatPointV& A, TFloatPointV& B, float Position) const;
  void CountDiagPoint(TFloatPointV& A, TFloatPointV& B, float Position) const;
  T3DPoint MapingNotDiag(const TFloatPoint& P) const;
  T3DPoint MapingDiag(const TFloatPoint& P) const;
  T3DPoint MapingNotDiag3D(const TFloatPoint& P) const;
  T3DPoint MapingDiag3D(const TFloatPoint& P) const;

  // The smallest angle t in (0, 2 pi) with A + (B - A) cos t + C sin t = 0;
  // pi / 2 when there is none.
  static float SolveRollAngle(float A, float B, float C);

private:
  T3DPoint (TRoller3::*Mapping)(const TFloatPoint&) const = &TRoller3::MapingNotDiag;
  void Generate();
  void GenerateDiag();
  // The wrap of distance D past the base B0 along S: the rolled coordinate
  // and the depth; false (nothing moves) for D <= 0.
  bool Wrap(double D, double B0, double S, double& V, double& Z) const;
  // The 3-D turn of the rolled part about the start edge once the roll
  // line has passed it.
  void TurnAboutStart(double Start, double S, double S0, double& V, double& Z) const;
  float Light(double Angle) const;
  void Emit(const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C, const TFloatPointV& D, bool First,
            bool Back) const;
};
