/*
 * Keeps a menu as a plain list of items and passes a choice on to event handlers. The appending
 * and inserting methods build their entry in NewItem, and the setters that take an index go
 * through ClampIndex, so LAST_MENU_ITEM reaches the item just added. Each item holds one reference
 * to its submenu; code that replaces or removes one updates the list first and releases the old
 * submenu afterwards, as that release can run handlers. PerformClick sets FCurrent while the click
 * handlers run, and GetItemID and GetItemValue read the chosen item through it.
 */
#include "platform/menus/MenuDesc.h"

#include "files/FileUtils.h"
#include "platform/forms/KeyNames.h"

TAllocFileContextMenuEx ALLOCFILECONTEXTMENUEX = nullptr;

namespace {
constexpr int32_t MenuEventHashSize = 4;
// Reserved with the first item, so a menu of up to 16 items is built without moving its entries.
constexpr size_t FirstItemCapacity = 16;
}  // namespace

TMenuDesc::TMenuDesc(const String& Caption) : TEvents(nullptr, MenuEventHashSize), FCaption(Caption) {
  SetOwner(this);
}

// The order matters: handlers of the destroy event can still read the items, but GetOwnedObject
// already gives them nil. The base goes last because Perform needs its handler list.
void TMenuDesc::Dispose() {
  TRefObject::Free(std::exchange(FOwnedObject, nullptr));
  Perform(MENU_DESTROY_EVENT, nullptr);
  Clear();
  TEvents::Dispose();
}

void TMenuDesc::SetOwnedObject(TRefObject* Obj) {
  if (Obj == FOwnedObject) {
    TRefObject::Free(Obj);  // the caller handed over a second reference
    return;
  }
  // The new object is stored before the old one is released, so code run by that release already
  // finds the new one.
  TRefObject::Free(std::exchange(FOwnedObject, Obj));
}

// With three items, 1 stays 1, while 3 and LAST_MENU_ITEM both become 2.
int32_t TMenuDesc::ClampIndex(int32_t Index) const {
  if (Index < 0 || FItems.empty()) return -1;
  return Index >= GetCount() ? GetCount() - 1 : Index;
}

// At must lie in 0..GetCount(); nothing is checked here. The returned reference holds only until
// the list next changes, so callers use it at once.
TMenuItemDesc& TMenuDesc::NewItem(int32_t At, const String& Caption, const TByteString& ID, bool Enabled) {
  if (FItems.capacity() == 0) FItems.reserve(FirstItemCapacity);
  TMenuItemDesc Item;
  Item.Caption = Caption;
  Item.ID = ID;
  Item.Disabled = !Enabled;
  return *FItems.insert(FItems.begin() + At, std::move(Item));
}

TMenuDesc* TMenuDesc::AddItem(const String& Caption, const TByteString& ID, bool Enabled) {
  NewItem(GetCount(), Caption, ID, Enabled);
  return this;
}

TMenuDesc* TMenuDesc::AddItem(const String& Caption, const String& ID, bool Enabled) {
  return AddItem(Caption, StringToByteString(ID), Enabled);
}

TMenuDesc* TMenuDesc::AddItemValue(const String& Caption, int32_t Value, bool Enabled) {
  NewItem(GetCount(), Caption, TByteString(), Enabled).Value = Value;
  return this;
}

TMenuDesc* TMenuDesc::AddSubmenu(TMenuDesc* Submenu, const String& Caption, const String& ID, bool Enabled) {
  AddItem(Caption, ID, Enabled);
  // The item was appended just above, so the clamped index is its own and Submenu always finds a
  // place.
  SetSubmenu(Submenu, LAST_MENU_ITEM);
  return this;
}

TMenuDesc* TMenuDesc::AddDiv() { return AddItem(MENU_DIVIDER_CAPTION, TByteString(), true); }

bool TMenuDesc::InsertItem(int32_t Index, const String& Caption, const String& ID) {
  // An index equal to the count is valid and appends.
  if (Index < 0 || Index > GetCount()) return false;
  NewItem(Index, Caption, StringToByteString(ID), true);
  return true;
}

bool TMenuDesc::InsertDiv(int32_t Index) { return InsertItem(Index, MENU_DIVIDER_CAPTION, String()); }

bool TMenuDesc::Delete(int32_t Index, bool RemoveDividers) {
  if (Index < 0 || Index >= GetCount()) return false;
  TMenuDesc* Sub = std::exchange(FItems[size_t(Index)].Submenu, nullptr);
  FItems.erase(FItems.begin() + Index);
  // Items behind the removed one move down by one, and the default follows its item: with default
  // 4, deleting item 1 makes it 3. Deleting the default item itself leaves none.
  if (FDefault > Index)
    --FDefault;
  else if (FDefault == Index)
    FDefault = -1;
  // Release after the list is consistent: the submenu's destroy handlers may
  // look at this menu.
  TRefObject::Free(Sub);
  if (!RemoveDividers) return true;
  // Each recursive call tests the same spot again, so several dividers can go. From A, -, B,
  // deleting B leaves the divider last, and it goes too. From A, -, B, -, C, deleting B puts two
  // dividers side by side, and the one now at B's index goes, which leaves A, -, C.
  const int32_t Count = GetCount();
  if (Index == Count) {
    // The last item went: a divider now last would trail.
    if (Count > 0 && FItems[size_t(Count - 1)].IsDivider()) Delete(Count - 1, true);
  } else if (FItems[size_t(Index)].IsDivider() && (Index == 0 || FItems[size_t(Index - 1)].IsDivider())) {
    // A divider moved up to the top or next to another divider.
    Delete(Index, true);
  }
  return true;
}

void TMenuDesc::Clear() {
  std::vector<TMenuItemDesc> Old;
  // Swapped out first, so destroy handlers of the submenus find this menu already empty, and the
  // loop does not run over a list they may change.
  Old.swap(FItems);
  FDefault = -1;
  for (TMenuItemDesc& Item : Old) TRefObject::Free(std::exchange(Item.Submenu, nullptr));
}

void TMenuDesc::Assign(const TMenuDesc* Source) {
  // Without this test Clear would empty the very list that is to be copied.
  if (Source == this) return;
  Clear();
  if (!Source) return;
  FItems.reserve(std::max(FirstItemCapacity, Source->FItems.size()));
  for (const TMenuItemDesc& Src : Source->FItems) {
    TMenuItemDesc Item = Src;
    // The copied pointer carries no reference of its own. Left in place, it would be released by
    // both menus, so it is dropped and a new submenu built instead.
    Item.Submenu = nullptr;
    if (Src.Submenu) {
      Item.Submenu = new TMenuDesc(Src.Submenu->GetCaption());
      Item.Submenu->Assign(Src.Submenu);
    }
    FItems.push_back(std::move(Item));
  }
  // Set last, since Clear reset it. The items were copied one for one, so the index still names
  // the same entry. Caption, position, handlers and owned object are not copied.
  FDefault = Source->FDefault;
}

int32_t TMenuDesc::IndexOf(const TByteString& ID, bool FoldCase) const {
  for (int32_t I = 0; I < GetCount(); ++I) {
    const TByteString& ItemID = FItems[size_t(I)].ID;
    if (FoldCase ? ItemID.CompareFoldCase(ID) == 0 : ItemID == ID) return I;
  }
  return -1;
}

int32_t TMenuDesc::IndexOf(const String& ID, bool FoldCase) const {
  return IndexOf(StringToByteString(ID), FoldCase);
}

bool TMenuDesc::FindItem(const TByteString& ID, int32_t& Index, bool FoldCase) const {
  // Index is written on failure as well: it becomes -1, which the setters ignore.
  Index = IndexOf(ID, FoldCase);
  return Index >= 0;
}

void TMenuDesc::SetValue(int32_t Value, int32_t Index) {
  const int32_t I = ClampIndex(Index);
  if (I >= 0) FItems[size_t(I)].Value = Value;
}

void TMenuDesc::SetState(TMenuItemState State, int32_t Index) {
  const int32_t I = ClampIndex(Index);
  if (I >= 0) FItems[size_t(I)].State = State;
}

void TMenuDesc::SetEnabled(bool Enabled, int32_t Index) {
  const int32_t I = ClampIndex(Index);
  if (I >= 0) FItems[size_t(I)].Disabled = !Enabled;
}

void TMenuDesc::SetCaption(const String& Caption, int32_t Index) {
  const int32_t I = ClampIndex(Index);
  if (I >= 0) FItems[size_t(I)].Caption = Caption;
}

void TMenuDesc::SetSubmenu(TMenuDesc* Submenu, int32_t Index) {
  const int32_t I = ClampIndex(Index);
  if (I < 0) {
    TRefObject::Free(Submenu);
    return;
  }
  // Handing over the submenu the item already holds gives it a second
  // reference; dropping the old one keeps exactly one.
  TRefObject::Free(std::exchange(FItems[size_t(I)].Submenu, Submenu));
}

void TMenuDesc::SetSubmenuTo(const TByteString& ID, TMenuDesc* Submenu) {
  const int32_t I = IndexOf(ID, false);
  if (I < 0) {
    TRefObject::Free(Submenu);
    return;
  }
  SetSubmenu(Submenu, I);
}

void TMenuDesc::SetSubmenuTo(const String& ID, TMenuDesc* Submenu) { SetSubmenuTo(StringToByteString(ID), Submenu); }

// The index is clamped now, not when it is read: 99 in a menu of three stores 2, and in an empty
// menu -1. Set the default after adding the items.
void TMenuDesc::SetDefault(int32_t Index) { FDefault = Index < 0 ? -1 : ClampIndex(Index); }

void TMenuDesc::SetShortcut(uint16_t Key, TShiftState Shift, int32_t Index) {
  const int32_t I = ClampIndex(Index);
  if (I >= 0) FItems[size_t(I)].Shortcut = MakeShortcut(Key, Shift, TShiftState::FromBits(KEYBOARD_SHIFT_MASK));
}

void TMenuDesc::SetShortcutStr(const String& Text, int32_t Index) {
  TShortCut SC;
  // Only key and modifiers are taken from the parsed text; SetShortcut adds the mask of compared
  // modifiers itself.
  if (Str2Shortcut(Text, SC))
    SetShortcut(SC.Key, SC.Shift, Index);
  else
    ResetShortcut(Index);
}

void TMenuDesc::ResetShortcut(int32_t Index) {
  const int32_t I = ClampIndex(Index);
  if (I >= 0) FItems[size_t(I)].Shortcut = EMPTYSHORTCUT;
}

TMenuDesc* TMenuDesc::AddCallback(TEventHandler* Handler, bool Recursive, int32_t Tag) {
  if (!Handler) return this;
  AddMap(MENU_CLICK_EVENT, Tag, Handler);
  // Reaches only the submenus present at this moment. One attached later needs its own
  // AddCallback, so link recursively once the menu is complete.
  if (Recursive)
    for (const TMenuItemDesc& Item : FItems)
      if (Item.Submenu) Item.Submenu->AddCallback(Handler, true, Tag);
  return this;
}

// The item's Disabled flag is not consulted here; whether a choice may be reported is up to the
// caller.
void TMenuDesc::PerformClick(int32_t Index) {
  const int32_t I = ClampIndex(Index);
  if (I < 0) return;
  // A handler may drop the last outside reference (close the menu's owner).
  TRef<TMenuDesc> Hold = TRef<TMenuDesc>::Share(this);
  // Restores the earlier index rather than -1, because a handler may click again in the same menu:
  // if the handler for item 2 calls PerformClick(0), the current item is 0 inside, 2 again
  // afterwards and -1 at the end. Declared after Hold, it is destroyed first, while the menu is
  // still kept alive.
  struct TRestore {
    int32_t& Current;
    int32_t Saved;
    ~TRestore() { Current = Saved; }
  } Restore{FCurrent, FCurrent};
  FCurrent = I;
  Perform(MENU_CLICK_EVENT, this);
}

TByteString TMenuDesc::GetItemID() const {
  // The upper bound matters during a click too: a handler may delete items, which leaves FCurrent
  // past the end for the handlers after it.
  if (FCurrent < 0 || FCurrent >= GetCount()) return TByteString();
  return FItems[size_t(FCurrent)].ID;
}

int32_t TMenuDesc::GetItemValue() const {
  if (FCurrent < 0 || FCurrent >= GetCount()) return -1;
  return FItems[size_t(FCurrent)].Value;
}

bool SetMenuPosition(TMenuDesc* Menu, int32_t X, int32_t Y) {
  if (!Menu) return false;
  Menu->SetPosition(X, Y);
  return true;
}

TMenuDesc* AllocFileContextMenu(const String& Path) {
  if (!ALLOCFILECONTEXTMENUEX) return nullptr;
  // "/tmp/a.avi" reaches the hook as "/tmp/" and "a.avi".
  const String Name = ExtractFileName(Path);
  if (Name.empty()) return nullptr;
  return ALLOCFILECONTEXTMENUEX(ExtractFilePath(Path, true), Name);
}
