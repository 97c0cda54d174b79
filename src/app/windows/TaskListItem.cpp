/*
 * Shows one task entry as a list row and turns clicks on its buttons into events of the row.
 * InitControls creates whatever controls are missing and fills them from the entry's task, so it
 * serves both a new row and a changed one. While a task runs, SetCurrentProgress updates just the
 * entry's progress, the bar and its text. RealignControls places the controls, and
 * GetRequiredHeight has to add up the same vertical steps.
 */
#include "app/windows/TaskListItem.h"

#include <algorithm>
#include <string>

#include "app/tasks/TaskData.h"
#include "app/tasks/TaskList.h"
#include "app/windows/JXIconRes.h"
#include "base/Localization.h"
#include "files/FileUtils.h"
#include "graphics/images/ImageLoaders.h"
#include "toolkit/controls/FrameSmallProgress.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/IconUtils.h"

// Percent is written on every path. Skipped and finished tasks ignore Paused and Edited; all other
// states share the default branch, where Paused is tested before Edited.
String TaskItemStateText(int32_t TotalState, bool Paused, int32_t& Percent, bool Stopped, bool Edited) {
  switch (TotalState) {
    case tsSkip:
      Percent = 0;
      return Stopped ? Lang(u"Task", u"Stopped", u"Stopped") : Lang(u"Task", u"Skipped", u"Skipped");
    case tsFinished:
      Percent = 100;
      return Lang(u"Task", u"Finished", u"Finished");
    default:
      if (Paused) {
        Percent = -1;
        return Lang(u"Task", u"Paused", u"Paused");
      }
      Percent = 0;
      // The list passes over it until the editor writes it back.
      if (Edited) return Lang(u"Task", u"WaitEditor", u"Waiting for its editor");
      return Lang(u"Task", u"Wait", u"Wait");
  }
}

String TaskItemFilesText(int32_t Encodes) {
  if (Encodes <= 1) return String();
  // One more file has a text of its own: "and 1 file", "and 2 files".
  String T = Encodes == 2 ? Lang(u"Common", u"MoreFile_Header", u"and ## file")
                          : Lang(u"Common", u"MoreFiles_Header", u"and ## file(-s)");
  const size_t At = T.find(u"##");
  // A translation without the ## mark is returned unchanged. For 3 encodes the mark becomes 2, as
  // the first file is already named in the title.
  if (At != String::npos) T.replace(At, 2, IntToStr(Encodes - 1));
  return T;
}

TFrameTaskListItem::TFrameTaskListItem(TFrameList* AList, int32_t AIndex, TTaskListItem* AEntry)
    : TFrameListItem(AList, AIndex) {
  SetName(u"TaskItem");
  SetCanSelect(true);
  Entry = TRef<TTaskListItem>::Share(AEntry);
}

const String& TFrameTaskListItem::TaskId() const { return Entry->TaskId; }

void TFrameTaskListItem::SetEntry(TTaskListItem* AEntry) {
  Entry = TRef<TTaskListItem>::Share(AEntry);
  InitControls();
}

TFrameSpeedButton* TFrameTaskListItem::MakeButton(const String& Name, bool Edit) {
  if (!ALLOCFRAMESPEEDBUTTON) return nullptr;
  TFrameSpeedButton* B = ALLOCFRAMESPEEDBUTTON(AddFrame(), Name);
  // The icon in the size of the device scale.
  const TControlStyles* S = GetControlStyles();
  const double Scale = S ? S->ScaleX : 1.0;
  // Picks the largest icon step that does not exceed the scale: 1.3 gives 125, 1.6 gives 150, and
  // anything below 1.25 gives 100.
  const int32_t Size = Scale >= 2.0 ? 200 : Scale >= 1.5 ? 150 : Scale >= 1.25 ? 125 : 100;
  std::string_view Png;
  switch (Size) {
    case 200: Png = Edit ? EDITICON_200_PNG : DELICON_200_PNG; break;
    case 150: Png = Edit ? EDITICON_150_PNG : DELICON_150_PNG; break;
    case 125: Png = Edit ? EDITICON_125_PNG : DELICON_125_PNG; break;
    default: Png = Edit ? EDITICON_100_PNG : DELICON_100_PNG; break;
  }
  if (TImage* I = LoadImageFromStrRes(std::string(Png), Name + u".png")) {
    // Dark styles draw the icon with its colours inverted.
    if (S && S->GetDark()) I = InvertIconImage(I);
    B->GetCaption()->InsertImage(I, true);
  }
  // The button keeps a minimum of 24 scaled units each way, also when its icon could not be
  // loaded.
  B->SetSize(std::max(B->GetRequiredWidth(), IScale(24)), std::max(B->GetRequiredHeight(0), IScale(24)));
  B->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  return B;
}

// May be called repeatedly: each control is created once, when first needed, and only refilled
// later. Without a task nothing is created or changed.
void TFrameTaskListItem::InitControls() {
  TTaskData* Task = Entry ? Entry->Task.Get() : nullptr;
  if (!Task) return;
  if (!Title) {
    Title = AllocFrameCaption(AddFrame(), u"Title");
    // Starts from the control's present font and adds the bold bit, so its other styles are kept.
    TFontParams F = Title->GetControlFont();
    F.Style |= FontStyleBit(fs_Bold);
    Title->SetNewFont(F, FontParamBit(fp_Style));
  }
  // A task without files is titled with its ID.
  Title->SetText(Task->GetFilesCount() > 0 ? ExtractFileName(Task->GetFiles(0)) : Task->TaskId);
  // The other files: of the task's encodes, or of the sources joined into
  // its one output.
  const String More = TaskItemFilesText(std::max(Task->GetTasksCount(), Task->GetFilesCount()));
  // The line is created with the first text that is not empty. If a later read leaves no other
  // files, it is hidden rather than removed, and the layout skips it.
  if (!More.empty() && !FilesCaption) FilesCaption = AllocFrameCaption(AddFrame(), u"Files");
  if (FilesCaption) {
    FilesCaption->SetText(More);
    FilesCaption->SetVisible(!More.empty());
  }
  if (!Progress) {
    Progress = AllocFrameSmallProgress(AddFrame());
    if (Progress) {
      Progress->WholePercents = true;
      Progress->MouseTransparent = true;
    }
  }
  if (Progress) {
    int32_t Percent = 0;
    ShownEdited = OnIsTaskEdited && OnIsTaskEdited(TaskId());
    const String Text = TaskItemStateText(Task->GetTotalTaskState(), OnIsEncoderPaused && OnIsEncoderPaused(), Percent,
                                          Task->GetTotalTaskStopped(), ShownEdited);
    // A paused task yields -1, and the bar then keeps the progress it had reached.
    if (Percent >= 0) Progress->SetRate(float(Percent));
    Progress->SetAltText(Text);
  }
  if (!EditButton) EditButton = MakeButton(u"EditTask", true);
  if (!DeleteButton) DeleteButton = MakeButton(u"DeleteTask", false);
  RealignControls();
  ResetCache();
}

void TFrameTaskListItem::SetCurrentProgress(int32_t Percent) {
  if (!Entry) return;
  // The entry works out its own overall progress from Percent, and the bar shows that result, not
  // Percent itself.
  Entry->SetCurrentProgress(Percent);
  if (!Progress) return;
  int32_t Unused = 0;
  // Any state that reaches the default branch would do here, since paused is passed as true; the
  // percentage it returns is not used.
  Progress->SetAltText(OnIsEncoderPaused && OnIsEncoderPaused() ? TaskItemStateText(tsQueue, true, Unused) : String());
  Progress->SetRate(float(Entry->Progress));
}

// The buttons are placed from the right edge inwards and the title gets what is left. At scale 1,
// with a width of 300 and buttons 24 wide, delete starts at 273, edit at 246, and the title ends
// at 236.
void TFrameTaskListItem::RealignControls() {
  const int32_t Gap = IScale(10);
  int32_t TitleRight = Width - 2 * Gap;
  if (DeleteButton) {
    const int32_t X = Width - IScale(3) - DeleteButton->Width;
    DeleteButton->SetOrigin(X, IScale(3));
    if (EditButton) {
      EditButton->SetOrigin(X - IScale(3) - EditButton->Width, IScale(3));
      TitleRight = EditButton->GetOrigin().X - Gap;
    }
  }
  int32_t Y = Gap;
  if (Title) {
    const int32_t H = Title->GetRequiredHeight(0);
    Title->SetBoundsRect({Gap, Y, std::max(Gap, TitleRight), Y + H});
    Y += H;
  }
  const int32_t W = std::max(0, Width - 2 * IScale(20));
  if (FilesCaption && FilesCaption->GetVisible()) {
    const int32_t H = FilesCaption->GetRequiredHeight(W);
    FilesCaption->SetBoundsRect({IScale(20), Y + Gap, IScale(20) + W, Y + Gap + H});
    Y += Gap + H;
  }
  if (Progress) Progress->SetBoundsRect({IScale(20), Y + Gap, IScale(20) + W, Y + Gap + IScale(23)});
}

// Repeats the steps of RealignControls, so a change there belongs here too. At scale 1, a title 16
// high with no files line needs 10 + 26 + 33 = 69 plus the margins.
int32_t TFrameTaskListItem::GetRequiredHeight(int32_t W) {
  const TMargins M = GetMargins();
  int32_t H = M.Top + M.Bottom + IScale(10);
  if (Title) H += IScale(10) + Title->GetRequiredHeight(0);
  if (FilesCaption && FilesCaption->GetVisible()) H += IScale(10) + FilesCaption->GetRequiredHeight(W);
  if (Progress) H += IScale(10) + IScale(23);
  return std::max(H, TFrameListItem::GetRequiredHeight(W));
}

void TFrameTaskListItem::DoAfterSetSize() {
  TFrameListItem::DoAfterSetSize();
  RealignControls();
}

void TFrameTaskListItem::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameListItem::EventProc(Sender, EventID, Data);
  // Only clicks are translated; the base class has already seen every event.
  if (EventID != CTRL_EVENT_CLICK) return;
  if (Sender == EditButton)
    PerformEvent(TaskItemEditEvent, nullptr);
  else if (Sender == DeleteButton)
    PerformEvent(TaskItemDeleteEvent, nullptr);
}
