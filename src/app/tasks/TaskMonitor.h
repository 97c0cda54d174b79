#pragma once
// The watch over a tasks folder of the older converter queue: each task
// folder inside it gets a task object (LegacyTask.h), and the owner hears,
// on the main thread, when the folder changed, when a task appeared or
// vanished and when another process saved a task's record.
//
// One folder monitor with the sub-tree flag watches the tasks folder and
// every task folder in it (ALLOCFOLDERCHANGEMONITOR: its watcher thread
// collects the events). A change calls OnChange; the owner answers with
// Update, which reads the folder again and calls OnTaskAdd and OnTaskRemove.
// Then every task compares its record's GUID with the version it loaded and,
// when it differs, reaches OnTaskChange through the monitor's post box
// (message 1) until the owner loads that version. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Monitor.h"
#include "base/Types.h"
#include "files/FolderSnapshot.h"

class TAppPostBox;
class TFolderChangeMonitor;

namespace qzTaskMonitor {

class TTask;
class TTaskMonitor;

// (Sender, Task): the task is the monitor's (borrowed for the call).
using TTaskEvent = TObjectMethod<TRefObject*, TTask*>;

// The snapshot of the task folders; each entry's Data holds its task (one
// reference).
class TTaskFileList : public TFolderSnapshot {
public:
  explicit TTaskFileList(TTaskMonitor* Owner) : FOwner(Owner) {}
  // The task of entry Index (borrowed), or nil.
  TTask* TaskAt(int32_t Index) const;
  // Releases the tasks of every entry.
  void ReleaseTasks();

protected:
  // The exact name: task folders are told apart as the file system does.
  TByteString Fn2Id(const String& FileName) override;
  // Folders whose names do not begin with ".".
  bool Filter(TFileInfo* Info) override;
  // An entry never changes: its task follows its record itself.
  bool IsItemChanged(TFileInfo* Old, TFileInfo* New) override;
  void AddItemNotify(TFileInfo* Info) override;
  void RemoveItemNotify(TFileInfo* Info) override;

private:
  TTaskMonitor* FOwner;  // owns this list
};

class TTaskMonitor : public TActiveMonitor {
public:
  // Folder: the tasks folder, made when missing; watched at once.
  explicit TTaskMonitor(const String& Folder);

  int32_t GetCount() const;
  // The task of entry Index with an added reference; nil out of range.
  TTask* GetTask(int32_t Index) const;
  // Reads the tasks folder again; true when task folders appeared or
  // vanished (OnTaskAdd and OnTaskRemove have been called).
  bool Update();
  // Makes the folder Name inside the tasks folder and returns a new task on
  // it (ID -1, on the monitor's post box, not watched on its own: the
  // monitor's watch covers it); nil when the folder cannot be made.
  TTask* NewTask(const String& Name);
  // Stops the watch; nothing reaches the handlers afterwards.
  void Abort() override;

  const String& Folder() const { return FFolder; }
  TAppPostBox* PostBox() const { return FPostBox; }
  bool Watching() const;

  TNotifyEvent OnChange;
  TTaskEvent OnTaskAdd;
  TTaskEvent OnTaskChange;
  TTaskEvent OnTaskRemove;

protected:
  void Dispose() override;

private:
  friend class TTaskFileList;
  void EventProc(int32_t EventID, TRefObject*& Data);
  void FolderChanged(TRefObject* Sender);

  String FFolder;
  TAppPostBox* FPostBox;
  TTaskFileList* FList;
  TFolderChangeMonitor* FWatch = nullptr;
};

}  // namespace qzTaskMonitor
