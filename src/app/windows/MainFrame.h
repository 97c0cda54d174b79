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

#include "app/tasks/TaskData.h"
#include "platform/formservices/FormComponent.h"

class TActionsList;
class TActionsSet;
class TAction;
class TConverterCore;
class TDragDropTarget;
class TFrameListView;
class TFrameOptionsList;
class TFramePanel;
class TIniFile;
class TIniSection;
class TDragDropData;
class TJXListViewHelper;
class TThreadJXFileInfo;
class TJXBottomToolPanel;
class TKeyboardData;
class TMainMenuActionsHelper;
class TSplitterPanel;
class TStringList;
class TToolBarHelper;
class TTopToolPanel;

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
  TFramePanel* GetPreviewPanel() const { return FPreview; }
  TActionsList* GetPopupList() const { return FPopupList; }
  // The path the context menu was last opened for, or the focused file's.
  const String& GetPopupFile() const { return FPopupFile; }
  TBuilderMode GetBuilderMode() const;

  // Retranslates every text of the window.
  void LocalizeInterface();
  void HSplitterMove();
  void VSplitterMove();

  // Source files.
  int32_t AddNewFilesEx(TStringList* Files);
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
  void DoAfterChangeGlobalResolution();
  void FocusItem(int32_t Index);
  void SetPulse();
  double Scale();

  TConverterCore* FCore = nullptr;  // owns the file list and the presets
  TFramePanel* FUpperPanel = nullptr;
  TFramePanel* FListPanel = nullptr;
  TJXListViewHelper* FListHelper = nullptr;  // owned
  TFrameListView* FListView = nullptr;
  bool FTaskEdit = false;
  TSplitterPanel* FHSplitter = nullptr;
  TSplitterPanel* FVSplitter = nullptr;
  TFrameOptionsList* FPropList = nullptr;
  TFramePanel* FPreview = nullptr;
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
  bool FDisposed = false;
  bool FSettingsSaved = false;
};
