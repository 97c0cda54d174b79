#pragma once
// The curling transition: the slide in the working buffer drawn as a page
// rolling onto a cylinder (or unrolling from one) from an edge or a corner,
// flat or in 3-D, lit across the curl, its back showing the mirrored picture
// or a solid colour. Without Reverse the incoming page lies rolled at the
// start edge at phase 0 and unrolls until it lies flat; with Reverse
// (directions 5 to 8) the outgoing page rolls up the opposite way.

#include <cstdint>
#include <vector>

#include "gpu/compositor/TransitionFilters.h"
#include "graphics/core/ColorTypes.h"
#include "slideshow/transitions/RollTriangles.h"
#include "slideshow/transitions/Separator.h"

class TRollEffect2 : public TDrawFilter {
public:
  // Mode 14 rolls from an edge, 15 from a corner; Direction 1..8.
  TRollEffect2(int32_t AMode, int32_t ADirection);

  int32_t Mode, Direction;
  TRoller3* Roller = nullptr;                // owned, made on the first frame
  T2DSeparator* BackSeparator = nullptr;     // owned: triangles seen from behind
  T2DSeparator* FrontSeparator = nullptr;    // owned: triangles seen from the front
  bool FullTurn = false;
  int32_t Radius = 0;  // at least 2 once the roller exists
  bool ColorBack = false;
  TFColor BackColor;
  bool Is3D = false;
  float DepthScale = 1;
  float StartPos = 0, StopPos = 0;
  std::vector<int32_t> ColIndex, RowIndex;  // each separator column's (row's) tile column (row)
  TEffController* Controller = nullptr;     // while a frame is generated

  // The roller's direction code for Mode and Direction.
  int32_t RollerDirection() const;
  void NeedRoller(const TRect& R);
  void InitBlocks(TEffController* AController);
  void GenPhase(TEffController* AController) override;
  void AddTrans(const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C, bool Back);
  void EnumBlocks(int32_t Col, int32_t Row);
  void EnumBlocks2(int32_t Col, int32_t Row);
  // A textured triangle: flat points as texture places, mapped onto the roll.
  void DrawTriangle1(TEffTile* Tile, const TPointInfo* Points);
  // The back colour darkened by the points' light.
  void DrawTriangle2(TEffTile* Tile, const TPointInfo* Points);

protected:
  void Dispose() override;

private:
  void DrawCell(const T2DSeparator* S, int32_t Col, int32_t Row, bool Textured, bool Solid);
};
