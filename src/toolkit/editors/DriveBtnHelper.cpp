/*
 * Fills the drive button's drop-down from the user-folder lists and keeps the button's caption in
 * step with the chosen entry. DoInitDriveList builds the entries, each carrying a TFolderMenuInfo.
 * User picks arrive through EventProc and programmatic ones through SetFolder, and both end in
 * DoAfterChangeDrive, which finds the entry by its caption. The helper listens to the button and
 * to every list it holds, and a list's change event rebuilds the whole drop-down.
 */
#include "toolkit/editors/DriveBtnHelper.h"

#include <cmath>
#include <utility>

#include "base/List.h"
#include "base/StringList.h"
#include "graphics/images/BitmapStore.h"
#include "platform/forms/UserFolders.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/lists/DialogTheme.h"

namespace {

constexpr const char16_t* DriveFolderKinds[3] = {u"drives", u"links", u"librarys"};

double DriveScale(TFrameControl* C) {
  TControlStyles* S = C ? C->GetControlStyles() : nullptr;
  return S ? S->ScaleX : 1.0;
}

String WithDelimiter(const String& P) { return !P.empty() && P.back() == u'/' ? P : P + u"/"; }

}  // namespace

void TFolderMenuInfo::Dispose() {
  FreeImage(Image);
  TRefObject::Dispose();
}

TDriveBtnHelper::TDriveBtnHelper(TFrameSpeedButton* AButton, TComboHelper* ACombo) : Button(AButton), Combo(ACombo) {
  Combo->OwnsObjects = true;
  Button->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  Button->Events->GetTags()->Add(this);  // GetEvents made the list
  DoInitDriveList();
}

void TDriveBtnHelper::ReleaseLists() {
  for (TUserFolderList* L : FLists) {
    // The subscription goes before the reference: a list that others still hold would otherwise
    // keep this helper as a listener.
    L->Events->Remove(1, this);
    L->Free();
  }
  FLists.clear();
}

void TDriveBtnHelper::Dispose() {
  ReleaseLists();
  TEventHandler::Dispose();
}

void TDriveBtnHelper::DoInitDriveList() {
  ReleaseLists();
  TStringList* Items = Combo->Items;
  // The entry objects are freed while the list still points to them; after Clear they could no
  // longer be reached.
  for (int32_t I = 0; I < Items->GetCount(); ++I) TRefObject::Free(Items->GetObject(I));
  Items->Clear();
  const int32_t Size = int32_t(std::trunc(CDEFICONIMAGE * DriveScale(Button)));
  for (const char16_t* Kind : DriveFolderKinds) {
    TUserFolderList* L = GETUSERFOLDERLIST ? GETUSERFOLDERLIST(Kind) : nullptr;
    if (!L) continue;
    FLists.push_back(L);
    L->Events->Add(1, this);
    // A divider goes in only between groups: with no drives and two links there is none. It
    // carries no TFolderMenuInfo, which is how the other methods know to pass over it.
    if (Items->GetCount() > 0 && L->GetCount() > 0) Items->Add(u"-");
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      TUserFolder* F = L->GetFolder(I);
      if (!F) continue;
      auto* Info = new TFolderMenuInfo;
      Info->Image = F->GetImage(Size);
      Info->Caption = F->GetName();
      Info->Path = F->GetPath();
      Items->AddEx(Info->Caption, Info);
    }
  }
  // ImageControl is nil until an entry has been shown, so a later rebuild leaves the current
  // selection alone.
  if (!ImageControl && Items->GetCount() > 0) DoAfterChangeDrive(Items->GetString(Items->GetCount() > 1 ? 1 : 0));
  Initialised = true;
}

void TDriveBtnHelper::DoAfterChangeDrive(const String& Caption) {
  TStringList* Items = Combo->Items;
  const int32_t Index = Items->IndexOf(Caption);
  auto* Info = Index >= 0 ? dynamic_cast<TFolderMenuInfo*>(Items->GetObject(Index)) : nullptr;
  if (!Info) return;
  TFrameCaption* Cap = Button->GetCaption();
  if (!ImageControl) {
    // The caption gets a reference of its own, because a rebuild frees the entry and its reference
    // while the caption goes on showing the image.
    if (Info->Image) TRefObject::AddRef(Info->Image);
    ImageControl = Cap->InsertImage(Info->Image, true);
    auto* Gap = new TFrameControl(Cap->AddFrame());
    Gap->SetSize(int32_t(std::trunc(CICONSPACE * DriveScale(Button))), 1);
  } else if (Info->Image) {
    TRefObject::AddRef(Info->Image);
    ImageControl->SetImage(Info->Image, true, ism_ResetTransformOnly);
  }
  FSelected = Info->Path;
  // The drive part of the path: the root on this platform.
  Cap->SetText(!Info->Path.empty() && Info->Path[0] == u'/' ? String(u"/") : String());
}

bool TDriveBtnHelper::SetFolder(const String& Path) {
  TStringList* Items = Combo->Items;
  int32_t Best = -1;
  size_t BestLen = 0;
  // The closing delimiter makes the prefix test respect whole folder names. For "/data/music" the
  // entries "/" and "/data" match but "/data/mu" does not, and "/data/" wins as the longest. Among
  // equal lengths the first entry stays.
  const String Target = WithDelimiter(Path);
  for (int32_t I = 0; I < Items->GetCount(); ++I) {
    auto* Info = dynamic_cast<TFolderMenuInfo*>(Items->GetObject(I));
    if (!Info) continue;
    const String P = WithDelimiter(Info->Path);
    if (Target.compare(0, P.size(), P) == 0 && (Best < 0 || P.size() > BestLen)) {
      Best = I;
      BestLen = P.size();
    }
  }
  if (Best < 0) return false;
  DoAfterChangeDrive(Items->GetString(Best));
  return true;
}

void TDriveBtnHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Sender == Button && EventID == CTRL_EVENT_CHANGE) {
    // A picked entry: its caption was written into the button's.
    const String Caption = Button->GetCaption()->GetText();
    const int32_t Index = Combo->Items->IndexOf(Caption);
    auto* Info = Index >= 0 ? dynamic_cast<TFolderMenuInfo*>(Combo->Items->GetObject(Index)) : nullptr;
    if (!Info) return;
    // Copied, so that the path handed to OnChangeFolder does not depend on an entry that a rebuild
    // would free.
    const String Path = Info->Path;
    DoAfterChangeDrive(Caption);
    if (OnChangeFolder) OnChangeFolder(this, Path);
    return;
  }
  if (EventID == 1) {
    for (TUserFolderList* L : FLists)
      if (Sender == L) {
        DoInitDriveList();
        // Must leave at once: DoInitDriveList has emptied and refilled FLists, so the loop's
        // iterators are no longer valid.
        return;
      }
  }
  TEventHandler::EventProc(Sender, EventID, Data);
}

TDriveBtnHelper* FindDriveBtnHelper(TFrameSpeedButton* Button) {
  // Reads Events directly instead of calling GetEvents, so a mere lookup does not create an event
  // list.
  if (!Button || !Button->Events || !Button->Events->Tags) return nullptr;
  TList* Tags = Button->Events->Tags;
  for (int32_t I = 0; I < Tags->GetCount(); ++I)
    if (auto* H = dynamic_cast<TDriveBtnHelper*>(Tags->GetItems(I))) return H;
  return nullptr;
}
