/*
 * Checks the trip of a slide-show project between memory and its INI text: writing the file
 * safely, repairing paths of moved files, storing slide times, choosing which keys a save adds or
 * drops, and loading the result back. Tests feed hand-written INI text, or slides built in code,
 * to the save and load functions and compare keys or exact bytes. The plain fixture points the
 * data and cache folders into a scratch folder; the derived one adds a fresh project and a root
 * for its temporary folders. Program data, path modifiers and the error hook are shared by the
 * whole process, so the fixtures or the tests themselves put them back.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "app/core/KivProgram.h"
#include "app/core/ProgDummy.h"
#include "base/ByteStringList.h"
#include "app/core/KivUtils.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "files/TempFolders.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "project/edit/KivLoadSave.h"
#include "project/model/ProjectFiles.h"
#include "project/edit/KivProject.h"
#include "project/edit/NewProject.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"

namespace {

// Opens in binary mode, so the byte-order mark and CR LF arrive untouched. A file that cannot be
// opened gives an empty string.
std::string LoadSaveFileText(const String& Path) {
  std::ifstream F(StringToSysPath(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// Every entry of the folder other than the named ones.
int LoadSaveStrayEntries(const TTempFolder& Tmp, std::initializer_list<std::string> Keep) {
  // Looks at the top level only, and a folder counts as an entry like a file does. A kept name
  // that is not there is no error, so callers can list folders that the engine may or may not have
  // made.
  int N = 0;
  for (const auto& E : std::filesystem::directory_iterator(Tmp.SysPath())) {
    bool Kept = false;
    for (const auto& K : Keep) Kept = Kept || E.path().filename() == K;
    N += Kept ? 0 : 1;
  }
  return N;
}

// Gives each test its own data and cache folders, so nothing the engine stores there carries over
// from one test to the next.
class KivLoadSaveTest : public testing::Test {
protected:
  void SetUp() override {
    // The last argument overwrites a value set by an earlier test, whose scratch folder is gone by
    // now.
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
  }
  void TearDown() override {
    // The repair asks the engine's program data for its base folder.
    FreeProgDummy();
    // State set through Prog, such as CurrentProjectFile, would otherwise reach the next test.
    FreeKivProgram();
  }
  // As a member it is destroyed after TearDown, so the folder still exists while the engine data
  // is being freed.
  TTempFolder Tmp;
};

TEST_F(KivLoadSaveTest, SafeSaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  const String Show = Tmp / u"Show.kiv";
  TRef<TIniFile> Ini = IniFromText("[Main]\nprojectname=First\n");
  ASSERT_TRUE(SaveIniToFile(Ini.Get(), Show));
  // UTF-8 with a byte-order mark, CR LF, as every project file.
  EXPECT_EQ(LoadSaveFileText(Show), "\xEF\xBB\xBF[Main]\r\nprojectname=First\r\n");
  // A read-only project file is replaced too, and the new one is writable.
  ASSERT_EQ(chmod(StringToSysPath(Show).c_str(), 0444), 0);
  Ini = IniFromText("[Main]\nprojectname=Second\n");
  // Replacing by rename needs write permission on the folder, not on the old file, so mode 0444
  // does not stop the save.
  ASSERT_TRUE(SaveIniToFile(Ini.Get(), Show));
  EXPECT_EQ(LoadSaveFileText(Show), "\xEF\xBB\xBF[Main]\r\nprojectname=Second\r\n");
  struct stat St;
  ASSERT_EQ(stat(StringToSysPath(Show).c_str(), &St), 0);
  // The mode is that of the newly written file; the 0444 of the replaced one is not carried over.
  EXPECT_NE(St.st_mode & S_IWUSR, 0u);
  // The names data and cache are where the environment variables point, so they may appear without
  // being leftovers of the save.
  EXPECT_EQ(LoadSaveStrayEntries(Tmp, {"Show.kiv", "data", "cache"}), 0);
}

TEST_F(KivLoadSaveTest, FailedSaveKeepsTheOldFileAndCleansUp) {
  // The target is a folder: the rename cannot replace it.
  const String Folder = Tmp / u"Show.kiv";
  ASSERT_TRUE(ForceCreateFolder(Folder));
  TRef<TIniFile> Ini = IniFromText("[Main]\nx=1\n");
  EXPECT_FALSE(SaveIniToFile(Ini.Get(), Folder));
  // The failed save must leave the target itself alone, not only report false.
  EXPECT_TRUE(FolderExists(Folder));
  // The failure comes at the rename, after the temporary file has been written, so this checks
  // that the error path removes it.
  EXPECT_EQ(LoadSaveStrayEntries(Tmp, {"Show.kiv", "data", "cache"}), 0);
  // A folder that does not exist: nothing written, nothing left.
  EXPECT_FALSE(SaveIniToFile(Ini.Get(), Tmp / u"none/Show.kiv"));
  // A null INI answers false and leaves no x.kiv behind.
  EXPECT_FALSE(SaveIniToFile(nullptr, Tmp / u"x.kiv"));
  EXPECT_FALSE(FileExists(Tmp / u"x.kiv"));
}

TEST_F(KivLoadSaveTest, PathModifiersSectionListsVariablesAndStores) {
  // The modifier list belongs to the whole process, so it is copied here and put back at the end.
  // The checks in between are EXPECTs, so a failed one does not skip the restore.
  TPathModifiersList Saved;
  ReadPathModifiersList(Saved);
  TPathModifiersList L;
  // The third argument comes out as the Def key: false gives Def0=0 here, true gives Def1=1 for
  // the next entry.
  L.Add(u"%styles%", u"/r/styles", false);
  L.Add(u"%store%", u"/r/custom", true);
  SetPathModifiersList(L);
  // The text is split at the bar into two roots, and storepaths is built from these.
  InitVirtFileSystem(CommaList(StringToByteString(u"/r/Main/|/r/User/"), '|'), 0);
  // Store is the path handed to AddPathModifiers, Paths the expected storepaths. The store goes
  // first and the roots follow without it: with /r/User/ as the store, only /r/Main/ remains to be
  // added. An empty store adds no entry of its own.
  struct Case {
    const char* Store;
    const char* Paths;
  } Cases[] = {
      {"/r/User/", "/r/User/|/r/Main/"},
      {"/r/main/", "/r/main/|/r/User/"},  // the store is left out without regard to case
      {"", "/r/Main/|/r/User/"},
  };
  for (const Case& C : Cases) {
    // Each case starts from a bare [Main], so the byte comparison below sees the keys of one call
    // only.
    TRef<TIniFile> Ini = IniFromText("[Main]\n");
    AddPathModifiers(Ini.Get(), Data2ByteString(C.Store));
    EXPECT_EQ(U8(Ini->ReadString(u"PathModifiers", u"storepaths", u"?")), C.Paths) << C.Store;
    // The whole text is compared to pin the order: Env, Path and Def for each modifier, numbered
    // from 0, then Count, then storepaths. Count is the number of entries, 2, not the last index.
    EXPECT_EQ(IniBytes(Ini.Get()),
              "\xEF\xBB\xBF[Main]\r\n[PathModifiers]\r\nEnv0=%styles%\r\nPath0=/r/styles\r\nDef0=0\r\n"
              "Env1=%store%\r\nPath1=/r/custom\r\nDef1=1\r\nCount=2\r\nstorepaths=" +
                  std::string(C.Paths) + "\r\n\r\n");
  }
  SetPathModifiersList(Saved);
  // Drops the two invented roots so that no later test resolves a path against them.
  ClearVirtFileSystem();
}

TEST_F(KivLoadSaveTest, FixProjectPathsRepairsMovedFiles) {
  // The project moved to Tmp; its pictures lie beside it now.
  std::ofstream(StringToSysPath(Tmp / u"back.jpg")) << "x";
  // This picture exists beside the project so that opt_logo_fn could be repaired by its file name.
  // That the key stays unchanged therefore shows that names with a path variable are skipped, not
  // just that nothing was found.
  std::ofstream(StringToSysPath(Tmp / u"logo.png")) << "x";
  std::ofstream(StringToSysPath(Tmp / u"pic.jpg")) << "x";
  std::ofstream(StringToSysPath(Tmp / u"song.mp3")) << "x";
  // The repair searches beside the current project file, so this has to be set before the call.
  // The show.kiv named here is not created; its folder is what counts.
  Prog(TResumeProc())->CurrentProjectFile = Tmp / u"show.kiv";
  // The input mixes a Windows path, Unix paths, a path variable and an empty name. C:\old\back.jpg
  // has to be split at its backslashes to give back.jpg, which is then found in Tmp.
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nopt_bfn=C:\\old\\back.jpg\nopt_logo_fn=%store%/logo.png\nopt_iconfn1=\n"
      "object Music:Music\n  object Item1:TMusicItem\n    FileName=/old/song.mp3\n  end\nend\n"
      "[Slide1]\nbfn=/old/pic.jpg\nobject Root:Root\n  object I:Image\n    ImageName=/old/back.jpg\n  end\nend\n"
      "[Slide2]\nbfn=/old/missing.jpg\n");
  FixProjectPaths(Ini.Get());
  EXPECT_EQ(Ini->ReadString(u"Main", u"opt_bfn", u""), Tmp / u"back.jpg");
  // Path variables and empty names are left alone.
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_logo_fn", u"")), "%store%/logo.png");
  // The default "?" tells an empty stored value from a key that has been removed.
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_iconfn1", u"?")), "");
  EXPECT_EQ(Ini->ReadString(u"Slide1", u"bfn", u""), Tmp / u"pic.jpg");
  // A file found nowhere keeps its name.
  EXPECT_EQ(U8(Ini->ReadString(u"Slide2", u"bfn", u"")), "/old/missing.jpg");
  // The slide's objects and the soundtrack are repaired as well.
  EXPECT_EQ(TIniItem::GetValue(Ini->FindSection(u"Slide1")->ParsePath(u"Root:I:ImageName")), Tmp / u"back.jpg");
  // Colons walk down the nested objects by name: Music, then Item1, then its key FileName.
  EXPECT_EQ(TIniItem::GetValue(Ini->FindSection(u"Main")->ParsePath(u"Music:Item1:FileName")), Tmp / u"song.mp3");
  // The Music object is made when missing.
  TRef<TIniFile> Bare = IniFromText("[Main]\nx=1\n");
  FixProjectPaths(Bare.Get());
  TIniObject* Music = Bare->FindSection(u"Main")->FindObjectByType(u"Music");
  // Asserted rather than expected, because the next line dereferences the pointer.
  ASSERT_NE(Music, nullptr);
  EXPECT_EQ(U8(Music->GetName()), "Music");
}

// A project of slides of the given durations, each slide named by its
// number in its "SlideID".
class KivProjectSaveTest : public KivLoadSaveTest {
protected:
  // The order matters: environment first, then the root for temporary folders, then the project,
  // so that any folder the project asks for lands inside Tmp.
  void SetUp() override {
    KivLoadSaveTest::SetUp();
    SetTempRootBase(Tmp.Path() + u"/tmproot");
    P = MakeRef<TKivProject>();
  }
  // Undoes SetUp in reverse. The project is released while its temporary folders and the engine
  // data still exist, and the base class frees the engine last.
  void TearDown() override {
    P = TRef<TKivProject>();
    ReleaseAllTempDirs();
    SetTempRootBase(u"");
    KivLoadSaveTest::TearDown();
  }
  // The name uses the count after the slide was added, so the first one is s1, and a second call
  // carries on from the slides already there.
  void AddSlides(std::initializer_list<int32_t> Times) {
    for (int32_t T : Times) {
      TSlide* S = P->Slides->Add();
      S->SetTime(T);
      S->SetSlideName(u"s" + IntToStr(P->Slides->GetCount()));
    }
  }
  // Joins the plain keys of [Times] in stored order, giving text such as
  // "opt_synchpos1=4000;opt_slidescount=1;". Items that are not keys are passed over, and a
  // missing section gives an empty string.
  std::string Times(TIniFile* Ini) {
    std::string R;
    TIniSection* S = Ini->FindSection(u"Times");
    for (int32_t I = 0; S && I < S->GetCount(); ++I)
      if (TIniItem* It = S->GetItem(I); It->IsIdent()) R += U8(It->GetName()) + "=" + U8(It->GetValue()) + ";";
    return R;
  }
  TRef<TKivProject> P;
};

TEST_F(KivProjectSaveTest, SlideTimesAreTheEndsOfTheSlides) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  // Stored holds running sums, not durations: 5000, then 5000 + 3000 = 8000, then 8000 + 4000 =
  // 12000. The count comes last and is written even when there are no slides.
  struct Case {
    std::initializer_list<int32_t> Durations;
    const char* Stored;
  } Cases[] = {
      {{}, "opt_slidescount=0;"},
      {{4000}, "opt_synchpos1=4000;opt_slidescount=1;"},
      {{5000, 3000, 4000}, "opt_synchpos1=5000;opt_synchpos2=8000;opt_synchpos3=12000;opt_slidescount=3;"},
  };
  for (const Case& C : Cases) {
    P = MakeRef<TKivProject>();
    AddSlides(C.Durations);
    TIniSection* S = Ini->GetSection(u"Times");
    // A key from before the call, which must be gone afterwards: saving empties the section
    // instead of adding to it. The same INI serves all cases, so leftovers of the previous case
    // would show up too.
    S->SetString(u"stale", u"1");
    Save_ProjectTimes(S, P.Get());
    EXPECT_EQ(Times(Ini.Get()), C.Stored);
  }
}

TEST_F(KivProjectSaveTest, LoadingTimesReadsNoMoreThanTheSlides) {
  // Two slides of duration 1 against a file that claims three, so the total stays 2 for as long as
  // no times are taken over.
  AddSlides({1, 1});
  TRef<TIniFile> Ini = IniFromText("[Times]\nopt_synchpos1=5000\nopt_synchpos2=8000\nopt_synchpos3=12000\n"
                                   "opt_slidescount=3\n");
  // With false the stored durations are not applied, hence the total of 2 below.
  Load_ProjectTimes(Ini->FindSection(u"Times"), P.Get(), false);
  EXPECT_EQ(P->TotalTime(), 2);
  // With true each duration is the distance from the previous end: 5000 - 0 and 8000 - 5000 =
  // 3000. The third position has no slide and is ignored.
  Load_ProjectTimes(Ini->FindSection(u"Times"), P.Get(), true);
  EXPECT_EQ(P->Slides->GetItem(0)->Time, 5000);
  EXPECT_EQ(P->Slides->GetItem(1)->Time, 3000);
  // Times going backwards (a damaged file) give empty slides, not negative ones.
  Ini = IniFromText("[Times]\nopt_synchpos1=5000\nopt_synchpos2=4000\nopt_slidescount=2\n");
  // The second slide would come to 4000 - 5000 = -1000 and is held at 0.
  Load_ProjectTimes(Ini->FindSection(u"Times"), P.Get(), true);
  EXPECT_EQ(P->Slides->GetItem(1)->Time, 0);
}

TEST_F(KivProjectSaveTest, SavedFormCarriesTheFileKeysAndNoWorkingData) {
  // Working data of several kinds: undo numbers in two sections, keys starting with a dollar sign
  // at two depths, a recovery section, and a slide count of 9 that does not match the slides.
  P->Ini()->LoadFromText(Data2ByteString(
      "[Main]\nglobalversion=1\nundoid=7\n$work=1\nobject Music:Music\n  $x=1\nend\n"
      "[Tracks]\nundoid=3\n[Times]\nopt_slidescount=9\n[RecoveryData]\nIsRecoveredProject=1\n"));
  AddSlides({1000, 2000, 3000});
  P->Slides->GetItem(1)->SetString(u"::$temp", u"x");
  // The third slide moves to the front: the stored sections follow the list.
  P->Slides->GetItem(2)->SetSelected(true);
  int32_t To = 0;
  // The list is now s3, s1, s2 with durations 3000, 1000 and 2000, so the stored ends are 3000,
  // 4000 and 6000.
  P->Slides->MoveSelected(To);
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  ASSERT_TRUE(SaveProjectToIni(Ini.Get(), u"/shows/a.kiv", u"Save", etSave, P.Get()));
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"Platform", u"")), "macOS");
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"ProjectFilePath", u"")), "/shows/a.kiv");
  EXPECT_EQ(Ini->FindSection(u"RecoveryData"), nullptr);
  EXPECT_EQ(Ini->FindSection(u"Main")->FindIdent(u"undoid"), nullptr);
  EXPECT_EQ(Ini->FindSection(u"Main")->FindIdent(u"$work"), nullptr);
  EXPECT_EQ(ParseIniPath(Ini->FindSection(u"Main"), u"Music:$x", u':', false), nullptr);
  EXPECT_EQ(Ini->FindSection(u"Tracks")->FindIdent(u"undoid"), nullptr);
  EXPECT_EQ(Ini->FindSection(u"Slide2")->FindIdent(u"$temp"), nullptr);
  // The durations travel with the slides; the stale count is replaced.
  EXPECT_EQ(Times(Ini.Get()), "opt_synchpos1=3000;opt_synchpos2=4000;opt_synchpos3=6000;opt_slidescount=3;");
  const std::string Text = IniBytes(Ini.Get());
  // Each search joins a section header to its first key, so it matches only when that slide is
  // stored under that number and SlideID comes first.
  const size_t S1 = Text.find("[Slide1]\r\nSlideID=s3"), S2 = Text.find("[Slide2]\r\nSlideID=s1"),
               S3 = Text.find("[Slide3]\r\nSlideID=s2"), T = Text.find("[Times]");
  // A failed find gives the largest size_t, which would confuse the order checks below, so a
  // missing section stops the test here and prints the whole text.
  ASSERT_NE(S1, std::string::npos) << Text;
  ASSERT_NE(S2, std::string::npos) << Text;
  ASSERT_NE(S3, std::string::npos) << Text;
  EXPECT_LT(S1, S2);
  EXPECT_LT(S2, S3);
  EXPECT_LT(S3, T);
  // With three slides there must be no section beyond [Slide3].
  EXPECT_EQ(Ini->FindSection(u"Slide4"), nullptr);
  // An ordinary save adds no build keys.
  for (const char16_t* Key : {u"opt_exefn", u"opt_scr_caption", u"FontNamesCount", u"opt_nav_inifile"})
    EXPECT_EQ(Ini->FindSection(u"Main")->FindIdent(Key), nullptr) << U8(Key);
  // The project itself keeps its working data.
  EXPECT_NE(P->Ini()->FindSection(u"Main")->FindIdent(u"undoid"), nullptr);
}

TEST_F(KivProjectSaveTest, BuildKeys) {
  AddSlides({1000, 1000});
  P->Slides->GetItem(0)->NewObjects()->SetString(u"FontName", u"Zed");
  // The constructor attaches the object to the parent given first, which is how FindObject can
  // find U below without a separate add.
  TIniObject* Text = new TIniObject(P->Slides->GetItem(1)->NewObjects(), u"T", u"Text");
  Text->SetString(u"FontName", u"Arial");
  // A key point inside a text carries a font of its own. It has to stay out of the list, so the
  // font count below is 2, not 3.
  TIniObject* Key = new TIniObject(Text, u"K", u"KeyPoint");
  Key->SetString(u"FontName", u"Hidden");
  new TIniObject(Text, u"U", u"Text");
  // This differs from the Zed on the first slide in case only. Both end up as the single entry
  // "zed", since the list is stored in lower case.
  Text->FindObject(u"U")->SetString(u"FontName", u"zed");
  // The navigation path written by a preview starts with this folder, so it is set before the
  // first save.
  Prog(TResumeProc())->VideoStylesFolder = u"/styles";
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  // A preview without a caption shows the project name, "Project1" when unnamed.
  ASSERT_TRUE(SaveProjectToIni(Ini.Get(), u"", u"Preview", etPreview, P.Get()));
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_scr_caption", u"")), "Project1");
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_nav_inifile", u"")), "/styles/Video style.kv/NavBar.ini");
  // Stored as the text 0, so the key is present rather than left to its default.
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_newpausemode", u"")), "0");
  // The fonts of the objects, key points left out, once each, sorted.
  EXPECT_EQ(Ini->ReadInteger(u"Main", u"FontNamesCount", -1), 2);
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"FontNames1", u"")), "arial");
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"FontNames2", u"")), "zed");
  // A show built from a packed file is named after it.
  P->SetString(u"::opt_exezipfn", u"/out/My Show.zip");
  P->SetBool(u"::opt_fcp", false);
  // The same INI is filled again, so every save has to replace what the one before it left there.
  ASSERT_TRUE(SaveProjectToIni(Ini.Get(), u"", u"Build", etExe, P.Get()));
  // From /out/My Show.zip the folder and the extension are dropped, and .exe is added.
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_exefn", u"")), "My Show.exe");
  // The caption computed for the preview went into the saved copy and not into the project.
  // Otherwise "Project1" would count here as a caption given by the user and would be kept.
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_scr_caption", u"")), "My Show");
  // The key is there but empty, and the path written by the preview is gone.
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_nav_inifile", u"?")), "");
  // A Mac build is named after its folder.
  P->SetString(u"::opt_exezipfn", u"");
  P->SetString(u"::opt_macfolder", u"/out/Trip.app");
  ASSERT_TRUE(SaveProjectToIni(Ini.Get(), u"", u"Build", etMac, P.Get()));
  // Unlike the name taken from a packed file, this one keeps its folder: /out/Trip.app becomes
  // /out/Trip.exe.
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_exefn", u"")), "/out/Trip.exe");
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_scr_caption", u"")), "Trip");
  // A caption given by the user stays.
  P->SetString(u"::opt_scr_caption", u"Holidays");
  ASSERT_TRUE(SaveProjectToIni(Ini.Get(), u"", u"Build", etExe, P.Get()));
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_scr_caption", u"")), "Holidays");
}

TEST_F(KivProjectSaveTest, SavedProjectLoadsBack) {
  InitKivProject(P.Get(), false);
  AddSlides({5000, 3000, 4000});
  // There is no such folder here, but a back.jpg lies beside the saved file, so loading has to
  // rewrite this key to the picture in Tmp.
  P->Ini()->WriteString(u"Main", u"opt_bfn", u"C:\\old\\back.jpg");
  std::ofstream(StringToSysPath(Tmp / u"back.jpg")) << "x";
  const String File = Tmp / u"show.kiv";
  // The last argument is stored as OverlapResourcePath, which is read back below.
  ASSERT_TRUE(SaveProjectToFile(File, u"Save", etSave, P.Get(), u"/res/own"));
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  ASSERT_TRUE(Ini->LoadFromFile(File));
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"OverlapResourcePath", u"")), "/res/own");

  // Has to come before the load, because the path repair searches beside the current project file.
  Prog(TResumeProc())->CurrentProjectFile = File;
  TRef<TKivProject> Q = MakeRef<TKivProject>();
  Q->Slides->Add();  // whatever the project held goes
  ASSERT_TRUE(GetKivProjectFromIni(Ini.Get(), Q.Get()));
  // The file holds the ends 5000, 8000 and 12000; the slides get the differences back as
  // durations. The count is asserted because the items are then read by index.
  ASSERT_EQ(Q->Slides->GetCount(), 3);
  EXPECT_EQ(Q->Slides->GetItem(0)->Time, 5000);
  EXPECT_EQ(Q->Slides->GetItem(1)->Time, 3000);
  EXPECT_EQ(Q->Slides->GetItem(2)->Time, 4000);
  EXPECT_EQ(U8(Q->Slides->GetItem(2)->GetSlideName()), "s3");
  EXPECT_EQ(Q->TotalTime(), 12000);
  EXPECT_EQ(Q->FileName, File);
  // The base folder ends in a slash, while Tmp.Path() does not.
  EXPECT_EQ(Prog(TResumeProc())->ProjectBaseDir, Tmp.Path() + u"/");
  EXPECT_EQ(Q->Ini()->ReadString(u"Main", u"opt_bfn", u""), Tmp / u"back.jpg");
  EXPECT_EQ(U8(Q->GetString(u"::filetype")), "Project file of KIV Vistrel");
  // Loaded and saved again, the text stays the same from then on.
  const String Second = Tmp / u"second.kiv";
  ASSERT_TRUE(SaveProjectToFile(Second, u"Save", etSave, Q.Get(), u""));
  ASSERT_TRUE(Ini->LoadFromFile(Second));
  // Loading may change the tree, as the repaired picture shows, so the first file is not compared.
  // The text written from Q is loaded into R, and what R writes must be the same.
  TRef<TKivProject> R = MakeRef<TKivProject>();
  ASSERT_TRUE(GetKivProjectFromIni(Ini.Get(), R.Get()));
  // Read now, because the next save overwrites the same file.
  const std::string Before = LoadSaveFileText(Second);
  ASSERT_TRUE(SaveProjectToFile(Second, u"Save", etSave, R.Get(), u""));
  const std::string Text = LoadSaveFileText(Second);
  EXPECT_EQ(Text, Before);
  EXPECT_NE(Text.find("[Times]\r\nopt_synchpos1=5000\r\nopt_synchpos2=8000\r\nopt_synchpos3=12000\r\n"
                      "opt_slidescount=3\r\n"),
            std::string::npos);
}

TEST_F(KivProjectSaveTest, LoadingPutsClipMastersRightAndDropsUnusedClips) {
  // Clip A's master went, but slide 2 still plays A; nothing plays B.
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nglobalversion=1\n"
      "[Tracks]\nobject A:VideoClip\n  ClipGUID={A}\n  MasterID=gone\nend\n"
      "object B:VideoClip\n  ClipGUID={B}\n  MasterID=gone\nend\n"
      "[Slide1]\nobject Container:Root\nend\n"
      "[Slide2]\nobject Container:Root\n  object V:Video\n    GUID=v2\n    ClipGUID={A}\n  end\nend\n"
      "[Times]\nopt_synchpos1=1000\nopt_synchpos2=2000\nopt_slidescount=2\n");
  ASSERT_TRUE(GetKivProjectFromIni(Ini.Get(), P.Get()));
  TIniSection* Tracks = P->Ini()->FindSection(u"Tracks");
  ASSERT_NE(Tracks, nullptr);
  TIniObject* A = Tracks->FindObject(u"A");
  ASSERT_NE(A, nullptr);
  // The video v2 on the second slide plays clip {A}, so it becomes the clip's master in place of
  // the lost one. StartSlideIdx counts from 0, so [Slide2] is stored as 1.
  EXPECT_EQ(U8(A->GetString(u"MasterID", u"")), "v2");
  EXPECT_EQ(U8(A->GetString(u"StartSlideIdx", u"")), "1");
  // No slide refers to {B}, so the whole clip object goes, not just its master.
  EXPECT_EQ(Tracks->FindObject(u"B"), nullptr);

  // A project without clips is not given a [Tracks] section.
  TRef<TIniFile> Plain = IniFromText("[Main]\nglobalversion=1\n[Slide1]\n[Times]\nopt_synchpos1=10\nopt_slidescount=1\n");
  TRef<TKivProject> Q = MakeRef<TKivProject>();
  ASSERT_TRUE(GetKivProjectFromIni(Plain.Get(), Q.Get()));
  EXPECT_EQ(Q->Ini()->FindSection(u"Tracks"), nullptr);
}

TEST_F(KivProjectSaveTest, TheFilesOfAProjectComeFromItsStoredForm) {
  InitKivProject(P.Get(), false);
  AddSlides({1000, 1000});
  const String Pic = Tmp / u"pic.jpg";
  std::ofstream(StringToSysPath(Pic)) << "x";
  // The first slide names a picture that exists, the second one that does not, so both lists have
  // something to hold.
  for (int32_t I = 0; I < 2; ++I) {
    TIniObject* O = new TIniObject(P->Slides->GetItem(I)->NewObjects(), u"Image1", u"Image");
    O->SetString(u"ImageName", I == 0 ? Pic : Tmp / u"gone.png");
  }
  // The caller owns the returned object; Adopt takes it over so that it is released when the test
  // ends.
  TRef<TGetProjFiles> Files = TRef<TGetProjFiles>::Adopt(GetProjectFiles(P.Get(), false, false));
  ASSERT_TRUE(Files);
  // IndexOf answers a negative number for a name that is not in the list, hence the comparisons
  // with 0.
  EXPECT_GE(Files->UniqueFiles->IndexOf(Pic), 0);
  EXPECT_GE(Files->MissingFiles->IndexOf(Tmp / u"gone.png"), 0);
  EXPECT_LT(Files->MissingFiles->IndexOf(Pic), 0);
}

// A picture named in a code page (its name a Latin-1 byte, as on the disk):
// the project finds it, saves it by its bytes (never an empty name) and
// loads it back found.
TEST_F(KivProjectSaveTest, ANameInACodePageIsFoundAndSavedByItsBytes) {
  InitKivProject(P.Get(), false);
  AddSlides({1000});
  // The byte E9 is a Latin-1 letter and, standing alone before a dot, is not valid UTF-8, so it
  // cannot pass through a plain UTF-8 conversion unchanged.
  const std::string Raw = Tmp.SysPath() + "/caf\xE9.jpg";
  std::ofstream(Raw) << "x";
  TIniObject* O = new TIniObject(P->Slides->GetItem(0)->NewObjects(), u"Image1", u"Image");
  // Puts the raw bytes into the key directly, without going through a String. The next check shows
  // that reading them as a String and turning that back into a path gives the same bytes.
  O->GetIdent(u"ImageName")->SetData(Data2ByteString(Raw));
  EXPECT_EQ(StringToSysPath(O->GetString(u"ImageName", u"")), Raw);
  // Among the project's files, and not among the missing ones.
  auto Found = [&Raw](TKivProject* Q) {
    TRef<TGetProjFiles> F = TRef<TGetProjFiles>::Adopt(GetProjectFiles(Q, false, false));
    // The lists hold Strings, so the raw path is converted the same way before the lookup. The
    // null check comes first because the members are read after it.
    return F && F->UniqueFiles->IndexOf(SysPathToString(Raw)) >= 0 && F->MissingFiles->IndexOf(SysPathToString(Raw)) < 0;
  };
  EXPECT_TRUE(Found(P.Get()));

  const String File = Tmp / u"show.kiv";
  ASSERT_TRUE(SaveProjectToFile(File, u"Save", etSave, P.Get(), u""));
  const std::string Saved = LoadSaveFileText(File);
  // Looks for the raw bytes in the file, so a name re-encoded as UTF-8 or left empty would fail.
  EXPECT_NE(Saved.find("ImageName=" + Raw + "\r\n"), std::string::npos) << Saved;
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  ASSERT_TRUE(Ini->LoadFromFile(File));
  Prog(TResumeProc())->CurrentProjectFile = File;
  TRef<TKivProject> Q = MakeRef<TKivProject>();
  ASSERT_TRUE(GetKivProjectFromIni(Ini.Get(), Q.Get()));
  EXPECT_TRUE(Found(Q.Get()));
  // Saved again, the text stays the same from then on.
  ASSERT_TRUE(SaveProjectToFile(File, u"Save", etSave, Q.Get(), u""));
  const std::string Again = LoadSaveFileText(File);
  EXPECT_NE(Again.find("ImageName=" + Raw + "\r\n"), std::string::npos) << Again;
  // One more cycle: R is loaded from the text in Again, and saving it must give that text byte for
  // byte.
  ASSERT_TRUE(Ini->LoadFromFile(File));
  TRef<TKivProject> R = MakeRef<TKivProject>();
  ASSERT_TRUE(GetKivProjectFromIni(Ini.Get(), R.Get()));
  ASSERT_TRUE(SaveProjectToFile(File, u"Save", etSave, R.Get(), u""));
  EXPECT_EQ(LoadSaveFileText(File), Again);
}

// The hook is a plain function pointer and cannot capture anything, so the captions are gathered
// in this variable.
std::string KivLoadSaveErrors;
void KivLoadSaveErrorHook(const String& Caption, const String&) { KivLoadSaveErrors += U8(Caption) + ";"; }

TEST_F(KivProjectSaveTest, ATreeWithoutGlobalVersionIsRefused) {
  // The hook is shared by the whole process. It is put back right after the call, before any check
  // can end the test.
  TKivErrMessageProc Saved = KivErrMessage;
  KivErrMessage = &KivLoadSaveErrorHook;
  KivLoadSaveErrors.clear();
  TRef<TIniFile> Ini = IniFromText("[Main]\nfiletype=x\n[Slide1]\n[Times]\nopt_synchpos1=10\nopt_slidescount=1\n");
  // The refusal shows in the reported error and in the empty slide list, not in the result, which
  // is still true. The keys of [Main] are taken over all the same, as filetype shows.
  EXPECT_TRUE(GetKivProjectFromIni(Ini.Get(), P.Get()));
  KivErrMessage = Saved;
  EXPECT_EQ(KivLoadSaveErrors.empty(), false);
  EXPECT_EQ(P->Slides->GetCount(), 0);
  EXPECT_EQ(U8(P->Ini()->ReadString(u"Main", u"filetype", u"")), "x");
  // A damaged count makes no more slides than the tree has sections.
  Ini = IniFromText("[Main]\nglobalversion=1\n[Times]\nopt_slidescount=2000000000\n");
  EXPECT_TRUE(GetKivProjectFromIni(Ini.Get(), P.Get()));
  // The tree has the two sections [Main] and [Times], so the limit is 2, whatever the stored count
  // says.
  EXPECT_LE(P->Slides->GetCount(), 2);
}

}  // namespace
