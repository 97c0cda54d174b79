/*
 * Presents the folder tree's default roots as user-folder lists. GetRootUserFolderList picks the
 * roots of one group and wraps each in a folder object, and the installer puts that function
 * behind the global hook.
 */
#include "toolkit/lists/UserFolderLists.h"

#include <vector>

#include "platform/forms/UserFolders.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/FolderRoots.h"

namespace {

class TRootUserFolder : public TUserFolder {
public:
  explicit TRootUserFolder(const TFolderRootInfo& AInfo) : Info(AInfo) {}
  TImage* GetImage(int32_t Size) override { return GetFolderIcon(Info.Path, Size, Size); }
  String GetName() override { return Info.Caption; }
  String GetPath() override { return Info.Path; }

private:
  // A copy, because the vector the list is built from is gone once GetRootUserFolderList returns.
  TFolderRootInfo Info;
};

class TRootUserFolderList : public TUserFolderList {
public:
  explicit TRootUserFolderList(const std::vector<TFolderRootInfo>& Roots) {
    for (const TFolderRootInfo& R : Roots) FFolders.push_back(new TRootUserFolder(R));
  }
  TUserFolder* GetFolder(int32_t Index) override {
    return Index >= 0 && Index < GetCount() ? FFolders[size_t(Index)] : nullptr;
  }
  int32_t GetCount() override { return int32_t(FFolders.size()); }

protected:
  void Dispose() override {
    // GetFolder hands out these same objects, so they live no longer than the list unless a caller
    // holds a reference.
    for (TRootUserFolder* F : FFolders) F->Free();
    FFolders.clear();
    TUserFolderList::Dispose();
  }

private:
  std::vector<TRootUserFolder*> FFolders;
};

}  // namespace

TUserFolderList* GetRootUserFolderList(const String& Kind) {
  // A known kind without roots gives an empty list, not nil.
  if (Kind != u"drives" && Kind != u"links") return nullptr;
  std::vector<TFolderRootInfo> Roots;
  for (const TFolderRootInfo& R : GetDefaultFolderRoots())
    if (R.Group == Kind) Roots.push_back(R);
  return new TRootUserFolderList(Roots);
}

void InstallUserFolderLists() { GETUSERFOLDERLIST = &GetRootUserFolderList; }
