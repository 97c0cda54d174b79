#include "toolkit/menus/DrawnMenuServices.h"

#include <algorithm>

#include "base/CaseFolding.h"
#include "platform/forms/QzForm.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/menus/MenuBar.h"
#include "toolkit/menus/MenuPopup.h"

namespace {

// A press on a cell within this many milliseconds of its menu closing is
// the press that closed it: the menu stays closed.
constexpr uint32_t MenuReopenGuardMs = 250;

// A cell of the drawn bar: the bar is rebuilt on every change.
class TDrawnMainMenuItem : public TMainMenuItem {
public:
  using TMainMenuItem::TMainMenuItem;

protected:
  void UpdItem() override {
    if (TMenuServices* S = GetOwner()) S->PerformMainMenuUpdate();
  }
  void UpdPopup() override {}
};

// F10 opens the bar's first menu.
constexpr uint16_t MenuBarKeyF10 = 121;

char16_t MenuUpperLetter(char16_t C) { return C >= u'a' && C <= u'z' ? char16_t(C - 32) : C; }

// The letter marked by a single "&" in Caption, upper-cased; a caption
// without a mark answers to its first letter or digit; 0 for none.
char16_t MenuAccelLetter(const String& Caption) {
  for (size_t I = 0; I + 1 < Caption.size(); ++I) {
    if (Caption[I] != u'&') continue;
    if (Caption[I + 1] == u'&') {
      ++I;
      continue;
    }
    return MenuUpperLetter(Caption[I + 1]);
  }
  if (Caption.find(u'&') != String::npos) return 0;
  for (char16_t C : Caption) {
    C = MenuUpperLetter(C);
    if ((C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9')) return C;
  }
  return 0;
}

}  // namespace

TMenuServices* AllocDrawnMenuServices(uint64_t FormHandle, TControlStyles*) {
  auto* F = dynamic_cast<TServiceForm*>(FindFormByHandle(FormHandle));
  if (!F || !F->Services) return nullptr;
  return new TDrawnMenuServices(F->Services);
}

void InstallDrawnMenus() { ALLOCMENUSERVICES = &AllocDrawnMenuServices; }

TDrawnMenuServices::TDrawnMenuServices(TDrawFormServices* AForm) : FForm(AForm) {}

void TDrawnMenuServices::Dispose() {
  ReleasePopup();
  FreeRetired();
  if (TMenuBar* B = std::exchange(FBar, nullptr)) {
    B->Services = nullptr;
    // A bar its window's root already let go of (its release deferred while
    // the window closes) is the root's to finish.
    if (!B->FreedByParent) B->Free();
  }
  FForm = nullptr;
  TMenuServices::Dispose();
}

TMainMenuItem* TDrawnMenuServices::AllocMainMenuItem(TMainMenuItem*, const String& Caption) {
  return new TDrawnMainMenuItem(Caption);
}

bool TDrawnMenuServices::IsItemShown(int32_t Index) const {
  const TMainMenuItem* It = GetItem(Index);
  return It && !It->IsHidden() && !IsHidden() && !(IsReduced() && Index >= 1);
}

TMenuPopup* TDrawnMenuServices::GetOpenPopup() const { return FPopup && FPopup->Owner ? FPopup : nullptr; }

bool TDrawnMenuServices::IsPopupShown() { return TMenuServices::IsPopupShown() || GetOpenPopup() != nullptr; }

void TDrawnMenuServices::DoMainMenuUpdate() {
  if (!FForm || !FForm->Root) return;
  if (!FBar && GetCount() > 0) {
    FBar = new TMenuBar(FForm->Root->AddFrame(), this);
  }
  if (FBar) {
    // A menu left open for an item that no longer shows closes.
    if (FOpenIndex >= 0 && !IsItemShown(FOpenIndex)) CloseMenus();
    FBar->Rebuild();
  }
  const int32_t H = FBar ? FBar->GetBarHeight() : 0;
  if (H != FBarHeight && OnResize) {
    OnResize(this);
  } else if (FBar) {
    FBar->Place(FForm->Root->Width, FBarHeight);
  }
}

int32_t TDrawnMenuServices::LayoutMenuBar(int32_t ClientWidth) {
  FBarHeight = FBar ? FBar->GetBarHeight() : 0;
  if (FBar) FBar->Place(ClientWidth, FBarHeight);
  return FBarHeight;
}

void TDrawnMenuServices::MenuShowHide(bool Show) {
  FModalCount = std::max(0, FModalCount + (Show ? 1 : -1));
  PerformMainMenuUpdate();
}

// ---- Popups ---------------------------------------------------------------------------

void TDrawnMenuServices::ReleasePopup() {
  if (TMenuPopup* P = std::exchange(FPopup, nullptr)) {
    P->OnClose = {};
    P->OnSwitchMenu = {};
    if (TFormServices* S = P->FormServices) {
      // The popup may be running the handler that got here: its window is
      // freed with the next popup or with the services.
      S->SetFormFlag(fff_Vsible, false);
      FRetired.push_back(S);
    }
  }
  FOpenIndex = -1;
}

void TDrawnMenuServices::FreeRetired() {
  std::vector<TFormServices*> Old;
  Old.swap(FRetired);
  for (TFormServices* S : Old) S->Free();
}

void TDrawnMenuServices::ShowMenuPopup(TMenuPopup* Popup) {
  // Windows retired before the current one are out of every handler now.
  FreeRetired();
  ReleasePopup();
  FPopup = Popup;
  Popup->OnClose = MakeMethod<&TDrawnMenuServices::PopupClosed>(this);
}

void TDrawnMenuServices::PopupClosed(TRefObject* Sender) {
  if (Sender != FPopup) return;
  // Only a menu closed by a press (outside it, on its own cell) keeps that
  // press from opening it again; after a choice the next press opens it.
  FClosedIndex = FPopup->Chosen || !FPopup->Cancelled || FPopup->EscapePressed ? -1 : FOpenIndex;
  FClosedTick = ToolkitTime();
  FOpenIndex = -1;
  if (FBar) FBar->SetOpenIndex(-1);
}

void TDrawnMenuServices::CloseMenus() {
  if (TMenuPopup* P = GetOpenPopup()) {
    TRef<TFrameControl> Hold = HoldControl(P);
    P->Close();
  }
}

void TDrawnMenuServices::TrackPopup(int32_t X, int32_t Y, TMenuDesc* Menu) {
  if (!FForm || !Menu || Menu->GetCount() == 0) return;
  TRef<TDrawnMenuServices> Hold = TRef<TDrawnMenuServices>::Share(this);
  CloseMenus();
  auto* P = new TMenuPopup(FForm, Menu, nullptr);
  ShowMenuPopup(P);
  if (!P->PopupAtPos(FForm, {X, Y})) ReleasePopup();
}

bool TDrawnMenuServices::OpenBarMenu(int32_t Index, bool ByKeys) {
  if (!FForm || !FBar || !IsItemShown(Index)) return false;
  TRef<TDrawnMenuServices> Hold = TRef<TDrawnMenuServices>::Share(this);
  CloseMenus();
  // The items are brought up to date before a menu opens.
  if (OnUpdate) OnUpdate(this);
  TMainMenuItem* It = GetItem(Index);
  if (!It || !FBar || !IsItemShown(Index) || It->IsDisabled()) return false;
  TMenuDesc* Menu = It->GetPopup();
  if (!Menu || Menu->GetCount() == 0) {
    // An item with nothing to open is a command of its own.
    if (It->OnClick) {
      TRef<TMainMenuItem> HoldItem = TRef<TMainMenuItem>::Share(It);
      It->OnClick(It);
    }
    return false;
  }
  TFramePanel* Cell = FBar->GetCell(Index);
  if (!Cell) return false;
  auto* P = new TMenuPopup(FForm, Menu, nullptr);
  ShowMenuPopup(P);
  P->OnSwitchMenu = MakeMethod<&TDrawnMenuServices::SwitchMenu>(this);
  if (!P->Popup(Cell, false, false)) {
    ReleasePopup();
    return false;
  }
  FOpenIndex = Index;
  FBar->SetOpenIndex(Index);
  // Opened by keys, the menu highlights its first item for the keys that follow.
  if (ByKeys) P->SelectFirstItem();
  return true;
}

void TDrawnMenuServices::BarPress(int32_t Index) {
  if (Index < 0) return;
  if (Index == FClosedIndex && ToolkitTime() - FClosedTick < MenuReopenGuardMs) {
    FClosedIndex = -1;
    return;
  }
  if (Index == FOpenIndex && GetOpenPopup()) {
    CloseMenus();
    return;
  }
  OpenBarMenu(Index);
}

void TDrawnMenuServices::BarHover(int32_t Index) {
  if (FOpenIndex >= 0 && Index != FOpenIndex && GetOpenPopup() && IsItemShown(Index)) OpenBarMenu(Index);
}

void TDrawnMenuServices::SwitchMenu(TRefObject*, int32_t Direction) {
  const int32_t N = GetCount();
  if (N == 0 || FOpenIndex < 0) return;
  for (int32_t Step = 1; Step < N; ++Step) {
    const int32_t I = ((FOpenIndex + Direction * Step) % N + N) % N;
    if (IsItemShown(I) && GetItem(I)->GetPopup() && GetItem(I)->GetPopup()->GetCount() > 0) {
      OpenBarMenu(I, true);
      return;
    }
  }
}

bool TDrawnMenuServices::OpenFirstBarMenu() {
  for (int32_t I = 0; I < GetCount(); ++I)
    if (IsItemShown(I) && !GetItem(I)->IsDisabled() && GetItem(I)->GetPopup() && OpenBarMenu(I, true)) return true;
  return false;
}

bool TDrawnMenuServices::PerformMenuKey(uint16_t Key, TShiftState Shift) {
  if (!FBar) return false;
  if (Key == MenuBarKeyF10 && GetKeyboardShift(Shift).IsEmpty()) {
    // Handled also when no menu opened: F10 belongs to the bar.
    OpenFirstBarMenu();
    return true;
  }
  if (GetKeyboardShift(Shift) != TShiftState{ssAlt}) return false;
  if (!((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9'))) return false;
  for (int32_t I = 0; I < GetCount(); ++I)
    if (IsItemShown(I) && MenuAccelLetter(GetItem(I)->GetCaption()) == char16_t(Key)) {
      OpenBarMenu(I, true);
      return true;
    }
  return false;
}
