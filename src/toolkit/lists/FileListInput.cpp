// The file list's answers to the user in all modes: opening the current
// entry, the keys, the mouse buttons and incremental search by typing.
#include "base/CaseFolding.h"
#include "base/Threads.h"
#include "files/FileUtils.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/lists/FileItemData.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/FrameFileListItem.h"
#include "toolkit/lists/FrameFileListView.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/lists/SpecialFolderManager.h"

namespace {
// Virtual key codes of the toolkit.
constexpr uint16_t FileListKeyBack = 8;
constexpr uint16_t FileListKeyReturn = 13;
constexpr uint16_t FileListKeyEscape = 27;
constexpr uint16_t FileListKeyA = 65;
constexpr uint16_t FileListKeyN = 78;
constexpr uint16_t FileListKeyMenu = 93;
constexpr uint16_t FileListKeyF2 = 113;
// Milliseconds after which typing starts a new search text.
constexpr uint32_t FileListSearchPause = 500;
}  // namespace

// An installed SearchClock replaces the system tick count, so whatever it returns must count in
// milliseconds to fit the pause test in RuntimeSearch.
uint32_t TFrameFileListHelper_::SearchNow() const { return SearchClock ? SearchClock() : TimeGetTime(); }

// Key 0 repeats the search with the text and time left as they are. The walk starts behind the
// current entry and wraps round to it: with 5 entries and current index 2 it tries 3, 4, 0, 1, 2.
void TFrameFileListHelper_::RuntimeSearch(uint16_t Key) {
  if (Key != 0) {
    const uint32_t Now = SearchNow();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x64 it
    // gives 356, so the text goes on. A gap of exactly 500 still continues it.
    if (uint32_t(Now - SearchTime) > FileListSearchPause) SearchText.clear();
    // Codes below 32 add no character but still restart the pause.
    if (Key >= 32) SearchText += char16_t(Key);
    SearchTime = Now;
  }
  const int32_t N = GetCount();
  if (N == 0) return;
  const auto Matches = [this](int32_t I) {
    TFileItemData* D = GetItems(I);
    return D && CompareFold(D->Caption.substr(0, SearchText.size()), SearchText);
  };
  const int32_t Current = GetItemIndex();
  for (int32_t I = Current + 1; I < N; ++I)
    if (Matches(I)) return SetItemIndex(I);
  for (int32_t I = 0; I <= Current && I < N; ++I)
    if (Matches(I)) return SetItemIndex(I);
}

// Mouse is null when Return asks for the entry; otherwise its position must be in device
// coordinates, as OnMouseEvent prepares it.
void TFrameFileListHelper_::DoEnterSelected(TMouseData* Mouse) {
  TFileItemData* D = GetActiveItem();
  if (!D || !D->Control) return;
  if (TSpecialFolderItem* S = FindSpecialFolder(D->FileName); S && S->IsFinal() && S->Has(sfHidden)) return;
  // The active entry need not lie under the pointer, so a double click that misses its control
  // opens nothing.
  if (Mouse) {
    const TPoint P = AbsoluteToClient(D->Control, Mouse->Pos);
    if (D->Control->HitTest(P.X, P.Y) == 0) return;
  }
  // A handler or SetFolder may rebuild the entries or release the list, so both are held until
  // this returns. OnEnter comes first and replaces the folder and file handling below it.
  TRef<TFrameControl> Self = HoldControl(this);
  TRef<TFileItemData> Hold = TRef<TFileItemData>::Share(D);
  if (D->OnEnter)
    D->OnEnter(D);
  else if (D->IsFolder)
    SetFolder(D->IsUpEntry() ? ExtractFilePath(Folder, true) : D->FileName);
  else
    PerformEvent(FILELIST_EVENT_OPEN_FILE, D);
}

void TFrameFileListHelper_::DoPopup(TMouseData* Mouse) {
  if (OnPopup) OnPopup(this, Mouse);
}

void TFrameFileListHelper_::DoSelectItemAtMouse(TMouseData* Mouse) {
  if (!ListBox || !ListBox->List) return;
  TFrameList* L = ListBox->List;
  for (int32_t I = 0; I < GetCount(); ++I) {
    TFileItemData* D = GetItems(I);
    auto* Row = D ? dynamic_cast<TFrameListItem*>(D->Control) : nullptr;
    if (!Row) continue;
    const TPoint P = AbsoluteToClient(Row, Mouse->Pos);
    if (P.X < 0 || P.Y < 0 || P.X >= Row->Width || P.Y >= Row->Height) continue;
    // The flag is off just while the active row changes and then gets its former value back; which
    // rows are checked is decided below.
    const bool Keep = L->CheckSelected;
    L->CheckSelected = false;
    L->SetActiveChild(Row);
    L->CheckSelected = Keep;
    // A press on a row that is already checked keeps the whole selection. With rows 2, 3 and 4
    // checked, pressing on 3 leaves all three, while pressing on 7 leaves 7 alone.
    if (!Row->Checked) {
      for (int32_t K = 0; K < L->GetCount(); ++K)
        if (TFrameListItem* X = L->GetItem(K); X && X->Checked) X->SetChecked(false);
      Row->SetChecked(true);
    }
    if (!Row->Focused) Row->SetFocus();
    return;
  }
}

// Commands are answered on key down, typed characters on key press. Handled is set just for keys
// the list has used, so the others remain free for whoever gets the event next.
void TFrameFileListHelper_::OnKeyboardEvent(TRefObject*, TKeyboardData* Key) {
  if (!Key || Key->Handled) return;
  const TShiftState Mods = GetKeyboardShift(Key->Shift);
  if (Key->Action == kDown) {
    if (Key->Key == FileListKeyA && Mods == SELKEYXOR) {
      SelectAll();
      // The way up is never part of "everything".
      if (GetCount() > 0 && GetItems(0)->IsUpEntry()) {
        if (ListView) {
          ListView->SetSelected(0, false);
        } else if (auto* Row = dynamic_cast<TFrameListItem*>(GetItems(0)->Control)) {
          Row->SetChecked(false);
        }
      }
      Key->Handled = true;
    } else if (Key->Key == FileListKeyN && Mods == SELKEYXOR) {
      RuntimeSearch(0);
      Key->Handled = true;
    } else if (Key->Key == FileListKeyMenu) {
      DoPopup(nullptr);
      Key->Handled = true;
    } else if (Key->Key == FileListKeyF2 && Mods.IsEmpty()) {
      // Works on the current entry, not on all the checked ones; RenameItem itself turns down an
      // index without a usable entry.
      RenameItem(GetItemIndex());
      Key->Handled = true;
    } else if (Key->Key == FileListKeyBack && Mods.IsEmpty()) {
      // Backspace reaches the controls as a key down only here.
      GoToParentFolder();
      Key->Handled = true;
    }
    return;
  }
  if (Key->Action != kPress) return;
  switch (Key->Key) {
    case FileListKeyBack:
      GoToParentFolder();
      Key->Handled = true;
      break;
    case FileListKeyReturn:
      DoEnterSelected(nullptr);
      Key->Handled = true;
      break;
    // Left unhandled on purpose of passing it on: the list has no use for Escape itself.
    case FileListKeyEscape:
      break;
    default:
      // A press with modifiers must be told apart here, since the typing branch below takes keys
      // without modifiers and from code 65 up. Digits, at 48 to 57, therefore start no search.
      if (Key->Key == FileListKeyN && Mods == SELKEYXOR) {
        RuntimeSearch(0);
        Key->Handled = true;
      } else if (Key->Key >= FileListKeyA && Mods.IsEmpty()) {
        RuntimeSearch(Key->Key);
        Key->Handled = true;
      }
      break;
  }
}

// At the top there is no parent path, or it equals the folder itself; the test then avoids loading
// the same folder again.
void TFrameFileListHelper_::GoToParentFolder() {
  const String Up = ExtractFilePath(Folder, true);
  if (!Up.empty() && Up != Folder) SetFolder(Up);
}

void TFrameFileListHelper_::OnMouseEvent(TRefObject* Sender, TMouseData* Mouse) {
  if (!Mouse) return;
  const bool ListMode = ViewType != flThumb;
  // The point in the device's coordinates, as the item hit tests take it.
  TMouseData AtDevice;
  // A copy is converted so that the sender's event keeps its own coordinates, which DoPopup still
  // receives.
  AtDevice.Assign(*Mouse);
  auto* From = dynamic_cast<TFrameControl*>(Sender);
  AtDevice.Pos = From ? From->ClientToAbsolute(Mouse->Pos.X, Mouse->Pos.Y) : Mouse->Pos;
  // Selecting on the press and opening the popup on the release means the popup meets a selection
  // that is already up to date.
  if (Mouse->Action == mDown && Mouse->Button == 4 && ListMode) {
    DoSelectItemAtMouse(&AtDevice);
  } else if (Mouse->Action == mUp && Mouse->Button == 4) {
    DoPopup(Mouse);
  } else if (Mouse->Action == mDblClick && Mouse->Button == 1) {
    DoEnterSelected(&AtDevice);
  } else if (Mouse->Action == mWheel) {
    if ((ListView && Sender == ListView) || (ListBox && Sender != static_cast<TRefObject*>(this))) OnMouseWheel(Mouse);
  }
}
