// The button style presets' file and list without a window: which objects
// of "ButtonTheme.ini" become presets, the bytes the list writes (a
// byte-order mark, one "button" object of type "description" per preset
// with its "Value"), an empty list writing no objects, names compared
// ignoring case, the proposed name with 1 and 2 added, adding a named
// preset that is not there yet, and a save that cannot be written leaving
// the old file as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "TempFolder.h"
#include "TestPaths.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"
#include "slideshow/imagery/ButtonGenerator.h"
#include "toolkit/objects/ButtonPresetList.h"
#include "graphics/images/BitmapStore.h"
#include "base/UTF8.h"

namespace {

std::string BtnPresetFileBytes(const String& Path) {
  std::ifstream In(StringToSysPath(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void BtnPresetWrite(const String& Path, const std::string& Text) {
  std::ofstream Out(StringToSysPath(Path), std::ios::binary);
  Out << Text;
  ASSERT_TRUE(Out.good());
}

TJSONItem* BtnPresetNamed(const char* Name) {
  return ParseJSONStr(std::string("{\"Name\":\"") + Name + "\",\"None\":{}}");
}

}  // namespace

TEST(ButtonPresetFile, ReadsEveryParsableButtonObjectInOrder) {
  TTempFolder Tmp;
  const String F = Tmp / u"ButtonTheme.ini";
  BtnPresetWrite(F,
                 "\xEF\xBB\xBF"
                 "object button:description\r\n  Value={\"Name\":\"First\"}\r\nend\r\n"
                 "object button:description\r\n  Value=\r\nend\r\n"
                 "object other:description\r\n  Value={\"Name\":\"Other\"}\r\nend\r\n"
                 "object BUTTON:description\r\n  value={\"Name\":\"broken\"\r\nend\r\n"
                 "object Button:description\r\n  VALUE={Name:\"Second\"}\r\nend\r\n");
  auto L = MakeRef<TButtonPresetList>(false, F);
  L->LoadFromFile();
  ASSERT_EQ(L->GetCount(), 2);
  EXPECT_EQ(L->GetName(0), u"First");
  EXPECT_EQ(L->GetName(1), u"Second");
  EXPECT_EQ(L->GetItems(2), nullptr);
  EXPECT_EQ(L->GetItems(-1), nullptr);
}

TEST(ButtonPresetFile, TheSpecifiedCaseOfThreeObjectsLoadsOnePreset) {
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(StringToByteString(u"object button:description\nValue={\"Name\":\"A\",\"None\":{}}\nend\n"
                                       u"object button:description\nValue=\nend\n"
                                       u"object button:description\nValue={not json\nend\n"));
  auto L = MakeRef<TButtonPresetList>(true, u"");
  L->LoadFromIni(Ini.Get());
  ASSERT_EQ(L->GetCount(), 1);
  EXPECT_EQ(L->GetName(0), u"A");
}

TEST(ButtonPresetFile, MissingFileGivesNoPresets) {
  TTempFolder Tmp;
  auto L = MakeRef<TButtonPresetList>(false, Tmp / u"nothing/ButtonTheme.ini");
  ASSERT_TRUE(L->AddItemEx(u"{\"Name\":\"x\"}"));
  L->LoadFromFile();
  EXPECT_EQ(L->GetCount(), 0);
}

TEST(ButtonPresetFile, WritesABomAndOneDescriptionObjectPerPreset) {
  TTempFolder Tmp;
  // The folder is made on saving.
  const String F = ButtonPresetFileName(Tmp / u"store");
  EXPECT_EQ(F, Tmp / u"store/ButtonThemes/ButtonTheme.ini");
  auto L = MakeRef<TButtonPresetList>(false, F);
  ASSERT_TRUE(L->AddItemEx(u"{\"Name\":\"Mine\",\"None\":{\"Border\":{\"Radius\":0.2}}}"));
  ASSERT_TRUE(L->AddItemEx(u"{\"Name\":\"Two\"}"));
  ASSERT_TRUE(L->SaveToFile());
  const std::string Bytes = BtnPresetFileBytes(F);
  EXPECT_EQ(Bytes,
            "\xEF\xBB\xBF"
            "object button:description\r\n  Value={Name:\"Mine\",None:{Border:{Radius:0.2}}}\r\nend\r\n"
            "object button:description\r\n  Value={Name:\"Two\"}\r\nend\r\n");
  // And it reads back the same.
  auto Back = MakeRef<TButtonPresetList>(false, F);
  Back->LoadFromFile();
  ASSERT_EQ(Back->GetCount(), 2);
  EXPECT_EQ(JSONItemToCompactStr(Back->GetItems(0)), JSONItemToCompactStr(L->GetItems(0)));
}

TEST(ButtonPresetFile, SavingNoPresetsWritesNoObjects) {
  TTempFolder Tmp;
  const String F = Tmp / u"ButtonTheme.ini";
  BtnPresetWrite(F, "object button:description\r\n  Value={Name:\"old\"}\r\nend\r\n");
  auto L = MakeRef<TButtonPresetList>(false, F);
  L->LoadFromFile();
  ASSERT_EQ(L->GetCount(), 1);
  L->DeleteItemEx(u"OLD");
  EXPECT_EQ(L->GetCount(), 0);
  ASSERT_TRUE(L->SaveToFile());
  const std::string Bytes = BtnPresetFileBytes(F);
  EXPECT_EQ(Bytes.find("button"), std::string::npos);
  EXPECT_EQ(Bytes.rfind("\xEF\xBB\xBF", 0), 0u);
}

TEST(ButtonPresetFile, ASaveThatCannotBeWrittenFailsAndKeepsTheOldFile) {
  TTempFolder Tmp;
  // The folder the file should go into is a plain file.
  const String Blocker = Tmp / u"blocker";
  BtnPresetWrite(Blocker, "x");
  auto L = MakeRef<TButtonPresetList>(false, Blocker + u"/ButtonTheme.ini");
  ASSERT_TRUE(L->AddItemEx(u"{\"Name\":\"a\"}"));
  EXPECT_FALSE(L->SaveToFile());
  EXPECT_EQ(BtnPresetFileBytes(Blocker), "x");
  // No file name at all.
  auto NoName = MakeRef<TButtonPresetList>(false, u"");
  EXPECT_FALSE(NoName->SaveToFile());
}

TEST(ButtonPresetList, NamesCompareIgnoringCaseAndAddItemReplacesOrAppends) {
  auto L = MakeRef<TButtonPresetList>(false, u"");
  EXPECT_FALSE(L->AddItemEx(u"{broken"));
  EXPECT_EQ(L->GetCount(), 0);
  L->AddItem(BtnPresetNamed("Blue"));
  // A named preset not yet in the list is appended (and owned by it).
  L->AddItem(BtnPresetNamed("Red"));
  ASSERT_EQ(L->GetCount(), 2);
  EXPECT_EQ(L->IndexOf(u"RED"), 1);
  EXPECT_EQ(L->IndexOf(u"green"), -1);
  // The same name in other letters replaces the preset in its place.
  TJSONItem* NewBlue = ParseJSONStr("{\"Name\":\"BLUE\",\"Hot\":{}}");
  L->AddItem(NewBlue);
  ASSERT_EQ(L->GetCount(), 2);
  EXPECT_EQ(L->GetItems(0), NewBlue);
  // Without a name: appended.
  L->AddItem(ParseJSONStr("{\"None\":{}}"));
  EXPECT_EQ(L->GetCount(), 3);
  EXPECT_EQ(L->GetName(2), u"");
  EXPECT_TRUE(L->RemoveItem(NewBlue));
  EXPECT_FALSE(L->RemoveItem(NewBlue));
  EXPECT_EQ(L->GetName(0), u"Red");
  // SetItems outside the list frees what it was given.
  L->SetItems(7, BtnPresetNamed("Lost"), true);
  L->SetItems(0, BtnPresetNamed("Green"), true);
  EXPECT_EQ(L->GetName(0), u"Green");
}

TEST(ButtonPresetList, TheProposedNameAddsTheFirstFreeNumber) {
  auto L = MakeRef<TButtonPresetList>(false, u"");
  EXPECT_EQ(L->ProposeName(u"My button"), u"My button");
  L->AddItem(BtnPresetNamed("My button"));
  EXPECT_EQ(L->ProposeName(u"My button"), u"My button1");
  L->AddItem(BtnPresetNamed("my BUTTON1"));
  EXPECT_EQ(L->ProposeName(u"My button"), u"My button2");
}

TEST(ButtonPresetFile, AGeneratorsStyleTextRoundTripsThroughTheFile) {
  TTempFolder Tmp;
  auto Gen = MakeRef<TButtonGenerator>();
  Gen->SetID(u"Mine");
  Gen->Descriptions[bsNone].FillType = fctY3Gradient;
  auto L = MakeRef<TButtonPresetList>(false, Tmp / u"ButtonTheme.ini");
  ASSERT_TRUE(L->AddItemEx(Gen->GetData()));
  ASSERT_TRUE(L->SaveToFile());
  auto Back = MakeRef<TButtonPresetList>(false, Tmp / u"ButtonTheme.ini");
  Back->LoadFromFile();
  ASSERT_EQ(Back->GetCount(), 1) << BtnPresetFileBytes(Tmp / u"ButtonTheme.ini");
  auto Gen2 = MakeRef<TButtonGenerator>();
  Gen2->SetJSON(Back->GetItems(0));
  EXPECT_EQ(Gen2->GetData(), Gen->GetData());
}

TEST(ButtonPresetFile, TheShippedPresetsLoadAndDrawUnderTheirNames) {
  // The resources folder as the program ships it.
  const String Resources = SysPathToString(std::string(TestDataDir()) + "/../../resources");
  auto L = MakeRef<TButtonPresetList>(true, ButtonPresetFileName(Resources));
  L->LoadFromFile();
  ASSERT_EQ(L->GetCount(), 3);
  const char16_t* const Names[] = {u"Blue", u"Green", u"Silver"};
  for (int32_t I = 0; I < 3; ++I) {
    EXPECT_EQ(L->GetName(I), Names[I]);
    auto Gen = MakeRef<TButtonGenerator>();
    Gen->SetJSON(L->GetItems(I));
    TRef<TImage> Img = TRef<TImage>::Adopt(Gen->GetButton(bsHot));
    ASSERT_TRUE(Img);
    EXPECT_EQ(Img->Width(), 1202);
    // Every state has a rounded, bordered body.
    EXPECT_GT(Gen->Descriptions[bsNone].Radius, 0);
    EXPECT_GT(Gen->Descriptions[bsPressed].BorderWidth, 0);
  }
}
