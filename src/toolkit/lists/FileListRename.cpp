/*
 * Renames a file list entry through an edit laid over its name, with the rules for valid names and
 * path building kept in plain functions. RenameItem creates the edit and ties it to a link object,
 * which passes keys to OnEditRenameKeyboard and ends the rename when the focus leaves. Both ways
 * meet in AfterRenameItem, where the text is checked and the file renamed. Return and Escape do
 * not free the edit themselves: they make the parent drop its active child, and the resulting loss
 * of focus runs AfterRenameItem once more and then frees it. That second pass must therefore find
 * nothing left to do.
 */
#include "toolkit/lists/FileListRename.h"

#include "base/List.h"
#include "base/Localization.h"
#include "files/FileUtils.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/FileItemData.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/FrameFileListItem.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/services/InputBoxFrame.h"
#include "toolkit/services/InputField.h"

namespace {
const char16_t* const RenameLngSection = u"FilePanel";

}  // namespace

// Folder paths may end in "/", which would leave no name behind the last delimiter. "/docs//"
// becomes "/docs", and the size test keeps "/" from becoming empty.
String StripRenameDelimiter(const String& Path) {
  String P = Path;
  while (P.size() > 1 && P.back() == u'/') P.pop_back();
  return P;
}

String GetRenameRefusal(const String& Text) {
  if (Text.empty()) return Lang(RenameLngSection, u"RenameEmpty", u"A name cannot be empty.");
  if (Text.find(u'/') != String::npos)
    return Lang(RenameLngSection, u"RenameSlash", u"A name cannot contain \"/\".");
  // Just these two exact texts are refused; a name such as ".profile" passes.
  if (Text == u"." || Text == u"..")
    return Lang(RenameLngSection, u"RenameDots", u"\".\" and \"..\" cannot be used as names.");
  return String();
}

// "/home/a.txt" with the text "b" gives "/home/b.txt". A folder "/home/v1.2/" with "v2" gives
// "/home/v2": its dot starts no extension, and the closing delimiter is left for the caller to
// add.
String GetRenamedPath(const String& Path, const String& Text, bool IsFolder) {
  const String P = StripRenameDelimiter(Path);
  const String Ext = IsFolder ? String() : ExtractFileExt(ExtractFileName(P));
  return ExtractFilePath(P, true) + Text + Ext;
}

// Must remove exactly what GetRenamedPath adds back, because AfterRenameItem compares the edit
// with this text to see whether anything changed.
String GetRenameEditText(const String& Path, bool IsFolder) {
  const String Name = ExtractFileName(StripRenameDelimiter(Path));
  return IsFolder ? Name : ChangeFileExt(Name, String());
}

// ---- renaming in place ----

namespace {
constexpr uint16_t RenameKeyReturn = 13;
constexpr uint16_t RenameKeyEscape = 27;
}  // namespace

// Kept among the rename edit's tags (freed with it): holds one reference of
// the entry and hands the edit's key, focus and destroy events to the list.
class TFileListRenameLink : public TEventHandler {
public:
  TFileListRenameLink(TFrameFileListHelper_* AList, TFileItemData* AData) : List(AList), Data(AData) {
    TRefObject::AddRef(Data);
  }
  // A plain pointer, not counted as Data is, so the list has to outlive the edit's events.
  TFrameFileListHelper_* List;
  TFileItemData* Data;
  bool Asking = false;  // a refusal message is up: focus changes are its own

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* AData) override {
    auto* Edit = dynamic_cast<TInputField*>(Sender);
    if (!Edit) return;
    switch (EventID) {
      case CTRL_EVENT_KEY_AFTER:
        if (auto* K = dynamic_cast<TKeyboardData*>(AData)) List->OnEditRenameKeyboard(Edit, K);
        break;
      case CTRL_EVENT_FOCUS:
        // The event also comes when the edit gains the focus, which needs no answer.
        if (!Edit->Focused && !Asking) {
          // Leaving the edit accepts what it holds (the old name after a
          // cancel) and ends the rename.
          TRef<TFrameControl> Hold = HoldControl(Edit);
          List->AfterRenameItem(Edit, true, false);
          Edit->Free();
        }
        break;
      case CTRL_EVENT_DESTROY:
        // Clearing the state here covers every way the edit can go. RenameEdit is compared first
        // because a newer edit may already have taken its place.
        List->Renaming = false;
        if (List->RenameEdit == Edit) List->RenameEdit = nullptr;
        break;
      default:
        break;
    }
  }

protected:
  void Dispose() override {
    // Gives back the reference taken in the constructor.
    TRefObject::Free(Data);
    Data = nullptr;
    TEventHandler::Dispose();
  }
};

void TFrameFileListHelper_::RenameItem(int32_t Index) {
  TFileItemData* D = GetItems(Index);
  if (!D || D->IsUpEntry() || !D->Control || !ALLOCINPUTFIELD) return;
  TFrameControl* Host = nullptr;
  TRect R{};
  // Thumbnail cells and rows need different hosts. The edit becomes a child of the host, so R is
  // in the host's own coordinates.
  if (auto* Cell = dynamic_cast<TListViewItem*>(D->Control)) {
    if (auto* Slide = dynamic_cast<TFrameSlideItem*>(Cell->Content)) {
      Host = Slide;
      R = Slide->GetCaptionBounds();
    }
  } else if (auto* Row = dynamic_cast<TFrameFileListItem*>(D->Control)) {
    Host = Row;
    if (Row->NameLabel) {
      // The edit spans the name label's width but the full row height: a label at 24, 200 wide, in
      // a row 20 high gives {24, 0, 224, 20}.
      const int32_t L = Row->NameLabel->GetOrigin().X;
      R = TRect{L, 0, L + Row->NameLabel->Width, Row->Height};
    } else {
      R = TRect{0, 0, Row->Width, Row->Height};
    }
  }
  if (!Host) return;
  // One rename at a time: an edit still open is freed before the next is made.
  if (RenameEdit) RenameEdit->Free();
  TInputField* Edit = ALLOCINPUTFIELD(Host->AddFrame(), {}, false);
  Renaming = true;
  RenameEdit = Edit;
  Edit->SetBoundsRect(R);
  Edit->SetText(GetRenameEditText(D->FileName, D->IsFolder));
  Edit->SetName(u"renameedit");
  auto* Link = new TFileListRenameLink(this, D);
  Edit->GetTags()->Add(Link);
  Edit->GetEvents()->AddEx({CTRL_EVENT_KEY_AFTER, CTRL_EVENT_FOCUS, CTRL_EVENT_DESTROY}, Link);
  Edit->SetFocus();
}

// Return and Escape are marked handled on both key down and key press, so neither half travels on,
// but they act on the key down alone and the rename runs once.
void TFrameFileListHelper_::OnEditRenameKeyboard(TInputField* Edit, TKeyboardData* Key) {
  if (Key->Action != kPress && Key->Action != kDown) return;
  if (Key->Key == RenameKeyReturn) {
    Key->Handled = true;
    if (Key->Action == kDown) AfterRenameItem(Edit, true, true);
  } else if (Key->Key == RenameKeyEscape) {
    Key->Handled = true;
    if (Key->Action == kDown) AfterRenameItem(Edit, false, true);
  }
}

// AskOnRefusal is true for the keys and false on loss of focus. It decides both whether a refusal
// shows a message and whether the focus is dropped at the end. The result is true only if the file
// was really renamed.
bool TFrameFileListHelper_::AfterRenameItem(TInputField* Edit, bool Accept, bool AskOnRefusal) {
  auto* Link = Edit ? Edit->FindTag<TFileListRenameLink>() : nullptr;
  TFileItemData* D = Link ? Link->Data : nullptr;
  if (!D) return false;
  // Dropping the active child below can free the edit while this method still uses it.
  TRef<TFrameControl> Hold = HoldControl(Edit);
  const String Old = GetRenameEditText(D->FileName, D->IsFolder);
  bool Renamed = false;
  if (Accept) {
    const String Text = Edit->GetText();
    const String Refusal = GetRenameRefusal(Text);
    if (!Refusal.empty()) {
      // The file keeps its name; the edit shows it again.
      if (AskOnRefusal) {
        // The message box takes the focus; without this flag EventProc would end the rename while
        // the question is still up.
        Link->Asking = true;
        ShowFrameMessageBox(FindFormServices(this), Refusal, Lang(u"FilePanel", u"RenameCaption", u"Rename"),
                            {Lang(DIALOGLNGSECTION, u"BtnOK", u"OK")}, 0, GetDlgIcon(dit_Warning), 0);
        Link->Asking = false;
        Edit->SetText(Old);
        if (Edit->Parent) Edit->SetFocus();
        // Returning before the active child is dropped keeps the edit open for another try.
        return false;
      }
      Edit->SetText(Old);
    } else if (Text != Old) {
      const String NewPath = GetRenamedPath(D->FileName, Text, D->IsFolder);
      if (RenameFile(StripRenameDelimiter(D->FileName), NewPath)) {
        // Set after the rename on disk has succeeded, so a failure leaves the entry on its old
        // path. Folders get back the delimiter that GetRenamedPath dropped.
        D->FileName = D->IsFolder ? AddPathDelimiter(NewPath) : NewPath;
        Renamed = true;
      }
    }
  } else {
    Edit->SetText(Old);
  }
  // The edit's parent drops its active child, which takes the focus away
  // from the edit (and so ends the rename).
  if (AskOnRefusal && Edit->Parent) Edit->Parent->SetActiveChild(nullptr);
  return Renamed;
}
