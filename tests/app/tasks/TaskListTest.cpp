#include "app/tasks/TaskList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TaskTestTools.h"
#include "TreeSnapshot.h"
#include "app/tasks/TaskData.h"
#include "files/FileUtils.h"

namespace {

std::string ListTaskId(char C) { return "{" + std::string(8, C) + "-0000-0000-0000-000000000000}"; }

std::vector<std::string> Order(TTaskList* L) {
  std::vector<std::string> R;
  for (const auto& I : L->Items) R.push_back(S(I->TaskId).substr(1, 1));
  return R;
}

std::string Task(const std::vector<std::string>& States) {
  std::vector<std::string> Lines{"PresetMode=1"};
  for (size_t I = 0; I < States.size(); ++I) Lines.push_back("item" + std::to_string(I + 1) + "=/v/x.mp4");
  for (size_t I = 0; I < States.size(); ++I) {
    Lines.push_back("[file" + std::to_string(I + 1) + "]");
    if (!States[I].empty()) Lines.push_back("State=" + States[I]);
  }
  std::string T = "\xEF\xBB\xBF";
  for (const auto& L : Lines) T += L + "\r\n";
  return T;
}

TEST(TaskList, OrdersSkippedThenBegunThenOlderQueuedThenFinished) {
  TTaskFolder F;
  TFakeClips Clips;
  // a: finished, oldest; b: queued, newest; c: queued and begun; d: skipped;
  // e: queued, older than b; f: finished, newer than a.
  F.Write(ListTaskId('a'), Task({"1"}));
  F.Write(ListTaskId('b'), Task({"", ""}));
  F.Write(ListTaskId('c'), Task({"1", ""}));
  F.Write(ListTaskId('d'), Task({"1", "2"}));
  F.Write(ListTaskId('e'), Task({""}));
  F.Write(ListTaskId('f'), Task({"1", "1"}));
  const char Ages[] = {'a', 'e', 'f', 'c', 'd', 'b'};
  for (int I = 0; I < 6; ++I) F.Touch(ListTaskId(Ages[I]), I * 10);
  // Folders without TaskData are no tasks.
  std::filesystem::create_directories(F.Root() + "/" + ListTaskId('z'));
  TRef<TTaskList> L = MakeRef<TTaskList>(F.RootU());
  L->UpdateTaskList();
  EXPECT_EQ(Order(L.Get()), (std::vector<std::string>{"d", "c", "e", "b", "a", "f"}));
}

// A link in the task folder is no task, even when it points to a folder
// that looks like one; deleting either task folder the way the task list
// does (its path with the trailing '/') leaves what the link points to.
TEST(TaskList, ALinkedTaskFolderIsNoTaskAndItsTargetSurvivesTheDelete) {
  TTaskFolder F;
  TFakeClips Clips;
  TTempFolder Elsewhere;
  F.Write(ListTaskId('a'), Task({""}));
  WriteText(Elsewhere.SysPath() + "/TaskData", Task({""}));
  WriteText(Elsewhere.SysPath() + "/keep/holiday.mp4", "the user's");
  std::filesystem::create_directory_symlink(Elsewhere.SysPath(), F.Root() + "/" + ListTaskId('b'));
  TRef<TTaskList> L = MakeRef<TTaskList>(F.RootU());
  L->UpdateTaskList();
  EXPECT_EQ(Order(L.Get()), (std::vector<std::string>{"a"}));
  const TTreeSnapshot Before = SnapshotTree(Elsewhere.SysPath());
  for (const char Id : {'a', 'b'}) {
    EXPECT_TRUE(ForceDeleteFolder(TaskFolderOf(F.RootU(), U(ListTaskId(Id))))) << Id;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(F.Root() + "/" + ListTaskId(Id)))) << Id;
  }
  EXPECT_EQ(TreeChanges(Before, SnapshotTree(Elsewhere.SysPath())), "");
}

TEST(TaskList, RefreshRereadsOnlyChangedTasksAndDropsRemovedOnes) {
  TTaskFolder F;
  TFakeClips Clips;
  F.Write(ListTaskId('a'), Task({""}));
  F.Write(ListTaskId('b'), Task({""}));
  F.Touch(ListTaskId('a'), 0);
  F.Touch(ListTaskId('b'), 10);
  TRef<TTaskList> L = MakeRef<TTaskList>(F.RootU());
  L->UpdateTaskList();
  ASSERT_EQ(Order(L.Get()), (std::vector<std::string>{"a", "b"}));
  TTaskData* B = L->FindTaskData(U(ListTaskId('b')));
  ASSERT_NE(B, nullptr);
  EXPECT_FALSE(L->FindItem(U(ListTaskId('b')))->IsChanged());

  // a is finished by another writer; b's folder goes.
  F.Write(ListTaskId('a'), Task({"1"}));
  F.Touch(ListTaskId('a'), 20);
  std::filesystem::remove_all(F.Root() + "/" + ListTaskId('b'));
  F.Write(ListTaskId('c'), Task({""}));
  L->UpdateTaskList();
  EXPECT_EQ(Order(L.Get()), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(L->FindTaskData(U(ListTaskId('a')))->GetTotalTaskState(), tsFinished);
  EXPECT_EQ(L->FindItem(U(ListTaskId('b'))), nullptr);

  // An unchanged task keeps its object.
  TTaskData* C = L->FindTaskData(U(ListTaskId('c')));
  L->UpdateTaskList();
  EXPECT_EQ(L->FindTaskData(U(ListTaskId('c'))), C);
}

TEST(TaskList, ProgressWeighsEncodesByTheirLengths) {
  TTaskFolder F;
  TFakeClips Clips;
  F.Write(ListTaskId('a'), IniText({"PresetMode=1", "item1=/v/a", "item2=/v/b", "item3=/v/c", "time1=1000", "time2=3000",
                             "time3=4000", "[file1]", "State=1"}));
  F.Write(ListTaskId('b'), IniText({"PresetMode=1", "item1=/v/a", "time1=0"}));
  TRef<TTaskList> L = MakeRef<TTaskList>(F.RootU());
  L->UpdateTaskList();
  TTaskListItem* A = L->FindItem(U(ListTaskId('a')));
  A->SetCurrentProgress(50);
  EXPECT_EQ(A->Progress, 31);  // (1000 + 1500) / 8000
  A->SetCurrentProgress(100);
  EXPECT_EQ(A->Progress, 50);
  // A task without length shows nothing done.
  TTaskListItem* B = L->FindItem(U(ListTaskId('b')));
  B->SetCurrentProgress(70);
  EXPECT_EQ(B->Progress, 0);
}

}  // namespace
