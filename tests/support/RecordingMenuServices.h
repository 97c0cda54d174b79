#pragma once
// Menu services that show nothing and record what they were asked, for tests
// of code that builds menu bars and pops up menus.
//
// TRecordingMenuServices keeps a log of the platform calls (items made,
// menu-bar rebuilds, popups tracked with a copy of the menu's captions) and
// can answer a popup with a choice, as a user would, by clicking an item of
// the tracked menu while it is "open". Install it for code that makes its
// services through ALLOCMENUSERVICES with TInstallRecordingMenuServices; the
// services made last are reachable through LastMenuServices().
//
// Popups are shown on the next pass of the main loop: run
// App->ProcessMessages() (one pass) to get them tracked.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "base/UTF8.h"
#include "platform/menus/MenuDesc.h"
#include "platform/menus/MenuServices.h"

class TRecordingMenuServices;

// A menu-bar item that counts what it was told.
class TRecordingMainMenuItem : public TMainMenuItem {
public:
  explicit TRecordingMainMenuItem(const String& Caption) : TMainMenuItem(Caption) {}
  int32_t ItemUpdates = 0;
  int32_t PopupUpdates = 0;

protected:
  void UpdItem() override;
  void UpdPopup() override;

private:
  // The services while the item is listed, else nil.
  TRecordingMenuServices* Services() const;
};

class TRecordingMenuServices : public TMenuServices {
public:
  // One popup the services were asked to show.
  struct TTrackedPopup {
    int32_t X = 0;
    int32_t Y = 0;
    String MenuCaption;
    std::vector<String> Captions;  // the items' captions as shown
    int32_t Chosen = -1;           // the item clicked, -1 for none
  };

  explicit TRecordingMenuServices(uint64_t FormHandle = 0) : FormHandle(FormHandle) {}

  uint64_t FormHandle;
  // Calls in order: "alloc <caption> before <caption or nil>", "update" (a
  // rebuild of the menu bar), "item <caption>", "popup <caption>",
  // "shortcuts on|off".
  std::vector<std::string> Log;
  std::vector<TTrackedPopup> Tracked;
  int32_t MenuBarUpdates = 0;
  // The item to click when a popup is tracked (-1: close without a choice).
  int32_t ChooseOnTrack = -1;
  // Called while a popup is open, after the choice was made (may be empty).
  std::function<void(TMenuDesc*)> OnTrack;

  // Main-menu captions as the menu bar would show them now: hidden items
  // left out, the whole bar empty while the services are hidden.
  std::vector<String> VisibleCaptions() const {
    std::vector<String> R;
    if (IsHidden()) return R;
    for (int32_t I = 0; I < GetCount(); ++I)
      if (!GetItem(I)->IsHidden()) R.push_back(GetItem(I)->GetCaption());
    return R;
  }

  void SetDisableShortcuts(bool Disable) override {
    TMenuServices::SetDisableShortcuts(Disable);
    Log.push_back(Disable ? "shortcuts off" : "shortcuts on");
  }

  static std::string Utf8(const String& S) { return StringToSysPath(S); }

protected:
  TMainMenuItem* AllocMainMenuItem(TMainMenuItem* Before, const String& Caption) override {
    Log.push_back("alloc " + Utf8(Caption) + " before " + (Before ? Utf8(Before->GetCaption()) : std::string("nil")));
    return new TRecordingMainMenuItem(Caption);
  }
  void TrackPopup(int32_t X, int32_t Y, TMenuDesc* Menu) override {
    TTrackedPopup P;
    P.X = X;
    P.Y = Y;
    P.MenuCaption = Menu->GetCaption();
    for (int32_t I = 0; I < Menu->GetCount(); ++I) P.Captions.push_back(Menu->GetItem(I).Caption);
    Log.push_back("track " + Utf8(P.MenuCaption));
    if (ChooseOnTrack >= 0 && ChooseOnTrack < Menu->GetCount()) {
      P.Chosen = ChooseOnTrack;
      Tracked.push_back(P);
      Menu->PerformClick(ChooseOnTrack);
    } else {
      Tracked.push_back(P);
    }
    if (OnTrack) OnTrack(Menu);
  }
  void DoMainMenuUpdate() override {
    ++MenuBarUpdates;
    Log.push_back("update");
  }
  void Dispose() override;

  friend class TRecordingMainMenuItem;
};

namespace RecordingMenuServicesDetail {
// The services ALLOCMENUSERVICES made last, nil once they went.
inline TRecordingMenuServices* Last = nullptr;

inline TMenuServices* Alloc(uint64_t FormHandle, TControlStyles*) {
  Last = new TRecordingMenuServices(FormHandle);
  return Last;
}
}  // namespace RecordingMenuServicesDetail

inline TRecordingMenuServices* LastMenuServices() { return RecordingMenuServicesDetail::Last; }

inline void TRecordingMenuServices::Dispose() {
  if (RecordingMenuServicesDetail::Last == this) RecordingMenuServicesDetail::Last = nullptr;
  TMenuServices::Dispose();
}

inline TRecordingMenuServices* TRecordingMainMenuItem::Services() const {
  return static_cast<TRecordingMenuServices*>(GetOwner());
}

inline void TRecordingMainMenuItem::UpdItem() {
  ++ItemUpdates;
  if (Services()) Services()->Log.push_back("item " + TRecordingMenuServices::Utf8(GetCaption()));
}

inline void TRecordingMainMenuItem::UpdPopup() {
  ++PopupUpdates;
  if (Services())
    Services()->Log.push_back("popup " + (GetPopup() ? TRecordingMenuServices::Utf8(GetPopup()->GetCaption())
                                                    : std::string("nil")));
}

// Puts the recording services into ALLOCMENUSERVICES for one scope.
class TInstallRecordingMenuServices {
public:
  TInstallRecordingMenuServices() : FPrevious(ALLOCMENUSERVICES) { ALLOCMENUSERVICES = &RecordingMenuServicesDetail::Alloc; }
  ~TInstallRecordingMenuServices() { ALLOCMENUSERVICES = FPrevious; }
  TInstallRecordingMenuServices(const TInstallRecordingMenuServices&) = delete;
  TInstallRecordingMenuServices& operator=(const TInstallRecordingMenuServices&) = delete;

private:
  TAllocMenuServices FPrevious;
};
