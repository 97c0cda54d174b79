// The converter window's settings ("MainSettings.ini"), its actions and
// menus, the language and dark-mode switches and the keys it handles itself.
#include <algorithm>

#include "app/core/ProgramData.h"
#include "app/windows/ConverterWindow.h"
#include "app/windows/JXActions.h"
#include "app/presets/VideoPreset.h"
#include "app/windows/JXViewerPanel.h"
#include "app/windows/KivAboutFrame.h"
#include "app/windows/MainFrame.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "platform/forms/Launcher.h"
#include "platform/forms/Screen.h"
#include "platform/formservices/FormPlacement.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/lists/SplitterPanel.h"
#include "toolkit/menus/Action.h"
#include "toolkit/menus/ActionsList.h"
#include "toolkit/menus/ActionsSet.h"
#include "toolkit/menus/MainMenuActionsHelper.h"
#include "toolkit/services/FrameMessageBox.h"

namespace {

inline constexpr uint16_t KeyDelete = 46;
inline constexpr uint16_t KeySpace = 32;

String MainSettingsPath() { return AddPathDelimiter(Prog()->DataFolder) + u"MainSettings.ini"; }

}  // namespace

// Builds the action set, hangs the submenus below their parent actions and keeps the top and popup
// lists in members. FActions has to exist first, because every list is made from it by action ID.
void TMainFrame::InitMainMenu() {
  // The user's shortcuts come from the data folder, never from whatever
  // folder the process was started in.
  FActions = InitActions(AddPathDelimiter(Prog()->DataFolder) + SHORTCUTFILE);
  // OnMenuExec carries out a chosen action, while OnUpdateMenu sets the state it is shown with.
  FActions->SetCallbacks(MakeMethod<&TMainFrame::OnMenuExec>(this), MakeMethod<&TMainFrame::OnUpdateMenu>(this));
  TActionsSet* S = FActions;
  auto Sub = [&](int32_t ID, std::initializer_list<int32_t> IDs) {
    TActionsList* L = S->MakeActionsListI(IDs);
    S->GetAction(ID)->SetSubItems(L);
    L->Free();
  };
  Sub(actMacMenu, {actHelpAbout, -1, actHideApp, actHideOthers, actShowAll, -1, actFileExit});
  Sub(actFile, {actFileAdd, actFileInfo, actFileExtractAudio, actFileConvert});
  Sub(actSettings, {actLanguage, actDarkMode});
  Sub(actDarkMode, {actDarkModeOn, actDarkModeOff});
  // The submenu holds one action that stands for all languages: OnUpdateMenu sets its count,
  // OnMainMenuGetLangItem names each entry, and OnMenuExec passes the chosen index on to
  // DoSetLanguage.
  Sub(actLanguage, {actLanguageItems});
  Sub(actHelp, {actHelpWebsite, -1, actHelpAbout});
  TAction* Lang = S->GetAction(actLanguageItems);
  Lang->SubItemCaption = MakeMethod<&TMainFrame::OnMainMenuGetLangItem>(this);
  // The current language is marked as the chosen one of the list.
  Lang->Radio = true;
  FTopMenuList = S->MakeActionsListI({actMacMenu, actFile, actSettings, actHelp});
  FPopupList = S->MakeActionsListI({actPopupRemove, -1, actPopupExtractAudio, -1, actPopupInfo});
  if (FormServices) {
    FMenuHelper = new TMainMenuActionsHelper(FormServices);
    FMenuHelper->SetActionsList(FTopMenuList, false);
  }
}

void TMainFrame::OnMainMenuGetLangItem(String& Caption, TAction*, int32_t Sub, bool& Default) {
  TStringList* L = Prog()->Languages;
  // Without a language list, or with an index past its end, the name is empty instead of being
  // read out of range.
  const String Name = L && Sub < L->GetCount() ? L->GetString(Sub) : String();
  Caption = LanguageOwnName(Name);
  // The current language is the list's default item.
  Default = WideLowerCase(Name) == WideLowerCase(Prog()->GetLang());
}

// Refreshes one action at a time from the current settings, file list and selection. It does
// nothing before the list view exists, because the selection is read from it further down.
void TMainFrame::OnUpdateMenu(TRefObject*, TAction* A) {
  if (!A || !FListView) return;
  // Commands this platform cannot carry out are not offered (nor run by
  // their shortcuts).
  if (A->ID == actHideOthers || A->ID == actHelpWebsite) {
    // The website needs both an address and a way to open it, the same two conditions
    // DoShowWebsite tests before it acts.
    const bool CanDo = A->ID == actHideOthers ? ConverterPlatform.HideOtherApps != nullptr
                                              : !ProductWebsite.empty() && OpenWebPage != nullptr;
    A->Hidden = !CanDo;
    A->Disabled = !CanDo;
  }
  if (A->ID == actLanguageItems) {
    TStringList* L = Prog()->Languages;
    A->SubItemCount = L ? L->GetCount() : 0;
  }
  if (A->ID == actDarkModeOn || A->ID == actDarkModeOff) {
    // Dark mode counts as on when nothing is stored yet.
    const bool Dark = Prog()->Settings->ReadBool(u"Main", u"DarkMode", true);
    // With Dark false, the "on" action compares true with false and is unchecked, and the "off"
    // action compares false with false and is checked, so exactly one of the two carries the mark.
    A->Checked = (A->ID == actDarkModeOn) == Dark;
  }
  // Convert as the window's button offers it: not with an empty list.
  if (A->ID == actFileConvert) A->Disabled = !GetFiles() || GetFiles()->GetCount() == 0;
  const String Name = A->GetName();
  if (CompareString(Name, u"Menu_File_ExtractAudio", true) == 0 || CompareString(Name, u"Menu_File_Info", true) == 0) {
    const int32_t Focus = FListView->GetItemIndex();
    // The focused row must itself be selected, since OnMenuExec acts on the focused index. Focus
    // on an unselected row counts as 0 and three selected rows as 3; both disable the command, and
    // only a single selected, focused row enables it.
    const int32_t Selected = Focus >= 0 && FListView->GetSelected(Focus) ? SelectedCount() : 0;
    A->Disabled = Selected != 1;
  }
}

void TMainFrame::OnMenuExec(TRefObject*, TAction* A) {
  // IDs that sort before actHideApp are dropped here, so the order of the action constants matters
  // to this test.
  if (!A || A->ID < actHideApp) return;
  switch (A->ID) {
    case actHideApp:
      if (ConverterPlatform.HideApp) ConverterPlatform.HideApp();
      return;
    case actHideOthers:
      if (ConverterPlatform.HideOtherApps) ConverterPlatform.HideOtherApps();
      return;
    case actShowAll:
      if (ConverterPlatform.ShowAllApps) ConverterPlatform.ShowAllApps();
      return;
    case actFileAdd:
      DoAddNewFiles(A);
      return;
    case actFileInfo:
      // The File menu commands work on the focused row, whereas the popup ones look up the index
      // of FPopupFile when they run and so do not depend on the focus.
      DoShowFileInfo(FListView->GetItemIndex());
      return;
    case actFileExtractAudio:
      DoExtractAudio(FListView->GetItemIndex());
      return;
    case actPopupInfo:
      DoShowFileInfo(GetFiles()->IndexOf(FPopupFile));
      return;
    case actPopupExtractAudio:
      DoExtractAudio(GetFiles()->IndexOf(FPopupFile));
      return;
    case actHelpAbout:
      if (FormServices) ShowAboutWindow(FormServices);
      return;
    case actFileConvert:
      DoBtnConvert(A);
      return;
    case actHelpWebsite:
      DoShowWebsite();
      return;
    case actLanguageItems:
      // The index counts in the same language list that supplied the captions; DoSetLanguage
      // rejects one out of range.
      DoSetLanguage(A->SubItemIndex);
      return;
    case actDarkModeOn:
    case actDarkModeOff:
      DoSetDarkMode(A->ID == actDarkModeOn);
      return;
    case actFileExit:
      if (FormServices) FormServices->CloseForm(true);
      return;
    case actPopupRemove:
      DoDeleteSelectedFiles();
      return;
    default:
      return;
  }
}

// Switches the language and stores the choice at once. The new texts are loaded before
// LocalizeInterface runs, because the interface would otherwise be filled again from the old ones.
void TMainFrame::DoSetLanguage(int32_t Index) {
  TStringList* L = Prog()->Languages;
  if (!L || Index < 0 || Index >= L->GetCount()) return;
  const String Name = L->GetString(Index);
  Prog()->SetLang(Name);
  Prog()->LoadLanguageIni(Name);
  Prog()->Settings->WriteString(u"Options", u"CurrentLanguage", Name);
  (void)Prog()->SaveIniFile();
  // Before the window is initialised only the choice is loaded and stored; there is no interface
  // to translate yet.
  if (!FInitialised) return;
  LocalizeInterface();
  if (FMenuHelper) FMenuHelper->Update();
}

// The mode changes only through a restart, so the user is asked first and nothing is written
// before the answer.
void TMainFrame::DoSetDarkMode(bool Dark) {
  if (!FormServices) return;
  const int32_t Answer = ShowFrameMessageBox(
      FormServices, Lang(u"Messages", u"RestartRequired", String()), Prog()->ProductName(),
      {Lang(u"Common", u"BtnRestart", String()), Lang(u"Common", u"BtnContinue", String())}, 0,
      GetDlgIcon(dit_Question), 1);
  // Answer 0 is the first button, Restart. Any other answer leaves the stored mode and the running
  // window as they are.
  if (Answer != 0) return;
  Prog()->Settings->WriteBool(u"Main", u"DarkMode", Dark);
  (void)Prog()->SaveIniFile();
  SaveSettings();
  Prog()->RestartFlag = true;
  // The list comes back in the new instance.
  Prog()->RestartWithFiles = true;
  // Emptied first, so that the list holds just the files of this moment and no leftovers of an
  // earlier call.
  Prog()->RestartFiles.clear();
  TRef<TStringList> Files = MakeRef<TStringList>();
  GetFileList(Files.Get());
  for (int32_t I = 0; I < Files->GetCount(); ++I) Prog()->RestartFiles.push_back(Files->GetString(I));
  // Closing comes last, when the settings are saved and the restart flags and files are in place.
  FormServices->CloseForm(true);
}

void TMainFrame::DoShowWebsite() {
  if (ProductWebsite.empty() || !OpenWebPage) return;
  OpenWebPage(ProductWebsite);
}

// Restores the layout in a fixed order: window size, then the horizontal splitter, then the
// vertical one. The window stops listening to both splitters meanwhile, so its own moves do not
// come back as events, and listens again at the end.
void TMainFrame::LoadSettings() {
  FHSplitter->GetEvents()->Remove(CTRL_EVENT_AFTER_ORIGIN, this);
  FVSplitter->GetEvents()->Remove(CTRL_EVENT_AFTER_ORIGIN, this);
  const int32_t PreviewHeight = FMainSettings->ReadInteger(u"Main", u"PreviewHeight", IScale(240));
  // Read before the areas are laid out: laying them out notes the splitters.
  const int32_t PreviewWidth = FMainSettings->ReadInteger(u"Main", u"PreviewWidth", FVSplitter->GetOrigin().X);
  const String Placement = FMainSettings->ReadString(u"Main", u"MainFormSizePos", u"0,0,,,1");
  if (FormServices) {
    // The default size, and a stored one, as far as the screen has room.
    const TRect WA = MainWorkArea();
    // An empty work area means no limit is known and the full default is used. At scale 1, a work
    // area of 1280 by 720 reduces the default of 1400 by 960 to 1280 by 720.
    const int32_t DefW = IsRectEmpty(WA) ? IScale(1400) : std::min(IScale(1400), RectWidth(WA));
    const int32_t DefH = IsRectEmpty(WA) ? IScale(960) : std::min(IScale(960), RectHeight(WA));
    SetFormPlacementStr(FormServices, Placement, TRect{0, 0, 0, 0}, DefW, DefH);
  }
  // The preview height is measured up from the window's bottom edge, so it survives a change of
  // window height. With Height 900 and a stored 240 the splitter goes to 660, and saving gives 900
  // - 660 = 240 again. Height is read after the form has been placed.
  FHSplitter->SetOrigin(0, Height - PreviewHeight);
  HSplitterMove();
  // Only the X position is stored; Y is kept as it stands after the horizontal splitter has moved.
  FVSplitter->SetOrigin(PreviewWidth, FVSplitter->GetOrigin().Y);
  VSplitterMove();
  FHSplitter->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
  FVSplitter->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
  // The preset drop-down shows the one named here (the preset in effect
  // stays the one chosen at construction).
  const String PresetName = FMainSettings->ReadString(u"Main", u"PresetName", String());
  if (!PresetName.empty()) SetPreset(PresetName);
}

void TMainFrame::SaveSettings() {
  if (!FMainSettings) return;
  (void)SaveSettingsFile();
}

// Writes the current layout into the settings and returns whether the file was saved.
// FMainSettings must exist; SaveSettings checks that before calling.
bool TMainFrame::SaveSettingsFile() {
  // Without a preset in effect the name read stays.
  if (TKIVVideoPreset* Current = GetCurrentPreset()) FMainSettings->WriteString(u"Main", u"PresetName", Current->GetName());
  FMainSettings->WriteInteger(u"Main", u"PreviewHeight", Height - FHSplitter->GetOrigin().Y);
  FMainSettings->WriteInteger(u"Main", u"PreviewWidth", FVSplitter->GetOrigin().X);
  // A hidden form leaves the stored placement untouched.
  if (FormServices && FormServices->GetVisible())
    FMainSettings->WriteString(u"Main", u"MainFormSizePos", GetFormPlacementStr(FormServices, TRect{0, 0, 0, 0}));
  return FMainSettings->SaveToFile(MainSettingsPath());
}

// Handles keys the base class and earlier handlers have left over. Delete is tested before the
// shortcuts, so a shortcut bound to that key never gets it here, whatever the shift state.
void TMainFrame::DoKeyboardAfter(TKeyboardData* Data) {
  TFormComponent::DoKeyboardAfter(Data);
  if (!Data || Data->Handled) return;
  if (Data->Action == kDown) {
    if (Data->Key == KeyDelete) {
      DoDeleteSelectedFiles();
      Data->Handled = true;
    } else if (FActions && FActions->PerformShortcut(Data->Key, Data->Shift)) {
      Data->Handled = true;
    }
  } else if (Data->Action == kPress && Data->Key == KeySpace) {
    // The key counts as handled even when no viewer is ready to be paused.
    if (FViewerPanel && FViewerPanel->IsInited()) FViewerPanel->TogglePause();
    Data->Handled = true;
  }
}
