#include "files/FolderSnapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/FolderList.h"

namespace {

// Records the notifications; leaves out names ending in ".tmp".
class TRecordingSnapshot : public TFolderSnapshot {
public:
  std::multiset<std::string> Added, Removed;
  void Reset() {
    Added.clear();
    Removed.clear();
  }

protected:
  bool Filter(TFileInfo* Info) override {
    const String& N = Info->Params.Name;
    return !(N.size() > 4 && N.compare(N.size() - 4, 4, u".tmp") == 0);
  }
  void AddItemNotify(TFileInfo* Info) override { Added.insert(StringToSysPath(Info->Params.Name)); }
  void RemoveItemNotify(TFileInfo* Info) override { Removed.insert(StringToSysPath(Info->Params.Name)); }
};

void Put(const TTempFolder& T, const std::string& Name, const std::string& Text = "x") {
  std::ofstream(T.SysPath() + "/" + Name) << Text;
}

}  // namespace

TEST(FolderSnapshot, ReportsAppearingAndDisappearingFiles) {
  TTempFolder T;
  Put(T, "a.txt");
  Put(T, "b.txt");
  Put(T, "skip.tmp");
  auto S = TRef<TRecordingSnapshot>::Adopt(new TRecordingSnapshot);
  EXPECT_TRUE(S->Update(T.Path()));
  EXPECT_EQ(S->Added, (std::multiset<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(S->GetCount(), 2);
  EXPECT_GE(S->IndexOf(u"A.TXT"), 0);
  EXPECT_EQ(S->GetItem(S->IndexOf(u"b.txt"))->Params.Name, u"b.txt");
  EXPECT_EQ(S->IndexOf(u"skip.tmp"), -1);

  S->Reset();
  EXPECT_FALSE(S->Update(T.Path()));
  EXPECT_TRUE(S->Added.empty() && S->Removed.empty());

  std::filesystem::remove(T.SysPath() + "/a.txt");
  EXPECT_TRUE(S->Update(T.Path()));
  EXPECT_EQ(S->Removed, (std::multiset<std::string>{"a.txt"}));
  EXPECT_TRUE(S->Added.empty());
  EXPECT_EQ(S->IndexOf(u"a.txt"), -1);

  S->Reset();
  Put(T, "a.txt");
  EXPECT_TRUE(S->Update(T.Path()));
  EXPECT_EQ(S->Added, (std::multiset<std::string>{"a.txt"}));

  // A changed size replaces the entry without a notification.
  S->Reset();
  Put(T, "b.txt", "longer content");
  EXPECT_FALSE(S->Update(T.Path()));
  EXPECT_EQ(S->GetItem(S->IndexOf(u"b.txt"))->Params.Size, 14);

  S->Reset();
  EXPECT_TRUE(S->Update(T.Path() + u"/missing"));
  EXPECT_EQ(S->Removed, (std::multiset<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(S->GetCount(), 0);
}

TEST(FolderSnapshot, NamesDifferingOnlyInCaseStayStable) {
  TTempFolder T;
  Put(T, "Same.txt");
  Put(T, "same.txt");
  auto S = TRef<TRecordingSnapshot>::Adopt(new TRecordingSnapshot);
  EXPECT_TRUE(S->Update(T.Path()));
  EXPECT_EQ(S->Added.size(), 2u);
  S->Reset();
  EXPECT_FALSE(S->Update(T.Path()));
  EXPECT_TRUE(S->Added.empty() && S->Removed.empty());
  // The name that went is the one reported, whichever of the two it is.
  for (const std::string Gone : {"Same.txt", "same.txt"}) {
    TTempFolder U;
    Put(U, "Same.txt");
    Put(U, "same.txt");
    auto V = TRef<TRecordingSnapshot>::Adopt(new TRecordingSnapshot);
    (void)V->Update(U.Path());
    V->Reset();
    std::filesystem::remove(U.SysPath() + "/" + Gone);
    EXPECT_TRUE(V->Update(U.Path()));
    EXPECT_EQ(V->Removed, std::multiset<std::string>{Gone});
    EXPECT_TRUE(V->Added.empty());
    ASSERT_EQ(V->GetCount(), 1);
    EXPECT_NE(StringToSysPath(V->GetItem(0)->Params.Name), Gone);
  }
}
