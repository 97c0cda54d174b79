#pragma once
// A menu description shown as a drawn popup menu.
//
// Each item of the TMenuDesc becomes a row of the popup's list: dividers as
// dividers, the caption without its "&" marks, a check mark for checked
// and selected radio items, the shortcut's text and a submenu arrow at the
// right. A click on an enabled item closes the whole chain of popups and
// then delivers the click to the description (TMenuDesc::PerformClick); a
// click on a disabled item does nothing; an item with a submenu opens it
// beside itself (also with the Right key, and when the pointer rests on it
// for MenuSubmenuDelayMs; Left closes a submenu, and the pointer resting on
// another item closes it too; a press and click on the item whose submenu
// is open leave that submenu open). A press elsewhere (on the menu bar's cell)
// held while the pointer moves onto an item and released there chooses that
// item as a click does. The popup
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
  // SelectFirst: its first item is highlighted (opened by keys or a click).
  bool OpenSubmenu(int32_t Index, bool SelectFirst = true);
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
  // The window's press while popups show over it: kept open for a press on
  // the item whose submenu is open.
  void PressOverPopups(TFormServices* Sender, TPoint At, bool* Keep);
  // A click (or a release after a drag from the bar) on row Index.
  void RowClicked(int32_t Index);
  // Pointer moves and releases on the rows: the hover timing and the
  // release of a press that began outside this popup.
  void RowMouse(TFrameControl* Row, TMouseData* M);
  // An animation pulse while the pointer rests on a row.
  void HoverPulse();
  // Left and Right without modifiers: opens or closes a submenu or moves
  // along the bar; false for other keys and keys already handled.
  bool PerformArrowKey(TKeyboardData* Data);
  std::vector<TFrameControl*> FRows;  // by item index; nil for dividers
  TFrameControl* FHoverRow = nullptr;  // the row the pointer rests on, while timed
  uint32_t FHoverSince = 0;
  bool FDraggedIn = false;  // the pointer came onto a row with the left button held
};

// How long (ms) the pointer rests on an item before its submenu opens (or
// another item's submenu closes).
extern int32_t MenuSubmenuDelayMs;
