#pragma once
// Ordered selections of actions that become menus.
//
// A TActionsList holds actions and dividers (nil actions), each item with
// an optional sub-list shown as its submenu; MakeMenu turns it into a
// TMenuDesc whose clicks reach the actions' set. Lists are objects of a set
// (TActionObject): the set detaches and releases them when it goes. Main
// thread only.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "toolkit/menus/Forward.h"

class TMenuDesc;

// An object made on a set; the set keeps it in its object list until one
// of them goes.
class TActionObject : public TRefObject {
public:
  // Nil Set: an object of no set.
  explicit TActionObject(TActionsSet* ASet);

  TActionsSet* Set = nullptr;  // nil once detached
  int32_t SetIndex = -1;

protected:
  // Leaves the set's list.
  void Dispose() override;
};

// One item of a list: an action (not counted; nil for a divider) and a
// sub-list (counted).
struct TActionItem {
  TAction* Action = nullptr;
  TActionsList* SubItems = nullptr;
};

// The submenu of an item, the one road of every menu built from actions (a
// popup list's rows and a menu bar's items alike): the item's own sub-list,
// or else its action's sub-items; a new reference, nil when neither gives
// a shown item.
TMenuDesc* MakeActionItemMenu(const TActionItem& Item);
// Whether the item has a submenu to build (a sub-list or the action's sub-items).
bool ActionItemHasMenu(const TActionItem& Item);

class TActionsList : public TActionObject {
public:
  explicit TActionsList(TActionsSet* ASet) : TActionObject(ASet) {}

  std::vector<TActionItem> Items;
  String Caption;                   // given to the menus built from the list
  TAction* DefaultAction = nullptr; // its item becomes the menu's default

  int32_t GetCount() const { return int32_t(Items.size()); }
  // Releases the sub-lists and empties the list.
  void Clear();
  // Nil at or past the end (the name keeps its historic spelling).
  TAction* GetAciton(int32_t Index) const;
  // Appends an item; a non-nil SubList is counted. Returns this.
  TActionsList* Add(TAction* Action, TActionsList* SubList = nullptr);
  TActionsList* AddDiv() { return Add(nullptr, nullptr); }
  // Replaces the sub-list of the first item holding Action; false when none.
  bool SetSubItems(TAction* Action, TActionsList* SubList);
  // The menu of the shown actions (a new reference), nil when none shows.
  TMenuDesc* MakeMenu();

protected:
  void Dispose() override;
};
