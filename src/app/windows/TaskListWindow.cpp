/*
 * Runs the task list window: it puts itself in the hook that opens the list, builds the window
 * around a task runner, and keeps list, panel and task folder in step. Folder changes enter
 * through AfterChangeTaskFolder, selections through EventProc, and ended tasks through the panel's
 * OnTaskDone, which leads to RunNextTask. These roads share TaskPanel->ActiveTaskId, which is
 * empty while no task holds the panel, and showing a queued task while it is empty makes the panel
 * start it. KnownIds tells new tasks from those already seen. The controls must exist before the
 * settings are loaded, and the settings are saved while the form is still reachable.
 */
#include "app/windows/TaskListWindow.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/core/MarkerFile.h"
#include "app/core/ProgramBody.h"
#include "app/core/ProgramData.h"
#include "app/encoder/EncodingJob.h"
#include "app/encoding/KivFrameEncoder.h"
#include "app/tasks/TaskData.h"
#include "app/tasks/TaskList.h"
#include "app/tasks/TaskRunner.h"
#include "app/windows/JXViewerPanel.h"
#include "app/windows/TaskListItem.h"
#include "app/windows/TaskListView.h"
#include "app/windows/TaskPanel.h"
#include "app/windows/TaskShowHideControl.h"
#include "app/windows/Translator.h"
#include "base/Application.h"
#include "base/Localization.h"
#include "base/ProcessStart.h"
#include "base/TraceMark.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/FolderChangeMonitor.h"
#include "files/Log.h"
#include "ini/IniFile.h"
#include "platform/formservices/FormPlacement.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/SplitHelper_.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/SplitterPanel.h"
#include "toolkit/services/FrameMessageBox.h"
#include "media/encode/PartialOutputGuard.h"

namespace {

// The runner's lines are the program's output on this road as on the
// window-less one (standard output, whatever quiets the diagnostics).
void WriteRunnerLine(const String& Line) {
  // Escaped and cut as the log writes them: a name's controls never reach
  // the terminal, and a name of megabytes is said by its start and end.
  std::fprintf(stdout, "%s\n", StringToSysPath(LogFileLineText(Line)).c_str());
  // Standard output is usually buffered when it goes to a pipe or a file; the flush lets a reader
  // there see the line as soon as it is written.
  std::fflush(stdout);
}

// The hook found at install time, run when no windows are shown. It may be null, and then nothing
// runs.
void (*PreviousTaskListHook)() = nullptr;
bool (*TaskListShowsWindows)() = nullptr;

// The value a missing key reads as.
const char16_t* const TaskListMissing = u"_Error_";
constexpr uint16_t TaskListSpaceKey = 32;

// The predicate is asked at each call rather than at install time, and a missing predicate counts
// as "no windows".
void CreateTaskListWindowOrRun() {
  if (!TaskListShowsWindows || !TaskListShowsWindows()) {
    if (PreviousTaskListHook) PreviousTaskListHook();
    return;
  }
  ShowTaskListWindow();
}

}  // namespace

void InstallTaskListWindow(bool (*ShowsWindows)()) {
  TaskListShowsWindows = ShowsWindows;
  InstallTranslator();
  // A second install takes the new predicate but stops here. Saving the hook again would make it
  // its own predecessor, and the road without windows would call itself without end.
  if (CreateTaskListWindow == &CreateTaskListWindowOrRun) return;
  PreviousTaskListHook = CreateTaskListWindow;
  CreateTaskListWindow = &CreateTaskListWindowOrRun;
}

// Returns null when no form could be allocated. The window is built completely, settings included,
// before the form is shown.
TTaskListWindow* ShowTaskListWindow() {
  TFormServices* S = AllocFrameForm(ffs_Sizeable, true);
  if (!S) return nullptr;
  auto* W = new TTaskListWindow(S);
  TraceMark("task list window made");
  S->Show();
  TraceMark("task list window shown");
  // RememberPlacement ignores a hidden form, so the first placement can be noted only after Show.
  W->RememberPlacement();
  return W;
}

String TTaskListWindow::SettingsPath() { return AddPathDelimiter(Prog()->DataFolder) + u"TaskSettings.ini"; }

TTaskListWindow::TTaskListWindow(TFormServices* Services) : TFormComponent(Services->Root, true, false, true) {
  SetName(u"TaskListWindow");
  Services->SetConstraints({IScale(800), IScale(600)});
  Services->Events->Add(0, this);
  GetRoot()->GetEvents()->Add(CTRL_EVENT_KEY_AFTER, this);
  Settings = new TIniFile();
  if (FileExists(SettingsPath())) (void)Settings->LoadFromFile(SettingsPath());
  // The language name is set ahead of the caption and the controls made below, since their texts
  // are fetched through Lang while they are built.
  const String Language = Settings->ReadString(u"Main", u"Localization", u"English");
  if (!Language.empty()) FullLanguageName = Language;
  Services->SetCaption(Lang(u"Common", u"ProgName", u"?KIV Reelmill?") + u": " +
                       Lang(u"Common", u"TaskList", u"?Task List?"));
  const String Folder = Prog()->TaskFolder();
  if (!FolderExists(Folder)) (void)ForceCreateFolder(Folder);
  Runner = MakeRef<TTaskRunner>(Folder);
  Runner->OutputMarkerFolder = OutputMarkerFolder(Prog()->DataFolder);
  // What encodes killed with an earlier list left half-written goes.
  (void)SweepStalePartialOutputs(Runner->OutputMarkerFolder);
  RemovePartialOutputOnTerm();
  // The runner's lines (a file finished, a file skipped and why) go to the
  // program's log and to the panel of their task.
  Runner->OnLog = [this](const String& Line) { WriteRunnerLine(Line); };
  // The panel shows them in the program's language.
  Runner->OnShow = [this](const String& Line) {
    // The runner has its callbacks before InitControls makes the panel, so a line may come while
    // there is no panel to show it.
    if (TaskPanel) TaskPanel->NoteRunnerLine(Line);
  };
  // LoadSettings uses the splitter, the list and the panel without checking them, so this call has
  // to come first.
  InitControls();
  LoadSettings();
  if (TaskPanel->ActiveTaskId.empty())
    RunNextTask(nullptr);
  else if (TFrameTaskListItem* Running = TaskList->FindItem(TaskPanel->ActiveTaskId))
    // The task the panel started while the controls were made is the one
    // selected and shown, not the one selected when the list was left.
    TaskList->ListBox->List->SetActiveChild(Running);
  // Without a monitor the window still works, but tasks written by other processes are noticed
  // only when RunNextTask reads the list again.
  if (ALLOCFOLDERCHANGEMONITOR && App) {
    Monitor = ALLOCFOLDERCHANGEMONITOR(App);
    Monitor->OnChange = MakeMethod<&TTaskListWindow::AfterChangeTaskFolder>(this);
    (void)Monitor->StartWatch(Folder, WatchFlag(wf_SubTree));
  }
  Realign();
  // Runs after LoadSettings has filled KnownIds, so tasks added while the window was closed count
  // as new and can lift a restored pause.
  CheckNewTasks();
}

void TTaskListWindow::InitControls() {
  LeftPanel = AllocFramePanel(AddFrame(), u"LeftPanel");
  LeftPanel->SetBoundsRect({0, 0, IScale(240), Height});
  TaskList = new TJXTaskList(LeftPanel, Runner->List);
  TaskList->OnEditTask = [this](TFrameTaskListItem* Item) { EditTask(Item); };
  TaskList->OnRemoveTask = [this](TFrameTaskListItem* Item) { RemoveTask(Item); };
  // The list is filled before the panel is made, so its items may ask this while TaskPanel is
  // still null; the answer is then "not paused".
  TaskList->OnIsEncoderPaused = [this] { return TaskPanel && TaskPanel->GetPaused(); };
  TaskList->OnIsTaskEdited = [this](const String& TaskId) { return Runner && Runner->IsTaskEdited(TaskId); };
  // The panel follows what the choice hid or showed.
  TaskList->OnAfterHideShow = [this] { DoAfterActiveTaskChange(); };
  // Filled before the window listens to the list, so a selection made here does not reach
  // EventProc. The DoAfterActiveTaskChange at the end of this method brings the panel up to date
  // instead.
  TaskList->UpdateTaskList();
  TaskList->ListBox->List->GetEvents()->Add(CTRL_EVENT_AFTER_ACTIVE_CHILD, this);
  if (TaskList->NewButton) TaskList->NewButton->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  TaskList->ShowHide->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  TaskPanel = new TFrameTaskPanel(AddFrame(), Runner.Get());
  TaskPanel->Form = FormServices;
  TaskPanel->OnProgress = [this](TFrameTaskPanel*) { OnConvertProgress(); };
  TaskPanel->OnTaskDone = [this](TFrameTaskPanel*, TTaskData* Done) { RunNextTask(Done); };
  TaskPanel->OnGetTaskData = [this](const String& Id) { return FindTaskData(Id); };
  TaskPanel->OnPausedChange = [this] {
    for (int32_t I = 0; I < TaskList->Count(); ++I) TaskList->Item(I)->InitControls();
  };
  TaskPanel->OnCloseWindow = [this] {
    if (FormServices) FormServices->CloseForm(true);
  };
  Splitter = new TSplitterPanel(AddFrame(), orHorizontal);
  Splitter->SetName(u"TaskSplitter");
  Splitter->SplitHelper->SetMinSize(IScale(240), GetRequiredConverterWidth());
  Splitter->SetBoundsRect({IScale(240), 0, IScale(240) + IScale(5), Height});
  Splitter->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
  DoAfterActiveTaskChange();
}

// The window width less one and a half times the list's smallest width. Unscaled, a window 1080
// wide gives 1080 - 720 / 2 = 720, and one 800 wide gives 440. It turns negative below 360, which
// DoAfterSetSize cuts to 0.
int32_t TTaskListWindow::GetRequiredConverterWidth() { return Width - (3 * IScale(240)) / 2; }

// The splitter's left edge decides the whole layout: with the edge at 240 and a splitter 5 wide,
// the list takes 0 to 240 and the panel starts at 245. Before InitControls has made the splitter
// there is nothing to lay out.
void TTaskListWindow::Realign() {
  if (!Splitter) return;
  const int32_t X = Splitter->GetOrigin().X;
  Splitter->SetSize(Splitter->Width, Height);
  LeftPanel->SetBoundsRect({0, 0, X, Height});
  TaskPanel->SetBoundsRect({X + Splitter->Width, 0, Width, Height});
  TaskList->RealignShowHideButton();
}

void TTaskListWindow::RememberPlacement() {
  if (FormServices && FormServices->GetVisible())
    FPlacement = GetFormPlacementStr(FormServices, TRect{0, 0, 0, 0});
}

void TTaskListWindow::DoAfterSetSize() {
  TFormComponent::DoAfterSetSize();
  RememberPlacement();
  if (!Splitter) return;
  // A minimized window keeps its layout and split limits; fitting them to the size it has then
  // would squeeze the panels.
  if (FormServices && FormServices->GetMinimized()) return;
  Splitter->SplitHelper->SetMinSize(IScale(240), std::max(0, GetRequiredConverterWidth()));
  Realign();
}

void TTaskListWindow::LoadSettings() {
  if (FormServices)
    SetFormPlacementStr(FormServices,
                        Settings->ReadString(u"Main", u"MainFormSizePos",
                                             u"0,0," + IntToStr(IScale(1080)) + u"," + IntToStr(IScale(650)) + u",0"),
                        TRect{0, 0, 0, 0}, IScale(1080), IScale(650));
  const int32_t X = Settings->ReadInteger(u"Main", u"TaskListWidth", IScale(240));
  Splitter->SetOrigin(std::max(0, X), 0);
  // If the selection reaches the panel, a queued task can start right here. The saved pause set
  // below still takes hold, because SetPaused passes it on to a running encoder.
  TaskList->SetActiveTask(Settings->ReadString(u"Main", u"ActiveTask", String()));
  TaskList->ShowHide->SetState(Settings->ReadInteger(u"Main", u"ShowTasks", 0) == 1 ? stsShow : stsHide);
  TaskPanel->SetPaused(Settings->ReadBool(u"Main", u"Paused", false));
  // Reads item1, item2 and so on up to the first missing key, so after item1, item2 and item4 the
  // last is not read. The marker for a missing key differs from an empty id, which is skipped
  // without ending the loop.
  for (int32_t N = 1;; ++N) {
    const String Id = Settings->ReadString(u"TaskList", u"item" + IntToStr(N), TaskListMissing);
    if (Id == TaskListMissing) break;
    if (!Id.empty()) KnownIds.insert(Id);
  }
}

void TTaskListWindow::SaveSettings() {
  if (!Settings) return;
  RememberPlacement();
  // Empty when the form was never seen visible; the placement already in the file then stays.
  if (!FPlacement.empty()) Settings->WriteString(u"Main", u"MainFormSizePos", FPlacement);
  if (Splitter) Settings->WriteInteger(u"Main", u"TaskListWidth", Splitter->GetOrigin().X);
  if (TaskList)
    if (TFrameTaskListItem* A = TaskList->GetActiveItem()) Settings->WriteString(u"Main", u"ActiveTask", A->TaskId());
  // Written as 0 whatever the link says, so the next window starts with the finished tasks hidden.
  Settings->WriteInteger(u"Main", u"ShowTasks", 0);
  if (TaskPanel) Settings->WriteBool(u"Main", u"Paused", TaskPanel->GetPaused());
  // The old numbers go first. If five tasks were saved and three are left, item4 and item5 would
  // otherwise stay and be loaded as known tasks.
  if (TIniSection* S = Settings->FindSection(u"TaskList")) S->Clear();
  if (TaskList)
    for (int32_t I = 0; I < TaskList->Count(); ++I)
      Settings->WriteString(u"TaskList", u"item" + IntToStr(I + 1), TaskList->Item(I)->TaskId());
  (void)ForceCreateFolder(Prog()->DataFolder);
  (void)Settings->SaveToFile(SettingsPath());
}

// Makes the panel follow the selection. This is more than display: SetTask starts a queued task
// when no task is active, so each caller may set off an encode. Without a visible selected item
// the panel is disabled.
void TTaskListWindow::DoAfterActiveTaskChange() {
  if (!TaskList || !TaskPanel) return;
  TFrameTaskListItem* I = TaskList->GetActiveItem();
  const bool Visible = I && I->GetVisible();
  if (Visible)
    TaskPanel->SetTask(I->Entry->Task.Get());
  else if (TaskPanel->Task)
    // A task hidden ("Hide Finished") leaves nothing of it in the panel: no
    // output name, preview or Play.
    if (TFrameTaskListItem* Shown = TaskList->FindItem(TaskPanel->Task->TaskId); Shown && !Shown->GetVisible())
      TaskPanel->SetTask(nullptr);
  TaskPanel->SetEnabled(Visible);
}

String TaskRunningEditText() {
  return Lang(u"Messages", u"TaskRunningEdit", u"This task is being converted. Stop it before you edit it.");
}

void TTaskListWindow::EditTask(TFrameTaskListItem* Sender) {
  // Both are function pointers that may be unset, and then no converter can be started. A null
  // Sender means a new task and leaves the argument list empty.
  if (!StartProcess || !SelfExecutable) return;
  // The task being encoded is not edited: its encode would go on with the
  // values it started with while the task file said otherwise.
  if (Sender && Sender->TaskId() == TaskPanel->ActiveTaskId && TaskPanel->IsEncoding()) {
    const String Caption = Lang(u"Messages", u"Caption_Info", u"Information");
    if (FormServices)
      ShowFrameMessageBox(FormServices, TaskRunningEditText(), Caption, {Lang(u"Common", u"BtnOK", u"OK")}, 0,
                          GetDlgIcon(dit_Information), 0);
    return;
  }
  std::vector<String> Args;
  if (Sender) Args = {u"-TaskEdit", Sender->TaskId()};
  // A failure to start the converter is not reported.
  (void)StartProcess(SelfExecutable(), Args);
}

// Works on the folder, not on the list: the item stays until UpdateTaskList finds the task gone.
// The encode is told to stop before the folder is deleted, but its end is recorded later, in the
// panel's DoAnimate.
void TTaskListWindow::RemoveTask(TFrameTaskListItem* Sender) {
  if (!Sender) return;
  const String Id = Sender->TaskId();
  // Forgotten so that a task that comes back under the same id counts as new.
  KnownIds.erase(Id);
  if (Id == TaskPanel->ActiveTaskId && TaskPanel->IsEncoding()) TaskPanel->StopEncoding();
  // The panel lets go of the removed task: its output, preview and figures
  // go with it (the next item's selection shows that one).
  if (TaskPanel->Task && TaskPanel->Task->TaskId == Id) TaskPanel->SetTask(nullptr);
  // The next item, the previous one for the last, none for the only one.
  const int32_t I = Sender->ItemIndex;
  TFrameTaskListItem* Next = I + 1 < TaskList->Count() ? TaskList->Item(I + 1) : I > 0 ? TaskList->Item(I - 1) : nullptr;
  TaskList->ListBox->List->SetActiveChild(Next);
  // Links in the folder are removed, never followed.
  (void)ForceDeleteFolder(RemovePathDelimiter(TaskFolderOf(Prog()->TaskFolder(), Id)));
}

TTaskData* TTaskListWindow::FindTaskData(const String& TaskId) { return Runner->List->FindTaskData(TaskId); }

// Called with null at startup and with the ended task by the panel, which has cleared ActiveTaskId
// by then. The search begins at the top of the list, not after the ended task, so a task queued
// higher up goes first.
void TTaskListWindow::RunNextTask(TTaskData* DoneTask) {
  TaskList->UpdateTaskList();
  if (DoneTask)
    if (TFrameTaskListItem* I = TaskList->FindItem(DoneTask->TaskId)) I->InitControls();
  for (int32_t I = 0; I < TaskList->Count(); ++I) {
    TFrameTaskListItem* It = TaskList->Item(I);
    if (It->Entry->Task->GetTotalTaskState() != tsQueue) continue;
    // A task another process edits waits until it is written back.
    if (Runner->IsTaskEdited(It->TaskId())) continue;
    TaskList->ListBox->List->SetActiveChild(It);
    // This starts the task while ActiveTaskId is empty. If the selection above has already led to
    // SetTask through EventProc, the id is set and this call just shows the task again.
    TaskPanel->SetTask(It->Entry->Task.Get());
    return;
  }
  DoAfterActiveTaskChange();
}

void TTaskListWindow::AfterChangeTaskFolder(TRefObject*) {
  // A change reported after Dispose has begun would find the list already freed.
  if (FDisposed) return;
  // The task being encoded is read again only once its encode has ended.
  TaskList->UpdateTaskList();
  // An editor that opened or closed a task changes its marker, not its file.
  for (int32_t I = 0; I < TaskList->Count(); ++I) {
    TFrameTaskListItem* It = TaskList->Item(I);
    // An item is refreshed only when the edit mark it shows differs from the runner's answer, so
    // the other items are left alone.
    if (It->ShownEdited != Runner->IsTaskEdited(It->TaskId())) It->InitControls();
  }
  if (!TaskList->IsEmpty() && FormServices && !FormServices->GetVisible()) FormServices->Show();
  DoAfterActiveTaskChange();
  TaskList->ShowHide->SetEnabled(!TaskList->IsEmpty());
  // DoAfterActiveTaskChange above may have started the selected task already, so the id is tested
  // after it.
  if (TaskPanel->ActiveTaskId.empty() && !TaskPanel->GetPaused()) {
    for (int32_t I = 0; I < TaskList->Count(); ++I) {
      TFrameTaskListItem* It = TaskList->Item(I);
      if (It->Entry->Task->GetTotalTaskState() != tsQueue || Runner->IsTaskEdited(It->TaskId())) continue;
      // Set before the selection changes: SetTask starts a task only while this is empty, so the
      // start is left to DoStartConvert below, whose result is checked.
      TaskPanel->ActiveTaskId = It->TaskId();
      TaskList->ListBox->List->SetActiveChild(It);
      // False does not mean that nothing runs. When the files of this task were skipped, the panel
      // may have gone on through RunNextTask to another task, whose id must stay. The id is
      // cleared only if it is still this one, so that a later change can try again.
      if (!TaskPanel->DoStartConvert(this, false) && TaskPanel->ActiveTaskId == It->TaskId()) TaskPanel->ActiveTaskId.clear();
      break;
    }
  }
  CheckNewTasks();
}

// Records unseen tasks and lets one of them end a pause. With new queued tasks A and B while
// paused, A lifts the pause and is offered to the panel; B is just recorded and waits its turn.
void TTaskListWindow::CheckNewTasks() {
  bool Started = false;
  for (int32_t I = 0; I < TaskList->Count(); ++I) {
    TFrameTaskListItem* It = TaskList->Item(I);
    const String Id = It->TaskId();
    if (KnownIds.count(Id)) continue;
    // Recorded before the state is looked at, so a task passed over here is not taken as new
    // later.
    KnownIds.insert(Id);
    if (!TaskPanel->GetPaused() || Started || It->Entry->Task->GetTotalTaskState() != tsQueue) continue;
    Started = true;
    TaskPanel->SetPaused(false);
    TaskPanel->SetTask(It->Entry->Task.Get());
    // With asking on, the panel hands ActiveTaskId to this task even if another one held it
    // without an encode. If an encode is running, begun by SetTask or resumed by lifting the
    // pause, the call returns false and changes nothing.
    TaskPanel->DoStartConvert(this, true);
    TaskList->ListBox->List->SetActiveChild(It);
  }
}

void TTaskListWindow::OnConvertProgress() {
  TKivFrameEncoder* E = TaskPanel->Encoder;
  if (!E || !E->Job()) return;
  // Looked up by the active id, not the selection, because the user may be viewing another task
  // while this one is encoded.
  TFrameTaskListItem* It = TaskList->FindItem(TaskPanel->ActiveTaskId);
  if (!It) return;
  It->SetCurrentProgress(int32_t(E->Job()->TotalProgress()));
  It->Entry->Task->SetFileFigures(E->FPSProgress(), E->ElapsedTime());
}

void TTaskListWindow::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFormComponent::EventProc(Sender, EventID, Data);
  // Event 0 of the form ends its use here. The settings are saved first because the placement is
  // read through FormServices; the cleared pointer then keeps Dispose from saving again or
  // touching the form.
  if (Sender && Sender == FormServices && EventID == 0) {
    SaveSettings();
    FormServices = nullptr;
    if (TaskPanel) TaskPanel->Form = nullptr;
    return;
  }
  // Events can arrive before InitControls has made the list or after Dispose has freed it.
  if (!TaskList) return;
  if (Sender == Splitter && EventID == CTRL_EVENT_AFTER_ORIGIN) {
    Realign();
  } else if (Sender == TaskList->ListBox->List && EventID == CTRL_EVENT_AFTER_ACTIVE_CHILD) {
    DoAfterActiveTaskChange();
  } else if (Sender == TaskList->NewButton && EventID == CTRL_EVENT_CLICK) {
    EditTask(nullptr);
  } else if (Sender == TaskList->ShowHide && EventID == CTRL_EVENT_CHANGE) {
    DoAfterActiveTaskChange();
  }
}

void TTaskListWindow::DoKeyboardAfter(TKeyboardData* Data) {
  TFormComponent::DoKeyboardAfter(Data);
  // Space switches the preview of a finished task between playing and paused. A press that another
  // control has handled is left alone.
  if (!Data || Data->Handled || Data->Action != kPress || Data->Key != TaskListSpaceKey) return;
  TTaskData* T = TaskList ? TaskList->GetActiveTaskData() : nullptr;
  // Without a list T is null, so this returns before TaskPanel is used.
  if (!T || T->GetTotalTaskState() != tsFinished || !TaskPanel->Viewer->IsInited()) return;
  TaskPanel->Viewer->SetPaused(!TaskPanel->Viewer->GetPaused());
  Data->Handled = true;
}

void TTaskListWindow::Dispose() {
  if (!FDisposed) {
    FDisposed = true;
    // Still set only if event 0 of the form has not come; otherwise the settings are saved
    // already.
    if (FormServices) SaveSettings();
    if (FormServices && FormServices->Events) FormServices->Events->Remove(0, this);
    if (Monitor) {
      // The callback is taken away before the watch stops, so a change reported during the stop
      // cannot call back into this window.
      Monitor->OnChange = {};
      Monitor->StopWatch();
      TRefObject::Free(std::exchange(Monitor, nullptr));
    }
    TRefObject::Free(std::exchange(Settings, nullptr));
    // The pointer is null before the list is freed, so an event raised while it goes meets the
    // check in EventProc.
    TRefObject::Free(std::exchange(TaskList, nullptr));
  }
  TFormComponent::Dispose();
}
