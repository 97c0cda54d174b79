#pragma once
// The left side of the task list window: a list box of task items (see
// TFrameTaskListItem) in the order of the task runner's list, the "New
// Task" button in the list box's top panel, and the link that shows or
// hides the finished tasks under the lowest shown item.
//
// UpdateTaskList re-reads the task folder through the runner's list (a
// task is re-read only when its file changed) and makes the items follow
// it: new tasks get an item, gone ones lose theirs, and the selection stays
// on its task (or its place). Main thread only.

#include <cstdint>
#include <functional>

#include "base/Events.h"
#include "base/Types.h"

class TFrameButton;
class TFrameControl;
class TFrameListBox;
class TFrameShowHideTaskControl;
class TFrameTaskListItem;
class TTaskData;
class TTaskList;

class TJXTaskList : public TEventHandler {
public:
  // Owner: the panel the list fills (borrowed); Tasks: the runner's list.
  TJXTaskList(TFrameControl* AOwner, TTaskList* ATasks);

  TFrameControl* Owner = nullptr;
  TTaskList* Tasks = nullptr;
  TFrameListBox* ListBox = nullptr;
  TFrameButton* NewButton = nullptr;
  TFrameShowHideTaskControl* ShowHide = nullptr;
  std::function<void(TFrameTaskListItem* Sender)> OnEditTask;
  std::function<void(TFrameTaskListItem* Sender)> OnRemoveTask;
  std::function<bool()> OnIsEncoderPaused;
  std::function<bool(const String& TaskId)> OnIsTaskEdited;
  // Called once the user's show/hide choice has shown or hidden the items.
  std::function<void()> OnAfterHideShow;

  void UpdateTaskList();
  // Selects the item of the task; false when there is none.
  bool SetActiveTask(const String& TaskId);
  TFrameTaskListItem* GetActiveItem() const;
  TTaskData* GetActiveTaskData() const;
  TFrameTaskListItem* FindItem(const String& TaskId) const;
  int32_t Count() const;
  TFrameTaskListItem* Item(int32_t Index) const;
  bool IsEmpty() const { return Count() == 0; }
  // Finished tasks shown or hidden as the link says.
  void AfterHideShow();
  void DoRealign();
  void RealignShowHideButton();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  bool FQuiet = false;  // the link's change is set by the list itself
};
