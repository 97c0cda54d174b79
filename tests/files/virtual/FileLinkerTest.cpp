/*
 * Drives TFileLinker and MakeSafeRelativeName against real files in a scratch folder. Most fixture
 * tests lay out plain files and .kivlnk files by hand, open a linker by a name relative to the
 * root, and then compare file bytes or whole-tree snapshots. A .kivlnk file beside a real file
 * lists its links, while one standing alone names the file it links to. Linkers live in inner
 * scopes or temporaries wherever the disk is examined afterwards, so whatever they write on
 * destruction is already there.
 */
#include "files/virtual/FileLinker.h"

#include <gtest/gtest.h>

#include "ResourceTreeTools.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "TempFolder.h"
#include "TestPaths.h"

namespace {

class FileLinkerTest : public ::testing::Test {
protected:
  TTempFolder Tmp;
  // The root is a subfolder of the scratch folder, so a name that climbs out with ../ lands in
  // Tmp, where a snapshot can still see it.
  String Root() const { return Tmp / u"R/"; }
  String At(const String& Rel) const { return Root() + Rel; }
  // Each call builds a fresh linker that has to read its state from disk, so chained calls also
  // test what the previous linker left there.
  TRef<TFileLinker> Linker(const String& Name, bool ReadOnly = false) {
    return MakeRef<TFileLinker>(Root(), Name, ReadOnly);
  }
};

// Backslashes turn into slashes, "." parts and doubled slashes vanish, and a trailing slash stays.
// Absolute names, names with nothing left and names that climb above the start are refused:
// Mirror/../../x goes down one level and up two.
TEST(SafeRelativeName, NormalisesOrRefuses) {
  struct Case {
    const char16_t* In;
    bool Ok;
    const char16_t* Out;
  };
  const Case Cases[] = {
      {u"a/b.png", true, u"a/b.png"},       {u"a\\b.png", true, u"a/b.png"},
      {u"./a//b.png", true, u"a/b.png"},    {u"a/b/", true, u"a/b/"},
      {u"/etc/passwd", false, u""},         {u"../x", false, u""},
      {u"Mirror/../../x", false, u""},      {u"a\\..\\..\\x", false, u""},
      {u"", false, u""},                    {u"./", false, u""},
  };
  for (const Case& C : Cases) {
    String Rel;
    EXPECT_EQ(MakeSafeRelativeName(C.In, Rel), C.Ok) << StringToSysPath(C.In);
    // Rel is compared on success only; its content after a refusal is left open.
    if (C.Ok) {
      EXPECT_EQ(Rel, String(C.Out));
    }
  }
}

TEST_F(FileLinkerTest, AddLinkWritesListAndLinkFile) {
  PutFile(At(u"Mirror/Transitions/A/a.png"), "A");
  {
    // The scope ends the linker before the two files are read below.
    auto L = Linker(u"Mirror/Transitions/A/a.png");
    EXPECT_TRUE(L->AddLink(u"Transitions/B/a.png"));
    EXPECT_FALSE(L->AddLink(u"Transitions\\B\\a.png"));  // already listed
  }
  EXPECT_EQ(GetFile(At(u"Mirror/Transitions/A/a.png.kivlnk")), LinkText({"Transitions/B/a.png"}));
  EXPECT_EQ(GetFile(At(u"Transitions/B/a.png.kivlnk")), LinkText({"Mirror/Transitions/A/a.png"}));
  // The link resolves to the real file, and knows its list.
  auto L = Linker(u"Transitions/B/a.png");
  EXPECT_EQ(L->GetRealName(), At(u"Mirror/Transitions/A/a.png"));
  ASSERT_EQ(L->GetCount(), 1);
  EXPECT_EQ(L->GetItems(0), u"Transitions/B/a.png");
}

TEST_F(FileLinkerTest, RemovingLastLinkOfMirrorCopyDeletesItAndEmptyFolders) {
  PutFile(At(u"keep.txt"), "k");
  PutFile(At(u"Mirror/Transitions/A/a.png"), "A");
  Linker(u"Mirror/Transitions/A/a.png")->AddLink(u"Transitions/B/a.png");
  // Opened by the link's name, the linker works on the mirror copy behind it. Taking away the only
  // link leaves that copy without a user, so it goes as well.
  EXPECT_TRUE(Linker(u"Transitions/B/a.png")->RemoveLink(u"Transitions/B/a.png"));
  // Only the unrelated file and the root stay.
  const auto Tree = SnapshotTree(Root());
  // Snapshots hold folders as entries of their own, so a size of 1 also proves that the emptied
  // Mirror and Transitions folders are gone.
  EXPECT_EQ(Tree.size(), 1u);
  EXPECT_EQ(Tree.count("keep.txt"), 1u);
}

TEST_F(FileLinkerTest, DeletingRealFileHandsItToFirstLink) {
  PutFile(At(u"T/a.png"), "T");
  {
    auto L = Linker(u"T/a.png");
    L->AddLink(u"U/a.png");
    L->AddLink(u"V/a.png");
  }
  // The real name itself is removed while U and V still link to it. The content moves to U, first
  // in the list, U inherits the rest of the list, and V's link file is pointed at U.
  EXPECT_TRUE(Linker(u"T/a.png")->RemoveLink(u"T/a.png"));
  EXPECT_EQ(GetFile(At(u"U/a.png")), "T");
  EXPECT_EQ(GetFile(At(u"U/a.png.kivlnk")), LinkText({"V/a.png"}));
  EXPECT_EQ(GetFile(At(u"V/a.png.kivlnk")), LinkText({"U/a.png"}));
  EXPECT_EQ(GetFile(At(u"T/a.png")), "<missing>");
  EXPECT_EQ(GetFile(At(u"T/a.png.kivlnk")), "<missing>");
  EXPECT_EQ(SnapshotTree(Root()).count("T/"), 0u);  // emptied folder goes
}

TEST_F(FileLinkerTest, LinkToLinkResolvesAndRegistersDirectly) {
  PutFile(At(u"real.png"), "R");
  PutFile(At(u"real.png.kivlnk"), LinkText({"b.png"}));
  PutFile(At(u"b.png.kivlnk"), LinkText({"real.png"}));
  // a.png points at b.png, itself a link, and real.png does not list it. Opening it must follow
  // both steps and repair the list.
  PutFile(At(u"a.png.kivlnk"), LinkText({"b.png"}));
  {
    auto L = Linker(u"a.png");
    EXPECT_EQ(L->GetRealName(), At(u"real.png"));
    EXPECT_EQ(L->GetCount(), 2);  // a.png joined b.png in the real file's list
    L->SaveLinks();
  }
  // The newcomer stands ahead of b.png, which was listed before it, so this checks order as well
  // as membership.
  EXPECT_EQ(GetFile(At(u"real.png.kivlnk")), LinkText({"a.png", "b.png"}));
  EXPECT_EQ(GetFile(At(u"a.png.kivlnk")), LinkText({"real.png"}));
}

TEST_F(FileLinkerTest, GapEndsTheList) {
  PutFile(At(u"r.png"), "R");
  // item2 is absent, so reading stops after item1 and item3 is not counted.
  PutFile(At(u"r.png.kivlnk"), "item1=x.png\r\nitem3=z.png\r\n");
  EXPECT_EQ(Linker(u"r.png", true)->GetCount(), 1);
}

TEST_F(FileLinkerTest, DeleteLinkOutsideRangeChangesNothing) {
  PutFile(At(u"r.png"), "R");
  Linker(u"r.png")->AddLink(u"l.png");
  const auto Before = SnapshotTree(Root());
  auto L = Linker(u"r.png");
  EXPECT_FALSE(L->DeleteLink(-1));
  // With one link the only valid index is 0; -1 and 1 are its nearest neighbours outside.
  EXPECT_FALSE(L->DeleteLink(L->GetCount()));
  // Destroyed before the snapshot, so that anything written on destruction would show up.
  L.Reset();
  EXPECT_EQ(SnapshotTree(Root()), Before);
}

TEST_F(FileLinkerTest, CycleOfLinkFilesResolvesAsMissing) {
  PutFile(At(u"a.png.kivlnk"), LinkText({"b.png"}));
  PutFile(At(u"b.png.kivlnk"), LinkText({"a.png"}));
  const auto Before = SnapshotTree(Root());
  {
    auto L = Linker(u"a.png");
    // a.png leads to b.png and back without reaching a real file. The linker then stays
    // uninitialised with an empty list, and its editing calls return false.
    EXPECT_FALSE(L->Initialized);
    EXPECT_EQ(L->GetCount(), 0);
    EXPECT_FALSE(L->AddLink(u"c.png"));
    EXPECT_FALSE(L->RemoveLink(u"a.png"));
    EXPECT_FALSE(L->DeleteRealFilename());
  }
  EXPECT_EQ(SnapshotTree(Root()), Before);
}

TEST_F(FileLinkerTest, EscapingNamesAreRefused) {
  PutFile(Tmp / u"outside.png", "O");
  PutFile(At(u"Mirror/x.png"), "X");
  // A link file naming a file outside the root, and a list naming a link
  // outside it.
  PutFile(At(u"esc.png.kivlnk"), LinkText({"../outside.png"}));
  PutFile(At(u"Mirror/x.png.kivlnk"), LinkText({"Mirror/../../outside.png", "ok.png"}));
  // Taken over the whole scratch folder, since damage would show outside the root.
  const auto Before = SnapshotTree(Tmp.Path());
  // Three ways out of the root: through a link file's target, by a climbing name, and by an
  // absolute name.
  EXPECT_FALSE(Linker(u"esc.png")->Initialized);
  EXPECT_FALSE(Linker(u"../outside.png")->Initialized);
  EXPECT_FALSE(Linker(Tmp / u"outside.png")->Initialized);
  {
    auto L = Linker(u"Mirror/x.png");
    // The refused first item is skipped and does not end the list as a missing number would, so
    // ok.png moves up to index 0.
    ASSERT_EQ(L->GetCount(), 1);
    EXPECT_EQ(L->GetItems(0), u"ok.png");
    EXPECT_FALSE(L->AddLink(u"../evil.png"));
  }
  auto After = SnapshotTree(Tmp.Path());
  // Only the list file was rewritten (with the safe link); nothing outside.
  After.erase("R/Mirror/x.png.kivlnk");
  // Only After can hold this file, the link file belonging to the accepted ok.png.
  After.erase("R/ok.png.kivlnk");
  auto B = Before;
  B.erase("R/Mirror/x.png.kivlnk");
  EXPECT_EQ(After, B);
}

TEST_F(FileLinkerTest, ReadOnlyLinkerWritesNothing) {
  PutFile(At(u"r.png"), "R");
  PutFile(At(u"lonely.png"), "L");
  PutFile(At(u"l.png.kivlnk"), LinkText({"r.png"}));
  PutFile(At(u"r.png.kivlnk"), LinkText({"l.png"}));
  const auto Before = SnapshotTree(Root());
  {
    auto L = Linker(u"r.png", true);
    EXPECT_EQ(L->GetCount(), 1);
    EXPECT_FALSE(L->AddLink(u"m.png"));
    EXPECT_FALSE(L->RemoveLink(u"l.png"));
    EXPECT_FALSE(L->DeleteRealFilename());
    // Called for its effect alone; the final snapshot shows that it had none.
    L->ClearAll();
    // A file without list gets no empty list file, not even for a moment.
    auto L2 = Linker(u"lonely.png", true);
    // Checked while L2 is alive, because a file made on opening and removed on destruction would
    // escape the snapshot below.
    EXPECT_EQ(GetFile(At(u"lonely.png.kivlnk")), "<missing>");
  }
  EXPECT_EQ(SnapshotTree(Root()), Before);
}

TEST_F(FileLinkerTest, WritableLinkerLeavesNoEmptyListBehind) {
  PutFile(At(u"lonely.png"), "L");
  const auto Before = SnapshotTree(Root());
  // The temporary is destroyed at the end of this statement, so the snapshot sees the state after
  // its clean-up.
  Linker(u"lonely.png");
  EXPECT_EQ(SnapshotTree(Root()), Before);
}

TEST_F(FileLinkerTest, EmptyFolderCleanupStopsAtRoot) {
  PutFile(At(u"Mirror/a.png"), "A");
  Linker(u"Mirror/a.png")->AddLink(u"l.png");
  EXPECT_TRUE(Linker(u"l.png")->RemoveLink(u"l.png"));
  // The root stays, even though it is empty now.
  EXPECT_TRUE(SnapshotTree(Root()).empty());
  // Needed beside the empty snapshot, which a missing folder would give too.
  EXPECT_TRUE(FolderExists(Root()));
}

// Link files written by another program (tests/data/virtual, made by
// make_link_fixtures.py): with or without byte-order mark, CR LF or LF.
TEST_F(FileLinkerTest, ForeignLinkFilesReadTheSame) {
  const char* Variants[] = {"bom_crlf", "bom_lf", "nobom_crlf", "nobom_lf"};
  for (const char* V : Variants) {
    SCOPED_TRACE(V);
    const String Dir = SysPathToString(TestDataDir()) + u"/virtual/" + SysPathToString(V) + u"/";
    {
      // Each variant folder serves as its own root, opened read-only so that the fixtures in the
      // source tree stay unchanged.
      auto L = MakeRef<TFileLinker>(Dir, u"real.png", true);
      ASSERT_EQ(L->GetCount(), 2);
      EXPECT_EQ(L->GetItems(0), u"Transitions/B/a.png");
      EXPECT_EQ(L->GetItems(1), u"Slide Styles/c.png");
    }
    auto Link = MakeRef<TFileLinker>(Dir, u"Transitions/B/a.png", true);
    EXPECT_EQ(Link->GetRealName(), Dir + u"real.png");
  }
}

}  // namespace
