#include "toolkit/lists/ListBoxItemHelper.h"

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FrameListBoxItem.h"

bool TFrameListBoxItem::IsDrawing(TFrameListBox* Box) {
  if (!Box || !GetVisible() || !Box->ViewPanel) return false;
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
  First = 0;
  Last = -1;
  if (!ListBox || !ListBox->List) return false;
  TFrameList* L = ListBox->List;
  const int32_t Count = L->GetCount();
  if (Count == 0) return false;
  if (!ListBox->ContentPanel || ListBox->ContentPanel->Height <= ListBox->GetViewHeight()) {
    Last = Count - 1;
    return true;
  }
  // Rows are stacked top-down, hidden rows at their place with no height:
  // bisect by the rows' tops for one that meets the view.
  const int32_t ViewTop = ListBox->GetViewTop();
  const int32_t ViewBottom = ViewTop + ListBox->GetViewHeight();
  int32_t Lo = 0, Hi = Count - 1, Found = -1;
  while (Lo <= Hi) {
    const int32_t Mid = (Lo + Hi) / 2;
    TFrameListItem* Item = L->GetItem(Mid);
    const int32_t Top = Item->GetOrigin().Y;
    if (Top + Item->Height <= ViewTop) {
      Lo = Mid + 1;
    } else if (Top >= ViewBottom) {
      Hi = Mid - 1;
    } else {
      Found = Mid;
      break;
    }
  }
  if (Found < 0) return false;
  First = Last = Found;
  auto Meets = [&](int32_t I) {
    TFrameListItem* Item = L->GetItem(I);
    const int32_t Top = Item->GetOrigin().Y;
    return Top < ViewBottom && Top + Item->Height > ViewTop;
  };
  // Hidden rows (no height) inside the range are passed over.
  auto Hidden = [&](int32_t I) { return !L->GetItem(I)->GetVisible(); };
  while (First > 0 && (Meets(First - 1) || Hidden(First - 1))) --First;
  while (Last < Count - 1 && (Meets(Last + 1) || Hidden(Last + 1))) ++Last;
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
    L->Unlock();
    throw;
  }
  L->Unlock();
}

void TListBoxItemHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject*) {
  if (EventID == CTRL_EVENT_DESTROY && Sender == ListBox) {
    ListBox = nullptr;
    return;
  }
  if (EventID == CTRL_EVENT_AFTER_SIZE || EventID == CTRL_EVENT_AFTER_ORIGIN) Update();
}
