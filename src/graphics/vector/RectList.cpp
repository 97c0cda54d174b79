/*
 * Works on rectangle lists in which the first Count entries are in use and the vector's length is
 * only capacity, so the loops run to Count and never to Items.size(). Appending goes through
 * AddRect, which refuses empty rectangles. AppendRectToRgn settles the empty and single-rectangle
 * cases itself and leaves the rest to RegionInsert, which cuts a new rectangle around those
 * already listed and adds what remains.
 */
#include "graphics/vector/RectList.h"

#include <algorithm>

void RectMove(TRect& R, int32_t DX, int32_t DY) {
  R.Left = VcWrap::Add(R.Left, DX);
  R.Right = VcWrap::Add(R.Right, DX);
  R.Top = VcWrap::Add(R.Top, DY);
  R.Bottom = VcWrap::Add(R.Bottom, DY);
}

void InitRects(TRectList& L) {
  L.Count = 0;
  L.Items.clear();
  L.Items.shrink_to_fit();
}

void ClearRects(TRectList& L) { InitRects(L); }

int32_t AddRect(TRectList& L, const TRect& R) {
  if (IsRectEmpty(R)) return -1;
  if (size_t(L.Count) >= L.Items.size()) L.Items.resize(L.Items.empty() ? 4 : L.Items.size() * 2);
  L.Items[size_t(L.Count)] = R;
  return L.Count++;
}

TRect GetAroundRect(const TRectList& L) {
  if (L.Count < 1) return EmptyRect;
  TRect R = L.Items[0];
  for (int32_t I = 1; I < L.Count; ++I) {
    const TRect& E = L.Items[size_t(I)];
    R.Left = std::min(R.Left, E.Left);
    R.Top = std::min(R.Top, E.Top);
    R.Right = std::max(R.Right, E.Right);
    R.Bottom = std::max(R.Bottom, E.Bottom);
  }
  return R;
}

namespace {

TRect RegionIntersection(const TRect& A, const TRect& B) {
  return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
}

// Inserts the part of R not covered by rectangles Pos..N-1 (the list as it
// was before this append began).
void RegionInsert(TRectList& L, const TRect& R, int32_t Pos, int32_t N) {
  for (;;) {
    // Entries from N on were appended during this call. They need no test, because they are cut
    // from the same rectangle and are disjoint from the piece at hand.
    if (Pos >= N) {
      AddRect(L, R);
      return;
    }
    const TRect E = L.Items[size_t(Pos)];
    if (R.Left >= E.Left && R.Top >= E.Top && R.Right <= E.Right && R.Bottom <= E.Bottom) return;
    const TRect I = RegionIntersection(R, E);
    if (IsRectEmpty(I)) {
      ++Pos;
      continue;
    }
    // The strips above and below take R's full width, the ones left and right only the height of
    // the overlap, so the four never share a pixel. R (0,0,10,10) around E (4,4,6,6) gives
    // (0,0,10,4), (0,6,10,10), (0,4,4,6) and (6,4,10,6).
    const TRect Pieces[4] = {{R.Left, R.Top, R.Right, I.Top},
                             {R.Left, I.Bottom, R.Right, R.Bottom},
                             {R.Left, I.Top, I.Left, I.Bottom},
                             {I.Right, I.Top, R.Right, I.Bottom}};
    // Each piece lies outside E and the entries before it, so testing resumes at Pos + 1; the
    // recursion is therefore at most N levels deep.
    for (const TRect& P : Pieces)
      if (!IsRectEmpty(P)) RegionInsert(L, P, Pos + 1, N);
    return;
  }
}

}  // namespace

void AppendRectToRgn(TRectList& L, const TRect& R) {
  if (IsRectEmpty(R)) return;
  if (L.Count == 1) {
    const TRect E = L.Items[0];
    const TRect I = RegionIntersection(R, E);
    if (IsRectEmpty(I)) {
      AddRect(L, R);
      return;
    }
    if (I == R) return;
    if (I == E) {
      L.Items[0] = R;
      return;
    }
  }
  RegionInsert(L, R, 0, L.Count);
}

void AssignRectList(TRectList& Dst, const TRectList& Src) {
  // The array only grows here: a shorter Src leaves old rectangles behind Count, where they are
  // not in use.
  if (Dst.Items.size() < size_t(Src.Count)) Dst.Items.resize(size_t(Src.Count));
  Dst.Count = Src.Count;
  std::copy(Src.Items.begin(), Src.Items.begin() + Src.Count, Dst.Items.begin());
}

void RectsMove(TRectList& L, int32_t DX, int32_t DY) {
  for (int32_t I = 0; I < L.Count; ++I) RectMove(L.Items[size_t(I)], DX, DY);
}

bool PtInRectList(const TRectList& L, int32_t X, int32_t Y) {
  for (int32_t I = 0; I < L.Count; ++I)
    if (PtInRect(L.Items[size_t(I)], X, Y)) return true;
  return false;
}

TRectListWrapper::TRectListWrapper(const TRectList& AList) { AssignRectList(List, AList); }
