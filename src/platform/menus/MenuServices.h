#pragma once
// A window's menu services: its main menu bar and its popup menus.
//
// `TMenuServices` keeps the window's main-menu items (`TMainMenuItem`, each a
// caption over a popup `TMenuDesc`) and shows menus as popups. It is
// abstract: the platform derives the real services, which make the
// platform's menu-bar items (`AllocMainMenuItem`), rebuild the menu bar
// (`DoMainMenuUpdate`) and show a popup and return when it closes
// (`TrackPopup`). Form services make a window's services through
// `ALLOCMENUSERVICES`; until a platform fills it a window has none.
//
// Main-menu changes made between `BeginUpdate` and `EndUpdate` reach the
// platform once. Popup requests never run inside the caller's stack: each is
// posted to the application's queue and shown on the next pass of the main
// loop. Main thread only.
//
// Ownership: a `TMenuDesc` passed with Owned true is handed over (the
// receiver releases it, also when it refuses it); with false the receiver
// takes a reference of its own.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "platform/forms/InputTypes.h"
#include "platform/menus/Forward.h"

class TControlStyles;

// One item of a window's menu bar. The services hold the one reference of
// each item they list; releasing that reference (Free) takes the item out of
// the menu bar.
class TMainMenuItem : public TRefObject {
public:
  explicit TMainMenuItem(const String& Caption);

  // Each setter stores the value and tells the platform only on a change;
  // hiding also rebuilds the menu bar.
  void SetCaption(const String& Caption);
  void SetDisabled(bool Disabled);
  void SetHidden(bool Hidden);
  // Replaces the popup (nil removes it) and tells the platform; returns the item.
  TMainMenuItem* SetPopup(TMenuDesc* Menu, bool Owned);

  // Nil once the item has left its services.
  TMenuServices* GetOwner() const { return FOwner; }
  int32_t GetIndex() const { return FIndex; }
  const String& GetCaption() const { return FCaption; }
  TMenuDesc* GetPopup() const { return FPopup; }
  bool IsDisabled() const { return FDisabled; }
  bool IsHidden() const { return FHidden; }

  // For the item's client; the platform menus do not call it.
  TNotifyEvent OnClick;

protected:
  // The caption, disabled or hidden state changed.
  virtual void UpdItem() = 0;
  // The popup description changed.
  virtual void UpdPopup() = 0;
  // Leaves the services when still listed, releases the popup.
  void Dispose() override;

private:
  friend class TMenuServices;
  TMenuServices* FOwner = nullptr;
  int32_t FIndex = -1;
  String FCaption;
  TMenuDesc* FPopup = nullptr;
  bool FDisabled = false;
  bool FHidden = false;
};

// One popup request waiting in the application's queue: it holds the menu
// until the request has been processed.
class TPopupData : public TRefObject {
public:
  // Takes over one reference of Menu.
  TPopupData(TMenuServices* Owner, int32_t X, int32_t Y, TMenuDesc* Menu);

  TMenuServices* GetOwner() const { return FOwner; }
  int32_t X() const { return FX; }
  int32_t Y() const { return FY; }
  TMenuDesc* GetMenu() const { return FMenu; }

protected:
  void Dispose() override;

private:
  friend class TMenuServices;
  TMenuServices* FOwner;  // nil once the services went
  int32_t FX;
  int32_t FY;
  TMenuDesc* FMenu;
};

class TMenuServices : public TEventHandler {
public:
  TMenuServices();

  // Insert at the end.
  TMainMenuItem* Add(const String& Caption, TMenuDesc* Popup, bool Owned);
  // A new menu-bar item at 0 <= Index <= count, with Popup when one is
  // given; nil for another index (an owned Popup is then released). The
  // returned item is the services' (see TMainMenuItem).
  TMainMenuItem* Insert(int32_t Index, const String& Caption, TMenuDesc* Popup, bool Owned);
  // Takes the item at Index out of the menu bar and releases it.
  void Delete(int32_t Index);
  // Releases every main-menu item.
  void Clear();
  int32_t GetCount() const { return int32_t(FItems.size()); }
  // Nil outside 0..count-1.
  TMainMenuItem* GetItem(int32_t Index) const;

  // Both return the new nesting level; an EndUpdate without its BeginUpdate
  // is ignored.
  int32_t BeginUpdate();
  int32_t EndUpdate();
  int32_t GetUpdateLevel() const { return FUpdateCount; }
  // Rebuilds the platform's menu bar now, or at the last EndUpdate.
  void PerformMainMenuUpdate();
  void SetHidden(bool Hidden);
  bool IsHidden() const { return FHidden; }

  // Shows Menu at the screen point (X, Y) on the next pass of the main loop.
  // A nil or empty menu, or no application to post to, shows nothing.
  void ShowPopup(int32_t X, int32_t Y, TMenuDesc* Menu, bool Owned);
  // True while a popup request waits or is being shown.
  virtual bool IsPopupShown();
  // Shortcuts are handled elsewhere (the platform's menus leave them alone).
  virtual void SetDisableShortcuts(bool Disable);
  bool GetDisableShortcuts() const { return FDisableShortcuts; }

  // Lays out a menu bar the window draws itself across the top of a client
  // area ClientWidth wide; returns the height it takes from the top (0
  // here: the platform's menu bar lies outside the window).
  virtual int32_t LayoutMenuBar(int32_t ClientWidth) {
    (void)ClientWidth;
    return 0;
  }
  // A key down the window offers its menus before its shortcuts (Alt and a
  // caption's letter); true when taken.
  virtual bool PerformMenuKey(uint16_t Key, TShiftState Shift) {
    (void)Key;
    (void)Shift;
    return false;
  }
  // A modal window starts (Show true) or ends running over the window.
  virtual void MenuShowHide(bool Show) { (void)Show; }

  // Set by the window's draw form services: the client area changed size.
  TNotifyEvent OnResize;
  // Called by the platform before a top-level menu opens.
  TNotifyEvent OnUpdate;

protected:
  // A new platform item for the menu bar, to go before Before (nil: at the
  // end); returns a new reference, nil when it cannot make one.
  virtual TMainMenuItem* AllocMainMenuItem(TMainMenuItem* Before, const String& Caption) = 0;
  // Shows Menu as a popup at the screen point now and returns when it closes.
  virtual void TrackPopup(int32_t X, int32_t Y, TMenuDesc* Menu) = 0;
  // Rebuilds the platform's menu bar from the items.
  virtual void DoMainMenuUpdate() {}
  void Dispose() override;

private:
  friend class TMainMenuItem;
  friend class TPopupData;
  // Removes the item at Index from the list (the item is going) and renumbers.
  void RemoveAt(int32_t Index);
  void ReleaseItems();
  void AppCallback(TRefObject* Sender, uint32_t EventID, TRefObject* Data);
  bool EnsurePopupEvent();

  std::vector<TMainMenuItem*> FItems;
  uint32_t FPopupEventID = 0;
  uint32_t FPopupEventApp = 0;  // instance of the application FPopupEventID belongs to
  TPopupData* FPendingPopup = nullptr;
  std::vector<TPopupData*> FRequests;  // every request not yet released
  int32_t FUpdateCount = 0;
  bool FUpdatePending = false;
  bool FHidden = false;
  bool FDisableShortcuts = false;
};

// Makes the menu services of the window FormHandle, whose root control
// paints with Styles (nil allowed); returns a new reference or nil.
using TAllocMenuServices = TMenuServices* (*)(uint64_t FormHandle, TControlStyles* Styles);
// Nil until the platform's menus are installed: windows then have no menu
// services.
extern TAllocMenuServices ALLOCMENUSERVICES;
