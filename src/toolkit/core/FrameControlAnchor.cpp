/*
 * Repositions a control when its parent is resized, either from stored edge distances or by
 * docking. The parent's size event leads to Reanchor for an unaligned control, or else to
 * RealignSiblings, which lays out the parent's docked children together. The control's own size
 * and origin events go the other way and refresh the stored distances. InRealign keeps the two
 * directions apart, so an anchor does not record its own placement of its control as new
 * distances.
 */
#include "toolkit/core/FrameControlAnchor.h"

#include <algorithm>
#include <vector>

#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameControl.h"

// The six sets all differ, which matters because SetAnchors ignores a call whose set equals the
// stored one. A side dock omits the opposite side: alLeft gives 1 + 2 + 8 = 11.
TControlAnchors DefaultAlignAnchors(TControlAlign Align) {
  switch (Align) {
    case alNone: return AnchorBit(akLeft) | AnchorBit(akTop);
    case alClient: return ALLANCHORS;
    case alLeft: return AnchorBit(akLeft) | AnchorBit(akTop) | AnchorBit(akBottom);
    case alTop: return AnchorBit(akLeft) | AnchorBit(akTop) | AnchorBit(akRight);
    case alRight: return AnchorBit(akTop) | AnchorBit(akRight) | AnchorBit(akBottom);
    case alBottom: return AnchorBit(akLeft) | AnchorBit(akRight) | AnchorBit(akBottom);
  }
  return 0;
}

TFrameControlAnchor* GetFrameControlAnchor(TFrameControl* Control, bool Create) {
  if (!Control) return nullptr;
  if (auto* A = Control->FindTag<TFrameControlAnchor>()) return A;
  return Create ? new TFrameControlAnchor(Control) : nullptr;
}

void SetControlAnchorsAlign(TFrameControl* Control, TControlAnchors Anchors, TControlAlign Align) {
  if (TFrameControlAnchor* A = GetFrameControlAnchor(Control, true)) A->SetAnchors(Anchors, Align);
}

void SetControlAlign(TFrameControl* Control, TControlAlign Align) {
  SetControlAnchorsAlign(Control, DefaultAlignAnchors(Align), Align);
}

TFrameControlAnchor::TFrameControlAnchor(TFrameControl* AControl) : Control(AControl) {
  Control->GetTags()->Add(this);
  if (Control->Parent) Control->Parent->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  Control->GetEvents()->AddEx({CTRL_EVENT_AFTER_ORIGIN, CTRL_EVENT_AFTER_SIZE}, this);
}

void TFrameControlAnchor::Dispose() {
  // Control is cleared first, so an event that still arrives returns at once. Events and Tags are
  // read directly because GetTags would create a missing list during disposal.
  if (TFrameControl* C = std::exchange(Control, nullptr))
    if (C->Events && C->Events->Tags) C->Events->Tags->Remove(this);
  TEventHandler::Dispose();
}

void TFrameControlAnchor::SetAnchors(TControlAnchors AAnchors, TControlAlign AAlign) {
  if (AAnchors == Anchors) return;
  Anchors = AAnchors;
  ResetDiff();
  Align = AAlign;
}

void TFrameControlAnchor::ResetDiff() {
  if (!Control) return;
  const TPoint O = Control->GetOrigin();
  Left = O.X;
  Top = O.Y;
  UpdateGaps();
}

void TFrameControlAnchor::UpdateGaps() {
  const TPoint O = Control->GetOrigin();
  if (TFrameControl* P = Control->Parent) {
    RightGap = P->Width - Control->Width - O.X;
    BottomGap = P->Height - Control->Height - O.Y;
  } else {
    RightGap = BottomGap = 0;
  }
}

int32_t TFrameControlAnchor::GetAlignedSize() const {
  if (!Control) return 0;
  return Align == alTop || Align == alBottom ? Control->Height : Control->Width;
}

void TFrameControlAnchor::EventProc(TRefObject* Sender, int32_t EventID, TRefObject*) {
  if (!Control) return;
  if (EventID == CTRL_EVENT_AFTER_SIZE && Control->Parent && Sender == Control->Parent) {
    // Placing the control raises events whose handlers may release it; the reference keeps it
    // alive until the pass is over.
    TRef<TFrameControl> Hold = HoldControl(Control);
    InRealign = true;
    try {
      if (Align != alNone)
        RealignSiblings();
      else
        Reanchor();
    } catch (...) {
      InRealign = false;
      throw;
    }
    InRealign = false;
  } else if (Sender == Control && !InRealign) {
    // A resize leaves the origin alone, so the gaps are enough; a move also needs Left and Top.
    if (EventID == CTRL_EVENT_AFTER_SIZE)
      UpdateGaps();
    else if (EventID == CTRL_EVENT_AFTER_ORIGIN)
      ResetDiff();
  }
}

void TFrameControlAnchor::Reanchor() {
  const int32_t W = Control->Parent->Width, H = Control->Parent->Height;
  TRect R = Control->GetBounds();
  if (HasAnchor(Anchors, akLeft)) R = {Left, R.Top, R.Right, R.Bottom};
  if (HasAnchor(Anchors, akTop)) R = {R.Left, Top, R.Right, R.Bottom};
  if (HasAnchor(Anchors, akRight)) {
    // With x 150, width 40 and parent width 200, RightGap is 10. A parent of 300 puts the right
    // edge at 290: without akLeft the control moves to 250, with it the control stays at 150 and
    // becomes 140 wide.
    R.Right = W - RightGap;
    if (!HasAnchor(Anchors, akLeft)) R.Left = R.Right - Control->Width;
  }
  if (HasAnchor(Anchors, akBottom)) {
    R.Bottom = H - BottomGap;
    if (!HasAnchor(Anchors, akTop)) R.Top = R.Bottom - Control->Height;
  }
  Control->SetOrigin(R.Left, R.Top);
  Control->SetSize(R.Right - R.Left, R.Bottom - R.Top);
}

void TFrameControlAnchor::RealignSiblings() {
  TFrameControl* P = Control->Parent;
  const int32_t W = P->Width, H = P->Height;
  std::vector<TFrameControlAnchor*> L;
  // A sibling's new anchor adds a link to the parent; the list is taken
  // first so the walk does not depend on it.
  const std::vector<TFrameControl*> Kids = P->Children.Items;
  for (TFrameControl* C : Kids) L.push_back(GetFrameControlAnchor(C, true));
  std::stable_sort(L.begin(), L.end(), [](TFrameControlAnchor* A, TFrameControlAnchor* B) {
    // Docks stack in their current visual order, top to bottom and then left to right; equal
    // origins keep the child list order.
    const TPoint PA = A->Control->GetOrigin(), PB = B->Control->GetOrigin();
    return PA.Y != PB.Y ? PA.Y < PB.Y : PA.X < PB.X;
  });
  auto Place = [](TFrameControlAnchor* A, int32_t X, int32_t Y, int32_t CW, int32_t CH) {
    if (!A->Control) return;
    A->Control->SetOrigin(X, Y);
    A->Control->SetSize(CW, CH);
  };
  // T, B, Lft and Rgt are the space used up at each side. In a 400 by 300 parent, docks of top 30,
  // bottom 20, left 100 and right 50 leave M = 250 and a client area at (100, 30) of 250 by 250.
  int32_t T = 0, B = 0, Lft = 0, Rgt = 0;
  for (TFrameControlAnchor* A : L)
    if (A->Align == alTop) {
      const int32_t S = A->GetAlignedSize();
      Place(A, 0, T, W, S);
      T += S;
    }
  // Walked backwards so that the lowest bottom dock gets the parent's edge and the others stack
  // above it; right docks do the same below.
  for (auto It = L.rbegin(); It != L.rend(); ++It)
    if ((*It)->Align == alBottom) {
      const int32_t S = (*It)->GetAlignedSize();
      Place(*It, 0, H - S - B, W, S);
      B += S;
    }
  const int32_t M = H - T - B;
  for (TFrameControlAnchor* A : L)
    if (A->Align == alLeft) {
      const int32_t S = A->GetAlignedSize();
      Place(A, Lft, T, S, M);
      Lft += S;
    }
  for (auto It = L.rbegin(); It != L.rend(); ++It)
    if ((*It)->Align == alRight) {
      const int32_t S = (*It)->GetAlignedSize();
      Place(*It, W - S - Rgt, T, S, M);
      Rgt += S;
    }
  for (TFrameControlAnchor* A : L)
    if (A->Align == alClient) Place(A, Lft, T, W - Rgt - Lft, M);
}
