/*
 * Wraps a caller's control in a cell and shows the selected state with a frame laid over it. The
 * cell keeps no flag of its own: the frame's Shown is the state, and the frame's change event
 * returns through EventProc to become the cell's selection event. The frame in turn asks the cell,
 * through two callbacks, whether it is in view and whether it is the active child.
 */
#include "toolkit/lists/ListViewItem.h"

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/lists/VirtualSelection.h"

namespace {

TRect WindowRect(TFrameControl* C) {
  const TPoint P = C->ClientToAbsolute(0, 0);
  return {P.X, P.Y, P.X + C->Width, P.Y + C->Height};
}

bool RectsOverlap(const TRect& A, const TRect& B) {
  return std::min(A.Right, B.Right) > std::max(A.Left, B.Left) && std::min(A.Bottom, B.Bottom) > std::max(A.Top, B.Top);
}

}  // namespace

TListViewItem::TListViewItem(TDrawFrame* AFrame, TFrameListView* AOwner) : TFrameControl(AFrame), Owner(AOwner) {
  TAllocSelection Alloc = AOwner && AOwner->AllocItemSelection ? AOwner->AllocItemSelection : ALLOCSELECTION;
  Selection = Alloc(AddFrame(), {0, 0}, {Width, Height});
  Selection->OnIsDrawing = MakeMethod<&TListViewItem::QueryDrawing>(this);
  Selection->OnIsActiveChild = MakeMethod<&TListViewItem::QueryActive>(this);
  Selection->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
}

// Links and callbacks bound to this cell go before the base class tears down; the nil pointers
// make later size changes and events skip both children.
void TListViewItem::Dispose() {
  if (Selection) {
    Selection->GetEvents()->RemoveAll(this);
    Selection->OnIsDrawing = {};
    Selection->OnIsActiveChild = {};
  }
  if (Content) Content->GetEvents()->RemoveAll(this);
  Selection = nullptr;
  Content = nullptr;
  TFrameControl::Dispose();
}

void TListViewItem::SetControl(TFrameControl* Control) {
  if (Content) {
    Content->GetEvents()->RemoveAll(this);
    if (Owner) Content->GetEvents()->RemoveAll(Owner);
  }
  Content = Control;
  if (Content) {
    Content->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_DESTROY}, this);
    if (Owner) Content->GetEvents()->Add(CTRL_EVENT_MOUSE, Owner);
  }
  CenterContent();
}

// The cell is erased first, so AIndex is its final place: moving A to 2 in A B C D gives B C D,
// then B C A D.
void TListViewItem::SetItemIndex(int32_t AIndex) {
  if (!Owner || AIndex < 0 || AIndex >= Owner->GetCount()) return;
  const int32_t Old = Owner->IndexOfItem(this);
  if (Old < 0) return;
  Owner->BeginUpdate();
  Owner->Items.erase(Owner->Items.begin() + Old);
  Owner->Items.insert(Owner->Items.begin() + AIndex, this);
  Owner->EndUpdate();
}

bool TListViewItem::GetSelected() const { return Selection && Selection->Shown; }

void TListViewItem::SetSelected(bool Value) {
  if (Selection) Selection->SetShown(Value && Selection->MayDraw);
}

bool TListViewItem::GetCanSelect() const { return Selection && Selection->MayDraw; }

void TListViewItem::SetCanSelect(bool Value) {
  if (Selection) Selection->SetDrawSelect(Value);
}

void TListViewItem::DoChangeSelection() { PerformEvent(CELL_EVENT_SELECTION, this); }

bool TListViewItem::IsActiveItem() { return Parent && Parent->ActiveChild == this; }

// With a viewport ending at 200 and a bottom margin of 4, a cell starting at 202 still counts.
bool TListViewItem::IsDrawing() {
  if (!Owner || !Owner->Viewport) return true;
  TRect V = Owner->ViewportRect();
  const TMargins& M = Owner->ViewMargins;
  V = {V.Left - M.Left, V.Top - M.Top, V.Right + M.Right, V.Bottom + M.Bottom};
  return RectsOverlap(WindowRect(this), V);
}

void TListViewItem::CenterContent() {
  if (!Content) return;
  // Oversized content is pinned at 0: in a cell 100 wide, a width of 60 gives 20 and 140 gives 0.
  Content->SetOrigin(std::max(0, Width - Content->Width) / 2, std::max(0, Height - Content->Height) / 2);
}

void TListViewItem::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Sender && Sender == Selection && EventID == CTRL_EVENT_CHANGE) {
    DoChangeSelection();
    return;
  }
  // Sender is tested for nil because Content may be nil too. Content events stop here and do not
  // reach the base class.
  if (Sender && Sender == Content) {
    if (EventID == CTRL_EVENT_AFTER_SIZE) CenterContent();
    if (EventID == CTRL_EVENT_DESTROY) Content = nullptr;
    return;
  }
  TFrameControl::EventProc(Sender, EventID, Data);
}

void TListViewItem::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  if (Selection) Selection->SetSize(Width, Height);
  CenterContent();
}

int32_t TListViewItem::HitTest(int32_t X, int32_t Y) {
  if (Content) {
    const TPoint O = Content->GetOrigin();
    return Content->HitTest(X - O.X, Y - O.Y);
  }
  return TFrameControl::HitTest(X, Y);
}

TFrameControl* TListViewItem::HitTestWithChilds(int32_t X, int32_t Y, TPoint& P, int32_t& Code) {
  return HitTestCtrlSubtree(this, X, Y, P, Code);
}
