#include "ini/PresetStore.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "IniTestUtil.h"
#include "TempFolder.h"
#include "files/FileUtils.h"

namespace {

namespace fs = std::filesystem;

class PresetStoreTest : public testing::Test {
protected:
  void SetUp() override { EnsureFileStreams(); }
  String PathOf(const std::string& Rel) const { return SysPathToString((Dir / Rel).string()); }

  // Tests run as parallel processes: each gets a folder of its own.
  TTempFolder Scratch;
  const fs::path Dir{Scratch.SysPath()};
};

TEST_F(PresetStoreTest, GlobalStoreIsReadFirst) {
  WriteRaw((Dir / "local.ini").string(),
           "[Styles]\r\nobject P1\r\n  name=Local one\r\n  data=L\r\nend\r\nobject P2\r\n  name=Only local\r\nend\r\n");
  WriteRaw((Dir / "global.ini").string(), Bom + "[Styles]\r\nobject p1\r\n  name=Global one\r\nend\r\n");
  auto S = TRef<TPresetStore>::Adopt(new TPresetStore(PathOf("local.ini"), PathOf("global.ini")));
  EXPECT_EQ(S->GetString(u"Styles", u"P1", pdt_Name), u"Global one");
  EXPECT_EQ(S->GetString(u"Styles", u"P1", pdt_Data), u"");  // the global preset has no data key
  EXPECT_EQ(S->GetString(u"Styles", u"P2", pdt_Name), u"Only local");
  EXPECT_EQ(S->GetString(u"Styles", u"P3", pdt_Name), u"");
  EXPECT_EQ(S->GetString(u"Other", u"P1", pdt_Name), u"");
  EXPECT_FALSE(S->Save());  // nothing changed: nothing written
}

TEST_F(PresetStoreTest, NewItemCreatesFileAndFolderOnRelease) {
  const String Local = PathOf("sub/dir/local.ini");
  {
    auto S = TRef<TPresetStore>::Adopt(new TPresetStore(Local, String()));
    EXPECT_EQ(S->GetIni(true), nullptr);
    EXPECT_FALSE(S->NewItem(true, u"Styles", u"X", u"no global tree"));
    ASSERT_TRUE(S->NewItem(false, u"Styles", u"ID1", u"First"));
    ASSERT_TRUE(S->SetData(false, u"Styles", u"ID1", pdt_Data, Data2ByteString("{\"a\":1}")));
    EXPECT_FALSE(S->SetData(false, u"Styles", u"missing", pdt_Data, Data2ByteString("x")));
    EXPECT_TRUE(S->IsModified(false));
  }
  EXPECT_EQ(ReadRaw((Dir / "sub/dir/local.ini").string()),
            Bom + "[Styles]\r\nobject ID1\r\n  name=First\r\n  data={\"a\":1}\r\nend\r\n\r\n");

  auto S = TRef<TPresetStore>::Adopt(new TPresetStore(Local, String()));
  EXPECT_EQ(S->GetString(u"Styles", u"id1", pdt_Data), u"{\"a\":1}");
  EXPECT_TRUE(S->RemoveItem(false, u"Styles", u"ID1"));
  EXPECT_FALSE(S->RemoveItem(false, u"Styles", u"ID1"));
  EXPECT_TRUE(S->Save());
  EXPECT_EQ(ReadRaw((Dir / "sub/dir/local.ini").string()), Bom + "[Styles]\r\n\r\n");
}

TEST_F(PresetStoreTest, MissingFilesGiveEmptyReads) {
  auto S = TRef<TPresetStore>::Adopt(new TPresetStore(PathOf("a.ini"), PathOf("b.ini")));
  EXPECT_EQ(S->GetString(u"TextGlyphStyle", u"x", pdt_Data), u"");
  EXPECT_EQ(S->GetList(false, u"TextGlyphStyle").GetCount(), 0);
  S.Reset();
  EXPECT_FALSE(fs::exists(Dir / "a.ini"));
}

// An empty list name is the file's leading items for writes and reads alike.
TEST_F(PresetStoreTest, EmptyListNameIsTheLeadingItems) {
  auto S = TRef<TPresetStore>::Adopt(new TPresetStore(PathOf("e.ini"), String()));
  ASSERT_TRUE(S->NewItem(false, u"", u"P", u"Lead"));
  EXPECT_TRUE(S->SetData(false, u"", u"P", pdt_Data, Data2ByteString("d")));
  EXPECT_EQ(S->GetString(u"", u"P", pdt_Name), u"Lead");
  EXPECT_EQ(S->GetList(false, u"").Find(u"P"), 0);
  EXPECT_TRUE(S->RemoveItem(false, u"", u"P"));
}

TEST_F(PresetStoreTest, NewItemIdAndLists) {
  auto S = TRef<TPresetStore>::Adopt(new TPresetStore(PathOf("l.ini"), String()));
  const String A = S->NewItemID(false, u"L", u"Alpha");
  ASSERT_EQ(A.size(), 38u);  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  TPresetList L = S->GetList(false, u"L");
  ASSERT_EQ(L.GetCount(), 1);
  EXPECT_EQ(L.Find(A), 0);
  // The same display name gets a new ID for the existing preset.
  const String A2 = S->NewItemID(false, u"L", u"Alpha");
  EXPECT_NE(A2, A);
  EXPECT_EQ(L.GetCount(), 1);
  EXPECT_EQ(L.GetID(0), A2);
  EXPECT_EQ(L.Find(A), -1);

  int32_t Index = -5;
  EXPECT_TRUE(L.GetItem(u"Beta", Index));
  EXPECT_EQ(Index, 1);
  EXPECT_FALSE(L.GetItem(u"Beta", Index));
  EXPECT_EQ(Index, 1);
  EXPECT_EQ(L.FindByName(u"beta"), -1);  // display names compare exactly
  EXPECT_TRUE(L.SetID(1, u"B"));
  EXPECT_EQ(L.Find(u"b"), 1);
  EXPECT_FALSE(L.SetID(7, u"x"));
  TPresetList None;
  EXPECT_FALSE(None.GetItem(u"x", Index));
  EXPECT_EQ(Index, -1);
}

TEST_F(PresetStoreTest, SorterUsesNaturalOrderAndKeepsTies) {
  WriteRaw((Dir / "s.ini").string(),
           "[L]\r\nobject a\r\nname=Item 10\r\nend\r\nobject b\r\nname=Item 2\r\nend\r\n"
           "object c\r\nname=Item 1\r\nend\r\nobject d\r\nname=Item 2\r\nend\r\n");
  auto S = TRef<TPresetStore>::Adopt(new TPresetStore(PathOf("s.ini"), String()));
  auto Sorter = MakeRef<TPresetListSorter>(S->GetList(false, u"L"));
  Sorter->Sort();
  ASSERT_EQ(Sorter->Count(), 4);
  std::vector<std::string> Got;
  for (int32_t I = 0; I < Sorter->Count(); ++I) Got.push_back(U8(Sorter->GetName(I)) + "/" + U8(Sorter->GetID(I)));
  EXPECT_EQ(Got, (std::vector<std::string>{"Item 1/c", "Item 2/b", "Item 2/d", "Item 10/a"}));
  EXPECT_EQ(Sorter->GetName(4), u"");
}

TEST_F(PresetStoreTest, BasePathFromTemplates) {
  const String OldLocal = LocalStorePath;
  LocalStorePath = PathOf("presets");
  EXPECT_EQ(GetBasePath(u"glyphs", false), PathOf("presets/glyphs.ini"));
  LocalStorePath = OldLocal;
  // An empty template leaves the name relative to the working folder.
  auto S = TRef<TPresetStore>::Adopt(GetPresetStore(u"x"));
  EXPECT_EQ(ExtractFileName(S->GetFileName(false)), u"x.ini");
  EXPECT_EQ(ExtractFileName(S->GetFileName(true)), u"x.ini");
}

}  // namespace
