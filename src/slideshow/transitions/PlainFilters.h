#pragma once
// The draw filters that implement their frames themselves: the dissolve
// (the incoming slide fades in as a whole), the mosaic (a grid of cells fades
// in cell by cell at seeded random moments), the slide (the incoming slide
// moves in over the outgoing one) and the push (it moves in and pushes the
// outgoing one out; the compositor runs it backwards for the outgoing slide).

#include <cstdint>
#include <vector>

#include "gpu/compositor/TransitionFilters.h"
#include "slideshow/transitions/EffTile.h"

class TAlphaFilter : public TDrawFilter {
public:
  void GenPhase(TEffController* Controller) override;
  // Always: the phase's opacity as its triangles carry it.
  bool UniformAlpha(uint8_t& Alpha) const override;
};

class TRandomFilter : public TDrawFilter {
public:
  TRandomFilter(int32_t ACols, int32_t ARows, uint32_t ASeed) : Cols(ACols), Rows(ARows), Seed(ASeed) {}

  int32_t Cols, Rows;  // limited by Init to 1..the rectangle's width and height
  std::vector<std::vector<int32_t>> Cells;  // [column][row]: each cell's offset, 0..Spread x 100 - 1
  uint32_t Seed;
  float Spread = 0;  // the spread of the offsets in hundreds; negative counts as 0

  // The base Init, then the cells' offsets drawn from a generator of the
  // filter's own seeded with Seed (the process-wide one is not touched).
  void Init(const TRect& R, float AMaxPhase, float ASoftWidth) override;
  void GenPhase(TEffController* Controller) override;
  // The cells of phase P over PlaceRect: a cell whose offset lies 255 or
  // more above P is not drawn yet, one at or below P is opaque.
  void DrawPhase(TEffTile* Tile, int32_t P);
};

// Direction is where the incoming slide comes from: 1 the left, 2 the
// right, 3 the top, 4 the bottom.
class TSlideFilter : public TDrawFilter {
public:
  explicit TSlideFilter(int32_t ADirection);
  int32_t Direction;
  void GenPhase(TEffController* Controller) override;
  // Always: the incoming slide moved by the phase's offset.
  bool UniformShift(const TRect& Viewport, TFloatPoint& Offset) const override;
};

class TPushSlideFilter : public TPushFilter {
public:
  explicit TPushSlideFilter(int32_t ADirection);
  void GenPhase(TEffController* Controller) override;
  // Always: the slide moved by the phase's offset (run backwards, the
  // outgoing one's).
  bool UniformShift(const TRect& Viewport, TFloatPoint& Offset) const override;
};

// The offset in pixels of a slide moving in from Direction over viewport V
// at relative phase T (0: a whole viewport away, 1: in place).
TFloatPoint SlideOffset(const TRect& V, int32_t Direction, double T);
// The frame of a moving slide at relative phase T: every cell of the grid
// inside the viewport mapped onto itself moved by SlideOffset.
void GenSlidePhase(TEffController* Controller, int32_t Direction, double T);
