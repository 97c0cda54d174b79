// The form dump of windowed processes without a window: its file is made
// anew and private, never through a link, and the dumps of processes that
// are gone are removed when a dump starts.
#include "app/windows/FormDump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "TempFolder.h"
#include "TreeSnapshot.h"
#include "base/Timers.h"

namespace {

// The id of a process that has ended (and been reaped).
pid_t FormDumpGonePid() {
  const pid_t Child = fork();
  if (Child == 0) _exit(0);
  int Status = 0;
  waitpid(Child, &Status, 0);
  return Child;
}

TEST(FormDump, TheDumpIsMadeAnewOverAPlantedLinkAndStaleDumpsGo) {
  TTempFolder Dir, Elsewhere;
  const std::string D = Dir.SysPath();
  std::ofstream(Elsewhere.SysPath() + "/victim") << "precious";
  const TTreeSnapshot Outside = SnapshotTree(Elsewhere.SysPath());
  const std::string Gone = std::to_string(FormDumpGonePid());
  const std::string Mine = "/forms-" + std::to_string(getpid()) + ".txt";
  for (const std::string& Name : {"/forms-" + Gone + ".txt", "/forms-" + Gone + ".txt.tmp", std::string("/forms-1.txt"),
                                  std::string("/forms-x.txt"), std::string("/other.txt")})
    std::ofstream(D + Name) << "left";
  ASSERT_EQ(symlink((Elsewhere.SysPath() + "/victim").c_str(), (D + Mine + ".tmp").c_str()), 0);
  const TTreeSnapshot Before = SnapshotTree(D);

  setenv("VC_FORM_DUMP", D.c_str(), 1);
  StartFormDump(nullptr);
  EXPECT_EQ(TreeChanges(Outside, SnapshotTree(Elsewhere.SysPath())), "");
  // No window is shown: the dump is there, empty, in place of the link;
  // the dumps of the process that is gone went, all else stays.
  TTreeSnapshot Want = Before;
  Want.erase("/forms-" + Gone + ".txt");
  Want.erase("/forms-" + Gone + ".txt.tmp");
  Want.erase(Mine + ".tmp");
  Want[Mine] = "file ";
  EXPECT_EQ(TreeChanges(Want, SnapshotTree(D)), "");
  struct stat St;
  ASSERT_EQ(lstat((D + Mine).c_str(), &St), 0);
  EXPECT_TRUE(S_ISREG(St.st_mode));
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  StopFormDump();
  unsetenv("VC_FORM_DUMP");
  EXPECT_FALSE(SnapshotTree(D).count(Mine));
  FinalizeTimers();
}

}  // namespace
