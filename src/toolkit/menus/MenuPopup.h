#pragma once
// A menu description shown as a drawn popup menu.
//
// Each item of the TMenuDesc becomes a row of the popup's list: dividers as
// dividers, the caption without its "&" marks, a check mark for checked
// and selected radio items, the shortcut's text and a submenu arrow at the
// right. A click on an enabled item closes the whole chain of popups and
// then delivers the click to the description (TMenuDesc::PerformClick); a
// click on a disabled item does nothing; an item with a submenu opens it
// beside itself (also with the Right key; Left closes a submenu). The popup
// holds a reference on its description while it lives. Free a popup
// through its FormServices. Main thread only.

#include <cstdint>

#include "toolkit/menus/Forward.h"
#include "toolkit/services/PopupMenu.h"

class TMenuDesc;

class TMenuPopup : public TPopupMenu {
public:
  // Builds the rows from Menu (a reference is taken); Parent is the popup
  // whose submenu this is, nil for a menu of its own.
  TMenuPopup(TFormServices* AOwner, TMenuDesc* Menu, TMenuPopup* AParent);

  TMenuDesc* Menu = nullptr;        // one reference
  TMenuPopup* ParentPopup = nullptr;
  TMenuPopup* Child = nullptr;      // the open (or last) submenu popup, owned
  int32_t ChildIndex = -1;          // the item whose submenu Child shows
  bool Chosen = false;              // closed by a choice in its chain
  bool EscapePressed = false;       // closed by Escape, not by a press
  // Left and Right on a popup of the menu bar with no submenu to open or
  // close: (Sender, Direction -1 or 1).
  TObjectMethod<TRefObject*, int32_t> OnSwitchMenu;

  // The topmost popup of the chain.
  TMenuPopup* RootPopup();
  // Opens the submenu of item Index beside it; false for an item without one.
  bool OpenSubmenu(int32_t Index);
  // The row control of item Index (nil for none).
  TFrameControl* GetRow(int32_t Index) const;
  // Highlights the first enabled item, where the arrow keys and Return
  // start from (a menu opened by keys, a submenu); false when none is.
  bool SelectFirstItem();
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoKeyboardAfter(TKeyboardData* Data) override;

protected:
  void Dispose() override;

private:
  void Build();
  void ChooseItem(int32_t Index);
  // Left and Right without modifiers: opens or closes a submenu or moves
  // along the bar; false for other keys and keys already handled.
  bool PerformArrowKey(TKeyboardData* Data);
  std::vector<TFrameControl*> FRows;  // by item index; nil for dividers
};
