/*
 * Keeps a frame's dirty area as one growing rectangle and manages counted clip rectangles that
 * frames share.
 */
#include "toolkit/core/PaintRgn.h"

void TPaintRgn::AddRect(const TRect& R) {
  if (IsRectEmpty(R)) return;
  if (IsRectEmpty(Rect)) {
    Rect = R;
    return;
  }
  // The box may cover area in neither part: (0,0,10,10) with (20,20,30,30) gives (0,0,30,30).
  UnionRect(Rect, Rect, R);
}

bool IsPaintRgnEmpty(const TPaintRgn& Rgn) { return IsRectEmpty(Rgn.Rect); }

bool IsPaintRngIntersectRect(const TPaintRgn& Rgn, const TRect& R) { return IsIntersectRect(Rgn.Rect, R); }

bool PaintRngIntersectRect(TPaintRgn& Rgn, const TRect& R) { return IntersectRect(Rgn.Rect, Rgn.Rect, R); }

TPaintRgn ShiftRgn(const TPaintRgn& Rgn, const TPoint& P) { return {ShiftRgnRect(Rgn, P)}; }

TRect ShiftRgnRect(const TPaintRgn& Rgn, const TPoint& P) {
  TRect R = Rgn.Rect;
  OffsetRect(R, P.X, P.Y);
  return R;
}

bool TClipRef::IsEqualRect(const TClipRef* Ref, const TRect& R) { return Ref && IsEqualRects(Ref->Rect, R); }

void InitClipRef(TClipRef*& Ref, const TRect& R) {
  // Built before the release below, because R may refer to the rectangle inside the old Ref.
  TClipRef* New = nullptr;
  if (!IsRectEmpty(R)) {
    New = new TClipRef(R);
    New->Count = 1;
  }
  TClipRef::Release(Ref);
  Ref = New;
}

void SetClipRef(TClipRef*& Ref, TClipRef* Other) {
  if (Ref == Other) return;
  TClipRef::AddRef(Other);
  TClipRef::Release(Ref);
  Ref = Other;
}
