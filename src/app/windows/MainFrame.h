#pragma once
// The converter window: the main window of the program without a mode
// argument and with "-TaskEdit".
//
// Layout, top to bottom: the top bar (one-output check box, the output
// resolution with its aspect drop-down and custom width and height, the
// button that shows the task list), the upper area (the property panel's
// option list left, the preview right, a vertical splitter between), a
// horizontal splitter, the source row (one thumbnail item per source file)
// and the bottom bar (add and convert buttons over a five-field status bar).
//
// The window keeps the source files in the converter core's file list (path
// and, as object, the file's own preset copy); the source row follows that
// list one to one. Controls report to the window through their numbered
// events (EventProc); timed work (the refresh 100 ms after a selection
// change, the close after Convert) runs on animation pulses (DoAnimate).
// "MainSettings.ini" of the data folder keeps the splitters, the window's
// placement, the preset name and the open dialog's folder.
//
// The window's form is the main window: closing it ends the program.
// Main thread only.

#include <cstdint>
#include <vector>

#include "app/tasks/TaskData.h"
#include "platform/formservices/FormComponent.h"

// The folder the Add file dialog opens at, ending in '/': the stored
// "AddFileFolder" when it is set and exists, else the user's videos folder
// when there is one (GetUserVideosFolder), else the home folder.
String AddFileStartFolder(const String& Stored);

class TActionsList;
class TCallHandle;
class TActionsSet;
class TAction;
class TConverterCore;
class TDragDropTarget;
class TFrameListView;
class TFrameOptionsList;
class TFramePanel;
class TIniFile;
class TIniSection;
class TKivAudioExport;
class TJXViewerPanel;
class TDragDropData;
class TFrameButton;
class TJXPropHelper;
class TJXViewerPanel;
class TKIVVideoPreset;
class TThreadJXBuilder;
class TJXListViewHelper;
class TThreadJXFileInfo;
class TJXBottomToolPanel;
class TKeyboardData;
class TMainMenuActionsHelper;
class TSplitterPanel;
class TStringList;
class TToolBarHelper;
class TTopToolPanel;

// The most lines of files the "cannot be converted" box lists; past them
// the last line says how many more there are.
inline constexpr size_t UnreadableFilesShown = 12;
// The box's text for the lines ("<file>: <reason>"): the heading, the first
// lines, and "and N more" in place of the rest.
String UnreadableFilesText(const std::vector<String>& Lines);

class TMainFrame : public TFormComponent {
public:
  // Builds the window on the root control of Services (which it shows
  // nothing of: the caller shows the form). TaskId: empty for a new
  // conversion, else the queued task to edit.
  TMainFrame(TFormServices* Services, const String& TaskId);

  // Window updates: change events of the controls are ignored meanwhile.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }
  bool IsUpdating() const { return FUpdateCount > 0; }

  TFrameListView* GetFileListView() const { return FListView; }
  // The sources: path and, as object, the file's preset copy (owned).
  TStringList* GetFiles() const;
  TConverterCore* GetCore() const { return FCore; }
  TIniFile* GetMainSettings() const { return FMainSettings; }
  TActionsSet* GetActions() const { return FActions; }
  TTopToolPanel* GetTopBar() const { return FTopBar; }
  TJXBottomToolPanel* GetBottomBar() const { return FBottomBar; }
  TSplitterPanel* GetHSplitter() const { return FHSplitter; }
  TSplitterPanel* GetVSplitter() const { return FVSplitter; }
  TFrameOptionsList* GetPropertyList() const { return FPropList; }
  // The preview panel right of the property panel (the upper area's
  // child; its viewer is named "ViewerScreen").
  TJXViewerPanel* ViewerPanel() const { return FViewerPanel; }
  TActionsList* GetPopupList() const { return FPopupList; }
  // The path the context menu was last opened for, or the focused file's.
  const String& GetPopupFile() const { return FPopupFile; }
  TBuilderMode GetBuilderMode() const;

  // Retranslates every text of the window.
  void LocalizeInterface();
  void HSplitterMove();
  void VSplitterMove();

  // Source files.
  // Adds the files that exist; the others (and those that cannot be
  // converted) are said in a message box.
  int32_t AddNewFilesEx(TStringList* Files);
  // One line "<file>: <reason>" for the box that says the files that cannot
  // be converted, shown once the window's events run again.
  void NoteRefusedFile(const String& Line);
  void DoSystemFileOpen(const String& FileName);
  int32_t AddNewVideo(TStringList* Files, int32_t Start, int32_t Count);
  void DoAddNewFiles(TRefObject* Sender);
  bool DoRemoveFile(const String& FileName);
  void DoDeleteSelectedFiles();
  // Inserts Files (supported videos only) at Index of the list; the index of
  // the last one inserted, -1 for none.
  int32_t InsertFilesAt(int32_t Index, TStringList* Files);
  // The end of a drag on the row at DropIndex. Data nil: files dropped from
  // another program (the helper's drag list) go in there and every listed
  // file stays; else the dragged files (the selected ones that exist) move
  // there.
  bool OnLVDragEnd(int32_t DropIndex, TDragDropData* Data);
  TJXListViewHelper* GetListViewHelper() const { return FListHelper; }
  void AfterChangeFileList();
  int32_t GetFileList(TStringList* Files);
  int32_t GetSelectedFileList(TStringList* Files);
  String GetCurrentFile(TRefObject* Sender);
  void DoAfterActiveFileChange();
  void DoUpdateStatusBar();
  // The file parameter reader's answer (a TJXFileData) for the status bar.
  void OnGetJXFileData(int32_t EventID, TRefObject*& Data);
  // The context menu of the file at Index (mouse nil: at the item's centre).
  bool DoShowFilePopup(int32_t Index, const TPoint* ScreenPos);
  void ToolBarClick(TToolBarHelper* Bar, int32_t Index);
  // The file information dialog of the file at Index, modal over the window.
  void DoShowFileInfo(int32_t Index);
  // Saves the sound of the file at Index (asked for format and target);
  // nothing for an index outside the list.
  void DoExtractAudio(int32_t Index);
  // Made on the first audio extraction; nil before.
  TKivAudioExport* GetAudioExport() const { return FAudioExport; }
  int32_t SelectedCount() const;

  // Settings, menus and keys.
  void InitMainMenu();
  void OnMenuExec(TRefObject* Sender, TAction* Action);
  void OnUpdateMenu(TRefObject* Sender, TAction* Action);
  void OnMainMenuGetLangItem(String& Caption, TAction* Action, int32_t SubItem, bool& Default);
  void DoSetLanguage(int32_t Index);
  void DoSetDarkMode(bool Dark);
  void DoShowWebsite();
  void LoadSettings();
  void SaveSettings();
  // Notes the window's placement in the settings (a shown window only).
  void RememberPlacement();
  // Whether the file has been written (the data folder must exist).
  bool SaveSettingsFile();

  // The aspect drop-down's entries: captions, the value as each object's text.
  void LoadAspectList(TStringList* List);
  // The chosen aspect value ("Auto", "Custom" or W x H); empty for none.
  String GetGlobalAspectValue();
  String GetGlobalResolution();
  void DoAfterChangeGlobalResolution();
  // Sets the window's least size from what its top bar needs.
  void UpdateLeastSize();

  // Presets, the property panel and the preview (MainFramePresets.cpp).
  // The fixed lines of the property list (the group header, the hidden
  // preset line "PresetComboList") and the preset in effect.
  void InitPropList();
  // The captions of the presets with their sections of "presetlist.data".
  void DoInitPresetList(TStringList* List);
  // Loads the preset Name (an archive's name without extension) and makes
  // it current.
  void DoAfterChangePreset(const String& Name);
  // Shows the entry captioned Caption in the preset drop-down (nothing is
  // loaded); false when there is none.
  bool SetPreset(const String& Caption);
  void UpdatePresetList();
  // The merged values of the selected files into the current preset and the
  // property panel.
  void DoLoadProperties();
  // An edit of the property panel or a change of the list or the mode: with
  // Apply the current preset's values go to the selected and the focused
  // files' presets; the preview is rebuilt 501 ms after the last change.
  void DoAfterChange(TRefObject* Sender, bool Apply);
  void UpdateFixedProperties();
  void DoSetBuilderMode(TBuilderMode Mode);
  // The preview builder's result (an INI tree named by its request).
  void OnBuildIniFile(int32_t EventID, TRefObject*& Data);
  void DoLoadEmptyProject();
  TKIVVideoPreset* GetCurrentPreset() const;
  // The property panel over the property list; nil until the first preset.
  TJXPropHelper* GetPropHelper() const { return FPropHelper; }
  // For the property panel: the preview's position and the focused file's
  // duration in milliseconds (both 0 without a focused file), and the
  // focused file's path.
  void GetTimeData(TRefObject* Sender, int32_t& Position, int32_t& Duration);
  void GetFocusedFile(TRefObject* Sender, String& FileName);
  TFrameButton* GetPresetCombo() const;
  // The identifier of the newest preview request; empty before the first.
  const String& GetLastBuildID() const { return FLastBuildID; }
  // How many preview builds were requested and how many were shown.
  int32_t GetPreviewRequests() const { return FPreviewRequests; }
  int32_t GetPreviewsShown() const { return FPreviewsShown; }
  // Whether the preview shows the window's settings as they are: no rebuild
  // waits for its delay and the newest request's show is the one opened.
  bool IsPreviewUpToDate() const {
    return FRebuildTick == 0 && !FLastBuildID.empty() && FShownBuildID == FLastBuildID;
  }

  // Conversion and task editing (MainFrameConvert.cpp).
  // Convert: the task folder of the window's task with its "TaskData" from
  // the encoder options dialog, then the task list started and the window
  // closed half a second later. A failure shows its reason and the window
  // stays.
  void DoBtnConvert(TRefObject* Sender);
  // Starts the task list process ("-TaskListMode"), not waiting for it.
  void DoBtnShowTaks(TRefObject* Sender);
  // Reads the queued task TaskId back into the window.
  void LoadTask(const String& TaskId);
  // Whether a task was loaded for editing.
  bool IsTaskEdit() const { return FTaskEdit; }

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  void DoAnimate() override;
  void DoKeyboardAfter(TKeyboardData* Data) override;

protected:
  void Dispose() override;

private:
  void InitControls();
  void InitDropTarget();
  void OnDropFiles(const TPoint& AbsPos);
  void OnGlobalResolutionControl(TFrameControl* Sender);
  void InitFormats();
  void OnPresetComboChange();
  void StartPreviewBuild();
  // The next preview opens at its start, paused, unless the user starts
  // playing before it comes.
  void RestartPreview();
  void FreePresetHelpers();
  void FocusItem(int32_t Index);
  // Shows the focused file in the preview panel when it is not shown yet.
  void PreviewFocusedFile();
  // The preview is of the focused file alone (no preset, or a preset that
  // makes one output per file) and that file cannot be converted.
  bool PreviewsRefusedFile();
  // The preview as with no file: nothing shown, the panel disabled, a
  // preview still being built for another file dropped.
  void ShowNoPreview();
  void SetPulse();
  double Scale();
  // Notes the files of Files that cannot be converted (each "<file>:
  // <reason>") and says them in one message box once the window's events
  // run again: added at launch, by the dialog, handed over or dropped.
  void NoteUnreadableFiles(TStringList* Files);
  // Notes the names of Files that are no videos (folders, other files),
  // each with its reason, to be said in the same box.
  void NoteNotVideos(TStringList* Files);
  void OnTellUnreadable(TRefObject* Sender, int32_t ID, TRefObject* Data);
  std::vector<String> FUnreadable;
  TCallHandle* FTellUnreadableCall = nullptr;

  TConverterCore* FCore = nullptr;  // owns the file list and the presets
  TFramePanel* FUpperPanel = nullptr;
  TFramePanel* FListPanel = nullptr;
  TJXListViewHelper* FListHelper = nullptr;  // owned
  TFrameListView* FListView = nullptr;
  bool FTaskEdit = false;
  TSplitterPanel* FHSplitter = nullptr;
  TSplitterPanel* FVSplitter = nullptr;
  TFrameOptionsList* FPropList = nullptr;
  TJXViewerPanel* FViewerPanel = nullptr;
  String FPreviewFile;  // the file the preview panel shows; empty for none
  TMainMenuActionsHelper* FMenuHelper = nullptr;
  TActionsSet* FActions = nullptr;
  TActionsList* FTopMenuList = nullptr;
  TActionsList* FPopupList = nullptr;
  String FPopupFile;
  uint32_t FLastPopupTick = 0;
  bool FPopupShown = false;
  TTopToolPanel* FTopBar = nullptr;
  TJXBottomToolPanel* FBottomBar = nullptr;
  uint32_t FRefreshTick = 0;
  uint32_t FCloseTick = 0;
  TIniFile* FMainSettings = nullptr;
  bool FInitialised = false;
  String FTaskId;
  TIniSection* FLastValues = nullptr;
  int32_t FUpdateCount = 0;
  TDragDropTarget* FDropTarget = nullptr;
  TThreadJXFileInfo* FFileInfo = nullptr;  // owned
  TKivAudioExport* FAudioExport = nullptr;  // owned; made on first use
  bool FDisposed = false;
  bool FSettingsSaved = false;
  // The preview: rebuilt on the window's pulse FRebuildTick + 501 ms.
  TThreadJXBuilder* FBuilder = nullptr;  // owned; made on the first build
  TJXPropHelper* FPropHelper = nullptr;  // owned; made on the first properties
  String FLastBuildID;
  String FShownBuildID;
  uint32_t FRebuildTick = 0;
  bool FRebuildPreview = false;
  // The preview panel's play count when FRebuildPreview was set.
  uint32_t FPlayStartsAtRestart = 0;
  int32_t FPreviewRequests = 0;
  int32_t FPreviewsShown = 0;
};
