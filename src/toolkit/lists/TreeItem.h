#pragma once
// A node of a tree shown in a flat TFrameList. Each node has a parent, its
// ordered children (owned: freeing a node frees its subtree), a key among
// its siblings, a caption and an expand state, and may be bound to one list
// item. A bound node drives that item: its caption, its arrow icon (a
// TFrameTreeIcon at the start of the caption, indented by the node's level)
// and its visibility. Collapsing a node hides the items of its whole
// subtree; a filter answering false hides a node and its subtree and makes
// its item unselectable. A left press on the arrow and a double click on
// the item's body toggle between expanded and collapsed.
//
// The node listens to the bound item (destroyed, mouse, keys) and to its
// caption's resizes; it never owns the item. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/Events.h"

class TFrameControl;
class TFrameListItem;
class TList;
class TMouseData;
class TTreeItem;

enum TTreeItemState : uint8_t { tisSimple, tisExpanded, tisCollapsed };

// (Item, Visible): Visible comes in true; the filter clears it to hide Item.
using TFilterFunction = TObjectMethod<TTreeItem*, bool&>;
using TTreeItemEvent = TObjectMethod<TTreeItem*>;
using TTreeItemMouseEvent = TObjectMethod<TTreeItem*, TMouseData*>;

// The hit code TFrameTreeIcon answers inside itself; the item body answers 1.
inline constexpr int32_t TREE_HIT_ARROW = 2;

class TTreeItem : public TEventHandler {
public:
  // With a parent the node becomes its last child.
  TTreeItem(TTreeItem* AParent, const TByteString& AKey);

  TTreeItem* Parent = nullptr;
  TList* Children = nullptr;  // owned with the nodes, made on first insertion
  TByteString Key;
  TFrameListItem* ListItem = nullptr;  // not owned; nil once it is destroyed
  String IconName;                     // the name of the arrow icon control
  TTreeItemState State = tisSimple;
  TList* Tags = nullptr;  // helper objects, owned
  int32_t ItemHeight = 0;  // the item height at the last icon update
  String Caption;
  TFilterFunction OnFilter;
  TTreeItemEvent OnStateChange;
  TTreeItemMouseEvent OnItemClick;  // the right button released over the item

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  virtual String GetCaption();
  // The control that hosts the arrow icon: the bound item's caption (made
  // on demand); nil without an item.
  virtual TFrameControl* GetArrowOwner();
  virtual void DoUpdateIcon();
  virtual void SetCaption(const String& Text);

  // Appends Item unless it is already a child (Index is not used); a simple
  // node becomes collapsed. Returns the item's position.
  int32_t InsertChild(int32_t Index, TTreeItem* Item);
  // Frees the child at Index; false when there is none.
  bool RemoveItem(int32_t Index);
  // Frees every child, the last first.
  void Clear();
  int32_t GetCount() const;
  TTreeItem* GetItems(int32_t Index) const;
  TTreeItem* FirstChild() const;
  TTreeItem* LastChild() const;
  // 0 for a root.
  int32_t GetLevel() const;
  // Moves the node to Index among its parent's children.
  void SetItemIndex(int32_t Index);
  template <class T>
  T* FindTag() const {
    return static_cast<T*>(FindTagIf([](TRefObject* O) { return dynamic_cast<T*>(O) != nullptr; }));
  }
  // Adds Tag to the tags; the node owns it from then on.
  void AddTag(TRefObject* Tag);
  // On a change: the item's visibility and icon follow inside one list
  // lock, then OnStateChange.
  void SetState(TTreeItemState Value);
  // Binds Item (nil unbinds); a former item loses its arrow icon.
  void SetListItem(TFrameListItem* Item);
  // Shows or hides the bound item (and makes it selectable or not) by the
  // ancestors' states and the filter, then the same for every child.
  void DoAfterStateChange();

protected:
  void Dispose() override;
  // The mouse of the bound item and of its arrow icon.
  virtual void OnMouse(TFrameControl* Control, TMouseData* Mouse);

private:
  TRefObject* FindTagIf(bool (*Match)(TRefObject*)) const;
  TFrameControl* FindIcon();
  void Unbind();
  void Toggle();
};

// The tree node among Control's tags; nil when none.
TTreeItem* FindTreeItem(TFrameControl* Control);
// The first child of Item with Key; nil when none.
TTreeItem* FindTreeChildItem(TTreeItem* Item, const TByteString& Key);
// Puts the list items of Item's subtree into list order, depth first, the
// node's own item at Index; returns the number of items placed.
int32_t ReorderItems(TTreeItem* Item, int32_t Index);
