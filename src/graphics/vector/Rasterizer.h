#pragma once
// The scanline rasterizer: sweeps an outline's edges with an active edge list
// at 16 sub-scanlines and 16 sub-pixel columns per pixel, accumulates a
// coverage of 0 to 256 per pixel and hands each finished row, in runs of
// covered pixels, to the outline's OnScanLine. It draws nothing itself.
// A span's partly covered end cells are added as it is met; its whole cells
// in between are summed once per pixel row from two steps, so a sub-scanline
// costs the number of its edges, not of its pixels. The cells a row's spans
// touched are marked, and the row is read from mark to mark: between two
// marks every cell has the same coverage, which goes to the outline's OnSpan
// (when set and the stretch is long enough) as one value.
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
  struct TActiveEdge {
    double X0 = 0;
    double Slope = 0;
    int64_t Top = 0;
    int64_t End = 0;
    int32_t X = 0;    // the crossing at the current sub-row
    int32_t Dir = 0;  // +1 downwards, -1 upwards: the winding it adds
  };

  void AddActive(const TOutlineItem& Item);
  void AddSpans(int32_t Live);
  void DoCallback(int32_t Y);
  void SortActive(int32_t Inversions);

  TOutline* FOutline = nullptr;
  std::vector<TActiveEdge> FActive;
  int32_t FActiveCount = 0;
  int32_t FFillMask = -1;
  std::vector<uint16_t> FCoverage;
  // Per cell, the change of whole-cell coverage from the cell before: spans
  // add their inner cells here in two steps instead of cell by cell; zero
  // whenever no row is pending, like FCoverage.
  std::vector<int32_t> FInterior;
  // One bit per cell: the cells whose FCoverage or FInterior the pending row
  // changed. Zero whenever no row is pending.
  std::vector<uint64_t> FTouched;
  int32_t FMaxX = 0;
  int32_t FMinCell = 2147483647;
  int32_t FMaxCell = 0;
};
