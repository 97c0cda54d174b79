#include "files/TempFolders.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "TempFolder.h"
#include "TestPaths.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Another process of the program holding one temporary folder until Stop.
class THolderProcess {
public:
  explicit THolderProcess(const std::string& Base) {
    // Close-on-exec, so that no other child inherits the pipe ends and keeps
    // them open; the dup2 below gives this child its own, inheritable copies.
    int In[2], Out[2];
    if (pipe2(In, O_CLOEXEC) != 0 || pipe2(Out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t Fa;
    posix_spawn_file_actions_init(&Fa);
    posix_spawn_file_actions_adddup2(&Fa, In[0], 0);
    posix_spawn_file_actions_adddup2(&Fa, Out[1], 1);
    posix_spawn_file_actions_addclose(&Fa, In[1]);
    posix_spawn_file_actions_addclose(&Fa, Out[0]);
    std::string Exe = TestProgramPath("temp_lock_helper");
    char* Argv[] = {Exe.data(), const_cast<char*>(Base.c_str()), nullptr};
    if (posix_spawn(&FPid, Exe.c_str(), &Fa, nullptr, Argv, environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&Fa);
    close(In[0]);
    close(Out[1]);
    FStdin = In[1];
    char C;
    while (read(Out[0], &C, 1) == 1 && C != '\n') Path += C;
    close(Out[0]);
  }
  ~THolderProcess() { Kill(); }
  // Ends the process without any clean-up of its own.
  void Kill() {
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
      FPid = -1;
    }
    if (FStdin >= 0) close(FStdin);
    FStdin = -1;
  }
  std::string Path;  // the folder it holds

private:
  pid_t FPid = -1;
  int FStdin = -1;
};

class TempFolders : public testing::Test {
protected:
  void SetUp() override {
    ReleaseAllTempDirs();
    SetTempRootBase(Scratch.Path());
  }
  void TearDown() override {
    ReleaseAllTempDirs();
    SetTempRootBase(String());
    VendorTempName = u"NORVANE_TEMP_ROOT1";
  }
  std::string RootSys() const { return Scratch.SysPath() + "/NORVANE_TEMP_ROOT1"; }
  TTempFolder Scratch;
};

bool Exists(const std::string& P) {
  struct stat St;
  return lstat(P.c_str(), &St) == 0;
}

}  // namespace

TEST_F(TempFolders, NamesLockFilesAndRelease) {
  const String A = AllocTempDir(true, true);
  const String Root = SysPathToString(RootSys()) + u"/";
  EXPECT_EQ(GetTempRoot(), Root);
  ASSERT_EQ(A.substr(0, Root.size()), Root);
  const std::string Name = StringToSysPath(A.substr(Root.size()));
  EXPECT_TRUE(std::regex_match(Name, std::regex(R"(\[[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\]/)")))
      << Name;
  const String B = AllocTempDir(false, false);
  EXPECT_TRUE(std::regex_match(StringToSysPath(B.substr(Root.size())),
                               std::regex(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})")));
  EXPECT_TRUE(FolderExists(A));
  EXPECT_TRUE(FileExists(RemovePathDelimiter(A) + u".lock"));
  struct stat St;
  ASSERT_EQ(stat(StringToSysPath(A).c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);

  // Released under another letter case: the folder as created goes (the
  // scratch path has letters of both cases, so the upper-cased form names
  // nothing on disk).
  EXPECT_TRUE(ReleaseTempDir(WideUpperCase(A)));
  EXPECT_FALSE(FolderExists(A));
  EXPECT_FALSE(FileExists(RemovePathDelimiter(A) + u".lock"));
  EXPECT_FALSE(ReleaseTempDir(A));
  EXPECT_TRUE(ReleaseTempDir(B + u"/"));
  EXPECT_FALSE(ReleaseTempDir(u"/not/handed/out"));
}

TEST_F(TempFolders, CleanupRemovesDeadEntriesAndSparesLiveOnes) {
  // A live process holds one folder; a crashed one left another behind.
  THolderProcess Live(Scratch.SysPath());
  ASSERT_FALSE(Live.Path.empty());
  ASSERT_TRUE(Exists(Live.Path));
  const std::string Dead = RootSys() + "/[DEAD]";
  fs::create_directories(Dead + "/sub");
  std::ofstream(Dead + "/sub/f.txt") << "x";
  std::ofstream(Dead + ".lock");
  const std::string Orphan = RootSys() + "/[ORPHAN].lock";  // no folder
  std::ofstream(Orphan).put('\0');
  const std::string Unlocked = RootSys() + "/[NOLOCK]";  // no lock file: not ours to judge
  fs::create_directories(Unlocked);

  (void)AllocTempDir(true, true);  // first use cleans up
  EXPECT_TRUE(Exists(Live.Path));
  EXPECT_TRUE(Exists(Live.Path + ".lock"));
  EXPECT_FALSE(Exists(Dead));
  EXPECT_FALSE(Exists(Dead + ".lock"));
  EXPECT_FALSE(Exists(Orphan));
  EXPECT_TRUE(Exists(Unlocked));

  // The holder dies without cleaning up: the next process's first use removes
  // what it left.
  Live.Kill();
  ASSERT_TRUE(Exists(Live.Path));
  ReleaseAllTempDirs();
  (void)AllocTempDir(true, true);
  EXPECT_FALSE(Exists(Live.Path));
  EXPECT_FALSE(Exists(Live.Path + ".lock"));
}

TEST_F(TempFolders, TwoLiveProcessesKeepEachOthersFolders) {
  THolderProcess First(Scratch.SysPath());
  THolderProcess Second(Scratch.SysPath());
  ASSERT_FALSE(First.Path.empty());
  ASSERT_FALSE(Second.Path.empty());
  EXPECT_NE(First.Path, Second.Path);
  EXPECT_TRUE(Exists(First.Path));
  EXPECT_TRUE(Exists(First.Path + ".lock"));
}

TEST_F(TempFolders, WithoutVendorNameNoLocksAndNoCleanup) {
  VendorTempName.clear();
  const std::string Stale = Scratch.SysPath() + "/x.lock";
  std::ofstream(Stale).put('1');
  const String A = AllocTempDir(false, true);
  EXPECT_EQ(ExtractFilePath(A, false), Scratch.Path());
  EXPECT_FALSE(FileExists(A + u".lock"));
  EXPECT_TRUE(Exists(Stale));
  EXPECT_TRUE(ReleaseTempDir(A));
  EXPECT_FALSE(FolderExists(A));
}

TEST_F(TempFolders, SharedBaseGetsAPrivateRoot) {
  const std::string Shared = Scratch.SysPath() + "/shared";
  fs::create_directory(Shared);
  chmod(Shared.c_str(), 01777);
  ReleaseAllTempDirs();
  SetTempRootBase(SysPathToString(Shared));
  const String A = AllocTempDir(true, true);
  const std::string Root = Shared + "/NORVANE_TEMP_ROOT1-" + std::to_string(getuid());
  EXPECT_EQ(StringToSysPath(GetTempRoot()), Root + "/");
  struct stat St;
  ASSERT_EQ(lstat(Root.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);
  EXPECT_TRUE(FolderExists(A));
}

TEST_F(TempFolders, FolderThatCannotBeMadeRaisesInsteadOfLooping) {
  // A root so deep that no folder name fits below it (also for root users).
  std::string Deep = Scratch.SysPath();
  while (Deep.size() < 4050) Deep += "/" + std::string(200, 'd');
  Deep.resize(4050);
  if (Deep.back() == '/') Deep.back() = 'e';
  ReleaseAllTempDirs();
  SetTempRootBase(SysPathToString(Deep));
  EXPECT_THROW((void)AllocTempDir(true, true), ETempFolderError);
}
