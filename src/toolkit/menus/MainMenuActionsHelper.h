#pragma once
// Keeps a window's menu bar filled from a list of actions.
//
// Each item of the list becomes a menu-bar item: its caption from the
// action, its popup built from the item's sub-list, or else from its
// action's sub-items (MakeActionItemMenu, as every submenu) whenever the bar is
// refreshed (before a menu opens, through the menu services' OnUpdate).
// Shortcuts are left to the actions' set (PerformShortcut): the helper turns
// the menu services' own shortcut handling off. Main thread only.

#include <cstdint>

#include "base/Events.h"
#include "toolkit/menus/ActionsList.h"

class TFormServices;
class TMenuServices;

class TMainMenuActionsHelper : public TEventHandler {
public:
  // Menu nil: the window's menu services (Form->GetMenu()). A helper
  // without menu services keeps its list and shows nothing.
  TMainMenuActionsHelper(TFormServices* Form, TMenuServices* Menu = nullptr);

  int32_t GetCount() const;
  // An empty item out of range.
  TActionItem GetItem(int32_t Index) const;
  // Takes over List when Owned, else takes a reference; then Update.
  void SetActionsList(TActionsList* List, bool Owned);
  TActionsList* GetActionsList() const { return FList; }
  void BeginUpdate();
  void EndUpdate();
  // Appends an item (a list of no set is made on first use), then Update.
  void Add(TAction* Action, TActionsList* SubList);
  // Rebuilds the menu bar from the list.
  void Update();
  // A menu-bar item was clicked: its popup is rebuilt, or its action runs
  // when it has no submenu.
  void OnItemClick(TRefObject* Sender);
  // The menu services' OnUpdate.
  void OnUpdate(TRefObject* Sender);
  TMenuServices* GetMenu() const { return FMenu; }

protected:
  void Dispose() override;

private:
  TMenuServices* FMenu = nullptr;  // one reference
  TActionsList* FList = nullptr;   // one reference
};
