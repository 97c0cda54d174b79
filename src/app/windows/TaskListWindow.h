#pragma once
// The task list window: the window of the process started with
// "-TaskListMode" when it shows windows. Left the tasks of the task folder
// (TJXTaskList) with "New Task" above and the link that shows or hides the
// finished ones below; right the task panel (TFrameTaskPanel) that runs the
// active task and shows a finished one; a splitter between. A folder
// monitor on the task folder (with its sub-folders) keeps the list current,
// so tasks written by converter windows appear and start by themselves.
//
// Edit starts "<self> -TaskEdit <id>", New "<self>", both as argument
// arrays without waiting; Remove deletes the task's folder without
// following any link in it. "TaskSettings.ini" of the data folder keeps the
// placement, the splitter, the selected task, the paused flag and the ids
// of the tasks seen (a task that is not among them counts as new while the
// panel is paused: it lifts the pause and starts).
//
// Main thread only.

#include <cstdint>
#include <set>

#include "base/RefObject.h"
#include "base/Types.h"
#include "platform/formservices/FormComponent.h"

class TFolderChangeMonitor;
class TTaskListWindow;
class TFramePanel;
class TFrameTaskListItem;
class TFrameTaskPanel;
class TIniFile;
class TJXTaskList;
class TKeyboardData;
class TSplitterPanel;
class TTaskData;
class TTaskRunner;

// Fills CreateTaskListWindow: a process that shows windows (ShowsWindows
// answers true when the hook runs) makes the task list window; otherwise
// the hook it replaced runs (the list without windows).
void InstallTaskListWindow(bool (*ShowsWindows)());
// Makes and shows the task list window; its form owns it.
TTaskListWindow* ShowTaskListWindow();
// Why the task being encoded is not edited, as its edit button and
// "-TaskEdit" say it.
String TaskRunningEditText();

class TTaskListWindow : public TFormComponent {
public:
  TTaskListWindow(TFormServices* Services);

  TIniFile* Settings = nullptr;  // owned
  TRef<TTaskRunner> Runner;
  TJXTaskList* TaskList = nullptr;  // owned
  std::set<String> KnownIds;
  TFramePanel* LeftPanel = nullptr;
  TFrameTaskPanel* TaskPanel = nullptr;
  TSplitterPanel* Splitter = nullptr;
  TFolderChangeMonitor* Monitor = nullptr;  // owned

  static String SettingsPath();
  void LoadSettings();
  void SaveSettings();
  // Notes the window's placement for the settings (a shown window only).
  void RememberPlacement();
  void DoAfterActiveTaskChange();
  void EditTask(TFrameTaskListItem* Sender);
  void RemoveTask(TFrameTaskListItem* Sender);
  int32_t GetRequiredConverterWidth();

  // Running.
  void RunNextTask(TTaskData* DoneTask);
  void CheckNewTasks();
  void AfterChangeTaskFolder(TRefObject* Sender);
  void OnConvertProgress();
  TTaskData* FindTaskData(const String& TaskId);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  void DoKeyboardAfter(TKeyboardData* Data) override;

protected:
  void Dispose() override;

private:
  bool FDisposed = false;
  String FPlacement;
  void InitControls();
  void Realign();
};
