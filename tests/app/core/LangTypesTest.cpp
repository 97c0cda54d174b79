/*
 * Checks how a language is chosen, loaded and read. A system language name is split into name and
 * variant, mapped to a known language or English, and turned into a file name; loading from a
 * folder then fills a current tree and an English one, which the text lookups search in that
 * order. Both trees, the language name and the decimal separator are global state, so tests that
 * load or set trees free them before they end.
 */
#include "app/core/LangTypes.h"

#include <gtest/gtest.h>

#include <ostream>

#include "AppTestTools.h"
#include "TestPaths.h"
#include "app/core/ProgramData.h"
#include "base/Localization.h"
#include "ini/IniFile.h"

namespace {

struct TDefLangCase {
  const char16_t* Name;
  const char16_t* Variant;
  const char16_t* Expected;
};

// GoogleTest finds this through the namespace of its argument, so it must stay beside the struct;
// it makes a failing row show up as "German (Austria)".
void PrintTo(const TDefLangCase& C, std::ostream* OS) { *OS << StringToSysPath(String(C.Name) + u" (" + C.Variant + u")"); }

// The plain TEST cases of the same name do not use this fixture; they derive from testing::Test
// and are listed apart from the "Table/" instances.
class DefLangTest : public testing::TestWithParam<TDefLangCase> {};

TEST_P(DefLangTest, ChoosesKnownLanguageOrEnglish) {
  const auto& C = GetParam();
  EXPECT_EQ(DefLangOf(C.Name, C.Variant), String(C.Expected));
}

// Names match exactly: "german" gives English, and so does "Dutch", because the known name is
// "Nederlands". The variant decides only for Chinese, where "Traditional" selects its own file and
// Hong Kong or no variant gives Simplified.
INSTANTIATE_TEST_SUITE_P(
    Table, DefLangTest,
    testing::Values(TDefLangCase{u"English", u"", u"English"}, TDefLangCase{u"German", u"Austria", u"German"},
                    TDefLangCase{u"Japanese", u"", u"Japanese"}, TDefLangCase{u"Polish", u"", u"Polish"},
                    TDefLangCase{u"Nederlands", u"", u"Nederlands"}, TDefLangCase{u"Dutch", u"", u"English"},
                    TDefLangCase{u"Portuguese", u"Brazil", u"English"},
                    TDefLangCase{u"Chinese", u"Traditional", u"Chinese Traditional"},
                    TDefLangCase{u"Chinese", u"Simplified", u"Chinese Simplified"},
                    TDefLangCase{u"Chinese", u"Hong Kong", u"Chinese Simplified"},
                    TDefLangCase{u"Chinese", u"", u"Chinese Simplified"},
                    TDefLangCase{u"german", u"", u"English"}, TDefLangCase{u"", u"", u"English"}));

// The language of the settings is joined to the resources folder: only a
// plain name is taken, anything that could leave the folder is English.
TEST(DefLangTest, LanguageFileNamesArePlainNames) {
  const std::pair<const char16_t*, const char16_t*> Cases[] = {
      {u"German", u"German"},        {u"Chinese Simplified", u"Chinese Simplified"},
      {u"", u"English"},             {u"../../..", u"English"},
      {u"..", u"English"},           {u".hidden", u"English"},
      {u"/etc/passwd", u"English"},  {u"a/b", u"English"},
      {u"a\\b", u"English"},        {u"Ger\nman", u"English"},
      {u"Ger\u0085man", u"English"},
  };
  for (const auto& [Name, File] : Cases) EXPECT_EQ(GetLanguageFileName(Name), String(File)) << StringToSysPath(Name);
  // Loaded from the folder, such a name reads English and says so.
  TAppScratch S;
  // Joined to the folder, this path would lead back to the German fixture, so reading English
  // proves the name was refused and not merely missing.
  LoadLanguageFromFolder(AppFixtureDir("lang"), u"../lang/German");
  EXPECT_EQ(LangTypes::Lang, u"English");
  EXPECT_EQ(ReadLng(u"", u"", u"x"), u"English");
  FreeLanguageTrees();
}

TEST(DefLangTest, ReadsTheSystemLanguageName) {
  TAppScratch S;
  FullLanguageName = u"Chinese (Traditional)";
  EXPECT_EQ(GetDefLang(), u"Chinese Traditional");
  FullLanguageName = u"French (Canada)";
  EXPECT_EQ(GetDefLang(), u"French");
  EXPECT_EQ(GetDefLanguageFileName(), u"French");
  // An empty name gives English even while the system language is French; the system's choice
  // comes only through GetDefLanguageFileName.
  EXPECT_EQ(GetLanguageFileName(u""), u"English");
}

// The current tree German over the English fallback.
class ReadLngTest : public testing::Test {
protected:
  void SetUp() override {
    auto* De = new TIniFile;
    ASSERT_TRUE(De->LoadFromFile(AppFixtureDir("lang") + u"/German.ini"));
    auto* En = new TIniFile;
    ASSERT_TRUE(En->LoadFromFile(AppFixtureDir("lang") + u"/English.ini"));
    SetLanguageTree(De);
    SetEnglishTree(En);
    // Setting the trees directly bypasses the folder loader, so the name that ReadLng returns for
    // two empty arguments is set by hand.
    LangTypes::Lang = u"German";
  }
  void TearDown() override { FreeLanguageTrees(); }
};

TEST_F(ReadLngTest, CurrentThenEnglishThenDefault) {
  EXPECT_EQ(ReadLng(u"Common", u"ProgName", u"x"), u"KIV Reeltune DE");
  EXPECT_EQ(ReadLng(u"Common", u"OnlyEnglish", u"x"), u"English only");
  EXPECT_EQ(ReadLng(u"Common", u"Nowhere", u"?Default?"), u"?Default?");
  EXPECT_EQ(ReadLng(u"NoSection", u"ProgName", u"d"), u"d");
  // Section and key names compare without case.
  EXPECT_EQ(ReadLng(u"messages", u"CAPTION_ERROR", u"x"), u"Fehler");
}

TEST_F(ReadLngTest, EmptyValueIsKeptAndMarkerFallsBack) {
  // An empty entry counts as found, so neither the English tree nor the default is consulted.
  EXPECT_EQ(ReadLng(u"Common", u"EmptyHere", u"d"), u"");
  EXPECT_EQ(ReadLng(u"Common", u"Marked", u"d"), u"From English");
}

TEST_F(ReadLngTest, EmptySectionAndKeyGiveLanguageName) {
  EXPECT_EQ(ReadLng(u"", u"", u"d"), u"German");
  LangTypes::Lang.clear();
  EXPECT_EQ(ReadLng(u"", u"", u"d"), u"d");
  // Only both empty names ask for the language.
  EXPECT_EQ(ReadLng(u"", u"ProgName", u"d"), u"d");
}

TEST_F(ReadLngTest, CtrlIsKeptOnThisPlatform) {
  EXPECT_EQ(ReadLng(u"Common", u"Shortcut", u""), u"Strg Ctrl+C");
  // An empty current tree forces the lookup through to the English text.
  SetLanguageTree(new TIniFile);
  EXPECT_EQ(ReadLng(u"Common", u"Shortcut", u""), u"Ctrl+A or Ctrl+B");
}

TEST_F(ReadLngTest, MissingTreeGivesDefault) {
  // The German tree still holds ProgName, yet the default comes back: without the English tree
  // nothing is looked up.
  SetEnglishTree(nullptr);
  EXPECT_EQ(ReadLng(u"Common", u"ProgName", u"d"), u"d");
}

TEST_F(ReadLngTest, ExAndSectionsAndSubstitutions) {
  EXPECT_EQ(ReadLngEx(u"Messages", u"MenuFile", u""), u"File");
  EXPECT_EQ(ReadLngEx(u"Messages", u"None", u"A&&B"), u"A&B");
  ASSERT_NE(GetLangSection(u"Messages"), nullptr);
  EXPECT_EQ(GetLangSection(u"Messages"), LangTypes::Lng->FindSection(u"Messages"));
  EXPECT_EQ(GetLangSection(u"Missing"), nullptr);
  // Only the first %1 is replaced, and %3 stays because just two values are given.
  EXPECT_EQ(ReplaceSubsts(u"%2 of %1, %1 again, %3", {u"ten", u"two"}), u"two of ten, %1 again, %3");
  EXPECT_EQ(ReplaceSubsts(u"none", {}), u"none");
}

// The shipped files: the German one names its decimal comma, which numbers
// for people take while it is the language; English gives the separator
// back. Sizes follow.
TEST(LanguageFiles, AFileThatNamesItsDecimalSeparatorSetsItWhileItIsTheLanguage) {
  const String Shipped = SysPathToString(std::string(TestDataDir()) + "/../../resources");
  const char16_t Before = DecimalSeparator;
  LoadLanguageFromFolder(Shipped, u"German");
  EXPECT_EQ(DecimalSeparator, u',');
  // 2370000 / 1048576 is about 2.26, so the unit is the binary megabyte.
  EXPECT_EQ(ByteSizeToString(2370000), u"2,26 MB");
  EXPECT_EQ(ReadLng(u"CommonDialogs", u"ViewThumbnails", u""), u"Miniaturen");
  // Credits use the English text itself as the key, brackets and colon included, so rewording it
  // means changing the key too.
  EXPECT_EQ(ReadLng(u"AboutCredits", u"Mesa (MIT licence)", u""), u"Mesa (MIT-Lizenz)");
  EXPECT_EQ(ReadLng(u"AboutCredits", u"Built on these libraries:", u""), u"Gebaut auf diesen Bibliotheken:");
  LoadLanguageFromFolder(Shipped, u"English");
  EXPECT_EQ(DecimalSeparator, Before);
  FreeLanguageTrees();
}

// The language menu names each language in its own words.
TEST(LanguageFiles, EachLanguageIsNamedInItsOwnWords) {
  EXPECT_EQ(LanguageOwnName(u"English"), u"English");
  EXPECT_EQ(LanguageOwnName(u"German"), u"Deutsch");
  EXPECT_EQ(LanguageOwnName(u"French"), u"Fran\u00E7ais");
  // An unknown language is returned under the name it was given.
  EXPECT_EQ(LanguageOwnName(u"Klingon"), u"Klingon");
}

}  // namespace
