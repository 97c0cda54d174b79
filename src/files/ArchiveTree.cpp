#include "files/ArchiveTree.h"

#include "base/List.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "files/PackMethods.h"

namespace {
TArchItem* ItemAt(TList* L, int32_t I) { return L ? static_cast<TArchItem*>(L->GetItems(I)) : nullptr; }

// The first item of L named AName.
TArchItem* FindIn(TList* L, const String& AName, bool IgnoreCase) {
  for (int32_t I = 0; L && I < L->GetCount(); ++I)
    if (TArchItem* It = ItemAt(L, I); CompareString(It->Name, AName, IgnoreCase) == 0) return It;
  return nullptr;
}

// An error event, or Abort when none is set.
void ReportOrAbort(TArchiveCallBack* Self, const TOnItemError& Event, const String& Message) {
  if (Event)
    Event(Self, Message);
  else
    Self->Abort = true;
}
}  // namespace

// ---------------------------------------------------------------- TArchItem

TArchItem::TArchItem(const String& AName, const String& APath, TArchItem* AParent)
    : Path(APath), Name(AName), Parent(AParent) {
  if (Parent) Parent->AddItem(this);
}

void TArchItem::Dispose() {
  if (Items) {
    Items->FreeItems();
    TRefObject::Free(Items);
    Items = nullptr;
  }
  if (Folders) {
    Folders->Clear();
    TRefObject::Free(Folders);
    Folders = nullptr;
  }
  Path.clear();
  Name.clear();
  TRefObject::Dispose();
}

void TArchItem::ItemsFreed() {
  if (Parent) Parent->ItemsFreed();
}

void TArchItem::AddItem(TArchItem* Item) {
  if (Items) Items->Add(Item);
}

void TArchItem::AddFolder(TArchItem* Item) {
  if (Folders) Folders->Add(Item);
}

int32_t TArchItem::GetItemCount() { return Items ? Items->GetCount() : 0; }
TArchItem* TArchItem::GetItem(int32_t Index) { return ItemAt(Items, Index); }
int32_t TArchItem::GetFolderCount() { return Folders ? Folders->GetCount() : 0; }
TArchItem* TArchItem::GetFolder(int32_t Index) { return ItemAt(Folders, Index); }

void TArchItem::SetAttribs(TArchFileAttributes Value) {
  if ((Value & ArchAttr(faFolder)) && !Items) {
    Items = new TList();
    Folders = new TList();
    if (Parent) Parent->AddFolder(this);
  }
  Attribs = Value;
}

TArchItem* TArchItem::FindItem(const String& AName, bool IgnoreCase) { return FindIn(Items, AName, IgnoreCase); }

TArchItem* TArchItem::FindFolder(const String& AName, bool IgnoreCase) { return FindIn(Folders, AName, IgnoreCase); }

void TArchItem::Extract() {
  Operations |= ArchOp(aoExtract);
  for (int32_t I = 0; I < GetItemCount(); ++I) GetItem(I)->Extract();
}

void TArchItem::Delete() {
  Operations = TArchiveOperations((Operations | ArchOp(aoDelete)) & ~ArchOp(aoUpdate));
  for (int32_t I = 0; I < GetItemCount(); ++I) GetItem(I)->Delete();
}

void TArchItem::Update(int64_t Size) {
  Operations = TArchiveOperations((Operations | ArchOp(aoUpdate)) & ~ArchOp(aoDelete));
  UpdateSize = Size;
}

void TArchItem::Cancel(TArchiveOperation Operation) {
  Operations = TArchiveOperations(Operations & ~ArchOp(Operation));
  if (Operation == aoExtract || Operation == aoDelete)
    for (int32_t I = 0; I < GetItemCount(); ++I) GetItem(I)->Cancel(Operation);
}

void TArchItem::FreeDeletedItems(bool FromFolders) {
  bool Freed = false;
  for (int32_t I = 0; I < GetItemCount(); ++I) {
    TArchItem* It = GetItem(I);
    if (!It->Has(aoDelete)) continue;
    if (FromFolders && Folders) Folders->Remove(It);
    Items->SetItems(I, nullptr);
    It->Free();
    Freed = true;
  }
  if (Freed) {
    Items->Pack();
    ItemsFreed();
  }
}

void TArchItem::RemoveDeleted() { FreeDeletedItems(true); }

void TArchItem::AcceptUpdates() {
  for (int32_t I = 0; I < GetFolderCount(); ++I) {
    TArchItem* F = GetFolder(I);
    if (F->Has(aoDelete))
      Folders->SetItems(I, nullptr);
    else
      F->AcceptUpdates();
  }
  if (Folders) Folders->Pack();
  FreeDeletedItems(false);
}

// ---------------------------------------------------------------- TArchive

TArchive::TArchive() : TArchItem(String(), String(), nullptr) {
  Items = new TList();
  Folders = new TList();
  Reset();
}

void TArchive::ItemsFreed() {
  // The remembered folder may have been freed.
  LastFolder = this;
  LastFolderPath.clear();
}

void TArchive::Reset() {
  Attribs = ArchAttr(faFolder);
  IgnoreCase = true;
  LastFolder = this;
  LastFolderPath.clear();
  Folders->Clear();
  Items->FreeItems();
}

void TArchive::CheckCallBack() {
  if (!CallBack) throw EArchiveError(u"CallBack must be assigned to perform the operation");
}

void TArchive::ReadItems() { CheckCallBack(); }
void TArchive::PerformExtraction() { CheckCallBack(); }
void TArchive::PerformUpdate(TPackLevel) { CheckCallBack(); }

TArchItem* TArchive::AddFile(const String& FileName, int64_t Size) {
  TArchItem* It = Search(FileName, stForced);
  if (It) {
    It->SetAttribs(TArchFileAttributes(It->Attribs | ArchAttr(faVirtual)));
    It->Update(Size);
  }
  return It;
}

TArchItem* TArchive::SearchFolder(TArchItem* AParent, const String& APath, TSearchTarget Target) {
  const String N = ExtractFileName(APath);
  TArchItem* F = AParent->FindFolder(N, IgnoreCase);
  if (F && F->Has(aoDelete) && Target == stUserAddItem)
    throw TCommonException(u"cannot add the item to \"" + APath + u"\" folder  being deleted");
  if (!F && Target != stSearch) {
    F = new TArchItem(N, APath, AParent);
    F->SetAttribs(ArchAttr(faFolder));
  }
  return F;
}

TArchItem* TArchive::SearchItem(TArchItem* AParent, const String& APath, TSearchTarget Target) {
  const String N = ExtractFileName(APath);
  switch (Target) {
    case stForcedFolder: return SearchFolder(AParent, APath, stForced);
    case stForced: return new TArchItem(N, APath, AParent);
    case stSearch: return AParent->FindItem(N, IgnoreCase);
    case stUserAddItem: {
      if (AParent->FindItem(N, IgnoreCase))
        throw TCommonException(u"\"" + APath + u"\" is already exsits, delete it first");
      return new TArchItem(N, APath, AParent);
    }
  }
  return nullptr;
}

TArchItem* TArchive::Search(const String& APath, TSearchTarget Target) {
  const size_t Slash = APath.rfind(u'/');
  const String FolderPart = Slash == String::npos ? String() : APath.substr(0, Slash);
  TArchItem* Parent;
  String Rest, Walked;
  if (CompareString(FolderPart, LastFolderPath, IgnoreCase) == 0) {
    Parent = LastFolder;
    Rest = Slash == String::npos ? APath : APath.substr(Slash + 1);
    Walked = LastFolderPath;
    // The walk that would have checked this folder is skipped.
    if (Target == stUserAddItem && Parent != this && Parent->Has(aoDelete))
      throw TCommonException(u"cannot add the item to \"" + LastFolderPath + u"\" folder  being deleted");
  } else {
    Parent = this;
    Rest = APath;
  }
  for (;;) {
    const size_t P = Rest.find(u'/');
    if (P == String::npos) break;
    const String Component = Rest.substr(0, P);
    Rest.erase(0, P + 1);
    Walked = Walked.empty() ? Component : Walked + u"/" + Component;
    Parent = SearchFolder(Parent, Walked, Target);
    if (!Parent) return nullptr;
  }
  TArchItem* Result = SearchItem(Parent, Walked.empty() ? Rest : Walked + u"/" + Rest, Target);
  LastFolder = Parent;
  LastFolderPath = Parent->Path;
  return Result;
}

// ---------------------------------------------------------------- progress and callbacks

void TArchiveProgress::SetTotal(int64_t Value) {
  Total = Value;
  Current = 0;
  if (OnChange) OnChange(this);
}

void TArchiveProgress::SetCurrent(int64_t Value) {
  Current = Value;
  if (OnChange) OnChange(this);
}

void TArchiveProgress::FinishCurrent() {
  if (Current < Total) SetCurrent(Total);
}

void TArchiveProgress::Preset(TArchiveOperation AOperation, TArchItem*, int64_t ATotal) {
  Operation = AOperation;
  SetTotal(ATotal);
}

TDefaultCallBack::TDefaultCallBack() : TArchiveCallBack(new TArchiveProgress(), new TArchiveProgress()) {}

void TDefaultCallBack::Dispose() {
  TRefObject::Free(ProgressA);
  TRefObject::Free(ProgressB);
  ProgressA = ProgressB = nullptr;
  TArchiveCallBack::Dispose();
}

void TDefaultCallBack::CrcError(TArchItem* Item, const String& Message) {
  CurrentItem = Item;
  ReportOrAbort(this, OnCrcError, Message);
}

void TDefaultCallBack::DataError(TArchItem* Item, const String& Message) {
  CurrentItem = Item;
  ReportOrAbort(this, OnDataError, Message);
}

void TDefaultCallBack::UnsupportedError(TArchItem* Item, const String& Message) {
  CurrentItem = Item;
  if (OnUnsupported) OnUnsupported(this, Message);
}

void TDefaultCallBack::NextPassword(TArchItem* Item, String& Password) {
  CurrentItem = Item;
  if (OnPassword)
    OnPassword(this, Password);
  else
    Password.clear();
}

void TDefaultCallBack::ArchiveError(const String& Message) {
  CurrentItem = nullptr;
  ReportOrAbort(this, OnArchiveError, Message);
}

void TDefaultCallBack::GetNextVolume(TStream*& Stream) {
  if (OnNextVolumeStream)
    OnNextVolumeStream(this, Stream);
  else
    Abort = true;
}

void TDefaultCallBack::SetUpdateStream(TArchItem* Item, TStream* Stream) {
  CurrentItem = Item;
  if (OnUpdateStream) OnUpdateStream(this, Stream);
}

void TDefaultCallBack::SetExtractStream(TArchItem* Item, TStream* Stream) {
  CurrentItem = Item;
  if (OnExtractStream) OnExtractStream(this, Stream);
}

void TDefaultCallBack::GetNextVolume(String& FileName) {
  if (OnNextVolumeFile)
    OnNextVolumeFile(this, FileName);
  else
    Abort = true;
}

void TDefaultCallBack::GetUpdate(TArchItem* Item, String& FileName) {
  CurrentItem = Item;
  if (OnGetUpdate)
    OnGetUpdate(this, FileName);
  else
    FileName.clear();
}

void TDefaultCallBack::FileExtracted(TArchItem* Item, const String& FileName) {
  CurrentItem = Item;
  if (OnFileExtracted) OnFileExtracted(this, FileName);
}
