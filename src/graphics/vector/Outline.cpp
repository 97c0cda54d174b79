/*
 * Turns figures given as float points into a list of sloped edges in fixed point and orders them
 * by upper end. StartPoint opens a figure, AddPoint appends its edges, and SortItems closes the
 * last one and builds SortIndex while the edges stay in place. AddPoint does not check for an open
 * figure, so StartPoint must come first, also after SortItems.
 */
#include "graphics/vector/Outline.h"

#include <algorithm>
#include <cmath>


int32_t OutlineFixed(float C) {
  if (std::isnan(C)) return 0;
  if (C < -2147483648.0f) return -2147483647;
  if (C > 2147483648.0f) return 2147483647;
  const double V = std::nearbyint(double(C) * 16.0);
  if (V < -2147483647.0) return -2147483647;
  if (V > 2147483647.0) return 2147483647;
  return int32_t(V);
}

void TOutline::Reset() {
  Count = 0;
  FClosed = true;
}

int32_t TOutline::AllocItem() {
  if (Items.empty())
    Items.resize(16);
  else if (size_t(Count) >= Items.size())
    Items.resize(Items.size() * 2);
  return Count++;
}

void TOutline::StartPoint(const TFloatPoint& P) {
  if (!FClosed) AddPoint(FStart);
  FStart = P;
  FLast = {OutlineFixed(P.X), OutlineFixed(P.Y)};
  FClosed = false;
}

void TOutline::AddPoint(const TFloatPoint& P) {
  const TPoint Q{OutlineFixed(P.X), OutlineFixed(P.Y)};
  const int64_t DY = int64_t(Q.Y) - FLast.Y;
  if (DY != 0) {
    TOutlineItem& It = Items[size_t(AllocItem())];
    // Going up from (0, 32) to (16, 0) stores Pt = (16, 0), DY = -32 and Slope = -0.5; 32 units
    // down from Pt, X is back at 0.
    It.Pt = DY > 0 ? FLast : Q;
    It.DY = int32_t(DY > 2147483647 ? 2147483647 : DY < -2147483647 ? -2147483647 : DY);
    It.Slope = float(double(int64_t(Q.X) - FLast.X) / double(DY));
  }
  FLast = Q;
}

int32_t TOutline::CompareItems(int32_t I1, int32_t I2) const {
  if (I1 == I2) return 0;
  const int32_t A = SortIndex[size_t(I1)], B = SortIndex[size_t(I2)];
  const int64_t D = int64_t(Items[size_t(A)].Pt.Y) - Items[size_t(B)].Pt.Y;
  if (D != 0) return D < 0 ? -1 : 1;
  return A < B ? -1 : A > B ? 1 : 0;
}

void TOutline::ExchangeItems(int32_t I1, int32_t I2) { std::swap(SortIndex[size_t(I1)], SortIndex[size_t(I2)]); }

void TOutline::SortItems() {
  if (FClosed) return;
  // May add an edge, so it has to run before the arrays are sized by Count.
  AddPoint(FStart);
  // By upper end, then by index (the order of CompareItems): one 64-bit key
  // per item, the biased Y above the index, sorted as plain numbers.
  FSortKeys.resize(size_t(Count));
  // Flipping the sign bit makes negative Y sort first as unsigned: -1 becomes 0x7FFFFFFF and 0
  // becomes 0x80000000.
  for (int32_t I = 0; I < Count; ++I)
    FSortKeys[size_t(I)] = (uint64_t(uint32_t(Items[size_t(I)].Pt.Y) ^ 0x80000000u) << 32) | uint32_t(I);
  std::sort(FSortKeys.begin(), FSortKeys.end());
  SortIndex.resize(size_t(Count));
  for (int32_t I = 0; I < Count; ++I) SortIndex[size_t(I)] = int32_t(uint32_t(FSortKeys[size_t(I)]));
  FClosed = true;
}
