/*
 * Mirrors the subfolders of one folder as TTask objects and reports their coming, going and
 * changing through events. Update compares the folder with the list, whose notifications create
 * and release the tasks. A change seen by the folder watch raises OnChange and then has each
 * listed task check itself; a changed task reports through the post box, and EventProc turns that
 * message into OnTaskChange. After Abort no more of these change events are raised.
 */
#include "app/tasks/TaskMonitor.h"

#include "app/tasks/LegacyTask.h"
#include "base/Application.h"
#include "base/PostBox.h"
#include "files/FileUtils.h"
#include "files/FolderChangeMonitor.h"
#include "files/FolderList.h"

namespace qzTaskMonitor {

namespace {
// Messages of the monitor's post box.
constexpr int32_t MsgFolderChanged = 0;
constexpr int32_t MsgTaskChanged = 1;
}  // namespace

TTask* TTaskFileList::TaskAt(int32_t Index) const {
  TFileInfo* Info = GetItem(Index);
  return Info ? reinterpret_cast<TTask*>(Info->Data) : nullptr;
}

// Data is cleared before the release, so a later removal of the item finds no task to release
// again. OnTaskRemove is not raised here.
void TTaskFileList::ReleaseTasks() {
  for (int32_t I = 0; I < GetCount(); ++I) {
    TFileInfo* Info = GetItem(I);
    auto* Task = reinterpret_cast<TTask*>(Info->Data);
    Info->Data = 0;
    ReleaseTask(Task);
  }
}

TByteString TTaskFileList::Fn2Id(const String& FileName) { return StringToByteString(FileName); }

bool TTaskFileList::Filter(TFileInfo* Info) {
  return Info->Params.IsFolder && !Info->Params.Name.empty() && Info->Params.Name[0] != u'.';
}

// An entry never counts as changed itself; changes inside a task folder are found by CheckChanged
// instead.
bool TTaskFileList::IsItemChanged(TFileInfo*, TFileInfo*) { return false; }

// The reference from new is kept in Info->Data as a plain integer, so it must be given back by
// RemoveItemNotify or ReleaseTasks.
void TTaskFileList::AddItemNotify(TFileInfo* Info) {
  auto* Task = new TTask(FOwner->FPostBox, MsgTaskChanged, FOwner->FFolder + Info->Params.Name, false, true);
  Info->Data = reinterpret_cast<uintptr_t>(Task);
  if (FOwner->OnTaskAdd) FOwner->OnTaskAdd(FOwner, Task);
}

void TTaskFileList::RemoveItemNotify(TFileInfo* Info) {
  auto* Task = reinterpret_cast<TTask*>(Info->Data);
  Info->Data = 0;
  // The handler runs while the task is still alive; to keep the task it must take its own
  // reference.
  if (Task && FOwner->OnTaskRemove) FOwner->OnTaskRemove(FOwner, Task);
  ReleaseTask(Task);
}

// The list starts empty until the first Update, which lets the owner set its handlers first.
// Without App there is no watch.
TTaskMonitor::TTaskMonitor(const String& Folder)
    : FFolder(AddPathDelimiter(Folder)),
      FPostBox(AppPostman()->AllocPostBox(MakeMethod<&TTaskMonitor::EventProc>(this))),
      FList(new TTaskFileList(this)) {
  ForceCreateFolder(FFolder);
  if (App) {
    FWatch = ALLOCFOLDERCHANGEMONITOR(App);
    FWatch->OnChange = MakeMethod<&TTaskMonitor::FolderChanged>(this);
    // The subtree is watched because a task's changes happen inside its own folder.
    FWatch->StartWatch(FFolder, WatchFlag(wf_SubTree));
  }
}

// Events stop first, then the tasks go before the post box they were given.
void TTaskMonitor::Dispose() {
  Abort();
  FList->ReleaseTasks();
  TRefObject::Free(FList);
  FList = nullptr;
  TRefObject::Free(FPostBox);
  FPostBox = nullptr;
  TActiveMonitor::Dispose();
}

// May run twice, since Dispose calls it again: the watch pointer is cleared after the first pass.
void TTaskMonitor::Abort() {
  TActiveMonitor::Abort();
  if (FWatch) {
    FWatch->StopWatch();
    FWatch->OnChange = {};
    TRefObject::Free(FWatch);
    FWatch = nullptr;
  }
  if (FPostBox) FPostBox->Close();
}

bool TTaskMonitor::Watching() const { return FWatch && FWatch->Watching(); }

int32_t TTaskMonitor::GetCount() const { return FList->GetCount(); }

// The caller gets its own reference and must release it.
TTask* TTaskMonitor::GetTask(int32_t Index) const {
  if (Index < 0 || Index >= FList->GetCount()) return nullptr;
  TTask* Task = FList->TaskAt(Index);
  TRefObject::AddRef(Task);
  return Task;
}

bool TTaskMonitor::Update() { return FList->Update(FFolder); }

// The new task is not in the list until an Update finds its folder. Its message number -1 matches
// no case in EventProc, so it raises no OnTaskChange.
TTask* TTaskMonitor::NewTask(const String& Name) {
  const String Folder = FFolder + Name;
  if (!ForceCreateFolder(Folder)) return nullptr;
  return new TTask(FPostBox, -1, Folder, false);
}

void TTaskMonitor::FolderChanged(TRefObject*) {
  // Already on the main thread: the owner reads the folder again first, so
  // tasks it adds there are compared as well.
  if (GetAborted()) return;
  if (OnChange) OnChange(this);
  for (int32_t I = 0; I < FList->GetCount(); ++I)
    if (TTask* Task = FList->TaskAt(I)) Task->CheckChanged();
}

void TTaskMonitor::EventProc(int32_t EventID, TRefObject*& Data) {
  if (GetAborted()) return;
  if (EventID == MsgFolderChanged) {
    if (OnChange) OnChange(this);
  } else if (EventID == MsgTaskChanged) {
    auto* Task = dynamic_cast<TTask*>(Data);
    if (Task && OnTaskChange) OnTaskChange(this, Task);
  }
}

}  // namespace qzTaskMonitor
