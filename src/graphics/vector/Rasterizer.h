#pragma once
// The scanline rasterizer: sweeps an outline's edges with an active edge list
// at 16 sub-scanlines and 16 sub-pixel columns per pixel, accumulates a
// coverage of 0 to 256 per pixel and hands each finished row, in runs of
// covered pixels, to the outline's OnScanLine. It draws nothing itself.
// A span's partly covered end cells are added as it is met; its whole cells
// in between are summed once per pixel row from two steps, so a sub-scanline
// costs the number of its edges, not of its pixels. The cells where a row's
// spans begin and end are marked, and the row is read from mark to mark:
// between two marks every cell has the same coverage, which goes to the
// outline's OnSpan (when set and the stretch is long enough) as one value.
// A pixel row crossed only by vertical edges, none beginning or ending
// inside it, is swept once for its 16 sub-rows.
//
// The arrays are kept between calls (the coverage row is all zero whenever no
// call runs), so a steady stream of shapes allocates nothing. One thread at a
// time.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"

class TOutline;
struct TOutlineItem;

class TRasterizer : public TRefObject {
public:
  TRasterizer() = default;

  // The shortest stretch of one coverage handed to OnSpan.
  static constexpr int32_t MinSpan = 8;

  // Rasterizes Outline (closing and sorting it) clipped to columns
  // 0..Width-1 and rows 0..Height-1; rows top to bottom, runs left to right.
  // Nothing without OnScanLine or without edges.
  void RasterizeOutline(TOutline* Outline, int32_t Width, int32_t Height);

private:
  // An edge the sweep has reached, with what each sub-row needs of it: its
  // crossing at sub-row Y is X0 + Slope x (Y - Top + 0.5) rounded, until End.
  // Off is that product for the current sub-row: the slope has 24 significant
  // bits, so while Y - Top stays below 2^28 every product is exact in a
  // double, and so is adding Slope to step to the next sub-row (Stepped);
  // beyond that the product is formed anew at each sub-row.
  struct TActiveEdge {
    double X0 = 0;
    double Slope = 0;
    double Off = 0;
    int64_t Top = 0;
    int64_t End = 0;
    int32_t X = 0;    // the crossing at the current sub-row
    int32_t Dir = 0;  // +1 downwards, -1 upwards: the winding it adds
    bool Stepped = false;
  };

  // Y: the sub-row the sweep is at.
  void AddActive(const TOutlineItem& Item, int64_t Y);
  // The spans of the current sub-row, counted Weight times.
  void AddSpans(int32_t Live, int32_t Weight);
  void DoCallback(int32_t Y);
  void SortActive(int32_t Inversions);

  TOutline* FOutline = nullptr;
  std::vector<TActiveEdge> FActive;
  int32_t FActiveCount = 0;
  int32_t FFillMask = -1;
  std::vector<uint16_t> FCoverage;
  // Per cell, the change of whole-cell coverage after it: spans add their
  // inner cells here in two steps instead of cell by cell; zero whenever no
  // row is pending, like FCoverage.
  std::vector<int32_t> FInterior;
  // Per cell, 1 where the pending row's spans began or ended (the cells whose
  // FCoverage or FInterior changed), and 16 zero bytes after the last cell.
  // Zero whenever no row is pending.
  std::vector<uint8_t> FMarks;
  int32_t FMaxX = 0;
  int32_t FMinCell = 2147483647;
  int32_t FMaxCell = 0;
};
