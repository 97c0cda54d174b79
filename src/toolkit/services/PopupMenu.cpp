/*
 * Builds a menu from a popup form and a list box and records the item that was clicked. AddItem
 * subscribes to the item's click, and EventProc stores the choice in SelItem before it closes the
 * popup. DoClose then sets Cancelled and the active item before the base class calls OnClose, so a
 * handler can read GetSelIndex there.
 */
#include "toolkit/services/PopupMenu.h"

#include <algorithm>

#include "platform/forms/Screen.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/services/PopupListBox.h"

TAllocPopupListBox ALLOCPOPUPLISTBOX = nullptr;

// TNoCreate holds back the base class's OnCreate call; the one in this body reaches the menu's own
// override.
TPopupMenu::TPopupMenu(TFormServices* AOwner) : TPopupForm(pdm_Default, TNoCreate{}), OwnerServices(AOwner) {
  MaxHeight = RectHeight(MainWorkArea()) - 2;
  OnCreate();
}

void TPopupMenu::OnCreate() {
  TPopupForm::OnCreate();
  if (!ALLOCPOPUPLISTBOX) return;
  ListBox = ALLOCPOPUPLISTBOX(AddFrame());
  ListBox->SetName(u"MenuListBox");
  ListBox->SetOrigin(1, 1);
  ListBox->SetFocus();
}

TFrameControl* TPopupMenu::AddItem(const String& AText) {
  if (!ListBox) return nullptr;
  TFrameControl* Item = ListBox->AddString(AText);
  if (Item) Item->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  return Item;
}

void TPopupMenu::AddDiv() {
  if (ListBox) ListBox->AddDiv();
}

int32_t TPopupMenu::GetSelIndex() {
  if (!ListBox) return -1;
  TFrameControl* A = ListBox->GetActiveItem();
  return A ? ListBox->IndexOfItem(A) : -1;
}

void TPopupMenu::UpdateSize(int32_t AWidth) {
  if (!ListBox) return;
  const int32_t Frame = FormServices ? RectWidth(FormServices->GetBoundsRect()) - Width : 0;
  TSize S = ListBox->FormatList(std::max(ListBox->GetRequiredWidth(), AWidth - Frame - 2));
  if (MaxHeight > 0 && S.cy > MaxHeight) {
    S.cy = MaxHeight;
    ListBox->SetSize(S.cx, S.cy);
    // Adds the vertical bar's width, S.cx less the view width: 198 with a view of 181 gives 215.
    // The box must have its limited height first, so that the view width counts the bar.
    S.cx = 2 * S.cx - ListBox->GetViewWidth();
  }
  ListBox->SetSize(S.cx, S.cy);
  SetSize(S.cx + 2, S.cy + 2);
}

void TPopupMenu::DoClose() {
  // Pointer moves may have selected another item; the list goes back to the clicked one, or to
  // none.
  if (ListBox) ListBox->SetActiveItem(SelItem);
  Cancelled = SelItem == nullptr;
  // The choice belongs to this opening: a later one that ends without a
  // click on an item is cancelled, also when its items were kept.
  if (SelItem && SelItem->Events) SelItem->Events->Remove(CTRL_EVENT_DESTROY, this);
  SelItem = nullptr;
  TPopupForm::DoClose();
}

void TPopupMenu::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TPopupForm::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_DESTROY && SelItem && Sender == SelItem) {
    SelItem = nullptr;
  } else if (EventID == CTRL_EVENT_CLICK && ListBox && Sender != ListBox) {
    if (SelItem && SelItem->Events) SelItem->Events->Remove(CTRL_EVENT_DESTROY, this);
    SelItem = ListBox->GetActiveItem();
    if (SelItem) SelItem->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
    Close();
  }
}
