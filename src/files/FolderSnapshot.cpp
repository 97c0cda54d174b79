#include "files/FolderSnapshot.h"

#include <unordered_map>
#include <vector>

#include "base/DateTime.h"
#include "base/List.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"

TFolderSnapshot::TFolderSnapshot() : FList(new TList) { IntHashList_Init(FIds); }

void TFolderSnapshot::Dispose() {
  ForceFreeItems(FList);
  TRefObject::Free(FList);
  FList = nullptr;
  IntHashList_Free(FIds);
  TRefObject::Dispose();
}

int32_t TFolderSnapshot::GetCount() const { return FList ? FList->GetCount() : 0; }

TFileInfo* TFolderSnapshot::GetItem(int32_t Index) const {
  return FList ? static_cast<TFileInfo*>(FList->GetItems(Index)) : nullptr;
}

int32_t TFolderSnapshot::IndexOf(const String& FileName) {
  return IntHashList_GetValue(FIds, Fn2Id(FileName), -1);
}

TByteString TFolderSnapshot::Fn2Id(const String& FileName) { return StringToByteString(WideLowerCase(FileName)); }

bool TFolderSnapshot::Filter(TFileInfo*) { return true; }

bool TFolderSnapshot::IsItemChanged(TFileInfo* Old, TFileInfo* New) {
  return Old->Params.Name != New->Params.Name || Old->Params.Size != New->Params.Size;
}

void TFolderSnapshot::AddItemNotify(TFileInfo*) {}

void TFolderSnapshot::RemoveItemNotify(TFileInfo*) {}

int32_t TFolderSnapshot::CompareItems(TFileInfo* A, TFileInfo* B) {
  const int C = CompareDateTime(A->Params.CreationTime, B->Params.CreationTime);
  if (C != 0) return C;
  if (A->Number != B->Number) return A->Number < B->Number ? -1 : 1;
  const int N = A->Params.Name.compare(B->Params.Name);
  return N < 0 ? -1 : N > 0 ? 1 : 0;
}

bool TFolderSnapshot::Update(const String& Folder) {
  const int32_t Old = FList->GetCount();
  bool Changed = false;
  if (FolderExists(Folder)) {
    ReadFolder(Folder, FList);
    FList->SortEx(Old, FList->GetCount() - 1, [this](TRefObject* A, TRefObject* B) {
      return CompareItems(static_cast<TFileInfo*>(A), static_cast<TFileInfo*>(B));
    });
  }
  // Old entries by identity, in list order.
  std::unordered_map<std::string, std::vector<int32_t>> OldById;
  for (int32_t I = 0; I < Old; ++I) OldById[std::string(Fn2Id(GetItem(I)->Params.Name).View())].push_back(I);
  std::vector<bool> Matched(size_t(Old), false);
  std::vector<TFileInfo*> Kept;
  TIntHashList NewIds;
  IntHashList_Init(NewIds);
  try {
    const int32_t Count = FList->GetCount();
    // Rejected entries go first; the others are matched to old entries of
    // their identity, each old entry at most once: to one of exactly the same
    // name before any other, so that of two names differing only in letter
    // case the one that went is the one reported.
    std::vector<TByteString> Ids(size_t(Count - Old));
    std::vector<int32_t> MatchOf(size_t(Count - Old), -1);
    for (int32_t I = Old; I < Count; ++I) {
      auto* New = static_cast<TFileInfo*>(FList->GetItems(I));
      if (Filter(New)) {
        Ids[size_t(I - Old)] = Fn2Id(New->Params.Name);
        continue;
      }
      FList->SetItems(I, nullptr);
      New->Free();
    }
    for (const bool SameName : {true, false})
      for (int32_t I = Old; I < Count; ++I) {
        auto* New = static_cast<TFileInfo*>(FList->GetItems(I));
        if (!New || MatchOf[size_t(I - Old)] >= 0) continue;
        const auto It = OldById.find(std::string(Ids[size_t(I - Old)].View()));
        if (It == OldById.end()) continue;
        for (const int32_t J : It->second)
          if (!Matched[size_t(J)] && (!SameName || GetItem(J)->Params.Name == New->Params.Name)) {
            Matched[size_t(J)] = true;
            MatchOf[size_t(I - Old)] = J;
            break;
          }
      }
    for (int32_t I = Old; I < Count; ++I) {
      auto* New = static_cast<TFileInfo*>(FList->GetItems(I));
      if (!New) continue;
      FList->SetItems(I, nullptr);
      const TByteString& Id = Ids[size_t(I - Old)];
      const int32_t OldIndex = MatchOf[size_t(I - Old)];
      TFileInfo* Entry = New;
      if (OldIndex >= 0) {
        auto* OldInfo = static_cast<TFileInfo*>(FList->GetItems(OldIndex));
        FList->SetItems(OldIndex, nullptr);
        if (IsItemChanged(OldInfo, New)) {
          OldInfo->Free();
        } else {
          New->Free();
          Entry = OldInfo;
        }
        Kept.push_back(Entry);
      } else {
        Kept.push_back(New);  // owned by Kept before the callback can raise
        AddItemNotify(New);
        Changed = true;
      }
      if (!IntHashList_IsAssigned(NewIds, Id)) IntHashList_SetValue(NewIds, Id, int32_t(Kept.size() - 1));
    }
    for (int32_t I = 0; I < Old; ++I) {
      if (Matched[size_t(I)]) continue;
      auto* Gone = static_cast<TFileInfo*>(FList->GetItems(I));
      FList->SetItems(I, nullptr);
      Changed = true;
      try {
        RemoveItemNotify(Gone);
      } catch (...) {
        Gone->Free();
        throw;
      }
      Gone->Free();
    }
  } catch (...) {
    // Keep the list consistent: whatever was accepted so far, then the rest.
    FList->Pack();
    for (size_t K = 0; K < Kept.size(); ++K) FList->Insert(int32_t(K), Kept[K]);
    IntHashList_Free(FIds);
    for (int32_t K = 0; K < FList->GetCount(); ++K)
      if (!IntHashList_IsAssigned(FIds, Fn2Id(GetItem(K)->Params.Name)))
        IntHashList_SetValue(FIds, Fn2Id(GetItem(K)->Params.Name), K);
    throw;
  }
  FList->Clear();
  for (TFileInfo* Info : Kept) FList->Add(Info);
  FIds = std::move(NewIds);
  return Changed;
}
