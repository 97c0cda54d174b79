/*
 * Keeps the in-memory tasks in step with the task folder and in working order. UpdateTaskList
 * matches folder entries to items by name, re-reads an item only when its TaskData changed, builds
 * items for new folders and then sorts. Items survive a refresh, but UpdateTask swaps the
 * TTaskData inside them, so a raw task pointer taken earlier may be dead afterwards.
 */
#include "app/tasks/TaskList.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/tasks/TaskData.h"
#include "base/List.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"

TTaskListItem::TTaskListItem(const String& TaskFolder, const String& ATaskId)
    : TaskId(ATaskId), FTaskFolder(TaskFolder) {
  UpdateTask();
}

bool TTaskListItem::UpdateTask() {
  Task = MakeRef<TTaskData>(FTaskFolder, TaskId);
  return Task->UpdateChangeTime();
}

bool TTaskListItem::IsChanged() const {
  TFileParams P;
  if (!GetFileInfo(Task->FileName(), P)) return true;
  // The size is compared too, which catches a rewrite that leaves the same time.
  return !(P.LastWriteTime == Task->ChangeParams.LastWriteTime) || P.Size != Task->ChangeParams.Size;
}

// With lengths of 1000, 3000 and 4000 ms, the first encode finished and Percent 50, Done is 1000 +
// 1500 of 8000, which truncates to 31.
void TTaskListItem::SetCurrentProgress(int32_t Percent) {
  int64_t Total = 0, Done = 0;
  bool Running = false;
  for (int32_t I = 0; I < Task->GetTasksCount(); ++I) {
    // The -1 of an unknown length counts as 0, so it cannot lower the sums.
    const int64_t T = std::max(Task->GetTaskTime(I), 0);
    Total += T;
    if (Task->GetTaskState(I) == tsFinished) {
      Done += T;
    } else if (!Running) {
      Running = true;
      Done += std::llround(double(T) * Percent / 100.0);
    }
  }
  Progress = Total > 0 ? int32_t(Done * 100 / Total) : 0;
}

TTaskList::TTaskList(const String& ATaskFolder) : TaskFolder(ATaskFolder) {}

void TTaskList::UpdateTaskList() {
  std::map<String, TRef<TTaskListItem>> Known;
  for (TRef<TTaskListItem>& I : Items) Known[I->TaskId] = I;
  std::vector<TRef<TTaskListItem>> Next;
  TRef<TList> Entries = MakeRef<TList>();
  ReadFolder(TaskFolder, Entries.Get());
  for (int32_t I = 0; I < Entries->GetCount(); ++I) {
    // Adopt takes over the entry's reference, so the TFileInfo is released at the end of each
    // pass, on continue too. Entries then holds spent pointers until Clear.
    TRef<TFileInfo> Info = TRef<TFileInfo>::Adopt(static_cast<TFileInfo*>(Entries->GetItems(I)));
    const String& Name = Info->Params.Name;
    // A task is a real folder: a link in the task folder is never taken for
    // one (deleting it would empty whatever it points to).
    if (!Info->Params.IsFolder || Info->Params.IsLink || Name == u"." || Name == u"..") continue;
    if (!FileExists(TaskFolderOf(TaskFolder, Name) + TaskDataFileName)) continue;
    auto It = Known.find(Name);
    if (It != Known.end()) {
      if (It->second->IsChanged()) It->second->UpdateTask();
      Next.push_back(It->second);
      Known.erase(It);
    } else {
      Next.push_back(MakeRef<TTaskListItem>(TaskFolder, Name));
    }
  }
  Entries->Clear();
  Items = std::move(Next);
  SortTaskList();
}

namespace {

// The enum runs queued, finished, skipped, so its values cannot serve as the sort order.
int32_t StateRank(TTaskState S) { return S == tsSkip ? 0 : S == tsQueue ? 1 : 2; }

}  // namespace

int32_t TTaskList::CompareTaskItem(TTaskListItem* A, TTaskListItem* B) {
  const TTaskState SA = A->Task->GetTotalTaskState(), SB = B->Task->GetTotalTaskState();
  if (SA != SB) return StateRank(SA) - StateRank(SB);
  if (SA == tsQueue) {
    // A task already begun goes on first.
    const bool BegunA = A->Task->GetTaskState(0) == tsFinished, BegunB = B->Task->GetTaskState(0) == tsFinished;
    if (BegunA != BegunB) return BegunA ? -1 : 1;
  }
  const int32_t C = CompareDateTime(A->Task->GetFolderTime(), B->Task->GetFolderTime());
  if (C != 0) return C;
  // The id breaks a tie of times, so the order does not depend on how the folder was listed.
  return A->TaskId < B->TaskId ? -1 : A->TaskId == B->TaskId ? 0 : 1;
}

void TTaskList::SortTaskList() {
  std::stable_sort(Items.begin(), Items.end(), [](const TRef<TTaskListItem>& A, const TRef<TTaskListItem>& B) {
    return CompareTaskItem(A.Get(), B.Get()) < 0;
  });
}

// The pointer is borrowed: a caller that keeps it across UpdateTaskList needs its own reference.
TTaskListItem* TTaskList::FindItem(const String& TaskId) const {
  for (const TRef<TTaskListItem>& I : Items)
    if (I->TaskId == TaskId) return I.Get();
  return nullptr;
}

TTaskData* TTaskList::FindTaskData(const String& TaskId) const {
  TTaskListItem* I = FindItem(TaskId);
  return I ? I->Task.Get() : nullptr;
}
