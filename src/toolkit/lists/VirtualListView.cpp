/*
 * Lays out controls as items in one row or in several, and scrolls them. AddFrame builds the nest
 * for an item and Insert registers the control made in it. Changes lead to UpdateContent, which
 * settles the scroll bars, has ReAlignControls compute ItemRects and place the items, and raises
 * the change event; BeginUpdate and EndUpdate bracket several changes into one layout. Scrolling
 * runs through the bars: requests set or animate their positions, their change events reach
 * EventProc, and DoChangeScroll moves Content.
 */
#include "toolkit/lists/VirtualListView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/List.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/services/DragDropManager.h"

namespace {

TRect VirtualWindowRect(TFrameControl* C) {
  const TPoint P = C->ClientToAbsolute(0, 0);
  return {P.X, P.Y, P.X + C->Width, P.Y + C->Height};
}

bool VirtualRectInside(const TRect& Inner, const TRect& Outer) {
  // Shared edges count as inside, so a rectangle is inside itself.
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}

bool VirtualRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// The same kind of tag links both levels: for a list item the answer is its selection frame, for a
// selection frame the control inserted in it.
TFrameControl* VirtualTaggedControl(TFrameControl* C) {
  if (!C) return nullptr;
  auto* D = C->FindTag<TDataItem>();
  return D ? D->Control : nullptr;
}

}  // namespace

// ---- TFrameViewListItem -------------------------------------------------------------

TFrameViewListItem::TFrameViewListItem(TDrawFrame* AFrame) : TFrameControl(AFrame) { SetVisible(false); }

// Sizes travel outwards: the control resizes its selection frame, and the selection frame, linked
// in AddFrame, resizes this item. The item's own size events are left out, as they carry nothing
// new.
void TFrameViewListItem::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_AFTER_SIZE)
    if (auto* C = dynamic_cast<TFrameControl*>(Sender); C && C != this) SetSize(C->Width, C->Height);
}

TFrameViewListItem* GetFrameListItem(TFrameControl* AControl) {
  for (TFrameControl* C = AControl; C; C = C->Parent)
    if (auto* L = dynamic_cast<TFrameViewListItem*>(C)) return L;
  return nullptr;
}

bool GetCtrlOriginAtBase(TFrameControl* ABase, TFrameControl* ACtrl, TPoint& P) {
  P = {0, 0};
  if (!ABase || !ACtrl) return false;
  TPoint Sum{0, 0};
  // Adds up the origins from ACtrl to just below ABase. A control at (3, 4) in a parent at (10,
  // 20) that sits directly in ABase gives (13, 24); ABase itself gives (0, 0). If ABase is no
  // ancestor, P stays (0, 0) and the answer is false.
  for (TFrameControl* C = ACtrl; C; C = C->Parent) {
    if (C == ABase) {
      P = Sum;
      return true;
    }
    const TPoint O = C->GetOrigin();
    Sum.X += O.X;
    Sum.Y += O.Y;
  }
  return false;
}

// ---- Life -------------------------------------------------------------------------------

TVirtualListView::TVirtualListView(TDrawFrame* AFrame) : TFrameControl(AFrame), SelectionAllocator(ALLOCSELECTION) {
  TabStop = true;
  PressData = new TMouseDataListView;
  LastMouseData = new TMouseDataListView;
  // The base method is named in full because this class's AddFrame builds an item inside Content,
  // which does not exist yet.
  ClipControl = new TFrameTransparentControl(TFrameControl::AddFrame());
  ClipControl->SetName(u"clip");
  Content = new TFrameTransparentControl(ClipControl->AddFrame());
  Content->SetName(u"content");
  Content->GetEvents()->AddEx({CTRL_EVENT_BEFORE_ACTIVE_CHILD, CTRL_EVENT_AFTER_ACTIVE_CHILD}, this);
  ScrollHelper = new TScrollHelper(TFrameControl::AddFrame());
  ScrollHelper->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_DESTROY}, this);
}

void TVirtualListView::Dispose() {
  // A drag started here calls back into the view: it ends first.
  if (MouseAction == lvaDragDrop || DragSource) DragManager()->EndDragDrop(DragSource, true);
  MouseAction = lvaNone;
  BeginUpdate();
  Clear();
  EndUpdate(0);
  // Has no matching EndUpdate: the view counts as updating from here on, so events raised while
  // its parts go cause no layout.
  ++UpdateCount;
  if (RubberBand) {
    RubberBand->GetEvents()->RemoveAll(this);
    TRefObject::Free(std::exchange(RubberBand, nullptr));
  }
  for (TAnimationHelper* H : Animations) H->GetEvents()->RemoveAll(this);
  Animations.clear();
  if (ScrollHelper) ScrollHelper->GetEvents()->RemoveAll(this);
  if (Content) Content->GetEvents()->RemoveAll(this);
  TRefObject::Free(std::exchange(PressData, nullptr));
  TRefObject::Free(std::exchange(LastMouseData, nullptr));
  ItemRects.clear();
  // These frames were waiting for the next pulse, which the view will not live to see.
  FreePending();
  ScrollHelper = nullptr;
  HScrollBar = VScrollBar = nullptr;
  TFrameControl::Dispose();
}

// ---- Items ------------------------------------------------------------------------------

TDrawFrame* TVirtualListView::AddFrame() {
  // The nest is Content, list item, selection frame, and the caller gets a frame inside the
  // selection. Nothing is listed yet: the caller creates its control there and passes it to
  // Insert, which finds the selection by walking up the parents.
  auto* L = new TFrameViewListItem(Content->AddFrame());
  TVirtualSelection* S = SelectionAllocator(L->AddFrame(), {0, 0}, {0, 0});
  L->GetTags()->Add(new TDataItem(S));
  S->OnIsActiveChild = MakeMethod<&TVirtualListView::QuerySelectionActive>(this);
  S->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, L);
  return S->AddFrame();
}

TFrameControl* TVirtualListView::GetItemOwner(TFrameControl* AControl) {
  for (TFrameControl* C = AControl; C; C = C->Parent)
    if (dynamic_cast<TVirtualSelection*>(C)) return C;
  return nullptr;
}

TVirtualSelection* TVirtualListView::Insert(int32_t Index, TFrameControl* AControl) {
  // The cast needs no test of its own, since GetItemOwner answers only a TVirtualSelection or nil.
  // Nil means that the control was not created in a frame from AddFrame.
  auto* S = static_cast<TVirtualSelection*>(GetItemOwner(AControl));
  if (!S) return nullptr;
  // A second insertion of the same item changes nothing, not even its position. For a new one,
  // Index may equal the count, which appends; anything beyond is refused.
  if (std::find(ItemList.begin(), ItemList.end(), S) != ItemList.end()) return S;
  if (Index < 0 || Index > GetCount()) return nullptr;
  ItemList.insert(ItemList.begin() + Index, S);
  AControl->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, S);
  AControl->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_DESTROY}, this);
  S->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_MOUSE}, this);
  S->GetTags()->Add(new TDataItem(AControl));
  S->SetActive(Focused);
  S->SetShown(true);
  // The control may have got its size before the subscription above, so the selection takes it
  // over once by hand.
  S->SetSize(AControl->Width, AControl->Height);
  UpdateContent();
  return S;
}

void TVirtualListView::UnlinkItem(TVirtualSelection* Sel, TFrameControl* Control) {
  // Undoes the links Insert made but frees no frame. The tag goes as well, so a caller that still
  // needs the control must fetch it beforehand, as Delete does.
  if (Control) {
    Control->GetEvents()->RemoveAll(this);
    Control->GetEvents()->RemoveAll(Sel);
  }
  Sel->GetEvents()->RemoveAll(this);
  if (auto* D = Sel->FindTag<TDataItem>()) {
    Sel->RemoveTag(D);
    D->Free();
  }
}

void TVirtualListView::FreeItemFrames(TVirtualSelection* Sel) {
  // The list item goes with its selection frame: no emptied containers stay.
  if (TFrameViewListItem* L = GetFrameListItem(Sel)) L->Free();
  else Sel->Free();
}

void TVirtualListView::Delete(int32_t Index, bool FreeControl) {
  TVirtualSelection* S = GetItemSelection(Index);
  if (!S) return;
  TFrameControl* C = VirtualTaggedControl(S);
  UnlinkItem(S, C);
  ItemList.erase(ItemList.begin() + Index);
  // Without FreeControl the control and its frames stay under Content; the view only stops listing
  // them and listening to them.
  if (FreeControl) FreeItemFrames(S);
  UpdateContent();
}

void TVirtualListView::Clear() {
  BeginUpdate();
  SetItemIndex(-1);
  // The list is moved out first, so handlers that run while the frames go see an empty view and no
  // dangling pointers.
  const std::vector<TVirtualSelection*> Old = std::move(ItemList);
  ItemList.clear();
  for (TVirtualSelection* S : Old) {
    UnlinkItem(S, VirtualTaggedControl(S));
    FreeItemFrames(S);
  }
  EndUpdate(0);
}

TFrameControl* TVirtualListView::GetItems(int32_t Index) const {
  TVirtualSelection* S = GetItemSelection(Index);
  return S ? VirtualTaggedControl(S) : nullptr;
}

TVirtualSelection* TVirtualListView::GetItemSelection(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? ItemList[size_t(Index)] : nullptr;
}

int32_t TVirtualListView::IndexOf(TFrameControl* AControl) const {
  TFrameControl* O = GetItemOwner(AControl);
  if (!O) return -1;
  const auto It = std::find(ItemList.begin(), ItemList.end(), O);
  return It == ItemList.end() ? -1 : int32_t(It - ItemList.begin());
}

int32_t TVirtualListView::GetItemIndex() const {
  // The active child of Content is a list item, so its tag has to be followed to the selection
  // frame, which is what ItemList holds.
  TFrameControl* S = VirtualTaggedControl(Content ? Content->ActiveChild : nullptr);
  if (!S) return -1;
  const auto It = std::find(ItemList.begin(), ItemList.end(), S);
  return It == ItemList.end() ? -1 : int32_t(It - ItemList.begin());
}

void TVirtualListView::SetItemIndexEx(int32_t Index, bool Scroll, bool Animate) {
  // A scroll time of 0 makes DoScrollToRect ask for a duration of 0, and SetScrollData then jumps;
  // the usual time is put back afterwards. No scrolling happens during a mouse action. An index
  // without an item clears the active child.
  const uint32_t Keep = ScrollToItemTime;
  if (!Animate) ScrollToItemTime = 0;
  if (Scroll && MouseAction == lvaNone) DoScrollToItem(Index);
  ScrollToItemTime = Keep;
  TVirtualSelection* S = GetItemSelection(Index);
  Content->SetActiveChild(S ? GetFrameListItem(S) : nullptr);
  AnchorIndex = Index;
}

bool TVirtualListView::IsSelectionActive(TFrameControl* AControl) {
  TFrameViewListItem* L = GetFrameListItem(AControl);
  return L && Content && Content->ActiveChild == L;
}

TRect TVirtualListView::GetItemRect(int32_t Index) const {
  return Index >= 0 && size_t(Index) < ItemRects.size() ? ItemRects[size_t(Index)] : TRect{0, 0, 0, 0};
}

TFrameControl* TVirtualListView::CtrlAtMouse(const TPoint& P) {
  // Runs from the last item to the first, so where items overlap the later one wins. P is in
  // absolute coordinates and is converted for each selection.
  for (int32_t I = GetCount() - 1; I >= 0; --I) {
    TVirtualSelection* S = ItemList[size_t(I)];
    const TPoint L = AbsoluteToClient(S, P);
    TPoint Hp;
    int32_t Code = 0;
    if (HitTestCtrlSubtree(S, L.X, L.Y, Hp, Code) && Code != 0) return VirtualTaggedControl(S);
  }
  return nullptr;
}

// ---- Layout -----------------------------------------------------------------------------

int32_t TVirtualListView::Gap() {
  TControlStyles* S = GetControlStyles();
  return int32_t(CBINDDISTANCE * (S ? S->ScaleX : 1.0));
}

void TVirtualListView::SetItemSize(const TSize& S) {
  BeginUpdate();
  ItemSize = {std::max(S.cx, CMINITEMSIZE.cx), std::max(S.cy, CMINITEMSIZE.cy)};
  // Each resize reports back to the view; the surrounding update turns these reports into a single
  // layout at the end.
  for (int32_t I = 0; I < GetCount(); ++I)
    if (TFrameControl* C = GetItems(I)) C->SetSize(ItemSize.cx, ItemSize.cy);
  EndUpdate(MoveTime);
}

void TVirtualListView::SetMargins(const TMargins& M) {
  Margins = M;
  // Only the left and top margins move the clip control; the right and bottom ones are taken off
  // in GetClientSize.
  ClipControl->SetOrigin(M.Left, M.Top);
  UpdateContent();
}

void TVirtualListView::SetMultiLine(bool Value) {
  if (MultiLine == Value) return;
  MultiLine = Value;
  // Called for their side effect: each makes or frees its bar to suit the new mode.
  HScroll();
  VScroll();
  UpdateContent();
}

void TVirtualListView::SetHideScroll(bool Value) {
  HideScroll = Value;
  for (TFrameScrollBar* B : {HScrollBar, VScrollBar})
    if (B) B->SetVisible(!HideScroll || B->GetEnabled());
  if (!IsUpdating()) UpdateClipRect();
}

void TVirtualListView::SetBkgndColor(const TFColorA& C) {
  BkgndColor = C;
  Refresh();
}

void TVirtualListView::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  Surface->FillRect({0, 0, Width, Height}, BkgndColor);
}

void TVirtualListView::BeginUpdate() {
  ++UpdateCount;
  DoScrollStop(nullptr);
}

void TVirtualListView::EndUpdate(uint32_t AMoveTime) {
  // The time counts only for the layout run here, and that is run by the outermost call. After an
  // inner EndUpdate(200) and an outer EndUpdate(0) the items jump to their places. The test below
  // keeps a surplus call from driving the count under zero.
  MoveTime = AMoveTime;
  if (UpdateCount > 0) --UpdateCount;
  if (!IsUpdating()) UpdateContent();
  MoveTime = 0;
}

void TVirtualListView::UpdateContent() {
  if (IsUpdating() || !Content) return;
  // Handlers of the change event at the end may release the view, so it is held for the whole
  // method.
  TRef<TFrameControl> Self = HoldControl(this);
  DoFocusChange();
  // The bar of the scrolling axis first, so the layout sees its client size.
  if (MultiLine) VScroll();
  else HScroll();
  const TSize Before = GetClientSize();
  ReAlignControls();
  UpdateScroll(ScrollPos);
  // A bar of the cross axis came or went: once more with the new client size.
  const TSize After = GetClientSize();
  // There is one repetition at most, so a bar that comes and goes with its own effect on the
  // client size cannot make this loop.
  if (Before.cx != After.cx || Before.cy != After.cy) {
    ReAlignControls();
    UpdateScroll(ScrollPos);
  }
  UpdateClipRect();
  ClipControl->SetSize(Width, Height);
  PerformEvent(CTRL_EVENT_CHANGE, nullptr);
}

TSize TVirtualListView::GetClientSize() {
  // A hidden bar takes no room. The result is not clamped: a view smaller than its margins and
  // bars gives negative values, which UpdateBar tests for.
  int32_t W = Width - Margins.Left - Margins.Right, H = Height - Margins.Top - Margins.Bottom;
  if (VScrollBar && VScrollBar->GetVisible()) W -= VScrollBar->Width;
  if (HScrollBar && HScrollBar->GetVisible()) H -= HScrollBar->Height;
  return {W, H};
}

TRect TVirtualListView::GetClientRect() {
  const TSize S = GetClientSize();
  return {0, 0, S.cx, S.cy};
}

TRect TVirtualListView::GetAbsClipBox() {
  if (!ClipControl || !ClipControl->Frame) return {0, 0, 0, 0};
  const TRect C = ClipControl->Frame->ClipRect;
  const TPoint O = ClipControl->ClientToAbsolute(0, 0);
  return {C.Left + O.X, C.Top + O.Y, C.Right + O.X, C.Bottom + O.Y};
}

int32_t TVirtualListView::GetRequiredWidth() {
  TControlStyles* S = GetControlStyles();
  if (MultiLine) return int32_t(CSCROLLWIDTH * (S ? S->ScaleX : 1.0)) + ItemSize.cx + Margins.Left + Margins.Right;
  return ItemSize.cx * GetCount() + Margins.Left + Margins.Right;
}

int32_t TVirtualListView::GetRequiredHeight(int32_t AWidth) {
  // No item width yet (before the first SetItemSize): nothing to lay out.
  if (ItemSize.cx <= 0) return 0;
  TControlStyles* S = GetControlStyles();
  int32_t H;
  if (MultiLine) {
    // With items 100 wide and AWidth 320, three fit in a row; 7 items need 7 / 3 = 2 full rows and
    // one for the rest, so 3 item heights and 2 gaps. The thickness of a scroll bar is added in
    // both modes.
    const int32_t N = GetCount(), PerRow = AWidth / ItemSize.cx;
    const int32_t Rows = PerRow <= 1 ? N : N / PerRow + (N % PerRow ? 1 : 0);
    H = Gap() * (Rows - 1) + ItemSize.cy * Rows;
  } else {
    H = ItemSize.cy;
  }
  return H + int32_t(CSCROLLWIDTH * (S ? S->ScaleX : 1.0)) + Margins.Top + Margins.Bottom;
}

int32_t TVirtualListView::CalcItemsCount(int32_t Start, int32_t MaxWidth, TSize& RowSize) {
  RowSize = {0, MultiLine ? ItemSize.cy : GetClientSize().cy};
  const int32_t G = Gap();
  int32_t N = 0;
  // Counts the items from Start that fit in one row; without MultiLine it takes them all. With a
  // gap of 4, items 100 wide and MaxWidth 210, the second still fits (100 + 4 + 100 = 204) and the
  // third does not (308), so the answer is 2 and the width 204. The answer is 0 if even the first
  // is too wide.
  for (int32_t I = Start; I < GetCount(); ++I) {
    TVirtualSelection* S = ItemList[size_t(I)];
    if (!S) {
      ++N;
      continue;
    }
    if (MultiLine && RowSize.cx + G + S->Width > MaxWidth) return N;
    RowSize.cx += S->Width;
    RowSize.cy = std::max(RowSize.cy, S->Height);
    if (N > 0) RowSize.cx += G;
    ++N;
  }
  return N;
}

void TVirtualListView::ReAlignControls() {
  const int32_t N = GetCount();
  if (N == 0) {
    ItemRects.clear();
    Content->SetSize(0, 0);
    return;
  }
  ItemRects.assign(size_t(N), TRect{0, 0, 0, 0});
  const int32_t W = GetClientSize().cx, G = Gap();
  TSize Extent{0, 0};
  // Spare width per item. It is set by every row but the final one, which reuses the value of the
  // row before, so a short last row keeps the same column spacing. With a single row it stays 0.
  double E = 0.0;
  int32_t I = 0;
  while (I < N) {
    TSize Row{0, 0};
    int32_t K = CalcItemsCount(I, W, Row);
    // An item wider than the client area still gets a row of its own; a count of 0 would keep the
    // loop from advancing.
    if (K == 0) {
      K = 1;
      TVirtualSelection* S = ItemList[size_t(I)];
      Row = {S->Width, S->Height};
    }
    // A lone item wider than the client area leaves no spare width: it
    // must not pull the items of later rows over each other.
    if (MultiLine && I + K < N) E = std::max(0.0, double(W - Row.cx) / K);
    const int32_t Y = Extent.cy;
    // X stays a double so the fractions of E add up instead of being cut off per item. For a width
    // of 330, a gap of 4 and three items of 100, the row is 308 and E is 22 / 3; the rectangles
    // run 0 to 111, 111 to 222 and 222 to 322. Each but the last includes the space after its
    // item, so neighbours touch.
    double X = 0.0;
    int32_t Left = 0;
    for (int32_t J = 0; J < K; ++J) {
      TVirtualSelection* S = ItemList[size_t(I + J)];
      X += S ? S->Width : 0;
      if (J < K - 1) X = X + G + E;
      const TRect R{Left, Y, int32_t(X), Y + Row.cy};
      ItemRects[size_t(I + J)] = R;
      Left = R.Right;
      TFrameViewListItem* L = GetFrameListItem(S);
      if (!L) continue;
      const TPoint O{R.Left, R.Top};
      // A first placement jumps even in an animated layout, as the item has no earlier place to
      // come from, and it ends the hidden state the item was created in. The old move helper is
      // freed first, or it would go on pulling the item to its former target.
      if (MoveTime == 0 || !L->Placed) {
        FreeMoveHelper(L);
        L->SetOriginProp(O);
        L->SetVisible(true);
        L->Placed = true;
      } else {
        TMoveHelper* H = GetMoveHelper(L);
        TrackHelper(H);
        H->StartMove(O, MoveTime);
      }
    }
    I += K;
    Extent.cx = std::max(Extent.cx, int32_t(X));
    Extent.cy += Row.cy + (MultiLine ? G : 0);
  }
  Content->SetSize(Extent.cx, Extent.cy);
}

void TVirtualListView::TrackHelper(TAnimationHelper* H) {
  // A later layout may get a helper that is already linked, so old links go first to avoid hearing
  // each event twice.
  H->GetEvents()->RemoveAll(this);
  H->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_DESTROY}, this);
  if (H->IsAnimating() && std::find(Animations.begin(), Animations.end(), H) == Animations.end())
    Animations.push_back(H);
}

void TVirtualListView::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  DoSetScrollSize();
  UpdateContent();
}

// ---- Scroll bars ------------------------------------------------------------------------

TFrameScrollBar* TVirtualListView::MakeBar(bool Horizontal) {
  if (!ALLOCFRAMESCROLLBAR) return nullptr;
  TFrameScrollBar* B = Horizontal ? AllocFrameHScrollBar(TFrameControl::AddFrame(), u"")
                                  : AllocFrameVScrollBar(TFrameControl::AddFrame(), u"");
  if (!B) return nullptr;
  (Horizontal ? HScrollBar : VScrollBar) = B;
  B->SetSize(Horizontal ? 1 : 0, Horizontal ? 0 : 1);
  DoSetScrollSize();
  B->SetEnabled(false);
  if (HideScroll) B->SetVisible(false);
  // Linked last, so the setup above does not come back through EventProc.
  B->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_MOUSE, CTRL_EVENT_DESTROY}, this);
  return B;
}

void TVirtualListView::FreeBar(bool Horizontal) {
  TFrameScrollBar*& B = Horizontal ? HScrollBar : VScrollBar;
  if (!B) return;
  // Scrolls this axis back to the start while the bar still exists; otherwise the content would
  // stay shifted with nothing left to move it back.
  DoChangeScroll(0.0, Horizontal ? orHorizontal : orVertical);
  B->GetEvents()->RemoveAll(this);
  TRefObject::Free(std::exchange(B, nullptr));
  DoSetScrollSize();
}

TFrameScrollBar* TVirtualListView::HScroll() {
  // The horizontal bar belongs to the single row and is kept there even when everything fits. With
  // MultiLine it is made only while Content is wider than the client area and freed otherwise.
  // VScroll mirrors this rule, so a call to either can change the client size.
  if (MultiLine && GetClientSize().cx >= Content->Width) {
    FreeBar(true);
    return nullptr;
  }
  return HScrollBar ? HScrollBar : MakeBar(true);
}

TFrameScrollBar* TVirtualListView::VScroll() {
  if (!MultiLine && GetClientSize().cy >= Content->Height) {
    FreeBar(false);
    return nullptr;
  }
  return VScrollBar ? VScrollBar : MakeBar(false);
}

void TVirtualListView::DoSetScrollSize() {
  // The bars keep their own thickness.
  const int32_t VW = VScrollBar ? VScrollBar->Width : 0, HH = HScrollBar ? HScrollBar->Height : 0;
  // The bars leave the corner free where they meet. In a view of 200 x 100 with both 16 thick, the
  // horizontal bar is at (0, 84) and 184 wide, the vertical one at (184, 0) and 84 high.
  if (HScrollBar) {
    HScrollBar->SetOrigin(0, Height - HH);
    HScrollBar->SetSize(Width - VW, HH);
  }
  if (VScrollBar) {
    VScrollBar->SetOrigin(Width - VW, 0);
    VScrollBar->SetSize(VW, Height - HH);
  }
}

void TVirtualListView::UpdateBar(TFrameScrollBar* Bar, double ContentExtent, double ClientExtent, double ItemExtent,
                                 double Pos) {
  const bool Enabled = ContentExtent > ClientExtent;
  Bar->SetEnabled(Enabled);
  if (HideScroll) Bar->SetVisible(Enabled);
  if (ContentExtent <= 0 || ClientExtent <= 0) {
    Bar->SetParams(0.0f, 1.0f, true);
    return;
  }
  if (!Enabled) {
    Bar->SetParams(0.0f, Bar->PageSize, true);
    return;
  }
  // Bar values are fractions. Content of 1000 in a client area of 250 gives a page of 0.25 and a
  // range of 750; a Pos of -300 becomes 0.4, and items of 100 with a gap of 4 give a small step of
  // 104 / 750. Pos is negative as a content offset, hence the abs, and the clamp catches a
  // position left over from longer content.
  const double Page = std::min(1.0, ClientExtent / ContentExtent);
  const double Range = ContentExtent - ClientExtent;
  Bar->SetSmallChange(float((ItemExtent + Gap()) / Range));
  Bar->SetLargeChange(float(Page));
  Bar->SetParams(float(std::clamp(std::abs(Pos) / Range, 0.0, 1.0)), float(Page), true);
}

void TVirtualListView::UpdateScroll(const TFloatPoint& Pos) {
  if (TFrameScrollBar* B = HScroll())
    UpdateBar(B, Content->Width, GetClientSize().cx, ItemSize.cx, Pos.X);
  if (TFrameScrollBar* B = VScroll())
    UpdateBar(B, Content->Height, GetClientSize().cy, ItemSize.cy, Pos.Y);
}

void TVirtualListView::DoChangeScroll(double Value, TOrientation Orientation) {
  // Turns a bar fraction into a content offset: with a range of 750, a Value of 0.4 moves Content
  // to -300. ScrollPos keeps the unrounded offset (0.333 gives -249.75 against an origin of -250),
  // so the bar position UpdateScroll derives from it does not drift with rounding.
  const TSize C = GetClientSize();
  TFrameScrollBar* B;
  if (Orientation == orHorizontal) {
    const double Range = double(Content->Width - C.cx);
    Content->SetOrigin(-int32_t(std::lround(Range * Value)), Content->GetOrigin().Y);
    ScrollPos.X = float(-Range * Value);
    B = HScrollBar;
  } else {
    const double Range = double(Content->Height - C.cy);
    Content->SetOrigin(Content->GetOrigin().X, -int32_t(std::lround(Range * Value)));
    ScrollPos.Y = float(-Range * Value);
    B = VScrollBar;
  }
  // The bar is set with its change event unlinked, because EventProc would read a disabled bar as
  // 0 and call this method again.
  if (B && !B->GetEnabled()) {
    B->GetEvents()->Remove(CTRL_EVENT_CHANGE, this);
    B->SetParams(float(Value), B->PageSize, true);
    B->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  }
}

void TVirtualListView::UpdateClipRect() {
  // The clip is given in the coordinates of ClipControl, which starts at the left and top margins,
  // so it covers the margins and leaves out only the visible bars. With a width of 200, a left
  // margin of 10 and a bar of 16, it runs from -10 to 174, which is 0 to 184 in the view.
  int32_t W = Width, H = Height;
  if (VScrollBar && VScrollBar->GetVisible()) W -= VScrollBar->Width;
  if (HScrollBar && HScrollBar->GetVisible()) H -= HScrollBar->Height;
  if (ClipControl->Frame)
    ClipControl->Frame->SetClip({-Margins.Left, -Margins.Top, W - Margins.Left, H - Margins.Top}, true);
}

// ---- Scrolling to items -----------------------------------------------------------------

void TVirtualListView::DoScrollToItem(int32_t Index) {
  if (Index < 0 || size_t(Index) >= ItemRects.size()) return;
  // Uses the computed rectangle, not the control's present place, so an item still moving is
  // scrolled to where it will end.
  const TRect R = GetItemRect(Index);
  const TPoint O = Content->ClientToAbsolute(0, 0), V = ClientToAbsolute(0, 0);
  const TSize C = GetClientSize();
  const TRect W{R.Left + O.X, R.Top + O.Y, R.Right + O.X, R.Bottom + O.Y};
  if (VirtualRectInside(W, {V.X, V.Y, V.X + C.cx, V.Y + C.cy})) return;
  DoScrollToRect(R);
}

void TVirtualListView::DoScrollToRect(const TRect& R) {
  const TSize C = GetClientSize();
  const TPoint CO = Content->GetOrigin();
  // The visible part of Content, in the content's own coordinates.
  TRect V{-CO.X, -CO.Y, C.cx - CO.X, C.cy - CO.Y};
  const int32_t HRange = std::max(Content->Width - C.cx, 0), VRange = std::max(Content->Height - C.cy, 0);
  if (VirtualRectInside(R, V)) return;
  const TRect V0 = V;
  const auto Shift = [](int32_t& Lo, int32_t& Hi, int32_t D) {
    Lo += D;
    Hi += D;
  };
  // Right goes before left and bottom before top, so an item larger than the window ends with its
  // left or top edge in view. For an item from 0 to 300 and a window from 50 to 150, the first
  // step gives 200 to 300 and the second 0 to 100.
  if (R.Right > V.Right) Shift(V.Left, V.Right, R.Right - V.Right);
  if (R.Left < V.Left) Shift(V.Left, V.Right, R.Left - V.Left);
  if (R.Bottom > V.Bottom) Shift(V.Top, V.Bottom, R.Bottom - V.Bottom);
  if (R.Top < V.Top) Shift(V.Top, V.Bottom, R.Top - V.Top);
  const int32_t Dx = V.Left - V0.Left, Dy = V.Top - V0.Top;
  double TX = HScrollBar ? HScrollBar->Pos : 0.0, TY = VScrollBar ? VScrollBar->Pos : 0.0;
  // Only the main axis of the mode scrolls; the other keeps its bar's position. The pixel shift
  // becomes a fraction of the range, so 150 of 750 adds 0.2. Items at the very start or end pin
  // the bar to exactly 0 or 1, free of rounding.
  if (!MultiLine && HScrollBar && HRange > 0) {
    TX = HScrollBar->Pos + double(Dx) / HRange;
    if (R.Left == 0) TX = 0.0;
    if (R.Right == Content->Width) TX = 1.0;
  }
  if (MultiLine && VScrollBar && R.Bottom - R.Top < Content->Height && VRange > 0) {
    TY = VScrollBar->Pos + double(Dy) / VRange;
    if (R.Top == 0) TY = 0.0;
    if (R.Bottom == Content->Height) TY = 1.0;
  }
  if (Dx == 0 && Dy == 0) return;
  // The time grows with the longer of the two shifts and stops growing at one and a half times
  // ScrollToItemTime.
  const uint32_t D = uint32_t(
      std::lround(ScrollToItemTime * std::min(double(std::max(std::abs(Dx), std::abs(Dy))) / CSCROLLSPEED, 1.5)));
  SetScrollData(TX, TY, D);
}

void TVirtualListView::ScrollToItemEx(int32_t Index1, int32_t Index2) {
  const TRect A = GetItemRect(Index1), B = GetItemRect(Index2);
  const bool EA = VirtualRectEmpty(A), EB = VirtualRectEmpty(B);
  if (EA && EB) return;
  // An index without a rectangle drops out and the other item is taken alone; with two, the target
  // is the box around both.
  TRect U = EA ? B : A;
  if (!EA && !EB)
    U = {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
  if (VirtualRectInside(U, GetClientRect())) return;
  DoScrollToRect(U);
}

void TVirtualListView::SetScrollData(double H, double V, uint32_t Duration) {
  if (ScrollHelper && GetEnabled() && Duration > 0) {
    // The same request made again lets the running animation finish; restarting it each time would
    // hold it back.
    if (ScrollHelper->IsAnimating() && ScrollHelper->TargetPos.X == float(H) &&
        ScrollHelper->TargetPos.Y == float(V) && ScrollHelper->Duration == Duration)
      return;
    ScrollHelper->Abort();
    ScrollHelper->ScrollStart(HScrollBar, VScrollBar, Duration, H, V);
    return;
  }
  // A running animation is ended first, or it would overwrite the positions set here.
  if (ScrollHelper) ScrollHelper->Abort();
  if (HScrollBar) HScrollBar->SetParams(float(H), HScrollBar->PageSize, true);
  if (VScrollBar) VScrollBar->SetParams(float(V), VScrollBar->PageSize, true);
}

// ---- Events -----------------------------------------------------------------------------

void TVirtualListView::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (!Sender) return;
  // Bookkeeping that holds in updates as well.
  if (auto* H = dynamic_cast<TAnimationHelper*>(Sender)) {
    // Animations holds running helpers only: a change from a running one adds it, and its end or
    // destruction takes it out.
    const auto It = std::find(Animations.begin(), Animations.end(), H);
    if (EventID == CTRL_EVENT_DESTROY || (EventID == CTRL_EVENT_CHANGE && !H->IsAnimating())) {
      if (It != Animations.end()) Animations.erase(It);
      if (EventID == CTRL_EVENT_DESTROY && H == ScrollHelper) ScrollHelper = nullptr;
    } else if (EventID == CTRL_EVENT_CHANGE && It == Animations.end()) {
      Animations.push_back(H);
    }
    return;
  }
  if (EventID == CTRL_EVENT_DESTROY && (Sender == HScrollBar || Sender == VScrollBar)) {
    (Sender == HScrollBar ? HScrollBar : VScrollBar) = nullptr;
    return;
  }
  // Size events dropped here during an update are made up for by the layout in EndUpdate.
  if (IsUpdating() || EventID < 0) return;
  TRef<TFrameControl> Self = HoldControl(this);
  switch (EventID) {
    case CTRL_EVENT_DESTROY: {
      auto* C = dynamic_cast<TFrameControl*>(Sender);
      if (!C) break;
      for (int32_t I = 0; I < GetCount(); ++I) {
        TVirtualSelection* S = ItemList[size_t(I)];
        if (VirtualTaggedControl(S) != C) continue;
        UnlinkItem(S, C);
        ItemList.erase(ItemList.begin() + I);
        // The control is still inside the frame while it goes: the frame
        // is freed on the next pulse.
        if (TFrameViewListItem* L = GetFrameListItem(S)) L->SetVisible(false);
        PendingFree.push_back(S);
        PulseAnimate();
        break;
      }
      UpdateContent();
      break;
    }
    case CTRL_EVENT_CHANGE:
      if (Sender == HScrollBar || Sender == VScrollBar) {
        auto* B = static_cast<TFrameScrollBar*>(Sender);
        // A disabled bar or a full page means there is nothing to scroll, so the content goes to
        // its start whatever position the bar reports.
        const double V = B->GetEnabled() && B->PageSize < 1.0f ? B->Pos : 0.0;
        DoChangeScroll(V, Sender == HScrollBar ? orHorizontal : orVertical);
      }
      // While a rubber band is drawn, scrolling moves the items under a resting mouse, so the band
      // is worked out again from the last known position.
      if (MouseAction == lvaSelection) DoSelectionResize(LastMouseData->Pos);
      break;
    case CTRL_EVENT_AFTER_SIZE:
      // The band is no item: its size picks items and must not start a layout.
      if (Sender == RubberBand) DoSelectItemRect(VirtualWindowRect(RubberBand));
      else UpdateContent();
      break;
    case CTRL_EVENT_MOUSE: {
      if (!GetEnabled()) break;
      auto* M = dynamic_cast<TMouseData*>(Data);
      auto* C = dynamic_cast<TFrameControl*>(Sender);
      if (!M || !C) break;
      const bool Bar = Sender == HScrollBar || Sender == VScrollBar;
      // A bar handles its own presses and moves; only the wheel is passed on, with no item as
      // sender. The data is copied before its position is made absolute, so other listeners see it
      // unchanged.
      if (Bar && M->Action != mWheel) break;
      TMouseDataListView W;
      W.Assign(*M);
      W.Pos = C->ClientToAbsolute(M->Pos.X, M->Pos.Y);
      OnChildMouse(Bar ? nullptr : Sender, &W);
      break;
    }
    // Handled both before and after the change, so the selection frame that loses the active state
    // is repainted as well as the one that gains it.
    case CTRL_EVENT_AFTER_ACTIVE_CHILD:
    case CTRL_EVENT_BEFORE_ACTIVE_CHILD:
      if (Sender == Content)
        if (TFrameControl* S = VirtualTaggedControl(Content->ActiveChild)) S->Refresh();
      break;
    default: break;
  }
}

void TVirtualListView::FreePending() {
  // Moved out first, so a call that comes back while the frames go cannot free them twice.
  const std::vector<TVirtualSelection*> Old = std::move(PendingFree);
  PendingFree.clear();
  for (TVirtualSelection* S : Old) FreeItemFrames(S);
}

void TVirtualListView::DoAnimate() {
  TFrameControl::DoAnimate();
  FreePending();
}

void TVirtualListView::DoFocusChange() {
  TFrameControl::DoFocusChange();
  // UpdateContent runs this on each layout too, so the selection frames match the view's focus
  // after any change.
  for (TVirtualSelection* S : ItemList)
    if (S) S->SetActive(Focused);
}
