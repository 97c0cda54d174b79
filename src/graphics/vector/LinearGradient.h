#pragma once
// A linear colour gradient for path drawing: stops along 0..1 turned into a
// table of 1025 colours (1024 steps) and a projection of bitmap points onto
// the line from P1 (entry 0) to P2 (entry 1024). Filled with stops,
// UpdateColors and SetPoints before a TRasterHelper draws with it; one thread
// at a time.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"

// A colour at a position from 0 to 1 (along a gradient or across a rectangle).
struct TGradientItem {
  float Pos = 0;
  TFColorA Color;
};

inline TGradientItem GradientItem(float Pos, const TFColorA& Color) { return {Pos, Color}; }

struct TGradientList {
  std::vector<TGradientItem> Items;  // the length is the capacity: 4 first, then doubling
  int32_t Count = 0;
};

class TLinearGradient : public TRefObject {
public:
  static constexpr int32_t TableSteps = 1024;

  TFColorA Colors[TableSteps + 1];
  TBasis Basis;
  TGradientList Stops;

  // Removes all stops; the table keeps its values.
  void Clear() { Stops.Count = 0; }
  // Inserts a stop keeping positions ascending (after stops of equal
  // position); returns its index.
  int32_t AddColor(float Pos, const TFColorA& Color);
  // Rebuilds the table from the stops, each stop's alpha multiplied by
  // AlphaFactor (rounded, limited to 0..255). Entries before the first and
  // after the last stop keep their values; with fewer than two stops all
  // entries get the first colour (CLA_BLACK without stops).
  void UpdateColors(float AlphaFactor);
  // Fills the entries from round(P1 x 1024) to round(P2 x 1024) from C1 to
  // C2; nothing when P2 lies before P1. Entries outside the table are left.
  void SetColorInterval(float P1, float P2, const TFColorA& C1, const TFColorA& C2);
  // The gradient runs from P1 to P2 in bitmap pixel coordinates.
  void SetPoints(const TFloatPoint& P1, const TFloatPoint& P2);
  // The table entry of the point's projection (entry 0 when P1 = P2).
  TFColorA GetColor(const TFloatPoint& P) const;
  // GetColor of the points (X, Y) for X from X1 to X2 into Out (X2 - X1 + 1
  // entries): the same entries, with the row's part computed once.
  void GetRowColors(int32_t Y, int32_t X1, int32_t X2, TFColorA* Out) const;
  // True when the gradient runs along Y only: every point of a row gets the
  // same entry, GetRowColor's.
  bool IsAlongY() const { return Basis.YAxis.Y == 0; }
  // The entry of the points of row Y when IsAlongY.
  TFColorA GetRowColor(int32_t Y) const;
};
