/*
 * Starts the engine object against scratch folders and checks what it derives from the version
 * file, the stored settings, the system language and the command line. Prog builds one shared
 * object and hands the same one to later callers; a resume callback tells them when start-up has
 * finished, which can be after Prog returns if older settings are still being imported. GetProg
 * shares a TProgDummy object in a similar way, made by a replaceable allocator. These objects and
 * hooks are global, so the tests free them and put the hooks back.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "AppTestTools.h"
#include "app/core/CommandLine.h"
#include "app/core/KivProgram.h"
#include "app/core/LangTypes.h"
#include "app/core/ProgDummy.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "files/TempFolders.h"
#include "ini/IniFile.h"

namespace {

// Binary mode keeps the carriage returns that the tests compare. A file that cannot be opened
// reads as an empty string.
std::string ReadSettingsFile(const String& Path) {
  std::ifstream F(StringToSysPath(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

void WriteSettingsFile(const String& Path, const std::string& Text) {
  // The folder must exist first, since opening a stream does not create one. A failed ASSERT
  // leaves this helper but not the test that called it.
  ASSERT_TRUE(ForceCreateFolder(ExtractFilePath(Path, false)));
  std::ofstream(StringToSysPath(Path), std::ios::binary) << Text;
}

TEST(ProgDummyTest, NeutralAnswers) {
  TAppScratch S;
  TProgDummy* P = GetProg();
  EXPECT_EQ(GetProg(), P);
  EXPECT_EQ(P->BaseDir(), u"");
  EXPECT_EQ(P->RootAppData_CurVer(), u"");
  EXPECT_EQ(P->KivRootResources(), AppFixtureDir("lang"));
  EXPECT_EQ(P->ButtonsRoot(), AppFixtureDir("lang") + u"/All/Buttons");
  // This joins two texts and adds no numbers, so a change in either part shows up here.
  EXPECT_EQ(P->Prog_VersionWithZero() + P->Prog_MinVersion(), u"12.00");
  FreeProgDummy();
}

// A descendant installed before the first call answers; one installed
// afterwards has no effect.
class TTestProg : public TProgDummy {
public:
  String BaseDir() override { return u"/base"; }
};

TEST(ProgDummyTest, AllocatorInstalledBeforeFirstCall) {
  const TAllocProgData Saved = AllocProgData;
  AllocProgData = []() -> TProgDummy* { return new TTestProg; };
  EXPECT_EQ(GetProg()->BaseDir(), u"/base");
  // The hook is read when the object is made. Changing it now leaves the existing object in place,
  // and the plain allocator takes effect after FreeProgDummy.
  AllocProgData = &AllocProgDummy;
  EXPECT_EQ(GetProg()->BaseDir(), u"/base");
  FreeProgDummy();
  EXPECT_EQ(GetProg()->BaseDir(), u"");
  FreeProgDummy();
  AllocProgData = Saved;
}

// A scratch engine: the user folders in a scratch tree, the fixture
// languages, and no command line unless a test gives one.
class EngineSettingsTest : public testing::Test {
protected:
  // Runs while the scratch tree S still exists, because members are destroyed after TearDown. A
  // new fixture object is built for each test, so the saved hooks below are captured before the
  // test body can replace them.
  void TearDown() override {
    FreeKivProgram();
    FreeCommandLine();
    ImportOlderSettings = SavedImport;
    Translate = SavedTranslate;
  }
  String Versioned() const { return S.SupportDir() + u"/Versions/12.0"; }
  void Resumed() { ++ResumeCount; }
  // The callback is bound to this fixture, so it must not be called after the test has ended.
  TResumeProc ResumeProc() { return MakeMethod<&EngineSettingsTest::Resumed>(this); }

  TAppScratch S;
  int ResumeCount = 0;
  TImportSettingsProc SavedImport = ImportOlderSettings;
  TTranslateProc SavedTranslate = Translate;
};

TEST_F(EngineSettingsTest, FirstStartMakesFoldersAndVersionFile) {
  // Plays the part of the system's language, which is used as long as the settings do not record a
  // detected one.
  FullLanguageName = u"German";
  TKivProgram* P = Prog(ResumeProc());
  EXPECT_TRUE(P->FirstStart);
  EXPECT_TRUE(P->Created);
  EXPECT_TRUE(P->Finished);  // nothing to import: finished before Prog returned
  EXPECT_EQ(ResumeCount, 1);
  EXPECT_EQ(P->VersionedFolder, Versioned());
  // The version file ends in a single carriage return with no line feed.
  EXPECT_EQ(ReadSettingsFile(Versioned() + u"/Version"), "12.0\r");
  EXPECT_EQ(P->SettingsFile, Versioned() + u"/apr.ini");
  EXPECT_EQ(P->GetVersionStr(false), u"12.0");
  EXPECT_EQ(P->GetVersionStr(true), u"12.05");
  EXPECT_EQ(P->NameWithVersion, u"KIV Vistrel 12.05");
  EXPECT_EQ(P->NameWithMajorVersion, u"KIV Vistrel 12");
  EXPECT_EQ(P->BuildText, u"Build 3");
  EXPECT_EQ(P->Languages->GetCount(), 14);
  EXPECT_EQ(P->Languages->GetString(9), u"Nederlands 2");
  EXPECT_TRUE(FolderExists(P->ConvertedImagesFolder));
  EXPECT_TRUE(FolderExists(P->MusicTimesFolder));
  EXPECT_EQ(P->ConvertedImagesFolder, S.Tmp.Path() + u"/cache/videoconverter/ConvertedImages");
  EXPECT_EQ(P->CustomStoreFolder, S.SupportDir() + u"/Styles and Transitions");
  EXPECT_EQ(P->TemplatesFolder, S.SupportDir() + u"/Templates");
  // The roots checked here end in a slash, while the folder fields above do not; code that joins
  // names to them has to keep the two apart.
  EXPECT_EQ(P->GetEffectsCustomRoot(), S.SupportDir() + u"/Styles and Transitions/Transitions/");
  EXPECT_EQ(P->GetThemesRoot(), AppFixtureDir("lang") + u"/All/StylesAndTransitions/Themes/");
  EXPECT_EQ(P->ButtonsRoot, AppFixtureDir("lang") + u"/All/Buttons/");
  // Language not detected yet: the system's.
  EXPECT_EQ(LangTypes::Lang, u"German");
  EXPECT_TRUE(P->LanguageDetected);
  // The gate answers from the language files.
  EXPECT_EQ(Translate(u"Common", u"ProgName", u""), u"KIV Reeltune DE");
  // The German name has no language suffix, while French below adds FR.
  EXPECT_EQ(P->RootSampleProject(), AppFixtureDir("lang") + u"/All/Examples/Sample Project/Sample Project.kiv");
  LangTypes::Lang = u"French";
  EXPECT_TRUE(P->RootSampleProject().ends_with(u"/Sample Project FR.kiv"));
  const String Temp = P->GetTempFolder();
  EXPECT_TRUE(FolderExists(Temp));
  // Deleting the folder behind the object's back shows that GetTempFolder makes it again under the
  // same path instead of returning a dead name.
  ASSERT_TRUE(ForceDeleteFolder(Temp));
  EXPECT_EQ(P->GetTempFolder(), Temp);
  EXPECT_TRUE(FolderExists(Temp));
  ReleaseAllTempDirs();
  // Later callers are resumed at once; the object stays.
  EXPECT_EQ(Prog(ResumeProc()), P);
  EXPECT_EQ(ResumeCount, 2);
}

TEST_F(EngineSettingsTest, StoredSettingsAndSwitches) {
  // A version file that is already there makes this a later start, so FirstStart stays false.
  WriteSettingsFile(Versioned() + u"/Version", "12.0\r");
  WriteSettingsFile(Versioned() + u"/apr.ini",
           "[Main]\r\nStylesAndEffectsFolder=/my/store\r\n[Options]\r\nAppearance=2\r\n"
           "CurrentLanguage=Nederlands\r\nLanguage_Detected=1\r\n");
  WriteSettingsFile(S.SupportDir() + u"/StylePacks/StylePacks.txt", "one\r\ntwo\r\n");
  ASSERT_TRUE(ForceCreateFolder(S.SupportDir() + u"/UpdatedVersion/sub"));
  // The stored language wins over this one, because Language_Detected=1 marks the choice as made.
  FullLanguageName = u"German";
  TKivProgram* P = Prog(TResumeProc());
  EXPECT_FALSE(P->FirstStart);
  EXPECT_FALSE(P->DarkAppearance);
  EXPECT_EQ(LangTypes::Lang, u"Nederlands");
  EXPECT_EQ(ReadLng(u"Common", u"ProgName", u""), u"NL");
  EXPECT_EQ(P->CustomStoreFolder, u"/my/store");
  EXPECT_EQ(P->GetCustomStylesRoot(), u"/my/store/Slide Styles/");
  ASSERT_EQ(P->StylePacks->GetCount(), 2);
  EXPECT_EQ(P->StylePacks->GetString(1), u"two");
  // Start-up removes this folder together with the subfolder in it.
  EXPECT_FALSE(FolderExists(S.SupportDir() + u"/UpdatedVersion"));
  // The first object has to go, or Prog would return it again without looking at the switches set
  // below.
  FreeKivProgram();

  // The first entry is the program name. With both switches given the result is dark, although the
  // stored Appearance=2 alone gave false above.
  const char* Args[] = {"vc", "-light", "-dark"};
  InitCommandLine(3, Args);
  EXPECT_TRUE(Prog(TResumeProc())->DarkAppearance);
}

// The settings answer option paths: stored keys, and the path's default
// for a missing one.
TEST_F(EngineSettingsTest, SettingsReadThroughOptionPaths) {
  WriteSettingsFile(Versioned() + u"/Version", "12.0\r");
  WriteSettingsFile(Versioned() + u"/apr.ini", "[Main]\r\nsav_autorecovery=0\r\nsav_keepslideduration=1\r\n");
  TKivProgram* P = Prog(TResumeProc());
  // An option path reads as section, key and default. The stored 0 beats the default 1 here, while
  // the missing sav_slide_scalekeyframes below takes its default 1.
  EXPECT_FALSE(P->GetBool(u":Main:sav_autorecovery:1"));
  EXPECT_TRUE(P->GetBool(u":Main:sav_keepslideduration:0"));
  EXPECT_TRUE(P->GetBool(u":Main:sav_slide_scalekeyframes:1"));
  EXPECT_FALSE(P->GetBool(u":Main:sav_showfullslideduration:0"));
  P->SetBool(u":Main:sav_showfullslideduration:0", true);
  EXPECT_EQ(P->AprIni()->ReadString(u"Main", u"sav_showfullslideduration", u""), u"1");
}

TEST_F(EngineSettingsTest, ImportFinishesLater) {
  // The hook takes a lambda without captures, so the callback is kept in a static variable that
  // the lambda can reach.
  static TNotifyEvent Pending;
  ImportOlderSettings = [](const String& Target, const String& Version, const String& Beta, TNotifyEvent OnDone) {
    EXPECT_TRUE(Target.ends_with(u"/Versions/12.0"));
    EXPECT_EQ(Version, u"12.0");
    EXPECT_EQ(Beta, u"");
    Pending = OnDone;
  };
  TKivProgram* P = Prog(ResumeProc());
  EXPECT_TRUE(P->Created);
  EXPECT_FALSE(P->Finished);
  // The store folder stays empty until the import is done, and is then settled before the checks
  // that follow Pending.
  EXPECT_EQ(P->CustomStoreFolder, u"");
  EXPECT_EQ(ResumeCount, 0);
  Pending(nullptr);
  EXPECT_TRUE(P->Finished);
  EXPECT_EQ(ResumeCount, 1);
  EXPECT_EQ(P->CustomStoreFolder, S.SupportDir() + u"/Styles and Transitions");
}

TEST(EngineSettingsValuesTest, LayoutsAndSortNames) {
  EXPECT_EQ(ViewLayoutToString(vlTimeline), u"timeline");
  EXPECT_EQ(ViewLayoutToString(vlSlides), u"slides");
  EXPECT_EQ(StringToViewLayout(u"TimeLine"), vlTimeline);
  EXPECT_EQ(StringToViewLayout(u"other"), vlSlides);
  // Writing and reading back must agree for the five sort types 0 to 4.
  for (int32_t I = 0; I < 5; ++I) EXPECT_EQ(SrtToSortMethod(SortMethodToSrt(TSortType(I))), TSortType(I));
  EXPECT_EQ(SortMethodToSrt(stDate), u"ModifiedDate");
  // Sort names are case-sensitive, unlike the layout names above: this spelling is not recognised
  // and falls back to stName.
  EXPECT_EQ(SrtToSortMethod(u"modifieddate"), stName);
}

}  // namespace
