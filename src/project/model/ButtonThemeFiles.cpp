/*
 * Works out which button files a stored project needs. GetButtonsFiles2 gathers the theme names of
 * the slide and dialog sections through CollectThemes into one sorted list, turns each accepted
 * name into a folder path, and has AddFolderFiles append the plain files found there. A name that
 * is refused or has no folder brings in the default theme's folder instead. Output lists are
 * appended to, except in GetListOfButtonsThemes, which empties its list first.
 */
#include "project/model/ButtonThemeFiles.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/core/KivProgram.h"
#include "base/BasicTypes.h"
#include "base/List.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/Log.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"

namespace {

constexpr char16_t DefaultButtonTheme[] = u"aqua";

void ThemeCollectFromSection(TIniFile* Ini, const String& Name, TStringList* Themes) {
  if (TIniSection* S = Ini->FindSection(Name)) CollectThemes(S, Themes);
}

}  // namespace

bool IsSafeThemeName(const String& Theme) {
  // The ".." test looks for the pair anywhere, so "a..b" is refused as well as "..".
  return !Theme.empty() && Theme.find(u'/') == String::npos && Theme.find(u"..") == String::npos &&
         Theme.find(u'\0') == String::npos;
}

void GetListOfButtonsThemes(TStringList* List, const String& ButtonsFolder) {
  if (List->GetCount() > 0) List->Clear();
  TList Entries;
  ReadFolder(ButtonsFolder, &Entries);
  for (int32_t I = 0; I < Entries.GetCount(); ++I) {
    // The entries are raw pointers owned here, so each is freed after its name was used, also when
    // it is skipped.
    auto* Info = static_cast<TFileInfo*>(Entries.GetItems(I));
    if (Info->Params.IsFolder && Info->Params.Name != u"." && Info->Params.Name != u"..") List->Add(Info->Params.Name);
    Info->Free();
  }
}

void CollectThemes(TIniList* List, TStringList* Themes) {
  if (!List) return;
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (IsIniObjectType(O, u"KeyPoint")) continue;
    const String Theme = O->GetString(u"Theme", u"");
    // Themes must be sorted before this is called, because the Find below relies on that order;
    // GetButtonsFiles2 sets it on the empty list.
    CollectThemes(O, Themes);
    int32_t At = 0;
    if (!Theme.empty() && !Themes->Find(Theme, At)) Themes->Add(Theme);
  }
}

void AddFolderFiles(const String& Folder, TStringList* Files) {
  TList Entries;
  // A folder that can't be read is not an error: entries read before the exception are still added
  // and freed below.
  try {
    ReadFolderEx(Folder, u"*", &Entries);
  } catch (const std::exception&) {
  }
  for (int32_t I = 0; I < Entries.GetCount(); ++I) {
    auto* Info = static_cast<TFileInfo*>(Entries.GetItems(I));
    if (!Info->Params.IsFolder) Files->Add(Folder + u"/" + Info->Params.Name);
    Info->Free();
  }
}

void GetButtonsFiles2(TStringList* Files, TIniFile* Ini, const String& ButtonsFolder) {
  if (!Ini) return;
  TRef<TStringList> Themes = MakeRef<TStringList>();
  Themes->SetSorted(true);
  const int32_t Slides = Ini->ReadInteger(u"Times", u"opt_slidescount", 1);
  for (int32_t K = 1; K <= Slides; ++K) ThemeCollectFromSection(Ini, u"Slide" + IntToStr(K), Themes.Get());
  ThemeCollectFromSection(Ini, u"dialog_help", Themes.Get());
  ThemeCollectFromSection(Ini, u"dialog_startup", Themes.Get());
  const int32_t Dialogs = Ini->ReadInteger(u"Main", u"opt_customdialogscount", 0);
  for (int32_t K = 1; K <= Dialogs; ++K)
    ThemeCollectFromSection(Ini, u"dialog_" + IntToStr(K) + u"_", Themes.Get());
  // Without a theme name nothing is added, not even the default theme.
  if (Themes->GetCount() == 0) return;

  std::vector<String> Folders;
  bool Missing = false;
  for (int32_t I = 0; I < Themes->GetCount(); ++I) {
    const String Theme = Themes->GetString(I);
    if (!IsSafeThemeName(Theme)) {
      Missing = true;
      continue;
    }
    Folders.push_back(ButtonsFolder + u"/" + Theme);
    if (!FolderExists(Folders.back())) Missing = true;
  }
  const String Aqua = ButtonsFolder + u"/" + DefaultButtonTheme;
  // With themes "aqua" and "glass" and no "glass" folder, Missing is set but the aqua path is
  // already in Folders, so its files are not listed twice. The "glass" path stays in Folders and
  // is dropped by the check in the loop below.
  if (Missing && std::find(Folders.begin(), Folders.end(), Aqua) == Folders.end()) Folders.push_back(Aqua);
  for (const String& F : Folders)
    if (FolderExists(F)) AddFolderFiles(F, Files);
}

void GetButtonsFiles2(TStringList* Files, TIniFile* Ini) {
  GetButtonsFiles2(Files, Ini, Prog({})->ButtonsFolder);
}

void DumpButtonList(TStringList* List) {
  for (int32_t I = 0; I < List->GetCount(); ++I)
    StdDebugOut(u"List[" + IntToStr(I) + u"] = " + List->GetString(I));
  std::printf("List Total Count: %d\n", List->GetCount());
}
