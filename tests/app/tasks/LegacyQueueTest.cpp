// The older converter queue: its paths, words, adding and deleting tasks,
// the watch over its tasks folder and the monitor of "converted.log".
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "StateWait.h"
#include "TaskTestTools.h"
#include "app/core/MarkerFile.h"
#include "app/tasks/ConvertMonitor.h"
#include "app/tasks/ConvertUtils.h"
#include "app/tasks/LegacyTask.h"
#include "app/tasks/LegacyTaskData.h"
#include "app/tasks/TaskMonitor.h"
#include "base/Application.h"
#include "base/Events.h"
#include "base/StringList.h"
#include "files/FileStream.h"

namespace {

namespace fs = std::filesystem;

// Points the queue at a scratch data folder for one test.
class LegacyQueueFolder {
public:
  // The data folder is set through a static call and would outlast this object, so the destructor
  // sets it again. Tmp exists during both bodies, as members are built before the constructor's
  // body and destroyed after the destructor's.
  LegacyQueueFolder() { qzConvertUtils::SetConvertDataFolder(Tmp.Path()); }
  ~LegacyQueueFolder() { qzConvertUtils::SetConvertDataFolder(String()); }
  std::string Tasks() const { return S(qzConvertUtils::GetConvertPath(qzConvertUtils::cf_TasksFolder)); }
  // With the error code overload a missing tasks folder gives an empty list instead of an
  // exception. The order of a directory listing is unspecified, so callers must find a task by its
  // content, not its position.
  std::vector<std::string> TaskFolders() const {
    std::vector<std::string> R;
    std::error_code Ec;
    for (auto& E : fs::directory_iterator(Tasks(), Ec)) R.push_back(E.path().string());
    return R;
  }
  TTempFolder Tmp;
};

TEST(LegacyQueuePaths, FollowTheDataFolderAndItsSettings) {
  LegacyQueueFolder Q;
  const std::string Root = Q.Tmp.SysPath() + "/";
  EXPECT_EQ(S(qzConvertUtils::GetConvertPath(qzConvertUtils::cf_KivAppData)), Root);
  EXPECT_EQ(S(qzConvertUtils::GetConvertPath(qzConvertUtils::cf_VideoAppData)), Root + "Reelmill/");
  EXPECT_EQ(S(qzConvertUtils::GetConvertPath(qzConvertUtils::cf_TasksFolder)), Root + "Reelmill/Tasks/");
  EXPECT_EQ(S(qzConvertUtils::GetConvertPath(qzConvertUtils::cf_ConverterLog)), Root + "Reelmill/converted.log");

  // A relative Config lands below the data folder, an absolute one stands as it is, and an empty
  // one falls back to the data folder. Backslashes become slashes and the result ends with one:
  // "queue\root" gives Root + "queue/root/".
  struct {
    std::string Config, Want;
  } Cases[] = {
      {"queue\\root", Root + "queue/root/"},
      {"%LOCALAPPDATA%\\Norvane\\", Root + "%LOCALAPPDATA%/Norvane/"},  // nothing is expanded
      {"/abs/q", "/abs/q/"},
      {"", Root},
  };
  for (const auto& C : Cases) {
    WriteText(Root + "MAIN/Settings.ini", IniText({"[Params]", "Config=" + C.Config}));
    // The folder is set again after each rewrite of the settings, so this does not show whether an
    // edit alone would be noticed.
    qzConvertUtils::SetConvertDataFolder(Q.Tmp.Path());
    EXPECT_EQ(S(qzConvertUtils::GetConvertPath(qzConvertUtils::cf_KivAppData)), C.Want) << C.Config;
    EXPECT_EQ(S(qzConvertUtils::GetConvertPath(qzConvertUtils::cf_TasksFolder)), C.Want + "Reelmill/Tasks/") << C.Config;
  }
}

TEST(LegacyQueueWords, IndexesOutOfRangeGiveWordZero) {
  EXPECT_EQ(qzConvertUtils::GetStates(3), u"Complete");
  EXPECT_EQ(qzConvertUtils::GetStates(9), u"Pending");
  EXPECT_EQ(qzConvertUtils::GetStates(-1), u"Pending");
  EXPECT_EQ(qzConvertUtils::GetInterlaces(3), u"FieldB");
  EXPECT_EQ(qzConvertUtils::GetQualitys(2), u"High");
  // There are three qualities, 0 to 2, so 3 is already out of range here, while it is still a
  // valid state above.
  EXPECT_EQ(qzConvertUtils::GetQualitys(3), u"Low");
  EXPECT_EQ(qzConvertUtils::GetSaveDialogFilter(), u"AVI video file|*.avi");
  // Both sides are cut to 60 characters, which ends the comparison inside the pattern list, just
  // after "*.avi;*.". The patterns beyond that are not checked.
  EXPECT_EQ(qzConvertUtils::GetOpenDialogFilter().substr(0, 60),
            String(u"All video files (*.avi, *.mov, *.mp4, *.mpg, e.t.c)|*.avi;*.mp").substr(0, 60));
}

TEST(LegacyQueueList, SlotsGrowToEightThenDouble) {
  qzConvertUtils::TTaskList L;
  // Indexes 0 to 8 are handed out in order. The ninth does not fit into eight slots, so the
  // storage doubles to 16; Items.size() is therefore the capacity and not the number in use.
  for (int I = 0; I < 9; ++I) EXPECT_EQ(qzConvertUtils::AllocTaskItem(L), I);
  EXPECT_EQ(L.Items.size(), 16u);
  // A count larger than the array is cut to its size: 5 asked, 3 given.
  EXPECT_EQ(qzConvertUtils::TaskList(qzConvertUtils::TTaskArray(3), 5).Count, 3);
}

TEST(LegacyQueueAdd, AddsSourcesOnceAndRequeuesVanishedOutputs) {
  LegacyQueueFolder Q;
  TFakeClips Clips;
  const std::string A = Q.Tmp.SysPath() + "/a.mp4", B = Q.Tmp.SysPath() + "/b.mp4";
  WriteText(A, "clip");
  WriteText(B, "clip");
  Clips.Add(A, 320, 240, 2000);
  Clips.Add(B, 64, 36, 500);
  auto In = MakeRef<TStringList>();
  auto Out = MakeRef<TStringList>();
  In->Add(U(A));
  Out->Add(U(Q.Tmp.SysPath() + "/a-out.avi"));
  In->Add(U(B));
  Out->Add(String());
  In->Add(U(Q.Tmp.SysPath() + "/A.MP4"));  // queued already, ignoring case
  Out->Add(u"x");
  In->Add(U(Q.Tmp.SysPath() + "/missing.mp4"));
  Out->Add(u"y");
  // The output list is also a result. Row 0 keeps its name, while the rows that add nothing, the
  // duplicate and the missing file, have their "x" and "y" blanked. The return value counts the
  // two sources added.
  EXPECT_EQ(qzConvertUtils::AddTaskListEx(In.Get(), Out.Get(), true), 2);
  EXPECT_EQ(Out->GetString(0), U(Q.Tmp.SysPath() + "/a-out.avi"));
  EXPECT_EQ(Out->GetString(2), u"");
  EXPECT_EQ(Out->GetString(3), u"");
  ASSERT_EQ(Q.TaskFolders().size(), 2u);

  // A bare pointer into Tasks, which holds the references. Growing the vector moves those
  // references but not the tasks, so the pointer stays valid.
  qzTaskMonitor::TTask* TaskOfA = nullptr;
  std::vector<TRef<qzTaskMonitor::TTask>> Tasks;
  for (const std::string& F : Q.TaskFolders()) {
    Tasks.push_back(TRef<qzTaskMonitor::TTask>::Adopt(new qzTaskMonitor::TTask(nullptr, 0, U(F))));
    ASSERT_TRUE(Tasks.back()->Update(100));
    if (Tasks.back()->ReadStr("in") == A) TaskOfA = Tasks.back().Get();
  }
  ASSERT_TRUE(TaskOfA);
  EXPECT_EQ(TaskOfA->ReadStr("out"), Q.Tmp.SysPath() + "/a-out.avi");
  // The call above passed true and the new task starts paused; the later call for the same source
  // passes false and leaves it pending.
  EXPECT_EQ(TaskOfA->ReadInt("state"), qzConvertUtils::TaskStatePaused);
  EXPECT_EQ(TaskOfA->ReadInt("cx"), 320);
  EXPECT_EQ(TaskOfA->ReadInt("cy"), 240);
  EXPECT_EQ(TaskOfA->ReadInt("frames"), 2000);
  EXPECT_EQ(TaskOfA->ReadInt("len"), 2000);
  EXPECT_EQ(TaskOfA->ReadStr("mindec"), "");
  for (auto& T : Tasks) {
    if (T.Get() != TaskOfA) {
      // The source queued with an empty output gets a name derived from its own, beside it: b.mp4
      // gives b.converted.avi.
      EXPECT_EQ(T->ReadStr("out"), Q.Tmp.SysPath() + "/b.converted.avi");
    }
  }

  // Converted, then its output deleted: queued again as pending.
  ASSERT_TRUE(TaskOfA->Open(100));
  // The test never creates a-out.avi, so marking the record complete is enough to make its output
  // count as vanished.
  TaskOfA->WriteInt("state", qzConvertUtils::TaskStateComplete);
  TaskOfA->Commit();
  auto Again = MakeRef<TStringList>();
  Again->Add(U(A));
  // A requeued task counts in the result like an added one, yet reuses its folder: the number of
  // folders stays at two.
  EXPECT_EQ(qzConvertUtils::AddTaskList(Again.Get(), false), 1);
  ASSERT_TRUE(TaskOfA->Update(100));
  EXPECT_EQ(TaskOfA->ReadInt("state"), qzConvertUtils::TaskStatePending);
  EXPECT_EQ(Q.TaskFolders().size(), 2u);
}

TEST(LegacyQueueAdd, SourceWithoutRateIsMarkedAndUnreadableSourceAddsNothing) {
  LegacyQueueFolder Q;
  TFakeClips Clips;
  const std::string A = Q.Tmp.SysPath() + "/still.mp4";
  WriteText(A, "clip");
  Clips.Add(A, 10, 10, 0);
  String Folder;
  ASSERT_TRUE(qzConvertUtils::AddTask(Folder, qzConvertUtils::GetConvertPath(qzConvertUtils::cf_TasksFolder), U(A), u"", false));
  auto T = TRef<qzTaskMonitor::TTask>::Adopt(new qzTaskMonitor::TTask(nullptr, 0, Folder));
  ASSERT_TRUE(T->Update(100));
  EXPECT_EQ(T->ReadStr("frames"), "0");

  // A clip the probe cannot read: no folder is left behind.
  const std::string Bad = Q.Tmp.SysPath() + "/bad.mp4";
  WriteText(Bad, "not a clip");
  EXPECT_FALSE(qzConvertUtils::AddTask(Folder, qzConvertUtils::GetConvertPath(qzConvertUtils::cf_TasksFolder), U(Bad), u"", false));
  // Folder still held the first task's path before this call, so an empty value shows that a
  // failed add clears it.
  EXPECT_TRUE(Folder.empty());
  EXPECT_EQ(Q.TaskFolders().size(), 1u);
}

TEST(LegacyQueueDelete, RemovesFoldersButNotWhatLinksInsidePointTo) {
  LegacyQueueFolder Q;
  const std::string Outside = Q.Tmp.SysPath() + "/keep";
  WriteText(Outside + "/precious.txt", "data");
  std::vector<TRef<qzTaskMonitor::TTask>> Tasks;
  qzConvertUtils::TTaskArray Array;
  for (const char* Name : {"t1", "t2"}) {
    const std::string F = Q.Tasks() + Name;
    fs::create_directories(F);
    // A recursive delete that followed either link would destroy precious.txt, which lies outside
    // the tasks folder.
    fs::create_directory_symlink(Outside, F + "/folder-link");
    fs::create_symlink(Outside + "/precious.txt", F + "/file-link");
    Tasks.push_back(TRef<qzTaskMonitor::TTask>::Adopt(new qzTaskMonitor::TTask(nullptr, 0, U(F))));
    ASSERT_TRUE(Tasks.back()->Open(100));
    Tasks.back()->WriteStr("in", "x");
    Tasks.back()->Commit();
    Array.push_back(Tasks.back().Get());
  }
  // The lock file exists but nobody holds it, so it must not keep t1 from being deleted. The next
  // test covers a held one.
  WriteText(Q.Tasks() + "t1/task.lock", "");
  // The result is the number of tasks that could not be removed.
  EXPECT_EQ(qzConvertUtils::DeleteTasks(Array, 2), 0);
  EXPECT_TRUE(Q.TaskFolders().empty());
  EXPECT_EQ(ReadText(Outside + "/precious.txt"), "data");
}

TEST(LegacyQueueDelete, StopsARunningTaskFirstAndWaitsForAHeldLock) {
  LegacyQueueFolder Q;
  const std::string F = Q.Tasks() + "run";
  fs::create_directories(F);
  auto T = TRef<qzTaskMonitor::TTask>::Adopt(new qzTaskMonitor::TTask(nullptr, 0, U(F)));
  ASSERT_TRUE(T->Open(100));
  T->WriteStr("run", "1");
  T->Commit();
  // The converter holds its lock: the folder stays, asked to stop.
  TFileStream* Lock = TakeMarkerFile(U(F + "/task.lock"));
  qzConvertUtils::TTaskArray Array{T.Get()};
  EXPECT_EQ(qzConvertUtils::DeleteTasks(Array, 1), 1);
  // A second object reads the record from the folder, which shows that the stop request was saved
  // and is not just a value held in T.
  auto Reader = TRef<qzTaskMonitor::TTask>::Adopt(new qzTaskMonitor::TTask(nullptr, 0, U(F)));
  ASSERT_TRUE(Reader->Update(100));
  EXPECT_EQ(Reader->ReadStr("run"), "0");
  EXPECT_TRUE(fs::exists(F));
  // Freeing the stream gives up the lock, so the same delete that was refused above now succeeds.
  TRefObject::Free(Lock);
  EXPECT_EQ(qzConvertUtils::DeleteTasks(Array, 1), 0);
  EXPECT_FALSE(fs::exists(F));
}

// Runs an application for tests that wait for posted notifications.
class LegacyQueueApp : public testing::Test {
protected:
  LegacyQueueApp() {
    TRefObject::Free(App);
    CreateQzApplication();
  }
  ~LegacyQueueApp() override { TRefObject::Free(App); }
  // Performs posted items until Done; past the hang guard fails.
  static testing::AssertionResult PumpUntil(const std::function<bool()>& Done) {
    App->ProcessMessages();
    return testwait::WaitFor("the queue's state", Done, [] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      App->ProcessMessages();
    });
  }
  // Pumps for the whole time without a condition, to give unwanted extra notifications a chance to
  // arrive. Reaching a count with PumpUntil cannot show that nothing follows it.
  static void PumpFor(int Ms) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (std::chrono::steady_clock::now() < End) {
      App->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

void AppendLegacyLog(const std::string& Path, const std::string& Text) {
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the caller pumps. Binary mode keeps the line ends as given.
  std::ofstream(Path, std::ios::binary | std::ios::app) << Text;
}

struct TConvertedLines : public TEventHandler {
  void EventProc(TRefObject*, int32_t EventID, TRefObject* Data) override {
    auto* Info = dynamic_cast<qzConvertMonitor::TConvertFileInfo*>(Data);
    if (EventID == qzConvertMonitor::MsgFileConverted && Info) Lines.push_back(S(Info->InFile) + "," + S(Info->OutFile));
  }
  std::vector<std::string> Lines;
};

TEST_F(LegacyQueueApp, ConvertedLinesAppendedWhileMonitoredArriveOnce) {
  LegacyQueueFolder Q;
  const std::string Log = S(qzConvertUtils::GetConvertPath(qzConvertUtils::cf_ConverterLog));
  WriteText(Log, "/v/old.mp4,/v/old.avi\r\n");
  auto M = TRef<qzConvertMonitor::TConvertMonitor>::Adopt(new qzConvertMonitor::TConvertMonitor(U(Log)));
  auto Handler = MakeRef<TConvertedLines>();
  M->Events()->Add(qzConvertMonitor::MsgFileConverted, Handler.Get());
  ASSERT_TRUE(M->Start());
  // Waits until the existing line is loaded before anything is appended, so old and new content
  // cannot mix. That line is found at index 0, ignoring case, but raises no event: it is absent
  // from the lines expected below.
  ASSERT_TRUE(PumpUntil([&] { return M->FindConverted(u"/V/OLD.MP4") == 0; }));

  // Only the first of these four pieces is reported at once. A line without a comma and one with
  // an empty output are skipped, and the last has no line end yet, so it must wait for its rest.
  AppendLegacyLog(Log, "/v/a.mp4,/v/a.avi\n/v/only-source.mp4\n/v/empty.mp4,\n/v/b.mp4,/v/b");
  ASSERT_TRUE(PumpUntil([&] { return Handler->Lines.size() >= 1; }));
  // The first bytes complete the waiting line to "/v/b.mp4,/v/b.avi". With the line after it that
  // makes three events in total, and both kinds of line end are accepted.
  AppendLegacyLog(Log, ".avi\r\n/v/Ü.mp4,/v/Ü.avi\n");
  ASSERT_TRUE(PumpUntil([&] { return Handler->Lines.size() >= 3; }));
  PumpFor(200);
  EXPECT_EQ(Handler->Lines,
            (std::vector<std::string>{"/v/a.mp4,/v/a.avi", "/v/b.mp4,/v/b.avi", "/v/Ü.mp4,/v/Ü.avi"}));
  // Case is ignored beyond ASCII too. The index is above 0 because the old line holds that place.
  EXPECT_GT(M->FindConverted(u"/v/ü.MP4"), 0);
  EXPECT_FALSE(M->Error());

  // A log cut short ends the watch with the error flag.
  WriteText(Log, "x");
  ASSERT_TRUE(PumpUntil([&] { return M->Finished(); }));
  EXPECT_TRUE(M->Error());
  M->StopAndFree();
  // StopAndFree has already given up the object, so the reference is dropped without releasing it
  // a second time.
  M.Detach();
}

TEST_F(LegacyQueueApp, TaskFoldersAndRecordsSavedElsewhereReachTheOwner) {
  LegacyQueueFolder Q;
  struct TOwner {
    qzTaskMonitor::TTaskMonitor* M;
    int Changes = 0, Added = 0, Removed = 0, Changed = 0;
    void OnChange(TRefObject*) {
      ++Changes;
      M->Update();
    }
    void OnAdd(TRefObject*, qzTaskMonitor::TTask*) { ++Added; }
    void OnRemove(TRefObject*, qzTaskMonitor::TTask*) { ++Removed; }
    void OnTaskChange(TRefObject*, qzTaskMonitor::TTask* T) {
      ++Changed;
      ASSERT_TRUE(T->Update(100));
    }
  } Owner;
  // M is declared after Owner and so destroyed before it, which keeps the target of the callbacks
  // alive as long as the monitor.
  auto M = TRef<qzTaskMonitor::TTaskMonitor>::Adopt(new qzTaskMonitor::TTaskMonitor(U(Q.Tasks())));
  Owner.M = M.Get();
  ASSERT_TRUE(M->Watching());
  M->OnChange = MakeMethod<&TOwner::OnChange>(&Owner);
  M->OnTaskAdd = MakeMethod<&TOwner::OnAdd>(&Owner);
  M->OnTaskRemove = MakeMethod<&TOwner::OnRemove>(&Owner);
  M->OnTaskChange = MakeMethod<&TOwner::OnTaskChange>(&Owner);
  // Made before t1, so that the single addition and the count of 1 show that a folder starting
  // with a dot is not taken as a task.
  fs::create_directories(Q.Tasks() + ".hidden");
  fs::create_directories(Q.Tasks() + "t1");
  ASSERT_TRUE(PumpUntil([&] { return Owner.Added == 1; }));
  EXPECT_EQ(M->GetCount(), 1);

  // Another writer saves t1's record: the owner hears it and loads it.
  {
    // A separate object saves the record, as another program would; the monitor's own task learns
    // of it only through the folder.
    auto W = TRef<qzTaskMonitor::TTask>::Adopt(new qzTaskMonitor::TTask(nullptr, 0, U(Q.Tasks() + "t1")));
    ASSERT_TRUE(W->Open(100));
    W->WriteStr("state", "3");
    W->Commit();
  }
  // One save may be noticed more than once, so the count is only a lower bound.
  ASSERT_TRUE(PumpUntil([&] { return Owner.Changed >= 1; }));
  {
    // GetTask hands over a reference that the caller must release, hence Adopt. The record is not
    // loaded here: the "3" was read by the Update call in OnTaskChange.
    auto T = TRef<qzTaskMonitor::TTask>::Adopt(M->GetTask(0));
    ASSERT_TRUE(T);
    EXPECT_EQ(T->ReadStr("state"), "3");
  }
  EXPECT_EQ(M->GetTask(1), nullptr);

  ASSERT_EQ(qzConvertUtils::DeleteTasks(qzConvertUtils::TTaskArray{}, 0), 0);
  // The folder is removed directly and not through the queue's own delete, so the monitor has to
  // notice it from outside.
  fs::remove_all(Q.Tasks() + "t1");
  ASSERT_TRUE(PumpUntil([&] { return Owner.Removed == 1; }));
  EXPECT_EQ(M->GetCount(), 0);
  M->Abort();
}

}  // namespace
