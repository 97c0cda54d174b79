#include "graphics/vector/Rasterizer.h"

#include <cmath>

#include "base/Sorter.h"
#include "graphics/vector/Outline.h"

void TRasterizer::AddActive(int32_t Item) {
  if (size_t(FActiveCount) >= FActiveItem.size()) {
    const size_t N = FActiveItem.empty() ? 16 : FActiveItem.size() * 2;
    FActiveItem.resize(N);
    FActiveX.resize(N);
  }
  FActiveItem[size_t(FActiveCount)] = Item;
  FActiveX[size_t(FActiveCount)] = 0;
  ++FActiveCount;
}

bool TRasterizer::AddX(int32_t X, int32_t Dir, int32_t& OpenDir) {
  const int32_t XL = X < FMaxX ? X : FMaxX;
  if (FWinding == 0) OpenDir = Dir;
  if (XL > FCurX && ((FWinding * OpenDir) & FFillMask) >= 1) {
    const int32_t C0 = FCurX >> 4;
    const int32_t C1 = (XL - 1) >> 4;
    if (C0 < FMinCell) FMinCell = C0;
    if (C1 > FMaxCell) FMaxCell = C1;
    uint16_t* Cov = FCoverage.data();
    if (C0 == C1) {
      Cov[C0] = uint16_t(Cov[C0] + (XL - FCurX));
    } else {
      Cov[C0] = uint16_t(Cov[C0] + 16 - (FCurX & 15));
      Cov[C1] = uint16_t(Cov[C1] + ((XL - 1) & 15) + 1);
      // The whole cells between the two ends: one step up after C0 and one
      // down at C1, summed once per pixel row (DoCallback).
      if (C1 > C0 + 1) {
        FInterior[size_t(C0 + 1)] += 16;
        FInterior[size_t(C1)] -= 16;
      }
    }
  }
  if (XL > FCurX) FCurX = XL;
  FWinding += Dir;
  return X < FMaxX;
}

void TRasterizer::DoCallback(int32_t Y) {
  uint16_t* Cov = FCoverage.data();
  int32_t* Steps = FInterior.data();
  int32_t Sum = 0;
  for (int32_t I = FMinCell; I <= FMaxCell; ++I) {
    Sum += Steps[I];
    Steps[I] = 0;
    Cov[I] = uint16_t(Cov[I] + Sum);
  }
  int32_t C = FMinCell;
  while (C <= FMaxCell) {
    if (Cov[C] == 0) {
      ++C;
      continue;
    }
    const int32_t C0 = C;
    while (C < FMaxCell && Cov[C + 1] != 0) ++C;
    FOutline->OnScanLine(FOutline, Y >> 4, C0, C, Cov);
    for (int32_t I = C0; I <= C; ++I) Cov[I] = 0;
    ++C;
  }
  FMinCell = 2147483647;
  FMaxCell = 0;
}

void TRasterizer::SortActive(int32_t Inversions) {
  if (Inversions > 4) {
    QuickSort(SortMethods(
                  [this](int32_t A, int32_t B) {
                    const int64_t D = int64_t(FActiveX[size_t(A)]) - FActiveX[size_t(B)];
                    return D < 0 ? -1 : D > 0 ? 1 : 0;
                  },
                  [this](int32_t A, int32_t B) {
                    std::swap(FActiveX[size_t(A)], FActiveX[size_t(B)]);
                    std::swap(FActiveItem[size_t(A)], FActiveItem[size_t(B)]);
                  }),
              0, FActiveCount - 1);
    return;
  }
  // A few inversions: one insertion pass puts them right.
  int32_t* X = FActiveX.data();
  int32_t* It = FActiveItem.data();
  for (int32_t I = 1; I < FActiveCount; ++I) {
    const int32_t KX = X[I], KI = It[I];
    int32_t J = I - 1;
    while (J >= 0 && X[J] > KX) {
      X[J + 1] = X[J];
      It[J + 1] = It[J];
      --J;
    }
    X[J + 1] = KX;
    It[J + 1] = KI;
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
      AddActive(Order[Next]);
      ++Next;
      NextTop = Next < Count ? Items[Order[Next]].Pt.Y : 2147483647;
    }
    int32_t Live = 0;
    int32_t Inversions = 0;
    int64_t RunMax = -2147483647;
    for (int32_t I = 0; I < FActiveCount; ++I) {
      const int32_t Idx = FActiveItem[size_t(I)];
      const TOutlineItem& E = Items[Idx];
      const int64_t Dy = Y - E.Pt.Y;
      if (Dy >= std::abs(int64_t(E.DY))) continue;
      double XD = double(E.Pt.X) + std::nearbyint((double(Dy) + 0.5) * double(E.Slope));
      if (!(XD >= -2147483647.0)) XD = -2147483647.0;
      if (XD > 2147483647.0) XD = 2147483647.0;
      const int32_t X = int32_t(XD);
      if (X < RunMax) ++Inversions;
      if (X > RunMax) RunMax = X;
      FActiveItem[size_t(Live)] = Idx;
      FActiveX[size_t(Live)] = X;
      ++Live;
    }
    FActiveCount = Live;
    if (Live > 0) {
      if (Inversions > 0) SortActive(Inversions);
      FCurX = 0;
      FWinding = 0;
      int32_t OpenDir = 0;
      for (int32_t I = 0; I < Live; ++I) {
        const int32_t Dir = Items[FActiveItem[size_t(I)]].DY < 0 ? -1 : 1;
        if (!AddX(FActiveX[size_t(I)], Dir, OpenDir)) break;
      }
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
