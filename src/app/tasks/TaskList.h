#pragma once
// The queued tasks of the task folder, in the order the task list works
// through them: skipped, then queued (begun ones first), then finished;
// within a state the task whose TaskData changed earlier first.
//
// Refreshing re-lists the task folder: folders with a "TaskData" file are
// tasks; a known task is re-read only when its file changed; tasks whose
// folder or file went are dropped. Main thread only.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

class TTaskData;

class TTaskListItem : public TRefObject {
public:
  TTaskListItem(const String& TaskFolder, const String& ATaskId);

  String TaskId;
  TRef<TTaskData> Task;
  // Percent of the task done, as its list entry shows it.
  int32_t Progress = 0;

  // Reads the task anew; false when its TaskData file does not exist.
  bool UpdateTask();
  // True when the TaskData file changed since it was read, or cannot be
  // examined.
  bool IsChanged() const;
  // Progress of the task while its first unfinished encode is Percent done:
  // the expected lengths of the finished encodes and that part of the
  // running one, over the whole task's length (0 when that is 0).
  void SetCurrentProgress(int32_t Percent);

private:
  String FTaskFolder;
};

class TTaskList : public TRefObject {
public:
  // TaskFolder: the folder holding the task folders.
  explicit TTaskList(const String& ATaskFolder);

  String TaskFolder;
  std::vector<TRef<TTaskListItem>> Items;

  // Re-lists the task folder (see above), then sorts.
  void UpdateTaskList();
  void SortTaskList();
  // Negative when A comes first.
  static int32_t CompareTaskItem(TTaskListItem* A, TTaskListItem* B);

  TTaskListItem* FindItem(const String& TaskId) const;
  TTaskData* FindTaskData(const String& TaskId) const;
  bool IsEmpty() const { return Items.empty(); }
};
