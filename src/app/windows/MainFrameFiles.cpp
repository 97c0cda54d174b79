// The converter window's source files: adding (open dialog, files handed
// over, drops from other programs), removing, reordering, the status bar of
// the focused file and the context menu of a thumbnail.
#include <algorithm>

#include "app/core/FileTypes.h"
#include "app/core/ProgramData.h"
#include "app/tasks/ConverterCore.h"
#include "app/windows/JXActions.h"
#include "app/windows/JXBottomToolPanel.h"
#include "app/windows/JXListViewHelper.h"
#include "app/windows/JXViewerPanel.h"
#include "app/windows/KivAudioExport.h"
#include "app/windows/KivFileInfo.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/presets/VideoPreset.h"
#include "app/windows/ThreadJXFileInfo.h"
#include "app/windows/MainFrame.h"
#include "base/Application.h"
#include "base/Clock.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "files/FileAPI.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "media/frames/VideoSource.h"
#include "platform/formservices/DragDropTarget.h"
#include "platform/formservices/FormServices.h"
#include "platform/menus/MenuDesc.h"
#include "project/format/IniQueries.h"
#include "project/format/ProjectTexts.h"
#include "base/Exception.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/IconUtils.h"
#include "base/DurationText.h"
#include "toolkit/lists/FolderRoots.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/menus/ActionsList.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/services/FrameFormOpenDialog.h"
#include "toolkit/toolbars/ToolBarHelper.h"

namespace {

// The inner call runs first, so First fills the earlier "##" and Second the later one: "Selected
// ## from ##?" with 2 and 5 becomes "Selected 2 from 5?". A translated template has to keep the
// two values in this order.
String ReplaceTwoSharps(const String& Template, int32_t First, int32_t Second) {
  return ReplaceSharp2Value(ReplaceSharp2Value(Template, IntToStr(First)), IntToStr(Second));
}

}  // namespace

// Splits Files by existence: the files that are there go to the core, a missing one becomes a line
// of the refusal box. Files itself stays unchanged. Returns the core's index, or -1 for a nil list
// or when none of the files exists.
int32_t TMainFrame::AddNewFilesEx(TStringList* Files) {
  if (!Files) return -1;
  // A file handed over that is not there is said, not listed.
  auto There = MakeRef<TStringList>();
  for (int32_t I = 0; I < Files->GetCount(); ++I) {
    const String F = Files->GetString(I);
    if (F.empty()) continue;
    if (FileExists(F))
      There->AddEx(F, Files->GetObject(I));
    else
      NoteRefusedFile(F + u": " + SourceRefusal(F));
  }
  // With no file left the list and the row stay untouched; the box for the missing ones is already
  // on its way through NoteRefusedFile.
  if (There->GetCount() == 0) return -1;
  const int32_t Last = FCore->AddNewFilesEx(There.Get());
  AfterChangeFileList();
  // Takes There and not Files, or a missing file would get a second line in the box.
  NoteUnreadableFiles(There.Get());
  // Files brought from elsewhere (named at the start, opened with the
  // program, dropped): the Open dialog starts in their folder next, as
  // after files it added itself.
  for (int32_t I = 0; I < There->GetCount(); ++I)
    if (const String Folder = ExtractFilePath(There->GetString(I), true); !Folder.empty()) {
      if (FolderExists(Folder)) FMainSettings->WriteString(u"Main", u"AddFileFolder", Folder);
      // The first path with a folder part decides, even when that folder was not there to be
      // stored; later files are not looked at.
      break;
    }
  return Last;
}

// An empty reason from SourceRefusal means no line. Files is neither narrowed nor changed, so the
// callers can run this after the files are in the list. A nil list ends the loop at once.
void TMainFrame::NoteUnreadableFiles(TStringList* Files) {
  for (int32_t I = 0; Files && I < Files->GetCount(); ++I) {
    const String F = Files->GetString(I);
    if (F.empty()) continue;
    if (const String Reason = SourceRefusal(F); !Reason.empty()) NoteRefusedFile(F + u": " + Reason);
  }
}

// Has to see the names before FilterSupportedFiles narrows the list, since the ones it reports are
// those the filter takes out.
void TMainFrame::NoteNotVideos(TStringList* Files) {
  for (int32_t I = 0; Files && I < Files->GetCount(); ++I) {
    const String F = Files->GetString(I);
    if (F.empty()) continue;
    if (const String Reason = NotAVideoReason(F); !Reason.empty()) NoteRefusedFile(F + u": " + Reason);
  }
}

void TMainFrame::NoteRefusedFile(const String& Line) {
  // Stored before the checks below: a line that comes while a call is pending joins that call's
  // box, and one noted without App waits for the next call that can be scheduled.
  FUnreadable.push_back(Line);
  if (FTellUnreadableCall || !App) return;
  // Said from the loop, not from inside the handler or the start-up that
  // added them: the window shows first.
  FTellUnreadableCall = App->AsyncCall(MakeMethod<&TMainFrame::OnTellUnreadable>(this), this, 0, nullptr);
}

String UnreadableFilesText(const std::vector<String>& Lines) {
  String Text = Lang(u"Messages", u"FilesNotConverted", u"These files cannot be converted:") + u"\r";
  // One line is given up for the "more" text when there are too many. With 12 lines all 12 are
  // shown; with 13 the first 11 are, followed by "and 2 more", so at most 12 lines follow the
  // heading.
  const size_t Shown = Lines.size() > UnreadableFilesShown ? UnreadableFilesShown - 1 : Lines.size();
  for (size_t I = 0; I < Shown; ++I) Text += u"\r" + Lines[I];
  if (Shown < Lines.size())
    Text += u"\r" + ReplaceSharp2Value(Lang(u"Messages", u"FilesNotConvertedMore", u"and ## more"),
                                       IntToStr(int32_t(Lines.size() - Shown)));
  return Text;
}

void TMainFrame::OnTellUnreadable(TRefObject*, int32_t, TRefObject*) {
  // Cleared before the box opens, so that a file refused while the box is up can schedule a call
  // of its own.
  FTellUnreadableCall = nullptr;
  std::vector<String> Lines;
  // The swap empties the member first: lines noted while the box is open collect for the next one
  // and are neither lost nor said twice.
  Lines.swap(FUnreadable);
  if (Lines.empty() || FDisposed || !FormServices) return;
  // The box lets events run, and the window could be closed meanwhile; the reference keeps the
  // object until the box has returned.
  TRef<TFrameControl> Hold = HoldControl(this);
  ShowFrameMessageBox(FormServices, UnreadableFilesText(Lines), Prog()->ProductName(),
                      {Lang(u"Common", u"BtnOK", u"OK")}, 0, GetDlgIcon(dit_Error), 0);
}

// A one-file way into AddNewFilesEx: a name that is no video is noted for the box and goes no
// further.
void TMainFrame::DoSystemFileOpen(const String& FileName) {
  auto L = MakeRef<TStringList>();
  L->Add(FileName);
  NoteNotVideos(L.Get());
  if (!FilterSupportedFiles(L.Get()) || L->GetCount() == 0) return;
  AddNewFilesEx(L.Get());
}

// Appends the entries from Start to Start + Count - 1 that lie inside Files; with Start -1 and
// Count 3 these are 0 and 1. Neither duplicates nor missing files are checked for. The row does
// not follow by itself, so the caller has to run AfterChangeFileList. Returns the list index of
// the last one added, or -1.
int32_t TMainFrame::AddNewVideo(TStringList* Files, int32_t Start, int32_t Count) {
  int32_t Last = -1;
  for (int32_t I = Start; Files && I < Start + Count && I < Files->GetCount(); ++I) {
    if (I < 0) continue;
    const String F = Files->GetString(I);
    if (F.empty()) continue;
    Last = GetFiles()->Add(F);
  }
  return Last;
}

String AddFileStartFolder(const String& Stored) {
  if (!Stored.empty() && FolderExists(Stored)) return AddPathDelimiter(Stored);
  // Returned as it comes, unlike the two other cases: its ending '/' has to come from
  // GetUserVideosFolder itself.
  if (const String Videos = GetUserVideosFolder(); !Videos.empty()) return Videos;
  return AddPathDelimiter(GetUserFolderPath(kFolderUserRoot));
}

// Adds the chosen files at the end of the list, then makes the last of them the single selected
// and focused item. A cancelled dialog changes nothing, the stored folder included.
void TMainFrame::DoAddNewFiles(TRefObject*) {
  if (!ALLOCOPENDIALOG || !FormServices) return;
  auto Dlg = TRef<TFrameFormOpenDialog>::Adopt(ALLOCOPENDIALOG(FormServices));
  if (!Dlg) return;
  Dlg->InitialDir = AddFileStartFolder(FMainSettings->ReadString(u"Main", u"AddFileFolder", String()));
  Dlg->Filter = GetDialogFilterList({dff_Video});
  Dlg->FilterIndex = 1;
  Dlg->Options = TOpenDialogOptions(1u << odo_AllowMultipleFiles);
  if (!Dlg->Execute()) return;
  const int32_t Last = AddNewVideo(Dlg->Files, 0, Dlg->Files->GetCount());
  if (Last < 0) return;
  // Must come before the selection below: Last is an index of the list, and the row has an item
  // there only after it has followed the list.
  AfterChangeFileList();
  NoteUnreadableFiles(Dlg->Files);
  FListView->DeselectAll();
  FListView->SetSelected(Last, true);
  FocusItem(Last);
  FMainSettings->WriteString(u"Main", u"AddFileFolder", ExtractFilePath(Dlg->Files->GetString(0), true));
}

// Takes out the first entry with this path and frees its preset, which DeleteEx hands back. The
// row still shows the file until the caller runs AfterChangeFileList.
bool TMainFrame::DoRemoveFile(const String& FileName) {
  TStringList* L = GetFiles();
  const int32_t I = L->IndexOf(FileName);
  if (I < 0) return false;
  TRefObject::Free(L->DeleteEx(I));
  return true;
}

void TMainFrame::DoDeleteSelectedFiles() {
  bool Removed = false;
  // Goes backwards so that a deletion does not shift the entries still to be visited: with 1 and 3
  // selected, 3 goes first and 1 keeps its place. The row is left alone until the end, so its
  // indices go on matching the old list.
  for (int32_t I = FListView->GetCount() - 1; I >= 0; --I) {
    if (!FListView->GetSelected(I)) continue;
    TStringList* L = GetFiles();
    if (I < L->GetCount()) {
      TRefObject::Free(L->DeleteEx(I));
      Removed = true;
    }
  }
  if (Removed) AfterChangeFileList();
}

int32_t TMainFrame::InsertFilesAt(int32_t Index, TStringList* Files) {
  if (!Files) return -1;
  auto Videos = MakeRef<TStringList>();
  // Works on a copy, because the filter below narrows the list it is given and the caller's should
  // stay whole.
  Videos->Assign(Files);
  if (!FilterSupportedFiles(Videos.Get()) || Videos->GetCount() == 0) return -1;
  TStringList* L = GetFiles();
  // An index outside the list is moved to its nearer end: -1 inserts at the front, anything past
  // the count appends.
  Index = std::clamp(Index, 0, L->GetCount());
  int32_t Last = -1;
  for (int32_t I = 0; I < Videos->GetCount(); ++I) {
    const String F = Videos->GetString(I);
    if (F.empty()) continue;
    L->Insert(Index, F);
    // Index moves on behind each inserted file, which keeps the files in their given order: two
    // files put in at 2 land at 2 and 3, and Last ends as 3.
    Last = Index++;
  }
  if (Last < 0) return -1;
  AfterChangeFileList();
  NoteUnreadableFiles(Videos.Get());
  FListView->DeselectAll();
  FListView->SetSelected(Last, true);
  FocusItem(Last);
  return Last;
}

// Builds the new order in a list of its own and then refills the file list from it, so that the
// indices of the drag stay valid while the order is worked out.
bool TMainFrame::OnLVDragEnd(int32_t DropIndex, TDragDropData* Data) {
  TStringList* L = GetFiles();
  TStringList* Dragged = FListHelper->DragList;
  if (!Data) {
    // From another program: new files, every listed one stays.
    auto Files = MakeRef<TStringList>();
    if (Dragged) Files->Assign(Dragged);
    // Emptied after the copy above and before the insertion, so no names are left over for the
    // next drag.
    if (Dragged) Dragged->ClearEx(false);
    InsertFilesAt(DropIndex, Files.Get());
    return true;
  }
  auto Moved = MakeRef<TStringList>();
  // Gives the selected files that still exist. A selected file that is gone gets into neither
  // Moved nor the unselected ones, so it leaves the list with this move.
  GetSelectedFileList(Moved.Get());
  auto Order = MakeRef<TStringList>();
  std::vector<bool> Selected(size_t(L->GetCount()), false);
  for (int32_t I = 0; I < L->GetCount(); ++I) Selected[size_t(I)] = FListView->GetSelected(I);
  auto AddUnselected = [&](int32_t From, int32_t To) {
    for (int32_t I = From; I < To && I < L->GetCount(); ++I)
      if (!Selected[size_t(I)]) Order->AddEx(L->GetString(I), L->GetObject(I));
  };
  // DropIndex counts in the old order. With A B C D E, where B and D are selected and dropped at
  // 4, this call gives A C, the moved files follow as B D, and the last call adds E: A C B D E.
  AddUnselected(0, DropIndex);
  for (int32_t I = 0; I < Moved->GetCount(); ++I) Order->AddEx(Moved->GetString(I), Moved->GetObject(I));
  AddUnselected(DropIndex, L->GetCount());
  // The presets move with their files: taken out without freeing; those of
  // files that leave the list are freed.
  std::vector<TRefObject*> Kept;
  for (int32_t I = 0; I < Order->GetCount(); ++I) Kept.push_back(Order->GetObject(I));
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    TRefObject* O = L->GetObject(I);
    if (O && std::find(Kept.begin(), Kept.end(), O) == Kept.end()) TRefObject::Free(O);
    // The slot is emptied so that clearing the list below cannot reach a preset that goes back in
    // with its file.
    L->SetObject(I, nullptr);
  }
  L->Clear();
  for (int32_t I = 0; I < Order->GetCount(); ++I) L->AddEx(Order->GetString(I), Order->GetObject(I));
  if (Dragged) Dragged->ClearEx(false);
  AfterChangeFileList();
  return true;
}

// An index outside the row is ignored, which also covers an empty row. The item that already has
// the focus is not set again.
void TMainFrame::FocusItem(int32_t Index) {
  if (Index < 0 || Index >= FListView->GetCount()) return;
  if (FListView->GetItemIndex() != Index) FListView->SetItemIndex(Index);
}

// The common step after a change of the file list: it brings the row, the presets, the focus, the
// selection, the buttons, the status bar and the preview in line with it. Code that alters the
// list directly has to call this before it uses list indices on the row.
void TMainFrame::AfterChangeFileList() {
  TStringList* L = GetFiles();
  // The focus and its path are read before the row is refilled; afterwards the old index may stand
  // for another file.
  int32_t FocusIndex = FListView->GetItemIndex();
  const std::vector<String> Shown = FListHelper->GetItemPaths();
  const String FocusPath = FocusIndex >= 0 && FocusIndex < int32_t(Shown.size()) ? Shown[size_t(FocusIndex)] : String();
  // The row follows the list; items of files that stay keep their pictures.
  FListHelper->SetFileList(L);
  FCore->UpdatePresetList();
  int32_t Selected = 0;
  for (int32_t I = 0; I < FListView->GetCount(); ++I) {
    TListViewItem* Item = FListView->GetItems(I);
    // Items of files that stay pass here again at the next change; removing first keeps the window
    // from being registered twice on them.
    Item->GetEvents()->RemoveAll(this);
    Item->GetEvents()->Add(CELL_EVENT_SELECTION, this);
    if (Item->GetSelected()) ++Selected;
  }
  DoAfterChange(L, false);
  if (!FocusPath.empty() && (FocusIndex < 0 || FocusIndex >= L->GetCount() ||
                             !CompareFileNames(L->GetString(FocusIndex), FocusPath))) {
    // The focus follows its file: with A B C D and C focused at 2, removing A puts D at 2, and C
    // is found at 1. If the focused file itself was removed, the index stays and its successor
    // gets the focus.
    const int32_t Found = L->IndexOf(FocusPath);
    if (Found >= 0) FocusIndex = Found;
  }
  // Past the end the last item is taken. An empty row gives -1 here, then 0 below, which FocusItem
  // ignores.
  if (FocusIndex >= FListView->GetCount()) FocusIndex = FListView->GetCount() - 1;
  if (FocusIndex < 0) FocusIndex = 0;
  // The focus is restored as a window update, so that it is not handled like a change made by the
  // user.
  BeginUpdate();
  FocusItem(FocusIndex);
  EndUpdate();
  FPropList->SetEnabled(L->GetCount() > 0);
  if (Selected == 0 && FListView->GetCount() > 0) FListView->SetSelected(FListView->GetItemIndex(), true);
  if (TFrameControl* B = FBottomBar->FindItem(u"BtnConvert")) B->SetEnabled(L->GetCount() > 0);
  DoUpdateStatusBar();
  // The focused entry may now be another file without the focus moving.
  PreviewFocusedFile();
}

void TMainFrame::PreviewFocusedFile() {
  // With a preset in effect the preview shows the project built from it.
  if (!FViewerPanel || GetCurrentPreset()) return;
  const String Path = GetFiles()->GetCount() > 0 ? GetCurrentFile(this) : String();
  // The same file is not opened again while the viewer has it; if the viewer is not initialised,
  // another try is made. With no file before and none now there is nothing to do.
  if (Path == FPreviewFile && (Path.empty() || FViewerPanel->IsInited())) return;
  FPreviewFile = Path;
  if (!Path.empty() && SourceRefusal(Path).empty()) {
    FViewerPanel->SetEnabled(true);
    FViewerPanel->OpenVideoFile(Path);
    return;
  }
  // Nothing listed, or a file that cannot be read: the panel waits disabled.
  ShowNoPreview();
}

int32_t TMainFrame::GetFileList(TStringList* Files) { return FCore->GetFileList(Files); }

// Appends to Files without clearing it and returns how many were added. The objects are the list's
// own presets, not copies, and still belong to the file list.
int32_t TMainFrame::GetSelectedFileList(TStringList* Files) {
  TStringList* L = GetFiles();
  int32_t N = 0;
  for (int32_t I = 0; I < L->GetCount() && I < FListView->GetCount(); ++I) {
    if (!FListView->GetSelected(I) || !FileExists(L->GetString(I))) continue;
    Files->AddEx(L->GetString(I), L->GetObject(I));
    ++N;
  }
  return N;
}

String TMainFrame::GetCurrentFile(TRefObject*) {
  const int32_t I = FListView->GetItemIndex();
  TStringList* L = GetFiles();
  return I >= 0 && I < L->GetCount() ? L->GetString(I) : String();
}

// Brings the window over to the focused file. The file's properties are loaded first; the change
// is then reported without Apply, so moving the focus writes no values into the files' presets.
void TMainFrame::DoAfterActiveFileChange() {
  FPopupFile = GetCurrentFile(this);
  DoLoadProperties();
  DoUpdateStatusBar();
  // The next preview starts at the focused file.
  RestartPreview();
  DoAfterChange(FListView, false);
  PreviewFocusedFile();
  FRefreshTick = 0;
}

int32_t TMainFrame::SelectedCount() const {
  int32_t S = 0;
  for (int32_t I = 0; I < FListView->GetCount(); ++I)
    if (FListView->GetSelected(I)) ++S;
  return S;
}

void TMainFrame::DoUpdateStatusBar() {
  if (!FBottomBar || !FListView) return;
  TToolBarHelper* Bar = FBottomBar->StatusBar;
  Bar->BeginUpdate();
  TStringList* L = GetFiles();
  const int32_t C = L->GetCount();
  // Nothing listed: the fields are blanked, and the update begun above is closed on this way out
  // too.
  if (C == 0) {
    for (const char16_t* Id :
         {u"Status_SelectCount", u"Status_Resolution", u"Status_Duration", u"Status_FPS", u"Status_FileName"})
      FBottomBar->SetStatusText(Id, String(), 0);
    Bar->EndUpdate();
    return;
  }
  const int32_t S = SelectedCount();
  const int32_t Focus = FListView->GetItemIndex();
  // Several selected files show their number, otherwise the focused file shows its place counted
  // from 1: three of seven give "Selected 3 from 7?", the first one alone "File 1 from 7?".
  const String Count =
      S > 1 ? ReplaceTwoSharps(Lang(u"StatusBar", u"Status_SelectCount", u"Selected ## from ##?"), S, C)
            : ReplaceTwoSharps(Lang(u"StatusBar", u"Status_SelectCountN", u"File ## from ##?"), Focus + 1, C);
  FBottomBar->SetStatusText(u"Status_SelectCount", Count, 100);
  const String Path = GetCurrentFile(this);
  if (Focus >= 0) FBottomBar->SetStatusText(u"Status_FileName", S <= 1 ? ExtractFileName(Path) : String(), 170);
  // The details of the file before stay no longer than it is focused: a
  // file the reader cannot open leaves them empty.
  FBottomBar->SetStatusText(u"Status_Resolution", String(), 75);
  FBottomBar->SetStatusText(u"Status_Duration", String(), 90);
  FBottomBar->SetStatusText(u"Status_FPS", String(), 75);
  // The details come from the reader's answer.
  if (S <= 1 && !Path.empty() && FFileInfo) FFileInfo->SetTask(Path);
  Bar->EndUpdate();
  FBottomBar->DoReAlign();
}

void TMainFrame::OnGetJXFileData(int32_t, TRefObject*& Data) {
  auto* D = dynamic_cast<TJXFileData*>(Data);
  // The cast also gives nil for missing data or an answer of another type, so one check covers
  // these cases.
  if (!D || !D->IsInited() || !FListView || FDisposed) return;
  if (GetFiles()->GetCount() == 0 && FListView->GetItemIndex() < 0) return;
  // The answer comes some time after SetTask. By then the focus may be elsewhere or several files
  // selected, and the details would stand beside the wrong name.
  if (SelectedCount() >= 2 || !CompareFileNames(D->FileName, GetCurrentFile(this))) return;
  FBottomBar->StatusBar->BeginUpdate();
  const TVideoParams& P = D->Params;
  // The size the clip shows at: a clip turned a quarter (a phone's portrait
  // clip) stands on its side.
  const bool Quarter = ((P.Rotation % 180) + 180) % 180 == 90;
  // The remainder is made positive first, so -90, 90 and 270 all count as a quarter turn:
  // 1920x1080 turned by -90 is shown as 1080x1920. A turn of 180 gives 0 and keeps the size.
  const int32_t ShownW = Quarter ? P.Size.cy : P.Size.cx, ShownH = Quarter ? P.Size.cx : P.Size.cy;
  FBottomBar->SetStatusText(u"Status_Resolution", IntToStr(ShownW) + u"x" + IntToStr(ShownH), 75);
  FBottomBar->SetStatusText(u"Status_Duration", TimeFormat_HHMMSS(int64_t(P.GetDurationInMs())), 90);
  FBottomBar->SetStatusText(u"Status_FPS", Lang(u"VideoOutput", u"FPS", u"FPS") + u" " + JXFrameRateText(P.FPS), 75);
  FBottomBar->StatusBar->EndUpdate();
  FBottomBar->DoReAlign();
}

bool TMainFrame::DoShowFilePopup(int32_t Index, const TPoint* Pos) {
  const uint32_t Now = TimeGetTime();
  // A second request less than 200 ms after the last opening is refused: at 150 ms nothing opens,
  // at 200 ms it does. The unsigned difference stays right when the tick counter wraps, and
  // FPopupShown keeps the initial tick of 0 from counting as an opening.
  if (FPopupShown && Now - FLastPopupTick < 200) return false;
  TStringList* L = GetFiles();
  if (Index < 0 || Index >= L->GetCount() || !FPopupList || !FormServices) return false;
  FPopupFile = L->GetString(Index);
  TMenuDesc* Menu = FPopupList->MakeMenu();
  if (!Menu) return false;
  TPoint P;
  if (Pos) {
    P = *Pos;
  } else {
    const TRect R = FListView->GetItemRect(Index);
    P = {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
  }
  // The controls' absolute coordinates are the screen's.
  FLastPopupTick = Now;
  // Noted before the menu is tracked, so the 200 ms count from its opening and not from its end.
  FPopupShown = true;
  return FormServices->TrackPopupMenu(Menu, P.X, P.Y, true);
}

void TMainFrame::ToolBarClick(TToolBarHelper* Bar, int32_t Index) {
  // Without a bar the name is empty and matches neither button.
  const String Id = Bar ? Bar->GetIds(Index) : String();
  if (CompareString(Id, u"BtnAddFile", true) == 0) DoAddNewFiles(Bar);
  else if (CompareString(Id, u"BtnConvert", true) == 0) DoBtnConvert(Bar);
}

void TMainFrame::DoShowFileInfo(int32_t Index) {
  TStringList* L = GetFiles();
  if (Index < 0 || Index >= L->GetCount()) return;
  ShowKivFileInfoForm(L->GetString(Index), ftVideo, FormServices);
}

// Builds a project of this one file from a copy of the preset in effect and hands it to the
// exporter; neither the current preset nor the file's own is altered.
void TMainFrame::DoExtractAudio(int32_t Index) {
  TStringList* L = GetFiles();
  if (Index < 0 || Index >= L->GetCount() || !FormServices) return;
  const String Path = L->GetString(Index);
  // The preset in effect, or the default one when none was chosen yet.
  if (!FCore->CurrentPreset && !FCore->InitPreset()) return;
  // The preset's own values, not what the user set for the files.
  auto Preset = TRef<TKIVVideoPreset>::Adopt(FCore->CurrentPreset->Duplicate());
  if (!Preset) return;
  {
    auto Defaults = MakeRef<TIniSection>();
    LoadValues(Preset.Get(), Defaults.Get(), false);
  }
  auto One = MakeRef<TStringList>();
  One->Add(Path);
  auto Builder = MakeRef<TVideoConvertBuilder>(One.Get());
  TIniFile* Project = nullptr;
  try {
    Project = Builder->GetKivIni(Preset.Get(), -1, INT32_MAX);
  } catch (const Exception& E) {
    // A listed file that is gone or unreadable: say so rather than nothing.
    ShowFrameMessageBox(FormServices, E.Message(), Lang(u"Messages", u"Caption_Error", u"Error"),
                        {Lang(u"Common", u"BtnOK", u"OK")}, 0, GetDlgIcon(dit_Error), 0);
    // No project has been made at this point, and the references release the rest.
    return;
  }
  if (!Project) return;
  TIniSection* Times = Project->FindSection(u"Times");
  // A file without sound has nothing to save: the length of its sound is 0,
  // which the export says.
  const int32_t Length = Times && FileHasSound(Path) ? GetSlideTime(Times, 1) : 0;
  if (!FAudioExport) FAudioExport = new TKivAudioExport();
  // A true result means the exporter has taken the project over; after false it still belongs here
  // and is freed.
  if (!FAudioExport->ExportAudio(FormServices, Length, FListView, ChangeFileExt(Path, u".mp3"), Project))
    Project->Free();
}

void TMainFrame::InitDropTarget() {
  if (!ALLOCDRAGDROPTARGET || !FormServices) return;
  FDropTarget = ALLOCDRAGDROPTARGET(FormServices);
  if (!FDropTarget) return;
  FDropTarget->SetAcceptableModes(DropModeBit(dm_Copy));
  // Hovering is accepted whatever is dragged; the names are looked at on the drop, in OnDropFiles.
  FDropTarget->OnDragOver = [](TRefObject*, const TPoint&, const TPoint&, TShiftState, TDropModes, TDropMode& Mode) {
    Mode = dm_Copy;
    return true;
  };
  // The handler keeps a bare pointer to the window, so the target must not call it once the window
  // is gone. The drop counts as taken even when no file of it was added.
  FDropTarget->OnDrop = [this](TRefObject*, const TPoint& AbsPos, const TPoint&, TShiftState, TDropModes,
                               TDropMode& Mode) {
    Mode = dm_Copy;
    OnDropFiles(AbsPos);
    return true;
  };
}

// The dropped names go on to the list view's helper, which turns the mouse position into an index;
// the drag then ends in OnLVDragEnd without data, and InsertFilesAt filters the videos and adds
// them.
void TMainFrame::OnDropFiles(const TPoint& AbsPos) {
  auto Files = MakeRef<TStringList>();
  if (!FDropTarget || !FDropTarget->GetDataStrings(Files.Get())) return;
  // What is no video is said; the videos of the drop go in.
  NoteNotVideos(Files.Get());
  // Outside drops come without hover phases: the files go in at the index
  // under the mouse.
  FListHelper->DropOutsideFiles(Files.Get(), AbsPos);
}
