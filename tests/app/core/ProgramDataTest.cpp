/*
 * Exercises the program's per-user data: its folders, the settings file apr.ini, the list of
 * languages and the choice of one, and the product name. Each test makes a TAppScratch first, and
 * whatever should steer the start, such as environment, stored settings or FullLanguageName, is
 * set before Prog() builds the shared program object. FreeProg() drops that object, so the next
 * Prog() starts from the files on disk. Translate is process-wide too, so tests that may change it
 * put it back.
 */
#include "app/core/ProgramData.h"

#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <utility>
#include <vector>

#include "AppTestTools.h"
#include "app/core/KivProgram.h"
#include "app/core/LangTypes.h"
#include "base/Localization.h"
#include "files/SystemFolders.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"

namespace {

// Binary mode keeps the byte order mark and the CR LF pairs as they are on disk. A file that
// cannot be opened gives an empty string.
std::string ReadDataFile(const String& Path) {
  std::ifstream F(StringToSysPath(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

void WriteDataFile(const String& Path, const std::string& Text) {
  // An ofstream creates a missing file but not its folders.
  ForceCreateFolder(ExtractFilePath(Path, false));
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // Prog() reads it.
  std::ofstream(StringToSysPath(Path), std::ios::binary) << Text;
}

TEST(ProgramDataTest, FoldersAndTexts) {
  TAppScratch S;
  TProgramData* P = Prog();
  EXPECT_EQ(Prog(), P);
  EXPECT_EQ(P->DefProductName, u"KIV Reeltune");
  EXPECT_EQ(P->Version, u"1.0");
  EXPECT_EQ(P->Prog_FullVersion(), u"1.0");
  EXPECT_EQ(P->BuildText, u"Build 1");
  EXPECT_EQ(P->AppSupportFolder, S.SupportDir());
  EXPECT_EQ(P->DataFolder, S.SupportDir() + u"/Versions/1.0");
  EXPECT_TRUE(FolderExists(P->DataFolder));
  EXPECT_TRUE(FolderExists(S.SupportDir() + u"/Versions/1.0"));
  EXPECT_EQ(P->TaskFolder(), S.SupportDir() + u"/Versions/1.0/TaksList/");
  // Asking for the task folder only builds its path, while DataFolder exists as soon as Prog() has
  // returned.
  EXPECT_FALSE(FolderExists(P->TaskFolder()));
  EXPECT_EQ(P->ResourcesFolder, AppFixtureDir("lang"));
  EXPECT_EQ(P->DocumentFolder(), u"");
  EXPECT_FALSE(P->RestartFlag);
  EXPECT_FALSE(P->AboutKiv_Thanks_Txt().empty());
}

// The folders the program builds have one '/' between their parts, also when
// the base folders are given with a trailing one.
TEST(ProgramDataTest, FoldersHaveOneDelimiterBetweenParts) {
  TAppScratch S;
  // Saved before either program object is built and put back after FreeKivProgram(), so later
  // tests find it unchanged.
  const TTranslateProc SavedTranslate = Translate;
  // The trailing '/' is the point: a plain append of "/Versions" would give "data//Versions".
  setenv("XDG_DATA_HOME", (S.Tmp.SysPath() + "/data/").c_str(), 1);
  setenv("XDG_CACHE_HOME", (S.Tmp.SysPath() + "/cache/").c_str(), 1);
  ResourcesDirOverride = AddPathDelimiter(AppFixtureDir("lang"));
  TProgramData* P = Prog();
  // This overload gives the second program object, whose data goes to Versions/12.0 beside the 1.0
  // of the first.
  TKivProgram* K = Prog(TResumeProc());
  const std::vector<std::pair<const char*, String>> Folders = {
      {"data", P->DataFolder},
      {"settings", P->SettingsFileName()},
      {"tasks", P->TaskFolder()},
      {"cache", GetAppCacheDir(false)},
      {"engine data", K->VersionedFolder},
      {"engine settings", K->SettingsFile},
      {"converted images", K->ConvertedImagesFolder},
      {"music times", K->MusicTimesFolder},
      {"resources", K->ResourcesAll}};
  for (const auto& [Name, Path] : Folders)
    EXPECT_EQ(Path.find(u"//"), String::npos) << Name << ": " << WideStringToUTF8(Path);
  // The search for "//" cannot notice a delimiter that is missing, so some paths are also compared
  // in full.
  EXPECT_EQ(P->TaskFolder(), S.SupportDir() + u"/Versions/1.0/TaksList/");
  EXPECT_EQ(K->VersionedFolder, S.SupportDir() + u"/Versions/12.0");
  EXPECT_EQ(K->ConvertedImagesFolder, S.Tmp.Path() + u"/cache/videoconverter/ConvertedImages");
  FreeKivProgram();
  Translate = SavedTranslate;
}

TEST(ProgramDataTest, LanguagesInTableOrderOnlyWhenFilesExist) {
  TAppScratch S;
  TStringList* L = Prog()->Languages;
  // An ASSERT, because the lines below index the list.
  ASSERT_EQ(L->GetCount(), 4);
  EXPECT_EQ(L->GetString(0), u"English");
  EXPECT_EQ(L->GetString(1), u"German");
  EXPECT_EQ(L->GetString(2), u"Nederlands");
  EXPECT_EQ(L->GetString(3), u"Nederlands 2");
}

TEST(ProgramDataTest, FirstStartTakesSystemLanguage) {
  TAppScratch S;
  // The system's name carries a region: "German (Germany)" has to select the language "German".
  FullLanguageName = u"German (Germany)";
  EXPECT_EQ(Prog()->GetLang(), u"German");
  EXPECT_EQ(ReadLng(u"Common", u"ProgName", u""), u"KIV Reeltune DE");
  // Nothing is stored yet, so the default comes back, and neither the start nor the read writes
  // apr.ini.
  EXPECT_TRUE(Prog()->Settings->ReadBool(u"Main", u"DarkMode", true));
  EXPECT_FALSE(FileExists(Prog()->SettingsFileName()));
}

struct TStoredLangCase {
  const char* Stored;  // content of [Options] CurrentLanguage, or nil for none
  const char16_t* System;
  const char16_t* Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TStoredLangCase.
void PrintTo(const TStoredLangCase& C, std::ostream* OS) { *OS << (C.Stored ? C.Stored : "(none)") << " / " << StringToSysPath(C.System); }

class StoredLanguageTest : public testing::TestWithParam<TStoredLangCase> {};

TEST_P(StoredLanguageTest, ChoosesLanguage) {
  TAppScratch S;
  FullLanguageName = GetParam().System;
  // A null Stored leaves apr.ini absent, whereas "" writes the key with an empty value.
  if (GetParam().Stored)
    WriteDataFile(S.SupportDir() + u"/Versions/1.0/apr.ini",
             std::string("[Options]\r\nCurrentLanguage=") + GetParam().Stored + "\r\n");
  EXPECT_EQ(Prog()->GetLang(), String(GetParam().Expected));
  // Both language tables must be set in every row, also where the choice falls back to English.
  ASSERT_NE(LangTypes::Lng, nullptr);
  ASSERT_NE(LangTypes::Lng_Eng, nullptr);
}

// A stored language wins over the system's, and an empty one leaves the choice to the system. A
// stored language without a file does not fall back to the system: "Polish" on a German system
// gives English.
INSTANTIATE_TEST_SUITE_P(Table, StoredLanguageTest,
                         testing::Values(TStoredLangCase{"German", u"English", u"German"},
                                         TStoredLangCase{"", u"German (Austria)", u"German"},
                                         // No language file: English.
                                         TStoredLangCase{"Polish", u"German", u"English"},
                                         TStoredLangCase{nullptr, u"Polish", u"English"},
                                         TStoredLangCase{"Nederlands 2", u"English", u"Nederlands 2"}));

TEST(ProgramDataTest, SavesAndReadsBackAprIni) {
  TAppScratch S;
  TProgramData* P = Prog();
  P->Settings->WriteBool(u"Main", u"DarkMode", false);
  P->Settings->WriteString(u"Options", u"CurrentLanguage", u"German");
  ASSERT_TRUE(P->SaveIniFile());
  const String Path = S.SupportDir() + u"/Versions/1.0/apr.ini";
  // Pins the format byte for byte: a UTF-8 mark, CR LF line ends, false written as 0 and an empty
  // line after each section.
  EXPECT_EQ(ReadDataFile(Path), "\xEF\xBB\xBF[Main]\r\nDarkMode=0\r\n\r\n[Options]\r\nCurrentLanguage=German\r\n\r\n");
  // P dangles from here on. The new object has to get its values from the file.
  FreeProg();
  // The default is the opposite of the stored value, so false can only come from apr.ini.
  EXPECT_FALSE(Prog()->Settings->ReadBool(u"Main", u"DarkMode", true));
  EXPECT_EQ(Prog()->GetLang(), u"German");
}

TEST(ProgramDataTest, SaveRecreatesMissingDataFolder) {
  TAppScratch S;
  TProgramData* P = Prog();
  // Removes the folder under a living program object, so saving has to create the whole path
  // again.
  ASSERT_TRUE(ForceDeleteFolder(S.SupportDir()));
  EXPECT_TRUE(P->SaveIniFile());
  EXPECT_TRUE(FileExists(P->SettingsFileName()));
}

TEST(ProgramDataTest, WithoutEnglishEveryLookupGivesDefault) {
  // Declared before S and thus destroyed after it, so the folder outlasts the scratch that uses
  // it.
  TTempFolder Empty;
  TAppScratch S(Empty.Path());
  FullLanguageName = u"German";
  // GetLang() still names English although the list of languages is empty.
  EXPECT_EQ(Prog()->GetLang(), u"English");
  EXPECT_EQ(Prog()->Languages->GetCount(), 0);
  EXPECT_EQ(ReadLng(u"Common", u"ProgName", u"dflt"), u"dflt");
}

TEST(ProgramDataTest, ProductNameGoesThroughTranslate) {
  TAppScratch S;
  EXPECT_EQ(Prog()->BaseProductName(), u"KIV Reeltune");
  TTranslateProc Saved = Translate;
  Translate = [](const String& Section, const String& Key, const String& Default) {
    return Section == u"Common" && Key == u"ProgName" ? String(u"Translated") : Default;
  };
  // The same object answered differently above, so the name is looked up at each call and not
  // kept.
  EXPECT_EQ(Prog()->BaseProductName(), u"Translated");
  EXPECT_EQ(Prog()->ProductName(), u"Translated");
  Translate = Saved;
}

TEST(ProgramDataTest, UncalledFolderQueries) {
  TAppScratch S;
  String Root, Cur;
  GetKivAppData(Root, Cur);
  EXPECT_EQ(Root, S.SupportDir());
  EXPECT_EQ(Cur, S.SupportDir() + u"/CurrentVersion");
  EXPECT_EQ(ExcludeTrailingDelimiter3(u"/ab/"), u"/ab");
  // The trailing delimiter stays on a path of three characters, "/a/", but goes from the four of
  // "/ab/".
  EXPECT_EQ(ExcludeTrailingDelimiter3(u"/a/"), u"/a/");
  EXPECT_EQ(ExcludeTrailingDelimiter3(u"/abc"), u"/abc");
}

}  // namespace
