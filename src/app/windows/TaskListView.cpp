/*
 * Keeps a list box of task rows in step with the runner's task list, with a show/hide strip below
 * the last visible row. UpdateTaskList matches rows to entries by task ID, reusing, creating and
 * removing rows as needed, and then restores the selection. The strip's change event sets the
 * visibility of the finished rows. Edit and delete events of the rows are passed on to the
 * callbacks, which should be set before the first update, because new rows copy two of them.
 */
#include "app/windows/TaskListView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/tasks/TaskData.h"
#include "app/tasks/TaskList.h"
#include "app/windows/TaskListItem.h"
#include "app/windows/TaskShowHideControl.h"
#include "base/Localization.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/TopPanel.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"

TJXTaskList::TJXTaskList(TFrameControl* AOwner, TTaskList* ATasks) : Owner(AOwner), Tasks(ATasks) {
  ListBox = AllocFrameListBox(Owner->AddFrame(), u"TaskListBox");
  ListBox->ListFillsContent = true;
  ListBox->FitContentWidth = true;
  TTopPanel* Top = ListBox->GetTopPanel();
  Top->SetSize(Owner->Width, ListBox->IScale(40));
  ListBox->SetSize(Owner->Width, Owner->Height);
  ShowHide = new TFrameShowHideTaskControl(Owner->AddFrame());
  if (auto* P = dynamic_cast<TFramePanel*>(Owner)) ShowHide->SetColor(P->Color);
  // The first state is set before the handler is added, so it does not arrive as a change made by
  // the user.
  ShowHide->SetState(stsShow);
  ShowHide->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  Owner->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  if (ALLOCFRAMEBUTTON) {
    NewButton = ALLOCFRAMEBUTTON(Top->AddFrame(), u"NewTask");
    NewButton->GetCaption()->SetText(Lang(u"Common", u"BtnNew", u"?New Task?"));
    NewButton->SetHSizeMode(CSM_AUTO);
    NewButton->SetTabStop(false);
  }
  DoRealign();
}

void TJXTaskList::Dispose() {
  // The owner must not go on sending size events to a disposed handler.
  if (Owner) Owner->GetEvents()->Remove(CTRL_EVENT_AFTER_SIZE, this);
  TEventHandler::Dispose();
}

int32_t TJXTaskList::Count() const { return ListBox->List->GetCount(); }

TFrameTaskListItem* TJXTaskList::Item(int32_t Index) const {
  // The cast relies on the list holding only the rows made in UpdateTaskList.
  return static_cast<TFrameTaskListItem*>(ListBox->List->GetItem(Index));
}

TFrameTaskListItem* TJXTaskList::FindItem(const String& TaskId) const {
  for (int32_t I = 0; I < Count(); ++I)
    if (Item(I)->TaskId() == TaskId) return Item(I);
  return nullptr;
}

TFrameTaskListItem* TJXTaskList::GetActiveItem() const {
  return static_cast<TFrameTaskListItem*>(ListBox->List->GetActiveItem());
}

TTaskData* TJXTaskList::GetActiveTaskData() const {
  TFrameTaskListItem* I = GetActiveItem();
  return I && I->Entry ? I->Entry->Task.Get() : nullptr;
}

// With an empty or unknown ID the selection stays as it is and false is returned.
bool TJXTaskList::SetActiveTask(const String& TaskId) {
  TFrameTaskListItem* I = TaskId.empty() ? nullptr : FindItem(TaskId);
  if (!I) return false;
  ListBox->List->SetActiveChild(I);
  ListBox->ItemToScreen(I);
  return true;
}

void TJXTaskList::UpdateTaskList() {
  TFrameList* L = ListBox->List;
  // Every row starts out in this index and is taken out once its entry is found, so what remains
  // after the loop is the rows without an entry.
  std::map<String, TFrameTaskListItem*> Index;
  for (int32_t I = 0; I < Count(); ++I) Index[Item(I)->TaskId()] = Item(I);
  TFrameTaskListItem* Was = GetActiveItem();
  // The ID is copied because the row itself may be freed below; the index serves to find a
  // neighbour in that case.
  const String WasId = Was ? Was->TaskId() : String();
  const int32_t WasIndex = Was ? Was->ItemIndex : -1;
  // Cleared first, so that the list does not hold a row as active while it is being removed and
  // freed.
  L->SetActiveChild(nullptr);
  L->Lock();
  // The runner's list re-reads the changed tasks and sorts them.
  Tasks->UpdateTaskList();
  bool FinishedSeen = false;
  int32_t At = 0;
  for (const TRef<TTaskListItem>& E : Tasks->Items) {
    TFrameTaskListItem* It;
    auto Found = Index.find(E->TaskId);
    if (Found != Index.end()) {
      It = Found->second;
      Index.erase(Found);
      // A row is refilled only when its entry or the task in it is a different object; otherwise
      // its controls stay untouched.
      if (It->Entry.Get() != E.Get() || It->Entry->Task.Get() != E->Task.Get()) It->SetEntry(E.Get());
      if (It->ItemIndex != At) It->SetIndex(At);
    } else {
      It = new TFrameTaskListItem(L, At, E.Get());
      // The callbacks are set before InitControls, which calls them to choose the state text.
      It->OnIsEncoderPaused = OnIsEncoderPaused;
      It->OnIsTaskEdited = OnIsTaskEdited;
      It->GetEvents()->Add(TaskItemEditEvent, this);
      It->GetEvents()->Add(TaskItemDeleteEvent, this);
      It->InitControls();
    }
    // Items keep their visibility (new ones are shown): a task finished
    // while the finished ones are hidden stays in view and shows them.
    if (E->Task->GetTotalTaskState() == tsFinished && It->GetVisible()) FinishedSeen = true;
    ++At;
  }
  // Items whose folders or files are gone.
  for (auto& [Id, It] : Index) {
    L->RemoveItem(It);
    It->Free();
  }
  L->Unlock();
  TFrameTaskListItem* Sel = WasId.empty() ? nullptr : FindItem(WasId);
  // If the selected task is gone, the row now at its place is chosen, or the last one. With the
  // fifth of five removed, the index is min(4, 3) = 3.
  if (!Sel && WasIndex >= 0 && Count() > 0) Sel = Item(std::min(WasIndex, Count() - 1));
  if (!Sel && Count() > 0) Sel = Item(0);
  if (Sel) L->SetActiveChild(Sel);
  // FQuiet keeps this change from reaching AfterHideShow, which would otherwise change the
  // visibility of rows and call OnAfterHideShow although the user did nothing.
  FQuiet = true;
  ShowHide->SetState(FinishedSeen ? stsShow : stsHide);
  FQuiet = false;
  RealignShowHideButton();
}

void TJXTaskList::AfterHideShow() {
  const bool ShowFinished = ShowHide->State == stsShow;
  ListBox->List->Lock();
  for (int32_t I = 0; I < Count(); ++I) {
    TFrameTaskListItem* It = Item(I);
    const bool Finished = It->Entry && It->Entry->Task->GetTotalTaskState() == tsFinished;
    // Unfinished tasks are shown in either state; only finished ones follow the strip.
    It->SetVisible(!Finished || ShowFinished);
  }
  ListBox->List->Unlock();
  RealignShowHideButton();
  if (OnAfterHideShow) OnAfterHideShow();
}

void TJXTaskList::DoRealign() {
  const int32_t H = ListBox->IScale(40);
  ShowHide->SetSize(std::max(ShowHide->GetRequiredWidth(), Owner->Width), H);
  // The strip's height is kept free below the list, so it still fits when the rows fill the whole
  // box. An owner 600 high leaves the list 560 at scale 1.
  ListBox->SetBoundsRect({0, 0, Owner->Width, std::max(0, Owner->Height - H)});
  if (TTopPanel* Top = ListBox->TopPanel) {
    Top->SetSize(Owner->Width, H);
    if (NewButton) {
      const int32_t W = NewButton->GetRequiredWidth(), BH = NewButton->GetRequiredHeight(W);
      NewButton->SetBoundsRect({(Top->Width - W) / 2, (H - BH) / 2, (Top->Width - W) / 2 + W, (H - BH) / 2 + BH});
    }
  }
  RealignShowHideButton();
}

// Puts the strip under the lowest visible row, but not above the bottom of the top panel nor below
// the list. With a panel of 40 and a list of 560, no rows give 40, rows down to 300 give 300, and
// rows down to 900 give 560.
void TJXTaskList::RealignShowHideButton() {
  ListBox->UpdateSize();
  int32_t Bottom = 0;
  for (int32_t I = 0; I < Count(); ++I) {
    TFrameTaskListItem* It = Item(I);
    if (!It->GetVisible()) continue;
    const TPoint P = It->ClientToAbsolute(0, It->Height);
    const TPoint O = Owner->ClientToAbsolute(0, 0);
    // Both points are absolute, so their difference is the row's bottom edge in the owner's
    // coordinates.
    Bottom = std::max(Bottom, P.Y - O.Y);
  }
  const int32_t Top = ListBox->TopPanel ? ListBox->TopPanel->Height : 0;
  Bottom = std::max(Bottom, Top);
  Bottom = std::min(Bottom, ListBox->Height);
  ShowHide->SetOrigin(0, Bottom);
}

void TJXTaskList::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  if (Sender == Owner && EventID == CTRL_EVENT_AFTER_SIZE) {
    DoRealign();
  } else if (Sender == ShowHide && EventID == CTRL_EVENT_CHANGE) {
    if (!FQuiet) AfterHideShow();
  } else if (EventID == TaskItemEditEvent) {
    // Recognised by the event ID alone, so only task rows may send these two events to this
    // handler.
    if (OnEditTask) OnEditTask(static_cast<TFrameTaskListItem*>(Sender));
  } else if (EventID == TaskItemDeleteEvent) {
    if (OnRemoveTask) OnRemoveTask(static_cast<TFrameTaskListItem*>(Sender));
  }
}
