#pragma once
// Cutting convex polygons (triangles in practice) along a grid of cut lines
// so that every piece lies inside one cell. TXSeparator cuts along vertical
// lines x = c; T2DSeparator cuts into rows along y = r first and then each row
// with a TXSeparator of its own. The value carried with each point is
// interpolated linearly along every cut edge, like a third coordinate.
//
// A cell collects its pieces as point lists; polygon k of a cell runs from
// Ends[k - 1] (0 for k = 0) up to Ends[k], exclusive. A consumer draws each
// polygon as a fan (first point, previous point, current point).

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "slideshow/transitions/EffTile.h"

struct TCell {
  std::vector<TPointInfo> Points;  // capacity; the first Count are used
  int32_t Count = 0;
  std::vector<int32_t> Ends;  // one past each polygon's last point
  int32_t EndCount = 0;
};

class TXSeparator : public TRefObject {
public:
  // Cuts ascending; K cut values make K - 1 cells (none for fewer than two).
  explicit TXSeparator(const std::vector<float>& ACuts);

  std::vector<float> Cuts;  // the cut values between two sentinels
  std::vector<TCell> Cells;
  int32_t CellCount = 0;

  // Every cell's counts to 0; the storage stays.
  void ResetCells();
  // Closes in every cell the polygon made of the points put since the last close.
  void CloseCells();
  // Cuts the closed polygon Points[First..Last] and closes one polygon in
  // every cell it touched.
  void SeparateX(const TPointInfo* Points, int32_t First, int32_t Last);
  // Sizes every cell's storage to N points and N / 3 + 1 polygon ends.
  void AllocCells(int32_t N);

protected:
  // The coordinate across the cut lines: y for the rows of a T2DSeparator.
  bool ByY = false;
  TPointInfo LastPoint;
  int32_t LastCode = 0;
  int32_t PutCount = 0;

  void PutPoint();
  void AddPoint(const TPointInfo& P, int32_t Code, bool Closing);
  // Walks Points[First..Last] through AddPoint (closing edge included).
  void Locate(const TPointInfo* Points, int32_t First, int32_t Last);
};

class T2DSeparator : public TXSeparator {
public:
  T2DSeparator(const std::vector<float>& XCuts, const std::vector<float>& YCuts);

  std::vector<TXSeparator*> Rows;  // owned, one per row
  int32_t XHigh = 0, YHigh = 0;

  // Cuts one closed polygon into the cells; the cells keep accumulating
  // polygons until Clear.
  void Separate(const TPointInfo* Points, int32_t First, int32_t Last);
  // The cell of column Col in row Row (both within the grid).
  const TCell& GetCell(int32_t Col, int32_t Row) const { return Rows[size_t(Row)]->Cells[size_t(Col)]; }
  TFloatPoint GetTopLeft(int32_t Col, int32_t Row) const;
  void Clear();
  void ForceCells(int32_t N);
  int32_t ColCount() const { return Rows.empty() ? 0 : Rows[0]->CellCount; }

protected:
  void Dispose() override;
};
