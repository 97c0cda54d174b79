#include "graphics/vector/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/vector/Outline.h"

void TRasterizer::AddActive(const TOutlineItem& Item, int64_t Y) {
  if (size_t(FActiveCount) >= FActive.size()) FActive.resize(FActive.empty() ? 16 : FActive.size() * 2);
  TActiveEdge& A = FActive[size_t(FActiveCount++)];
  A.X0 = double(Item.Pt.X);
  A.Slope = double(Item.Slope);
  A.Top = Item.Pt.Y;
  A.End = int64_t(Item.Pt.Y) + std::abs(int64_t(Item.DY));
  A.X = 0;
  A.Dir = Item.DY < 0 ? -1 : 1;
  A.Stepped = A.End - A.Top <= (int64_t(1) << 28);
  A.Off = (double(Y - A.Top) + 0.5) * A.Slope;
}

namespace {
// nearbyint without a library call: adding and taking away 1.5 x 2^52 leaves
// the integer nearest to T (ties to even, the default rounding mode, as
// nearbyint rounds) while T is well inside the double's integer range.
inline double RasterRound(double T) {
  constexpr double Shift = 6755399441055744.0;
  if (std::fabs(T) < 2251799813685248.0) return (T + Shift) - Shift;
  return std::nearbyint(T);
}
}  // namespace

// The crossings of one sub-row, sorted by X, walked left to right: the
// winding after each decides whether the stretch up to the next is inside
// (nonzero: any winding; even-odd: an odd one). Stops at the right edge.
void TRasterizer::AddSpans(int32_t Live, int32_t Weight) {
  const TActiveEdge* Edges = FActive.data();
  uint16_t* Cov = FCoverage.data();
  int32_t* Steps = FInterior.data();
  uint8_t* Marks = FMarks.data();
  const int32_t MaxX = FMaxX, FillMask = FFillMask, Whole = 16 * Weight;
  int32_t CurX = 0, Winding = 0, OpenDir = 0;
  int32_t MinCell = FMinCell, MaxCell = FMaxCell;
  for (int32_t I = 0; I < Live; ++I) {
    const int32_t Dir = Edges[I].Dir;
    const int32_t XI = Edges[I].X;
    const int32_t XL = XI < MaxX ? XI : MaxX;
    if (Winding == 0) OpenDir = Dir;
    if (XL > CurX) {
      if (((Winding * OpenDir) & FillMask) >= 1) {
        const int32_t C0 = CurX >> 4;
        const int32_t C1 = (XL - 1) >> 4;
        if (C0 < MinCell) MinCell = C0;
        if (C1 > MaxCell) MaxCell = C1;
        Marks[C0] = 1;
        if (C0 == C1) {
          Cov[C0] = uint16_t(Cov[C0] + (XL - CurX) * Weight);
        } else {
          Cov[C0] = uint16_t(Cov[C0] + (16 - (CurX & 15)) * Weight);
          int32_t End = (((XL - 1) & 15) + 1) * Weight;
          Marks[C1] = 1;
          // The whole cells between the two ends: the sum rises after C0
          // and falls after C1, and C1's own value makes up for the rise
          // (the sums are taken once per pixel row, in DoCallback; a cell's
          // value may wrap below zero until then).
          if (C1 > C0 + 1) {
            Steps[C0] += Whole;
            Steps[C1] -= Whole;
            End -= Whole;
          }
          Cov[C1] = uint16_t(Cov[C1] + End);
        }
      }
      CurX = XL;
    }
    Winding += Dir;
    if (XI >= MaxX) break;
  }
  FMinCell = MinCell;
  FMaxCell = MaxCell;
}

namespace {
// The first non-zero byte of Marks from I on, or Last + 1 when there is none
// up to Last; Marks has MarkPadding zero bytes after the last cell.
constexpr size_t MarkPadding = 16;
inline int32_t NextMark(const uint8_t* Marks, int32_t I, int32_t Last) {
  int32_t T = I;
#if defined(__SSE2__)
  const __m128i Zero = _mm_setzero_si128();
  for (;;) {
    const int32_t Hits =
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Marks + T)), Zero)) ^ 0xFFFF;
    if (Hits != 0) {
      T += __builtin_ctz(uint32_t(Hits));
      break;
    }
    T += 16;
    if (T > Last) break;
  }
#else
  for (;;) {
    uint64_t Eight;
    std::memcpy(&Eight, Marks + T, 8);
    if (Eight != 0) {
      T += __builtin_ctzll(Eight) >> 3;
      break;
    }
    T += 8;
    if (T > Last) break;
  }
#endif
  return T > Last ? Last + 1 : T;
}
}  // namespace

// The row's cells from one marked cell to the next: a marked cell takes its
// own coverage plus the whole-cell steps summed before it; the unmarked cells
// between two marked ones all have the sum alone. Runs of non-zero coverage
// are handed over as they end and then cleared; with OnSpan, a long stretch
// of unmarked covered cells goes there as one value instead.
void TRasterizer::DoCallback(int32_t Y) {
  uint16_t* Cov = FCoverage.data();
  int32_t* Steps = FInterior.data();
  uint8_t* Marks = FMarks.data();
  const int32_t Last = FMaxCell, Row = Y >> 4;
  const bool Spans = bool(FOutline->OnSpan);
  int32_t Sum = 0, RunStart = -1;
  auto EndRun = [&](int32_t End) {
    FOutline->OnScanLine(FOutline, Row, RunStart, End, Cov);
    std::fill(Cov + RunStart, Cov + End + 1, uint16_t(0));
    RunStart = -1;
  };
  int32_t I = FMinCell;
  while (I <= Last) {
    // T: the next marked cell from I on (Last + 1 when there is none).
    int32_t T = NextMark(Marks, I, Last);
    if (T > I) {
      if (Sum == 0) {
        if (RunStart >= 0) EndRun(I - 1);
      } else if (Spans && T - I >= MinSpan) {
        if (RunStart >= 0) EndRun(I - 1);
        FOutline->OnSpan(FOutline, Row, I, T - 1, uint32_t(Sum));
      } else {
        std::fill(Cov + I, Cov + T, uint16_t(Sum));
        if (RunStart < 0) RunStart = I;
      }
      if (T > Last) break;
    }
    Marks[T] = 0;
    const uint16_t V = uint16_t(Cov[T] + Sum);
    Sum += Steps[T];
    Steps[T] = 0;
    Cov[T] = V;
    if (V != 0) {
      if (RunStart < 0) RunStart = T;
    } else if (RunStart >= 0) {
      EndRun(T - 1);
    }
    I = T + 1;
  }
  if (RunStart >= 0) EndRun(Last);
  FMinCell = 2147483647;
  FMaxCell = 0;
}

// Crossings keep their order from one sub-row to the next except where edges
// cross or begin: a few inversions take one insertion pass, many a full sort.
// The order of crossings at one X does not matter (the stretch between them
// is empty and the winding after them is the same).
void TRasterizer::SortActive(int32_t Inversions) {
  TActiveEdge* E = FActive.data();
  if (Inversions > 8) {
    std::sort(E, E + FActiveCount, [](const TActiveEdge& A, const TActiveEdge& B) { return A.X < B.X; });
    return;
  }
  for (int32_t I = 1; I < FActiveCount; ++I) {
    if (E[I - 1].X <= E[I].X) continue;
    const TActiveEdge K = E[I];
    int32_t J = I - 1;
    while (J >= 0 && E[J].X > K.X) {
      E[J + 1] = E[J];
      --J;
    }
    E[J + 1] = K;
  }
}

void TRasterizer::RasterizeOutline(TOutline* Outline, int32_t Width, int32_t Height) {
  if (!Outline || !Outline->OnScanLine || Outline->Count <= 0 || Width <= 0 || Height <= 0) return;
  Outline->SortItems();
  FOutline = Outline;
  FFillMask = Outline->EvenOdd ? 1 : -1;
  FActiveCount = 0;
  const int64_t Bottom = int64_t(Height) * 16;
  FMaxX = int32_t(int64_t(Width) * 16 > 2147483647 ? 2147483647 : int64_t(Width) * 16);
  if (FCoverage.empty()) {
    FCoverage.assign(size_t(Width), 0);
  } else if (FCoverage.size() < size_t(Width)) {
    size_t N = FCoverage.size();
    while (N < size_t(Width)) N *= 2;
    FCoverage.assign(N, 0);
  }
  if (FInterior.size() != FCoverage.size()) FInterior.assign(FCoverage.size(), 0);
  if (FMarks.size() != FCoverage.size() + MarkPadding) FMarks.assign(FCoverage.size() + MarkPadding, 0);
  FMinCell = 2147483647;
  FMaxCell = 0;

  const TOutlineItem* Items = Outline->Items.data();
  const int32_t* Order = Outline->SortIndex.data();
  const int32_t Count = Outline->Count;
  int32_t Next = 0;
  int64_t NextTop = Items[Order[0]].Pt.Y;
  int64_t Y = NextTop > 0 ? NextTop : 0;
  for (;;) {
    if (Y >= Bottom) return;
    while (Next < Count && NextTop <= Y) {
      AddActive(Items[Order[Next]], Y);
      ++Next;
      NextTop = Next < Count ? Items[Order[Next]].Pt.Y : 2147483647;
    }
    // A pixel row where no edge begins and every edge that crosses it is
    // vertical from its top to its bottom: its 16 sub-rows are alike, and
    // one of them counts for all.
    int32_t Weight = 1;
    if ((Y & 15) == 0 && NextTop >= Y + 16) {
      Weight = 16;
      for (int32_t I = 0; I < FActiveCount; ++I) {
        const TActiveEdge& E = FActive[size_t(I)];
        if (Y < E.End && (E.Slope != 0 || E.End < Y + 16)) {
          Weight = 1;
          break;
        }
      }
    }
    int32_t Live = 0;
    int32_t Inversions = 0;
    int64_t RunMax = -2147483647;
    TActiveEdge* Act = FActive.data();
    for (int32_t I = 0; I < FActiveCount; ++I) {
      TActiveEdge& E = Act[I];
      if (Y >= E.End) continue;
      double Off = E.Off;
      if (E.Stepped)
        E.Off = Off + E.Slope * Weight;
      else
        Off = (double(Y - E.Top) + 0.5) * E.Slope;
      double XD = E.X0 + RasterRound(Off);
      if (!(XD >= -2147483647.0)) XD = -2147483647.0;
      if (XD > 2147483647.0) XD = 2147483647.0;
      const int32_t X = int32_t(XD);
      if (X < RunMax) ++Inversions;
      if (X > RunMax) RunMax = X;
      if (Live != I) Act[Live] = E;
      Act[Live].X = X;
      ++Live;
    }
    FActiveCount = Live;
    if (Live > 0) {
      if (Inversions > 0) SortActive(Inversions);
      AddSpans(Live, Weight);
      Y += Weight - 1;
    } else if (Next >= Count) {
      break;
    } else if (FMaxCell < FMinCell && NextTop > Y + 1) {
      // Nothing active and nothing pending: go straight to the next edge.
      Y = NextTop;
      continue;
    }
    ++Y;
    if ((Y & 15) == 0 && FMaxCell >= FMinCell) DoCallback(int32_t(Y - 1));
  }
  if (FMaxCell >= FMinCell) DoCallback(int32_t(Y));
}
