/*
 * Keeps the items of a main menu and shows popup menus by way of the application's event queue.
 * Items and services point at each other, with FIndex giving an item's place in FItems, so
 * whatever changes the list renumbers the items behind the change. Changes to the list ask for a
 * menu update through PerformMainMenuUpdate, which BeginUpdate and EndUpdate gather into one.
 * ShowPopup only posts a TPopupData; AppCallback receives it later and calls TrackPopup.
 */
#include "platform/menus/MenuServices.h"

#include <algorithm>

#include "base/Application.h"
#include "platform/menus/MenuDesc.h"

TAllocMenuServices ALLOCMENUSERVICES = nullptr;

namespace {
constexpr size_t FirstMainItemCapacity = 8;
}  // namespace

// ---- TMainMenuItem -------------------------------------------------------------------

TMainMenuItem::TMainMenuItem(const String& Caption) : FCaption(Caption) {}

void TMainMenuItem::Dispose() {
  // An item released from elsewhere takes itself out of the list. RemoveAt relies on FIndex being
  // current and releases nothing, so the item is not freed twice.
  if (TMenuServices* Owner = std::exchange(FOwner, nullptr)) Owner->RemoveAt(FIndex);
  TRefObject::Free(std::exchange(FPopup, nullptr));
  TRefObject::Dispose();
}

void TMainMenuItem::SetCaption(const String& Caption) {
  if (Caption == FCaption) return;
  FCaption = Caption;
  UpdItem();
}

void TMainMenuItem::SetDisabled(bool Disabled) {
  if (Disabled == FDisabled) return;
  FDisabled = Disabled;
  UpdItem();
}

void TMainMenuItem::SetHidden(bool Hidden) {
  if (Hidden == FHidden) return;
  FHidden = Hidden;
  UpdItem();
  // Unlike a new caption or disabled state, hiding also asks for an update of the whole menu.
  if (FOwner) FOwner->PerformMainMenuUpdate();
}

TMainMenuItem* TMainMenuItem::SetPopup(TMenuDesc* Menu, bool Owned) {
  // Either way the item ends up with one reference: Owned hands over the caller's, otherwise one
  // is added. Adding comes before the release, so setting the same menu again cannot destroy it.
  if (!Owned) TRefObject::AddRef(Menu);
  TRefObject::Free(std::exchange(FPopup, Menu));
  UpdPopup();
  return this;
}

// ---- TPopupData ----------------------------------------------------------------------

TPopupData::TPopupData(TMenuServices* Owner, int32_t X, int32_t Y, TMenuDesc* Menu)
    : FOwner(Owner), FX(X), FY(Y), FMenu(Menu) {
  // The list holds plain pointers, not references; it lets the services cut the link when they go
  // first. The request takes over the caller's reference to Menu and releases it in Dispose.
  if (FOwner) FOwner->FRequests.push_back(this);
}

void TPopupData::Dispose() {
  if (TMenuServices* Owner = std::exchange(FOwner, nullptr)) {
    // Only the newest request is the pending one: if A and then B were asked for, the end of A
    // leaves B pending.
    if (Owner->FPendingPopup == this) Owner->FPendingPopup = nullptr;
    std::erase(Owner->FRequests, this);
  }
  TRefObject::Free(std::exchange(FMenu, nullptr));
  TRefObject::Dispose();
}

// ---- TMenuServices -------------------------------------------------------------------

TMenuServices::TMenuServices() = default;

void TMenuServices::Dispose() {
  // Not Clear, which would also ask for a menu update while the services are going.
  ReleaseItems();
  // The event id belongs to the application object that issued it, so it is given back only if
  // that same instance still exists.
  if (FPopupEventID != 0 && App && App->InstanceNo() == FPopupEventApp)
    App->UnRegisterEvent(FPopupEventID, MakeMethod<&TMenuServices::AppCallback>(this));
  FPopupEventID = 0;
  // Requests still queued go their way without these services.
  for (TPopupData* Request : FRequests) Request->FOwner = nullptr;
  FRequests.clear();
  FPendingPopup = nullptr;
  TEventHandler::Dispose();
}

TMainMenuItem* TMenuServices::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return FItems[size_t(Index)];
}

TMainMenuItem* TMenuServices::Add(const String& Caption, TMenuDesc* Popup, bool Owned) {
  return Insert(GetCount(), Caption, Popup, Owned);
}

TMainMenuItem* TMenuServices::Insert(int32_t Index, const String& Caption, TMenuDesc* Popup, bool Owned) {
  TMainMenuItem* Item = nullptr;
  // The item now at Index is passed along, or nil when appending: with three items, Index 1 passes
  // item 1 and Index 3 passes nil.
  if (Index >= 0 && Index <= GetCount()) Item = AllocMainMenuItem(GetItem(Index), Caption);
  if (!Item) {
    // An owned popup is released on failure too, so the caller has nothing to clean up.
    if (Owned) TRefObject::Free(Popup);
    return nullptr;
  }
  if (FItems.capacity() == 0) FItems.reserve(FirstMainItemCapacity);
  FItems.insert(FItems.begin() + Index, Item);
  // The new item and those behind it get their indices before anything else runs, since an item's
  // Dispose removes by FIndex.
  for (int32_t I = Index; I < GetCount(); ++I) FItems[size_t(I)]->FIndex = I;
  Item->FOwner = this;
  if (Popup) Item->SetPopup(Popup, Owned);
  PerformMainMenuUpdate();
  return Item;
}

// Takes the item off the list without releasing it; that stays with the caller.
void TMenuServices::RemoveAt(int32_t Index) {
  if (Index < 0 || Index >= GetCount()) return;
  FItems.erase(FItems.begin() + Index);
  for (int32_t I = Index; I < GetCount(); ++I) FItems[size_t(I)]->FIndex = I;
  PerformMainMenuUpdate();
}

void TMenuServices::Delete(int32_t Index) {
  TMainMenuItem* Item = GetItem(Index);
  if (!Item) return;
  // Detached first, so the item's release does not come back here.
  Item->FOwner = nullptr;
  RemoveAt(Index);
  Item->Free();
}

void TMenuServices::ReleaseItems() {
  std::vector<TMainMenuItem*> Old;
  Old.swap(FItems);
  // All items are detached before the first is released. Otherwise an item's Dispose would call
  // RemoveAt with an index into the list just swapped out.
  for (TMainMenuItem* Item : Old) Item->FOwner = nullptr;
  for (TMainMenuItem* Item : Old) Item->Free();
}

void TMenuServices::Clear() {
  if (FItems.empty()) return;
  ReleaseItems();
  PerformMainMenuUpdate();
}

int32_t TMenuServices::BeginUpdate() { return ++FUpdateCount; }

int32_t TMenuServices::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored, so the count cannot go negative.
  if (FUpdateCount < 1) return FUpdateCount;
  if (--FUpdateCount == 0 && FUpdatePending) {
    // Cleared before the update runs, so a request made in a nested batch during it is not lost.
    // Two BeginUpdate calls, three changes and two EndUpdate calls give one update, at the second
    // EndUpdate.
    FUpdatePending = false;
    DoMainMenuUpdate();
  }
  return FUpdateCount;
}

void TMenuServices::PerformMainMenuUpdate() {
  if (FUpdateCount < 1)
    DoMainMenuUpdate();
  else
    FUpdatePending = true;
}

void TMenuServices::SetHidden(bool Hidden) {
  if (Hidden == FHidden) return;
  FHidden = Hidden;
  // Outside a batch the count goes 0, 1, 0 and the update runs at once; inside one it goes 1, 2, 1
  // and the update waits for the outer EndUpdate.
  BeginUpdate();
  FUpdatePending = true;
  EndUpdate();
}

void TMenuServices::SetDisableShortcuts(bool Disable) { FDisableShortcuts = Disable; }

// True from ShowPopup until the newest request is released, so also while it still waits in the
// queue.
bool TMenuServices::IsPopupShown() { return FPendingPopup != nullptr; }

bool TMenuServices::EnsurePopupEvent() {
  if (!App) return false;
  if (FPopupEventID != 0 && FPopupEventApp == App->InstanceNo()) return true;
  // First request, or the application object was made again since.
  FPopupEventID = App->RegisterNewEvent(MakeMethod<&TMenuServices::AppCallback>(this));
  FPopupEventApp = App->InstanceNo();
  return true;
}

// Returns before the menu appears. An owned menu is released even when there is nothing to show or
// no application to post to.
void TMenuServices::ShowPopup(int32_t X, int32_t Y, TMenuDesc* Menu, bool Owned) {
  if (!Menu || Menu->GetCount() == 0 || !EnsurePopupEvent()) {
    if (Owned) TRefObject::Free(Menu);
    return;
  }
  if (!Owned) TRefObject::AddRef(Menu);
  auto* Request = new TPopupData(this, X, Y, Menu);
  // Must precede the post; set afterwards, it could point to a request already released.
  FPendingPopup = Request;
  // A refused post releases the request at once, which clears the pending field.
  App->Post(FPopupEventID, Request);
}

void TMenuServices::AppCallback(TRefObject*, uint32_t EventID, TRefObject* Data) {
  if (EventID != FPopupEventID) return;
  // The menu posted at the end of this method comes back under the same event id; it is no
  // TPopupData, so the cast gives nil and the callback returns.
  auto* Request = dynamic_cast<TPopupData*>(Data);
  if (!Request || Request->FOwner != this || !Request->FMenu) return;
  TrackPopup(Request->FX, Request->FY, Request->FMenu);
  // The menu goes only after one more pass of the queue, so that whatever
  // its handlers posted meanwhile still finds it; the callback passes over
  // the posted menu itself.
  TRefObject::AddRef(Request->FMenu);
  // The request releases its own reference when it goes; the one just added travels with this
  // post.
  App->Post(FPopupEventID, Request->FMenu);
}
