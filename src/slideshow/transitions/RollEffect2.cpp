/*
 * Draws the frames of a page curling onto or off a cylinder. GenPhase sets up the separators and
 * the roller on the first frame, turns the phase into a roll position and has the roller emit flat
 * triangles, which AddTrans sorts into a front and a back separator that cut them along the tile
 * edges. The cut cells are then drawn tile by tile, their corners moved onto the roll by
 * Roller->Map. Map uses the position set by Generator, so generating has to precede drawing.
 */
#include "slideshow/transitions/RollEffect2.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double RollEffPi = 3.14159265358979323846;

}  // namespace

TRollEffect2::TRollEffect2(int32_t AMode, int32_t ADirection) : Mode(AMode), Direction(ADirection) {
  Reverse = Direction > 4;
  Expand = true;
}

// Entries 5 to 8 point opposite to entries 1 to 4: in the straight table direction 1 rolls right
// (code 1) and direction 5 left (code 2). Code 0 leaves the roller without a direction, and it
// then emits nothing.
int32_t TRollEffect2::RollerDirection() const {
  static const int32_t Straight[8] = {1, 4, 2, 3, 2, 3, 1, 4};
  static const int32_t Diag[8] = {5, 7, 8, 6, 8, 6, 5, 7};
  if (Direction < 1 || Direction > 8) return 0;
  return (Mode == 15 ? Diag : Straight)[Direction - 1];
}

// The roller is built once, so Radius, Direction, FullTurn and the 3-D settings must be final
// before the first frame.
void TRollEffect2::NeedRoller(const TRect& R) {
  if (Roller) return;
  Roller = new TRoller3(float(R.Left), float(R.Top), float(R.Right), float(R.Bottom), RollerDirection(), Is3D,
                        DepthScale);
  Reverse = Direction > 4;
  Roller->OnTriangle = [this](const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C, bool Back) {
    AddTrans(A, B, C, Back);
  };
  // Generator lowers MaxAngle to 1.5 pi, so a full turn in effect wraps three quarters of the
  // cylinder.
  Roller->MaxAngle = float(FullTurn ? 2 * RollEffPi : RollEffPi);
  Radius = std::max(Radius, 2);
  // The radius has to be set before GetPositionInterval, whose start position depends on it.
  Roller->SetRadius(float(Radius));
  Roller->LightMax = 255;
  Roller->LightMin = 50;
  // Radius 50 gives strips of 5, radius 20 the minimum of 3; from 100 on the width stays 8.
  Roller->Step = Radius < 100 ? std::max(Radius / 10, 3) : 8;
  Roller->GetPositionInterval(StartPos, StopPos);
  // With the ends swapped the page starts flat and finishes rolled up.
  if (Direction > 4) std::swap(StartPos, StopPos);
}

void TRollEffect2::InitBlocks(TEffController* C) {
  if (FrontSeparator) return;
  const TRect V = C->GetViewport();
  std::vector<float> XC, YC;
  for (int32_t I = 0; I < C->CountX; ++I) {
    const TRect& T = C->GetTile(I, 0)->Rect;
    const int32_t L = std::max(T.Left, V.Left), R = std::min(T.Right, V.Right);
    if (R <= L) continue;
    ColIndex.push_back(I);
    // A tile's left edge replaces the previous right edge, so overlapping tiles share one cut: in
    // a viewport 0..1000, tiles 0..512 and 510..1022 give cuts 0, 510 and 1000.
    if (XC.empty()) XC.push_back(float(L));
    else XC.back() = float(L);
    XC.push_back(float(R));
  }
  for (int32_t I = 0; I < C->CountY; ++I) {
    const TRect& T = C->GetTile(0, I)->Rect;
    const int32_t Tp = std::max(T.Top, V.Top), B = std::min(T.Bottom, V.Bottom);
    if (B <= Tp) continue;
    RowIndex.push_back(I);
    if (YC.empty()) YC.push_back(float(Tp));
    else YC.back() = float(Tp);
    YC.push_back(float(B));
  }
  BackSeparator = new T2DSeparator(XC, YC);
  FrontSeparator = new T2DSeparator(XC, YC);
}

void TRollEffect2::GenPhase(TEffController* AController) {
  if (!AController || AController->CountX <= 0 || AController->CountY <= 0) return;
  InitBlocks(AController);
  NeedRoller(AController->GetViewport());
  Controller = AController;
  const double T = RelPhase();
  // A flat roll to the right with radius 50 on a page from 0 to 800 runs from -50 to 800, so phase
  // 0.5 puts the roll line at 375.
  const float P = float(StartPos + (double(StopPos) - StartPos) * T);
  FrontSeparator->Clear();
  BackSeparator->Clear();
  Roller->Generator(P);
  const int32_t Cols = int32_t(ColIndex.size()), Rows = int32_t(RowIndex.size());
  // Fronts go first, so the turned-over part is drawn after the page it curls across.
  Roller->EnumBlocks([this](int32_t C, int32_t R) { EnumBlocks(C, R); }, Cols, Rows);
  Roller->EnumBlocks([this](int32_t C, int32_t R) { EnumBlocks2(C, R); }, Cols, Rows);
  Controller = nullptr;
}

void TRollEffect2::AddTrans(const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C, bool Back) {
  if (Back) {
    // Mapping turns a back triangle over and flips its winding; exchanging B and C makes up for
    // that.
    const TPointInfo P[3] = {PointInfoOfV(A), PointInfoOfV(C), PointInfoOfV(B)};
    BackSeparator->Separate(P, 0, 2);
  } else {
    const TPointInfo P[3] = {PointInfoOfV(A), PointInfoOfV(B), PointInfoOfV(C)};
    FrontSeparator->Separate(P, 0, 2);
  }
}

void TRollEffect2::DrawCell(const T2DSeparator* S, int32_t Col, int32_t Row, bool Textured, bool Solid) {
  TEffTile* Tile = Controller->GetTile(ColIndex[size_t(Col)], RowIndex[size_t(Row)]);
  const TCell& Cell = S->GetCell(Col, Row);
  Tile->BeginDraw(Textured, Textured);
  int32_t From = 0;
  // Points holds polygons end to end, and Ends the index just past each one. A five-point polygon
  // fans out into corners 0-1-2, 0-2-3 and 0-3-4; one with fewer than three points draws nothing.
  for (int32_t K = 0; K < Cell.EndCount; ++K) {
    const int32_t To = Cell.Ends[size_t(K)];
    for (int32_t I = From + 2; I < To; ++I) {
      const TPointInfo P[3] = {Cell.Points[size_t(From)], Cell.Points[size_t(I - 1)], Cell.Points[size_t(I)]};
      if (Solid)
        DrawTriangle2(Tile, P);
      else
        DrawTriangle1(Tile, P);
    }
    From = To;
  }
  Tile->EndDraw();
}

void TRollEffect2::EnumBlocks(int32_t Col, int32_t Row) { DrawCell(FrontSeparator, Col, Row, true, false); }

void TRollEffect2::EnumBlocks2(int32_t Col, int32_t Row) {
  DrawCell(BackSeparator, Col, Row, !ColorBack, ColorBack);
}

void TRollEffect2::DrawTriangle1(TEffTile* Tile, const TPointInfo* Points) {
  T3DPointInfo D[3];
  for (int I = 0; I < 3; ++I) D[I] = {Roller->Map(Points[I].Point), 0};
  Tile->AddMapTriangle3D(Points, D);
}

void TRollEffect2::DrawTriangle2(TEffTile* Tile, const TPointInfo* Points) {
  T3DPointInfo D[3];
  TFColorA C[3];
  for (int I = 0; I < 3; ++I) {
    D[I] = {Roller->Map(Points[I].Point), 0};
    const int32_t L = int32_t(std::clamp(std::lround(Points[I].Value), 0L, 255L));
    // Light 128 turns a component of 200 into 100. The shift divides by 256, so full light takes
    // 255 to 254.
    C[I] = {uint8_t((BackColor.B * L) >> 8), uint8_t((BackColor.G * L) >> 8), uint8_t((BackColor.R * L) >> 8), 255};
  }
  Tile->AddColorTriangle3D(D, C);
}

void TRollEffect2::Dispose() {
  TRefObject::Free(std::exchange(Roller, nullptr));
  TRefObject::Free(std::exchange(BackSeparator, nullptr));
  TRefObject::Free(std::exchange(FrontSeparator, nullptr));
  TDrawFilter::Dispose();
}
