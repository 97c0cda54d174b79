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
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "project/edit/KivRecoveryProject.h"

namespace {

uint32_t RecoveryTestNow = 1000;
uint32_t RecoveryTestClock() { return RecoveryTestNow; }

std::string RecoveryFileText(const String& Path) {
  std::ifstream F(StringToSysPath(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// The engine settings in a scratch data folder and a clock the test moves.
class RecoveryTest : public testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    RecoveryClock = &RecoveryTestClock;
    RecoveryTestNow = 1000;
    Prog(TResumeProc())->CurrentProjectFile = u"/shows/a.kiv";
  }
  void TearDown() override {
    RecoveryClock = SavedClock;
    FreeKivProgram();
  }
  uint32_t (*SavedClock)() = RecoveryClock;
  TTempFolder Tmp;
};

TEST_F(RecoveryTest, OffWritesNothingEvenWhenForced) {
  Prog(TResumeProc())->SetBool(u":Main:sav_autorecovery:1", false);
  TRef<TKivRecoveryProject> R = MakeRef<TKivRecoveryProject>();
  TRef<TIniFile> Ini = IniFromText("[Main]\nx=1\n");
  R->SaveRecoveryProject(Ini.Get(), true);
  EXPECT_FALSE(FileExists(R->RecoveryFile));
  EXPECT_FALSE(R->IsLocked());
}

TEST_F(RecoveryTest, SavesWhenDueOrForcedAndLeavesNoTail) {
  TRef<TKivRecoveryProject> R = MakeRef<TKivRecoveryProject>();
  EXPECT_EQ(R->RecoveryFolder, Prog(TResumeProc())->VersionedFolder + u"/RecoveredProjects");
  EXPECT_TRUE(IsGUIDText(R->RecoveryFile.substr(R->RecoveryFolder.size() + 1, 38)));
  EXPECT_EQ(R->RecoveryFile.substr(R->RecoveryFile.size() - 4), u".kiv");
  TRef<TIniFile> Ini = IniFromText("[Main]\nlong=" + std::string(200, 'x') + "\n");
  // The first unforced save starts the seven minutes.
  R->SaveRecoveryProject(Ini.Get(), false);
  EXPECT_FALSE(FileExists(R->RecoveryFile));
  RecoveryTestNow += RecoverySaveInterval;
  R->SaveRecoveryProject(Ini.Get(), false);
  EXPECT_FALSE(FileExists(R->RecoveryFile));
  RecoveryTestNow += 1;
  R->SaveRecoveryProject(Ini.Get(), false);
  ASSERT_TRUE(FileExists(R->RecoveryFile));
  const std::string Long = RecoveryFileText(R->RecoveryFile);
  EXPECT_EQ(Long.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(Long.find("[RecoveryData]\r\nIsRecoveredProject=1\r\nOriginalFN=/shows/a.kiv\r\n"), std::string::npos) << Long;
  // Ten seconds later nothing; a forced save writes at once, shorter, with no tail.
  TRef<TIniFile> Short = IniFromText("[Main]\nshort=1\n");
  RecoveryTestNow += 10000;
  R->SaveRecoveryProject(Short.Get(), false);
  EXPECT_EQ(RecoveryFileText(R->RecoveryFile), Long);
  R->SaveRecoveryProject(Short.Get(), true);
  const std::string Text = RecoveryFileText(R->RecoveryFile);
  EXPECT_LT(Text.size(), Long.size());
  TRef<TIniFile> Back = IniFromBytes(Data2ByteString(Text));
  ASSERT_TRUE(Back);
  EXPECT_EQ(Back->ReadString(u"Main", u"short", u""), u"1");
  EXPECT_EQ(Back->ReadString(u"Main", u"long", u""), u"");
  EXPECT_TRUE(Back->ReadBool(u"RecoveryData", u"IsRecoveredProject", false));
  // The copy goes with the object.
  const String File = R->RecoveryFile;
  R = nullptr;
  EXPECT_FALSE(FileExists(File));
}

// A save that fails part-way (here the writer refuses a value with a line
// break after some hundred kilobytes went out) leaves the previous copy
// whole and still held, and no partial file that could be offered; a
// partial file left by a process that died is never offered either.
TEST_F(RecoveryTest, AFailedSaveLeavesThePreviousCopyWhole) {
  TRef<TKivRecoveryProject> R = MakeRef<TKivRecoveryProject>();
  TRef<TIniFile> Good = IniFromText("[Main]\nkept=" + std::string(300, 'k') + "\n");
  R->SaveRecoveryProject(Good.Get(), true);
  const std::string Before = RecoveryFileText(R->RecoveryFile);
  ASSERT_NE(Before.find("kept=kkk"), std::string::npos);
  TRef<TIniFile> Bad = IniFromText("[Main]\nbig=" + std::string(300000, 'b') + "\n");
  Bad->WriteString(u"Later", u"broken", u"one\ntwo");
  R->SaveRecoveryProject(Bad.Get(), true);
  EXPECT_EQ(RecoveryFileText(R->RecoveryFile), Before);
  EXPECT_FALSE(FileExists(R->RecoveryFile + u".part"));
  EXPECT_EQ(R->FindFirstRecoveredProject(), u"") << "the copy is still held";
  // The next good save replaces it, still held.
  TRef<TIniFile> Next = IniFromText("[Main]\nnext=1\n");
  R->SaveRecoveryProject(Next.Get(), true);
  EXPECT_NE(RecoveryFileText(R->RecoveryFile).find("next=1"), std::string::npos);
  EXPECT_EQ(R->FindFirstRecoveredProject(), u"");
  std::ofstream(StringToSysPath(R->RecoveryFolder + u"/{00000000-0000-0000-0000-000000000003}.kiv.part")) << "[Ma";
  EXPECT_EQ(R->FindFirstRecoveredProject(), u"");
}

TEST_F(RecoveryTest, ACopyHeldByARunningProcessIsNotOrphaned) {
  TRef<TKivRecoveryProject> R = MakeRef<TKivRecoveryProject>();
  EXPECT_EQ(R->FindFirstRecoveredProject(), u"");
  TRef<TStringList> None = TRef<TStringList>::Adopt(R->GetListOfRecoveredProjects());
  EXPECT_EQ(None->GetCount(), 0);
  ASSERT_TRUE(ForceCreateFolder(R->RecoveryFolder));
  const String Held = R->RecoveryFolder + u"/{00000000-0000-0000-0000-000000000001}.kiv";
  const String Orphan = R->RecoveryFolder + u"/{00000000-0000-0000-0000-000000000002}.kiv";
  std::ofstream(StringToSysPath(Held)) << "held";
  std::ofstream(StringToSysPath(Orphan)) << "orphan";
  // A second process holds the first copy as a running editor does.
  const std::string HeldPath = StringToSysPath(Held);
  int Ready[2], Done[2];
  ASSERT_EQ(pipe(Ready), 0);
  ASSERT_EQ(pipe(Done), 0);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // Only plain system calls after fork: the lock a running editor takes.
    close(Ready[0]);
    close(Done[1]);
    const int Fd = open(HeldPath.c_str(), O_RDWR);
    const char Ok = Fd >= 0 && flock(Fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
    (void)!write(Ready[1], &Ok, 1);
    char C;
    (void)!read(Done[0], &C, 1);
    _exit(0);
  }
  close(Ready[1]);
  close(Done[0]);
  char Ok = 0;
  ASSERT_EQ(read(Ready[0], &Ok, 1), 1);
  EXPECT_EQ(Ok, '1');
  TRef<TStringList> Both = TRef<TStringList>::Adopt(R->GetListOfRecoveredProjects());
  EXPECT_EQ(Both->GetCount(), 2);
  // Whatever order the folder lists them in, the held copy is never answered.
  EXPECT_EQ(R->FindFirstRecoveredProject(), Orphan);
  EXPECT_FALSE(R->Lock(Held));
  close(Done[1]);
  int Status = 0;
  waitpid(Child, &Status, 0);
  close(Ready[0]);
  // Once that process ended the copy is an orphan too.
  std::ofstream(StringToSysPath(Orphan), std::ios::trunc);
  FileDelete(Orphan);
  EXPECT_EQ(R->FindFirstRecoveredProject(), Held);
}

}  // namespace
