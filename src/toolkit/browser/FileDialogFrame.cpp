/*
 * Builds and runs the open, save and folder dialog: a folder tree, a file pane, a name edit and a
 * type choice. Folder is the shared state; whichever side moves, tree or pane, updates it and then
 * the other side, with InShow silencing the tree's echo. The OK button goes through Accept, which
 * turns the typed names into paths, while an entry opened in the pane goes straight to
 * AcceptPaths. That method moves to a folder, refuses, or fills Chosen and calls Finish, which
 * closes the form and lets Execute return true.
 */
#include "toolkit/browser/FileDialogFrame.h"

#include <algorithm>
#include <utility>

#include "base/Localization.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/browser/FileDialogFilePane.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/lists/FolderRoots.h"
#include "toolkit/lists/FrameFolderTree.h"
#include "toolkit/services/ButtonsPanel.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/services/InputBoxFrame.h"

namespace {
const char16_t* const FileDialogLngSection = u"CommonDialogs";
constexpr int32_t FileDialogWidth = 760;   // design pixels
constexpr int32_t FileDialogHeight = 420;  // design pixels of the content
constexpr int32_t FileDialogTreeWidth = 220;

// The parent of "/a/b" is "/a", and where no parent is left the answer is "/". ShowFolder relies
// on this to end its climb.
String DialogParentFolder(const String& Folder) {
  const String P = ExtractFilePath(Folder, false);
  return P.empty() ? String(u"/") : P;
}

// A path without a trailing delimiter, "/" kept.
String DialogCleanPath(const String& Path) {
  String P = Path;
  while (P.size() > 1 && P.back() == u'/') P.pop_back();
  return P;
}

// Cuts spaces and control characters, codes 0 to 32, from both ends; text made only of these
// becomes empty.
String DialogTrim(const String& S) {
  size_t B = 0, E = S.size();
  while (B < E && S[B] <= 32) ++B;
  while (E > B && S[E - 1] <= 32) --E;
  return S.substr(B, E - B);
}
}  // namespace

std::vector<String> SplitDialogNames(const String& Text) {
  const String T = DialogTrim(Text);
  std::vector<String> R;
  if (T.empty()) return R;
  // Text that does not begin with a quote is one name, spaces included: my file.txt stays whole,
  // while "a.txt" "b.txt" gives two names. Anything between a closing quote and the next opening
  // one is ignored.
  if (T.front() != u'"') {
    R.push_back(T);
    return R;
  }
  size_t I = 0;
  while (I < T.size()) {
    const size_t Open = T.find(u'"', I);
    if (Open == String::npos) break;
    const size_t Close = T.find(u'"', Open + 1);
    if (Close == String::npos) {
      // An unclosed quote: the rest is one name.
      const String Rest = DialogTrim(T.substr(Open + 1));
      if (!Rest.empty()) R.push_back(Rest);
      break;
    }
    // An empty pair of quotes adds nothing, so the result holds no empty names. Accept depends on
    // that when it reads a name's first character.
    if (Close > Open + 1) R.push_back(T.substr(Open + 1, Close - Open - 1));
    I = Close + 1;
  }
  return R;
}

String JoinDialogNames(const std::vector<String>& Names) {
  // A single name goes in without quotes, and several are quoted so that SplitDialogNames can take
  // them apart again. No names give an empty text.
  if (Names.size() == 1) return Names[0];
  String R;
  for (const String& N : Names) {
    if (!R.empty()) R += u' ';
    R += u'"' + N + u'"';
  }
  return R;
}

TFileDialogFrame::TFileDialogFrame(TFrameControl* AParent, TFileDialogMode AMode)
    : TFrameDialogForm(AParent, true, true, true), Mode(AMode) {
  TFramePanel* C = GetContainer();
  Tree = AllocFrameFolderTree(C->AddFrame(), u"FolderTree");
  for (const TFolderRootInfo& R : GetDefaultFolderRoots()) Tree->AddRootItem(nullptr, R.Path, R.Caption, R.Group);
  Tree->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  Pane = new TFileDialogFilePane(C->AddFrame(), this, Mode == fdm_Folder);
  NameLabel = AllocFrameCaption(C->AddFrame(), u"NameLabel");
  NameLabel->SetText(Mode == fdm_Folder ? Lang(FileDialogLngSection, u"FolderLabel", u"Folder:")
                                        : Lang(FileDialogLngSection, u"NameLabel", u"Name:"));
  NameEdit = AllocFrameEdit(C->AddFrame(), u"NameEdit");
  NameEdit->SetName(u"NameEdit");
  NameEdit->SetTabStop(true);
  // The folder mode has no type row, so FilterButton and FilterCombo stay null there, as they do
  // without a button factory.
  if (Mode != fdm_Folder && ALLOCFRAMEBUTTON) {
    FilterButton = ALLOCFRAMEBUTTON(C->AddFrame(), u"FilterButton");
    FilterCombo = GetComboButtonEx(this, FilterButton, true);
    FilterCombo->OnChange = MakeMethod<&TFileDialogFrame::OnFilterChosen>(this);
  }
  const String OkText = Mode == fdm_Save     ? Lang(FileDialogLngSection, u"BtnSave", u"Save")
                        : Mode == fdm_Folder ? Lang(FileDialogLngSection, u"BtnChoose", u"Choose")
                                             : Lang(FileDialogLngSection, u"BtnOpen", u"Open");
  OkButton = GetButtons()->AddButton(OkText, u"", this);
  if (OkButton) OkButton->SetDefaulted(true);
  CancelButton = GetButtons()->AddButton(Lang(DIALOGLNGSECTION, u"BtnCancel", u"Cancel"), u"", this);
  if (CancelButton) CancelButton->SetCancel(true);
  SetContainerSize(IScaleX(FileDialogWidth), IScaleY(FileDialogHeight));
  // The explicit call places the controls even if setting the size brought no resize event after
  // all of them existed.
  Layout();
  NameEdit->SetFocus();
}

void TFileDialogFrame::Layout() {
  TFramePanel* C = Container;
  if (!C || !Tree) return;
  const int32_t W = C->Width, H = C->Height;
  const int32_t M = IScaleX(10), Gap = IScaleY(6), TreeW = IScaleX(FileDialogTreeWidth);
  const int32_t RowH = std::max(NameEdit->GetRequiredHeight(W), IScaleY(24));
  const int32_t Rows = FilterButton ? 2 : 1;
  // The rows are measured up from the bottom edge and the views take what is left. Unscaled, with
  // a height of 420, rows of 24 and a type row, Bottom is 420 - 10 - 48 - 6 = 356 and the views
  // end at 350. The name row then spans 356 to 380 and the type row 386 to 410.
  const int32_t Bottom = H - M - Rows * RowH - (Rows - 1) * Gap;
  // In a very low window the views shrink to nothing at the top margin rather than turning upside
  // down.
  const int32_t ViewBottom = std::max(M, Bottom - Gap);
  Tree->SetBoundsRect({M, M, M + TreeW, ViewBottom});
  Pane->SetBoundsRect({M + TreeW + Gap, M, W - M, ViewBottom});
  const int32_t LabelW = IScaleX(70);
  int32_t Y = Bottom;
  NameLabel->SetBoundsRect({M, Y, M + LabelW, Y + RowH});
  NameEdit->SetBoundsRect({M + LabelW, Y, W - M, Y + RowH});
  if (FilterButton) {
    Y += RowH + Gap;
    FilterButton->SetBoundsRect({M + LabelW, Y, W - M, Y + RowH});
  }
}

void TFileDialogFrame::DoAfterSetSize() {
  TFrameDialogForm::DoAfterSetSize();
  Layout();
}

void TFileDialogFrame::SetFilter(const String& AFilter) {
  Filters = ParseFilterItems(AFilter);
  if (FilterCombo) {
    FilterCombo->Items->Clear();
    for (const TFilterItem& F : Filters) FilterCombo->Items->Add(F.Description);
  }
  if (FilterButton) FilterButton->SetVisible(!Filters.empty());
  // This runs for an empty filter too, and so clears the mask that an earlier filter left on the
  // pane.
  SetFilterIndex(0);
}

void TFileDialogFrame::SetFilterIndex(int32_t Index) {
  // The empty case is kept apart because std::clamp needs an upper bound that is not below the
  // lower one, and here it would be -1. FilterIndex is therefore a valid index whenever Filters
  // has entries.
  FilterIndex = Filters.empty() ? 0 : std::clamp(Index, 0, int32_t(Filters.size()) - 1);
  const TFilterItem F = Filters.empty() ? TFilterItem() : Filters[size_t(FilterIndex)];
  if (FilterButton) FilterButton->GetCaption()->SetText(F.Description);
  Pane->SetFilter(F);
}

void TFileDialogFrame::OnFilterChosen(TComboHelper*, TRefObject*, const String& Value, bool) {
  // Stepping through the types with the keys applies each at once.
  for (size_t I = 0; I < Filters.size(); ++I)
    if (Filters[I].Description == Value) {
      // The combo reports only the text, so of two types with the same description the first is
      // taken.
      SetFilterIndex(int32_t(I));
      return;
    }
}

void TFileDialogFrame::ShowFolder(const String& AFolder) {
  // An empty start folder means the current one. A folder that no longer exists is replaced by its
  // nearest existing ancestor: if "/data/x/gone" and "/data/x" are missing, "/data" is shown.
  String F = DialogCleanPath(AFolder.empty() ? GetCurrentPath(false) : AFolder);
  while (F != u"/" && !FolderExists(F)) F = DialogParentFolder(F);
  Folder = F;
  // The tree's change event would otherwise come back through EventProc as if the user had picked
  // the folder.
  InShow = true;
  Tree->SetFolder(AddPathDelimiter(F));
  InShow = false;
  Pane->SetFolder(F);
}

void TFileDialogFrame::SetNameText(const String& S) { NameEdit->SetText(S); }

String TFileDialogFrame::GetNameText() { return NameEdit->GetText(); }

void TFileDialogFrame::PaneSelectionChanged(const std::vector<String>& Names) {
  // An empty selection leaves the edit alone, so a typed or suggested name survives a click that
  // selects nothing.
  if (Names.empty()) return;
  SetNameText(JoinDialogNames(Names));
}

void TFileDialogFrame::PaneEntered(const String& Path, bool IsFolder) {
  if (IsFolder) {
    // An old name would be joined to the new folder on OK. With the edit empty, Accept takes the
    // folder now shown.
    if (Mode == fdm_Folder) SetNameText(u"");
    ShowFolder(Path);
    return;
  }
  // A file opened among several selected ones takes them all.
  std::vector<String> Paths;
  // With a and b selected, opening b accepts both, while opening an unselected c accepts c alone.
  bool Among = false;
  for (const String& N : Pane->SelectedNames()) {
    Paths.push_back(AddPathDelimiter(Folder) + N);
    Among = Among || Paths.back() == Path;
  }
  AcceptPaths(Among ? Paths : std::vector<String>{Path});
}

void TFileDialogFrame::PaneFolderChanged(const String& AFolder) {
  // The list went elsewhere by itself (Backspace, "..", a folder opened in
  // it): the tree follows.
  const String F = DialogCleanPath(AFolder);
  // This stops the echo of a folder that ShowFolder or the tree has just set, since both write
  // Folder before they call the pane.
  if (F == Folder) return;
  Folder = F;
  InShow = true;
  Tree->SetFolder(AddPathDelimiter(F));
  InShow = false;
}

// Returns true only when the dialog is closing with a choice; false means that it stays open,
// perhaps showing another folder.
bool TFileDialogFrame::Accept() {
  std::vector<String> Names = SplitDialogNames(GetNameText());
  if (Names.empty()) {
    if (Mode == fdm_Folder) return AcceptPaths({Folder});
    // Nothing typed: the list's selection.
    Names = Pane->SelectedNames();
    if (Names.empty()) return false;
  }
  std::vector<String> Paths;
  // With Folder at "/home", a.txt becomes "/home/a.txt", while a name that starts with "/" is
  // taken as a full path.
  for (const String& N : Names) Paths.push_back(N[0] == u'/' ? N : AddPathDelimiter(Folder) + N);
  return AcceptPaths(Paths);
}

bool TFileDialogFrame::AcceptPaths(const std::vector<String>& APaths) {
  if (APaths.empty()) return false;
  if (APaths.size() == 1) {
    const String Path = DialogCleanPath(APaths[0]);
    // Outside the folder mode, naming a folder moves the dialog there instead of choosing it. The
    // edit is cleared so that the next OK does not join the same name to the new folder.
    if (FolderExists(Path)) {
      if (Mode == fdm_Folder) {
        Chosen = {Path};
        return Finish();
      }
      ShowFolder(Path);
      SetNameText(u"");
      return false;
    }
    // A ".." that the folder test did not accept still goes one level up from the shown folder.
    if (ExtractFileName(Path) == u"..") {
      ShowFolder(DialogParentFolder(Folder));
      SetNameText(u"");
      return false;
    }
  }
  // Here the folder mode has either a path that is no existing folder or several paths, and takes
  // neither.
  if (Mode == fdm_Folder) return false;
  if (Mode == fdm_Save) return APaths.size() == 1 && AcceptSave(DialogCleanPath(APaths[0]));
  if (APaths.size() > 1 && !MultiSelect) return false;
  // The paths are gathered apart from Chosen, so one missing file among several refuses them all
  // and leaves no partial choice.
  std::vector<String> Files;
  for (const String& P : APaths) {
    const String Path = DialogCleanPath(P);
    if (!FileExists(Path)) {
      // A typed name that names nothing is said; the dialog stays.
      String Text = Lang(FileDialogLngSection, u"FileNotFound", u"The file \"%s\" does not exist.");
      const size_t At = Text.find(u"%s");
      // The placeholder is filled in by hand; a translation without it is shown as it stands.
      if (At != String::npos) Text.replace(At, 2, Path);
      ShowFrameMessageBox(FormServices, Text, Lang(FileDialogLngSection, u"Error", u"Error"),
                          {Lang(DIALOGLNGSECTION, u"BtnOK", u"OK")}, 0, GetDlgIcon(dit_Warning), 0);
      return false;
    }
    Files.push_back(Path);
  }
  Chosen = Files;
  return Finish();
}

bool TFileDialogFrame::AcceptSave(String Path) {
  // Only a name without an extension gets one. With DefaultExt txt and a chosen type of png, photo
  // becomes photo.png; a type that starts with "*" falls back to photo.txt.
  if (ExtractFileExt(ExtractFileName(Path)).empty()) {
    String Ext = DefaultExt;
    // The chosen type's first extension wins over the default.
    if (!Filters.empty()) {
      const TFilterItem& F = Filters[size_t(FilterIndex)];
      if (!F.Extensions.empty() && F.Extensions[0] != u"*") Ext = F.Extensions[0];
    }
    if (!Ext.empty()) Path += u"." + Ext;
  }
  // The folder test is repeated because the added extension may have turned the path into an
  // existing folder's name. The parent must exist, as no folder is created here.
  if (FolderExists(Path) || !FolderExists(DialogParentFolder(Path))) return false;
  if (FileExists(Path)) {
    String Text = Lang(FileDialogLngSection, u"ReplaceFile", u"A file named \"%s\" already exists. Replace it?");
    const size_t At = Text.find(u"%s");
    if (At != String::npos) Text.replace(At, 2, ExtractFileName(Path));
    const int32_t R = ShowFrameMessageBox(FormServices, Text, Lang(FileDialogLngSection, u"ReplaceCaption", u"Save"),
                                          {Lang(FileDialogLngSection, u"BtnReplace", u"Replace"),
                                           Lang(DIALOGLNGSECTION, u"BtnCancel", u"Cancel")},
                                          0, GetDlgIcon(dit_Warning), 1);
    // Answer 0 is the Replace button, first in the list; any other answer goes back to the dialog
    // with the name unchanged.
    if (R != 0) return false;
  }
  Chosen = {Path};
  return Finish();
}

bool TFileDialogFrame::Finish() {
  // Chosen must be filled before this call, because Execute reads it as soon as the modal run
  // ends.
  if (FormServices) FormServices->CloseForm(true);
  return true;
}

bool TFileDialogFrame::Execute(TFormServices* AOwner) {
  TFormServices* S = FormServices;
  if (!S) return false;
  if (AOwner && AOwner->GetVisible())
    S->ToCenterOf(AOwner->GetBoundsRect());
  else
    S->ToScreenCenter();
  Chosen.clear();
  // Running points to this dialog for the length of the modal run. The previous value is put back
  // afterwards, so a dialog opened from within another hands the place back to it.
  TFileDialogFrame* Outer = std::exchange(Running, this);
  const bool R = S->ShowModal(AOwner);
  Running = Outer;
  // Both are needed: a form closed with true but without paths still counts as cancelled.
  return R && !Chosen.empty();
}

void TFileDialogFrame::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameDialogForm::EventProc(Sender, EventID, Data);
  if (Sender == Tree && EventID == CTRL_EVENT_CHANGE) {
    if (InShow) return;
    const String F = DialogCleanPath(Tree->GetActiveFolder());
    // A tree entry whose folder is missing or already shown changes nothing, so the pane is not
    // filled again without need.
    if (!F.empty() && F != Folder && FolderExists(F)) {
      Folder = F;
      Pane->SetFolder(F);
    }
    return;
  }
  if (EventID != CTRL_EVENT_CLICK) return;
  if (OkButton && Sender == OkButton) {
    Accept();
  } else if (CancelButton && Sender == CancelButton) {
    if (TFormServices* S = FormServices) S->CloseForm(false);
  }
}

TFileDialogFrame* AllocFileDialogFrame(TFileDialogMode AMode, const String& ACaption, const String& AStartFolder,
                                       const String& AName, const String& AFilter) {
  TFormServices* S = AllocFrameForm(ffs_Dialog, true);
  if (!S) return nullptr;
  auto* F = new TFileDialogFrame(S->Root, AMode);
  // The filter goes in before the folder, so that the mask is already set when the pane is given
  // its folder. The name comes after both, so a selection reported during those steps cannot
  // replace it. The caller must free the form through the frame's FormServices.
  F->SetFilter(AFilter);
  F->ShowFolder(AStartFolder);
  F->SetNameText(AName);
  S->SetCaption(ACaption);
  return F;
}
