/*
 * Keeps a tree of nodes and mirrors it onto the rows of a flat list. A state change flows down:
 * SetState runs DoAfterStateChange over the subtree, which shows or hides each bound item, and
 * then refreshes the node's own icon. Input flows up: the bound item, its caption and the icon
 * report to EventProc, which leads to Toggle, to a new active row or to the click callback.
 * SetListItem makes the subscriptions and Unbind takes them back.
 */
#include "toolkit/lists/TreeItem.h"

#include <utility>

#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameTreeIcon.h"

namespace {

// Keeps a list locked for a scope (changes inside give one realign).
class TTreeListLock {
public:
  // Holds a reference besides the lock, so the destructor still has a list to unlock if code in
  // the scope lets go of it. A nil list makes both ends do nothing.
  explicit TTreeListLock(TFrameList* L) : FList(HoldControl(L)) {
    if (FList) static_cast<TFrameList*>(FList.Get())->Lock();
  }
  ~TTreeListLock() {
    if (FList) static_cast<TFrameList*>(FList.Get())->Unlock();
  }
  // A copy would unlock the list twice for one lock.
  TTreeListLock(const TTreeListLock&) = delete;
  TTreeListLock& operator=(const TTreeListLock&) = delete;

private:
  TRef<TFrameControl> FList;
};

TFrameList* TreeListOf(TFrameListItem* Item) { return Item ? Item->List : nullptr; }

}  // namespace

TTreeItem::TTreeItem(TTreeItem* AParent, const TByteString& AKey) : Parent(AParent), Key(AKey) {
  // A fresh GUID serves as the icon's control name, so FindIcon can tell this node's icon from the
  // other children of the caption.
  IconName = GUID2Str(CreateGUID());
  Tags = new TList;
  if (Parent) Parent->InsertChild(Parent->GetCount(), this);
}

void TTreeItem::Dispose() {
  // Applies to a node that is freed directly. RemoveItem has already cleared Parent when it frees
  // a child, so the list being emptied is not touched a second time.
  if (Parent && Parent->Children) Parent->Children->Remove(this);
  Parent = nullptr;
  Unbind();
  if (Children) {
    Clear();
    TRefObject::Free(std::exchange(Children, nullptr));
  }
  if (Tags) {
    Tags->FreeItems();
    TRefObject::Free(std::exchange(Tags, nullptr));
  }
  TEventHandler::Dispose();
}

int32_t TTreeItem::InsertChild(int32_t Index, TTreeItem* Item) {
  (void)Index;  // children always go to the end
  if (!Item) return -1;
  if (!Children) Children = new TList;
  int32_t At = Children->IndexOf(Item);
  if (At < 0) {
    // The constructor sets Parent before it inserts, so a new node arrives here with Parent equal
    // to this but not yet in the list. Only a node that comes from another parent has to leave a
    // list first.
    if (Item->Parent && Item->Parent != this && Item->Parent->Children) Item->Parent->Children->Remove(Item);
    Item->Parent = this;
    At = Children->Add(Item);
  }
  if (State == tisSimple) SetState(tisCollapsed);
  return At;
}

bool TTreeItem::RemoveItem(int32_t Index) {
  TTreeItem* Item = GetItems(Index);
  if (!Item) return false;
  // The child leaves the list and loses its Parent before Free, because its Dispose would
  // otherwise look for itself among these children.
  Children->Delete(Index);
  Item->Parent = nullptr;
  Item->Free();
  return true;
}

void TTreeItem::Clear() {
  for (int32_t I = GetCount() - 1; I >= 0; --I) RemoveItem(I);
}

int32_t TTreeItem::GetCount() const { return Children ? Children->GetCount() : 0; }

TTreeItem* TTreeItem::GetItems(int32_t Index) const {
  return Children ? dynamic_cast<TTreeItem*>(Children->GetItems(Index)) : nullptr;
}

TTreeItem* TTreeItem::FirstChild() const { return GetItems(0); }
TTreeItem* TTreeItem::LastChild() const { return GetItems(GetCount() - 1); }

int32_t TTreeItem::GetLevel() const { return Parent ? Parent->GetLevel() + 1 : 0; }

void TTreeItem::SetItemIndex(int32_t Index) {
  // Changes only the order of the nodes; the rows of the list stay where they are until
  // ReorderItems places them. An index out of range is ignored, not clamped.
  if (!Parent || !Parent->Children) return;
  TList* L = Parent->Children;
  const int32_t Cur = L->IndexOf(this);
  if (Cur < 0 || Index < 0 || Index >= L->GetCount() || Cur == Index) return;
  L->Move(Cur, Index);
}

TRefObject* TTreeItem::FindTagIf(bool (*Match)(TRefObject*)) const {
  for (int32_t I = 0; Tags && I < Tags->GetCount(); ++I)
    if (TRefObject* O = Tags->GetItems(I); O && Match(O)) return O;
  return nullptr;
}

void TTreeItem::AddTag(TRefObject* Tag) {
  if (Tag && Tags) Tags->Add(Tag);
}

String TTreeItem::GetCaption() { return Caption; }

void TTreeItem::SetCaption(const String& Text) {
  Caption = Text;
  if (ListItem) ListItem->GetCaption()->SetText(Text);
}

TFrameControl* TTreeItem::GetArrowOwner() { return ListItem ? ListItem->GetCaption() : nullptr; }

void TTreeItem::SetState(TTreeItemState Value) {
  if (Value == State) return;
  // The filter and OnStateChange are foreign code that may release the node; this reference keeps
  // it alive to the end of the method.
  TRef<TTreeItem> Self = TRef<TTreeItem>::Share(this);
  State = Value;
  {
    TTreeListLock Lock(TreeListOf(ListItem));
    DoAfterStateChange();
    DoUpdateIcon();
  }
  // Called after the lock of this scope is gone, when the items and the icon already show the new
  // state.
  if (OnStateChange) OnStateChange(this);
}

void TTreeItem::DoAfterStateChange() {
  // A node shows only if its parent's item is visible (a parent without an item counts as
  // visible), every ancestor is expanded and this node's filter accepts each of them and the node
  // itself. With an expanded root and a collapsed child A, a node under A stops at A with false.
  // The parent's item is read here, so parents must be handled before children, as the recursion
  // below does.
  bool V = !Parent || !Parent->ListItem || Parent->ListItem->GetVisible();
  for (TTreeItem* A = Parent; V && A; A = A->Parent) {
    V = A->State == tisExpanded;
    if (V && OnFilter) OnFilter(A, V);
  }
  if (ListItem) {
    if (V && OnFilter) OnFilter(this, V);
    ListItem->SetVisible(V);
    ListItem->SetCanSelect(V);
  }
  {
    TTreeListLock Lock(TreeListOf(ListItem));
    for (int32_t I = 0; I < GetCount(); ++I)
      if (TTreeItem* C = GetItems(I)) C->DoAfterStateChange();
  }
  if (ListItem) ListItem->Refresh();
}

TFrameControl* TTreeItem::FindIcon() {
  TFrameControl* Owner = GetArrowOwner();
  if (!Owner) return nullptr;
  for (int32_t I = 0; I < Owner->Children.Count(); ++I)
    if (TFrameControl* C = Owner->Children.GetControl(I); C && C->GetName() == IconName) return C;
  return nullptr;
}

void TTreeItem::DoUpdateIcon() {
  if (!ListItem) return;
  TFrameControl* Owner = GetArrowOwner();
  if (!Owner) return;
  TFrameCaption* C = ListItem->GetCaptionEx(false);
  // Formatting the icon resizes the caption; that must not come back here.
  const bool Linked = C && C->GetEvents()->Remove(CTRL_EVENT_AFTER_SIZE, this);
  auto* Icon = dynamic_cast<TFrameTreeIcon*>(FindIcon());
  if (!Icon && Owner->Frame) {
    Icon = new TFrameTreeIcon(Owner->Frame->Insert(0), IconName, State, GetLevel());
    Icon->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
  }
  if (Icon) {
    Icon->State = State;
    Icon->Level = GetLevel();
    Icon->DoInitIcon();
    Icon->Format(Icon->GetRequiredWidth());
  }
  // Relinks only what was linked before. SetListItem calls this method ahead of its own
  // subscription, and adding one here as well would make two.
  if (Linked) C->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
}

void TTreeItem::Unbind() {
  TFrameListItem* Old = std::exchange(ListItem, nullptr);
  if (!Old) return;
  // The icon lives under the old item's caption.
  ListItem = Old;
  // FindIcon reaches the icon through ListItem, so the old item is put back for this lookup alone.
  // ListItem is nil again before the icon is freed, so events raised by that find no bound item.
  TFrameControl* Icon = FindIcon();
  ListItem = nullptr;
  if (Icon) {
    Icon->GetEvents()->RemoveAll(this);
    Icon->Free();
  }
  if (TFrameCaption* C = Old->GetCaptionEx(false)) C->GetEvents()->RemoveAll(this);
  Old->GetEvents()->RemoveAll(this);
}

void TTreeItem::SetListItem(TFrameListItem* Item) {
  if (Item == ListItem) return;
  Unbind();
  ListItem = Item;
  if (!Item) return;
  TRef<TTreeItem> Self = TRef<TTreeItem>::Share(this);
  TRef<TFrameControl> HoldItem = HoldControl(Item);
  String Text = Caption;
  // A node without a caption adopts the text the item already has; SetCaption then stores it in
  // the node.
  if (Text.empty()) {
    if (TFrameCaption* C = Item->GetCaptionEx(false)) Text = C->GetText();
  }
  SetCaption(Text);
  DoAfterStateChange();
  DoUpdateIcon();
  if (!ListItem) return;  // the item went away meanwhile
  // The height is recorded and the events are linked last, so the sizing done by the steps above
  // does not come back as events.
  ItemHeight = ListItem->Height;
  ListItem->GetCaption()->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  ListItem->GetEvents()->AddEx({CTRL_EVENT_DESTROY, CTRL_EVENT_KEY, CTRL_EVENT_MOUSE, CTRL_EVENT_MOUSE_LEAVE}, this);
}

void TTreeItem::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  switch (EventID) {
    case CTRL_EVENT_DESTROY:
      if (Sender == ListItem) {
        // The icon and the caption go with the item.
        ListItem = nullptr;
      }
      break;
    case CTRL_EVENT_AFTER_SIZE:
      // Only a change of height matters. Going from 20 to 24 refreshes the icon and stores 24; a
      // later event at 24 does nothing.
      if (ListItem && ListItem->Height != ItemHeight) {
        DoUpdateIcon();
        if (ListItem) ItemHeight = ListItem->Height;
      }
      break;
    case CTRL_EVENT_MOUSE:
      if (auto* M = dynamic_cast<TMouseData*>(Data)) OnMouse(dynamic_cast<TFrameControl*>(Sender), M);
      break;
    default:
      break;
  }
}

void TTreeItem::Toggle() {
  // A simple node matches neither branch, so a click on a leaf changes nothing.
  if (State == tisExpanded)
    SetState(tisCollapsed);
  else if (State == tisCollapsed)
    SetState(tisExpanded);
}

void TTreeItem::OnMouse(TFrameControl* Control, TMouseData* Mouse) {
  if (!Control) return;
  TRef<TTreeItem> Self = TRef<TTreeItem>::Share(this);
  const int32_t Hit = Control->HitTest(Mouse->Pos.X, Mouse->Pos.Y);
  if (Mouse->Action == mDown && Mouse->Button == MOUSE_LEFT) {
    if (Hit == TREE_HIT_ARROW) Toggle();
  } else if (Mouse->Action == mDown && Mouse->Button == MOUSE_RIGHT && Control == ListItem) {
    if (TFrameList* L = ListItem->List) {
      // The list is held because activating a row runs handlers, and the saved flag must be
      // written back to a live list, after an exception too.
      TRef<TFrameControl> HoldList = HoldControl(L);
      const bool Saved = L->CheckSelected;
      L->CheckSelected = true;
      try {
        L->SetActiveChild(ListItem);
      } catch (...) {
        L->CheckSelected = Saved;
        throw;
      }
      L->CheckSelected = Saved;
    }
  } else if (Mouse->Action == mUp && Mouse->Button == MOUSE_RIGHT) {
    if (OnItemClick) OnItemClick(this, Mouse);
  } else if (Mouse->Action == mDblClick && Mouse->Button == MOUSE_LEFT) {
    // Only the body (code 1) toggles here. On the arrow the press has toggled already, and a
    // second toggle would undo it.
    if (Hit == 1) Toggle();
  }
}

TTreeItem* FindTreeItem(TFrameControl* Control) { return Control ? Control->FindTag<TTreeItem>() : nullptr; }

TTreeItem* FindTreeChildItem(TTreeItem* Item, const TByteString& Key) {
  for (int32_t I = 0; Item && I < Item->GetCount(); ++I)
    if (TTreeItem* C = Item->GetItems(I); C && C->Key.IsEqual(Key)) return C;
  return nullptr;
}

int32_t ReorderItems(TTreeItem* Item, int32_t Index) {
  if (!Item) return 0;
  int32_t Placed = 0;
  // Depth first, with Placed as the running offset. For Index 5 and a bound node with two bound
  // children, the first of which has one bound child, the rows become 5, 6, 7 and 8 and the result
  // is 4. A node without an item takes no row, so its first child starts at Index itself.
  if (Item->ListItem) {
    Item->ListItem->SetIndex(Index);
    Placed = 1;
  }
  for (int32_t I = 0; I < Item->GetCount(); ++I) Placed += ReorderItems(Item->GetItems(I), Index + Placed);
  return Placed;
}
