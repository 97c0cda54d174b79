/*
 * Tests the list of path variables such as %styles% and how FilePathModifier expands them. The
 * list is process-wide, so the fixture reads it before each test and puts it back afterwards.
 * Built-in variables are looked up through the chain of resource roots, whereas variables added by
 * a test carry folders of their own.
 */
#include "files/virtual/PathModifiers.h"

#include <gtest/gtest.h>

#include "ResourceTreeTools.h"
#include "base/ByteStringList.h"
#include "TempFolder.h"

namespace {

// Restores the process-wide list after each test.
class PathModifiersTest : public ::testing::Test {
protected:
  TTempFolder Tmp;
  TPathModifiersList Saved;
  void SetUp() override { ReadPathModifiersList(Saved); }
  void TearDown() override {
    SetPathModifiersList(Saved);
    // The chain of roots is global as well and must not reach the next test.
    ClearVirtFileSystem();
  }
};

TEST_F(PathModifiersTest, StartsWithBuiltInFolders) {
  ASSERT_EQ(Saved.Count, 4);
  EXPECT_EQ(Saved.Items[0].Name, u"%styles%");
  EXPECT_EQ(Saved.Items[2].Name, u"%effects%");
  EXPECT_TRUE(Saved.Items[0].Folder.ends_with(u"/All/Themes"));
  EXPECT_EQ(Saved.Items[0].Folder[0], u'/');
}

TEST_F(PathModifiersTest, ResourceVariablesResolveThroughTheChain) {
  PutFile(Tmp / u"S/Slide Styles/Soft/a.kivstyle", "x");
  // C comes first but lacks the file, so the lookup falls through to S. The |3 suffix is carried
  // over unchanged, and variable names match in any letter case.
  InitVirtFileSystem(StringToCommaList(Tmp / u"C|" + Tmp / u"S", '|'), 0);
  EXPECT_EQ(FilePathModifier(u"%styles%/Soft/a.kivstyle|3"), Tmp / u"S/Slide Styles/Soft/a.kivstyle|3");
  EXPECT_EQ(FilePathModifier(u"%STYLES%\\Soft\\a.kivstyle"), Tmp / u"S/Slide Styles/Soft/a.kivstyle");
  EXPECT_TRUE(FileExistsEx(u"%styles%/Soft/a.kivstyle"));
  EXPECT_FALSE(FileExistsEx(u"%styles%/Soft/b.kivstyle"));
  EXPECT_FALSE(FileExistsEx(u"%styles%/../../S/Slide Styles/Soft/a.kivstyle"));
  // Without delimiter after the variable the whole rest is the name.
  PutFile(Tmp / u"C/Transitions/f.png", "f");
  EXPECT_EQ(FilePathModifier(u"%effects%f.png"), Tmp / u"C/Transitions/f.png");
}

TEST_F(PathModifiersTest, ProjectVariableTakesFolderHoldingTheFile) {
  PutFile(Tmp / u"second/pic.png", "p");
  TPathModifiersList L;
  L.Add(u"%PROJ%", Tmp / u"first/", true);
  // The same name in other letters makes a second entry. The file's presence picks the folder;
  // when neither holds it, the default entry, here index 0, supplies the path.
  L.Add(u"%proj%", Tmp / u"second", false);
  EXPECT_EQ(L.GetDefaultIndex(u"%Proj%"), 0);
  EXPECT_EQ(L.Items[0].Folder, Tmp / u"first");
  SetPathModifiersList(L);
  EXPECT_EQ(FilePathModifier(u"%proj%/pic.png|1"), Tmp / u"second/pic.png|1");
  EXPECT_EQ(FilePathModifier(u"%proj%/none.png"), Tmp / u"first/none.png");
  EXPECT_EQ(FilePathModifier(u"%unknown%/x.png"), u"%unknown%/x.png");
  EXPECT_EQ(FilePathModifier(u"/plain/x.png"), u"/plain/x.png");
}

TEST(PathModifiersList, InsertKeepsOrderAndRefusesBadIndex) {
  TPathModifiersList L;
  // An index may equal Count but not exceed it, so 1 is refused while the list is empty.
  EXPECT_FALSE(L.Insert(1, u"%a%", u"/x", false));
  EXPECT_EQ(L.Add(u"%a%", u"/x", false), 0);
  EXPECT_EQ(L.Add(u"%b%", u"/y", false), 1);
  EXPECT_TRUE(L.Insert(0, u"%c%", u"/z", true));
  ASSERT_EQ(L.Count, 3);
  EXPECT_EQ(L.Items[0].Name, u"%c%");
  EXPECT_EQ(L.Items[2].Name, u"%b%");
  // %a% is listed but not marked as default, so it gives -1.
  EXPECT_EQ(L.GetDefaultIndex(u"%a%"), -1);
  L.Clear();
  EXPECT_EQ(L.Count, 0);
}

}  // namespace
