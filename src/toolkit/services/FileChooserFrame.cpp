/*
 * Lets the user walk through folders and settle on one path in a modal dialog made of the
 * toolkit's own controls. ShowFolder refills Entries and drops the selection, Select moves it and
 * copies the name into the edit, and the list paints its rows from both. OK and a double click on
 * a file end in AcceptPath, which opens a folder, refuses the path, or sets Chosen and closes the
 * window. Execute, waiting in ShowModal, then reads Chosen.
 */
#include "toolkit/services/FileChooserFrame.h"

#include <algorithm>

#include "base/Localization.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ColorStyles.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/services/ButtonsPanel.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/services/InputBoxFrame.h"
#include "toolkit/services/InputField.h"

namespace {
const char16_t* const ChooserLngSection = u"CommonDialogs";
constexpr int32_t ChooserVisibleRows = 12;
constexpr int32_t ChooserRowHeight = 20;  // design pixels
constexpr int32_t ChooserWidth = 480;     // design pixels

// An empty parent counts as the root, so a climb from any path, even a relative one, comes to "/"
// and the loop in ShowFolder ends.
String ChooserParentFolder(const String& Folder) {
  const String P = ExtractFilePath(Folder, false);
  return P.empty() ? String(u"/") : P;
}

// A path without a trailing delimiter, "/" kept.
String ChooserCleanPath(const String& Path) {
  String P = Path;
  while (P.size() > 1 && P.back() == u'/') P.pop_back();
  return P;
}

bool ChooserNameLess(const TFileChooserEntry& A, const TFileChooserEntry& B) {
  const String LA = WideLowerCase(A.Name), LB = WideLowerCase(B.Name);
  // Names that differ only in case are ordered by their exact text, so "A.txt" comes before
  // "a.txt" on every listing.
  return LA != LB ? LA < LB : A.Name < B.Name;
}
}  // namespace

// The list of the shown folder: a fixed number of rows over the entries
// from TopRow on, the selected one highlighted.
class TFileChooserList : public TFramePanel {
public:
  TFileChooserList(TDrawFrame* AFrame, TFileChooserFrame* AChooser) : TFramePanel(AFrame), Chooser(AChooser) {
    // The tones of a text field of the current theme, so that the rows'
    // text (in the theme's text colour) stands out.
    SetColor(DefColorStyles()->TxtFone);
    SetClip(true);
    // The row panels are made once. Scrolling leaves them in place and only changes which entries
    // Fill writes into them.
    for (int32_t I = 0; I < ChooserVisibleRows; ++I) {
      TFramePanel* R = AllocFramePanel(AddFrame(), u"");
      // The list takes the mouse itself and works out the row from the Y position, so the rows
      // must not catch it.
      R->SetMouseMode(cmm_Transparent);
      R->SetCaptionHAlign(ha_Left);
      Rows.push_back(R);
    }
  }

  TFileChooserFrame* Chooser;
  std::vector<TFramePanel*> Rows;
  // Index in Entries of the entry in the first row; never negative.
  int32_t TopRow = 0;

  int32_t RowHeight() { return IScaleY(ChooserRowHeight); }

  void LayoutRows() {
    const int32_t H = RowHeight();
    for (size_t I = 0; I < Rows.size(); ++I) Rows[I]->SetBoundsRect({0, int32_t(I) * H, Width, int32_t(I + 1) * H});
  }

  // Scrolls only as far as needed. With TopRow 0, index 15 gives 15 - 12 + 1 = 4, which puts the
  // entry in the last row.
  void ScrollTo(int32_t Index) {
    if (Index < TopRow) TopRow = Index;
    if (Index >= TopRow + ChooserVisibleRows) TopRow = Index - ChooserVisibleRows + 1;
    // With fewer entries than rows the upper limit is negative (5 entries give -7), so the outer
    // max has to win and hold TopRow at 0.
    TopRow = std::max(0, std::min(TopRow, int32_t(Chooser->Entries.size()) - ChooserVisibleRows));
  }

  void Fill() {
    const auto& E = Chooser->Entries;
    for (int32_t I = 0; I < ChooserVisibleRows; ++I) {
      const int32_t K = TopRow + I;
      TFramePanel* R = Rows[size_t(I)];
      if (K < int32_t(E.size())) {
        const TFileChooserEntry& X = E[size_t(K)];
        R->SetCaption(u"  " + X.Name + (X.IsFolder && X.Name != u".." ? u"/" : u""));
      } else {
        // The panels are reused, so rows past the last entry must be blanked or they would keep
        // names from the folder shown before.
        R->SetCaption(u"");
      }
      // Selected is -1 when nothing is selected, which no K can equal, so then no row is
      // highlighted.
      R->SetColor(K == Chooser->Selected ? DefColorStyles()->SelFone : CLA_TRANSPARENT);
    }
  }

  int32_t HitTest(int32_t X, int32_t Y) override { return X >= 0 && Y >= 0 && X < Width && Y < Height ? 1 : 0; }

  void DoMouse(TMouseData* M) override {
    // The max keeps the division valid should the scaled row height come out as 0.
    const int32_t Row = M->Pos.Y / std::max(1, RowHeight());
    const int32_t K = TopRow + Row;
    const bool OnEntry = Row >= 0 && Row < ChooserVisibleRows && K < int32_t(Chooser->Entries.size());
    if (M->Action == mDown && M->Button == 1 && OnEntry) {
      Chooser->Select(K);
    } else if (M->Action == mDblClick && M->Button == 1 && OnEntry) {
      TFileChooserFrame* C = Chooser;
      C->Select(K);
      C->OpenEntry(K);
      return;  // the window may be closing
    } else if (M->Action == mWheel) {
      // Three rows for each 120 of delta, a positive delta going up: 240 moves the list up 6 rows.
      // The limits are those of ScrollTo; the selection and the edit stay as they are, so the
      // selected row may scroll out of view.
      TopRow = std::max(0, std::min(TopRow - M->Wheel.Delta() / 120 * 3,
                                    int32_t(Chooser->Entries.size()) - ChooserVisibleRows));
      Fill();
    }
    TFramePanel::DoMouse(M);
  }

  void DoAfterSetSize() override {
    TFramePanel::DoAfterSetSize();
    LayoutRows();
  }
};

std::vector<TFileChooserEntry> ListChooserFolder(const String& Folder, const TFilterItem& Filter,
                                                 TFileChooserMode Mode) {
  std::vector<TFileChooserEntry> Folders, Files;
  ReadFiles(nullptr, Folder, u"*", [&](TRefObject*, int32_t, const TFileParams& P, bool&) {
    // Besides hidden names this drops any "." and ".." that the reader reports, so the ".." added
    // below is the only one.
    if (P.Name.empty() || P.Name[0] == u'.') return false;
    if (P.IsFolder)
      Folders.push_back({P.Name, true});
    else if (Mode != fch_Folder && FilterAcceptsName(Filter, P.Name))
      Files.push_back({P.Name, false});
    return true;
  });
  // Folders and files are sorted apart and joined afterwards, which keeps every folder above the
  // files whatever its name.
  std::sort(Folders.begin(), Folders.end(), ChooserNameLess);
  std::sort(Files.begin(), Files.end(), ChooserNameLess);
  std::vector<TFileChooserEntry> R;
  if (ChooserCleanPath(Folder) != u"/") R.push_back({u"..", true});
  R.insert(R.end(), Folders.begin(), Folders.end());
  R.insert(R.end(), Files.begin(), Files.end());
  return R;
}

TFileChooserFrame::TFileChooserFrame(TFrameControl* AParent, TFileChooserMode AMode)
    : TFrameDialogForm(AParent, true, true, true), Mode(AMode) {
  TFramePanel* C = GetContainer();
  FolderCaption = AllocFrameCaption(C->AddFrame(), u"FolderCaption");
  // Without an allocator Edit stays nil; the methods that use it test for that, and Accept falls
  // back on the selected entry.
  if (ALLOCINPUTFIELD) {
    Edit = ALLOCINPUTFIELD(C->AddFrame(), {}, false);
    Edit->SetTabStop(true);
  }
  List = new TFileChooserList(C->AddFrame(), this);
  const String OkText = Mode == fch_Save     ? Lang(ChooserLngSection, u"BtnSave", u"Save")
                        : Mode == fch_Folder ? Lang(ChooserLngSection, u"BtnChoose", u"Choose")
                                             : Lang(ChooserLngSection, u"BtnOpen", u"Open");
  // The frame is passed along with each button, and the clicks come back to EventProc, which tells
  // the buttons apart by Sender.
  OkButton = GetButtons()->AddButton(OkText, u"", this);
  if (OkButton) OkButton->SetDefaulted(true);
  CancelButton = GetButtons()->AddButton(Lang(DIALOGLNGSECTION, u"BtnCancel", u"Cancel"), u"", this);
  if (CancelButton) CancelButton->SetCancel(true);
  if (Edit) Edit->SetFocus();
  // Comes last because it uses the caption and the list without testing them for nil.
  Layout();
}

// Stacks caption, edit and list from the top down and then fits the container to the sum.
// Unscaled, the controls are 480 - 2 * 12 = 456 wide and the list is 12 * 20 = 240 high, just
// enough for its rows.
void TFileChooserFrame::Layout() {
  const int32_t W = IScaleX(ChooserWidth), M = IScaleX(12), Gap = IScaleY(6);
  if (Container && Container->Width != W) Container->SetSize(W, Container->Height);
  int32_t Y = M;
  FolderCaption->SetOrigin(M, Y);
  FolderCaption->SetSize(W - 2 * M, FolderCaption->GetRequiredHeight(W - 2 * M));
  Y += FolderCaption->Height + Gap;
  if (Edit) {
    Edit->SetBoundsRect({M, Y, W - M, Y + std::max(Edit->Height, Edit->GetRequiredHeight(W - 2 * M))});
    Y += Edit->Height + Gap;
  }
  List->SetBoundsRect({M, Y, W - M, Y + ChooserVisibleRows * List->RowHeight()});
  Y += List->Height + M;
  SetContainerSize(W, Y);
}

// Leaves the edit's text alone: callers that change folder clear it themselves. If only "/a"
// exists, "/a/b/c" shows "/a"; the path of a file shows the folder it is in.
void TFileChooserFrame::ShowFolder(const String& AFolder) {
  String F = ChooserCleanPath(AFolder.empty() ? GetCurrentPath(false) : AFolder);
  while (F != u"/" && !FolderExists(F)) F = ChooserParentFolder(F);
  Folder = F;
  Entries = ListChooserFolder(Folder, Filter, Mode);
  // The old selection and scroll position are indices into the previous entries, so both are reset
  // before Fill reads them.
  Selected = -1;
  List->TopRow = 0;
  List->Fill();
  FolderCaption->SetText(Folder);
}

void TFileChooserFrame::SetEditText(const String& S) {
  if (Edit) Edit->SetText(S);
}

String TFileChooserFrame::GetEditText() { return Edit ? Edit->GetText() : String(); }

// Out-of-range indices go to the nearest entry, and an empty list is left alone. Whatever was
// typed in the edit is replaced by the entry's name.
void TFileChooserFrame::Select(int32_t Index) {
  if (Entries.empty()) return;
  Selected = std::clamp(Index, 0, int32_t(Entries.size()) - 1);
  // Scrolling comes first because Fill paints from the TopRow it sets.
  List->ScrollTo(Selected);
  List->Fill();
  SetEditText(Entries[size_t(Selected)].Name);
}

void TFileChooserFrame::OpenEntry(int32_t Index) {
  if (Index < 0 || Index >= int32_t(Entries.size())) return;
  // A copy, because ShowFolder replaces Entries and a reference into it would dangle.
  const TFileChooserEntry E = Entries[size_t(Index)];
  if (E.Name == u"..") {
    ShowFolder(ChooserParentFolder(Folder));
    SetEditText(u"");
  } else if (E.IsFolder) {
    ShowFolder(AddPathDelimiter(Folder) + E.Name);
    // The click that opened the folder also put its name into the edit. Left there, "docs" would
    // next be looked up inside "docs" when the user presses OK.
    SetEditText(u"");
  } else {
    AcceptPath(AddPathDelimiter(Folder) + E.Name);
  }
}

bool TFileChooserFrame::Accept() {
  String T = GetEditText();
  // The selection counts only when there is no edit; with one, an emptied edit means that no name
  // is given.
  if (T.empty() && !Edit && Selected >= 0) T = Entries[size_t(Selected)].Name;
  if (T.empty()) {
    if (Mode != fch_Folder) return false;
    // In the folder mode an empty name chooses the folder being shown.
    return AcceptPath(Folder);
  }
  if (T == u"..") {
    ShowFolder(ChooserParentFolder(Folder));
    SetEditText(u"");
    return false;
  }
  // Text that starts with "/" is a full path; other text is joined to the shown folder, so
  // "a/b.txt" in "/home" becomes "/home/a/b.txt".
  return AcceptPath(T[0] == u'/' ? T : AddPathDelimiter(Folder) + T);
}

bool TFileChooserFrame::AcceptPath(const String& APath) {
  String Path = ChooserCleanPath(APath);
  // Folders are sorted out first, so in the open and save modes a typed folder name moves the
  // chooser there and the run goes on.
  if (FolderExists(Path)) {
    if (Mode == fch_Folder) {
      Chosen = Path;
    } else {
      ShowFolder(Path);
      SetEditText(u"");
      return false;
    }
  } else if (Mode == fch_Folder) {
    return false;
  } else if (Mode == fch_Open) {
    if (!FileExists(Path)) return false;
    Chosen = Path;
  } else {
    // The extension has to be added before the tests below, so that they look at the name really
    // chosen: "report" with "txt" is checked as "report.txt".
    if (ExtractFileExt(ExtractFileName(Path)).empty() && !DefaultExt.empty()) Path += u"." + DefaultExt;
    // Tested again because the name with its extension may itself be a folder. The parent must
    // exist, as no folder is created here.
    if (FolderExists(Path) || !FolderExists(ChooserParentFolder(Path))) return false;
    if (FileExists(Path)) {
      const String Q = Lang(ChooserLngSection, u"ReplaceFile", u"A file named \"%s\" already exists. Replace it?");
      String Text = Q;
      const size_t At = Text.find(u"%s");
      // A translation without the "%s" mark is shown as it is, without the file name.
      if (At != String::npos) Text.replace(At, 2, ExtractFileName(Path));
      const int32_t R = ShowFrameMessageBox(FormServices, Text, Lang(ChooserLngSection, u"ReplaceCaption", u"Save"),
                                            {Lang(ChooserLngSection, u"BtnReplace", u"Replace"),
                                             Lang(DIALOGLNGSECTION, u"BtnCancel", u"Cancel")},
                                            0, GetDlgIcon(dit_Warning), 1);
      // Only the first button, index 0, goes on; any other answer returns to the chooser with its
      // text and folder unchanged.
      if (R != 0) return false;
    }
    Chosen = Path;
  }
  // Each path that gets here has set Chosen first, since Execute reads it once the modal run
  // returns.
  if (FormServices) FormServices->CloseForm(true);
  return true;
}

bool TFileChooserFrame::Execute(TFormServices* AOwner) {
  TFormServices* S = FormServices;
  if (!S) return false;
  if (AOwner && AOwner->GetVisible())
    S->ToCenterOf(AOwner->GetBoundsRect());
  else
    S->ToScreenCenter();
  // Clears the path of an earlier run, so that it cannot pass for a new choice. Chosen is read
  // after ShowModal returns, so the frame has to outlive the closing of its window.
  Chosen.clear();
  return S->ShowModal(AOwner) && !Chosen.empty();
}

void TFileChooserFrame::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameDialogForm::EventProc(Sender, EventID, Data);
  if (EventID != CTRL_EVENT_CLICK) return;
  // The nil tests keep an event without a sender from matching a button that was not made.
  if (OkButton && Sender == OkButton) {
    Accept();
  } else if (CancelButton && Sender == CancelButton) {
    if (TFormServices* S = FormServices) S->CloseForm(false);
  }
}

void TFileChooserFrame::DoKeyboardAfter(TKeyboardData* D) {
  // Keys pressed with a modifier, and keys in an empty list, go on to the dialog's own handling.
  if (D->Action == kDown && !Entries.empty() && GetKeyboardShift(D->Shift).IsEmpty()) {
    const int32_t Last = int32_t(Entries.size()) - 1;
    int32_t To = -2;
    switch (D->Key) {
      case 38: To = Selected < 0 ? 0 : Selected - 1; break;                     // up
      // With nothing selected, -1 + 1 gives the first entry.
      case 40: To = Selected + 1; break;                                        // down
      case 33: To = std::max(Selected, 0) - (ChooserVisibleRows - 1); break;    // page up
      // A page is one row less than the list shows, which keeps one old row in view: from entry 3
      // it goes to 14, and entry 3 becomes the top row.
      case 34: To = std::max(Selected, 0) + (ChooserVisibleRows - 1); break;    // page down
      case 36: To = 0; break;                                                   // home
      case 35: To = Last; break;                                                // end
      default: break;
    }
    if (To != -2) {
      Select(std::clamp(To, 0, Last));
      D->Handled = true;
      return;
    }
  }
  TFrameDialogForm::DoKeyboardAfter(D);
}

TFileChooserFrame* AllocFileChooser(TFileChooserMode AMode, const String& ACaption, const String& AStartFolder,
                                    const String& AName, const String& AFilter) {
  TFormServices* S = AllocFrameForm(ffs_Dialog, true);
  if (!S) return nullptr;
  auto* F = new TFileChooserFrame(S->Root, AMode);
  // The filter must be set before ShowFolder, which applies it while listing. DefaultExt is left
  // empty here; a caller that wants one sets it before Execute.
  F->Filter = ParseFilterItem(AFilter);
  F->ShowFolder(AStartFolder);
  F->SetEditText(AName);
  S->SetCaption(ACaption);
  return F;
}
