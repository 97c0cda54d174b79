#pragma once
// A popup form holding a list of text items and dividers: combo boxes use
// it as their drop-down list and read the chosen index when it closes.
// Clicking an item closes the menu with that item; any other close leaves
// it cancelled.
#include <cstdint>

#include "toolkit/services/PopupForm.h"

class TPopupListBox;

class TPopupMenu : public TPopupForm {
public:
  explicit TPopupMenu(TFormServices* AOwner);

  TFormServices* OwnerServices = nullptr;
  TPopupListBox* ListBox = nullptr;   // nil without a list box allocator
  TFrameControl* SelItem = nullptr;   // the item chosen by a click, until the close
  int32_t MaxHeight = 0;              // the main work area's height - 2
  bool Cancelled = false;

  // A text item; nil without a list.
  TFrameControl* AddItem(const String& AText);
  void AddDiv();
  // -1 without an active item, for a divider or another control.
  int32_t GetSelIndex();
  // Sizes list, list box and popup for a total popup width of AWidth (at
  // least the list's own width), the list no higher than MaxHeight (it then
  // scrolls), with a 1-pixel edge around it.
  void UpdateSize(int32_t AWidth);
  void OnCreate() override;
  void DoClose() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};
