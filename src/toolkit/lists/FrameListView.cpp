/*
 * Shows an ordered set of cells as a wrapping grid with a vertical scroll bar, or as one row with
 * a horizontal bar. The cells sit in a container that moves inside a clipping viewport. Changes to
 * items or sizes end in DoRealign, which sizes the container, updates the bar and places the
 * cells, unless an update is open; the outermost EndUpdate then does it. Wheel and scroll-to-item
 * requests set the bar's position, directly or through a scroll procedure, and the bar's change
 * event moves the container. Mouse events from cells and their contents are converted to window
 * coordinates for one handler.
 */
#include "toolkit/lists/FrameListView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/lists/AnimationHelper.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/lists/ItemViewRules.h"
#include "toolkit/lists/ListViewItem.h"

TListViewDragStart LISTVIEWDRAGSTART = nullptr;

namespace {

TRect ControlWindowRect(TFrameControl* C) {
  const TPoint P = C->ClientToAbsolute(0, 0);
  return {P.X, P.Y, P.X + C->Width, P.Y + C->Height};
}

// The right and bottom edges are outside, so a point on the border between two touching rectangles
// belongs to one of them only.
bool PointInRect(const TPoint& P, const TRect& R) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

bool RectInside(const TRect& Inner, const TRect& Outer) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}

// In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEvenLV(double V) { return int32_t(std::nearbyint(V)); }

// The view's cell container: the update and paint passes visit only the
// cells about the rectangle they work on.
class TCellContainer : public TFrameTransparentControl {
public:
  TCellContainer(TDrawFrame* AFrame, TFrameListView* AView) : TFrameTransparentControl(AFrame), View(AView) {}
  TFrameListView* View;
  bool GetChildrenInRect(const TRect& R, int32_t& First, int32_t& Last) override {
    return View && View->GetCellsInRect(R, First, Last);
  }
};

}  // namespace

// ---- Life -------------------------------------------------------------------------------

TFrameListView::TFrameListView(TDrawFrame* AFrame) : TFrameControl(AFrame), AllocItemSelection(ALLOCSELECTION) {
  TabStop = true;
  Viewport = new TFrameTransparentControl(TFrameControl::AddFrame());
  Viewport->SetName(u"clip");
  Container = new TCellContainer(Viewport->AddFrame(), this);
  Container->SetName(u"container");
  Container->GetEvents()->AddEx({CTRL_EVENT_BEFORE_ACTIVE_CHILD, CTRL_EVENT_AFTER_ACTIVE_CHILD}, this);
  PressData = new TMouseDataListView;
  LastMouse = new TMouseDataListView;
  // Comes last because it runs a layout, which reads the viewport and the container.
  SetBaseItemSize(CITEMSIZE);
}

void TFrameListView::Dispose() {
  // Holds off layouts while the cells go away.
  ++UpdateCount;
  DoScrollStop();
  if (RubberBand) {
    RubberBand->GetEvents()->RemoveAll(this);
    RubberBand = nullptr;
  }
  for (TListViewItem* C : Items) {
    C->GetEvents()->RemoveAll(this);
    if (C->Content) C->Content->GetEvents()->RemoveAll(this);
  }
  // The order is emptied before the cells are freed, so code that asks the view for items
  // meanwhile finds none instead of a freed cell. The handlers were removed above, which keeps the
  // cells' destroy events from EventProc.
  const std::vector<TListViewItem*> Old = std::move(Items);
  Items.clear();
  for (auto It = Old.rbegin(); It != Old.rend(); ++It) (*It)->Free();
  if (Container) Container->GetEvents()->RemoveAll(this);
  // The container is still alive here, and its range query would reach into a view being torn
  // down; with the pointer cleared it answers false.
  if (auto* C = dynamic_cast<TCellContainer*>(Container)) C->View = nullptr;
  TRefObject::Free(std::exchange(PressData, nullptr));
  TRefObject::Free(std::exchange(LastMouse, nullptr));
  --UpdateCount;
  // Cleared before the base class tears down, so that a late event from a bar no longer matches
  // either pointer in EventProc.
  HBar = VBar = nullptr;
  TFrameControl::Dispose();
}

// ---- Items ------------------------------------------------------------------------------

TDrawFrame* TFrameListView::InsertItem(int32_t AIndex) {
  auto* Cell = new TListViewItem(Container->AddFrame(), this);
  const TSize S = GetItemSize();
  Cell->SetSize(S.cx, S.cy);
  if (Cell->Selection) Cell->Selection->SetActive(Focused);
  Cell->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_DESTROY}, this);
  AIndex = std::clamp(AIndex, 0, GetCount());
  // Only the view's order is set here, not the order of the container's child frames;
  // GetCellsInRect compares the two and gives up when they differ.
  Items.insert(Items.begin() + AIndex, Cell);
  DoRealign();
  return Cell->AddFrame();
}

bool TFrameListView::DeleteItem(int32_t AIndex) {
  TListViewItem* C = GetItems(AIndex);
  if (!C) return false;
  Items.erase(Items.begin() + AIndex);
  C->GetEvents()->RemoveAll(this);
  C->Free();
  DoRealign();
  return true;
}

void TFrameListView::Clear() {
  BeginUpdate();
  while (!Items.empty()) {
    TListViewItem* C = Items.back();
    Items.pop_back();
    C->GetEvents()->RemoveAll(this);
    C->Free();
  }
  EndUpdate();
}

TListViewItem* TFrameListView::GetItems(int32_t I) const {
  return I >= 0 && I < GetCount() ? Items[size_t(I)] : nullptr;
}

int32_t TFrameListView::IndexOfItem(const TListViewItem* Item) const {
  for (int32_t I = 0; I < GetCount(); ++I)
    if (Items[size_t(I)] == Item) return I;
  return -1;
}

// Expects the content of a cell, not the cell: the index is that of the control's parent. For a
// cell itself use IndexOfItem.
int32_t TFrameListView::IndexOf(const TFrameControl* Control) const {
  if (!Control) return -1;
  auto* Cell = dynamic_cast<const TListViewItem*>(Control->Parent);
  return Cell ? IndexOfItem(Cell) : -1;
}

int32_t TFrameListView::GetItemIndex() const {
  auto* Cell = dynamic_cast<TListViewItem*>(Container->ActiveChild);
  return Cell ? IndexOfItem(Cell) : -1;
}

// An index out of range clears the active child, since GetItems gives null, and ScrollToItem then
// does nothing.
void TFrameListView::SetItemIndex(int32_t I) {
  Container->SetActiveChild(GetItems(I));
  ScrollToItem(I);
}

// MoveTime serves only the layout run from here, where DoSetItemOrigin reads it and glides the
// cells if it is not zero. In nested updates only the outermost call lays out, so the times given
// to inner calls have no effect.
void TFrameListView::EndUpdate(uint32_t MoveTime) {
  ItemMoveTime = MoveTime;
  if (UpdateCount > 0) --UpdateCount;
  if (UpdateCount == 0) DoRealign();
  ItemMoveTime = 0;
}

// ---- Geometry ---------------------------------------------------------------------------

double TFrameListView::StyleScaleX() {
  TControlStyles* S = GetControlStyles();
  return S ? S->ScaleX : 1.0;
}

int32_t TFrameListView::Spacing() { return int32_t(CBINDDISTANCE * StyleScaleX()); }

void TFrameListView::SetBaseItemSize(const TSize& S) {
  BaseItemSize = S;
  DoRealign();
}

void TFrameListView::SetItemScale(double S) {
  ItemScale = S;
  DoRealign();
}

void TFrameListView::SetMargins(const TMargins& M) {
  ViewMargins = M;
  Container->SetOrigin(M.Left, M.Top);
  DoRealign();
}

void TFrameListView::SetBkgndColor(const TFColorA& C) {
  BkgndColor = C;
  Refresh();
}

void TFrameListView::SetMultiline(bool Value) {
  if (Multiline == Value) return;
  // Set before the bars are touched, because HScroll and VScroll decide by this flag whether they
  // may make a bar. The old bar's pointer is cleared before the bar is freed, so its destroy event
  // finds no match.
  Multiline = Value;
  if (Value) {
    TRefObject::Free(std::exchange(HBar, nullptr));
    VScroll();
  } else {
    TRefObject::Free(std::exchange(VBar, nullptr));
    HScroll();
  }
  DoAlignScroll();
  DoUpdateClipRect();
  DoRealign();
}

// OnCalcItemSize, when set, replaces the whole rule, including the lower limit on the scale.
// Without it a scale of 0.1 counts as 0.2, so a base width of 100 gives 20 at a style scale of 1.
TSize TFrameListView::GetItemSize() {
  if (OnCalcItemSize) {
    TSize R;
    OnCalcItemSize(ItemScale, BaseItemSize, R);
    return R;
  }
  const double S = std::max(ItemScale, 0.2), St = StyleScaleX();
  return {int32_t(BaseItemSize.cx * S * St), int32_t(BaseItemSize.cy * S * St)};
}

TSize TFrameListView::GetClientSize() {
  const TSize It = GetItemSize();
  const int32_t N = GetCount(), Sp = Spacing();
  if (Multiline) {
    // The extra unit per cell must match the column counts in DoRealign and MouseToItem. A
    // viewport 303 wide with cells of 100 by 50 gives 303 / 101 = 3 columns; 7 items then take 3
    // rows, and with a spacing of 10 the height is 3 * 50 + 2 * 10 = 170.
    const int32_t C = std::max(1, Viewport->Width / (It.cx + 1));
    const int32_t R = C == 1 ? N : N / C + (N % C ? 1 : 0);
    return {Viewport->Width, R * It.cy + Sp * (R - 1)};
  }
  return {N * It.cx + Sp * (N - 1), Viewport->Height};
}

TRect TFrameListView::ViewportRect() { return ControlWindowRect(Viewport); }

TRect TFrameListView::GetItemRect(int32_t I) {
  TListViewItem* C = GetItems(I);
  return C ? ControlWindowRect(C) : TRect{0, 0, 0, 0};
}

// Stores the bar in its member before sizing it, because the two layout calls work on the members.
// Handlers are added last, so the set-up raises no change in EventProc. The bar starts disabled
// until DoUpdateScroll finds content larger than the viewport. Gives null when no scroll bar
// factory is installed.
TFrameScrollBar* TFrameListView::MakeBar(bool Horizontal) {
  if (!ALLOCFRAMESCROLLBAR) return nullptr;
  TFrameScrollBar* B = Horizontal ? AllocFrameHScrollBar(TFrameControl::AddFrame(), u"hscroll")
                                  : AllocFrameVScrollBar(TFrameControl::AddFrame(), u"vscroll");
  if (!B) return nullptr;
  (Horizontal ? HBar : VBar) = B;
  B->SetSize(1, 0);
  // Given its thickness at once, so the first layout already leaves room.
  DoAlignScroll();
  DoSetScrollSize();
  B->SetEnabled(false);
  B->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_MOUSE}, this);
  return B;
}

// Makes the bar on first use. In grid mode there is no horizontal bar, so callers must expect
// null.
TFrameScrollBar* TFrameListView::HScroll() {
  if (Multiline) return nullptr;
  return HBar ? HBar : MakeBar(true);
}

TFrameScrollBar* TFrameListView::VScroll() {
  if (!Multiline) return nullptr;
  return VBar ? VBar : MakeBar(false);
}

void TFrameListView::DoSetScrollSize() {
  if (HBar) HBar->SetSize(Width - (VBar ? VBar->Width : 0), HBar->Height);
  if (VBar) VBar->SetSize(VBar->Width, Height - (HBar ? HBar->Height : 0));
}

void TFrameListView::DoAlignScroll() {
  const int32_t T = int32_t(CSCROLLWIDTH * StyleScaleX());
  if (HBar) {
    HBar->SetSize(Width, T);
    HBar->SetOrigin(0, Height - T);
  }
  if (VBar) {
    VBar->SetSize(T, Height);
    VBar->SetOrigin(Width - T, 0);
  }
}

void TFrameListView::DoUpdateClipRect() {
  int32_t W = Width, H = Height;
  // Asking for the bar here also creates a missing one, so its thickness is already taken off the
  // viewport.
  if (Multiline) {
    if (TFrameScrollBar* B = VScroll()) W -= B->Width;
  } else if (TFrameScrollBar* B = HScroll()) {
    H -= B->Height;
  }
  W -= ViewMargins.Left + ViewMargins.Right;
  H -= ViewMargins.Top + ViewMargins.Bottom;
  Viewport->SetOrigin(ViewMargins.Left, ViewMargins.Top);
  Viewport->SetSize(W, H);
  // Going through zero makes the second call a change of size even when the client size is the
  // same as before. The client size is read only now because it depends on the viewport set above.
  Container->SetSize(0, 0);
  const TSize C = GetClientSize();
  Container->SetSize(C.cx, C.cy);
}

void TFrameListView::DoUpdateScroll() {
  if (Viewport->Height < 1 || Viewport->Width == 0) return;
  TFrameScrollBar* B = nullptr;
  double C = 0, V = 0, Extent = 0;
  const TSize It = GetItemSize();
  if (Multiline) {
    TRefObject::Free(std::exchange(HBar, nullptr));
    B = VScroll();
    C = Container->Height, V = Viewport->Height, Extent = It.cy;
  } else {
    TRefObject::Free(std::exchange(VBar, nullptr));
    B = HScroll();
    C = Container->Width, V = Viewport->Width, Extent = It.cx;
  }
  if (!B) return;
  // Positions and steps are fractions: a line is one cell pitch over the hidden extent, a page is
  // the visible share of the content. With a viewport of 400, content of 1000, cells of 90 and a
  // spacing of 10, the line is 100 / 600, about 0.17, and the page is 0.4.
  const double Line = C - V >= 1 ? (Extent + Spacing()) / (C - V) : 1.0;
  double Page = C >= 1 ? V / C : 1.0;
  // Content shorter than the viewport gives a ratio above 1; it becomes a full page, which
  // disables the bar.
  if (!(Page > 0 && Page <= 1)) Page = 1.0;
  B->SetEnabled(Page < 1.0);
  B->SetSmallChange(float(Line));
  B->SetLargeChange(float(Page));
  B->SetParams(B->Pos, float(Page), true);
}

// Position is a fraction of the hidden extent: 0.5 with a container of 1000 and a viewport of 400
// puts the origin at -300. ScrollOffset keeps the value before rounding.
void TFrameListView::DoChangeScroll(double Position, TOrientation O) {
  if (O == orHorizontal) {
    const double E = Container->Width - Viewport->Width;
    Container->SetOrigin(-RoundHalfEvenLV(E * Position), Container->GetOrigin().Y);
    ScrollOffset.X = float(E * -Position);
  } else {
    const double E = Container->Height - Viewport->Height;
    Container->SetOrigin(Container->GetOrigin().X, -RoundHalfEvenLV(E * Position));
    ScrollOffset.Y = float(E * -Position);
  }
}

void TFrameListView::DoRealign() {
  if (IsUpdating() || !Container) return;
  const TRect V = ViewportRect();
  // Noted before anything moves: an active item that was at least partly in view is scrolled back
  // into view at the end, while one the user had scrolled away from does not pull the view to
  // itself.
  bool FocusVisible = false;
  const int32_t Focus = GetItemIndex();
  if (Focus >= 0) {
    const TRect R = GetItemRect(Focus);
    FocusVisible = std::min(R.Right, V.Right) > std::max(R.Left, V.Left) &&
                   std::min(R.Bottom, V.Bottom) > std::max(R.Top, V.Top);
  }
  const TSize C = GetClientSize();
  // The bar's page and the column count below both read the container's size, so it is set first.
  Container->SetSize(C.cx, C.cy);
  DoUpdateScroll();
  const TSize It = GetItemSize();
  const int32_t N = GetCount(), Sp = Spacing();
  int32_t Cols;
  double Gap;
  int32_t Y;
  if (Multiline) {
    Cols = Container->Width / (It.cx + 1);
    if (Cols > 1) {
      // Each column gets an equal share of the spare width, half of it before the cell. At a width
      // of 320 with three cells of 100 the share is about 6.67, and the cells start at 3, 109 and
      // 216.
      Gap = double(Container->Width - Cols * It.cx) / Cols;
    } else {
      Gap = std::max(0, Container->Width - It.cx);
      Cols = 1;
    }
    Y = 0;
  } else {
    Gap = 0;
    Cols = std::max(1, N);
    // A single row is centred in the viewport's height, or starts at the top when it is taller.
    Y = std::max(0, (Viewport->Height - It.cy) / 2);
  }
  for (int32_t I = 0; I < N; ++I) {
    const int32_t K = I % Cols;
    if (I > 0 && K == 0) Y += It.cy + Sp;
    const int32_t X = int32_t(K * It.cx + K * Gap + int32_t(Gap * 0.5));
    TListViewItem* Cell = Items[size_t(I)];
    Cell->SetSize(It.cx, It.cy);
    DoSetItemOrigin(Cell, {X, Y});
  }
  if (FocusVisible) {
    const uint32_t Keep = ScrollToItemTime;
    // A time of zero makes the duration zero, so the correction happens at once instead of being
    // animated.
    ScrollToItemTime = 0;
    ScrollToItem(Focus);
    ScrollToItemTime = Keep;
  }
}

bool TFrameListView::GetCellsInRect(const TRect& R, int32_t& First, int32_t& Last) {
  // Short views are walked whole.
  constexpr int32_t MinCells = 64;
  const int32_t N = GetCount();
  TDrawFrame* F = Container ? Container->Frame : nullptr;
  if (!F || N < MinCells || F->ChildCount() != N) return false;
  // The axis the cells run along: down the rows of the grid, along the one
  // row. A scan of plain loads: the cells must be the container's children
  // in the items' order, shown, their starts and ends growing with the
  // index (a layout, also one gliding to another, keeps them so); a
  // content larger than its cell widens the spare.
  const bool Down = Multiline;
  const auto Start = [Down](const TListViewItem* C) { return Down ? C->Frame->Origin.Y : C->Frame->Origin.X; };
  const auto End = [Down, &Start](const TListViewItem* C) { return Start(C) + (Down ? C->Height : C->Width); };
  int32_t PrevStart = INT32_MIN, PrevEnd = INT32_MIN, Extent = 0, Reach = 0;
  for (int32_t I = 0; I < N; ++I) {
    const TListViewItem* C = Items[size_t(I)];
    if (!C->Frame || F->Children[size_t(I)] != C->Frame || !C->Frame->GetVisible()) return false;
    const int32_t S = Start(C), E = End(C);
    // The binary searches below need both the starts and the ends in ascending order, so a single
    // cell out of order gives up the range.
    if (S < PrevStart || E < PrevEnd) return false;
    PrevStart = S, PrevEnd = E;
    Extent = std::max(Extent, E - S);
    // The content is centred, never left or above the cell: a larger one
    // reaches past the cell's end by the difference.
    if (const TFrameControl* Ct = C->Content) Reach = std::max(Reach, (Down ? Ct->Height : Ct->Width) - (E - S));
  }
  // A row to spare on each side, for selection frames and shadows that
  // reach past their cells.
  const int64_t Spare = int64_t(Extent) + Spacing() + Reach;
  // Computed in 64 bits so that a rectangle near the limits of the coordinate range cannot
  // overflow. In one column of cells 100 high at a pitch of 110, with a spare of 110, a rectangle
  // from 1000 to 1400 widens to 890 to 1510 and gives First 8 and Last 14.
  const int64_t Lo = int64_t(Down ? R.Top : R.Left) - Spare, Hi = int64_t(Down ? R.Bottom : R.Right) + Spare;
  // The first cell ending past Lo, the first starting at or after Hi.
  int32_t A = 0, B = N;
  while (A < B) {
    const int32_t M = A + (B - A) / 2;
    if (End(Items[size_t(M)]) > Lo) B = M; else A = M + 1;
  }
  First = A;
  // A still holds First, so the second search cannot end before it. Last is exclusive, and equal
  // values mean an empty range.
  B = N;
  while (A < B) {
    const int32_t M = A + (B - A) / 2;
    if (Start(Items[size_t(M)]) >= Hi) B = M; else A = M + 1;
  }
  Last = A;
  return true;
}

void TFrameListView::DoSetItemOrigin(TListViewItem* Cell, const TPoint& P) {
  if (ItemMoveTime != 0) {
    TMoveHelper* H = GetMoveHelper(Cell);
    // The helper may still have this view registered from an earlier move; removing it first
    // avoids a double registration.
    H->GetEvents()->RemoveAll(this);
    H->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
    H->StartMove(P, ItemMoveTime);
  } else {
    // A glide still under way is dropped first, or it would carry the cell on to its old target
    // after it has been placed here.
    FreeMoveHelper(Cell);
    Cell->SetOriginProp(P);
    Cell->SetVisible(true);
  }
}

void TFrameListView::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  // The order matters: the bars take their thickness, the viewport gets what is left, and the
  // cells are laid out in that.
  DoAlignScroll();
  DoUpdateClipRect();
  DoRealign();
  if (Frame) Frame->SetClip({0, 0, Width, Height}, Width >= 1 && Height >= 1);
}

// A grid needs room for one column and the bar; a single row asks for all its cells side by side.
int32_t TFrameListView::GetRequiredWidth() {
  const int32_t T = int32_t(CSCROLLWIDTH * StyleScaleX());
  const int32_t W = GetItemSize().cx;
  if (Multiline) return T + W + ViewMargins.Left + ViewMargins.Right;
  return GetCount() * W + ViewMargins.Left + ViewMargins.Right;
}

int32_t TFrameListView::GetRequiredHeight(int32_t W) {
  const TSize It = GetItemSize();
  // A zero item width (before the first size) has no column count.
  if (It.cx <= 0) return 0;
  const int32_t T = int32_t(CSCROLLWIDTH * StyleScaleX());
  int32_t H;
  if (Multiline) {
    const int32_t N = GetCount();
    const int32_t C = std::max(1, (W - T) / It.cx);
    const int32_t R = C == 1 ? N : N / C + (N % C ? 1 : 0);
    H = Spacing() * (R - 1) + R * It.cy;
  } else {
    H = It.cy;
  }
  return H + T + ViewMargins.Top + ViewMargins.Bottom;
}

// ---- Hit mapping ------------------------------------------------------------------------

int32_t TFrameListView::MouseToItem(const TPoint& P) {
  const TPoint Q = AbsoluteToClient(Container, P);
  const TSize It = GetItemSize();
  const int32_t N = GetCount();
  int32_t First, Last;
  if (Multiline) {
    const int32_t C = std::max(1, Viewport->Width / (It.cx + 1));
    if (Q.Y > 0) {
      const int32_t Row = Q.Y / std::max(1, It.cy + Spacing());
      First = C * Row;
      Last = First + C - 1;
    } else {
      First = Last = -1;
    }
  } else {
    First = 0;
    Last = N - 1;
  }
  int32_t R = First;
  for (int32_t I = std::max(First, 0); I <= Last; ++I) {
    TListViewItem* Cell = GetItems(I);
    if (!Cell) continue;
    if (Cell->GetOrigin().X >= Q.X) break;
    R = I;
  }
  if (R < 0) return -1;
  // Below the last row the first index lies past the end and is cut to the item count, for which
  // GetItems gives null.
  return std::min(R, N);
}

bool TFrameListView::CellsGlide() {
  for (TListViewItem* Cell : Items)
    if (TMoveHelper* H = FindMoveHelper(Cell); H && H->IsAnimating()) return true;
  return false;
}

TListViewItem* TFrameListView::DrawnItemAt(const TPoint& P) {
  // Where two cells cross on their way, the later in the view's order.
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
    TListViewItem* Cell = *It;
    if (!Cell->GetVisible()) continue;
    const TPoint L = AbsoluteToClient(Cell, P);
    if (PointInRect(P, ControlWindowRect(Cell)) || Cell->HitTest(L.X, L.Y) != 0) return Cell;
  }
  return nullptr;
}

TListViewItem* TFrameListView::ItemAtMouse(const TPoint& P, bool Exact) {
  // The index mapping reads the cells' places from their order, which holds
  // only at rest: while cells glide to new places, the cell drawn there.
  TListViewItem* Cell = CellsGlide() ? DrawnItemAt(P) : GetItems(MouseToItem(P));
  if (!Cell) return nullptr;
  const TPoint L = AbsoluteToClient(Cell, P);
  // The mapping may name the cell beside a gap, so the point must lie in the cell's rectangle or
  // pass the cell's own hit test.
  if (!PointInRect(P, ControlWindowRect(Cell)) && Cell->HitTest(L.X, L.Y) == 0) return nullptr;
  // Exact refuses the empty part of an unselected cell; a selected one counts over its whole area.
  if (Exact && !Cell->GetSelected()) {
    TPoint Hp;
    int32_t Code = 0;
    // Over the empty part of the cell (no control, or the cell itself).
    TFrameControl* Deepest = Cell->HitTestWithChilds(L.X, L.Y, Hp, Code);
    if (!Deepest || Deepest == Cell) return nullptr;
  }
  return Cell;
}

// Over a cell, gives its index and sets Bind from the place across its width. Elsewhere Bind stays
// ibNone and the index comes from MouseToItem, except that the last item becomes the position
// after it: 9 of ten items gives 10.
int32_t TFrameListView::MouseToItemEx(const TPoint& P, TItemBind& Bind) {
  Bind = ibNone;
  const TPoint Q = AbsoluteToClient(Container, P);
  for (int32_t I = 0; I < GetCount(); ++I) {
    TListViewItem* C = Items[size_t(I)];
    const TRect R = C->GetBounds();
    if (!PointInRect(Q, R)) continue;
    Bind = ItemBindAt(Q.X - R.Left, C->Width);
    return I;
  }
  const int32_t I = MouseToItem(P);
  if (I == 0) return 0;
  if (I == GetCount() - 1) return GetCount();
  return I;
}

// ---- Scrolling --------------------------------------------------------------------------

void TFrameListView::ScrollToItem(int32_t I) {
  if (!GetItems(I)) return;
  // Stopped before the item is measured, so that an earlier animation does not go on towards its
  // old target.
  DoScrollStop();
  const TRect R = GetItemRect(I);
  if (RectInside(R, ViewportRect())) return;
  DoScrollToRect(R);
}

void TFrameListView::DoScrollToItem(int32_t I) {
  TListViewItem* C = GetItems(I);
  if (!C) return;
  DoScrollStop();
  const TSize It = GetItemSize();
  TRect R = C->GetBounds();
  R.Right = R.Left + It.cx;
  R.Bottom = R.Top + It.cy;
  // A cell less than one item size from the start counts as starting at 0, so that scrolling to
  // the first row or column also shows the space in front of it.
  if (R.Left < It.cx) R.Left = 0;
  if (R.Top < It.cy) R.Top = 0;
  const TPoint O = Container->ClientToAbsolute(0, 0);
  R = {R.Left + O.X, R.Top + O.Y, R.Right + O.X, R.Bottom + O.Y};
  const TRect V = ViewportRect();
  const bool Visible = Multiline ? R.Top >= V.Top && R.Bottom <= V.Bottom : R.Left >= V.Left && R.Right <= V.Right;
  if (!Visible) DoScrollToRect(R);
}

void TFrameListView::DoScrollToRect(const TRect& R) {
  const TRect V = ViewportRect();
  if (RectInside(R, V)) return;
  int32_t Dx = 0, Dy = 0;
  // The start edges are tested after the end edges and win, so a rectangle larger than the
  // viewport shows its beginning.
  if (R.Right >= V.Right) Dx = V.Right - R.Right;
  if (R.Left <= V.Left) Dx = V.Left - R.Left;
  if (R.Bottom >= V.Bottom) Dy = V.Bottom - R.Bottom;
  if (R.Top <= V.Top) Dy = V.Top - R.Top;
  double HPos = 0, VPos = 0;
  const TPoint CO = Container->GetOrigin();
  if (Multiline) {
    if (Container->Height <= Viewport->Height) return;
    // Turns the wanted origin back into a bar fraction. With a container of 1000, a viewport of
    // 400, the origin at -100 and a cell reaching 30 below the view, this is 130 / 600, about
    // 0.22.
    VPos = -double(CO.Y + Dy) / double(Container->Height - Viewport->Height);
  } else {
    if (Container->Width <= Viewport->Width) return;
    HPos = -double(CO.X + Dx) / double(Container->Width - Viewport->Width);
  }
  // The time grows with the distance: a scroll of CSCROLLSPEED takes ScrollToItemTime, and the
  // factor is capped at 1.5 for long ways.
  const uint32_t D =
      SmoothScroll
          ? uint32_t(RoundHalfEvenLV(ScrollToItemTime * std::min(1.5, double(std::max(std::abs(Dx), std::abs(Dy))) /
                                                                          CSCROLLSPEED)))
          : 0;
  StartScrollAnimation(HPos, VPos, D, true, true);
}

// Callers stop a running animation first, because the pointer is overwritten here without a free.
// With no scroll procedure, a disabled view or a zero duration the bars jump, and their change
// events move the container.
void TFrameListView::StartScrollAnimation(double HPos, double VPos, uint32_t Duration, bool HasH, bool HasV) {
  if (ScrollProc && GetEnabled() && Duration != 0) {
    ScrollAnimation = ScrollProc(TFrameControl::AddFrame(), false, HBar, VBar, HPos, VPos, Duration);
    if (ScrollAnimation) ScrollAnimation->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
    return;
  }
  if (HBar && HasH) HBar->SetParams(float(HPos), HBar->PageSize, true);
  if (VBar && HasV) VBar->SetParams(float(VPos), VBar->PageSize, true);
}

void TFrameListView::DoScrollStop() {
  if (TFrameControl* A = std::exchange(ScrollAnimation, nullptr)) {
    A->GetEvents()->RemoveAll(this);
    A->Free();
  }
}

// Scrolls towards an end while the point is near the viewport's edge. Each edge has three bands of
// a third of the distance; from the edge inward the time per page is 1, 3 and 9 times ScrollTime,
// so scrolling slows away from the edge.
void TFrameListView::DoScrollStart(const TPoint& Point) {
  DoScrollStop();
  const TPoint P = AbsoluteToClient(Viewport, Point);
  double HT = HBar ? HBar->Pos : 0, VT = VBar ? VBar->Pos : 0;
  uint32_t D = 0;
  bool TouchH = false, TouchV = false;
  const auto Axis = [this](TFrameScrollBar* Bar, int32_t C, int32_t Extent, int32_t Dist, double& Target,
                           bool& Touched) -> uint32_t {
    if (!Bar || !Bar->GetEnabled()) return 0;
    const int32_t Dd = Dist / 3;
    uint32_t T = 0;
    if (C < Dd) T = ScrollTime;
    else if (C < 2 * Dd) T = 3 * ScrollTime;
    else if (C <= 3 * Dd) T = 9 * ScrollTime;
    else if (C > Extent - Dd) T = ScrollTime;
    else if (C > Extent - 2 * Dd) T = 3 * ScrollTime;
    else if (C >= Extent - 3 * Dd) T = 9 * ScrollTime;
    if (T == 0 || Bar->PageSize <= 0) return 0;
    if (C <= 3 * Dist) Target = 0.0;
    else if (C >= Extent - 3 * Dist) Target = 1.0;
    else Target = Bar->Pos;
    Touched = true;
    // T is the time for one page, so the duration is the way in pages times T: from 0.5 to 0 with
    // a page of 0.25 and T of 900 it is 1800.
    return uint32_t(std::abs(RoundHalfEvenLV((Target - Bar->Pos) * T / Bar->PageSize)));
  };
  D = std::max(Axis(HBar, P.X, Viewport->Width, CSCROLLDIST.X, HT, TouchH),
               Axis(VBar, P.Y, Viewport->Height, CSCROLLDIST.Y, VT, TouchV));
  if (ScrollProc && GetEnabled() && D > 0) {
    StartScrollAnimation(HT, VT, D, TouchH, TouchV);
    return;
  }
  // With neither axis touched both flags are false, and this call leaves the bars alone.
  StartScrollAnimation(HT, VT, 0, TouchH, TouchV);
}

void TFrameListView::DoMouseWheel(TMouseData* M) {
  if (!GetEnabled() || !M->GetKShift().IsEmpty()) return;
  DoScrollStop();
  TFrameScrollBar* B = Multiline ? VBar : HBar;
  if (!B) return;
  double Step = 0;
  if (M->Wheel.HiRes) {
    const bool Horz = B->GetOrientation() == orHorizontal;
    const double E = Horz ? Container->Width - Viewport->Width : Container->Height - Viewport->Height;
    const double Delta = Horz ? M->Wheel.Fx(this) : M->Wheel.Fy(this);
    TControlStyles* S = GetControlStyles();
    // The delta becomes a fraction of the hidden extent: 60 over 600 is a step of 0.1 at scale 1.
    // The sign turns because a positive delta goes back towards the start.
    Step = E > 0 ? -Delta * (S ? S->ScaleY : 1.0) / E : 0;
  } else if (M->Wheel.Delta() > 0) {
    // Only the sign of the delta counts here: one event moves by one SmallChange, whatever its
    // size.
    Step = -B->SmallChange;
  } else if (M->Wheel.Delta() < 0) {
    Step = B->SmallChange;
  }
  if (Step != 0) B->SetParams(float(B->Pos + Step), B->PageSize, true);
}

// ---- Events and painting ----------------------------------------------------------------

void TFrameListView::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  auto* Cell = dynamic_cast<TListViewItem*>(Sender);
  if (EventID == CTRL_EVENT_DESTROY && Cell) {
    // Covers a cell freed by other code: it must leave the order and must not stay behind as the
    // pressed control.
    if (PressControl == Cell || PressControl == Cell->Content) PressControl = nullptr;
    if (const int32_t I = IndexOfItem(Cell); I >= 0) Items.erase(Items.begin() + I);
    return;
  }
  if (Sender && (Sender == HBar || Sender == VBar)) {
    auto* Bar = static_cast<TFrameScrollBar*>(Sender);
    if (EventID == CTRL_EVENT_DESTROY) {
      (Bar == HBar ? HBar : VBar) = nullptr;
      return;
    }
    if (EventID == CTRL_EVENT_CHANGE && !IsUpdating()) {
      // With a disabled bar or a full page nothing is hidden, so the position counts as 0 whatever
      // the bar still holds.
      const double P = !Bar->GetEnabled() || Bar->PageSize >= 1 ? 0.0 : Bar->Pos;
      DoChangeScroll(P, Bar->GetOrientation());
      // Scrolling moves the cells under a resting pointer, so the selection is worked out again
      // from the last mouse position.
      if (Action == lvaSelection) DoSelectionResize(LastMouse->Pos);
      return;
    }
    if (EventID == CTRL_EVENT_MOUSE && GetEnabled()) {
      auto* M = dynamic_cast<TMouseData*>(Data);
      if (M && M->Action == mWheel) DoMouseWheel(M);
      return;
    }
    return;
  }
  if (Sender && Sender == RubberBand && EventID == CTRL_EVENT_AFTER_SIZE) {
    DoSelectItemRect(ControlWindowRect(RubberBand));
    return;
  }
  if (Sender && Sender == Container &&
      (EventID == CTRL_EVENT_BEFORE_ACTIVE_CHILD || EventID == CTRL_EVENT_AFTER_ACTIVE_CHILD)) {
    // ActiveChild is read at each of the two events, so the cell losing the active state and the
    // one gaining it are both redrawn.
    if (auto* A = dynamic_cast<TListViewItem*>(Container->ActiveChild); A && A->Selection) A->Selection->Refresh();
    if (EventID == CTRL_EVENT_AFTER_ACTIVE_CHILD) PerformEvent(CTRL_EVENT_AFTER_ACTIVE_CHILD, this);
    return;
  }
  if (EventID == CTRL_EVENT_MOUSE && GetEnabled()) {
    auto* M = dynamic_cast<TMouseData*>(Data);
    auto* C = dynamic_cast<TFrameControl*>(Sender);
    if (M && C && (Cell || IndexOf(C) >= 0)) {
      // Forwarded from a cell or its content: the point in window terms.
      TMouseDataListView W;
      W.Assign(*M);
      W.Pos = C->ClientToAbsolute(M->Pos.X, M->Pos.Y);
      if (M->Action == mDown) PressControl = C;
      // The base class gets the event in the sender's coordinates; HandleMouse gets the converted
      // copy, which lives only for this call.
      TFrameControl::DoMouse(M);
      HandleMouse(&W);
    }
  }
}

void TFrameListView::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  Surface->FillRect({0, 0, Width, Height}, BkgndColor);
}

void TFrameListView::DoFocusChange() {
  TFrameControl::DoFocusChange();
  for (TListViewItem* C : Items)
    if (C->Selection) C->Selection->SetActive(Focused);
}

void TFrameListView::DoDragDropStart(TMouseData* Press) {
  if (!LISTVIEWDRAGSTART) return;
  // The hook can decline by returning null, and then nothing is written.
  if (TRefObject* Data = LISTVIEWDRAGSTART(this, Press)) {
    WriteDragDropData(Data);
    WriteDragDropPreview(Data, Press);
  }
}
