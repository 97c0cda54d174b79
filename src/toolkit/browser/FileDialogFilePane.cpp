/*
 * Shows one folder's entries for a file dialog and turns the list's events into calls on that
 * dialog. The dialog pushes the folder, filter and selection mode in; EventProc sends folder
 * changes, selected names and opened entries back through the Pane methods of TFileDialogFrame.
 * The pane keeps no folder of its own: List holds it, and the dialog compares what it is told with
 * its own copy. List has to exist before the other methods run, so the constructor makes it first.
 */
#include "toolkit/browser/FileDialogFilePane.h"

#include <algorithm>

#include "base/Exception.h"
#include "base/Localization.h"
#include "files/FileMask.h"
#include "files/FileUtils.h"
#include "toolkit/browser/FileDialogFrame.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/lists/FrameFileListView.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FileItemData.h"
#include "toolkit/lists/FrameFileListHelper.h"

namespace {
const char16_t* const FilePaneLngSection = u"CommonDialogs";
constexpr int32_t FilePaneBarHeight = 26;  // design pixels
constexpr int32_t FilePaneButtonWidth = 90;
// Matches every file and excludes it again: the folder mode lists folders.
const char16_t* const FilePaneNoFilesMask = u"*|*";

// The list's compound mask for a filter: every extension as "*.ext", empty
// (everything) without extensions or with "*".
String FilterToMask(const TFilterItem& F) {
  // The extensions jpg and png become "*.jpg;*.png". A "*" counts as everything only when it comes
  // first.
  if (F.Extensions.empty() || F.Extensions[0] == u"*") return String();
  String M;
  for (const String& E : F.Extensions) {
    if (!M.empty()) M += u';';
    M += u"*." + E;
  }
  return M;
}

String PaneCleanPath(const String& Path) {
  String P = Path;
  while (P.size() > 1 && P.back() == u'/') P.pop_back();
  return P;
}
}  // namespace

TFileDialogFilePane::TFileDialogFilePane(TDrawFrame* AFrame, TFileDialogFrame* ADialog, bool AFoldersOnly)
    : TFrameControl(AFrame), Dialog(ADialog), FoldersOnly(AFoldersOnly) {
  List = AllocFrameFileList(AddFrame(), u"FileList");
  List->GetEvents()->AddEx({CTRL_EVENT_CHANGE, FILELIST_EVENT_ITEM_CHANGED, FILELIST_EVENT_OPEN_FILE}, this);
  if (FoldersOnly) List->SetMask(FilePaneNoFilesMask);
  // Without a button factory both pointers stay null, the bar is left out and the list takes the
  // full height.
  if (ALLOCFRAMESPEEDBUTTON) {
    ListButton = ALLOCFRAMESPEEDBUTTON(AddFrame(), u"ListViewButton");
    ListButton->GetCaption()->SetText(Lang(FilePaneLngSection, u"ViewList", u"List"));
    ThumbButton = ALLOCFRAMESPEEDBUTTON(AddFrame(), u"ThumbViewButton");
    ThumbButton->GetCaption()->SetText(Lang(FilePaneLngSection, u"ViewThumbnails", u"Thumbnails"));
    for (TFrameSpeedButton* B : {ListButton, ThumbButton}) B->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  }
  SetThumbnails(false);
}

void TFileDialogFilePane::SetFolder(const String& AFolder) { List->SetFolder(AddPathDelimiter(AFolder)); }

void TFileDialogFilePane::SetFilter(const TFilterItem& AFilter) {
  // The folder mode must keep the mask set in the constructor, or files would appear among the
  // folders.
  if (FoldersOnly) return;
  try {
    List->SetMask(FilterToMask(AFilter));
  } catch (const EFileMaskParsing&) {
    // A type whose masks the list cannot read shows every file.
    List->SetMask(String());
  }
}

// The flag is not passed on to List. It takes effect in SelectedNames, which cuts the result to
// one name when it is false.
void TFileDialogFilePane::SetMultiSelect(bool Value) { MultiSelect = Value; }

void TFileDialogFilePane::SetThumbnails(bool Value) {
  // The view type is set before the events are hooked, so that whichever of ListBox and ListView
  // exists after the switch is the one listened to. The constructor also relies on this call for
  // its first hook-up.
  List->SetViewType(Value ? flThumb : flList);
  // Checks changed by Ctrl and Shift clicks do not move the current item:
  // the rows' list (or the view's mouse) tells of them.
  if (List->ListBox && List->ListBox->List) List->ListBox->List->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  if (List->ListView) List->ListView->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
  if (ListButton) ListButton->SetChecked(!Value);
  if (ThumbButton) ThumbButton->SetChecked(Value);
}

std::vector<String> TFileDialogFilePane::SelectedNames() {
  std::vector<String> R;
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    TFileItemData* D = List->GetItems(I);
    if (!D || D->IsFolder || !List->GetSelected(I)) continue;
    R.push_back(ExtractFileName(D->FileName));
  }
  // When several rows are selected in single mode, the first in list order wins.
  if (!MultiSelect && R.size() > 1) R.resize(1);
  return R;
}

void TFileDialogFilePane::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (Sender == List) {
    switch (EventID) {
      case CTRL_EVENT_CHANGE: {
        // A listing was applied: the list may have gone to another folder
        // by itself.
        const String F = PaneCleanPath(List->Folder);
        // Folder changes that the dialog asked for are reported here too; PaneFolderChanged drops
        // them because its Folder already has that value.
        if (!F.empty()) Dialog->PaneFolderChanged(F);
        break;
      }
      case FILELIST_EVENT_ITEM_CHANGED: {
        if (FoldersOnly) {
          TFileItemData* D = List->GetActiveItem();
          // The trailing delimiter has to go first, since the name is what follows the last one:
          // "/home/pics/" becomes "/home/pics" and then "pics". The up entry is skipped because it
          // names no folder to choose.
          if (D && D->IsFolder && !D->IsUpEntry()) Dialog->SetNameText(ExtractFileName(PaneCleanPath(D->FileName)));
        } else {
          Dialog->PaneSelectionChanged(SelectedNames());
        }
        break;
      }
      case FILELIST_EVENT_OPEN_FILE:
        if (TFileItemData* D = List->GetActiveItem()) Dialog->PaneEntered(PaneCleanPath(D->FileName), D->IsFolder);
        break;
      default:
        break;
    }
    return;
  }
  const bool RowsChanged = List->ListBox && Sender == List->ListBox->List && EventID == CTRL_EVENT_CHANGE;
  // Data of another kind gives null here, and the M test below then rules out a view click. Only
  // the button's release counts, so presses and moves do not report the selection.
  auto* M = dynamic_cast<TMouseData*>(Data);
  const bool ViewClicked = List->ListView && Sender == List->ListView && EventID == CTRL_EVENT_MOUSE && M &&
                           M->Action == mUp;
  if ((RowsChanged || ViewClicked) && !FoldersOnly) {
    Dialog->PaneSelectionChanged(SelectedNames());
    return;
  }
  if (EventID == CTRL_EVENT_CLICK) {
    if (Sender == ListButton) SetThumbnails(false);
    if (Sender == ThumbButton) SetThumbnails(true);
  }
}

void TFileDialogFilePane::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  // A resize that arrives before the constructor has made List has nothing to place.
  if (!List) return;
  int32_t Top = 0;
  if (ListButton && ThumbButton) {
    // Unscaled, the buttons span 0 to 90 and 90 to 180 at a height of 26, and the list starts at
    // 26 + 4 = 30.
    const int32_t H = IScaleY(FilePaneBarHeight), W = IScaleX(FilePaneButtonWidth);
    ListButton->SetBoundsRect({0, 0, W, H});
    ThumbButton->SetBoundsRect({W, 0, 2 * W, H});
    Top = H + IScaleY(4);
  }
  // In a pane lower than the bar the list gets an empty rectangle instead of one with its bottom
  // above its top.
  List->SetBoundsRect({0, Top, Width, std::max(Top, Height)});
}
