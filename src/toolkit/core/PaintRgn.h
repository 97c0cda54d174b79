#pragma once
// The paint region of a frame (one bounding rectangle, not a list) and the
// shared clip reference of the update pass.
//
// Frames whose effective clip is the same rectangle share one TClipRef, so
// most clip comparisons of the update pass are pointer comparisons.

#include <cstdint>

#include "base/BasicTypes.h"

struct TPaintRgn {
  TRect Rect = NullRect;

  // The null rectangle.
  void Clear() { Rect = NullRect; }
  // An empty R is ignored; an empty region becomes R; otherwise the region
  // grows to the bounding box of both.
  void AddRect(const TRect& R);
};

inline constexpr TPaintRgn EMPTYRGN{};

bool IsPaintRgnEmpty(const TPaintRgn& Rgn);
bool IsPaintRngIntersectRect(const TPaintRgn& Rgn, const TRect& R);
// Rgn becomes its intersection with R (EmptyRect when none); true when not
// empty.
bool PaintRngIntersectRect(TPaintRgn& Rgn, const TRect& R);
TPaintRgn ShiftRgn(const TPaintRgn& Rgn, const TPoint& P);
TRect ShiftRgnRect(const TPaintRgn& Rgn, const TPoint& P);

// One clip rectangle shared by the frames it applies to. The count starts
// at 0; every holder adds one and the object goes when a release brings it
// below 1. Not a TRefObject: the update pass makes and drops many.
class TClipRef {
public:
  explicit TClipRef(const TRect& R) : Rect(R) {}
  TRect Rect;
  int32_t Count = 0;

  // Equal rectangles or both empty; false for a nil reference.
  static bool IsEqualRect(const TClipRef* Ref, const TRect& R);
  static void AddRef(TClipRef* Ref) {
    if (Ref) ++Ref->Count;
  }
  static void Release(TClipRef* Ref) {
    if (Ref && --Ref->Count < 1) delete Ref;
  }
};

// Ref holds a new reference for a non-empty R, nil for an empty one; the
// previous reference is released.
void InitClipRef(TClipRef*& Ref, const TRect& R);
// Ref shares Other (nil allowed).
void SetClipRef(TClipRef*& Ref, TClipRef* Other);
