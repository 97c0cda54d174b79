/*
 * Shows a folder's entries as thumbnail cells or as list rows. Items holds the listed entries and
 * VisibleItems those that pass the filter, with one reference per entry in each list. A listing
 * that matches TaskID reaches OnReadFolder, which merges it into Items, rebuilds VisibleItems and
 * then gives the visible entries their controls; the steps depend on that order. Mask and
 * attribute changes start at the filter, sort changes at the reload, so neither needs a new
 * listing. Most changes run inside nested update batches.
 */
#include "toolkit/lists/FrameFileListHelper.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "base/Application.h"
#include "base/HashList.h"
#include "base/List.h"
#include "files/FileMask.h"
#include "files/FileUtils.h"
#include "files/FolderChangeMonitor.h"
#include "files/NaturalOrder.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/TopPanel.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/AsyncFileBrowser.h"
#include "toolkit/lists/FrameFileListItem.h"
#include "toolkit/lists/FrameFileListView.h"
#include "toolkit/lists/FrameHeader.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/FrameTreeIcon.h"
#include "toolkit/lists/ItemSelectHelper.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/lists/SpecialFolderManager.h"
#include "toolkit/thumbnails/ImageTaskPool.h"

namespace {

// Keeps a file list in one batch for a scope, also when an exception passes.
class TFileListBatch {
public:
  explicit TFileListBatch(TFrameFileListHelper_* L) : FList(L) { FList->BeginUpdate(); }
  ~TFileListBatch() { FList->EndUpdate(); }
  TFileListBatch(const TFileListBatch&) = delete;
  TFileListBatch& operator=(const TFileListBatch&) = delete;

private:
  // No reference is held, so the list must outlive the batch. OnReadFolder makes sure of it by
  // taking Self before its batch opens.
  TFrameFileListHelper_* FList;
};

TFileItemData* FileItemAt(const TList* L, int32_t I) { return static_cast<TFileItemData*>(L->GetItems(I)); }

// Sorts L from First on unless it is in order already (listings arrive
// sorted by name, and a sort compares thousands of names).
void SortFileItems(TList* L, int32_t First, const TListSortCompare2& Cmp) {
  // Neighbouring pairs are enough to prove the order. The first pair out of order sorts the range
  // once; entries before First, such as "..", stay where they are.
  for (int32_t I = First + 1; I < L->GetCount(); ++I)
    if (Cmp(L->GetItems(I - 1), L->GetItems(I)) > 0) {
      L->SortEx(First, L->GetCount() - 1, Cmp);
      return;
    }
}

// Releases every entry of L (one reference each) and empties it.
void ReleaseFileItems(TList* L) {
  for (int32_t I = 0; I < L->GetCount(); ++I) TRefObject::Free(L->GetItems(I));
  L->Clear();
}

}  // namespace

TFrameFileListHelper_::TFrameFileListHelper_(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  Items = new TList;
  VisibleItems = new TList;
  ImagePool = AllocImagePool(MakeMethod<&TFrameFileListHelper_::OnLoadImageList>(this));
  ItemHash = new THashList(CFileListHashSize);
  // FolderIconID is needed by the icon task queued below and later by the ".." entry.
  GetFolderIconID(String(), FolderIconID);
  SelectHelper = new TItemSelectHelper(AddFrame());
  // Only the thumbnail view is made here; SetViewType makes the list box.
  if (ViewType == flThumb) AllocListView();
  const int32_t S = TreeScaled(this, CSysFolderIconSize);
  ImagePool->AddTask(CSysFolderIconKey, FolderIconID, {S, S}, false, false);
}

// Whatever can still call back (slide tasks, image pool, browser, folder monitor) is stopped
// before the entries and lists those callbacks would use are released.
void TFrameFileListHelper_::Dispose() {
  if (SlideTasks) {
    SlideTasks->Cut();
    TRefObject::Free(std::exchange(SlideTasks, nullptr));
  }
  if (SpecialFolder) TRefObject::Free(std::exchange(SpecialFolder, nullptr));
  if (ImagePool) {
    ImagePool->Clear();
    TRefObject::Free(std::exchange(ImagePool, nullptr));
  }
  if (Browser) {
    Browser->Abort();
    // Waits after the abort, so the browser is not released while its activity is still running.
    Browser->WaitCloseActivity();
    TRefObject::Free(std::exchange(Browser, nullptr));
  }
  if (FolderMonitor) {
    FolderMonitor->StopWatch();
    // The handler is unset as well, so the monitor keeps no pointer to this list, even if
    // something else still holds the monitor.
    FolderMonitor->OnChange = {};
    TRefObject::Free(std::exchange(FolderMonitor, nullptr));
  }
  if (Header) Header->GetEvents()->RemoveAll(this);
  // ClearItems uses ItemHash and VisibleItems, so it has to run before they are freed.
  if (Items) ClearItems();
  if (ItemHash) {
    ItemHash->Clear(false);
    TRefObject::Free(std::exchange(ItemHash, nullptr));
  }
  TRefObject::Free(std::exchange(Items, nullptr));
  TRefObject::Free(std::exchange(VisibleItems, nullptr));
  FreeImage(FFolderRowIcon);
  FreeImage(SysFolderIcon);
  TFrameControl::Dispose();
}

// ---- batches ----

void TFrameFileListHelper_::BeginUpdate() {
  // Each level is also passed on to the view that exists at the moment. Begin and End pair up in a
  // view only if it is not replaced in between; SetViewType closes its clearing batch before it
  // frees the views.
  ++UpdateCount;
  if (ListView) ListView->BeginUpdate();
  if (ListBox && ListBox->List) ListBox->List->Lock();
}

void TFrameFileListHelper_::EndUpdate() {
  if (UpdateCount > 0) {
    --UpdateCount;
    if (ListView) ListView->EndUpdate(0);
    if (ListBox && ListBox->List) ListBox->List->Unlock();
  }
  // Runs when the outermost batch closes. An EndUpdate without a BeginUpdate leaves the count at 0
  // and still refreshes.
  if (UpdateCount == 0) DoUpdateVisibleItems();
}

void TFrameFileListHelper_::DoUpdateVisibleItems() {
  if (ListView) {
    for (int32_t I = ListView->GetCount() - 1; I >= 0; --I)
      if (TListViewItem* Cell = ListView->GetItems(I))
        if (auto* Slide = dynamic_cast<TFrameSlideItem*>(Cell->Content)) Slide->UpdateInit();
  }
  RestoreOrigin = GetScrollOrigin();
}

// ---- state ----

int32_t TFrameFileListHelper_::GetCount() const { return VisibleItems ? VisibleItems->GetCount() : 0; }

TFileItemData* TFrameFileListHelper_::GetItems(int32_t Index) const {
  // An index out of range gives null, so GetActiveItem can pass on the -1 of GetItemIndex.
  return Index >= 0 && Index < GetCount() ? FileItemAt(VisibleItems, Index) : nullptr;
}

void TFrameFileListHelper_::IndexItems() const {
  // Entries are put into the index without an AddRef. The index must therefore be emptied before
  // the entries are released, as ClearItems and DoMergeFileList do.
  FHashStale = false;
  if (!ItemHash || !Items) return;
  ItemHash->Clear(false);
  // ".." is left out because its path is that of the parent folder, not of something listed here.
  for (int32_t K = 0; K < Items->GetCount(); ++K)
    if (TFileItemData* D = FileItemAt(Items, K); !(K == 0 && D->IsUpEntry())) ItemHash->GetKeyItem(D->FileName)->Add(D);
}

TFileItemData* TFrameFileListHelper_::FindItemData(const String& FileName) const {
  // After a merge the first two lookups scan Items and the third builds the index. A refresh that
  // looks up one or two paths thus avoids hashing a large folder.
  if (FHashStale && FStaleLookups++ >= 2) IndexItems();
  if (FHashStale) {
    // The index's answer without the index: the first listed entry of that
    // path, ".." left out.
    for (int32_t I = 0; I < Items->GetCount(); ++I)
      if (TFileItemData* D = FileItemAt(Items, I); !(I == 0 && D->IsUpEntry()) && D->FileName == FileName) return D;
  }
  TKeyItem* K = nullptr;
  if (ItemHash && ItemHash->GetExistingKeyItem(FileName, K) && K->GetCount() > 0)
    return static_cast<TFileItemData*>(K->GetItems(0));
  // Last resort over the visible entries. Here ".." takes part, so the parent folder's path can
  // find it.
  for (int32_t I = 0; I < GetCount(); ++I)
    if (FileItemAt(VisibleItems, I)->FileName == FileName) return FileItemAt(VisibleItems, I);
  return nullptr;
}

// True for a folder whose last component is not its whole path: "/home/u" gives "u", and "u/"
// differs from "/home/u/". DoMergeFileList puts ".." on top exactly when this holds.
bool TFrameFileListHelper_::IsRootFolder() const {
  const String Name = ExtractFileName(Folder);
  return !Name.empty() && AddPathDelimiter(Name) != AddPathDelimiter(Folder);
}

// ---- selection ----

int32_t TFrameFileListHelper_::GetItemIndex() {
  // The result is an index into VisibleItems. The list view is asked directly; for a list box the
  // entry that owns the active row is searched, and -1 means there is none.
  if (ListView) return ListView->GetItemIndex();
  if (ListBox && ListBox->List) {
    TFrameListItem* Row = ListBox->List->GetActiveItem();
    if (!Row) return -1;
    for (int32_t I = 0; I < GetCount(); ++I)
      if (GetItems(I)->Control == Row) return I;
  }
  return -1;
}

void TFrameFileListHelper_::SetItemIndex(int32_t Index) {
  TFileItemData* Item = GetItems(Index);
  if (ListView) {
    ListView->SetItemIndex(Index);
  } else if (ListBox && ListBox->List && Item && Item->Control) {
    ListBox->List->SetActiveChild(Item->Control);
  }
}

TFileItemData* TFrameFileListHelper_::GetActiveItem() { return GetItems(GetItemIndex()); }

bool TFrameFileListHelper_::GetSelected(int32_t Index) {
  if (ListView) return ListView->GetSelected(Index);
  TFileItemData* Item = GetItems(Index);
  auto* Row = Item ? dynamic_cast<TFrameListItem*>(Item->Control) : nullptr;
  // In a list box the mark lives in the row, so an entry without a row counts as not selected, and
  // freeing the row loses the mark.
  return Row && Row->Checked;
}

int32_t TFrameFileListHelper_::GetSelectedCount() {
  int32_t N = 0;
  for (int32_t I = 0; I < GetCount(); ++I) N += GetSelected(I) ? 1 : 0;
  return N;
}

void TFrameFileListHelper_::SelectAll() {
  if (ListView)
    ListView->SelectAll();
  else if (ListBox && ListBox->List)
    ListBox->List->SelectAll();
}

void TFrameFileListHelper_::SetFocusEx() {
  if (ListBox && ListBox->List)
    ListBox->List->SetFocus();
  else if (ListView)
    ListView->SetFocus();
}

// ---- contents ----

void TFrameFileListHelper_::SetFolder(const String& APath) {
  // A copy: callers pass the path of an entry that the clearing below frees.
  const String Path = APath;
  if (CmpNames(Path, Folder) == 0) return;
  RestoreOrigin = CmpNames(Path, PrevFolder) == 0 ? SavedOrigin : TPoint{};
  SavedOrigin = GetScrollOrigin();
  {
    TFileListBatch Batch(this);
    ClearItems();
    // Kept so that OnReadFolder can select the folder just left: going up from "/a/b/" to "/a/"
    // makes the entry for "/a/b/" active.
    PrevFolder = Folder;
    Folder = Path;
    if (ImagePool) ImagePool->Clear();
    DoFolderRequest(this, true);
    // The monitor is made once, for the first folder, and then pointed at each later one.
    if (!FolderMonitor && App) {
      FolderMonitor = ALLOCFOLDERCHANGEMONITOR(App);
      if (FolderMonitor) FolderMonitor->OnChange = MakeMethod<&TFrameFileListHelper_::EventChangeFolder>(this);
    }
    if (FolderMonitor) FolderMonitor->StartWatch(Folder, CFileListWatchFlags);
  }
}

// Passing false marks a refresh of the same folder: the selection and scroll position are kept
// rather than taken from the previous folder.
void TFrameFileListHelper_::EventChangeFolder(TRefObject*) { DoFolderRequest(this, false); }

void TFrameFileListHelper_::DoFolderRequest(TRefObject* Sender, bool Restore) {
  if (OnFolderRequest) {
    // With a host handler the folder path itself is the task ID, so the host's listing has to
    // carry that path as its ID.
    TaskID = StringToByteString(Folder);
    OnFolderRequest(this, Folder);
    return;
  }
  if (!Browser) {
    Browser = new TAsyncFileBrowser(String(), MakeMethod<&TFrameFileListHelper_::OnReadFolder>(this), nullptr);
    Browser->SetCheckFolder(false);
    Browser->SetOnlyFolder(false);
  }
  // A new ID per request makes OnReadFolder drop the answers to earlier requests. It is set before
  // AddTask so that the answer finds it in place.
  TaskID = GUIDToByteString(CreateGUID());
  RestoreSelection = Restore;
  Browser->AddTask(Sender, TaskID, StringToByteString(Folder), true, nullptr);
}

void TFrameFileListHelper_::SetMask(const String& Value) {
  if (Value == Mask) return;
  // Compiled first: a text the parser rejects raises here, and the mask in
  // force (and every later filter pass) stays as it was.
  TRef<TCompoundFileMask> Check = TRef<TCompoundFileMask>::Adopt(new TCompoundFileMask);
  Check->SetMask(Value);
  Mask = Value;
  TFileListBatch Batch(this);
  // The filter comes first: DoReloadItems gives controls to what DoApplyFilter has put into
  // VisibleItems.
  DoApplyFilter();
  DoReloadItems();
}

void TFrameFileListHelper_::SetAttributes(TFileAttributes Value) {
  if (Value == Attributes) return;
  Attributes = Value;
  TFileListBatch Batch(this);
  DoApplyFilter();
  DoReloadItems();
}

void TFrameFileListHelper_::SetSortType(TSortType Value) {
  if (Value == SortType) return;
  SortType = Value;
  TFileListBatch Batch(this);
  // Sorting does not change which entries pass, so the filter is not run again.
  DoReloadItems();
}

void TFrameFileListHelper_::SetSortAscend(bool Value) {
  if (Value == SortAscend) return;
  SortAscend = Value;
  TFileListBatch Batch(this);
  DoReloadItems();
}

// A negative result puts A first. Null entries go last.
int32_t TFrameFileListHelper_::CompareFileItemData(TFileItemData* A, TFileItemData* B) {
  if (!A || !B) return A ? -1 : B ? 1 : 0;
  // Returns before the direction is applied, so folders stay above files in descending order too.
  if (A->IsFolder != B->IsFolder) return A->IsFolder ? -1 : 1;
  int32_t R = 0;
  switch (SortType) {
    case stName:
      R = CmpNames(A->Name, B->Name);
      break;
    case stExt:
      R = CmpNames(A->Ext, B->Ext);
      break;
    case stSize:
      // With SortAscend set, larger sizes come first: 10 against 5 gives -1. Dates likewise put
      // the newest first, and equal values fall back to the name.
      R = A->Size > B->Size ? -1 : A->Size < B->Size ? 1 : CmpNames(A->Name, B->Name);
      break;
    case stDate:
      R = -CompareDateTime(A->Date, B->Date);
      if (R == 0) R = CmpNames(A->Name, B->Name);
      break;
    case stExifDate:
      R = -CompareDateTime(A->GetExifDate(), B->GetExifDate());
      if (R == 0) R = CmpNames(A->Name, B->Name);
      break;
  }
  return SortAscend ? R : -R;
}

// The caller owns the one reference of the result. A null Entry makes the ".." entry, whose path
// is the parent of AFolder. With TakeOver strings are moved out of Entry, so it must not be read
// for its name, icon or path afterwards.
TFileItemData* TFrameFileListHelper_::CreateItemData(TFileInfoEx* Entry, const String& AFolder, bool TakeOver) {
  auto* D = new TFileItemData(this);
  if (!Entry) {
    D->FileName = ExtractFilePath(AFolder, true);
    D->Name = D->Caption = u"..";
    D->IsFolder = true;
    D->IconID = FolderIconID;
    D->Filtered = true;
    return D;
  }
  const TFileParams& P = Entry->Params;
  const bool Delimited = !AFolder.empty() && AFolder.back() == u'/';
  String& Listed = Entry->Path;
  // Equality of code units only: compared as bytes.
  auto SameUnits = [](const char16_t* A, const String& B) {
    return std::memcmp(A, B.data(), B.size() * sizeof(char16_t)) == 0;
  };
  // For the folder "/a/" and the name "b.txt" the listed path "/a/b.txt" has 3 + 5 = 8 units and
  // both parts match, so the string is moved instead of built again. The size is tested first,
  // which keeps the byte comparisons inside Listed.
  if (TakeOver && Delimited && !P.IsFolder && Listed.size() == AFolder.size() + P.Name.size() &&
      SameUnits(Listed.data(), AFolder) && SameUnits(Listed.data() + AFolder.size(), P.Name)) {
    // The reader's path is the item's own.
    D->FileName = std::move(Listed);
  } else {
    // The folder's path ends in '/' already (the merge passes it so): no
    // copy per entry.
    D->FileName = Delimited ? AFolder + P.Name : AddPathDelimiter(AFolder) + P.Name;
    // An entry listed from elsewhere (a host's own listing) keeps its path.
    D->OwnPath = !Listed.empty() && Listed != D->FileName &&
                 !(Listed.size() == D->FileName.size() + 1 && Listed.back() == u'/' &&
                   Listed.compare(0, D->FileName.size(), D->FileName) == 0);
    if (D->OwnPath) D->FileName = Listed;
    // Folder paths end in '/' and file paths do not. Lookups compare whole strings, so they depend
    // on this.
    if (P.IsFolder) D->FileName = AddPathDelimiter(D->FileName);
  }
  D->IsFolder = P.IsFolder;
  D->IconID = TakeOver ? std::move(Entry->IconID) : Entry->IconID;
  D->Attributes = P.Attributes;
  D->Size = P.Size;
  D->Date = P.LastWriteTime;
  D->Ext = ExtractFileExt(P.Name);
  D->Caption = CaptionOf(Entry);
  // The caption was read from the name: a taken-over name moves last.
  if (TakeOver)
    D->Name = std::move(Entry->Params.Name);
  else
    D->Name = P.Name;
  return D;
}

String TFrameFileListHelper_::CaptionOf(TFileInfoEx* Entry) const {
  // SpecialFolder belongs to the current folder, so OnReadFolder replaces it before the merge asks
  // for captions.
  if (SpecialFolder)
    if (TSpecialFolderItem* S = SpecialFolder->FindItem(StringToByteString(Entry->Params.Name));
        S && S->IsFinal() && S->Has(sfCaption))
      return S->Caption.ToString();
  return Entry->GetLocalName();
}

// Brings a kept entry up to date with its new listing. The entry object survives; if something
// visible changed, its control is freed and DoReloadItems makes a new one.
void TFrameFileListHelper_::UpdateItem(TFileItemData* Item, TFileInfoEx* Entry) {
  const TFileParams& P = Entry->Params;
  bool Changed = false;
  // The merge pairs entries by CmpNames, so the strings may still differ wherever that comparison
  // treats unequal names as equal.
  if (Item->Name != P.Name) {
    Item->Name = P.Name;
    Item->Ext = ExtractFileExt(P.Name);
    if (!Item->OwnPath) Item->FileName = AddPathDelimiter(Folder) + P.Name + (P.IsFolder ? u"/" : u"");
    Changed = true;
  }
  if (const String Caption = CaptionOf(Entry); Item->Caption != Caption) {
    Item->Caption = Caption;
    Changed = true;
  }
  if (Item->IconID != Entry->IconID) {
    Item->IconID = Entry->IconID;
    Changed = true;
  }
  if (Item->Size != P.Size) {
    Item->Size = P.Size;
    Changed = true;
  }
  // Dates compare by day: a new time on the same day keeps the item.
  if (CompareDate(Item->Date, P.LastWriteTime) != 0) {
    Item->Date = P.LastWriteTime;
    Changed = true;
  }
  if (Item->Attributes != P.Attributes) {
    Item->Attributes = P.Attributes;
    Changed = true;
  }
  if (Changed) FreeItemControl(Item);
}

void TFrameFileListHelper_::FreeItemControl(TFileItemData* Item) {
  TFrameControl* C = Item->Control;
  if (!C) return;
  // The entry lets go of the control first, so it does not point at one that is being destroyed.
  Item->SetControl(nullptr);
  if (auto* Row = dynamic_cast<TFrameListItem*>(C)) {
    if (Row->List) Row->List->RemoveItem(Row);
    Row->Free();
  } else if (auto* Cell = dynamic_cast<TListViewItem*>(C); Cell && ListView) {
    // The list view removes the cell by index, and the cell is not freed here a second time.
    ListView->DeleteItem(ListView->IndexOfItem(Cell));
  } else {
    C->Free();
  }
}

// Replaces Items by the new listing but keeps the entries present in both, with their controls and
// pictures. Both sides are put in name order and walked side by side. Items ends up in name order
// with ".." on top, which DoApplyFilter and SortVisible rely on.
void TFrameFileListHelper_::DoMergeFileList(TThreadFileList* Listing) {
  const TSortType SavedType = SortType;
  const bool SavedAscend = SortAscend;
  SortType = stName;
  SortAscend = true;
  // Both lists must be compared by ascending name whatever the user chose. The destructor brings
  // the user's order back, also when an exception passes.
  struct TRestoreSort {
    TFrameFileListHelper_* L;
    TSortType T;
    bool A;
    ~TRestoreSort() {
      L->SortType = T;
      L->SortAscend = A;
    }
  } Restore{this, SavedType, SavedAscend};

  TRef<TList> Work = TRef<TList>::Adopt(new TList);
  // No AddRef: the references of Items move to Work, and Items is emptied below without releasing
  // them.
  for (int32_t I = 0; I < Items->GetCount(); ++I) Work->Add(Items->GetItems(I));
  // The entry of each fresh item, for updating a kept one: a first listing
  // keeps none.
  const bool Keeps = Work->GetCount() > 0;
  TRef<TList> Fresh = TRef<TList>::Adopt(new TList);
  std::unordered_map<TFileItemData*, TFileInfoEx*> EntryOf;
  const String Prefix = AddPathDelimiter(Folder);
  for (int32_t I = 0; I < Listing->GetCount(); ++I)
    if (TFileInfoEx* E = Listing->Info(I)) {
      // Strings may be taken from the listing when nothing is kept. Otherwise UpdateItem still has
      // to read them through EntryOf.
      TFileItemData* D = CreateItemData(E, Prefix, !Keeps);
      if (Keeps) EntryOf[D] = E;
      Fresh->Add(D);
    }
  Items->Clear();
  ItemHash->Clear(false);
  ReleaseFileItems(VisibleItems);
  // The old ".." would disturb the ordered walk, so it is dropped here and a new one is inserted
  // at the end.
  if (Work->GetCount() > 0 && FileItemAt(Work.Get(), 0)->IsUpEntry()) {
    TFileItemData* Up = FileItemAt(Work.Get(), 0);
    Work->Delete(0);
    FreeItemControl(Up);
    Up->Free();
  }
  const TListSortCompare2 Cmp = [this](TRefObject* A, TRefObject* B) {
    return CompareFileItemData(static_cast<TFileItemData*>(A), static_cast<TFileItemData*>(B));
  };
  SortFileItems(Work.Get(), 0, Cmp);
  // A listing that says it is in name order is not even checked, so a wrong InNameOrder would
  // break the pairing below.
  if (!Listing->InNameOrder) SortFileItems(Fresh.Get(), 0, Cmp);
  int32_t I = 0, J = 0;
  while (I < Fresh->GetCount()) {
    TFileItemData* New = FileItemAt(Fresh.Get(), I);
    TFileItemData* Old = J < Work->GetCount() ? FileItemAt(Work.Get(), J) : nullptr;
    // Once the old entries run out, -1 makes the remaining new ones go in one by one.
    const int32_t C = Old ? CompareFileItemData(New, Old) : -1;
    // Old a, c against new b, c: b is after a, so a loses its control; b is before c, so b is
    // added; c equals c, so the old c stays.
    if (C < 0) {
      // Items needs a reference of its own, because the one held for Fresh is released at the end.
      TRefObject::AddRef(New);
      Items->Add(New);
      ++I;
    } else if (C > 0) {
      FreeItemControl(Old);
      ++J;
    } else {
      Items->Add(Old);  // the work list's reference moves over
      // The empty slot tells the loop below that this entry was kept and must not be freed.
      Work->SetItems(J, nullptr);
      UpdateItem(Old, EntryOf[New]);
      ++I;
      ++J;
    }
  }
  // What is left in Work is no longer in the folder, including old entries the walk did not reach.
  for (int32_t K = 0; K < Work->GetCount(); ++K)
    if (TFileItemData* Old = FileItemAt(Work.Get(), K)) {
      FreeItemControl(Old);
      Old->Free();
    }
  for (int32_t K = 0; K < Fresh->GetCount(); ++K) FileItemAt(Fresh.Get(), K)->Free();
  Fresh->Clear();
  // The index is not rebuilt now; FindItemData decides when that pays.
  FHashStale = true;
  FStaleLookups = 0;
  // The place at index 0 matters: the filter and the index recognise ".." only there.
  if (IsRootFolder()) Items->Insert(0, CreateItemData(nullptr, Folder));
}

// Rebuilds VisibleItems from Items. Hidden and system entries show only if Attributes has the
// matching flag, the mask applies to files but not to folders, and ".." passes in any case.
void TFrameFileListHelper_::DoApplyFilter() {
  TRef<TCompoundFileMask> M = TRef<TCompoundFileMask>::Adopt(new TCompoundFileMask);
  M->SetMask(Mask);
  ReleaseFileItems(VisibleItems);
  for (int32_t I = 0; I < Items->GetCount(); ++I) {
    TFileItemData* D = FileItemAt(Items, I);
    bool Show = true;
    if (!(I == 0 && D->IsUpEntry())) {
      if ((D->Attributes & FileAttr(fa_Hidden)) && !(Attributes & FileAttr(fa_Hidden))) Show = false;
      if ((D->Attributes & FileAttr(fa_System)) && !(Attributes & FileAttr(fa_System))) Show = false;
      if (Show && !D->IsFolder) Show = M->Check(D->Name);
    }
    // Filtered is true for an entry that is shown, not for one that is left out.
    D->SetFiltered(Show);
    if (Show) {
      TRefObject::AddRef(D);
      VisibleItems->Add(D);
    } else {
      FreeItemControl(D);
    }
  }
  // VisibleItems was filled in the order of Items, which is by name, so SortVisible can skip that
  // sort.
  FVisibleByName = true;
}

void TFrameFileListHelper_::SortVisible() {
  const bool ByName = SortType == stName && SortAscend;
  if (ByName && FVisibleByName) return;
  FVisibleByName = ByName;
  // Starting at 1 keeps ".." on top in every sort order.
  const int32_t First = VisibleItems->GetCount() > 0 && FileItemAt(VisibleItems, 0)->IsUpEntry() ? 1 : 0;
  SortFileItems(VisibleItems, First, [this](TRefObject* A, TRefObject* B) {
    return CompareFileItemData(static_cast<TFileItemData*>(A), static_cast<TFileItemData*>(B));
  });
}

void TFrameFileListHelper_::DoReloadItems() {
  TFileListBatch Batch(this);
  for (int32_t I = 0; I < Items->GetCount(); ++I)
    if (TFileItemData* D = FileItemAt(Items, I); !D->Filtered) FreeItemControl(D);
  SortVisible();
  for (int32_t I = 0; I < VisibleItems->GetCount(); ++I) {
    TFileItemData* D = FileItemAt(VisibleItems, I);
    // An entry that still has its control just gets a new position and keeps its picture; the
    // others get a new row or cell.
    if (D->Control)
      DoSetItemIndex(D, I);
    else
      DoAllocItem(D, I);
  }
}

void TFrameFileListHelper_::DoSetItemIndex(TFileItemData* Item, int32_t Index) {
  if (auto* Row = dynamic_cast<TFrameListItem*>(Item->Control))
    Row->SetIndex(Index);
  else if (auto* Cell = dynamic_cast<TListViewItem*>(Item->Control))
    Cell->SetItemIndex(Index);
}

void TFrameFileListHelper_::DoAllocItem(TFileItemData* Item, int32_t Index) {
  TFrameControl* C = ViewType == flThumb ? AllocListViewItem(Item, Index) : AllocListBoxItem(Item, Index);
  // A null result leaves the entry without a control, and the next reload tries again.
  if (C) Item->SetControl(C);
}

void TFrameFileListHelper_::ClearItems() {
  TFileListBatch Batch(this);
  ReleaseFileItems(VisibleItems);
  ItemHash->Clear(false);
  FHashStale = false;
  // Entries may be held elsewhere and outlive this list's references, so their control pointers
  // are cleared before the views drop the controls.
  for (int32_t I = 0; I < Items->GetCount(); ++I) FileItemAt(Items, I)->SetControl(nullptr);
  ReleaseFileItems(Items);
  if (ListView) ListView->Clear();
  if (ListBox && ListBox->List) ListBox->List->Clear();
}

// Unlike ClearItems this keeps the entries, so SetViewType can show them in another view without
// reading the folder again.
void TFrameFileListHelper_::ClearControls() {
  TFileListBatch Batch(this);
  for (int32_t I = 0; I < Items->GetCount(); ++I) {
    TFileItemData* D = FileItemAt(Items, I);
    if (auto* Row = dynamic_cast<TFrameFileListItem*>(D->Control)) Row->OnMouse = {};
    D->SetControl(nullptr);
  }
  if (ListView) ListView->Clear();
  if (ListBox && ListBox->List) ListBox->List->Clear();
}

void TFrameFileListHelper_::AssignData(TFrameFileListHelper_* Source, bool CopyImages, bool Reload) {
  if (!Source) return;
  // The answer to a request made before no longer matches, so it cannot replace the copied
  // entries.
  TaskID = TByteString();
  TFileListBatch Batch(this);
  ClearItems();
  for (int32_t I = 0; I < Source->Items->GetCount(); ++I) {
    auto* D = new TFileItemData(this);
    D->Assign(FileItemAt(Source->Items, I));
    Items->Add(D);
    // ClearItems has marked the index as current, so it has to be filled along with Items here.
    if (!D->IsUpEntry()) ItemHash->GetKeyItem(D->FileName)->Add(D);
    if (D->Filtered) {
      TRefObject::AddRef(D);
      VisibleItems->Add(D);
    }
  }
  FVisibleByName = true;
  if (CopyImages && ListView && Source->ListView) {
    // Each visible copy gets its cell at once, with the picture the
    // source's cell already shows.
    for (int32_t I = 0; I < GetCount(); ++I) {
      TFileItemData* D = GetItems(I);
      if (!D->Control) DoAllocItem(D, I);
      TFileItemData* From = Source->FindItemData(D->FileName);
      auto* FromCell = From ? dynamic_cast<TListViewItem*>(From->Control) : nullptr;
      auto* FromSlide = FromCell ? dynamic_cast<TFrameSlideItem*>(FromCell->Content) : nullptr;
      auto* Cell = dynamic_cast<TListViewItem*>(D->Control);
      auto* Slide = Cell ? dynamic_cast<TFrameSlideItem*>(Cell->Content) : nullptr;
      if (!Slide || !FromSlide || !FromSlide->Image) continue;
      // ReceiveImage takes over this reference when it accepts the picture; when it refuses, the
      // reference is released here.
      TRefObject::AddRef(FromSlide->Image);
      const TSize S{FromSlide->Image->Width(), FromSlide->Image->Height()};
      if (!Slide->ReceiveImage(FromSlide->Image, S, FromSlide->SourceSize, true)) FromSlide->Image->Free();
    }
  }
  if (Reload) DoReloadItems();
  // The selection is copied by position, which relies on both lists showing their entries in the
  // same order.
  for (int32_t I = 0; I < GetCount() && I < Source->GetCount(); ++I)
    if (TFileItemData* D = GetItems(I); D && D->Control) {
      const bool Sel = Source->GetSelected(I);
      if (ListView)
        ListView->SetSelected(I, Sel);
      else if (auto* Row = dynamic_cast<TFrameListItem*>(D->Control))
        Row->SetChecked(Sel);
    }
  if (const int32_t Index = Source->GetItemIndex(); Index >= 0) SetItemIndex(Index);
}

// ---- listings ----

void TFrameFileListHelper_::OnReadFolder(int32_t EventID, TRefObject*& Data) {
  TRef<TThreadFileList> MadeUp;
  // A missing folder is treated as an empty listing with the current ID, so the usual path below
  // empties the list.
  if (EventID == FolderMissingMessage) {
    MadeUp = TRef<TThreadFileList>::Adopt(new TThreadFileList);
    MadeUp->ID = TaskID.ToString();
  }
  auto* Listing = MadeUp ? MadeUp.Get() : dynamic_cast<TThreadFileList*>(Data);
  if (!Listing || StringToByteString(Listing->ID) != TaskID) return;
  // Events sent below may lead to the release of this control; the reference keeps it alive until
  // the end of the method.
  TRef<TFrameControl> Self = HoldControl(this);

  if (SpecialFolder) TRefObject::Free(std::exchange(SpecialFolder, nullptr));
  SpecialFolder = FindSpecialFolder(Folder);
  TRefObject::AddRef(SpecialFolder);
  if (SpecialFolder)
    for (int32_t I = Listing->GetCount() - 1; I >= 0; --I)
      if (TFileInfoEx* E = Listing->Info(I); E && SpecialFolder->IsChildHidden(StringToByteString(E->Params.Name))) {
        E->Free();
        Listing->Delete(I);
      }

  {
    TFileListBatch Batch(this);
    TFileItemData* Active = GetActiveItem();
    // The path is copied because the merge may free the active entry.
    const String ActiveName = Active ? Active->FileName : String();
    const int32_t ActiveIndex = GetItemIndex();
    const bool ActiveSelected = ActiveIndex >= 0 && GetSelected(ActiveIndex);

    DoMergeFileList(Listing);
    DoApplyFilter();
    DoReloadItems();

    TFileItemData* Item = ActiveName.empty() ? nullptr : FindItemData(ActiveName);
    bool Selected = ActiveSelected;
    // A filtered-out entry is found but has no control, so it counts as missing. After a folder
    // change the folder just left is looked up next, with and without its trailing '/'.
    if (RestoreSelection && !(Item && Item->Control)) {
      Item = FindItemData(AddPathDelimiter(PrevFolder));
      if (!Item) Item = FindItemData(PrevFolder);
      Selected = true;
    }
    if (!(Item && Item->Control) && ActiveIndex >= 0 && GetCount() > 0) {
      // The neighbour takes over when the active entry is gone: with index 7 and 7 entries left,
      // clamping to 0..6 picks the last one.
      Item = GetItems(std::clamp(ActiveIndex, 0, GetCount() - 1));
      Selected = true;
    }
    if (Item && Item->Control) {
      const int32_t Index = VisibleItems->IndexOf(Item);
      if (ListView) {
        ListView->SetItemIndex(Index);
        ListView->SetSelected(Index, Selected);
      } else if (ListBox && ListBox->List) {
        ListBox->List->SetActiveChild(Item->Control);
        if (auto* Row = dynamic_cast<TFrameListItem*>(Item->Control)) Row->SetChecked(Selected);
        if (ListBox->List->Focused) PerformEvent(FILELIST_EVENT_ITEM_CHANGED, nullptr);
      }
    }
  }
  // Runs after the batch has closed, and only for a refresh of the folder already shown.
  if (!RestoreSelection) DoRestoreOrigin();
  DoChange(nullptr);
  RestoreSelection = false;
  if (ListView) OnMoveListView();
  OnMoveListBoxContainer();
}

// ---- scroll origin ----

TPoint TFrameFileListHelper_::GetScrollOrigin() {
  if (ListView && ListView->Container) return ListView->Container->GetOrigin();
  if (ListBox && ListBox->ContentPanel) return ListBox->ContentPanel->GetOrigin();
  return {};
}

void TFrameFileListHelper_::SetScrollOrigin(const TPoint& P) {
  if (ListView && ListView->Container)
    ListView->Container->SetOrigin(P.X, P.Y);
  else if (ListBox && ListBox->ContentPanel)
    ListBox->ContentPanel->SetOrigin(P.X, P.Y);
}

// The origin is that of the content inside the view, so scrolling down makes Y negative. Content
// that fits goes back to 0.
void TFrameFileListHelper_::DoRestoreOrigin() {
  TFrameControl* Content = ListView ? static_cast<TFrameControl*>(ListView->Container)
                                    : ListBox ? static_cast<TFrameControl*>(ListBox->ContentPanel) : nullptr;
  TFrameControl* View = ListView ? static_cast<TFrameControl*>(ListView)
                                 : ListBox ? static_cast<TFrameControl*>(ListBox->ViewPanel) : nullptr;
  if (!Content || !View) return;
  TPoint P = RestoreOrigin;
  if (Content->Height > View->Height) {
    // With a content height of 1000, a view of 400 and Y at -700, 400 + 700 exceeds 1000, so Y
    // becomes -600 and the last page fills the view.
    if (View->Height - P.Y > Content->Height) P.Y = View->Height - Content->Height;
  } else {
    P.Y = 0;
  }
  SetScrollOrigin(P);
  if (ListView) {
    const int32_t I = ListView->GetItemIndex();
    // The active cell is brought into view last, which may move the origin again.
    if (I >= 0) ListView->DoScrollToItem(I);
  } else if (ListBox) {
    ListBox->SelectedToScreen();
  }
}

// ---- presentation ----

void TFrameFileListHelper_::SetViewType(TFileListType Value) {
  if (Value == ViewType) return;
  // Held because freeing the views and DoChange can run code that releases this control.
  TRef<TFrameControl> Self = HoldControl(this);
  // The entries must let go of their rows or cells before the views that own them are freed.
  ClearControls();
  FreeListBox();
  FreeListView();
  // Set before the reload, as DoAllocItem chooses between cell and row by it.
  ViewType = Value;
  if (ViewType == flThumb)
    AllocListView();
  else
    AllocListBox();
  DoReloadItems();
  DoChange(nullptr);
}

void TFrameFileListHelper_::SetItemScaleEx(double Scale, bool Apply) {
  // The scale is in percent, so 150 reaches the view as 1.5. With Apply off the value is stored
  // and announced, but the view is left as it is.
  Scale = std::clamp(Scale, 30.0, 450.0);
  if (Scale == ItemScale) return;
  ItemScale = Scale;
  if (ListView && Apply) {
    ListView->SetItemScale(ItemScale * 0.01);
    DoAfterSetItemSize();
  }
  PerformEvent(FILELIST_EVENT_ITEM_SCALE, nullptr);
}

void TFrameFileListHelper_::DoItemScale(int32_t Delta) {
  double S = ItemScale;
  if (Delta >= 1)
    S *= 1.04;
  else if (Delta < 0)
    S /= 1.04;
  // Steps are 4 percent, 100 to 104 for instance, and do not end below 64. At 64 a step down gives
  // 64 again and returns without an event.
  S = std::max(S, 64.0);
  if (S == ItemScale) return;
  ItemScale = S;
  if (ListView) {
    ListView->SetItemScale(ItemScale * 0.01);
    DoAfterSetItemSize();
  }
  PerformEvent(FILELIST_EVENT_ITEM_SCALE, nullptr);
}

void TFrameFileListHelper_::SetShowCaption(bool Show) {
  if (Show == ShowCaption) return;
  ShowCaption = Show;
  if (!ListView) return;
  // The cell size follows the caption line at once.
  ListView->SetBaseItemSize(BaseItemSize);
  DoAfterSetItemSize();
}

bool TFrameFileListHelper_::ReloadItem(int32_t Index, bool Force) {
  if (!ListView) return false;
  if (TFileItemData* D = GetItems(Index))
    if (auto* Cell = dynamic_cast<TListViewItem*>(D->Control))
      if (auto* Slide = dynamic_cast<TFrameSlideItem*>(Cell->Content)) Slide->ReLoad(Force);
  // True says that there is a list view, not that a picture was reloaded: an entry without a cell
  // gives true as well.
  return true;
}

void TFrameFileListHelper_::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  if (ListView) ListView->SetSize(Width, Height);
  if (ListBox) ListBox->SetSize(Width, Height);
}

void TFrameFileListHelper_::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (Header && Sender == Header) {
    // The header is not owned here; the pointer is dropped when it is destroyed, so Dispose does
    // not touch it.
    if (EventID == CTRL_EVENT_DESTROY) Header = nullptr;
    // Width changes made during a batch come from the program and are not stored.
    if (EventID == CTRL_EVENT_CHANGE && !IsUpdating()) DoStoreWidths();
    return;
  }
  switch (EventID) {
    case CTRL_EVENT_AFTER_SIZE:
      if (ListView && Sender == ListView) {
        DoUpdateVisibleItems();
      } else if (ListBox && Sender == static_cast<TRefObject*>(ListBox->TopPanel)) {
        // The header follows the width of the list box's top panel and keeps its own height.
        if (Header) Header->SetSize(ListBox->TopPanel->Width, Header->Height);
      } else if (ListBox && Sender == ListBox->ViewPanel) {
        OnListBoxViewSize();
      }
      break;
    case CTRL_EVENT_AFTER_ORIGIN:
      if (ListView && Sender == ListView->Container)
        OnMoveListView();
      else if (ListBox && Sender == ListBox->ContentPanel)
        OnMoveListBoxContainer();
      break;
    case CTRL_EVENT_MOUSE:
      // The event ID alone vouches for the type of Data here; there is no checked cast.
      OnMouseEvent(Sender, static_cast<TMouseData*>(Data));
      break;
    case CTRL_EVENT_KEY:
      OnKeyboardEvent(Sender, static_cast<TKeyboardData*>(Data));
      break;
    default:
      break;
  }
}

TFrameFileListHelper_* AllocFrameFileList(TDrawFrame* Frame, const String& Name) {
  auto* L = new TFrameFileListHelper_(Frame);
  L->SetName(Name);
  return L;
}
