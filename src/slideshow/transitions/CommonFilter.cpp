/*
 * Draws a moving front by handing a subclass bands of distance: Init places the centre and
 * measures the travel, GenPhase converts the phase to an outer distance, and Generate splits the
 * soft band into DrawPart calls. The rectangle helpers build triangles in Rect coordinates, and
 * FonTriangle moves them to PlaceRect and on to AddTriangle. That sink is set only during
 * GenPhase; without it FonTriangle drops its triangles.
 */
#include "slideshow/transitions/CommonFilter.h"

#include <algorithm>
#include <cmath>

#include "slideshow/transitions/MaskRecorder.h"

namespace {

float FrontFinite(float V) { return std::isfinite(V) ? V : 0; }

}  // namespace

TCommonFilter::TCommonFilter(float ACenterX, float ACenterY)
    : CenterX(FrontFinite(ACenterX)), CenterY(FrontFinite(ACenterY)) {}

void TCommonFilter::Init(const TRect& R, float AMaxPhase, float ASoftWidth) {
  TDrawFilter::Init(R, AMaxPhase, ASoftWidth);
  const float W = float(Rect.Right - Rect.Left), H = float(Rect.Bottom - Rect.Top);
  // Must be set before InitMaxOffs, which measures from it.
  Center = {Rect.Left + W * CenterX, Rect.Top + H * CenterY};
  InitMaxOffs();
}

void TCommonFilter::InitMaxOffs() {
  double M = 0;
  for (const int32_t X : {Rect.Left, Rect.Right})
    for (const int32_t Y : {Rect.Top, Rect.Bottom}) M = std::max(M, std::hypot(X - double(Center.X), Y - double(Center.Y)));
  // For 1280 x 720 with the centre in the middle the corner is about 734.3 away. Adding SoftWidth
  // lets the inner edge of the band reach that corner at full travel, so the whole slide is then
  // opaque.
  MaxOffs = float(M + SoftWidth);
}

void TCommonFilter::GenPhase(TEffController* Controller) {
  if (!Controller) return;
  TEffTile* Tile = Controller->GetMultiTile();
  AddTriangle = Tile;
  float R = float(MaxOffs * RelPhase());
  if (Reverse) R = MaxOffs - R;
  Tile->BeginDraw(true, false);
  Generate(R - SoftWidth, R);
  Tile->EndDraw();
  AddTriangle = nullptr;
}

float TCommonFilter::StepX(int32_t I) {
  static const float S = float(255.0 / 14);
  return float(I) * S;
}

float TCommonFilter::SmoothLevel(float X) {
  const double D = X;
  return float(D < 127.5 ? D * D / 128 : 255 - (255 - D) * (255 - D) / 128);
}

void TCommonFilter::Generate(float Inner, float Outer) {
  if (Outer <= 0) return;
  if (Inner > 0) DrawPart(0, Inner, 255, 255, -1);
  float PrevD = Inner, PrevL = 0;
  // With Inner -10 and Outer 10 the centre lies at x = 127.5, whose level is about 128, so alpha
  // starts there at about 127.
  if (Inner < 0) {
    // The band begins before the centre: start there with its level.
    PrevL = SmoothLevel(float(-double(Inner) * 255 / (double(Outer) - Inner)));
    PrevD = 0;
  }
  int32_t K = 0;
  for (int32_t I = 1; I <= 14; ++I) {
    const float D = float(Inner + double(StepX(I)) * (double(Outer) - Inner) / 255);
    // Steps of 2 pixels or less are merged into the next: a band 21 pixels wide has steps of 1.5,
    // so every second one is drawn, giving 7 parts of 3 pixels. Step 14 is exempt, so that the
    // fade still ends at Outer.
    if (D > 0 && PrevD < MaxOffs && (I == 14 || D - PrevD > 2)) {
      const float L = SmoothLevel(StepX(I));
      DrawPart(PrevD, D, 255 - PrevL, 255 - L, K++);
      PrevD = D;
      PrevL = L;
    }
  }
}

void TCommonFilter::FonTriangle(const TPointInfo* Pts) {
  if (!AddTriangle) return;
  const double PW = PlaceRect.Right - PlaceRect.Left, PH = PlaceRect.Bottom - PlaceRect.Top;
  const double RW = Rect.Right - Rect.Left, RH = Rect.Bottom - Rect.Top;
  const double Kx = RW != 0 ? PW / RW : 0, Ky = RH != 0 ? PH / RH : 0;
  TPointInfo Out[3];
  for (int I = 0; I < 3; ++I) {
    Out[I].Point.X = float((Pts[I].Point.X - double(Center.X)) * Kx + PlaceRect.Left + PW * CenterX);
    Out[I].Point.Y = float((Pts[I].Point.Y - double(Center.Y)) * Ky + PlaceRect.Top + PH * CenterY);
    Out[I].Value = Pts[I].Value;
  }
  AddTriangle->AddTransTriangle(Out);
}

void TCommonFilter::DrRect(float X0, float Y0, float X1, float Y1, float ATopLeft, float ATopRight,
                           float ABottomRight, float ABottomLeft) {
  // The two triangles share the diagonal from top right to bottom left and have the same winding.
  const TPointInfo A[3] = {FloatPointEx(X0, Y0, ATopLeft), FloatPointEx(X1, Y0, ATopRight),
                           FloatPointEx(X0, Y1, ABottomLeft)};
  FonTriangle(A);
  const TPointInfo B[3] = {FloatPointEx(X1, Y0, ATopRight), FloatPointEx(X1, Y1, ABottomRight),
                           FloatPointEx(X0, Y1, ABottomLeft)};
  FonTriangle(B);
}

void TCommonFilter::DrRectEx(const TPointInfo& P0, const TPointInfo& P1, const TPointInfo& P2, const TPointInfo& P3) {
  const TPointInfo A[3] = {P0, P1, P3};
  FonTriangle(A);
  const TPointInfo B[3] = {P1, P2, P3};
  FonTriangle(B);
}

TPointInfo TCommonFilter::PolarPointInfo(const TFloatPoint& C, float R, double Angle, float V) {
  // Angle 0 points right and, with y growing downward, positive angles turn clockwise.
  const long double A = Angle;
  return FloatPointEx(float(C.X + R * std::cos(A)), float(C.Y + R * std::sin(A)), V);
}

bool TCommonFilter::MaskTriangles(const TRect& Effect, const TRect& Viewport, std::vector<TMaskTriangle>& Out) {
  return RecordMaskTriangles(this, Effect, Viewport, Out);
}
