/*
 * Keeps flagged folder paths as a tree of names and looks paths up in it. AddFolder creates the
 * items along a path and flags the last one, while FindFrom walks down without changing anything;
 * both split the path with ForEachComponent. SpecialFolders makes the shared registry once, and
 * the SetFolderList functions add to it. Only that creation is guarded against other threads, so
 * additions must not overlap with lookups elsewhere.
 */
#include "toolkit/lists/SpecialFolderManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "base/StringList.h"

namespace {

TSpecialFolderManager* GSpecialFolders = nullptr;
std::once_flag GSpecialFoldersOnce;

// The path's components between '/' (a leading '/' skipped). Empty
// components are kept: callers decide what they mean.
template <class F>
void ForEachComponent(const String& Path, F&& Visit) {
  // "/a//b/" visits "a", an empty component and "b"; a single '/' at the end adds none. Visit
  // returns false to end the walk.
  size_t Start = !Path.empty() && Path[0] == u'/' ? 1 : 0;
  while (Start < Path.size()) {
    size_t End = Path.find(u'/', Start);
    if (End == String::npos) End = Path.size();
    if (!Visit(Path.substr(Start, End - Start))) return;
    Start = End + 1;
  }
}

// Marks an item and all below it as kept for the process's life.
void KeepTree(TSpecialFolderItem* Item) {
  KeepForProcessLife(Item);
  for (int32_t I = 0; I < Item->GetCount(); ++I) KeepTree(Item->GetItems(I));
}

void ForEachListed(TStringList* List, TSpecialFolderType Type) {
  if (!List) return;
  TSpecialFolderManager* M = SpecialFolders();
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    const String S = List->GetString(I);
    if (Type == sfCaption) {
      const size_t Div = S.find(u'|');
      // Splits at the first '|', so a caption may contain more of them: "/a|b|c" gives the caption
      // "b|c". Entries without a '|' or with nothing after it are skipped.
      if (Div == String::npos || Div + 1 >= S.size()) continue;
      M->AddFolder(S.substr(0, Div), sfCaption, S.substr(Div + 1));
    } else if (!S.empty()) {
      M->AddFolder(S, Type, String());
    }
  }
}

}  // namespace

void TSpecialFolderItem::Dispose() {
  // The list is emptied before the children are released, so it holds no pointer to a freed item
  // meanwhile.
  for (TSpecialFolderItem* Item : std::exchange(FItems, {})) Item->Free();
  TRefObject::Dispose();
}

int32_t TSpecialFolderItem::GetCount() const { return int32_t(FItems.size()); }

TSpecialFolderItem* TSpecialFolderItem::GetItems(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? FItems[size_t(Index)] : nullptr;
}

TSpecialFolderItem* TSpecialFolderItem::AddItem(const TByteString& AName) {
  auto* Item = new TSpecialFolderItem;
  Item->Name = AName;
  Item->Parent = this;
  // Inserting at the lower bound keeps the order that FindItem's binary search relies on.
  // Duplicates are not checked: a second item of the same name would hide the first, which is why
  // AddFolder searches before it adds.
  const auto At = std::lower_bound(FItems.begin(), FItems.end(), AName,
                                   [](const TSpecialFolderItem* I, const TByteString& N) { return I->Name.Compare(N) < 0; });
  FItems.insert(At, Item);
  return Item;
}

TSpecialFolderItem* TSpecialFolderItem::FindItem(const TByteString& AName) const {
  const auto At = std::lower_bound(FItems.begin(), FItems.end(), AName,
                                   [](const TSpecialFolderItem* I, const TByteString& N) { return I->Name.Compare(N) < 0; });
  // The lower bound may be the next greater name, so equality has to be tested as well.
  return At != FItems.end() && (*At)->Name == AName ? *At : nullptr;
}

bool TSpecialFolderItem::IsChildHidden(const TByteString& AName) const {
  const TSpecialFolderItem* C = FindItem(AName);
  return C && C->IsFinal() && C->Has(sfHidden);
}

TSpecialFolderManager::TSpecialFolderManager() : Root(new TSpecialFolderItem) {}

void TSpecialFolderManager::Dispose() {
  TRefObject::Free(std::exchange(Root, nullptr));
  TRefObject::Dispose();
}

void TSpecialFolderManager::AddFolder(const String& Path, TSpecialFolderType Type, const String& Value) {
  TSpecialFolderItem* Item = Root;
  ForEachComponent(Path, [&](const String& Part) {
    if (Part.empty()) return true;
    const TByteString Name = StringToByteString(Part);
    TSpecialFolderItem* Next = Item->FindItem(Name);
    Item = Next ? Next : Item->AddItem(Name);
    return true;
  });
  // A path without components, such as "" or "/", ends at the root, which is left without flags.
  if (Item == Root) return;
  // Flags add up over several calls: a folder registered as hidden (2) and then as protected (4)
  // holds 6.
  Item->Flags |= SpecialFolderFlag(Type);
  if (Type == sfCaption) Item->Caption = StringToByteString(Value);
}

TSpecialFolderItem* TSpecialFolderManager::FindFrom(TSpecialFolderItem* Start, const String& Path) {
  TSpecialFolderItem* Item = Start;
  bool Stopped = false;
  ForEachComponent(Path, [&](const String& Part) {
    // An empty component ends the walk at the item reached so far, where AddFolder would step over
    // it. An empty path therefore gives Start itself.
    if (Part.empty()) {
      Stopped = true;
      return false;
    }
    Item = Item->FindItem(StringToByteString(Part));
    return Item != nullptr;
  });
  (void)Stopped;
  return Item;
}

TSpecialFolderItem* TSpecialFolderManager::FindItem(const String& Path) const { return FindFrom(Root, Path); }

TSpecialFolderManager* SpecialFolders() {
  // Threads that arrive during the first call wait here until the tree is filled, so none sees it
  // half built.
  std::call_once(GSpecialFoldersOnce, [] {
    if (GSpecialFolders) return;
    auto* M = new TSpecialFolderManager;
    // The kernel's virtual folders: nothing a user opens files from.
    for (const char16_t* P : {u"/proc", u"/sys", u"/dev", u"/run"}) M->AddFolder(P, sfHidden, String());
    KeepForProcessLife(M);
    KeepTree(M->Root);
    GSpecialFolders = M;
  });
  return GSpecialFolders;
}

TSpecialFolderManager* SetSpecialFolders(TSpecialFolderManager* Manager) {
  // Makes sure the default registry exists, so that it is what the first replacement returns.
  // After a nil Manager, SpecialFolders returns nil, since the once flag is used up.
  SpecialFolders();
  return std::exchange(GSpecialFolders, Manager);
}

void SetFolderList_HasCaption(TStringList* List) { ForEachListed(List, sfCaption); }
void SetFolderList_HideSystem(TStringList* List) { ForEachListed(List, sfHidden); }
void SetFolderList_FolderPermission(TStringList* List) { ForEachListed(List, sfPermission); }

TSpecialFolderItem* FindSpecialFolder(const String& Path) { return SpecialFolders()->FindItem(Path); }

bool IsFolderHasSpecialPermission(TRefObject* AObject, const TByteString& ASubFolder) {
  const String Sub = ASubFolder.ToString();
  // The cast gives nil for a nil object as well as for one of another class, and both cases search
  // from the registry's root.
  auto* Under = dynamic_cast<TSpecialFolderItem*>(AObject);
  TSpecialFolderItem* Item =
      Under ? TSpecialFolderManager::FindFrom(Under, Sub) : SpecialFolders()->FindItem(Sub);
  return Item && Item->HasSpecialPermission();
}
