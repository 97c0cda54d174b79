// User-folder lists and cursor hooks before any platform fills them.
#include <gtest/gtest.h>

#include "platform/forms/MouseCursor.h"
#include "platform/forms/UserFolders.h"

namespace {

// Checks that the folder-list and cursor hooks answer null and 0 while no platform has filled
// them, that a list's change event reaches a handler added for event 1, and that a folder keeps
// one tag list. The stubs override just what the tests need.
class TOneFolderList : public TUserFolderList {
public:
  TUserFolder* GetFolder(int32_t) override { return nullptr; }
  int32_t GetCount() override { return 0; }
};

class TChangeCounter : public TEventHandler {
public:
  int32_t Changes = 0;
  void EventProc(TRefObject*, int32_t EventID, TRefObject*) override { Changes += EventID == 1; }
};

class TIconlessFolder : public TUserFolder {
public:
  TImage* GetImage(int32_t) override { return nullptr; }
  String GetName() override { return u"none"; }
  String GetPath() override { return u"/"; }
};

}  // namespace

TEST(UserFolders, NoPlatformListsAndNoCursors) {
  for (const char16_t* Kind : {u"drives", u"links", u"librarys"}) EXPECT_EQ(GETUSERFOLDERLIST(Kind), nullptr);
  EXPECT_EQ(CREATECURSOR(nullptr, {0, 0}), 0);
  EXPECT_EQ(LOADCURSOR(u"hand"), 0);
}

TEST(UserFolders, ListsAnnounceChangesAndFoldersOwnTheirTags) {
  auto L = MakeRef<TOneFolderList>();
  auto C = MakeRef<TChangeCounter>();
  L->Events->Add(1, C.Get());
  L->PerformChange();
  EXPECT_EQ(C->Changes, 1);
  auto F = MakeRef<TIconlessFolder>();
  auto Tag = MakeRef<TRefObject>();
  // The tag list takes over this reference: the count goes from 1 to 2 here and back to 1 once
  // F.Reset() frees the folder with its tags.
  TRefObject::AddRef(Tag.Get());
  F->GetTags()->Add(Tag.Get());
  EXPECT_EQ(F->GetTags(), F->GetTags());
  F.Reset();
  EXPECT_EQ(Tag->RefCount(), 1);
}
