/*
 * Keeps ordered actions and builds menus from them, descending into sub-lists for the submenus.
 * MakeMenu updates each action before deciding whether it shows, and stores the action's registry
 * slot as the item's value, from which the set's EventProc finds it after a click. Items count
 * references to their sub-lists but not to their actions, so the actions must outlive their use in
 * a list.
 */
#include "toolkit/menus/ActionsList.h"

#include "base/ByteString.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/menus/Action.h"
#include "toolkit/menus/ActionsSet.h"

TActionObject::TActionObject(TActionsSet* ASet) {
  if (ASet) ASet->AddObject(this);
}

void TActionObject::Dispose() {
  // RemoveObject also clears Set. A set that goes first has already set it to nil, and then there
  // is no list to leave.
  if (Set) Set->RemoveObject(this);
  TRefObject::Dispose();
}

void TActionsList::Dispose() {
  Clear();
  TActionObject::Dispose();
}

void TActionsList::Clear() {
  std::vector<TActionItem> Old;
  // The items are moved out first, so code run by releasing a sub-list finds this list already
  // empty.
  Old.swap(Items);
  for (TActionItem& I : Old) TRefObject::Free(I.SubItems);
}

TAction* TActionsList::GetAciton(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? Items[size_t(Index)].Action : nullptr;
}

TActionsList* TActionsList::Add(TAction* Action, TActionsList* SubList) {
  if (Items.capacity() == 0) Items.reserve(16);
  TRefObject::AddRef(SubList);
  Items.push_back({Action, SubList});
  return this;
}

bool TActionsList::SetSubItems(TAction* Action, TActionsList* SubList) {
  for (TActionItem& I : Items)
    if (I.Action == Action) {
      TRefObject::AddRef(SubList);
      // The new sub-list is counted before the old one is released, in case both are the same.
      TRefObject::Free(std::exchange(I.SubItems, SubList));
      return true;
    }
  return false;
}

TMenuDesc* MakeActionItemMenu(const TActionItem& Item) {
  // The item's own sub-list decides even when it yields no menu; the action's sub-items are not
  // tried after it. Sub-lists must not lead back to a list being built, or the descent would not
  // end.
  if (Item.SubItems) return Item.SubItems->MakeMenu();
  return Item.Action ? Item.Action->MakeSubMenu() : nullptr;
}

bool ActionItemHasMenu(const TActionItem& Item) { return Item.SubItems || (Item.Action && Item.Action->SubItems); }

TMenuDesc* TActionsList::MakeMenu() {
  // An update callback may release the list while its menu is being built.
  TRef<TActionsList> Hold = TRef<TActionsList>::Share(this);
  auto M = TRef<TMenuDesc>::Adopt(new TMenuDesc(Caption));
  bool PendingDiv = false;
  TAction* First = nullptr;
  // The update callbacks may change the list: walk a copy.
  const std::vector<TActionItem> Snapshot = Items;
  for (const TActionItem& It : Snapshot) {
    TAction* A = It.Action;
    if (!A) {
      // A divider is only remembered here and added before the next shown action. Leading,
      // trailing and repeated dividers thus vanish: divider, A, divider, divider, B, divider gives
      // A, divider, B.
      if (M->GetCount() > 0) PendingDiv = true;
      continue;
    }
    const bool Enabled = A->Update();
    if (A->Hidden || (!Enabled && A->HideWhenDisabled)) continue;
    if (PendingDiv) {
      M->AddDiv();
      PendingDiv = false;
    }
    if (!First) First = A;
    // A SubItemCount of 3 makes items 0 to 2, next to each other and with the same value;
    // EventProc relies on that to tell which was clicked.
    const int32_t Count = A->SubItemCount > 0 ? A->SubItemCount : 1;
    for (int32_t Sub = 0; Sub < Count; ++Sub) {
      String Caption;
      bool IsDefault = false;
      bool FromCallback = false;
      if (A->SubItemCount > 0 && A->SubItemCaption) {
        A->SubItemCaption(Caption, A, Sub, IsDefault);
        FromCallback = true;
      } else {
        Caption = A->GetCaptionEx(true);
      }
      M->AddItem(Caption, A->Name, !A->Disabled);
      M->SetValue(A->RegistryIndex, LAST_MENU_ITEM);
      // Generated items of a radio action: the default one is the chosen.
      if (A->Radio && FromCallback)
        M->SetState(IsDefault ? MIS_RADIOENABLE : MIS_RADIODISABLE, LAST_MENU_ITEM);
      else if (A->Radio)
        M->SetState(A->Checked ? MIS_RADIOENABLE : MIS_RADIODISABLE, LAST_MENU_ITEM);
      else if (A->Checked)
        M->SetState(MIS_CHECKED, LAST_MENU_ITEM);
      // For captions from the callback, the callback picks the default and DefaultAction is not
      // looked at.
      if (FromCallback ? IsDefault : A == DefaultAction) M->SetDefault(M->GetCount() - 1);
      // The menu shows just the first shortcut, though the others work too.
      if (!A->Shortcuts.empty()) {
        const TShortCut& S = A->Shortcuts[0];
        M->SetShortcut(S.Key, S.Shift, LAST_MENU_ITEM);
      }
      TMenuDesc* Sub2 = MakeActionItemMenu(It);
      if (Sub2) M->SetSubmenu(Sub2, LAST_MENU_ITEM);
    }
  }
  if (M->GetCount() == 0) return nullptr;
  // One set can receive the clicks for actions of several sets, because the slot is process-wide
  // and Exec calls the action's own set.
  if (First && First->Set) M->AddCallback(First->Set, false, MENU_CLICK_EVENT);
  return M.Detach();
}
