/*
 * Supplies the default folder-list provider, which answers nil for every kind, and manages the
 * objects that folders and lists own.
 */
#include "platform/forms/UserFolders.h"

#include <utility>

namespace {
TUserFolderList* NoUserFolderList(const String&) { return nullptr; }
}  // namespace

TGetUserFolderList GETUSERFOLDERLIST = &NoUserFolderList;

TList* TUserFolder::GetTags() {
  if (!FTags) FTags = new TList;
  return FTags;
}

void TUserFolder::Dispose() {
  if (FTags) {
    // The items go before the list that holds them.
    FTags->FreeItems();
    TRefObject::Free(std::exchange(FTags, nullptr));
  }
  TRefObject::Dispose();
}

TUserFolderList::TUserFolderList() : Events(new TEvents(this, 4)) {}

void TUserFolderList::PerformChange() { Events->Perform(1, nullptr); }

void TUserFolderList::Dispose() {
  TRefObject::Free(std::exchange(Events, nullptr));
  TRefObject::Dispose();
}
