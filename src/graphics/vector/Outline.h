#pragma once
// A polygon outline for the scanline rasterizer: closed figures of straight
// edges kept in fixed point (1/16 pixel), with the fill rule and the row
// callback that receives the coverage.
//
// Figures are started with StartPoint and grown with AddPoint; a figure is
// closed implicitly (by the next StartPoint or by sorting), never by the
// caller. Coordinates become fixed point by x 16 rounded to nearest, saturated
// to the 32-bit range; NaN counts as 0.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/geometry/FloatTypes.h"

class TOutline;

// One edge: its upper end, its height (negative when it was added going up;
// the sign is its winding direction) and the change of X per unit of Y, all in
// 1/16 pixel.
struct TOutlineItem {
  TPoint Pt;
  int32_t DY = 0;
  float Slope = 0;
};

using TDynOutlineItemArray = std::vector<TOutlineItem>;

// A finished pixel row: columns X1..X2 (inclusive) of Coverage are non-zero,
// each the covered area of that pixel in 1/256. Coverage is indexed by column.
using TOnScanLine =
    std::function<void(TOutline* Outline, int32_t Y, int32_t X1, int32_t X2, const uint16_t* Coverage)>;
// Columns X1..X2 (inclusive) of row Y, every one covered by Coverage (1 to
// 256): a shape's inside handed over without a value per pixel.
using TOnSpan = std::function<void(TOutline* Outline, int32_t Y, int32_t X1, int32_t X2, uint32_t Coverage)>;

class TOutline : public TRefObject {
public:
  TOutline() = default;

  TDynOutlineItemArray Items;
  int32_t Count = 0;
  bool EvenOdd = false;  // true: even-odd rule; false: nonzero winding
  TOnScanLine OnScanLine;
  // Optional: when set, runs of at least TRasterizer::MinSpan pixels of one
  // coverage come here and the pixels around them through OnScanLine, in
  // order from left to right; the same coverage either way.
  TOnSpan OnSpan;
  std::vector<int32_t> SortIndex;  // item indexes by upper end, then by index

  // Count := 0 and closed; the arrays keep their capacity.
  void Reset();
  // Closes the open figure back to its start, then starts a figure at P.
  void StartPoint(const TFloatPoint& P);
  // The edge from the last point to P; a horizontal edge is not kept, but the
  // last point moves.
  void AddPoint(const TFloatPoint& P);
  // Reserves an item (16 first, then doubling) and returns its index.
  int32_t AllocItem();
  // Only with a figure open: closes it and fills SortIndex; afterwards closed.
  void SortItems();
  bool IsClosed() const { return FClosed; }

  int32_t CompareItems(int32_t I1, int32_t I2) const;
  void ExchangeItems(int32_t I1, int32_t I2);

private:
  bool FClosed = true;
  std::vector<uint64_t> FSortKeys;  // SortItems' scratch, kept for its capacity
  TFloatPoint FStart;
  TPoint FLast;
};

// The fixed-point form (x 16) of a coordinate.
int32_t OutlineFixed(float C);
