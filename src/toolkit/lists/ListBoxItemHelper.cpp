/*
 * Finds which rows of a list box lie in its view and has them prepare their captions. Size and
 * origin events of the content panel lead through EventProc to Update, which asks GetVisibleRange
 * for the rows and visits them under the list's lock. The search relies on the shown rows being
 * ordered from top to bottom.
 */
#include "toolkit/lists/ListBoxItemHelper.h"

#include <vector>

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FrameListBoxItem.h"

bool TFrameListBoxItem::IsDrawing(TFrameListBox* Box) {
  if (!Box || !GetVisible() || !Box->ViewPanel) return false;
  // Compares absolute coordinates, since row and view have different parents. The strict tests
  // leave out a row that only touches the view's border.
  const TPoint Me = ClientToAbsolute(0, 0);
  const TPoint View = Box->ViewPanel->ClientToAbsolute(0, 0);
  return Me.Y < View.Y + Box->ViewPanel->Height && Me.Y + Height > View.Y && Me.X < View.X + Box->ViewPanel->Width &&
         Me.X + Width > View.X;
}

TListBoxItemHelper::TListBoxItemHelper(TFrameListBox* ABox) : ListBox(ABox) {
  ABox->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  if (ABox->ContentPanel) ABox->ContentPanel->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_AFTER_ORIGIN}, this);
}

bool TListBoxItemHelper::GetVisibleRange(int32_t& First, int32_t& Last) {
  // First 0 and Last -1 form an empty range, so a loop over it does nothing even if the false
  // result is ignored.
  First = 0;
  Last = -1;
  if (!ListBox || !ListBox->List) return false;
  TFrameList* L = ListBox->List;
  const int32_t Count = L->GetCount();
  if (Count == 0) return false;
  // Content that fits needs no search; the range then covers the whole list, hidden rows included.
  if (!ListBox->ContentPanel || ListBox->ContentPanel->Height <= ListBox->GetViewHeight()) {
    Last = Count - 1;
    return true;
  }
  // Shown rows are stacked top-down; hidden ones keep stale places, so the
  // bisection runs over the shown rows only.
  std::vector<int32_t> Shown;
  Shown.reserve(size_t(Count));
  for (int32_t I = 0; I < Count; ++I)
    if (L->GetItem(I)->GetVisible()) Shown.push_back(I);
  const int32_t ViewTop = ListBox->GetViewTop();
  const int32_t ViewBottom = ViewTop + ListBox->GetViewHeight();
  // Tells whether a row lies above (-1), inside (0) or below (1) the view. For a view from 100 to
  // 150, a row at 80 of height 20 gives -1, one at 90 gives 0 and one at 150 gives 1.
  auto Place = [&](int32_t S) {
    TFrameListItem* Item = L->GetItem(Shown[size_t(S)]);
    const int32_t Top = Item->GetOrigin().Y;
    return Top + Item->Height <= ViewTop ? -1 : Top >= ViewBottom ? 1 : 0;
  };
  int32_t Lo = 0, Hi = int32_t(Shown.size()) - 1, Found = -1;
  while (Lo <= Hi) {
    const int32_t Mid = (Lo + Hi) / 2;
    const int32_t P = Place(Mid);
    if (P < 0) {
      Lo = Mid + 1;
    } else if (P > 0) {
      Hi = Mid - 1;
    } else {
      Found = Mid;
      break;
    }
  }
  if (Found < 0) return false;
  // The bisection stops at whichever visible row it meets first, so the range is widened from
  // there to both ends.
  int32_t A = Found, B = Found;
  while (A > 0 && Place(A - 1) == 0) --A;
  while (B + 1 < int32_t(Shown.size()) && Place(B + 1) == 0) ++B;
  // Translates positions among the shown rows back to list indices; hidden rows lying between the
  // two ends fall inside the range.
  First = Shown[size_t(A)];
  Last = Shown[size_t(B)];
  return true;
}

void TListBoxItemHelper::Update() {
  if (!ListBox || !ListBox->List) return;
  int32_t First, Last;
  if (!GetVisibleRange(First, Last)) return;
  TFrameList* L = ListBox->List;
  L->Lock();
  try {
    for (int32_t I = First; I <= Last; ++I)
      if (auto* Row = dynamic_cast<TFrameListBoxItem*>(L->GetItem(I))) Row->DoInitCaption();
  } catch (...) {
    // A row may throw while filling in its caption, and the list must not stay locked after that.
    L->Unlock();
    throw;
  }
  L->Unlock();
}

void TListBoxItemHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject*) {
  if (EventID == CTRL_EVENT_DESTROY && Sender == ListBox) {
    // Events that still arrive later find a null box, and Update returns at once.
    ListBox = nullptr;
    return;
  }
  if (EventID == CTRL_EVENT_AFTER_SIZE || EventID == CTRL_EVENT_AFTER_ORIGIN) Update();
}
