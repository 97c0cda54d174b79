// Placement of scene objects in the slide's 3-D world, and hit testing.
//
// World x and y are the slide's pixels, z grows away from the viewer, the
// slide plane is z = 0 and the camera sits over the slide's centre at the
// slide's height. Each object is placed in its parent's basis.

#include <bit>
#include <cmath>
#include <cstdint>

#include "gpu/Screen3D.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/scene/KivObject.h"
#include "slideshow/scene/KivSlide.h"

namespace {

constexpr double DegToRad = M_PI / 180;

// A vector shorter than 0.000001 becomes the null vector, which avoids dividing by zero for an
// object scaled down to nothing.
T3DVector Normalize3D(const T3DVector& V) {
  const double L = std::sqrt(double(V.X) * V.X + double(V.Y) * V.Y + double(V.Z) * V.Z);
  if (L <= 0.000001) return Null3DVector;
  return {float(V.X / L), float(V.Y / L), float(V.Z / L)};
}

T3DVector Row(const TCoordMatrix& M, int I) { return {M.M[I][0], M.M[I][1], M.M[I][2]}; }

// Whether P is the identity (a zero of either sign counts as zero).
bool IsIdentity(const TCoordMatrix& P) {
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J)
      if (P.M[I][J] != (I == J ? 1.0f : 0.0f)) return false;
  return true;
}

// The rows are the axes, so S times P turns and scales the object's own axes by the parent's
// matrix; swapping the arguments would give a different placement.
TCoordMatrix Multiply(const TCoordMatrix& S, const TCoordMatrix& P) {
  TCoordMatrix R;
  // Most parents stand unturned at scale 1. The product with the identity
  // is S itself, bit for bit, once finite: each sum starts at +0, so a zero
  // of S comes out as +0, which adding +0 gives too. (An infinite entry
  // times a zero is NaN, so those take the full product.)
  if (IsIdentity(P)) {
    bool Finite = true;
    for (int I = 0; I < 3; ++I)
      for (int J = 0; J < 3; ++J) {
        Finite = Finite && std::isfinite(S.M[I][J]);
        R.M[I][J] = S.M[I][J] + 0.0f;
      }
    if (Finite) return R;
  }
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J) {
      // Summing in double and rounding once at the end keeps the error from growing through deep
      // trees.
      double Sum = 0;
      for (int K = 0; K < 3; ++K) Sum += double(S.M[I][K]) * P.M[K][J];
      R.M[I][J] = float(Sum);
    }
  return R;
}

bool SamePoint(const TFloatPoint& A, const TFloatPoint& B) { return A.X == B.X && A.Y == B.Y; }
bool SameRect(const TFloatRect& A, const TFloatRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

// Picks the kinds for which UpdateCoord works out a crop rectangle and border.
bool IsImageLike(const TKivObjectProps* Props) {
  return Props &&
         (Props->ObjType == pot_StaticImage || Props->ObjType == pot_AniImage || Props->ObjType == pot_Video);
}

}  // namespace

// Kx scales the X row, while Ky scales both the Y and the Z row. With all angles 0, Kx 2 and Ky 3
// the rows are (2,0,0), (0,3,0) and (0,0,3); a Z angle of 90 turns the first into (0,2,0) and the
// second into (-3,0,0).
TCoordMatrix TKivObject::CalcSelfMatrix(double Kx, double Ky) const {
  const double sx = SinX, cx = CosX, sy = SinY, cy = CosY, sz = SinZ, cz = CosZ;
  TCoordMatrix S;
  const double Rows[3][3] = {
      {Kx * (cy * cz), Kx * (cy * sz), Kx * sy},
      {Ky * (sx * sy * cz - cx * sz), Ky * (cx * cz + sx * sy * sz), Ky * (-sx * cy)},
      {Ky * (-(sx * sz + cx * sy * cz)), Ky * (sx * cz - cx * sy * sz), Ky * (cx * cy)},
  };
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J) S.M[I][J] = float(Rows[I][J]);
  return S;
}

void TKivObject::ImplementParentsCoords(double Kx, double Ky) {
  // Every shown object is placed every frame; most angles stay put.
  const float* const V = FieldValues();
  // The order is X, Y, Z to match the pointer arrays below; the Z angle is row 6, ahead of the
  // other two.
  const float Angles[3] = {V[7], V[8], V[6]};
  double* const Sines[3] = {&SinX, &SinY, &SinZ};
  double* const Cosines[3] = {&CosX, &CosY, &CosZ};
  for (int I = 0; I < 3; ++I) {
    // Comparing bits instead of values lets an unchanged NaN count as unchanged and tells -0 from
    // +0. FTrigValid is set after the loop, so the first call computes all three pairs.
    if (FTrigValid && std::bit_cast<uint32_t>(Angles[I]) == std::bit_cast<uint32_t>(FTrigAngles[I])) continue;
    FTrigAngles[I] = Angles[I];
    ::sincos(Angles[I] * DegToRad, Sines[I], Cosines[I]);
  }
  FTrigValid = true;
  const TCoordMatrix S = CalcSelfMatrix(Kx, Ky);
  // Reads the parent's finished matrix, so the parent has to be placed before its children.
  WorldMatrix = Parent ? Multiply(S, Parent->WorldMatrix) : S;
}

T3DPoint TKivObject::ImplementParentZ(const TFloatSize& ParentSize, const T3DBasis& ParentBasis) const {
  const float* const V = FieldValues();
  const TFloatPoint Pos{V[af_PosX], V[af_PosY]};
  double X = Pos.X, Y = Pos.Y;
  if (PosMode == pm_Percent) {
    // 100 percent means half the parent's side: at a width of 800, a PosX of 50 gives 200 and 100
    // gives 400.
    X = Pos.X * double(ParentSize.cx) * 0.005;
    Y = Pos.Y * double(ParentSize.cy) * 0.005;
  }
  // Depth is taken relative to the parent's height in both position modes: at a height of 600, a
  // value of 50 gives 150.
  const double Z = V[af_PosZ] * double(ParentSize.cy) / 200;
  return _3DPointAtBasis(ParentBasis, {float(X), float(Y), float(Z)});
}

// Runs from parent to child, as each object uses its parent's size, basis, matrix and hidden flag.
// The order inside matters too: zoom, matrix, basis, corner, then the tests that depend on them.
void TKivObject::UpdateCoord(bool Recursive) {
  const TFloatSize ParentSize = GetParentSize();
  UpdateEffectBufferSize();
  // Any fit mode but "PlaceInto" covers the parent; a zero side there gives
  // an infinite zoom and a degenerate basis, which is never drawn or hit.
  const double Zoom =
      FitMode == fm_PlaceInto ? GetFitInZoomF(ParentSize, Size) : 1 / GetFitInZoomF(Size, ParentSize);
  const float* const V = FieldValues();
  // The scale fields are percentages: a field of 50 with a Zoom of 2 gives a factor of 1.
  ScaleFactorX = 0.01 * (long double)V[4] * Zoom;
  ScaleFactorY = 0.01 * (long double)V[5] * Zoom;
  ImplementParentsCoords(ScaleFactorX, ScaleFactorY);
  const T3DPoint Origin = ImplementParentZ(ParentSize, GetParentCoord());
  const T3DBasis OldBasis = Basis;
  BasisValid = _3DInitBasis(Basis, Origin, Row(WorldMatrix, 0), Row(WorldMatrix, 1), Row(WorldMatrix, 2));
  const TFloatPoint OldCorner = CornerOffset;
  const TFloatPoint Center{V[9], V[10]};
  // The corner is in the object's own unscaled units, since the basis carries the scale. For a
  // width of 200, a centre of 0 puts the left edge at -100, a centre of 100 at -200 and one of
  // -100 at 0.
  CornerOffset = {float(-Size.cx * (0.5 + Center.X * 0.005)), float(-Size.cy * (0.5 + Center.Y * 0.005))};
  UpdateMipIndex();

  if (IsImageLike(Props)) {
    if (!ReadBorderParams.EnableAspect) BorderParams.Aspect = 0;
    // The border zoom is the inverse of the frame scale: 100 stays 100, 200 becomes 50. Results go
    // to BorderParams so that the values read from the keys stay intact for the next frame.
    BorderParams.Zoom = float(100 / (0.01 * V[af_FrameS]));
    BorderParams.Offset = {V[af_FrameX], V[af_FrameY]};
    BorderParams.EnableAspect =
        ReadBorderParams.EnableAspect || BorderParams.Zoom != 100 || BorderParams.Offset.X != 0 ||
        BorderParams.Offset.Y != 0;
    // Passed on to GetFoolproofRect and then counted for both sides: a crop 300 wide with a border
    // of 10 gives 320.
    float BorderWidth = 0;
    CropRect = GetFoolproofRect(BorderParams, GetOrigSize(), 1.0f, BorderWidth);
    CropSizeWithBorder = {CropRect.GetW() + 2 * BorderWidth, CropRect.GetH() + 2 * BorderWidth};
  }

  // Needs the new Basis and the parent's flag, so it stands after the basis and before the
  // children. It is passed down the tree through each child's own placement.
  HiddenByAncestor = (ChildrenInvisible && !IsVisibleSide()) || (Parent && Parent->HiddenByAncestor);
  // Opacity, blur, colour and crop are compared with the state at the last reset, basis and corner
  // with the previous placement. A flag already raised is kept, so a change made by an earlier
  // step is not lost.
  if (!PlacementChanged)
    PlacementChanged = GetOpacity() != SavedOpacity || GetBlur() != SavedBlur || ModifiedDueToColor() ||
                       !IsEqual3DBasises(OldBasis, Basis) || !SamePoint(OldCorner, CornerOffset) ||
                       !SameRect(CropRect, SavedCropRect);
  if (Recursive)
    for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->UpdateCoord(true);
}

bool TKivObject::IsVisibleSide() {
  TKivSlide* S = GetSlide();
  // The side depends on the camera's position and not on the angles alone; without a slide the
  // zero point stands in for the camera.
  const bool Front = FrontSide(Basis, S ? S->GetCamera() : ZerroPoint3D);
  return Front ? !HideFront : !HideBack;
}

void TKivObject::GetARoundBox3D(float Margin, T3DPoint (&Corners)[4]) {
  const float L = CornerOffset.X, T = CornerOffset.Y, R = L + Size.cx, B = T + Size.cy;
  const TFloatPoint Local[4] = {{L, T}, {R, T}, {R, B}, {L, B}};
  const float Signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  // Unit axes make Margin a distance in world units, independent of the object's scale: an object
  // 100 wide at scale 2 with a margin of 5 spans 210.
  const T3DVector UX = Normalize3D(Basis.XAxis), UY = Normalize3D(Basis.YAxis);
  for (int I = 0; I < 4; ++I) {
    T3DPoint P = _3DPointAtBasis(Basis, {Local[I].X, Local[I].Y, 0});
    if (Margin != 0) {
      const float MX = Signs[I][0] * Margin, MY = Signs[I][1] * Margin;
      P = {P.X + UX.X * MX + UY.X * MY, P.Y + UX.Y * MX + UY.Y * MY, P.Z + UX.Z * MX + UY.Z * MY};
    }
    Corners[I] = P;
  }
}

void TKivObject::GetARoundBoxFlat(float Margin, TFloatPoint* Points, int32_t High) {
  T3DPoint Corners[4];
  GetARoundBox3D(Margin, Corners);
  TKivSlide* S = GetSlide();
  const T3DPoint Eye = S ? S->GetCamera() : ZerroPoint3D;
  // Writes High + 1 points, at most four, so the caller's array must have room for them; a
  // negative High writes none.
  for (int32_t I = 0; I <= High && I < 4; ++I) Points[I] = Dev_ProjectPoint(Corners[I], Eye, DEPTHCOEFF);
}

bool TKivObject::SelfHitTest(const TFloatPoint& ScreenPoint, float& LocalX, float& LocalY) {
  LocalX = 0;
  LocalY = 0;
  TKivSlide* S = GetSlide();
  if (!S) return false;
  T3DBasis B = Basis;
  if (!BasisValid) {
    if (!IsSelected()) return false;
    // A selected object stays reachable while its scale is 0.
    const double F = double(S->GetScaleX()) * S->Size.cx / 100 * S->Size.cy;
    // B is a copy, so the substitute determinant serves this test alone and the object's Basis
    // stays as it was.
    B.InvDet = 1000000 / (double(S->GetScaleY()) * F / 100);
  }
  const T3DPoint Eye = S->GetCamera();
  const T3DPoint OnPlane = Dev_ProjectScreenPointToObjectPlane(ScreenPoint, B, Eye, DEPTHCOEFF);
  const T3DPoint L = _3DPointToNewBasisEx(B, OnPlane, DEPTHCOEFF);
  LocalX = L.X;
  LocalY = L.Y;
  // The bounds are in the same unscaled units as CornerOffset, and all four edges count as inside.
  return CornerOffset.X <= LocalX && LocalX <= CornerOffset.X + Size.cx && CornerOffset.Y <= LocalY &&
         LocalY <= CornerOffset.Y + Size.cy;
}

TKivObject* TKivObject::HitTestEx(float X, float Y, TFloatPoint& Local, const TExtHitTestFunc& Filter) {
  // Goes through the children backwards and before the object itself, the reverse of the drawing
  // order, so the topmost hit wins. If Filter refuses an object, the search goes on with those
  // beneath it.
  for (int32_t I = GetCount() - 1; I >= 0; --I)
    if (TKivObject* R = GetItem(I)->HitTestEx(X, Y, Local, Filter)) return R;
  float LX = 0, LY = 0;
  if (SelfHitTest({X, Y}, LX, LY) && (!Filter || Filter(this))) {
    Local = {LX, LY};
    return this;
  }
  return nullptr;
}

TKivObject* TKivObject::HitTest(float X, float Y, TFloatPoint& Local, bool Deep) {
  if (Deep) return HitTestEx(X, Y, Local, nullptr);
  // Local is written here even on a miss, whereas HitTestEx sets it only on an accepted hit.
  const bool Hit = SelfHitTest({X, Y}, Local.X, Local.Y);
  return Hit ? this : nullptr;
}

// The inverse of the x and y part of ImplementParentZ: 200 units in a parent 800 wide come back as
// 50. A parent with a zero side has no percentages, so the result is the zero point.
TFloatPoint TKivObject::_3DPointToPos(const T3DPoint& P) {
  const T3DPoint L = _3DPointToNewBasis(GetParentCoord(), P);
  if (PosMode == pm_Absolute) return {L.X, L.Y};
  const TFloatSize PS = GetParentSize();
  if (PS.cx == 0 || PS.cy == 0) return ZerroPoint;
  return {float(L.X * 200.0 / PS.cx), float(L.Y * 200.0 / PS.cy)};
}

float TKivObject::MouseMoveToZPos(const T3DPoint& P, float DeltaZ) {
  const TFloatSize PS = GetParentSize();
  if (PosMode == pm_Absolute || PS.cy == 0 || PS.cx == 0) return 0;
  // The offset is applied in world space before the change of basis, so in a turned parent it may
  // only partly show up in Z. The result is the new position value, not the difference.
  const T3DPoint L = _3DPointToNewBasis(GetParentCoord(), {P.X, P.Y, P.Z + DeltaZ});
  return float(L.Z * 200.0 / PS.cy);
}
