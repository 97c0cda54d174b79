#include "platform/linux/LinuxFolderMonitor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "StateWait.h"
#include "TempFolder.h"
#include "base/Application.h"
#include "base/UTF8.h"

namespace {

// A headless application whose posted items the test performs while it
// waits; every monitor of a test is stopped before the application goes.
struct FolderMonitorFixture : testing::Test {
  FolderMonitorFixture() {
    TRefObject::Free(App);
    CreateQzApplication();
  }
  ~FolderMonitorFixture() override {
    EXPECT_EQ(TFolderWatcher::Count(), 0);
    TRefObject::Free(App);
  }

  // Performs posted items until Done; past the hang guard fails.
  static testing::AssertionResult PumpUntil(const std::function<bool()>& Done) {
    App->ProcessMessages();
    return testwait::WaitFor("the notification", Done, [] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      App->ProcessMessages();
    });
  }
  // Performs posted items for Ms milliseconds: late notifications arrive.
  static void PumpFor(int Ms) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (std::chrono::steady_clock::now() < End) {
      App->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

// Counts the notifications of one monitor and where they ran.
struct TChangeCounter {
  int Calls = 0;
  bool AllOnMain = true;
  TRefObject* LastSender = nullptr;
  void Changed(TRefObject* Sender) {
    ++Calls;
    AllOnMain = AllOnMain && IsMainThread();
    LastSender = Sender;
  }
  TNotifyEvent Event() { return MakeMethod<&TChangeCounter::Changed>(this); }
};

TRef<TFolderChangeMonitor> FolderMonitorFor(TChangeCounter& Counter, int32_t Delay = 100) {
  auto M = TRef<TFolderChangeMonitor>::Adopt(ALLOCFOLDERCHANGEMONITOR(App));
  M->OnChange = Counter.Event();
  M->Delay = Delay;
  return M;
}

void WriteMonitoredFile(const std::string& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

// The delay of the monitors that count notifications exactly: the events of
// one step (a file opened, written and closed) fall into one burst even when
// the machine is busy.
constexpr int32_t CountingDelay = 300;
// Long enough for a notification that should not come to have come: the
// delay, the rescan and the post, with room for a busy machine.
constexpr int MonitorQuietMs = 3 * CountingDelay;

// A sub-folder made after the watch began is watched too: making a file in
// it, renaming and deleting that file give one notification each, on the
// main thread.
TEST_F(FolderMonitorFixture, ChangesInANewSubFolderNotifyOnceEach) {
  TTempFolder T;
  TChangeCounter C;
  auto M = FolderMonitorFor(C, CountingDelay);
  ASSERT_TRUE(M->StartWatch(T.Path(), WatchFlag(wf_SubTree)));
  EXPECT_TRUE(M->Watching());
  EXPECT_EQ(M->Folder(), T.Path());
  const std::string Sub = T.SysPath() + "/later/deeper";
  std::filesystem::create_directories(Sub);
  ASSERT_TRUE(PumpUntil([&] { return C.Calls >= 1; }));
  PumpFor(MonitorQuietMs);
  int Expected = C.Calls;
  const std::function<void()> Steps[] = {
      [&] { WriteMonitoredFile(Sub + "/a.txt", "first"); },
      [&] { std::rename((Sub + "/a.txt").c_str(), (Sub + "/b.txt").c_str()); },
      [&] { std::remove((Sub + "/b.txt").c_str()); },
  };
  for (const auto& Step : Steps) {
    Step();
    ++Expected;
    ASSERT_TRUE(PumpUntil([&] { return C.Calls >= Expected; })) << "no notification for step " << Expected;
    PumpFor(MonitorQuietMs);
    EXPECT_EQ(C.Calls, Expected);
  }
  EXPECT_TRUE(C.AllOnMain);
  EXPECT_EQ(C.LastSender, M.Get());
  M->StopWatch();
  EXPECT_FALSE(M->Watching());
  // Stopped: nothing more.
  WriteMonitoredFile(Sub + "/c.txt", "x");
  PumpFor(MonitorQuietMs);
  EXPECT_EQ(C.Calls, Expected);
}

// A monitor of the folder's own entries hears of what the rescan finds:
// entries made, renamed, resized or deleted (a sub-folder renamed too), not
// changes inside a sub-folder nor a sub-folder's new time.
TEST_F(FolderMonitorFixture, OwnEntryMonitorsHearOnlyRealDifferences) {
  TTempFolder T;
  std::filesystem::create_directories(T.SysPath() + "/sub");
  WriteMonitoredFile(T.SysPath() + "/keep.txt", "12345");
  TChangeCounter Own, Tree;
  auto MOwn = FolderMonitorFor(Own, CountingDelay);
  auto MTree = FolderMonitorFor(Tree, CountingDelay);
  ASSERT_TRUE(MOwn->StartWatch(T.Path(), 0));
  ASSERT_TRUE(MTree->StartWatch(T.Path(), WatchFlag(wf_SubTree)));
  // Each has a watcher of its own: the own-entry one watches the folder alone.
  EXPECT_NE(static_cast<TLinuxFolderMonitor*>(MOwn.Get())->Watcher(),
            static_cast<TLinuxFolderMonitor*>(MTree.Get())->Watcher());
  EXPECT_TRUE(static_cast<TLinuxFolderMonitor*>(MOwn.Get())->Watcher()->WorkerStarted());

  struct TStep {
    const char* What;
    std::function<void()> Do;
    bool OwnHears;
  };
  const std::string Root = T.SysPath();
  const TStep Steps[] = {
      {"file made in a sub-folder", [&] { WriteMonitoredFile(Root + "/sub/inner.txt", "x"); }, false},
      {"sub-folder's time set", [&] {
         const timespec Times[2] = {{1000000, 0}, {1000000, 0}};
         utimensat(AT_FDCWD, (Root + "/sub").c_str(), Times, 0);
       }, false},
      {"file made", [&] { WriteMonitoredFile(Root + "/new.txt", "y"); }, true},
      {"file grown", [&] { WriteMonitoredFile(Root + "/keep.txt", "123456"); }, true},
      {"sub-folder renamed", [&] { std::rename((Root + "/sub").c_str(), (Root + "/sub2").c_str()); }, true},
      {"file in the renamed sub-folder changed", [&] { WriteMonitoredFile(Root + "/sub2/inner.txt", "xy"); }, false},
      {"file deleted", [&] { std::remove((Root + "/new.txt").c_str()); }, true},
  };
  for (const TStep& S : Steps) {
    const int OwnBefore = Own.Calls, TreeBefore = Tree.Calls;
    S.Do();
    // The sub-tree monitor hears of every change; by then the rescan is asked for.
    ASSERT_TRUE(PumpUntil([&] { return Tree.Calls > TreeBefore; })) << S.What;
    if (S.OwnHears) {
      EXPECT_TRUE(PumpUntil([&] { return Own.Calls > OwnBefore; })) << S.What;
    }
    PumpFor(MonitorQuietMs);
    EXPECT_EQ(Own.Calls - OwnBefore, S.OwnHears ? 1 : 0) << S.What;
    EXPECT_EQ(Tree.Calls - TreeBefore, 1) << S.What;
  }
  EXPECT_TRUE(Own.AllOnMain);
  MOwn->StopWatch();
  MTree->StopWatch();
}

// Only an entry's attributes changed (here: it became read-only): monitors
// with wf_Attributes hear of it, the others do not.
TEST_F(FolderMonitorFixture, AttributeChangesReachOnlyMonitorsThatAsk) {
  TTempFolder T;
  const std::string File = T.SysPath() + "/clip.mp4";
  WriteMonitoredFile(File, "data");
  TChangeCounter Attr, Plain, Tree;
  auto MAttr = FolderMonitorFor(Attr);
  auto MPlain = FolderMonitorFor(Plain);
  auto MTree = FolderMonitorFor(Tree);
  ASSERT_TRUE(MAttr->StartWatch(T.Path(), WatchFlag(wf_Attributes)));
  ASSERT_TRUE(MPlain->StartWatch(T.Path(), 0));
  ASSERT_TRUE(MTree->StartWatch(T.Path(), WatchFlag(wf_SubTree)));
  chmod(File.c_str(), 0444);
  ASSERT_TRUE(PumpUntil([&] { return Attr.Calls == 1; }));
  PumpFor(MonitorQuietMs);
  EXPECT_EQ(Attr.Calls, 1);
  EXPECT_EQ(Plain.Calls, 0);
  EXPECT_EQ(Tree.Calls, 1);
  // A real change reaches both.
  WriteMonitoredFile(T.SysPath() + "/other.mp4", "x");
  ASSERT_TRUE(PumpUntil([&] { return Attr.Calls >= 2 && Plain.Calls >= 1; }));
  for (auto* M : {MAttr.Get(), MPlain.Get(), MTree.Get()}) M->StopWatch();
}

// Monitors of one folder share a watcher when their delays agree (anything
// below 100 ms counts as 100); the watcher lasts while one of them watches.
TEST_F(FolderMonitorFixture, MonitorsOfOneFolderShareAWatcher) {
  TTempFolder T;
  TChangeCounter A, B, Fast, Slow;
  auto MA = FolderMonitorFor(A);
  auto MB = FolderMonitorFor(B);
  auto MFast = FolderMonitorFor(Fast, 50);
  auto MSlow = FolderMonitorFor(Slow, 300);
  for (auto* M : {MA.Get(), MB.Get(), MFast.Get(), MSlow.Get()})
    ASSERT_TRUE(M->StartWatch(T.Path(), WatchFlag(wf_SubTree)));
  auto WatcherOf = [](const TRef<TFolderChangeMonitor>& M) {
    return static_cast<TLinuxFolderMonitor*>(M.Get())->Watcher();
  };
  EXPECT_EQ(WatcherOf(MA), WatcherOf(MB));
  EXPECT_EQ(WatcherOf(MA), WatcherOf(MFast));
  EXPECT_NE(WatcherOf(MA), WatcherOf(MSlow));
  EXPECT_EQ(WatcherOf(MA)->Delay(), 100);
  EXPECT_EQ(TFolderWatcher::Count(), 2);
  EXPECT_EQ(TFolderWatcher::Find(T.Path(), 20), WatcherOf(MA));
  EXPECT_EQ(TFolderWatcher::Find(T.Path() + u"/", 100), nullptr);
  EXPECT_NE(static_cast<TLinuxFolderMonitor*>(MA.Get())->Number(),
            static_cast<TLinuxFolderMonitor*>(MB.Get())->Number());
  // One stops: the others still hear.
  MA->StopWatch();
  EXPECT_EQ(TFolderWatcher::Count(), 2);
  std::filesystem::create_directory(T.SysPath() + "/x");
  ASSERT_TRUE(PumpUntil([&] { return B.Calls >= 1 && Fast.Calls >= 1 && Slow.Calls >= 1; }));
  EXPECT_EQ(A.Calls, 0);
  // A monitor stopped from inside another's notification is not called
  // (the newest monitor is called first); releasing a monitor stops it.
  struct TStopper {
    TFolderChangeMonitor* Target;
    int Calls = 0;
    void Changed(TRefObject*) {
      ++Calls;
      Target->StopWatch();
    }
  } Stopper{MB.Get()};
  MFast->OnChange = MakeMethod<&TStopper::Changed>(&Stopper);
  PumpFor(MonitorQuietMs);
  const int BBefore = B.Calls, SlowBefore = Slow.Calls;
  std::filesystem::create_directory(T.SysPath() + "/y");
  ASSERT_TRUE(PumpUntil([&] { return Stopper.Calls >= 1 && Slow.Calls > SlowBefore; }));
  PumpFor(MonitorQuietMs);
  EXPECT_EQ(B.Calls, BBefore);
  EXPECT_FALSE(MB->Watching());
  MB.Reset();
  MFast->StopWatch();
  EXPECT_EQ(TFolderWatcher::Count(), 1);
  MSlow.Reset();
  EXPECT_EQ(TFolderWatcher::Count(), 0);
}

// A folder that cannot be watched: false, not watching, yet attached to its
// watcher until stopped. The stub never watches.
TEST_F(FolderMonitorFixture, MissingFoldersAreNotWatched) {
  TTempFolder T;
  TChangeCounter C;
  auto M = FolderMonitorFor(C);
  EXPECT_FALSE(M->StartWatch(T / u"missing", 0));
  EXPECT_FALSE(M->Watching());
  auto* W = static_cast<TLinuxFolderMonitor*>(M.Get())->Watcher();
  ASSERT_NE(W, nullptr);
  EXPECT_FALSE(W->Watching());
  EXPECT_FALSE(W->WorkerStarted());
  EXPECT_FALSE(M->StartWatch(u"", WatchFlag(wf_SubTree)));
  // A watched folder that goes away is a change, and the end of the watch.
  const std::string Gone = T.SysPath() + "/gone";
  std::filesystem::create_directories(Gone + "/inner");
  ASSERT_TRUE(M->StartWatch(SysPathToString(Gone), WatchFlag(wf_SubTree)));
  W = static_cast<TLinuxFolderMonitor*>(M.Get())->Watcher();
  std::filesystem::remove_all(Gone);
  EXPECT_TRUE(PumpUntil([&] { return C.Calls >= 1 && !W->Watching(); }));
  M->StopWatch();
  EXPECT_EQ(TFolderWatcher::Count(), 0);
  auto Stub = TRef<TFolderChangeMonitor>::Adopt(AllocFolderMonitorStub(App));
  EXPECT_FALSE(Stub->StartWatch(T.Path(), 0));
  EXPECT_FALSE(Stub->Watching());
  EXPECT_EQ(Stub->Delay, 100);
}

// The rescan compares the folder's entries position by position with the
// snapshot: what it reports for each kind of change.
TEST_F(FolderMonitorFixture, RescanReportsWhatChangedInTheFolder) {
  TTempFolder T;
  const std::string Root = T.SysPath();
  WriteMonitoredFile(Root + "/a.txt", "aaa");
  std::filesystem::create_directories(Root + "/dir");
  auto W = TRef<TFolderWatcher>::Adopt(new TFolderWatcher(T.Path(), 0));
  ASSERT_TRUE(W->Watching());
  EXPECT_EQ(W->Delay(), 100);
  EXPECT_TRUE(W->Scan());  // the first look: all is new
  EXPECT_EQ(W->ChangeFlags(), FolderChange(fcf_Files));
  const TFolderChangeFlagSet Files = FolderChange(fcf_Files), Attr = FolderChange(fcf_Attr);
  const struct {
    const char* What;
    std::function<void()> Do;
    TFolderChangeFlagSet Flags;
  } Cases[] = {
      {"nothing", [] {}, 0},
      {"size", [&] { WriteMonitoredFile(Root + "/a.txt", "aaaa"); }, Files},
      {"time", [&] {
         const timespec Times[2] = {{5000, 0}, {5000, 0}};
         utimensat(AT_FDCWD, (Root + "/a.txt").c_str(), Times, 0);
       }, Files},
      {"read-only", [&] { chmod((Root + "/a.txt").c_str(), 0444); }, Attr},
      {"folder's content and time", [&] {
         WriteMonitoredFile(Root + "/dir/in", "x");
         const timespec Times[2] = {{7000, 0}, {7000, 0}};
         utimensat(AT_FDCWD, (Root + "/dir").c_str(), Times, 0);
       }, 0},
      {"new entry", [&] { WriteMonitoredFile(Root + "/b.txt", ""); }, Files},
      {"entry gone", [&] { std::remove((Root + "/b.txt").c_str()); }, Files},
      {"folder renamed", [&] { std::rename((Root + "/dir").c_str(), (Root + "/dir2").c_str()); }, Files},
  };
  for (const auto& C : Cases) {
    C.Do();
    EXPECT_EQ(W->Scan(), C.Flags != 0) << C.What;
    EXPECT_EQ(W->ChangeFlags(), C.Flags) << C.What;
  }
  // Every folder of the tree is watched, and only those that are there.
  std::filesystem::create_directories(Root + "/dir2/x/y");
  std::filesystem::create_directories(Root + "/z");
  EXPECT_EQ(W->RescanTree(), 5);
  std::filesystem::remove_all(Root + "/dir2/x");
  EXPECT_EQ(W->RescanTree(), 3);
  W->StopWatch();
  EXPECT_FALSE(W->Watching());
  EXPECT_EQ(W->RescanTree(), 0);
}

// A folder watched for its own entries gets a watch of its own alone, even
// with folders below it (a watch of "/" must not walk the file system), and
// folders made in it later are not watched either; sub-tree monitors of the
// same folder have a watcher of their own.
TEST_F(FolderMonitorFixture, OwnEntryMonitorsWatchTheFolderAlone) {
  TTempFolder T;
  const std::string Root = T.SysPath();
  std::filesystem::create_directories(Root + "/a/b/c");
  TChangeCounter Own, Tree;
  auto MOwn = FolderMonitorFor(Own);
  auto MTree = FolderMonitorFor(Tree);
  ASSERT_TRUE(MOwn->StartWatch(T.Path(), 0));
  ASSERT_TRUE(MTree->StartWatch(T.Path(), WatchFlag(wf_SubTree)));
  TFolderWatcher* WOwn = static_cast<TLinuxFolderMonitor*>(MOwn.Get())->Watcher();
  TFolderWatcher* WTree = static_cast<TLinuxFolderMonitor*>(MTree.Get())->Watcher();
  ASSERT_NE(WOwn, WTree);
  EXPECT_FALSE(WOwn->SubTree());
  EXPECT_TRUE(WTree->SubTree());
  EXPECT_EQ(TFolderWatcher::Find(T.Path(), 100, false), WOwn);
  EXPECT_EQ(TFolderWatcher::Find(T.Path(), 100, true), WTree);
  EXPECT_EQ(WOwn->RescanTree(), 1);
  EXPECT_EQ(WTree->RescanTree(), 4);
  // A new folder is an entry of the folder: both hear it; only the sub-tree
  // watcher watches inside it.
  std::filesystem::create_directory(Root + "/d");
  ASSERT_TRUE(PumpUntil([&] { return Own.Calls >= 1 && Tree.Calls >= 1; }));
  EXPECT_EQ(WOwn->RescanTree(), 1);
  EXPECT_EQ(WTree->RescanTree(), 5);
  MOwn->StopWatch();
  MTree->StopWatch();
  EXPECT_EQ(TFolderWatcher::Count(), 0);
}

// A watch starts without reading the folder (the first rescan takes the
// snapshot): changes made at once in a large folder come out once each and
// of the right kind (an attribute change only to the monitor that asks for
// attributes), and later ones are the rescans' again.
TEST_F(FolderMonitorFixture, ChangesBeforeTheFirstSnapshotComeOutOnce) {
  TTempFolder T;
  const std::string Root = T.SysPath();
  for (int I = 0; I < 3000; ++I) WriteMonitoredFile(Root + "/f" + std::to_string(I) + ".txt", "x");
  {
    TChangeCounter Attr, Plain;
    auto MAttr = FolderMonitorFor(Attr, CountingDelay);
    auto MPlain = FolderMonitorFor(Plain, CountingDelay);
    ASSERT_TRUE(MAttr->StartWatch(T.Path(), WatchFlag(wf_Attributes)));
    ASSERT_TRUE(MPlain->StartWatch(T.Path(), 0));
    chmod((Root + "/f2999.txt").c_str(), 0444);
    ASSERT_TRUE(PumpUntil([&] { return Attr.Calls >= 1; }));
    PumpFor(MonitorQuietMs);
    EXPECT_EQ(Attr.Calls, 1);
    EXPECT_EQ(Plain.Calls, 0);
    MAttr->StopWatch();
    MPlain->StopWatch();
  }
  for (const char* What : {"made", "grown"}) {
    SCOPED_TRACE(What);
    TChangeCounter Plain;
    auto M = FolderMonitorFor(Plain, CountingDelay);
    ASSERT_TRUE(M->StartWatch(T.Path(), 0));
    if (std::string(What) == "made")
      WriteMonitoredFile(Root + "/new.txt", "y");
    else
      WriteMonitoredFile(Root + "/f0.txt", "longer");
    ASSERT_TRUE(PumpUntil([&] { return Plain.Calls >= 1; }));
    PumpFor(MonitorQuietMs);
    EXPECT_EQ(Plain.Calls, 1);
    // Later changes are the rescans' again.
    std::remove((Root + "/new.txt").c_str());
    if (std::string(What) == "made") {
      ASSERT_TRUE(PumpUntil([&] { return Plain.Calls >= 2; }));
      PumpFor(MonitorQuietMs);
      EXPECT_EQ(Plain.Calls, 2);
    }
    M->StopWatch();
  }
}

}  // namespace
