/*
 * Keeps a tree of frames and brings it to the screen in two passes. Setters only raise flags, and
 * SendChanged marks the path up to the root and tells the device. Update then walks the marked
 * branches, works out positions, clips and paint regions, and invalidates old and new places.
 * Paint walks the tree separately and lets the handlers draw. ClipRef shows that a frame has a
 * place: while it is null, a move or clip change sends no notice and waits for the pass that
 * places the frame.
 */
#include "toolkit/core/DrawFrame.h"

#include <algorithm>

#include "platform/forms/DrawSurface.h"
#include "toolkit/core/FrameDevice.h"
#include "toolkit/core/FrameHandler.h"

namespace {

TPoint AddPoints(const TPoint& A, const TPoint& B) { return {A.X + B.X, A.Y + B.Y}; }

// Index must equal the position in Children, since InsertAfter, InsertBefore and Dispose rely on
// it; each insertion or removal renumbers from the changed place on.
void Renumber(std::vector<TDrawFrame*>& L, size_t From) {
  for (size_t I = From; I < L.size(); ++I) L[I]->Index = int32_t(I);
}

}  // namespace

// One context is passed by reference down the whole recursion; a frame alters it for its children
// and puts the saved copy back before returning.
struct TDrawFrame::TUpdateContext {
  TClipRef* Clip = nullptr;  // not counted: the frame that set it holds it
  TPoint Origin;
};

// ---- Structure ------------------------------------------------------------------------

TDrawFrame* TDrawFrame::Insert(int32_t AIndex) {
  // An index equal to ChildCount() appends; anything beyond it, or negative, makes no frame.
  if (AIndex < 0 || AIndex > ChildCount()) return nullptr;
  auto* F = new TDrawFrame;
  F->Device = Device;
  F->Parent = this;
  F->Flags.Include(dff_Visible);
  Children.insert(Children.begin() + AIndex, F);
  Renumber(Children, size_t(AIndex));
  return F;
}

TDrawFrame* TDrawFrame::InsertAfter(TDrawFrame* Frame) {
  // With null or a frame of another parent the new frame goes last; InsertBefore puts it first in
  // that case.
  return Insert(Frame && Frame->Parent == this ? Frame->Index + 1 : ChildCount());
}

TDrawFrame* TDrawFrame::InsertBefore(TDrawFrame* Frame) {
  return Insert(Frame && Frame->Parent == this ? Frame->Index : 0);
}

TDrawFrame* TDrawFrame::Delete(int32_t AIndex) {
  TDrawFrame* F = GetChild(AIndex);
  if (!F) return nullptr;
  Children.erase(Children.begin() + AIndex);
  Renumber(Children, size_t(AIndex));
  // The frame is detached but not freed: the caller gets it with its Device, Handler and children
  // still set.
  F->Parent = nullptr;
  F->Index = 0;
  return F;
}

void TDrawFrame::ClearChildren(bool) {
  std::vector<TDrawFrame*> Old;
  // The list is emptied first, so a handler called back below finds no children here, and with
  // Parent null a child's Dispose does not search this list.
  Old.swap(Children);
  for (TDrawFrame* C : Old) {
    C->Parent = nullptr;
    if (C->Handler) C->Handler->SetFrame(nullptr);
    C->ClearChildren(true);
    // Must come before Device is cleared, because the child's own Dispose can no longer reach the
    // device to drop these pointers.
    if (C->Device && C->Device->Hover == C) C->Device->Hover = nullptr;
    if (C->Device && C->Device->Pressed == C) C->Device->Pressed = nullptr;
    C->Device = nullptr;
    C->Free();
  }
}

void TDrawFrame::Clear() { ClearChildren(true); }

void TDrawFrame::Dispose() {
  if (Device && Device->Hover == this) Device->Hover = nullptr;
  if (Device && Device->Pressed == this) Device->Pressed = nullptr;
  if (Parent) {
    auto& L = Parent->Children;
    if (Index >= 0 && size_t(Index) < L.size() && L[size_t(Index)] == this) {
      L.erase(L.begin() + Index);
      Renumber(L, size_t(Index));
    }
    Parent = nullptr;
  }
  if (TFrameHandler* H = Handler) {
    if (Device) Device->RemoveAnimateHandler(H);
    // Invalidate needs ClipRef and the flags, so the old place is reported before both are dropped
    // below.
    Invalidate();
    H->Frame = nullptr;
    Handler = nullptr;
  }
  Flags.Bits = 0;
  TClipRef::Release(ClipRef);
  ClipRef = nullptr;
  ClearChildren(true);
  TRefObject::Dispose();
}

// ---- Marking changes ------------------------------------------------------------------

void TDrawFrame::SendChanged() {
  for (TDrawFrame* F = this; F; F = F->Parent) {
    // A marked frame is taken to have marked ancestors, so the climb ends at the first one found.
    if (F->Flags.Has(dff_Changed)) return;
    F->Flags.Include(dff_Changed);
  }
  // The region is empty because the affected pixels are only worked out in the update pass, which
  // reports them itself.
  if (Device) Device->InvalidateRgn(EMPTYRGN);
}

void TDrawFrame::Refresh() {
  if (Flags.Has(dff_Refreshed)) return;
  Flags.Include(dff_Refreshed);
  SendChanged();
}

void TDrawFrame::SetVisible(bool Value) {
  if (Flags.Has(dff_Visible) == Value) return;
  Flags.Set(dff_Visible, Value);
  // Under a parent that has no place the child cannot be showing; the new flag is read when the
  // parent is laid out.
  if (Parent && !Parent->ClipRef) return;
  SendChanged();
}

void TDrawFrame::SetOrigin(int32_t X, int32_t Y) {
  if (Origin.X == X && Origin.Y == Y) return;
  if (Handler) Handler->DoBeforeSetOrigin();
  Origin = {X, Y};
  // Set even when the frame has no place, so that the next pass that reaches it knows of the move.
  Flags.Include(dff_Moved);
  if (ClipRef) SendChanged();
  if (Handler) Handler->DoAfterSetOrigin();
}

void TDrawFrame::SetClip(const TRect& R, bool Clipped) {
  if (Clipped) {
    const bool Same = IsEqualRects(R, ClipRect);
    if (Same && GetClipped()) return;
    if (!Same) ClipRect = R;
    Flags.Include(dff_Clipped);
  } else {
    // The rectangle is stored even while clipping is off, so a later SetClipped(true) can use it.
    ClipRect = R;
    if (!GetClipped()) return;
    Flags.Exclude(dff_Clipped);
  }
  if (ClipRef) SendChanged();
}

void TDrawFrame::SetClipped(bool Value) {
  if (GetClipped() != Value) SetClip(ClipRect, Value);
}

void TDrawFrame::SetClipRect(const TRect& R) { SetClip(R, GetClipped()); }

void TDrawFrame::Invalidate() {
  if (!Device || !ClipRef || !Flags.Has(dff_RgnIn)) return;
  const TRect S = ShiftRgnRect(PaintRgn, AbsPos);
  // Both flags together mean the region is cut by the clip, so only the visible part is reported.
  if (Flags.Has(dff_RgnOut)) {
    TRect V;
    if (IntersectRect(V, S, ClipRef->Rect)) Device->InvalidateRgn({V});
  } else {
    Device->InvalidateRgn({S});
  }
}

// ---- Update pass ----------------------------------------------------------------------

void TDrawFrame::UpdateInOut() {
  // Sorts the paint region against the clip. A region from 0 to 100 under a clip from 50 to 200
  // sets both flags and invalidates 50 to 100; one wholly inside sets only dff_RgnIn, one wholly
  // outside only dff_RgnOut, and an empty one neither.
  const bool WasIn = Flags.Has(dff_RgnIn);
  Flags.Exclude(dff_RgnIn);
  Flags.Exclude(dff_RgnOut);
  if (ClipRef && !IsPaintRgnEmpty(PaintRgn)) {
    const TRect S = ShiftRgnRect(PaintRgn, AbsPos);
    TRect V;
    if (!IntersectRect(V, S, ClipRef->Rect)) {
      Flags.Include(dff_RgnOut);
    } else {
      Flags.Include(dff_RgnIn);
      if (!(V == S)) Flags.Include(dff_RgnOut);
      if (Device) Device->InvalidateRgn({V});
    }
  }
  // The handler hears only of a change between showing and not showing, not of each pass.
  if (Flags.Has(dff_RgnIn) != WasIn) TFrameHandler::PerformVisibilityChage(Handler, Flags.Has(dff_RgnIn));
}

void TDrawFrame::ResetHidden() {
  if (ClipRef) {
    // Reports the old place while ClipRef, AbsPos and the flags still describe it.
    Invalidate();
    TClipRef::Release(ClipRef);
    ClipRef = nullptr;
  } else if (!Flags.Has(dff_Changed)) {
    // No clip and no pending mark: the walk stops here and leaves the children as they are.
    return;
  }
  const bool WasIn = Flags.Has(dff_RgnIn);
  Flags.Exclude(dff_Changed);
  Flags.Exclude(dff_RgnIn);
  Flags.Exclude(dff_RgnOut);
  if (WasIn) TFrameHandler::PerformVisibilityChage(Handler, false);
  for (size_t I = 0; I < Children.size(); ++I) Children[I]->ResetHidden();
}

void TDrawFrame::ResetPaintRgn() {
  PaintRgn = EMPTYRGN;
  const bool WasIn = Flags.Has(dff_RgnIn);
  Flags.Exclude(dff_RgnIn);
  Flags.Exclude(dff_RgnOut);
  if (WasIn) TFrameHandler::PerformVisibilityChage(Handler, false);
}

void TDrawFrame::Update(const TPoint& P, const TRect& R) {
  TClipRef* C = nullptr;
  // Keeping the clip object when the rectangle is unchanged lets the pointer comparisons in
  // UpdateFrame recognise it.
  if (!IsRectEmpty(R) && TClipRef::IsEqualRect(ClipRef, R)) {
    C = ClipRef;
    TClipRef::AddRef(C);
  } else {
    InitClipRef(C, R);
  }
  if (!C) {
    ResetHidden();
    return;
  }
  // P is where the parent's client area starts; UpdateFrame adds the frame's own Origin to it.
  TUpdateContext Ctx{C, P};
  UpdateFrame(Ctx, true);
  TClipRef::Release(C);
}

void TDrawFrame::UpdateFrame(TUpdateContext& C, bool Forced) {
  if (!GetVisible()) {
    ResetHidden();
    return;
  }
  const TUpdateContext Saved = C;
  C.Origin = AddPoints(C.Origin, Origin);
  TClipRef* Own = nullptr;  // a clip made for this frame, held for the pass
  if (GetClipped()) {
    TRect R = ClipRect;
    // ClipRect is in the frame's own coordinates. A rectangle from 0 to 100 at origin 40 becomes
    // 40 to 140, and a parent clip ending at 120 leaves 40 to 120.
    OffsetRect(R, C.Origin.X, C.Origin.Y);
    if (!IntersectRect(R, R, C.Clip->Rect)) {
      ResetHidden();
      C = Saved;
      return;
    }
    if (!IsEqualRects(R, C.Clip->Rect)) {
      if (TClipRef::IsEqualRect(ClipRef, R)) {
        Own = ClipRef;
        TClipRef::AddRef(Own);
      } else {
        InitClipRef(Own, R);
      }
      C.Clip = Own;
    }
  }
  // Narrows Forced to a real change of absolute position. If the parent goes from 100 to 110 while
  // this frame's origin goes from 20 to 10, the sum stays 120 and nothing is forced from here on
  // down.
  Forced = (Forced || Flags.Has(dff_Moved)) && !(AbsPos == C.Origin);
  const bool ChangedPlace = Forced || (ClipRef != C.Clip && !TClipRef::IsEqualRect(ClipRef, C.Clip->Rect));
  if (Flags.Has(dff_Refreshed)) {
    // The order matters: Invalidate reports the old place from the old AbsPos, ClipRef and
    // PaintRgn, and only then are the new values stored and reported by UpdateInOut.
    Invalidate();
    AbsPos = C.Origin;
    SetClipRef(ClipRef, C.Clip);
    if (Handler) {
      PaintRgn.Clear();
      Handler->DoRefresh(PaintRgn);
      UpdateInOut();
    }
  } else if (ChangedPlace) {
    Invalidate();
    AbsPos = C.Origin;
    SetClipRef(ClipRef, C.Clip);
    UpdateInOut();
  } else if (ClipRef != C.Clip) {
    SetClipRef(ClipRef, C.Clip);  // an equal rectangle: share it
  }
  // An unmarked frame that kept its place and clip ends the walk here, so untouched branches cost
  // nothing.
  if (ChangedPlace || Flags.Has(dff_Changed)) {
    // Children the handler places wholly outside the clip are hidden as a
    // clipped frame is: no place, no paint region.
    size_t First = 0, Last = Children.size();
    bool Ranged = false;
    if (Handler && !Children.empty()) {
      TRect Own = C.Clip->Rect;
      // The handler is asked in its own coordinates, so the clip is shifted back by the frame's
      // absolute origin.
      OffsetRect(Own, -C.Origin.X, -C.Origin.Y);
      int32_t F = 0, L = 0;
      if (Handler->GetChildrenInRect(Own, F, L)) {
        First = size_t(std::clamp<int32_t>(F, 0, int32_t(Children.size())));
        // Clamping against First turns a reversed range into an empty one, in which case the loop
        // hides all children.
        Last = size_t(std::clamp<int32_t>(L, int32_t(First), int32_t(Children.size())));
        Ranged = true;
      }
    }
    for (size_t I = 0; I < Children.size(); ++I) {
      TDrawFrame* Child = Children[I];
      // A child left out of an earlier range has no place, so its moves
      // marked nothing: it is laid out as soon as it is named again.
      if (I < First || I >= Last)
        Child->ResetHidden();
      else if (ChangedPlace || Child->Flags.Has(dff_Changed) || (Ranged && !Child->ClipRef))
        Child->UpdateFrame(C, Forced);
    }
  }
  // Cleared only at the end, because the tests above and the choice of children still read them.
  Flags.Exclude(dff_Changed);
  Flags.Exclude(dff_Refreshed);
  Flags.Exclude(dff_Moved);
  TClipRef::Release(Own);
  C = Saved;
}

// ---- Paint pass -----------------------------------------------------------------------

namespace {

// Puts the surface's origin and clip back however the frame's paint ends.
struct TSurfaceStateSaver {
  explicit TSurfaceStateSaver(TDrawSurfaceEx* S) : Surface(S), Origin(S->Origin), Clip(S->ClipRect) {}
  ~TSurfaceStateSaver() {
    Surface->Origin = Origin;
    Surface->ClipRect = Clip;
  }
  TDrawSurfaceEx* Surface;
  TPoint Origin;
  TRect Clip;
};

}  // namespace

// Positions come from the surface's origin plus each frame's Origin, not from AbsPos, so drawing
// starts from whatever origin the caller set.
void TDrawFrame::Paint(TDrawSurfaceEx* Surface) {
  if (!GetVisible() || (!Handler && Children.empty())) return;
  TSurfaceStateSaver Saver(Surface);
  const TPoint O = AddPoints(Saver.Origin, Origin);
  if (GetClipped()) {
    TRect C = ClipRect;
    OffsetRect(C, O.X, O.Y);
    if (!IntersectRect(C, C, Saver.Clip)) return;
    Surface->ClipRect = C;
  }
  Surface->Origin = O;
  size_t First = 0, Last = Children.size();
  if (Handler) {
    TPaintRgn R = PaintRgn;
    if (Flags.Has(dff_Refreshed)) {
      // A refresh is still pending, so the stored region may be stale. A fresh one is built in the
      // local copy; the flag and PaintRgn are left for the update pass.
      R = EMPTYRGN;
      Handler->DoRefresh(R);
    }
    if (Surface->IsRectVisible(R.Rect)) Handler->DoPaint(Surface);
    if (!Children.empty()) {
      TRect Own = Surface->ClipRect;
      OffsetRect(Own, -O.X, -O.Y);
      int32_t F = 0, L = 0;
      if (Handler->GetChildrenInRect(Own, F, L)) {
        First = size_t(std::clamp<int32_t>(F, 0, int32_t(Children.size())));
        Last = size_t(std::clamp<int32_t>(L, int32_t(First), int32_t(Children.size())));
      }
    }
  }
  // Children draw after the handler and in index order, so a higher index lies over a lower one.
  for (size_t I = First; I < Last; ++I) Children[I]->Paint(Surface);
}

// ---- Mouse and positions -------------------------------------------------------------

void TDrawFrame::UpdateMouse() {
  if (Device) Device->UpdateMouse(GetRoot());
}

void TDrawFrame::PerformMouse(TMouseData* MouseData) {
  if (Handler) Handler->DoMouse(MouseData);
}

void TDrawFrame::PerformMouseLeave() {
  if (Handler) Handler->DoMouseLeave();
}

TDrawFrame* TDrawFrame::GetRoot() {
  TDrawFrame* F = this;
  while (F->Parent) F = F->Parent;
  return F;
}

TPoint TDrawFrame::GetAbsolutePos() {
  TDrawFrame* Root = GetRoot();
  TPoint P = Device ? Device->GetAbsolutePos(Root) : NullPoint;
  // The loop starts at this frame and includes the root's own Origin, on top of what the device
  // returned for the root.
  for (TDrawFrame* F = this; F; F = F->Parent) P = AddPoints(P, F->Origin);
  return P;
}

TPoint TDrawFrame::ClientToAbsolute(const TPoint& P) { return AddPoints(GetAbsolutePos(), P); }

TPoint TDrawFrame::AbsoluteToClient(const TPoint& P) {
  const TPoint O = ClientToAbsolute(NullPoint);
  return {P.X - O.X, P.Y - O.Y};
}

TTextElement* TDrawFrame::AllocText(const String& Text, int32_t Start, int32_t Count, const TFontParams& Font,
                                    TRunDirectionOverride Direction) {
  return Device ? Device->AllocText(Text, Start, Count, Font, Direction) : nullptr;
}

TFontSize TDrawFrame::GetFontSize(const TFontParams& Font) {
  return Device ? Device->GetFontSize(Font) : NULLFONTSIZE;
}

TFontSize TDrawFrame::GetFontSizeEx(const TFontParams& Font, float Scale) {
  if (!Device) return NULLFONTSIZE;
  if (Device->ScaleY > 0) {
    TFontParams F = Font;
    // Size 12 at Scale 144 on a device with ScaleY 96 is measured as size 18. The test above keeps
    // the division away from zero; in that case the font is measured unscaled.
    F.Size = Font.Size * Scale / Device->ScaleY;
    return GetFontSize(F);
  }
  return GetFontSize(Font);
}
