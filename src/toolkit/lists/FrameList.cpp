/*
 * Keeps a vertical stack of row controls in an ordered array, lays them out, and tracks one active
 * row plus a checked flag per row. Mouse and key handlers choose a selection mode and then set the
 * active child; the hooks around that change take a lock, turn the mode into checked flags and
 * unlock. Row changes such as inserts, removals, checks and caption edits end in the list's
 * DoChange, which lays the rows out and then notifies. While a lock is held that work is only
 * noted, and the outermost Unlock does it once. Code that changes the order must keep the array,
 * each row's List pointer and its ItemIndex in step.
 */
#include "toolkit/lists/FrameList.h"

#include <algorithm>

#include "base/List.h"
#include "platform/forms/DrawSurface.h"
#include "platform/forms/InputTypes.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/lists/FrameListBox.h"

namespace {

constexpr uint16_t KEY_ENTER = 13, KEY_SPACE = 32, KEY_END = 35, KEY_HOME = 36, KEY_LEFT = 37, KEY_UP = 38,
                   KEY_RIGHT = 39, KEY_DOWN = 40;

bool IsOnlyCtrl(TShiftState S) { return GetKeyboardShift(S) == TShiftState{ssCtrl}; }

// Runs Unlock on every way out of a locked section.
class TListLockGuard {
public:
  explicit TListLockGuard(TFrameList* L) : FList(L) { FList->Lock(); }
  // A destructor that lets an exception out ends the program, so errors from the layout and
  // notices that Unlock may run stop here.
  ~TListLockGuard() {
    try {
      FList->Unlock();
    } catch (...) {
    }
  }
  TListLockGuard(const TListLockGuard&) = delete;
  TListLockGuard& operator=(const TListLockGuard&) = delete;

private:
  TFrameList* FList;
};

}  // namespace

// ---- The list ---------------------------------------------------------------------------

TFrameList* AllocFrameList(TDrawFrame* Frame, const String& Name) {
  auto* L = new TFrameList(Frame);
  L->SetName(Name);
  return L;
}

TFrameList::TFrameList(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  Theme = GetListTheme(GetControlStyles());
  // This reference is given back in Dispose, so the theme stays alive as long as the list uses it.
  TRefObject::AddRef(Theme);
  Items = new TList;
  if (TControlStyles* S = GetControlStyles()) BkColor = S->TxtFone;
  CheckSelected = true;
  SetTabStop(true);
}

void TFrameList::Dispose() {
  // An error raised while the active child is dropped must not stop the teardown below, or the
  // array and the theme would never be released.
  try {
    SetActiveChild(nullptr);
  } catch (...) {
  }
  // The items see no order from here on: their disposal leaves the list alone.
  for (int32_t I = 0; Items && I < Items->GetCount(); ++I) {
    auto* It = static_cast<TFrameListItem*>(Items->GetItems(I));
    It->List = nullptr;
    It->ItemIndex = -1;
  }
  // The member becomes null before the array is freed. GetCount then answers 0 and GetItem null,
  // so calls that arrive during the rest of the disposal find an empty list.
  TRefObject::Free(std::exchange(Items, nullptr));
  AnchorItem = nullptr;
  TRefObject::Free(std::exchange(Theme, nullptr));
  TFrameControl::Dispose();
}

void TFrameList::Clear() {
  // With the lock held, the DoChange below only sets a flag. Layout and notice wait until the base
  // class has cleared its children too, and then run once.
  TListLockGuard G(this);
  // An item still held elsewhere (the one under the pointer while an event
  // is dispatched) is freed later; every item leaves the order now, so a
  // list refilled at once holds only its new items.
  AnchorItem = nullptr;
  // The active child goes while the rows are still in the order, so the selection code can still
  // reach them through GetItem.
  SetActiveChild(nullptr);
  if (Items && Items->GetCount() > 0) {
    for (int32_t I = 0; I < Items->GetCount(); ++I) {
      auto* It = static_cast<TFrameListItem*>(Items->GetItems(I));
      It->List = nullptr;
      It->ItemIndex = -1;
    }
    Items->Clear();
    ++OrderStamp;
    DoChange(nullptr);
  }
  TFrameControl::Clear();
}

int32_t TFrameList::GetCount() const { return Items ? Items->GetCount() : 0; }

TFrameListItem* TFrameList::GetItem(int32_t Index) const {
  return Items ? static_cast<TFrameListItem*>(Items->GetItems(Index)) : nullptr;
}

// Places a new row's frame before the frame of the row now at Index. The item constructor calls
// this before InsertItem shifts the order, so Index still names the row that will follow the new
// one.
TDrawFrame* TFrameList::GetItemFrameByIndex(int32_t Index) {
  if (!Frame) return nullptr;
  if (TFrameListItem* At = GetItem(Index); At && At->Frame) return Frame->InsertBefore(At->Frame);
  return Frame->InsertAfter(nullptr);
}

namespace {

void Renumber(TList* Items, int32_t From, int32_t To) {
  From = std::max(From, 0);
  To = std::min(To, Items->GetCount() - 1);
  for (int32_t I = From; I <= To; ++I) static_cast<TFrameListItem*>(Items->GetItems(I))->ItemIndex = I;
}

}  // namespace

// Adds a row that belongs to no list, or moves one that is already here. A move to its present
// index succeeds without a change notice; a row of another list is refused and must be removed
// there first.
bool TFrameList::InsertItem(TFrameListItem* Item, int32_t Index) {
  if (!Items || !Item) return false;
  if (Item->List == this) {
    const int32_t Old = Item->ItemIndex;
    if (Index == Old) return true;
    if (Index < 0 || Index >= Items->GetCount()) return false;
    if (Index > Old) {
      // The row is in the array twice for a moment, so the target shifts by one. Moving A from 0
      // to 2 in A B C D gives A B C A D, and deleting position 0 leaves B C A D.
      Items->Insert(Index + 1, Item);
      Items->Delete(Old);
    } else {
      Items->Insert(Index, Item);
      // Inserting in front of the old place pushed the old entry one further. Moving D from 3 to 1
      // in A B C D gives A D B C D, so the entry to delete is at 4.
      Items->Delete(Old + 1);
    }
    Renumber(Items, std::min(Old, Index), std::max(Old, Index));
  } else {
    if (Item->List) return false;  // an item of another list
    if (!Items->Insert(Index, Item)) return false;
    Item->List = this;
    Renumber(Items, Index, Items->GetCount() - 1);
  }
  // The stamp grows with each insert, real move, removal and clear of a list that had rows, so a
  // stored value tells whether the order has changed since.
  ++OrderStamp;
  DoChange(nullptr);
  return true;
}

void TFrameList::RemoveItem(TFrameListItem* Item) {
  // A row whose List is already null is ignored, which makes a second removal, for instance from
  // its Dispose after DeleteChecked, do nothing.
  if (!Items || !Item || Item->List != this) return;
  TRef<TFrameControl> Self = HoldControl(this);
  // The link is cut first, so notices the row raises from here on no longer reach this list. Its
  // ItemIndex stays valid until the end, because the search for a successor starts from it.
  Item->List = nullptr;
  if (AnchorItem == Item) AnchorItem = nullptr;
  const int32_t At = Item->ItemIndex;
  if (ActiveChild == Item) {
    // The next selectable row becomes active, or the previous one when none follows. If there is
    // neither, the active child becomes null.
    TFrameListItem* N = FindNext(Item, true);
    if (!N) N = FindPrev(Item, true);
    SetActiveChild(N);
  }
  // Changing the active child runs hooks that may alter the order. The saved position is used only
  // while it still holds this row; otherwise the row is looked up by pointer.
  if (Items->GetItems(At) == Item) {
    Items->Delete(At);
  } else {
    Items->Remove(Item);
  }
  Renumber(Items, At, Items->GetCount() - 1);
  Item->ItemIndex = -1;
  ++OrderStamp;
  ChildResize(Item, true);
  DoChange(nullptr);
}

TFrameListItem* TFrameList::InsertString(int32_t Index, const String& Text) {
  // Index may equal the count, which appends.
  if (Index < 0 || Index > GetCount()) return nullptr;
  // The constructor inserts the row before its text is set. The lock joins both steps into one
  // layout, done when the caption has its text.
  TListLockGuard G(this);
  auto* It = new TFrameListItem(this, Index);
  It->GetCaption()->SetText(Text);
  return It;
}

TFrameListItem* TFrameList::InsertDiv(int32_t Index, int32_t Height) {
  if (Index < 0 || Index > GetCount()) return nullptr;
  TListLockGuard G(this);
  return new TDivItem(this, Index, Height);
}

bool TFrameList::GetSelected(TFrameListItem*& Item) {
  // The active child can be a control that is not a row; the cast then gives null, and the list
  // counts as having no selected item.
  Item = dynamic_cast<TFrameListItem*>(ActiveChild);
  return Item != nullptr;
}

TFrameListItem* TFrameList::GetActiveItem() { return dynamic_cast<TFrameListItem*>(ActiveChild); }

int32_t TFrameList::GetItemIndex() {
  TFrameListItem* I = GetActiveItem();
  return I ? I->ItemIndex : -1;
}

void TFrameList::SelectAll() {
  // Each changed check reports to the list's DoChange. Under the lock these reports become a
  // single layout and notice.
  TListLockGuard G(this);
  for (int32_t I = 0; I < GetCount(); ++I)
    if (TFrameListItem* It = GetItem(I); It->GetCanSelect()) It->SetChecked(true);
}

void TFrameList::DeSelectAll() {
  TListLockGuard G(this);
  for (int32_t I = 0; I < GetCount(); ++I)
    if (TFrameListItem* It = GetItem(I); It->GetCanSelect()) It->SetChecked(false);
}

int32_t TFrameList::DeleteChecked() {
  // Declared before the guard and so destroyed after it: the list is still held when the guard
  // calls Unlock.
  TRef<TFrameControl> Self = HoldControl(this);
  TListLockGuard G(this);
  SelMode = lsmToggle;
  const bool SavedCheck = CheckSelected;
  // Removing the active row activates a neighbour. With CheckSelected off, that change cannot
  // check the neighbour, which the loop would then delete as well, nor clear checks it has yet to
  // visit.
  CheckSelected = false;
  int32_t N = 0;
  try {
    // Going backwards keeps the unvisited indexes unchanged. With rows 1 and 3 of five checked,
    // the loop sees 4, 3, 2, 1, 0, deletes two and returns 2.
    for (int32_t I = GetCount() - 1; I >= 0; --I) {
      TFrameListItem* It = GetItem(I);
      if (!It || !It->Checked) continue;
      // Out of the order at once, even when the control's release waits
      // for the end of the current dispatch.
      RemoveItem(It);
      It->Free();
      ++N;
    }
  } catch (...) {
    CheckSelected = SavedCheck;
    SelMode = lsmPlain;
    throw;
  }
  CheckSelected = SavedCheck;
  // The row that ends up active gets the check that was held back during the loop.
  if (CheckSelected)
    if (TFrameListItem* A = GetActiveItem()) A->SetChecked(true);
  SelMode = lsmPlain;
  return N;
}

// Starts after Item, or at the first row when Item is null. Disabled rows are skipped in either
// case; Selectable also skips rows such as dividers. FindPrev mirrors this, and null there means
// start at the last row.
TFrameListItem* TFrameList::FindNext(TFrameListItem* Item, bool Selectable) {
  for (int32_t I = Item ? Item->ItemIndex + 1 : 0; I < GetCount(); ++I) {
    TFrameListItem* It = GetItem(I);
    if (It->GetEnabled() && (!Selectable || It->GetCanSelect())) return It;
  }
  return nullptr;
}

TFrameListItem* TFrameList::FindPrev(TFrameListItem* Item, bool Selectable) {
  for (int32_t I = Item ? Item->ItemIndex - 1 : GetCount() - 1; I >= 0; --I) {
    TFrameListItem* It = GetItem(I);
    if (It && It->GetEnabled() && (!Selectable || It->GetCanSelect())) return It;
  }
  return nullptr;
}

// Only the release that brings the count to zero does the postponed work. The flags are cleared
// before the calls, so a nested lock and unlock inside them does not repeat it.
void TFrameList::Unlock() {
  if (LockCount > 0) --LockCount;
  if (LockCount > 0) return;
  if (ChangePending) {
    ChangePending = false;
    // DoChange lays the rows out anyway, so a waiting realignment is covered by it.
    RealignPending = false;
    DoChange(nullptr);
  } else if (RealignPending) {
    RealignPending = false;
    const int32_t Old = ContentHeight;
    ReAlign();
    // A resize alone is reported only if it changed the total height, for example when a narrower
    // width wraps a caption onto a second line.
    if (ContentHeight != Old) DoChange(nullptr);
  }
}

void TFrameList::ReAlign() { ReAlignAt(Width); }

void TFrameList::ReAlignAt(int32_t W) {
  // DoAfterSetSize and DoChange compare this with Width to tell whether the present layout still
  // fits.
  FAlignedWidth = W;
  int32_t Y = 0;
  for (int32_t I = 0; I < GetCount(); ++I) {
    TFrameListItem* It = GetItem(I);
    // A hidden row takes no height and keeps its old origin, so the rows below close the gap.
    if (!It->GetVisible()) continue;
    It->SetOrigin(0, Y);
    It->Format(W);
    Y += It->Height;
  }
  ContentHeight = Y;
}

TMargins TFrameList::GetMargins() {
  if (!Theme) return {};
  const TMargins& M = Theme->Margins;
  return {IScaleX(M.Left), IScaleY(M.Top), IScaleX(M.Right), IScaleY(M.Bottom)};
}

void TFrameList::FormatEx(const int32_t* Widths, int32_t Count) {
  for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->FormatEx(Widths, Count);
}

void TFrameList::SetBkColor(const TFColorA& C) {
  if (IsEqualColorsA(C, BkColor, true)) return;
  BkColor = C;
  Refresh();
}

// The list is a tab stop only while no row is active; otherwise the active row takes that part.
// ListTabStop holds the requested setting, TabStop the one in force on the list itself.
void TFrameList::UpdateTabStopInt() { TFrameControl::SetTabStop(ListTabStop && !GetActiveItem()); }

bool TFrameList::GetTabStop() { return TabStop; }

void TFrameList::SetTabStop(bool Value) {
  if (Value == ListTabStop) return;
  ListTabStop = Value;
  if (TFrameListItem* A = GetActiveItem()) A->SetTabStop(Value);
  UpdateTabStopInt();
}

void TFrameList::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
}

void TFrameList::DoPaint(TDrawSurface* Surface) {
  if (BkColor.A > 0) Surface->FillRect({0, 0, Width, Height}, BkColor);
}

void TFrameList::DoAfterSetSize() {
  // The items are laid out by the width alone: a list that only grew or
  // shrank to its content (the list box fits it after each change) keeps
  // its layout.
  if (LockCount > 0)
    RealignPending = true;
  else if (Width != FAlignedWidth)
    ReAlign();
  TFrameControl::DoAfterSetSize();
}

void TFrameList::DoFocusChange() {
  Refresh();
  TFrameControl::DoFocusChange();
}

// Lays out first and notifies second, so ContentHeight is current for whoever the notice reaches.
// Say the list is 200 wide and the host will give it 183: the rows are laid out at 183, and that
// resize then needs no second pass. If the width stays 200, the last check lays them out again.
void TFrameList::DoChange(TRefObject* Sender) {
  (void)Sender;
  if (LockCount > 0) {
    ChangePending = true;
    return;
  }
  TRef<TFrameControl> Self = HoldControl(this);
  // The items are laid out at the width the host is about to give the
  // list, so that its fit does not lay them out again.
  ReAlignAt(LayoutHost ? LayoutHost->GetListWidthToFit() : Width);
  TFrameControl::DoChange(nullptr);
  // A host that did not come to size the list leaves it at its own width.
  if (FAlignedWidth != Width) ReAlign();
}

namespace {

// An item and its neighbours change their look with its state.
void RefreshAround(TFrameList* L, TFrameListItem* It) {
  // Asks for one index beyond either end at the first and last row, and relies on GetItem giving
  // null there.
  if (!It || It->List != L) return;
  for (int32_t I = It->ItemIndex - 1; I <= It->ItemIndex + 1; ++I)
    if (TFrameListItem* N = L->GetItem(I)) N->Refresh();
}

}  // namespace

void TFrameList::DoBeforeActiveChildChange() {
  TFrameControl::DoBeforeActiveChildChange();
  // This lock is released in DoAfterActiveChildChange, not here, so the two hooks must run as a
  // pair. In between, changes to checks cause no layout.
  Lock();
  if (TFrameListItem* Old = GetActiveItem()) {
    Old->SetTabStop(false);
    RefreshAround(this, Old);
  }
}

// Turns the new active row into checked flags. Without MultiSelect the mode is taken as plain,
// whatever SelMode says. With CheckSelected off the checks stay as they are, though plain mode
// still moves the anchor.
void TFrameList::ApplySelection() {
  TFrameListItem* A = GetActiveItem();
  if (A && A->List != this) A = nullptr;  // a control outside the order
  const int32_t Mode = MultiSelect ? SelMode : lsmPlain;
  switch (Mode) {
    case lsmPlain:
      if (CheckSelected)
        for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->SetChecked(GetItem(I) == A);
      // Only plain mode moves the anchor here. The range modes leave it, so repeated Shift steps
      // all measure from the same row.
      AnchorItem = A;
      break;
    case lsmRange:
      if (CheckSelected) {
        const bool Both = AnchorItem && A;
        // With the anchor at 5 and the active row at 2, rows 2 to 5 are checked and the rest
        // unchecked. If either is missing, the bounds 0 and -1 match no row and every check is
        // cleared.
        const int32_t Lo = Both ? std::min(AnchorItem->ItemIndex, A->ItemIndex) : 0;
        const int32_t Hi = Both ? std::max(AnchorItem->ItemIndex, A->ItemIndex) : -1;
        for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->SetChecked(I >= Lo && I <= Hi);
      }
      break;
    case lsmRangeAnchor:
      if (CheckSelected && AnchorItem && A) {
        // Copies the anchor's own state over the span and leaves rows outside it alone. The state
        // is read before the loop because the span includes the anchor.
        const bool V = AnchorItem->Checked;
        const int32_t Lo = std::min(AnchorItem->ItemIndex, A->ItemIndex);
        const int32_t Hi = std::max(AnchorItem->ItemIndex, A->ItemIndex);
        for (int32_t I = Lo; I <= Hi; ++I) GetItem(I)->SetChecked(V);
      }
      break;
    default:  // lsmToggle: checks and anchor stay
      break;
  }
}

void TFrameList::DoAfterActiveChildChange() {
  TRef<TFrameControl> Self = HoldControl(this);
  try {
    UpdateTabStopInt();
    if (TFrameListItem* A = GetActiveItem()) {
      A->SetTabStop(ListTabStop);
      RefreshAround(this, A);
    }
    ApplySelection();
  } catch (...) {
    // The lock from the hook before the change must also be released on failure, or the list would
    // never lay itself out again.
    Unlock();
    throw;
  }
  // Comes before the base call, so unless an outer lock is held, the layout is up to date when the
  // base class handles the change.
  Unlock();
  TFrameControl::DoAfterActiveChildChange();
}

// Rows pass their keys on to this method. Enter acts on the press event, the navigation keys on
// key down. The modifiers set SelMode for this one call, and SetActiveChild applies it through
// ApplySelection.
void TFrameList::DoKeyboard(TKeyboardData* D) {
  TRef<TFrameControl> Self = HoldControl(this);
  TListLockGuard G(this);
  TFrameControl::DoKeyboard(D);
  if (D->Action == kPress) {
    if (D->Key == KEY_ENTER) {
      if (TFrameListItem* A = GetActiveItem()) A->DoClick();
      D->Handled = true;
    }
    return;
  }
  if (D->Action != kDown) return;
  SelMode = lsmPlain;
  if (MultiSelect) {
    const bool Sh = D->Shift.Has(ssShift), Ct = D->Shift.Has(ssCtrl);
    if (Sh && Ct)
      SelMode = lsmRangeAnchor;
    else if (Sh)
      SelMode = lsmRange;
    else if (Ct)
      SelMode = lsmToggle;
  }
  try {
    TFrameListItem* A = GetActiveItem();
    switch (D->Key) {
      case KEY_SPACE:
        if (IsOnlyCtrl(D->Shift) && A) {
          if (A->GetCanSelect()) A->SetChecked(!A->Checked);
          // A later Shift range starts from the row toggled here.
          AnchorItem = A;
        }
        break;
      case KEY_END:
      case KEY_HOME:
        if (GetCount() > 0) {
          // A null start makes the searches begin at the ends. If no row can be selected, this
          // clears the active child.
          SetActiveChild(D->Key == KEY_END ? FindPrev(nullptr, true) : FindNext(nullptr, true));
          D->Handled = true;
        }
        break;
      case KEY_UP:
      case KEY_DOWN: {
        const bool Up = D->Key == KEY_UP;
        TFrameListItem* T = Up ? FindPrev(A, true) : FindNext(A, true);
        // With no active row, Down has already tried from the first row and Up from the last.
        // CycleSelect wraps past the end; without it the active row stays, and the key still
        // counts as handled.
        if (!T && CycleSelect) T = Up ? FindPrev(nullptr, true) : FindNext(nullptr, true);
        if (T) SetActiveChild(T);
        D->Handled = true;
        break;
      }
      case KEY_LEFT:
      case KEY_RIGHT:
        D->Handled = true;
        break;
      default:
        break;
    }
  } catch (...) {
    SelMode = lsmPlain;
    throw;
  }
  // Active changes made by code outside the key and mouse handlers must find the plain mode.
  SelMode = lsmPlain;
}

int32_t TFrameList::HitTest(int32_t, int32_t) { return 0; }

// Finds by binary search the rows that R touches, as First up to but not including Last. False
// means no range was found and the caller must go through every child. With 100 rows of height 20
// and R from 205 to 260, rows 10 to 12 match, and the spare rows make it First 9, Last 14.
bool TFrameList::GetChildrenInRect(const TRect& R, int32_t& First, int32_t& Last) {
  // Short lists are walked whole.
  constexpr int32_t MinRows = 64;
  const int32_t N = GetCount();
  if (!Frame || N < MinRows || Frame->ChildCount() != N) return false;
  // A scan of plain loads: the rows must be the frame's children in order,
  // shown, stacked without overlap, each holding its controls within its
  // own height. Anything else (hidden rows, moved frames, other children)
  // walks every child.
  int32_t Bottom = INT32_MIN;
  for (int32_t I = 0; I < N; ++I) {
    TFrameListItem* It = GetItem(I);
    if (!It->Frame || Frame->Children[size_t(I)] != It->Frame || !It->Frame->GetVisible()) return false;
    const int32_t Top = It->Frame->Origin.Y;
    // Touching rows pass, overlapping ones do not. Both searches below need tops and bottoms that
    // never decrease.
    if (Top < Bottom) return false;
    Bottom = Top + It->Height;
    for (int32_t K = 0; K < It->Children.Count(); ++K) {
      const TFrameControl* C = It->Children.GetControl(K);
      const int32_t CTop = C->Frame ? C->Frame->Origin.Y : 0;
      // A control that sticks out of its row could be inside R while the row is not, and the
      // search would miss it.
      if (CTop < 0 || CTop + C->Height > It->Height) return false;
    }
  }
  // The first row whose bottom passes R's top, the first whose top reaches
  // R's bottom (tops and bottoms grow with the index).
  const auto RowTop = [this](int32_t I) { return GetItem(I)->Frame->Origin.Y; };
  const auto RowBottom = [this](int32_t I) { return GetItem(I)->Frame->Origin.Y + GetItem(I)->Height; };
  int32_t Lo = 0, Hi = N;
  while (Lo < Hi) {
    const int32_t Mid = Lo + (Hi - Lo) / 2;
    if (RowBottom(Mid) > R.Top) Hi = Mid; else Lo = Mid + 1;
  }
  const int32_t A = Lo;
  Hi = N;
  // The second search can start at the first match: rows above it end at or before R's top, so
  // their tops cannot reach R's bottom.
  while (Lo < Hi) {
    const int32_t Mid = Lo + (Hi - Lo) / 2;
    if (RowTop(Mid) >= R.Bottom) Hi = Mid; else Lo = Mid + 1;
  }
  // A row to spare on each side: a glyph that reaches past its row's edge
  // still paints.
  First = std::max(A - 1, 0);
  Last = std::min(Lo + 1, N);
  return true;
}

int32_t TFrameList::GetRequiredWidth() {
  int32_t W = 0;
  for (int32_t I = 0; I < GetCount(); ++I) W = std::max(W, GetItem(I)->GetRequiredWidth());
  return W;
}

// Adds up the visible rows for width W without moving them, so a height can be asked for before
// the list is resized.
int32_t TFrameList::GetRequiredHeight(int32_t W) {
  int32_t H = 0;
  for (int32_t I = 0; I < GetCount(); ++I)
    if (TFrameListItem* It = GetItem(I); It->GetVisible()) H += It->GetRequiredHeight(W);
  return H;
}

// ---- Items ------------------------------------------------------------------------------

TFrameListItem::TFrameListItem(TFrameList* AList, int32_t AIndex)
    : TFrameControl(AList ? AList->GetItemFrameByIndex(AIndex) : nullptr) {
  // A negative index or a null list leaves the row outside the order. SetIndex can bring it in
  // later if its parent is a list.
  if (AIndex >= 0 && AList) {
    if (!AList->InsertItem(this, AIndex)) ItemIndex = -1;
  } else {
    ItemIndex = -1;
  }
  SetCanSelect(true);
}

void TFrameListItem::Dispose() {
  // The row leaves the order before the base class takes it apart. Errors are dropped so that the
  // base disposal still runs.
  if (List) {
    try {
      List->RemoveItem(this);
    } catch (...) {
    }
  }
  TFrameControl::Dispose();
}

// Joins the bounds of the children that are not captions, skipping empty ones. The first rectangle
// is copied, not joined with the empty start value, which would pull in the origin: {10,4,26,20}
// and {30,2,40,12} give {10,2,40,20}.
TRect TFrameListItem::GetObjectsBounds() {
  TRect R = EmptyRect;
  bool Any = false;
  for (int32_t I = 0; I < Children.Count(); ++I) {
    TFrameControl* C = Children.GetControl(I);
    if (dynamic_cast<TFrameCaption*>(C)) continue;
    const TRect B = C->GetBounds();
    if (B.Right <= B.Left || B.Bottom <= B.Top) continue;
    if (!Any) {
      R = B;
      Any = true;
    } else {
      R = {std::min(R.Left, B.Left), std::min(R.Top, B.Top), std::max(R.Right, B.Right), std::max(R.Bottom, B.Bottom)};
    }
  }
  return R;
}

void TFrameListItem::SetCanSelect(bool Value) { CanSelect = Value; }

bool TFrameListItem::GetCanSelect() { return CanSelect; }

void TFrameListItem::SetChecked(bool Value) {
  // ApplySelection calls this for whole lists; rows that keep their state return here without a
  // repaint or notice.
  if (Value == Checked) return;
  TRef<TFrameControl> Self = HoldControl(this);
  Checked = Value;
  // GetControlFont depends on the checked flag, so the font has to be worked out again.
  PerformControlFontChange();
  Refresh();
  // The neighbours join or part their edges with this item.
  if (List) {
    if (TFrameListItem* P = List->GetItem(ItemIndex - 1)) P->Refresh();
    if (TFrameListItem* N = List->GetItem(ItemIndex + 1)) N->Refresh();
  }
  DoChange(nullptr);
}

TMargins TFrameListItem::GetMargins() { return List ? List->GetMargins() : TMargins{}; }

// A negative value takes the row out of the list. Otherwise the index is clamped: in a list of
// five, 9 becomes 4 for a row already in it, and 5, the append position, for a row that joins from
// outside the order.
void TFrameListItem::SetIndex(int32_t Value) {
  if (Value < 0) Value = -1;
  if (Value == ItemIndex) return;
  if (List) {
    if (Value < 0)
      List->RemoveItem(this);
    else
      List->InsertItem(this, std::min(Value, List->GetCount() - 1));
  } else if (auto* L = dynamic_cast<TFrameList*>(Parent); L && Value >= 0) {
    L->InsertItem(this, std::min(Value, L->GetCount()));
  }
}

TFrameCaption* TFrameListItem::GetCaptionEx(bool Create) {
  for (int32_t I = 0; I < Children.Count(); ++I)
    if (auto* C = dynamic_cast<TFrameCaption*>(Children.GetControl(I))) return C;
  if (!Create || !Parent) return nullptr;
  TFrameCaption* C = AllocFrameCaption(AddFrame(), String());
  ResetCache();
  Refresh();
  return C;
}

bool TFrameListItem::IsActiveItem() const { return List && List->ActiveChild == this; }

TListItemFlagSet TFrameListItem::GetItemFlags(int32_t AIndex) const {
  TFrameListItem* It = List ? List->GetItem(AIndex) : nullptr;
  if (!It) return 0;
  TListItemFlagSet F = 0;
  if (It->Checked) F |= LIF_CHECKED;
  if (It->IsActiveItem()) F |= LIF_SELECTED;
  return F;
}

// One less than the list's stamp can never equal it, so the next comparison fails and the width is
// measured again.
void TFrameListItem::ResetCache() { CacheStamp = (List ? List->CacheStamp : 0) - 1; }

// Stretches the first caption over the row inside the margins. A row of 200 by 24 with margins 4,
// 2, 4, 2 gives a caption of 192 by 20 at (4, 2).
void TFrameListItem::ReAlign() {
  TFrameCaption* C = GetCaptionEx(false);
  if (!C || !List || FFormatting) return;
  const TMargins M = GetMargins();
  C->SetOrigin(M.Left, M.Top);
  C->SetSize(Width - M.Left - M.Right, Height - M.Top - M.Bottom);
}

// Lays the children out in columns, one group of children per entry in Widths. Groups without a
// width, and widths without a group, are left over untouched.
void TFrameListItem::FormatEx(const int32_t* Widths, int32_t Count) {
  if (!List || !Widths) return;
  // The item's own resizes below must not stretch the first caption over
  // the other columns.
  FFormatting = true;
  // Clears the flag on an exception too; left set, it would keep ReAlign from ever placing the
  // caption again.
  struct TResetFlag {
    bool& F;
    ~TResetFlag() { F = false; }
  } Reset{FFormatting};
  const TMargins M = GetMargins();
  int32_t C = 0, X0 = 0, Start = 0;
  const int32_t N = Children.Count();
  while (Start < N && C < Count) {
    // The group runs up to the next caption after its first child.
    int32_t End = Start + 1;
    while (End < N && !dynamic_cast<TFrameCaption*>(Children.GetControl(End))) ++End;
    const int32_t Right = X0 + Widths[C];
    int32_t X = M.Left + X0, O = -1, R = 0, P = 0;
    for (int32_t I = Start; I < End; ++I) {
      TFrameControl* Ch = Children.GetControl(I);
      const int32_t Req = Ch->GetRequiredWidth();
      // A child gets what it asks for, up to the space left in its column. With widths 100 and 60
      // and side margins of 4, the first child may take 92, and the first one of the second column
      // 160 - 104 - 4 = 52.
      Ch->Format(Req < 0 ? 0 : std::min(Req, Right - X - M.Right));
      X += Ch->Width;
      if (Ch->Baseline >= 0) {
        O = std::max(O, Ch->Baseline);
        R = std::max(R, Ch->Height - Ch->Baseline);
      } else {
        P += Ch->Height;
      }
    }
    SetSize(X, std::max(O + R + M.Top + M.Bottom, P));
    // O is the largest part above a baseline and R the largest below, so this centres the text
    // block. With O 12, R 4 and a height of 24 the baseline is 16, and the text spans 4 to 20.
    Baseline = O < 0 ? -1 : (O + Height - R) / 2;
    X = M.Left + X0;
    for (int32_t I = Start; I < End; ++I) {
      TFrameControl* Ch = Children.GetControl(I);
      if (Ch->Baseline >= 0)
        Ch->SetOrigin(X, Baseline - Ch->Baseline);
      else
        Ch->SetOrigin(X, (Height - Ch->Height) / 2);
      X += Ch->Width;
    }
    X0 += Widths[C];
    ++C;
    Start = End;
  }
}

void TFrameListItem::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  (void)Data;
  if (EventID != CTRL_EVENT_CHANGE) return;
  auto* C = dynamic_cast<TFrameControl*>(Sender);
  // Only changes of direct children count; they can alter the width this row needs, so the cached
  // value goes before the list hears of it.
  if (!C || C->Parent != this) return;
  ResetCache();
  DoChange(nullptr);
}

void TFrameListItem::DoPaint(TDrawSurface* Surface) {
  if (!List || List->NoItemBackground || !List->Theme) return;
  List->Theme->DrawBkground(List->PaintFocused(), GetEnabled(), GetItemFlags(ItemIndex), GetItemFlags(ItemIndex - 1),
                            GetItemFlags(ItemIndex + 1), Surface, {0, 0, Width, Height});
}

// The position is relative to this row and may lie outside it. For a row at (0, 40), a pointer at
// (5, -10) is (5, 30) in the list, and the row covering that point is returned.
TFrameListItem* TFrameListItem::ItemUnderMouse(TMouseData* M) {
  if (M->Pos.X >= 0 && M->Pos.X < Width && M->Pos.Y >= 0 && M->Pos.Y < Height) return this;
  if (!List) return nullptr;
  // The position in the list's coordinates (the items are its children).
  const TPoint O = GetOrigin();
  const TPoint P{O.X + M->Pos.X, O.Y + M->Pos.Y};
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    TFrameListItem* It = List->GetItem(I);
    const TRect B = It->GetBounds();
    if (It->GetVisible() && P.X >= B.Left && P.X < B.Right && P.Y >= B.Top && P.Y < B.Bottom) return It;
  }
  return nullptr;
}

// Selects the row under the pointer, which need not be this one. The mode follows the modifiers
// for this call only; a combination not listed keeps the mode already set.
void TFrameListItem::RunSelection(TMouseData* M) {
  TFrameList* L = List;
  TRef<TFrameControl> HoldList = HoldControl(L);
  const int32_t Saved = L->SelMode;
  const TShiftState KS = M->GetKShift();
  bool Toggle = false;
  if (KS.IsEmpty()) {
    L->SelMode = lsmPlain;
  } else if (KS == TShiftState{ssShift}) {
    L->SelMode = lsmRange;
  } else if (KS == TShiftState{ssCtrl}) {
    L->SelMode = lsmToggle;
    Toggle = true;
  }
  L->HotChange = L->HotTrack && M->Action == mMove;
  try {
    TFrameListItem* T = ItemUnderMouse(M);
    if (!T) {
      L->SetActiveChild(nullptr);
    } else if (L->ActiveChild != T) {
      L->SetActiveChild(T);
    } else {
      // Two checks are enough to know that there is more than one, so the count stops there.
      int32_t Checks = 0;
      for (int32_t I = 0; I < L->GetCount() && Checks < 2; ++I)
        if (L->GetItem(I)->Checked) ++Checks;
      if (Checks >= 2) {
        // A plain click on the active item collapses a multi-selection.
        L->SetActiveChild(nullptr);
        // The row was active already; passing through null makes the change hooks run again. In
        // plain mode the first step unchecks every row, and this one checks T alone and makes it
        // the anchor.
        L->SetActiveChild(T);
      }
    }
  } catch (...) {
    L->HotChange = false;
    L->SelMode = Saved;
    throw;
  }
  L->HotChange = false;
  // Toggle mode left the checks alone when the active child changed, so the clicked row is flipped
  // here, once. Without MultiSelect the plain rule has already set its check.
  if (Toggle && L->MultiSelect)
    if (TFrameListItem* T = ItemUnderMouse(M)) T->SetChecked(!T->Checked);
  L->SelMode = Saved;
}

void TFrameListItem::DoMouse(TMouseData* M) {
  TRef<TFrameControl> Self = HoldControl(this);
  if (M->Action == mWheel) {
    if (List) List->DoMouse(M);
    return;
  }
  if (!GetCanSelect() || !GetEnabled()) return;
  if (TFrameList* L = List) {
    TRef<TFrameControl> HoldList = HoldControl(L);
    const bool Press = M->Action == mDown && M->Button == MOUSE_LEFT && !M->Captured;
    if (Press) L->SetFocus();
    if (M->Action == mDown) PendingSelect = false;
    // Pressing on a checked row without focus leaves the selection as it is; the left button's
    // release then runs it. On other rows the selection runs at the press.
    if (Press) PendingSelect = Checked && !Focused;
    const bool HotMove = L->HotTrack && M->Action == mMove;
    if ((Press || HotMove) && Parent && !PendingSelect) RunSelection(M);
    if (HotMove) {
      if (Parent && List) RunSelection(M);
    } else if (PendingSelect && M->Action == mUp && M->Button == MOUSE_LEFT) {
      if (GetCanSelect() && Parent && List) {
        RunSelection(M);
        PendingSelect = false;
      }
    }
  }
  TFrameControl::DoMouse(M);
  // List is read again because the selection and the base handler may have taken this row out of
  // its list.
  if (TFrameList* L = List) {
    if (M->Action == mUp && M->Button == MOUSE_LEFT && M->CaptureButton == MOUSE_LEFT)
      DoClick();
    else if (M->Action == mDblClick && M->Button == MOUSE_LEFT && !(M->Captured && M->CaptureButton != MOUSE_LEFT))
      L->DoClick();
  }
}

void TFrameListItem::DoMouseLeave() {
  TRef<TFrameControl> Self = HoldControl(this);
  if (List && List->HotTrack && IsActiveItem()) List->SetActiveChild(nullptr);
  TFrameControl::DoMouseLeave();
}

void TFrameListItem::DoEnableChange() {
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameControl::DoEnableChange();
  PerformControlFontChange();
  Refresh();
}

void TFrameListItem::DoVisibleChange() {
  TRef<TFrameControl> Self = HoldControl(this);
  // Hidden rows take no space, so the list must lay out again whenever visibility changes.
  if (List) List->DoChange(nullptr);
  TFrameControl::DoVisibleChange();
}

void TFrameListItem::DoAfterSetSize() {
  ReAlign();
  TFrameControl::DoAfterSetSize();
}

void TFrameListItem::DoFocusChange() {
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameControl::DoFocusChange();
  if (List && !List->NoItemBackground) {
    PerformControlFontChange();
    Refresh();
  }
}

void TFrameListItem::DoAddChildNotify(TFrameControl* Child) {
  TFrameControl::DoAddChildNotify(Child);
  // This subscription brings the child's changes to EventProc; DoRemoveChildNotify ends it.
  if (Child) Child->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  ResetCache();
}

void TFrameListItem::DoRemoveChildNotify(TFrameControl* Child) {
  if (Child && Child->Events) Child->Events->Remove(CTRL_EVENT_CHANGE, this);
  ResetCache();
  TFrameControl::DoRemoveChildNotify(Child);
}

void TFrameListItem::DoChange(TRefObject* Sender) {
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameControl::DoChange(Sender);
  if (List) List->DoChange(nullptr);
}

void TFrameListItem::DoKeyboard(TKeyboardData* Data) {
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameControl::DoKeyboard(Data);
  // The row's own handling comes first. List is read after it, since a handler may have removed
  // the row.
  if (List) List->DoKeyboard(Data);
}

TFontParams TFrameListItem::GetControlFont() {
  if (!List) return TFrameControl::GetControlFont();
  TControlStyles* S = GetControlStyles();
  TFontParams F = S ? S->DefFont : TFontParams();
  if (List->Theme) List->Theme->GetFont(List->Focused && !List->NoItemBackground, GetEnabled(), GetItemFlags(ItemIndex), F);
  return F;
}

// Margins plus the first caption, if it is visible; other children do not count. The result is
// kept until ResetCache runs or the list's stamp changes.
int32_t TFrameListItem::GetRequiredWidth() {
  if (!List) return TFrameControl::GetRequiredWidth();
  if (CacheStamp != List->CacheStamp) {
    const TMargins M = GetMargins();
    int32_t W = M.Left + M.Right;
    if (TFrameCaption* C = GetCaptionEx(false); C && C->GetVisible()) W += C->GetRequiredWidth();
    CachedWidth = W;
    CacheStamp = List->CacheStamp;
  }
  return CachedWidth;
}

int32_t TFrameListItem::GetRequiredHeight(int32_t W) {
  if (!List) return TFrameControl::GetRequiredHeight(W);
  if (CacheStamp != List->CacheStamp) HeightCacheCount = 0;
  for (int32_t I = 0; I < HeightCacheCount; ++I)
    if (HeightCache[I].Width == W) return HeightCache[I].Height;
  // Without a visible caption there is nothing to measure, so the row keeps its present height.
  int32_t H = Height;
  if (TFrameCaption* C = GetCaptionEx(false); C && C->GetVisible()) {
    const TMargins M = GetMargins();
    // The caption is measured at the width between the margins. At W 200 with side margins of 4 it
    // gets 192, and a caption 18 high with 2 above and below makes a row of 22.
    H = C->GetRequiredHeight(std::max(W - M.Left - M.Right, 0)) + M.Top + M.Bottom;
  }
  // Two widths are remembered, and the older one gives way: after 100 and 200, asking for 300
  // leaves 200 and 300.
  if (HeightCacheCount == 2) {
    HeightCache[0] = HeightCache[1];
    HeightCacheCount = 1;
  }
  HeightCache[HeightCacheCount++] = {W, H};
  return H;
}

// ---- Dividers ---------------------------------------------------------------------------

TDivItem::TDivItem(TFrameList* AList, int32_t AIndex, int32_t AHeight) : TFrameListItem(AList, AIndex) {
  DivHeight = AHeight;
  CanSelect = false;  // the item constructor's SetCanSelect ran before this class existed
  // The base constructor inserted the row before DivHeight was set, so the list is told again.
  // Under the lock in InsertDiv both notices become one layout.
  if (List) List->DoChange(nullptr);
}

int32_t TDivItem::GetRequiredHeight(int32_t W) {
  (void)W;
  // Zero or more is a fixed height. A negative value asks for a drawn line: two pixels plus the
  // margins, so 6 with margins of 2.
  if (DivHeight >= 0) return DivHeight;
  if (!List) return 2;
  const TMargins M = GetMargins();
  return M.Top + 2 + M.Bottom;
}

void TDivItem::DoPaint(TDrawSurface* Surface) {
  // A divider with a fixed height is a blank gap; only the kind with a negative height draws its
  // line.
  if (DivHeight >= 0 || !List) return;
  TControlStyles* S = GetControlStyles();
  if (!S || !S->Store) return;
  const bool Dark = S->GetDark();
  const TMargins M = GetMargins();
  // The line is two strips, each one pixel high, matching the 2 in GetRequiredHeight. Their colour
  // steps have opposite signs, and the dark style swaps which strip gets the negative one.
  const TFColorA Upper = S->Store->GetRangeColor(Dark ? -0.2f : 0.4f);
  const TFColorA Lower = S->Store->GetRangeColor(Dark ? 0.5f : -0.1f);
  Surface->FillRect({M.Left, M.Top, Width - M.Right, M.Top + 1}, Upper);
  Surface->FillRect({M.Left, M.Top + 1, Width - M.Right, M.Top + 2}, Lower);
}
