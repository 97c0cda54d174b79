/*
 * Builds the converter's main window, lays out its panels and turns control events into work on
 * the task. The constructor loads the settings before the controls that need them and sets
 * FInitialised after the set-up, so that placing the splitters for the first time does not
 * overwrite the stored sizes. Later, EventProc sorts events by sender, and work that should wait
 * is noted in tick fields that DoAnimate checks while SetPulse keeps the animation running.
 * Closing first arrives as event 0, which saves the settings while the window still exists;
 * Dispose then stops the workers, frees what the frame owns and ends the application.
 */
#include "app/windows/MainFrame.h"

#include <algorithm>

#include "app/core/ProgramData.h"
#include "app/tasks/ConverterCore.h"
#include "app/windows/AspectList.h"
#include "app/windows/JXActions.h"
#include "app/windows/JXBottomToolPanel.h"
#include "app/windows/FrameFileListView.h"
#include "app/windows/JXListViewHelper.h"
#include "app/windows/JXViewerPanel.h"
#include "app/windows/KivAudioExport.h"
#include "app/windows/ThreadJXFileInfo.h"
#include "app/windows/TopToolPanel.h"
#include "base/Application.h"
#include "base/Clock.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "slideshow/viewer/FrameShowViewer.h"
#include "platform/formservices/DragDropTarget.h"
#include "platform/formservices/FormPlacement.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameHandler.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameDevice.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/SplitHelper_.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/lists/SplitterPanel.h"
#include "toolkit/menus/ActionsSet.h"
#include "toolkit/menus/MainMenuActionsHelper.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/services/ModalFormHelper.h"
#include "toolkit/toolbars/ToolBarHelper.h"

namespace {

inline constexpr int32_t DefPreviewHeight = 240;  // design pixels of the lower area
inline constexpr uint32_t PreviewRebuildDelay = 501;  // ms from the last change to the preview build

}  // namespace

TMainFrame::TMainFrame(TFormServices* Services, const String& TaskId)
    : TFormComponent(Services->Root, true, false, true) {
  SetName(u"MainFrame");
  FLastValues = new TIniSection();
  // The window's settings are saved while its form still stands.
  Services->Events->Add(0, this);
  FFileInfo = new TThreadJXFileInfo(1, MakeMethod<&TMainFrame::OnGetJXFileData>(this));
  Services->SetConstraints({IScale(800), IScale(600)});
  GetRoot()->GetEvents()->Add(CTRL_EVENT_KEY_AFTER, this);
  FMainSettings = new TIniFile();
  const String SettingsPath = AddPathDelimiter(Prog()->DataFolder) + u"MainSettings.ini";
  if (FileExists(SettingsPath)) (void)FMainSettings->LoadFromFile(SettingsPath);
  TIniSection* Aspects = FMainSettings->FindSection(u"AspectList");
  // A list with one entry or none counts as missing, and the built-in list is copied in.
  if (!Aspects || Aspects->GetCount() <= 1) CopyBuiltinAspectList(FMainSettings);
  // 0 means that no wait is running; DoAnimate tests the tick fields for it.
  FRefreshTick = FCloseTick = 0;
  FCore = new TConverterCore(Prog()->TaskFolder(), Prog()->DataFolder, Prog()->ResourcesFolder);
  InitMainMenu();
  InitControls();
  // The language of the window: the settings' choice when installed.
  const String LangName = FMainSettings->ReadString(u"Main", u"Localization", Prog()->GetLang());
  // -1 when no languages are loaded or the stored one is not among them; the program's current
  // language then stays.
  const int32_t LangIndex = Prog()->Languages ? Prog()->Languages->IndexOf(LangName) : -1;
  if (LangIndex >= 0 && LangName != Prog()->GetLang()) DoSetLanguage(LangIndex);
  // From here on splitter moves are written to the settings. Setting this earlier would let the
  // provisional positions from InitControls replace the stored ones.
  FInitialised = true;
  LoadSettings();
  FTaskEdit = false;
  FTaskId = TaskId;
  // Called by hand, because size changes that came before the top bar existed were passed over.
  DoAfterSetSize();
  LocalizeInterface();
  if (!TaskId.empty()) LoadTask(TaskId);
  AfterChangeFileList();
}

TStringList* TMainFrame::GetFiles() const { return FCore ? FCore->FileList : nullptr; }

TBuilderMode TMainFrame::GetBuilderMode() const { return FCore ? FCore->BuilderMode : bmOne2One; }

double TMainFrame::Scale() {
  TControlStyles* S = GetControlStyles();
  return S ? S->ScaleX : 1.0;
}

void TMainFrame::InitControls() {
  FUpperPanel = AllocFramePanel(AddFrame(), u"UpperPanel");
  FUpperPanel->SetColor(CLA_TRANSPARENT);
  FListPanel = AllocFramePanel(AddFrame(), u"ListPanel");
  FListPanel->SetColor(CLA_TRANSPARENT);
  FListHelper = new TJXListViewHelper(FListPanel);
  // The helper's callbacks hold a pointer to this frame, so Dispose has to free the helper while
  // the frame still stands.
  FListHelper->OnGetSelectedFiles = [this](TStringList* Files) {
    // Paths only: the presets stay the file list's.
    auto L = MakeRef<TStringList>();
    GetSelectedFileList(L.Get());
    for (int32_t I = 0; I < L->GetCount(); ++I) Files->Add(L->GetString(I));
  };
  FListHelper->OnDrop = [this](int32_t Index, TDragDropData* Data, TMouseData*) { OnLVDragEnd(Index, Data); };
  FListHelper->OnContext = [this](TFrameFileListView*, TMouseData* M) {
    if (!M) return;
    TItemBind Bind;
    // The index comes from the first call, but the menu opens only if the second finds an item
    // right under the mouse, so a click beside the items does nothing.
    const int32_t I = FListView->MouseToItemEx(M->AbsPos, Bind);
    if (FListView->ItemAtMouse(M->AbsPos, true)) {
      const TPoint P = M->AbsPos;
      DoShowFilePopup(I, &P);
    }
  };
  FListView = FListHelper->ListView;
  FListView->SetName(u"FileListView");
  FListView->SetMultiselect(true);
  FListView->GetEvents()->Add(CTRL_EVENT_AFTER_ACTIVE_CHILD, this);
  // The property panel's place: filled with the preset's properties once
  // presets come to the window.
  FPropList = AllocFrameOptionsList(FUpperPanel);
  FPropList->SetName(u"PropertyList");
  FPropList->SetEnabled(false);
  FViewerPanel = new TJXViewerPanel(FUpperPanel->AddFrame());
  FViewerPanel->SetName(u"ViewerPanel");
  FViewerPanel->GetViewer()->SetName(u"ViewerScreen");
  FHSplitter = new TSplitterPanel(AddFrame(), orVertical);
  FHSplitter->SetName(u"HSplitter");
  FHSplitter->SetSize(Width, IScale(CSPLITSIZE.cy));
  FHSplitter->SetOrigin(0, Height - IScale(DefPreviewHeight));
  FHSplitter->SplitHelper->SetMinSize(IScale(CCAPTIONWIDTH), IScale(CMINSTYLEWIDTH));
  FHSplitter->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
  FVSplitter = new TSplitterPanel(AddFrame(), orHorizontal);
  FVSplitter->SetName(u"VSplitter");
  FVSplitter->SetOrigin(Width / 2, 0);
  FVSplitter->SplitHelper->SetMinSize(IScale(CMINPROPERTYLISTWIDTH), IScale(CMINVIEWERSIZE.cx));
  FVSplitter->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
  FTopBar = new TTopToolPanel(AddFrame());
  for (TFrameControl* C : {static_cast<TFrameControl*>(FTopBar->CheckBoxUnit),
                           static_cast<TFrameControl*>(FTopBar->GlobalAspect),
                           static_cast<TFrameControl*>(FTopBar->GlobalWidth),
                           static_cast<TFrameControl*>(FTopBar->GlobalHeight)})
    C->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  FTopBar->BtnShowTasks->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  // Set before LoadAspects, which gets the names for the drop-down through it.
  FTopBar->AspectLoader = MakeMethod<&TMainFrame::LoadAspectList>(this);
  FTopBar->LoadAspects();
  FBottomBar = new TJXBottomToolPanel(AddFrame());
  FBottomBar->ToolBar->OnClick = MakeMethod<&TMainFrame::ToolBarClick>(this);
  // Raised by hand, so that the panels get their first places from the splitters without anyone
  // moving them. All controls the two handlers touch have to exist by now.
  FHSplitter->PerformEvent(CTRL_EVENT_AFTER_ORIGIN, nullptr);
  FVSplitter->PerformEvent(CTRL_EVENT_AFTER_ORIGIN, nullptr);
  InitPropList();
  InitDropTarget();
}

void TMainFrame::DoAfterSetSize() {
  TFormComponent::DoAfterSetSize();
  // Nothing can be laid out before the top bar exists, and a minimized window's size says nothing
  // about the layout wanted.
  if (!FTopBar || (FormServices && FormServices->GetMinimized())) return;
  FTopBar->SetBoundsRect({0, 0, Width, IScale(CTOOLPANELHEIGHT)});
  // Stored as the distance from the window's bottom, so the lower area keeps its height when the
  // window grows: with 240, the splitter stands at 660 in a height of 900 and at 760 in 1000.
  const int32_t PreviewHeight = FMainSettings->ReadInteger(u"Main", u"PreviewHeight", IScale(DefPreviewHeight));
  // The handler is taken off while the splitter is placed. Otherwise each step would be saved as a
  // new preview height and lay out the panels again; HSplitterMove is called once below instead.
  FHSplitter->GetEvents()->Remove(CTRL_EVENT_AFTER_ORIGIN, this);
  FHSplitter->SetSize(Width, IScale(CSPLITSIZE.cy));
  FHSplitter->SetOrigin(0, Height - PreviewHeight);
  FHSplitter->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
  HSplitterMove();
  RememberPlacement();
}

void TMainFrame::RememberPlacement() {
  // Kept while the window stands: at its closing the window is gone.
  if (FInitialised && FormServices && FormServices->GetVisible())
    FMainSettings->WriteString(u"Main", u"MainFormSizePos", GetFormPlacementStr(FormServices, TRect{0, 0, 0, 0}));
}

// Gives the upper panel the room between the top bar and the splitter, and the list the room from
// there to the bottom bar. The bottom bar is placed first because its height depends on the
// window's width.
void TMainFrame::HSplitterMove() {
  if (!FBottomBar) return;
  const int32_t BottomH = FBottomBar->GetRequiredHeight(Width);
  FBottomBar->SetBoundsRect({0, Height - BottomH, Width, Height});
  const int32_t Top = FTopBar->GetBounds().Bottom;
  const int32_t SplitY = FHSplitter->GetOrigin().Y;
  FUpperPanel->SetBoundsRect({0, Top, Width, SplitY});
  FListPanel->SetBoundsRect({0, SplitY + FHSplitter->Height + 1, Width, std::max(SplitY + 1, Height - BottomH)});
  // Off while the bounds are set, so that VSplitterMove runs once, through the event raised at the
  // end, and sees the final position.
  FVSplitter->GetEvents()->Remove(CTRL_EVENT_AFTER_ORIGIN, this);
  // The place the splitter was given, not one a small window pushed it to
  // for a while.
  TSplitHelper_* VH = FVSplitter->SplitHelper;
  const int32_t X = VH ? VH->ClampToRange(VH->SplitPosition.X) : FVSplitter->GetOrigin().X;
  FVSplitter->SetBoundsRect({X, Top, X + IScale(CSPLITSIZE.cx), SplitY});
  // Keeps the place wanted apart from the place possible now: with 600 wanted and room for 500,
  // the max leaves 600 for when the window is wider. A wanted place left of the allowed range is
  // raised to the clamped one.
  if (VH) VH->SplitPosition.X = std::max(VH->SplitPosition.X, X);
  FVSplitter->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
  FVSplitter->PerformEvent(CTRL_EVENT_AFTER_ORIGIN, nullptr);
}

void TMainFrame::VSplitterMove() {
  if (!FPropList) return;
  const int32_t X = FVSplitter->GetOrigin().X;
  FPropList->SetBoundsRect({0, 0, X, FUpperPanel->Height});
  // Both in the upper panel's coordinates, whatever lies above the window's
  // root (the drawn menu bar).
  FViewerPanel->SetBoundsRect({X + FVSplitter->Width, 0, FUpperPanel->Width, FUpperPanel->Height});
  // Comes after the list has its new width, so the column formats can follow it.
  InitFormats();
  // The resolution caption ends just before the property panel's value
  // column (two spaces and a caption width in from the list's left).
  FTopBar->ValueColumn = FPropList->GetOrigin().X + 2 * IScale(CCTRLSPACE) + IScale(CCAPTIONWIDTH);
  FTopBar->DoReAlign();
}

void TMainFrame::UpdateLeastSize() {
  // The top bar's controls side by side (longer in some languages, wider
  // with Custom shown in its drop-down), and no less than 800 x 600.
  if (FormServices) FormServices->SetConstraints({std::max(IScale(800), FTopBar->GetLeastWidth()), IScale(600)});
}

void TMainFrame::LocalizeInterface() {
  // EventProc drops change events while an update is running, so texts rewritten here are not
  // taken for the user's edits.
  BeginUpdate();
  if (FormServices) FormServices->SetCaption(Lang(u"Common", u"ProgName", u"?KIV Reelmill?"));
  FTopBar->Localize();
  // Follows the top bar's Localize, because the least width depends on the new texts.
  UpdateLeastSize();
  FBottomBar->Localize();
  DoUpdateStatusBar();
  UpdateFixedProperties();
  DoLocalizeActions(FActions);
  if (FMenuHelper) FMenuHelper->Update();
  EndUpdate();
}

void TMainFrame::LoadAspectList(TStringList* List) {
  // The names come from a fresh copy of the built-in list, not from FMainSettings, because
  // GetGlobalAspectValue turns the chosen index back into a value with BuiltinAspectValue. The two
  // must keep the same order.
  auto Ini = TRef<TIniFile>::Adopt(new TIniFile);
  CopyBuiltinAspectList(Ini.Get());
  TIniSection* S = Ini->FindSection(u"AspectList");
  for (int32_t I = 0; S && I < S->GetCount(); ++I) {
    TIniItem* Item = S->GetItem(I);
    if (!Item || Item->GetName().empty()) continue;
    const String V = Item->GetValue();
    // The value is both the key and the fallback, so a name without a translation shows as it is
    // stored.
    List->Add(Lang(u"VideoOutput", V, V));
  }
}

String TMainFrame::GetGlobalAspectValue() {
  const int32_t I = FTopBar->GetAspectIndex();
  // With nothing chosen the index is negative and the result is empty.
  return I >= 0 ? BuiltinAspectValue(I) : String();
}

String TMainFrame::GetGlobalResolution() {
  const String V = GetGlobalAspectValue();
  if (V != u"Custom") return V;
  // A width of 1280 and a height of 720 give "1280x720".
  return FTopBar->GlobalWidth->GetText() + u"x" + FTopBar->GlobalHeight->GetText();
}

// Remembers the last text of each control under its name, so a change event that brings no new
// text starts nothing: a second "1280" from the same field is ignored. An empty text is passed on
// each time and is not remembered.
void TMainFrame::OnGlobalResolutionControl(TFrameControl* Sender) {
  const String Key = Sender->GetName();
  String Text;
  if (auto* E = dynamic_cast<TFrameEdit*>(Sender)) Text = E->GetText();
  else if (auto* B = dynamic_cast<TFrameButton*>(Sender)) Text = B->GetCaption()->GetText();
  if (Text.empty() || FLastValues->GetString(Key, String()) != Text) DoAfterChangeGlobalResolution();
  if (!Text.empty()) FLastValues->SetString(Key, Text);
}

// Asks for another round of animation. DoAnimate calls it again as long as a wait is running,
// since otherwise the wait might never be checked.
void TMainFrame::SetPulse() {
  if (Frame && Frame->Handler) Frame->Handler->PulseAnimate();
}

void TMainFrame::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFormComponent::EventProc(Sender, EventID, Data);
  if (Sender && Sender == FormServices && EventID == 0) {
    SaveSettings();
    // Tells Dispose not to save again, when the window can no longer be asked for its state.
    FSettingsSaved = true;
    // The menu bar goes with the window's menu services: the helper lets
    // them go first.
    TRefObject::Free(std::exchange(FMenuHelper, nullptr));
    // The window's services are going away; the tests of this pointer elsewhere in the frame now
    // skip their calls to it.
    FormServices = nullptr;
    return;
  }
  if (!Sender || EventID < 1 || FDisposed) return;
  auto* C = dynamic_cast<TFrameControl*>(Sender);
  const bool Minimized = FormServices && FormServices->GetMinimized();
  switch (EventID) {
    case CTRL_EVENT_CHANGE:
      // SettingEdits marks changes the top bar makes to its own fields, which must not count as
      // the user's.
      if (IsUpdating() || !C || FTopBar->SettingEdits) return;
      if (C == FTopBar->CheckBoxUnit) {
        DoSetBuilderMode(FTopBar->CheckBoxUnit->GetChecked() ? bmAll2One : bmOne2One);
      } else if (C == GetPresetCombo()) {
        OnPresetComboChange();
      } else if (C == FTopBar->GlobalAspect || C == FTopBar->GlobalWidth || C == FTopBar->GlobalHeight) {
        OnGlobalResolutionControl(C);
      }
      return;
    case CTRL_EVENT_AFTER_ORIGIN:
      // Positions reported while the window is minimized are neither saved nor used for the
      // layout.
      if (Minimized) return;
      if (C == FHSplitter) {
        if (FInitialised) FMainSettings->WriteInteger(u"Main", u"PreviewHeight", Height - FHSplitter->GetOrigin().Y);
        HSplitterMove();
      } else if (C == FVSplitter) {
        if (FInitialised) FMainSettings->WriteInteger(u"Main", u"PreviewWidth", FVSplitter->GetOrigin().X);
        VSplitterMove();
      }
      return;
    case CTRL_EVENT_CLICK:
      if (C == FTopBar->BtnShowTasks) DoBtnShowTaks(C);
      return;
    case CTRL_EVENT_KEY_AFTER:
      if (C == GetRoot()) DoKeyboardAfter(dynamic_cast<TKeyboardData*>(Data));
      return;
    case CTRL_EVENT_AFTER_ACTIVE_CHILD:
      if (C == FListView) DoAfterActiveFileChange();
      return;
    case CELL_EVENT_SELECTION:
      if (dynamic_cast<TListViewItem*>(Sender)) {
        // Each selection starts the wait anew, so running quickly through the list loads the
        // properties once, after it rests. The max keeps a clock reading of 0 from looking like no
        // wait.
        FRefreshTick = std::max<uint32_t>(1, TimeGetTime());
        SetPulse();
      }
      return;
    default:
      return;
  }
}

void TMainFrame::DoAnimate() {
  TFormComponent::DoAnimate();
  // The differences below are unsigned, so a wait across the clock's wrap still measures right:
  // from 4294967290 to 10 is 16 ms.
  const uint32_t Now = TimeGetTime();
  if (FRebuildTick != 0) {
    if (Now - FRebuildTick < PreviewRebuildDelay) SetPulse();
    else StartPreviewBuild();
  }
  if (FRefreshTick != 0) {
    if (Now - FRefreshTick > 100) {
      // Cleared before the work, so a selection event raised by that work starts a new wait
      // instead of being wiped out.
      FRefreshTick = 0;
      DoUpdateStatusBar();
      DoLoadProperties();
    } else {
      SetPulse();
    }
  }
  if (FCloseTick != 0) {
    if (Now - FCloseTick > 500) {
      // Cleared before the form closes, so another animation round during the closing does not
      // close it again.
      FCloseTick = 0;
      if (FormServices) FormServices->CloseForm(true);
    } else {
      SetPulse();
    }
  }
}

void TMainFrame::Dispose() {
  if (!FDisposed) {
    // Set first, because EventProc drops control events once this is true; the teardown below may
    // still raise some.
    FDisposed = true;
    if (FTellUnreadableCall) std::exchange(FTellUnreadableCall, nullptr)->Cancel();
    // Covers a frame that goes without the closing event. It has to come before FMainSettings is
    // freed.
    if (!FSettingsSaved) SaveSettings();
    if (FormServices && FormServices->Events) FormServices->Events->Remove(0, this);
    if (FDropTarget) {
      // The callbacks are cut before the release, since the drop target may live on if something
      // else still holds it.
      FDropTarget->OnDrop = nullptr;
      FDropTarget->OnDragOver = nullptr;
    }
    TRefObject::Free(std::exchange(FDropTarget, nullptr));
    // Here and below, exchange empties the field before the object is freed, so code reached
    // during the freeing finds null and not a dying object.
    TRefObject::Free(std::exchange(FLastValues, nullptr));
    TRefObject::Free(std::exchange(FMainSettings, nullptr));
    TRefObject::Free(std::exchange(FMenuHelper, nullptr));
    TRefObject::Free(std::exchange(FTopMenuList, nullptr));
    TRefObject::Free(std::exchange(FPopupList, nullptr));
    TRefObject::Free(std::exchange(FActions, nullptr));
    if (FFileInfo) {
      // The worker reports to OnGetJXFileData of this frame, so it is told to stop and waited for
      // before it is freed and before the file list and the core go.
      FFileInfo->Abort();
      FFileInfo->WaitCloseActivity();
    }
    TRefObject::Free(std::exchange(FFileInfo, nullptr));
    FreePresetHelpers();
    TRefObject::Free(std::exchange(FListHelper, nullptr));
    // The list view was borrowed from the helper just freed, so the pointer is only cleared.
    FListView = nullptr;
    // A running export ends here: its worker is told to stop and joined.
    if (TKivAudioExport* E = std::exchange(FAudioExport, nullptr)) E->StopAndFree();
    // The core holds the file list, so it goes after the list helper and both workers.
    TRefObject::Free(std::exchange(FCore, nullptr));
  }
  TFormComponent::Dispose();
  // The converter window is the program: closing it ends the process.
  if (App) App->Terminate();
}
