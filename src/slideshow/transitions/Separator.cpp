/*
 * Cuts polygons into the cells of a strip or grid, interpolating position and value at the cuts.
 * Locate finds each point's place among the sorted cuts, AddPoint inserts the crossings on the way
 * from the previous point, and PutPoint stores points in the cells they touch. T2DSeparator does
 * this first by y into its own cells, then passes each row's piece to a TXSeparator that cuts it
 * by x. Finished polygons pile up in the row separators until Clear.
 */
#include "slideshow/transitions/Separator.h"

#include <algorithm>

namespace {

constexpr float SepLowSentinel = -3.4e38f;
constexpr float SepHighSentinel = 3.4e38f;

// Count, not the vector's size, marks what is in use, so storage survives a reset. A full cell
// grows by doubling, from 32 slots to 64.
void SepAppend(TCell& C, const TPointInfo& P) {
  if (size_t(C.Count) >= C.Points.size()) {
    size_t N = std::max<size_t>(C.Points.size(), 32);
    while (N <= size_t(C.Count)) N *= 2;
    C.Points.resize(N);
  }
  C.Points[size_t(C.Count++)] = P;
}

void SepEnd(TCell& C) {
  if (size_t(C.EndCount) >= C.Ends.size()) {
    size_t N = std::max<size_t>(C.Ends.size(), 8);
    while (N <= size_t(C.EndCount)) N *= 2;
    C.Ends.resize(N);
  }
  C.Ends[size_t(C.EndCount++)] = C.Count;
}

}  // namespace

// N cuts in ascending order enclose N - 1 cells, while Cuts holds N + 2 entries: cut j is at index
// j + 1, between the sentinels.
TXSeparator::TXSeparator(const std::vector<float>& ACuts) {
  Cuts.reserve(ACuts.size() + 2);
  Cuts.push_back(SepLowSentinel);
  Cuts.insert(Cuts.end(), ACuts.begin(), ACuts.end());
  Cuts.push_back(SepHighSentinel);
  CellCount = std::max<int32_t>(int32_t(ACuts.size()) - 1, 0);
  Cells.resize(size_t(CellCount));
}

void TXSeparator::ResetCells() {
  for (TCell& C : Cells) C.Count = C.EndCount = 0;
}

void TXSeparator::CloseCells() {
  for (TCell& C : Cells) {
    // A cell that gained no points since its last end gets no empty polygon.
    const int32_t Last = C.EndCount == 0 ? 0 : C.Ends[size_t(C.EndCount - 1)];
    if (C.Count > Last) SepEnd(C);
  }
}

void TXSeparator::AllocCells(int32_t N) {
  for (TCell& C : Cells) {
    C.Points.resize(size_t(std::max(N, 0)));
    // A polygon with area has at least three points, hence a third as many ends as points, plus
    // one.
    C.Ends.resize(size_t(std::max(N, 0) / 3 + 1));
  }
}

// Odd codes 2j + 1 mean on cut j, even codes 2j + 2 mean inside cell j. With cuts 0, 10, 20, x 5
// has code 2 and goes to cell 0, x 10 has code 3 and goes to cells 0 and 1, and x 25 has code 6
// and is dropped.
void TXSeparator::PutPoint() {
  if (LastCode & 1) {
    const int32_t K = (LastCode - 1) / 2;  // the cut the point lies on
    if (K - 1 >= 0 && K - 1 < CellCount) SepAppend(Cells[size_t(K - 1)], LastPoint);
    ++PutCount;
    if (K >= 0 && K < CellCount) SepAppend(Cells[size_t(K)], LastPoint);
  } else {
    const int32_t K = (LastCode - 2) / 2;
    if (LastCode >= 2 && K < CellCount) SepAppend(Cells[size_t(K)], LastPoint);
  }
  ++PutCount;
}

void TXSeparator::AddPoint(const TPointInfo& P, int32_t Code, bool Closing) {
  if (PutCount > 0 && Code != LastCode) {
    const int32_t Dir = Code > LastCode ? 1 : -1;
    // Start and End become the even codes between which the edge runs, so that a cut an endpoint
    // already lies on gives no second crossing.
    int32_t Start = (LastCode & 1) == 0 ? LastCode : LastCode + Dir;
    const int32_t End = (Code & 1) == 0 ? Code : Code - Dir;
    if (Start != End) {
      // From the end with the smaller coordinate, so that an edge shared by
      // two polygons gives the same crossings whichever way it is walked.
      const TPointInfo A = Dir == 1 ? LastPoint : P;
      // Both are copies because the loop overwrites LastPoint while A is still needed.
      const TPointInfo B = Dir == 1 ? P : LastPoint;
      const double Ac = ByY ? A.Point.Y : A.Point.X, Ao = ByY ? A.Point.X : A.Point.Y;
      const double Bc = ByY ? B.Point.Y : B.Point.X, Bo = ByY ? B.Point.X : B.Point.Y;
      const double D = Bc - Ac;
      const double F = D > 0 ? 1 / D : D;
      const double S = (Bo - Ao) * F, T = (double(B.Value) - A.Value) * F;
      // From code 2 to code 6 this crosses cuts 1 and 2 (codes 3 and 5). The coordinate is taken
      // from Cuts itself, so pieces on both sides meet exactly.
      do {
        const int32_t C = Start + Dir;
        const double X = Cuts[size_t((C + 1) / 2)];
        const float Other = float(Ao + (X - Ac) * S);
        LastPoint.Point = ByY ? TFloatPoint{Other, float(X)} : TFloatPoint{float(X), Other};
        LastPoint.Value = float(A.Value + (X - Ac) * T);
        LastCode = C;
        PutPoint();
        Start = C + Dir;
      } while (Start != End);
    }
  }
  // The closing edge adds its crossings only; the first point is already stored.
  if (!Closing) {
    LastPoint = P;
    LastCode = Code;
    PutPoint();
  }
}

void TXSeparator::Locate(const TPointInfo* Points, int32_t First, int32_t Last) {
  PutCount = 0;
  int32_t J = CellCount / 2;
  // Cut j is Cuts[j + 1]; the sentinels stop both walks.
  const auto CutAt = [&](int32_t I) { return Cuts[size_t(I + 1)]; };
  int32_t FirstCode = 0;
  // J carries over from point to point, which keeps the search short for neighbouring points.
  for (int32_t K = First; K <= Last; ++K) {
    const float C = ByY ? Points[K].Point.Y : Points[K].Point.X;
    while (J > -1 && CutAt(J) > C) --J;
    while (J + 2 < int32_t(Cuts.size()) && CutAt(J + 1) < C) ++J;
    const int32_t Code = C == CutAt(J) ? 2 * J + 1 : (C == CutAt(J + 1) ? 2 * J + 3 : 2 * J + 2);
    AddPoint(Points[K], Code, false);
    if (K == First) FirstCode = Code;
  }
  if (Last >= First) AddPoint(Points[First], FirstCode, true);
}

void TXSeparator::SeparateX(const TPointInfo* Points, int32_t First, int32_t Last) {
  Locate(Points, First, Last);
  CloseCells();
}

T2DSeparator::T2DSeparator(const std::vector<float>& XCuts, const std::vector<float>& YCuts) : TXSeparator(YCuts) {
  ByY = true;
  Rows.reserve(size_t(CellCount));
  for (int32_t I = 0; I < CellCount; ++I) Rows.push_back(new TXSeparator(XCuts));
  XHigh = int32_t(XCuts.size()) - 1;
  YHigh = int32_t(YCuts.size()) - 1;
}

// A row's piece is a single polygon delimited by Count, without an entry in Ends. ResetCells must
// therefore follow each call, or the next polygon would be joined to this one.
void T2DSeparator::Separate(const TPointInfo* Points, int32_t First, int32_t Last) {
  Locate(Points, First, Last);
  for (int32_t R = 0; R < CellCount; ++R) {
    const TCell& C = Cells[size_t(R)];
    if (C.Count > 0) Rows[size_t(R)]->SeparateX(C.Points.data(), 0, C.Count - 1);
  }
  ResetCells();
}

TFloatPoint T2DSeparator::GetTopLeft(int32_t Col, int32_t Row) const {
  return {Rows[size_t(Row)]->Cuts[size_t(Col + 1)], Cuts[size_t(Row + 1)]};
}

// Separate leaves the separator's own cells empty, so just the rows need resetting.
void T2DSeparator::Clear() {
  for (TXSeparator* R : Rows) R->ResetCells();
}

void T2DSeparator::ForceCells(int32_t N) {
  for (TXSeparator* R : Rows) R->AllocCells(N);
}

void T2DSeparator::Dispose() {
  // The row separators are owned here and go before the base is disposed.
  for (TXSeparator*& R : Rows) TRefObject::Free(std::exchange(R, nullptr));
  Rows.clear();
  TXSeparator::Dispose();
}
