#pragma once
// The content of the toolkit's file dialogs: the folder tree on the left,
// the file list of the chosen folder on the right (list or thumbnail view),
// and below them the name edit, the file type choice (the filter's pairs,
// "Desc (*.x)|*.x|..."), OK and Cancel.
//
// Choosing a folder in the tree shows it in the list; selecting files in
// the list writes their names into the edit (several as "\"a\" \"b\"");
// Return on a folder of the list opens it, on a file accepts. OK (or
// Return in the edit) acts on the edit's text: a folder (a name in the shown
// folder or a full path) is opened, an open takes the named existing files,
// a save adds the default extension of the chosen type (or DefaultExt) to a
// name without one and asks before replacing a file, the folder mode takes
// the named folder or else the shown one. Main thread only.
#include <cstdint>
#include <vector>

#include "toolkit/services/FileDialogFilter.h"
#include "toolkit/services/FrameDialogForm.h"

class TComboHelper;
class TFileDialogFilePane;
class TFormServices;
class TFrameButton;
class TFrameCaption;
class TFrameEdit;
class TFrameFolderTree;

enum TFileDialogMode : uint8_t { fdm_Open, fdm_Save, fdm_Folder };

// The names an edit text holds: several names in double quotes, or the
// whole trimmed text as one name; empty for a blank text.
std::vector<String> SplitDialogNames(const String& Text);
// The edit text for names: one name as it stands, several each quoted and
// separated by a blank.
String JoinDialogNames(const std::vector<String>& Names);

class TFileDialogFrame : public TFrameDialogForm {
public:
  TFileDialogFrame(TFrameControl* AParent, TFileDialogMode AMode);

  TFileDialogMode Mode;
  bool MultiSelect = false;  // an open may choose several files
  std::vector<TFilterItem> Filters;
  int32_t FilterIndex = 0;   // the chosen entry of Filters
  String DefaultExt;         // added (without its dot) to a saved name without one
  String Folder;             // the shown folder, without a trailing delimiter (but "/")
  std::vector<String> Chosen;  // the accepted paths after a confirmed run

  TFrameFolderTree* Tree = nullptr;
  TFileDialogFilePane* Pane = nullptr;  // the file list (folders only in the folder mode)
  TFrameCaption* NameLabel = nullptr;
  TFrameEdit* NameEdit = nullptr;
  TFrameButton* FilterButton = nullptr;  // nil in the folder mode
  TComboHelper* FilterCombo = nullptr;
  TFrameButton* OkButton = nullptr;
  TFrameButton* CancelButton = nullptr;

  // Sets the filter text: every pair becomes an entry of the type choice.
  void SetFilter(const String& AFilter);
  // Chooses entry Index of the type choice; the list shows what it admits.
  void SetFilterIndex(int32_t Index);
  // Shows AFolder (a missing one shows its nearest existing parent, at worst
  // "/") in the tree and the list.
  void ShowFolder(const String& AFolder);
  void SetNameText(const String& S);
  String GetNameText();
  // Acts on the edit's text; true when the run ended with a choice.
  bool Accept();
  // Runs the dialog modally over AOwner; true with Chosen set when confirmed.
  bool Execute(TFormServices* AOwner);
  // The dialog whose modal run is under way (the innermost), else nil.
  static TFileDialogFrame* GetRunning() { return Running; }

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;

  // The pane's notifications (public for the pane).
  void PaneSelectionChanged(const std::vector<String>& Names);
  void PaneEntered(const String& Path, bool IsFolder);
  void PaneFolderChanged(const String& AFolder);
  void OnFilterChosen(TComboHelper* Sender, TRefObject* Provider, const String& Value, bool Finished);

private:
  bool AcceptPaths(const std::vector<String>& Paths);
  bool AcceptSave(String Path);
  bool Finish();
  void Layout();
  bool InShow = false;
  static inline TFileDialogFrame* Running = nullptr;
};

// A new dialog in a new modal window (nil without form services) showing
// the folder of AStart (a folder itself, or the folder part of a file path,
// whose name goes into the edit); an empty start is the current folder.
TFileDialogFrame* AllocFileDialogFrame(TFileDialogMode AMode, const String& ACaption, const String& AStartFolder,
                                       const String& AName, const String& AFilter);
