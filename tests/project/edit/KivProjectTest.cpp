/*
 * Exercises the project object itself: computed and virtual option keys, section lookup, undo
 * notifications, recovery copies, the current project, its resource folder and the lock file. Most
 * tests write raw values into [Main] and read them through the colon-separated option paths, or
 * the other way round, so that both the stored and the presented form are checked. File tests
 * build small folder trees in a scratch folder and then change the project's file name. The
 * current project, path modifiers, virtual file system and program data are global, so the fixture
 * clears them after each test in an order that releases the project before the engine.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "app/core/KivProgram.h"
#include "base/Events.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "files/TempFolders.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"
#include "project/edit/AbstractKivUndo.h"
#include "project/edit/KivProject.h"
#include "project/edit/KivRecoveryProject.h"
#include "project/edit/Slides.h"
#include "slideshow/effectfiles/ResourceManager.h"
#include "slideshow/effects/EffectManager.h"

namespace {

// The time the fake clock reports. It moves only when a test changes it, so no test has to wait.
uint32_t KivProjectTestNow = 1000;
uint32_t KivProjectTestClock() { return KivProjectTestNow; }

// Forwards each event to a function set by the test and drops the event number. Proc has to be set
// before the handler is registered, because calling an empty std::function throws.
class KivProjectTestHandler : public TEventHandler {
public:
  std::function<void(TRefObject* Sender, TRefObject* Data)> Proc;
  void EventProc(TRefObject* Sender, int32_t, TRefObject* Data) override { Proc(Sender, Data); }
};

// The engine settings in a scratch data folder, a fresh project.
class KivProjectTest : public testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    SetTempRootBase(Tmp.Path() + u"/tmproot");
    P = MakeRef<TKivProject>();
  }
  void TearDown() override {
    // The current project is a global pointer, so it is cleared before the project it points to is
    // released.
    if (CurProject() == P.Get()) SetCurProject(nullptr);
    P = TRef<TKivProject>();
    ReleaseAllTempDirs();
    SetTempRootBase(u"");
    ClearVirtFileSystem();
    SetPathModifiersList(TPathModifiersList());
    FreeKivProgram();
  }
  // The odd default tells a key that was never written from one that is stored empty.
  String Main(const char16_t* Key) { return P->Ini()->ReadString(u"Main", Key, u"<missing>"); }
  void SetSize(int32_t W, int32_t H) {
    P->Ini()->WriteInteger(u"Main", u"opt_scr_width", W);
    P->Ini()->WriteInteger(u"Main", u"opt_scr_height", H);
  }
  TTempFolder Tmp;
  TRef<TKivProject> P;
};

// One row: the stored AspectRatio, the output size, and the ratio the project should report.
struct TAspectCase {
  const char* Stored;
  int32_t W, H;
  const char16_t* Answer;
};

TEST_F(KivProjectTest, AspectRatioFollowsTheOutputSize) {
  // An empty value is worked out from the size: 1280 x 1024 is 5-4, since 1280 * 4 = 1024 * 5. A
  // stored ratio stands only if it fits the size, so 4-3 at 1920 x 1080 becomes Custom, while
  // 2.4-1 fits 2400 x 1000. A stored "custom" keeps its spelling. Malformed ratios, a zero part
  // and a zero height give Custom.
  const TAspectCase Cases[] = {
      {"", 1920, 1080, u"16-9"}, {"", 1000, 1000, u"1-1"},      {"", 1000, 700, u"Custom"},
      {"4-3", 1920, 1080, u"Custom"}, {"16-9", 1920, 1080, u"16-9"}, {"custom", 1920, 1080, u"custom"},
      {"", 1280, 1024, u"5-4"},  {"16-0", 1920, 1080, u"Custom"}, {"", 1920, 0, u"Custom"},
      {"2.4-1", 2400, 1000, u"2.4-1"}, {"4-3-1", 1600, 1200, u"Custom"}, {"4-x", 1600, 1200, u"Custom"},
  };
  for (const TAspectCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Stored) + " " + std::to_string(C.W) + "x" + std::to_string(C.H));
    SetSize(C.W, C.H);
    P->Ini()->WriteString(u"Main", u"AspectRatio", Data2ByteString(C.Stored).ToString());
    // The parts of an option path are section, key and default, here with the first and the last
    // left empty.
    EXPECT_EQ(P->GetString(u"::AspectRatio:"), C.Answer);
  }
  // The answer is computed: nothing is stored for the empty value.
  P->Ini()->WriteString(u"Main", u"AspectRatio", u"");
  SetSize(1920, 1080);
  EXPECT_EQ(P->GetString(u"::AspectRatio:"), u"16-9");
  EXPECT_EQ(Main(u"AspectRatio"), u"");
}

TEST_F(KivProjectTest, BackgroundColourStyleIsStoredPlusOne) {
  P->Ini()->WriteString(u"Main", u"opt_bcolorStyle", u"1");
  // A stored 1 reads as 1 - 1 = 0. The 7 is the default and plays no part while a value is stored.
  EXPECT_EQ(P->GetInt(u"::opt_bcolorStyle:7"), 0);
  P->SetInt(u"::opt_bcolorStyle:7", 0);
  EXPECT_EQ(Main(u"opt_bcolorStyle"), u"1");
  P->SetInt(u"::opt_bcolorStyle:7", 2);
  EXPECT_EQ(Main(u"opt_bcolorStyle"), u"3");
  // Empty stays empty, so the option's default applies.
  P->Ini()->WriteString(u"Main", u"opt_bcolorStyle", u"");
  // The default comes back as it stands, without one being taken off.
  EXPECT_EQ(P->GetInt(u"::opt_bcolorStyle:7"), 7);
  P->SetString(u"::opt_bcolorStyle:7", u"");
  EXPECT_EQ(Main(u"opt_bcolorStyle"), u"");
  // An empty section is [Main], not the file's leading keys.
  P->SetString(u"::opt_x:", u"y");
  EXPECT_EQ(Main(u"opt_x"), u"y");
}

TEST_F(KivProjectTest, VirtualDefaultDurationWithFullDurationDisplay) {
  Prog(TResumeProc())->SetBool(u":Main:sav_showfullslideduration:0", true);
  // With the display setting on, the virtual value includes this effect time. Writing 3000 stores
  // 3000 - 2000 = 1000, and reading adds the 2000 again.
  ASSERT_EQ(P->OPT_FX_TIME(), 2000);
  P->SetInt(u":virt:virtdefduration:", 3000);
  EXPECT_EQ(Main(u"DefDuration"), u"1000");
  EXPECT_EQ(P->GetInt(u":virt:virtdefduration:"), 3000);
  // 2001 leaves 1 after the effect time is taken off, and 2 is stored instead. Writing 0 or -5
  // afterwards leaves that 2 in place.
  P->SetInt(u":virt:virtdefduration:", 2001);
  EXPECT_EQ(Main(u"DefDuration"), u"2");
  P->SetInt(u":virt:virtdefduration:", 0);
  EXPECT_EQ(Main(u"DefDuration"), u"2");
  P->SetInt(u":virt:virtdefduration:", -5);
  EXPECT_EQ(Main(u"DefDuration"), u"2");
  // Without the display setting the value is the duration itself.
  Prog(TResumeProc())->SetBool(u":Main:sav_showfullslideduration:0", false);
  P->SetInt(u":virt:virtdefduration:", 3000);
  EXPECT_EQ(Main(u"DefDuration"), u"3000");
  EXPECT_EQ(P->GetInt(u":virt:virtdefduration:"), 3000);
  // The full time always adds the effect time, whatever the display setting: 3000 + 2000.
  EXPECT_EQ(P->GetFullDefaultTime(), 5000);
  // Other virtual keys answer empty and store nothing.
  EXPECT_EQ(P->GetString(u":virt:other:x"), u"x");
  P->SetString(u":virt:other:", u"1");
  EXPECT_EQ(P->Ini()->FindSection(u"virt"), nullptr);
}

TEST_F(KivProjectTest, ScreenModeVirtualKey) {
  // Full screen reads 0 whatever opt_withoutborder holds.
  P->Ini()->WriteString(u"Main", u"opt_withoutborder", u"1");
  EXPECT_EQ(P->GetInt(u":virt:screenmodevirt:"), 0);
  // One virtual number stands for two stored keys. Mode 2 clears opt_scr_full and sets
  // opt_withoutborder; mode 1 clears both; mode 0 sets opt_scr_full.
  P->SetInt(u":virt:screenmodevirt:", 2);
  EXPECT_EQ(Main(u"opt_scr_full"), u"0");
  EXPECT_EQ(Main(u"opt_withoutborder"), u"1");
  EXPECT_EQ(P->GetInt(u":virt:screenmodevirt:"), 2);
  P->SetInt(u":virt:screenmodevirt:", 1);
  EXPECT_EQ(Main(u"opt_withoutborder"), u"0");
  EXPECT_EQ(P->GetInt(u":virt:screenmodevirt:"), 1);
  // A number outside 0 to 2 is ignored, so the mode stays at 1.
  P->SetInt(u":virt:screenmodevirt:", 7);
  EXPECT_EQ(P->GetInt(u":virt:screenmodevirt:"), 1);
  P->SetInt(u":virt:screenmodevirt:", 0);
  EXPECT_EQ(Main(u"opt_scr_full"), u"1");
  EXPECT_EQ(P->GetInt(u":virt:screenmodevirt:"), 0);
}

TEST_F(KivProjectTest, AspectSizeAndRatio) {
  TSize S{1920, 1080};
  // The result tells whether the size passed in was changed. A fresh project already matches 1920
  // x 1080, so the answer is false and S stays as it is.
  EXPECT_FALSE(P->GetAspectSize(S));
  EXPECT_EQ(S.cx, 1920);
  SetSize(1280, 720);
  EXPECT_TRUE(P->GetAspectSize(S));
  EXPECT_EQ(S.cx, 1280);
  EXPECT_EQ(S.cy, 720);
  // S was updated by the call before, so the same question now answers false.
  EXPECT_FALSE(P->GetAspectSize(S));
  EXPECT_FLOAT_EQ(P->OPT_SCR_RATIO(), 1280.0f / 720.0f);
  // A height of 0 answers 0, not an infinity.
  SetSize(1280, 0);
  EXPECT_EQ(P->OPT_SCR_RATIO(), 0.0f);
}

TEST_F(KivProjectTest, SectionsNavigationListsAndEnums) {
  TIniList* Tracks = P->GetProjSection(u"Tracks");
  ASSERT_NE(Tracks, nullptr);
  EXPECT_EQ(Tracks, P->Ini()->FindSection(u"Tracks"));
  // Ordinary section names are matched with case, while the slide names below are not: SLIDE2 is
  // found.
  EXPECT_EQ(P->GetProjSection(u"tracks"), nullptr);
  P->Slides->Add();
  P->Slides->Add();
  // Slide names count from 1, so this is item 1 of the list. The answer is the slide's Root
  // object, not the section that holds it.
  TIniList* Root = P->GetProjSection(u"SLIDE2");
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->GetValue(), u"Root");
  EXPECT_EQ(Root->Owner, P->Slides->GetItem(1)->GetStore());
  // A number past the last slide, zero, and text that is no number all give null.
  EXPECT_EQ(P->GetProjSection(u"slide3"), nullptr);
  EXPECT_EQ(P->GetProjSection(u"slide0"), nullptr);
  EXPECT_EQ(P->GetProjSection(u"slidex"), nullptr);
  TIniObject* M = P->MusicObject();
  // The object is made at most once; asking again gives the same one.
  EXPECT_EQ(M, P->MusicObject());
  EXPECT_EQ(M->GetName(), u"Music");

  TRef<TStringList> L = MakeRef<TStringList>();
  L->Add(u"home");
  L->Add(u"exit");
  // Buttons are stored under the key with a number from 1 added, and their count under the second
  // key.
  P->WriteNavButtons(u"opt_newnavbutton", u"opt_newnavbuttons_count", L.Get());
  EXPECT_EQ(Main(u"opt_newnavbuttons_count"), u"2");
  EXPECT_EQ(Main(u"opt_newnavbutton2"), u"exit");
  // The caller owns the returned list, hence Adopt.
  TRef<TStringList> R = TRef<TStringList>::Adopt(P->ReadNavButtons(u"opt_newnavbutton", u"opt_newnavbuttons_count"));
  ASSERT_EQ(R->GetCount(), 2);
  EXPECT_EQ(R->GetString(0), u"home");

  const char16_t* const Names[] = {u"a", u"B"};
  P->SetString(u"::e:", u"b");
  // The 1 is the highest index, not the number of names. With case respected, "b" does not match
  // "B" and the default -1 comes back.
  EXPECT_EQ(P->ReadEnum(u"::e:", Names, 1, false, -1), -1);
  EXPECT_EQ(P->ReadEnum(u"::e:", Names, 1, true, -1), 1);
  // Both forms turn an index from 0 into a number from 1: 0 gives custom_dialog1, 2 gives
  // dialog_3_.
  EXPECT_EQ(Index2DlgName(0, true), u"custom_dialog1");
  EXPECT_EQ(Index2DlgName(2, false), u"dialog_3_");
}

TEST_F(KivProjectTest, MetaInfoIsRemovedRecursively) {
  TRef<TIniFile> Ini = IniFromText(
      "[S]\nundoid=5\n$x=1\nkeep=2\nobject A:Root\nundoid=7\n$y=1\nobject $B:Image\nend\nend\n");
  // Names starting with a dollar sign go at every depth, whole objects included. The key undoid
  // goes only at the top of the section; the one inside object A is kept.
  RemoveMetaInfoFromSection(Ini->FindSection(u"S"));
  EXPECT_EQ(IniBytes(Ini.Get()), "\xEF\xBB\xBF[S]\r\nkeep=2\r\nobject A:Root\r\n  undoid=7\r\nend\r\n");
}

TEST_F(KivProjectTest, UndoReplacementAndChangeCallback) {
  ASSERT_NE(P->Undo, nullptr);
  TAbstractKivUndo* Old = P->Undo;
  auto* New = new TDumbUndo();
  // The replaced undo object is handed back to the caller, who has to free it. Its callback has
  // been cut by then, so it can no longer call into the project.
  EXPECT_EQ(P->ReplaceUndo(New), Old);
  EXPECT_FALSE(Old->OnChange);
  Old->Free();
  // Passing the object already in use returns null, which leaves the caller nothing to free.
  EXPECT_EQ(P->ReplaceUndo(New), nullptr);
  int32_t Calls = 0;
  // The weights 10 and 1 keep the two kinds of call apart: a total of 11 means exactly one of
  // each.
  P->OnChange = [&](TKivProject* Sender, bool Changed) {
    EXPECT_EQ(Sender, P.Get());
    Calls += Changed ? 10 : 1;
  };
  int32_t Events = 0;
  TRef<KivProjectTestHandler> H = MakeRef<KivProjectTestHandler>();
  H->Proc = [&](TRefObject* Sender, TRefObject*) {
    EXPECT_EQ(Sender, P.Get());
    ++Events;
  };
  ProjectEvents()->Add(ProjectEventUndoChange, H.Get());
  New->PerformChange(true);
  New->PerformChange(false);
  EXPECT_EQ(Calls, 11);
  // Two notifications came in, but only the one with true counts as a change.
  EXPECT_EQ(P->ChangeCount, 1);
  EXPECT_EQ(Events, 2);
  P->SuppressEvents = true;
  New->PerformChange(false);
  EXPECT_EQ(Events, 2);
  // The handler writes to local variables of this test, so it must be off the global event list
  // before they go.
  ProjectEvents()->RemoveAll(H.Get());
}

TEST_F(KivProjectTest, UndoChangesSaveTheRecoveryCopyWhenDue) {
  uint32_t (*Saved)() = RecoveryClock;
  RecoveryClock = &KivProjectTestClock;
  KivProjectTestNow = 1000;
  RecoveryProject = new TKivRecoveryProject();
  P->Ini()->WriteString(u"Main", u"opt_x", u"1");
  // The first change comes while the clock still stands at its start, so no copy is due yet.
  P->Undo->PerformChange(true);
  EXPECT_FALSE(FileExists(RecoveryProject->RecoveryFile));
  // One step past the interval, which makes the next change write the copy.
  KivProjectTestNow += RecoverySaveInterval + 1;
  P->Undo->PerformChange(true);
  EXPECT_TRUE(FileExists(RecoveryProject->RecoveryFile));
  TRef<TIniFile> Copy = TRef<TIniFile>::Adopt(OpenIni(RecoveryProject->RecoveryFile));
  ASSERT_TRUE(Copy);
  EXPECT_EQ(Copy->ReadString(u"Main", u"opt_x", u""), u"1");
  // The global pointer is cleared before the object is freed, so nothing can reach it through a
  // dangling pointer.
  TRefObject::Free(std::exchange(RecoveryProject, nullptr));
  RecoveryClock = Saved;
}

TEST_F(KivProjectTest, CurrentProjectRebuildsThePathVariables) {
  // A style-pack list of one existing and one missing folder.
  FreeKivProgram();
  // Follows the XDG_DATA_HOME set by the fixture. The program data was dropped first, so that it
  // is built again with this list in place.
  const String Support = Tmp.Path() + u"/data/videoconverter";
  const String Pack = Tmp.Path() + u"/pack";
  ASSERT_TRUE(ForceCreateFolder(Pack));
  ASSERT_TRUE(ForceCreateFolder(Support + u"/StylePacks"));
  std::ofstream(StringToSysPath(Support + u"/StylePacks/StylePacks.txt"))
      << U8(Pack) << "\r\n" << U8(Tmp.Path()) << "/missing\r\n";
  P->FileName = Tmp.Path() + u"/shows/a.kiv";
  int32_t Events = 0;
  // Starts out as the project so that the null expected below can only come from the handler.
  TRefObject* Previous = P.Get();
  TRef<KivProjectTestHandler> H = MakeRef<KivProjectTestHandler>();
  H->Proc = [&](TRefObject*, TRefObject* Data) {
    ++Events;
    Previous = Data;
  };
  ProjectEvents()->Add(ProjectEventCurrentChanged, H.Get());
  // Returns the project that was current before, here none. The event carries the same value as
  // its data.
  EXPECT_EQ(SetCurProject(P.Get()), nullptr);
  EXPECT_EQ(CurProject(), P.Get());
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(Previous, nullptr);
  ProjectEvents()->RemoveAll(H.Get());
  TPathModifiersList L;
  ReadPathModifiersList(L);
  const String R = Tmp.Path() + u"/shows/a.resources/";
  int32_t Own = 0;
  // Searching backwards from position 0 can match only at the start, so this counts the folders
  // that begin with the project's own resource path.
  for (int32_t I = 0; I < L.Count; ++I) Own += L.Items[size_t(I)].Folder.rfind(Tmp.Path() + u"/shows/a.resources", 0) == 0;
  EXPECT_EQ(Own, 3);
  int32_t Packs = 0, Missing = 0;
  for (int32_t I = 0; I < L.Count; ++I) {
    Packs += L.Items[size_t(I)].Folder == Pack;
    Missing += L.Items[size_t(I)].Folder == Tmp.Path() + u"/missing";
  }
  EXPECT_EQ(Packs, 1);
  // The pack folder that does not exist is left out of the variables, although the list names it.
  EXPECT_EQ(Missing, 0);
  EXPECT_EQ(L.Items[size_t(L.GetDefaultIndex(u"%store%"))].Folder,
            RemovePathDelimiter(Prog(TResumeProc())->GetCustomStoreRoot()));
  ASSERT_NE(GetVirtFileSystem(0), nullptr);
  EXPECT_EQ(GetVirtFileSystem(0)->Root, R);
  // The folder "%effects%" names exists now.
  EXPECT_TRUE(FolderExists(FilePathModifier(u"%effects%")));
}

TEST_F(KivProjectTest, ResourcesMadeBeforeTheFirstSaveMoveWithTheProject) {
  // Not the current project: the folder must still follow the name.
  const String Temp = P->GetProjectResourcePath();
  // The folder exists as soon as its path has been asked for. The path ends in a delimiter, so
  // names are added to it directly below.
  ASSERT_TRUE(FolderExists(Temp));
  ASSERT_TRUE(ForceCreateFolder(Temp + u"Transitions"));
  std::ofstream(StringToSysPath(Temp + u"Transitions/pic.png")) << "png";
  String Cache;
  // The source picture is never created here, so the call succeeds on the name alone. It gives the
  // manager an entry whose cache path must later move.
  ASSERT_TRUE(P->ResourceManager->AddResource(Cache, Tmp.Path() + u"/src/pic.png", u""));
  ASSERT_EQ(Cache.rfind(Temp, 0), 0u);
  const String File = Tmp.Path() + u"/shows/a.kiv";
  ASSERT_TRUE(ForceCreateFolder(Tmp.Path() + u"/shows"));
  P->SetSavedKivFn(File);
  EXPECT_EQ(P->FileName, File);
  // Named after the file, a.kiv giving a.resources, and held without the trailing delimiter.
  EXPECT_EQ(P->ResourcePath, Tmp.Path() + u"/shows/a.resources");
  EXPECT_TRUE(FileExists(P->ResourcePath + u"/Transitions/pic.png"));
  EXPECT_FALSE(FolderExists(Temp));
  // The manager's copies follow the folder.
  EXPECT_EQ(P->ResourceManager->FindSource(Tmp.Path() + u"/src/pic.png")->CacheName.rfind(P->ResourcePath + u"/", 0), 0u);
  // The same name again changes nothing.
  P->SetSavedKivFn(File);
  EXPECT_EQ(P->ResourcePath, Tmp.Path() + u"/shows/a.resources");
  // An empty temporary folder goes without leaving a folder beside the file.
  TRef<TKivProject> Other = MakeRef<TKivProject>();
  // Only asking for the path creates this folder. Nothing is put into it, so there is nothing to
  // move.
  const String OtherTemp = Other->GetProjectResourcePath();
  Other->SetSavedKivFn(Tmp.Path() + u"/shows/b.kiv");
  EXPECT_FALSE(FolderExists(OtherTemp));
  EXPECT_FALSE(FolderExists(Tmp.Path() + u"/shows/b.resources"));
}

TEST_F(KivProjectTest, SavingUnderANewNameCopiesTheResources) {
  ASSERT_TRUE(ForceCreateFolder(Tmp.Path() + u"/shows/a.resources"));
  std::ofstream(StringToSysPath(Tmp.Path() + u"/shows/a.resources/x.png")) << "x";
  // The resource folder already lies beside the file, so the project takes it up under this name.
  P->SetSavedKivFn(Tmp.Path() + u"/shows/a.kiv");
  String Cache;
  ASSERT_TRUE(P->ResourceManager->AddResource(Cache, Tmp.Path() + u"/x.png", u""));
  // SetNewKivFn copies the folder to the new name, where SetSavedKivFn moves a temporary one.
  P->SetNewKivFn(Tmp.Path() + u"/shows/b.kiv");
  EXPECT_EQ(P->ResourcePath, Tmp.Path() + u"/shows/b.resources");
  EXPECT_TRUE(FileExists(Tmp.Path() + u"/shows/b.resources/x.png"));
  // The old folder belongs to the old file and stays.
  EXPECT_TRUE(FileExists(Tmp.Path() + u"/shows/a.resources/x.png"));
}

TEST_F(KivProjectTest, TheLockFileExcludesASecondProcess) {
  const String File = Tmp.Path() + u"/show.kiv";
  EXPECT_EQ(ProjectLockFileName(File), Tmp.Path() + u"/.show.lock");
  ASSERT_TRUE(P->LockProject(File));
  EXPECT_TRUE(FileExists(Tmp.Path() + u"/.show.lock"));
  // Kept in a variable because the second half opens the same path again after the project has
  // been unlocked.
  const std::string LockPath = StringToSysPath(P->LockFileName());
  // A second process probing with the same lock is refused.
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // A flock belongs to the open file, not to the process. The child therefore opens the path
    // anew; a descriptor inherited from the parent would share its lock and never conflict.
    const int Fd = open(LockPath.c_str(), O_RDWR);
    // Exit code 0 is the expected refusal, 1 means the lock was granted. _exit skips the cleanup
    // code of the parent that the child has inherited.
    _exit(Fd >= 0 && flock(Fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0);
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  EXPECT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0);
  P->UnlockProject();
  // Unlocking removes the file as well as releasing the lock.
  EXPECT_FALSE(FileExists(Tmp.Path() + u"/.show.lock"));
  EXPECT_FALSE(P->IsLocked());

  // The other way round: a second process holds the project, this one gets false.
  int Ready[2], Done[2];
  ASSERT_EQ(pipe(Ready), 0);
  ASSERT_EQ(pipe(Done), 0);
  const pid_t Holder = fork();
  ASSERT_GE(Holder, 0);
  if (Holder == 0) {
    close(Ready[0]);
    // The child must drop its own copy of the write end, or its read on Done would never see the
    // end of the pipe.
    close(Done[1]);
    // Unlocking has deleted the file, so the holder has to create it again.
    const int Fd = open(LockPath.c_str(), O_RDWR | O_CREAT, 0644);
    const char Ok = Fd >= 0 && flock(Fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
    (void)!write(Ready[1], &Ok, 1);
    char C;
    (void)!read(Done[0], &C, 1);
    _exit(0);
  }
  // With this end closed, the read below returns 0 instead of hanging if the child dies before it
  // writes.
  close(Ready[1]);
  close(Done[0]);
  char Ok = 0;
  ASSERT_EQ(read(Ready[0], &Ok, 1), 1);
  EXPECT_EQ(Ok, '1');
  EXPECT_FALSE(P->LockProject(File));
  EXPECT_FALSE(P->IsLocked());
  // Ends the child's read on Done, so it exits and its lock goes with it.
  close(Done[1]);
  // The lock is free only once the holder is gone, so waiting here is what lets the last
  // LockProject succeed.
  waitpid(Holder, &Status, 0);
  close(Ready[0]);
  EXPECT_TRUE(P->LockProject(File));
}

}  // namespace

namespace {

TEST_F(KivProjectTest, TransitionResourcesGoIntoTheProjectFolder) {
  const String Src = Tmp.Path() + u"/src";
  ASSERT_TRUE(ForceCreateFolder(Src + u"/fx"));
  std::ofstream(StringToSysPath(Src + u"/fx/a.png")) << "AAA";
  P->Ini()->LoadFromText(Data2ByteString(
      "[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    slide_1={A}\n  end\nend\n"
      "[effect_{A}]\nobject pic:Image\n  ImageName=" + U8(Src) + "/fx/a.png\nend\n"));
  // Drops anything cached before the text was loaded, so the manager has to look at the new
  // sections.
  P->EffectManager->ClearCache();
  P->FileName = Tmp.Path() + u"/shows/a.kiv";
  // The name was set directly, without the calls that move or copy the folder, so the update is
  // asked for here.
  P->UpdateResourcesFolder();
  const String Copy = Tmp.Path() + u"/shows/a.resources/c/a.png";
  EXPECT_TRUE(FileExists(Copy));
  TIniObject* Pic = P->Ini()->FindSection(u"effect_{A}")->FindObject(u"pic");
  // The picture is copied and the reference rewritten to the copy, while the manager still finds
  // the entry by its original path.
  EXPECT_EQ(Pic->GetString(u"ImageName", u""), Copy);
  EXPECT_NE(P->ResourceManager->FindSource(Src + u"/fx/a.png"), nullptr);
  // Saved under a new name: the folder is copied and the transition's
  // references into it take the store form.
  Pic->SetString(u"ImageName", Tmp.Path() + u"/shows/b.resources/c/a.png");
  P->SetNewKivFn(Tmp.Path() + u"/shows/b.kiv");
  EXPECT_TRUE(FileExists(Tmp.Path() + u"/shows/b.resources/c/a.png"));
  // The part of the path up to b.resources is replaced by the store variable, and the rest,
  // c/a.png, stays.
  EXPECT_EQ(Pic->GetString(u"ImageName", u""), u"%store%/c/a.png");
}

}  // namespace
