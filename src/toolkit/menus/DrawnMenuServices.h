#pragma once
// The menu services of windows whose menus the toolkit draws.
//
// A window's main-menu items show in a drawn menu bar (TMenuBar) across the
// top of its client area: the window's root control moves down by the
// bar's height (the form services ask LayoutMenuBar at every resize, and
// the services call OnResize when the bar's height changes). Clicking a
// cell or pressing Alt with a caption's "&" letter (its first letter when it
// marks none) opens the item's popup
// description as a drawn popup menu (TMenuPopup) under the cell, after
// OnUpdate has brought the items up to date; an item without a popup calls
// its OnClick instead. F10 opens the first menu; Left and Right then move
// along the bar, Up, Down and Return choose in the menu. Popups requested through ShowPopup open at their
// screen point. While modal windows run over the window (MenuShowHide),
// the bar is reduced to its first menu. Shortcuts of the items are left to
// the form services' menu shortcut search. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/menus/MenuServices.h"
#include "toolkit/menus/Forward.h"

class TDrawFormServices;
class TFormServices;
class TFrameControl;
class TMenuDesc;

class TDrawnMenuServices : public TMenuServices {
public:
  explicit TDrawnMenuServices(TDrawFormServices* AForm);

  // Nil once the window went.
  TDrawFormServices* GetForm() const { return FForm; }
  TMenuBar* GetBar() const { return FBar; }
  // The popup of the menu bar or of the last ShowPopup, nil when none is open.
  TMenuPopup* GetOpenPopup() const;
  // The main-menu item whose popup is open, -1 for none.
  int32_t GetOpenIndex() const { return FOpenIndex; }
  bool IsReduced() const { return FModalCount > 0; }
  // Whether main-menu item Index shows in the bar now.
  bool IsItemShown(int32_t Index) const;

  // Opens the popup of main-menu item Index under its cell; false when the
  // item does not show or has nothing to open. ByKeys: its first item is
  // highlighted (Alt with a letter, F10, Left and Right along the bar).
  bool OpenBarMenu(int32_t Index, bool ByKeys = false);
  // Opens the first shown menu that has items (F10).
  bool OpenFirstBarMenu();
  // Closes the open popup chain.
  void CloseMenus();
  // A press on the bar's cell Index (see TMenuBar).
  void BarPress(int32_t Index);
  // The pointer over cell Index while a menu of the bar is open.
  void BarHover(int32_t Index);

  int32_t LayoutMenuBar(int32_t ClientWidth) override;
  bool PerformMenuKey(uint16_t Key, TShiftState Shift) override;
  void MenuShowHide(bool Show) override;
  bool IsPopupShown() override;

  // Used by the bar when it goes.
  void BarGone() { FBar = nullptr; }

protected:
  TMainMenuItem* AllocMainMenuItem(TMainMenuItem* Before, const String& Caption) override;
  void TrackPopup(int32_t X, int32_t Y, TMenuDesc* Menu) override;
  void DoMainMenuUpdate() override;
  void Dispose() override;

private:
  void ShowMenuPopup(TMenuPopup* Popup);
  void ReleasePopup();
  void FreeRetired();
  void PopupClosed(TRefObject* Sender);
  void SwitchMenu(TRefObject* Sender, int32_t Direction);
  TDrawFormServices* FForm = nullptr;
  TMenuBar* FBar = nullptr;        // on the window's root control
  TMenuPopup* FPopup = nullptr;    // the last popup shown; its window is ours
  std::vector<TFormServices*> FRetired;  // windows of earlier popups, freed later
  int32_t FOpenIndex = -1;
  int32_t FClosedIndex = -1;       // the bar menu closed last, and when
  uint32_t FClosedTick = 0;
  int32_t FModalCount = 0;
  int32_t FBarHeight = 0;
};

// Makes drawn menu services for the window FormHandle; nil for a window
// that is no drawn frame form.
TMenuServices* AllocDrawnMenuServices(uint64_t FormHandle, TControlStyles* Styles);
// Installs AllocDrawnMenuServices into ALLOCMENUSERVICES.
void InstallDrawnMenus();
