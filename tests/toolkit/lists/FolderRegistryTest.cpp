// The folder tree's helpers without controls: the special-folder registry
// and its permission function, the case-blind file-name hash, and the
// default roots read from user-dirs.dirs and the mount table.
#include <gtest/gtest.h>

#include <string>

#include "base/StringList.h"
#include "base/UTF8.h"
#include "toolkit/lists/FolderRoots.h"
#include "toolkit/lists/HashFileList.h"
#include "toolkit/lists/SpecialFolderManager.h"

namespace {

// Puts a registry of the test's own in place of the process-wide one.
class FolderRegistry : public testing::Test {
protected:
  // SetSpecialFolders returns the registry it replaces. It is kept so that TearDown can put it
  // back for the tests that read the process-wide one.
  void SetUp() override { Saved = SetSpecialFolders(new TSpecialFolderManager); }
  // The swap runs first and hands back the test's own registry, so the object freed here is no
  // longer the installed one.
  void TearDown() override { TRefObject::Free(SetSpecialFolders(Saved)); }
  // The caller owns the new list; the tests pass it straight to TRef::Adopt, which releases it at
  // scope end.
  static TStringList* Lines(std::initializer_list<const char16_t*> Items) {
    auto* L = new TStringList;
    for (const char16_t* S : Items) L->Add(S);
    return L;
  }
  TSpecialFolderManager* Saved = nullptr;
};

TEST_F(FolderRegistry, PathsBuildATreeOfFinalAndIntermediateItems) {
  // Each item is "path|caption". The empty last item checks that a blank entry does no harm.
  TRef<TStringList> Captions = TRef<TStringList>::Adopt(Lines({u"/home/ann/Work|My work", u"/home/ann/Empty|", u""}));
  TRef<TStringList> Hidden = TRef<TStringList>::Adopt(Lines({u"/home/ann/.cache", u""}));
  // Doubled and trailing slashes are dropped on registration: this entry is found below as
  // "/srv/vault".
  TRef<TStringList> Locked = TRef<TStringList>::Adopt(Lines({u"/srv//vault/"}));
  SetFolderList_HasCaption(Captions.Get());
  SetFolderList_HideSystem(Hidden.Get());
  SetFolderList_FolderPermission(Locked.Get());

  TSpecialFolderItem* Work = FindSpecialFolder(u"/home/ann/Work");
  ASSERT_NE(Work, nullptr);
  EXPECT_TRUE(Work->IsFinal());
  EXPECT_EQ(Work->Caption.ToString(), u"My work");
  EXPECT_EQ(FindSpecialFolder(u"/home/ann/Work/"), Work);  // a trailing '/' is allowed
  EXPECT_EQ(FindSpecialFolder(u"/home/ann/work"), nullptr);  // names compare exactly
  EXPECT_EQ(FindSpecialFolder(u"/home/ann/Empty"), nullptr);  // an empty caption registers nothing
  TSpecialFolderItem* Ann = FindSpecialFolder(u"/home/ann");
  ASSERT_NE(Ann, nullptr);
  EXPECT_FALSE(Ann->IsFinal());  // made on the way
  EXPECT_EQ(Work->Parent, Ann);
  // IsChildHidden takes a single name below the item, not a path. It is false both for a
  // registered child without the hidden flag (Work) and for a name the registry lacks.
  EXPECT_TRUE(Ann->IsChildHidden(StringToByteString(u".cache")));
  EXPECT_FALSE(Ann->IsChildHidden(StringToByteString(u"Work")));
  EXPECT_FALSE(Ann->IsChildHidden(StringToByteString(u"nothing")));
  EXPECT_EQ(FindSpecialFolder(u"/home/bob/x"), nullptr);
  ASSERT_NE(FindSpecialFolder(u"/srv/vault"), nullptr);
  EXPECT_TRUE(FindSpecialFolder(u"/srv/vault")->HasSpecialPermission());

  // The readers' permission function: below a registry item or from the root.
  TSpecialFolderItem* Srv = FindSpecialFolder(u"/srv");
  // With an item the second argument is a child's name; with nullptr it is a full path.
  // Registration alone grants nothing: Work has only a caption, and "/srv" was only made on the
  // way to vault.
  EXPECT_TRUE(IsFolderHasSpecialPermission(Srv, StringToByteString(u"vault")));
  EXPECT_FALSE(IsFolderHasSpecialPermission(Srv, StringToByteString(u"other")));
  EXPECT_FALSE(IsFolderHasSpecialPermission(Ann, StringToByteString(u"Work")));
  EXPECT_TRUE(IsFolderHasSpecialPermission(nullptr, StringToByteString(u"/srv/vault")));
  EXPECT_FALSE(IsFolderHasSpecialPermission(nullptr, StringToByteString(u"/srv")));
}

// A plain TEST, without the fixture, so it sees the process-wide registry and its defaults.
TEST(FolderRegistryDefaults, KernelFoldersAreHidden) {
  TSpecialFolderItem* Root = SpecialFolders()->Root;
  for (const char16_t* Name : {u"proc", u"sys", u"dev", u"run"})
    EXPECT_TRUE(Root->IsChildHidden(StringToByteString(Name))) << WideStringToUTF8(Name);
  EXPECT_FALSE(Root->IsChildHidden(StringToByteString(u"home")));
  EXPECT_FALSE(Root->IsChildHidden(StringToByteString(u"media")));
}

TEST(FolderNameHash, PJWOverCaseFoldedLowBytes) {
  struct THashCase {
    const char16_t* Key;
    uint32_t Hash;
  };
  // Each step is hash * 16 + low byte: "AB" folds to 0x61, then 0x610 + 0x62 = 0x672. Bits above
  // the 28th are folded back: after "abcdefg" 0x6789abc7 becomes 0x789aba7. Case is folded before
  // the low byte is taken: U+00C9 gives 0xE9 and U+0141 gives 0x42, so 0xE90 + 0x42 = 0xed2.
  for (const THashCase& C : {THashCase{u"", 0}, {u"a", 0x61}, {u"AB", 0x672}, {u"ab", 0x672},
                             {u"abcdefghij", 0xabaa66a}, {u"Photos 2019 Vacation", 0xdc77bce},
                             {u"\u00C9\u0141", 0xed2}})
    EXPECT_EQ(FileNameHashPJW(C.Key), C.Hash) << WideStringToUTF8(C.Key);

  TRef<THashFileList> L = TRef<THashFileList>::Adopt(new THashFileList(251));
  TRefObject* Marker = L.Get();
  // GetKeyItem makes the missing key, while GetExistingKeyItem below only looks it up.
  L->GetKeyItem(u"Photos")->Add(Marker);
  TKeyItem* K = nullptr;
  ASSERT_TRUE(L->GetExistingKeyItem(u"PHOTOS", K));
  EXPECT_EQ(K->GetItems(0), Marker);
  EXPECT_FALSE(L->IsKeyExists(u"Photo"));
  EXPECT_TRUE(L->DeleteKey(u"photos"));
  EXPECT_FALSE(L->IsKeyExists(u"Photos"));
}

TEST(FolderRootsText, UserDirsGiveTheNamedFoldersInOrder) {
  const std::string Text =
      "# written by xdg-user-dirs-update\n"
      "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n"
      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/Down loads/\"\n"
      "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n"
      "XDG_MUSIC_DIR=\"$HOME/\"\n"               // disabled: the home folder itself
      "XDG_PICTURES_DIR=\"/data/Pictures\"\n"
      "XDG_DOCUMENTS_DIR=\"relative/Docs\"\n"    // refused
      "XDG_PUBLICSHARE_DIR=\"$HOME/Public\n"     // unterminated
      "garbage line\n";
  // The order is fixed, not the text's: Videos comes first there and last here. Captions follow
  // the key, so "Down loads" is still "Downloads". Templates is not offered, and each path ends in
  // exactly one '/'.
  const std::vector<TFolderRootInfo> Expected{
      {u"/home/ann/Desktop/", u"Desktop", u"links"},
      {u"/home/ann/Down loads/", u"Downloads", u"links"},
      {u"/data/Pictures/", u"Pictures", u"links"},
      {u"/home/ann/Videos/", u"Videos", u"links"},
  };
  EXPECT_EQ(ParseUserDirs(Text, u"/home/ann"), Expected);
  EXPECT_TRUE(ParseUserDirs("", u"/home/ann").empty());
}

TEST(FolderRootsText, MountTableGivesVolumesUnderMediaAndMnt) {
  const std::string Text =
      "proc /proc proc rw 0 0\n"
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
      "/dev/sdc1 /mnt/backup ext4 rw 0 0\n"
      "tmpfs /mnt tmpfs rw 0 0\n"
      "/dev/sdc1 /mnt/backup ext4 rw 0 0\n"
      "/dev/sdd1 /home/ann/mnt/x ext4 rw 0 0\n"
      "broken\n";
  // The table writes a space as octal \040, which is decoded in both path and caption. "/mnt"
  // itself is no volume, "/home/ann/mnt/x" does not start with "/mnt/", and the repeated backup
  // line counts once.
  const std::vector<TFolderRootInfo> Expected{
      {u"/media/ann/USB STICK/", u"USB STICK", u"drives"},
      {u"/mnt/backup/", u"backup", u"drives"},
  };
  EXPECT_EQ(ParseMountPoints(Text), Expected);
}

TEST(FolderRootsText, DefaultRootsHoldTheFileSystemRoot) {
  // This reads the real machine's folders and mounts, so only what holds on any system is checked.
  const std::vector<TFolderRootInfo> Roots = GetDefaultFolderRoots();
  bool HasRoot = false;
  for (const TFolderRootInfo& R : Roots) {
    HasRoot = HasRoot || (R.Path == u"/" && R.Group == u"drives");
    EXPECT_EQ(R.Path.back(), u'/');
  }
  EXPECT_TRUE(HasRoot);
}

}  // namespace
