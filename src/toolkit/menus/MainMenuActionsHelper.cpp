#include "toolkit/menus/MainMenuActionsHelper.h"

#include "platform/formservices/FormServices.h"
#include "platform/menus/MenuDesc.h"
#include "platform/menus/MenuServices.h"
#include "toolkit/menus/Action.h"

TMainMenuActionsHelper::TMainMenuActionsHelper(TFormServices* Form, TMenuServices* Menu) {
  if (!Menu && Form) Menu = Form->GetMenu();
  FMenu = Menu;
  TRefObject::AddRef(FMenu);
  if (FMenu) {
    FMenu->OnUpdate = MakeMethod<&TMainMenuActionsHelper::OnUpdate>(this);
    FMenu->SetDisableShortcuts(true);
  }
}

void TMainMenuActionsHelper::Dispose() {
  if (FMenu) {
    // Only handlers still pointing at this helper are cleared, so one installed later by someone
    // else stays. This must precede the release of FMenu below.
    if (FMenu->OnUpdate == MakeMethod<&TMainMenuActionsHelper::OnUpdate>(this)) FMenu->OnUpdate = {};
    for (int32_t I = 0; I < FMenu->GetCount(); ++I)
      if (TMainMenuItem* It = FMenu->GetItem(I))
        if (It->OnClick == MakeMethod<&TMainMenuActionsHelper::OnItemClick>(this)) It->OnClick = {};
  }
  TRefObject::Free(std::exchange(FMenu, nullptr));
  TRefObject::Free(std::exchange(FList, nullptr));
  TEventHandler::Dispose();
}

int32_t TMainMenuActionsHelper::GetCount() const { return FList ? FList->GetCount() : 0; }

TActionItem TMainMenuActionsHelper::GetItem(int32_t Index) const {
  if (!FList || Index < 0 || Index >= FList->GetCount()) return {};
  return FList->Items[size_t(Index)];
}

void TMainMenuActionsHelper::SetActionsList(TActionsList* List, bool Owned) {
  // The new reference is taken before the old list is released, so passing the current list again
  // cannot destroy it.
  if (!Owned) TRefObject::AddRef(List);
  TRefObject::Free(std::exchange(FList, List));
  Update();
}

void TMainMenuActionsHelper::BeginUpdate() {
  if (FMenu) FMenu->BeginUpdate();
}

void TMainMenuActionsHelper::EndUpdate() {
  if (FMenu) FMenu->EndUpdate();
}

void TMainMenuActionsHelper::Add(TAction* Action, TActionsList* SubList) {
  if (!FList) FList = new TActionsList(nullptr);
  FList->Add(Action, SubList);
  Update();
}

void TMainMenuActionsHelper::Update() {
  if (!FMenu) return;
  // Refreshing an action can run its owner's code, which may drop this helper, the menu or the
  // list; the holds keep all three alive until the end.
  TRef<TMainMenuActionsHelper> Hold = TRef<TMainMenuActionsHelper>::Share(this);
  TRef<TMenuServices> HoldMenu = TRef<TMenuServices>::Share(FMenu);
  TRef<TActionsList> HoldList = TRef<TActionsList>::Share(FList);
  FMenu->BeginUpdate();
  const int32_t Count = FList ? FList->GetCount() : 0;
  for (int32_t I = 0; I < Count && I < FList->GetCount(); ++I) {
    const TActionItem It = FList->Items[size_t(I)];
    bool Enabled = true, Hidden = false;
    String Caption = MENU_DIVIDER_CAPTION;
    if (It.Action) {
      Enabled = It.Action->Update();
      Hidden = It.Action->Hidden || (!Enabled && It.Action->HideWhenDisabled);
      Caption = It.Action->GetCaptionEx(true);
    }
    // A bar item's popup is built as a submenu of a popup list is: from the
    // item's sub-list or its action's sub-items.
    TMenuDesc* Popup = It.Action ? MakeActionItemMenu(It) : nullptr;
    // Existing bar items are reused and keep their OnClick; only added ones get it set.
    TMainMenuItem* Main = FMenu->GetItem(I);
    if (Main) {
      Main->SetCaption(Caption);
      Main->SetPopup(Popup, true);
    } else {
      Main = FMenu->Add(Caption, Popup, true);
      if (Main) Main->OnClick = MakeMethod<&TMainMenuActionsHelper::OnItemClick>(this);
    }
    if (Main) {
      Main->SetDisabled(!Enabled);
      Main->SetHidden(Hidden);
    }
  }
  // Surplus items go from the end so the remaining indexes stay valid: with 3 list items and 5 bar
  // items, 4 and then 3 are deleted.
  for (int32_t I = FMenu->GetCount() - 1; I >= Count; --I) FMenu->Delete(I);
  FMenu->EndUpdate();
}

void TMainMenuActionsHelper::OnItemClick(TRefObject* Sender) {
  auto* Main = dynamic_cast<TMainMenuItem*>(Sender);
  if (!Main || !FList) return;
  const int32_t I = Main->GetIndex();
  if (I < 0 || I >= FList->GetCount()) return;
  const TActionItem It = FList->Items[size_t(I)];
  if (ActionItemHasMenu(It))
    Main->SetPopup(MakeActionItemMenu(It), true);
  else if (It.Action)
    It.Action->Exec();
}

void TMainMenuActionsHelper::OnUpdate(TRefObject*) { Update(); }
