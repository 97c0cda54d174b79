#pragma once
// The toolkit's own plain file chooser, run by the file dialog objects on a
// platform without native panels: the shown folder's path over an edit of
// the name (or path) and a list of the folder (folders first, then the files
// the filter lets through, each sorted without case; hidden entries left
// out), with OK and Cancel. Up and Down (and Page Up, Page Down, Home, End)
// move the list's selection and put the selected name into the edit; a
// click selects, a double click opens a folder or accepts a file. Return or
// OK accepts the edit's text, a name inside the shown folder or a full path:
// a folder is opened (in the folder mode it is chosen), an open needs an
// existing file, a save gets the default extension when the name has none
// and asks before replacing a file (Return replaces, Escape keeps the chooser open). The edit comes from the editors'
// ALLOCINPUTFIELD (without it the selection alone is accepted).
#include <cstdint>
#include <vector>

#include "toolkit/services/FileDialogFilter.h"
#include "toolkit/services/FrameDialogForm.h"

class TFileChooserList;
class TFormServices;
class TFrameButton;
class TFrameCaption;
class TInputField;

enum TFileChooserMode : uint8_t { fch_Open, fch_Save, fch_Folder };

struct TFileChooserEntry {
  String Name;
  bool IsFolder = false;
};

// The entries of Folder as the chooser lists them: ".." first unless Folder
// is the root, then folders, then the files Filter accepts (none in the
// folder mode), each group sorted without case; names beginning with "."
// are left out.
std::vector<TFileChooserEntry> ListChooserFolder(const String& Folder, const TFilterItem& Filter,
                                                 TFileChooserMode Mode);

class TFileChooserFrame : public TFrameDialogForm {
public:
  TFileChooserFrame(TFrameControl* AParent, TFileChooserMode AMode);

  TFileChooserMode Mode;
  TFilterItem Filter;
  String DefaultExt;  // added (without its dot) to a saved name without one
  String Folder;      // the shown folder, without a trailing delimiter (but "/")
  String Chosen;      // the accepted path after a confirmed run
  std::vector<TFileChooserEntry> Entries;
  int32_t Selected = -1;

  TFrameCaption* FolderCaption = nullptr;
  TInputField* Edit = nullptr;  // nil without a field allocator
  TFileChooserList* List = nullptr;
  TFrameButton* OkButton = nullptr;
  TFrameButton* CancelButton = nullptr;

  // Shows AFolder (an unreadable or missing one shows its nearest existing
  // parent, at worst "/") and empties the selection.
  void ShowFolder(const String& AFolder);
  void SetEditText(const String& S);
  String GetEditText();
  void Select(int32_t Index);
  // Opens the entry (a folder) or accepts it.
  void OpenEntry(int32_t Index);
  // Acts on the edit's text (or the selection); true when the run ended.
  bool Accept();
  // Runs the chooser modally over AOwner; true with Chosen set when
  // confirmed.
  bool Execute(TFormServices* AOwner);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoKeyboardAfter(TKeyboardData* Data) override;

private:
  bool AcceptPath(const String& Path);
  void Layout();
};

// A new chooser in a new dialog window (nil without form services), showing
// the folder of AStart: a folder itself, or the folder part of a file path
// (whose name goes into the edit); an empty folder is the current one.
TFileChooserFrame* AllocFileChooser(TFileChooserMode AMode, const String& ACaption, const String& AStartFolder,
                                    const String& AName, const String& AFilter);
