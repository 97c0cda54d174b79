#include "toolkit/lists/AsyncFileBrowser.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ByteStringList.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/NaturalOrder.h"
#include "toolkit/core/IconUtils.h"

TFolderBrowserLister FOLDERBROWSERLISTER = &ListFolderForBrowser;

namespace {

// Holds a browser's monitor for one scope.
class TBrowserGuard {
public:
  explicit TBrowserGuard(TMonitor* M) : FM(M) { FM->Lock(); }
  ~TBrowserGuard() { FM->Unlock(); }
  TBrowserGuard(const TBrowserGuard&) = delete;
  TBrowserGuard& operator=(const TBrowserGuard&) = delete;

private:
  TMonitor* FM;
};

bool IsProgramExt(const String& Ext) {
  // Plain ASCII (nearly every extension) folds and composes to itself, so
  // it is compared here; any other text goes through the Unicode compare,
  // where a long s folds to "s".
  bool Ascii = true;
  for (char16_t C : Ext) Ascii = Ascii && C < 0x80;
  if (Ascii) {
    if (Ext.size() != 4) return false;
    char L[4];
    for (size_t I = 0; I < 4; ++I) L[I] = char(Ext[I] >= u'A' && Ext[I] <= u'Z' ? Ext[I] + 32 : Ext[I]);
    return std::string_view(L, 4) == ".exe" || std::string_view(L, 4) == ".scr";
  }
  return CompareString(Ext, u".exe", true) == 0 || CompareString(Ext, u".scr", true) == 0;
}

}  // namespace

// ---- TFileInfoEx ----

void TFileInfoEx::SetLocalName(const String& Value) {
  LocalName = Value;
  HasLocalName = true;
}

void TFileInfoEx::SetPath(String Value) {
  Path = std::move(Value);
  if (!CheckSubfolders) return;
  NoSubfolders = true;
  try {
    ReadFiles(this, AddPathDelimiter(Path), u"*.*", [this](TRefObject*, int32_t, const TFileParams& P, bool& Cancel) {
      if (P.IsFolder) {
        NoSubfolders = false;
        Cancel = true;
      }
      return true;
    });
  } catch (...) {
    // A failed probe keeps the entry as it is.
  }
}

void TThreadFileList::Dispose() {
  FreeItems();
  TList::Dispose();
}

// ---- listing ----

void ListFolderForBrowser(const String& Folder, TList* List) {
  if (ReadFolder(Folder, List, [] { return static_cast<TFileInfo*>(new TFileInfoEx); }) > 0) return;
  // ReadFolder answers 0 for a folder it could not open; tell a refusal apart
  // from a folder that cannot be read for other reasons (listed as empty).
  if (access(StringToSysPath(Folder).c_str(), R_OK | X_OK) != 0 && errno == EACCES) throw EFolderAccessDenied();
}

int32_t CompareFileInfo(TRefObject* Item1, TRefObject* Item2) {
  const auto* A = static_cast<const TFileInfoEx*>(Item1);
  const auto* B = static_cast<const TFileInfoEx*>(Item2);
  if (A->Params.IsFolder != B->Params.IsFolder) return A->Params.IsFolder ? -1 : 1;
  if (A->Params.IsFolder) {
    const int32_t R = CmpNames(A->GetLocalName(), B->GetLocalName());
    if (R != 0) return R;
  }
  return CmpNames(A->Params.Name, B->Params.Name);
}

void SortFileInfoList(TList* List) {
  // Each entry's natural-order key is made once, into one buffer: a
  // comparison is then a plain compare of bytes. Folders with a caption
  // of their own, and names without a key, compare as CompareFileInfo does;
  // keys give the same sign, so the two kinds mix in one order.
  struct TSortEntry {
    TFileInfoEx* Info;
    std::string_view Key;  // empty without a key
  };
  const int32_t N = List->GetCount();
  std::vector<TSortEntry> Entries(size_t(std::max(N, 0)));
  std::vector<std::pair<size_t, size_t>> Spans(Entries.size());
  std::string Keys;
  Keys.reserve(Entries.size() * 48);
  for (int32_t I = 0; I < N; ++I) {
    auto* Info = static_cast<TFileInfoEx*>(List->GetItems(I));
    Entries[size_t(I)].Info = Info;
    const size_t Start = Keys.size();
    if (Info && !Info->HasLocalName && AppendNaturalSortKey(Info->Params.Name, Keys))
      Spans[size_t(I)] = {Start, Keys.size() - Start};
  }
  for (size_t I = 0; I < Entries.size(); ++I)
    if (Spans[I].second > 0) Entries[I].Key = std::string_view(Keys).substr(Spans[I].first, Spans[I].second);
  std::sort(Entries.begin(), Entries.end(), [](const TSortEntry& A, const TSortEntry& B) {
    if (!A.Info || !B.Info) return A.Info && !B.Info;
    if (!A.Key.empty() && !B.Key.empty() && A.Info->Params.IsFolder == B.Info->Params.IsFolder) return A.Key < B.Key;
    return CompareFileInfo(A.Info, B.Info) < 0;
  });
  for (int32_t I = 0; I < N; ++I) List->SetItems(I, Entries[size_t(I)].Info);
}

// ---- TAsyncFileBrowser ----

TAsyncFileBrowser::TAsyncFileBrowser(const String& ARoot, TReceiveProc AOnReceive,
                                     TCheckFolderPermissionFunction ACheckPermission)
    : FPostBox(AppPostman()->AllocPostBox(AOnReceive)),
      FRoot(ARoot.empty() ? String() : AddPathDelimiter(ARoot)),
      FCheckPermission(ACheckPermission) {
  SetSize(16, 16);
  StartActivity(MakeMethod<&TAsyncFileBrowser::MainProc>(this), false);
}

void TAsyncFileBrowser::Dispose() {
  ClearTasks();
  if (TAppPostBox* Box = std::exchange(FPostBox, nullptr)) {
    Box->Close();
    Box->Free();
  }
  TActiveMonitor::Dispose();
}

void TAsyncFileBrowser::ClearTasks() {
  std::deque<TQueuedTask> Old;
  {
    TBrowserGuard G(this);
    Old.swap(FTasks);
  }
  for (TQueuedTask& T : Old) TRefObject::Free(T.Data);
}

void TAsyncFileBrowser::AddTask(TRefObject*, const TByteString& AID, const TByteString& AFolder, bool Priority,
                                TRefObject* AData) {
  String Key = AID.ToString();
  Key += CDelimitor;
  Key += AFolder.ToString();
  TBrowserGuard G(this);
  TRefObject::AddRef(AData);
  if (Priority)
    FTasks.push_front({std::move(Key), AData});
  else
    FTasks.push_back({std::move(Key), AData});
}

void TAsyncFileBrowser::AddTaskEx(TRefObject*, const TByteString& AID, const TCommaList& AFolders, bool Priority) {
  const String Prefix = AID.ToString() + CDelimitor;
  TBrowserGuard G(this);
  for (int32_t I = 0; I < AFolders.GetCount(); ++I) {
    const String Item = AFolders.GetItem(I);
    if (Item.empty()) continue;
    if (Priority)
      FTasks.push_front({Prefix + Item, nullptr});
    else
      FTasks.push_back({Prefix + Item, nullptr});
  }
}

void TAsyncFileBrowser::UpTask(TRefObject*, const TByteString& AKey) {
  const String Key = AKey.ToString();
  TBrowserGuard G(this);
  for (auto It = FTasks.begin(); It != FTasks.end(); ++It) {
    if (CompareString(It->Key, Key, true) != 0) continue;
    TQueuedTask T = std::move(*It);
    FTasks.erase(It);
    FTasks.push_front(std::move(T));
    return;
  }
}

void TAsyncFileBrowser::Clear() { ClearTasks(); }

int32_t TAsyncFileBrowser::TaskCount() {
  TBrowserGuard G(this);
  return int32_t(FTasks.size());
}

bool TAsyncFileBrowser::GetCheckFolder() {
  TBrowserGuard G(this);
  return FCheckFolder;
}

void TAsyncFileBrowser::SetCheckFolder(bool Value) {
  TBrowserGuard G(this);
  FCheckFolder = Value;
}

bool TAsyncFileBrowser::GetOnlyFolder() {
  TBrowserGuard G(this);
  return FOnlyFolder;
}

void TAsyncFileBrowser::SetOnlyFolder(bool Value) {
  TBrowserGuard G(this);
  FOnlyFolder = Value;
}

String TAsyncFileBrowser::GetDefIconID() {
  TBrowserGuard G(this);
  return FDefIconID;
}

TSize TAsyncFileBrowser::GetSize() {
  TBrowserGuard G(this);
  return FSize;
}

bool TAsyncFileBrowser::SetSize(int32_t Width, int32_t Height) {
  if (Width < 1 || Height < 1) return false;
  String IconID;
  GetFolderIconID(String(), IconID);
  TBrowserGuard G(this);
  if (FSize.cx != Width || FSize.cy != Height) {
    FSize = {Width, Height};
    FDefIconID = IconID;
  }
  return true;
}

void TAsyncFileBrowser::MainProc() {
  while (!GetAborted()) {
    bool Have = false;
    TQueuedTask Task{};
    // A bare pair: the monitor is released while the worker waits in Await.
    Lock();
    while (!GetAborted()) {
      if (!FTasks.empty()) {
        Task = std::move(FTasks.front());
        FTasks.pop_front();
        Have = true;
        break;
      }
      Await();
    }
    Unlock();
    if (!Have) continue;
    if (!GetAborted()) ScanRootItem(Task.Key, Task.Data);
    TRefObject::Free(Task.Data);
  }
}

bool TAsyncFileBrowser::CompleteEntry(TFileInfoEx* E, const String& Folder, TRefObject* AData, bool CheckFolder) {
  try {
    E->CheckSubfolders = CheckFolder && FCheckPermission
                             ? !FCheckPermission(AData, StringToByteString(E->Params.Name))
                             : CheckFolder;
    const String Ext = E->Params.IsFolder ? String() : E->GetExt();
    String Full;
    Full.reserve(Folder.size() + E->Params.Name.size());
    Full += Folder;
    Full += E->Params.Name;
    if (E->Params.IsFolder) {
      GetFolderIconID(Full, E->IconID);
    } else {
      E->IconID = IsProgramExt(Ext) ? GetFileIconID(Full) : GetTypeIconID(Ext);
    }
    const TFileAttributes Special = FileAttr(fa_ReadOnly) | FileAttr(fa_System);
    String Caption;
    if (E->Params.IsFolder && (E->Params.Attributes & Special) != 0 && GetFolderCaption(Full, Caption))
      E->SetLocalName(Caption);
    try {
      // The path moves to the entry last: the lookups above read it.
      E->SetPath(std::move(Full));
    } catch (...) {
      // The entry stays without its probe.
    }
  } catch (...) {
    return false;
  }
  return true;
}

TThreadFileList* TAsyncFileBrowser::ScanFolder(const String& Key, TRefObject* AData) {
  bool CheckFolder, OnlyFolder;
  {
    TBrowserGuard G(this);
    CheckFolder = FCheckFolder;
    OnlyFolder = FOnlyFolder;
  }
  // The ID never holds the delimiter; the folder part may (a folder named
  // "a|b"), so the key splits at its first delimiter only.
  const size_t Div = Key.find(CDelimitor);
  const String ID = Div == String::npos ? Key : Key.substr(0, Div);
  const String Part = Div == String::npos ? String() : Key.substr(Div + 1);
  const String Folder = AddPathDelimiter(FRoot + Part);
  if (!FolderExists(Folder)) return nullptr;

  auto* Result = new TThreadFileList;
  Result->Root = FRoot;
  Result->Folder = Part;
  Result->ID = ID;
  try {
    FOLDERBROWSERLISTER(Folder, Result);
    for (int32_t I = 0; I < Result->GetCount(); ++I) {
      auto* Info = static_cast<TFileInfo*>(Result->GetItems(I));
      Result->SetItems(I, nullptr);
      if (!Info || (OnlyFolder && !Info->Params.IsFolder)) {
        TRefObject::Free(Info);
        continue;
      }
      auto* E = dynamic_cast<TFileInfoEx*>(Info);
      if (!E) {
        // A lister of plain records: each becomes an entry, its parameters
        // moved over.
        E = new TFileInfoEx;
        E->Params = std::move(Info->Params);
        Info->Free();
      }
      if (CompleteEntry(E, Folder, AData, CheckFolder))
        Result->SetItems(I, E);
      else
        E->Free();
    }
    Result->Pack();
    SortFileInfoList(Result);
    Result->InNameOrder = true;
    for (int32_t I = 0; I < Result->GetCount() && Result->InNameOrder; ++I)
      Result->InNameOrder = !Result->Info(I)->HasLocalName;
  } catch (...) {
    Result->Free();
    throw;
  }
  return Result;
}

void TAsyncFileBrowser::ScanRootItem(const String& Key, TRefObject* AData) {
  TThreadFileList* List = nullptr;
  try {
    List = ScanFolder(Key, AData);
  } catch (const EFolderAccessDenied&) {
    FPostBox->PostMessage(FolderMissingMessage, nullptr);
    return;
  } catch (...) {
    // A folder gone meanwhile or another listing error ends the task silently.
    return;
  }
  if (!List) {
    FPostBox->PostMessage(FolderMissingMessage, nullptr);
    return;
  }
  if (GetAborted()) {
    List->Free();
    return;
  }
  FPostBox->PostMessage(FolderListedMessage, List);
}
