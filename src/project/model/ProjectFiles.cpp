/*
 * Gathers the files a stored project refers to. UpdateList drives the run: it fills in empty
 * folders, sets Replacements, scans slides, dialogs, effects, main entries and button themes into
 * Files, and only then derives UniqueFiles and MissingFiles. The run also edits the project,
 * because Replace writes new values into its items.
 */
#include "project/model/ProjectFiles.h"

#include <unordered_set>

#include "app/core/KivProgram.h"
#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/virtual/PathModifiers.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "project/model/ButtonThemeFiles.h"
#include "project/model/MediaQueries.h"
#include "project/model/ObjectFilesScanner.h"
#include "project/model/ObjectUtilities.h"
#include "project/model/RenderQueries.h"

void AddUniqueStrings(TStringList* Dest, TStringList* Source) {
  // Dest is emptied before Source is read, so the two must be different lists.
  Dest->Clear();
  std::unordered_set<String> Seen;
  for (int32_t I = 0; I < Source->GetCount(); ++I) {
    const String S = Source->GetString(I);
    if (Seen.insert(S).second) Dest->Add(S);
  }
}

// "a.jpg|2" gives "a.jpg" and "|2"; without a bar Right is empty. Left is written before Text is
// read again, so they must not be the same string.
void SplitAtBar(String& Left, const String& Text, String& Right) {
  const auto Bar = Text.find(u'|');
  Left = Bar == String::npos ? Text : Text.substr(0, Bar);
  Right = Bar == String::npos ? String() : Text.substr(Bar);
}

String CutAtBar(const String& Text) {
  String L, R;
  SplitAtBar(L, Text, R);
  return L;
}

TGetProjFiles::TGetProjFiles()
    : Files(new TStringList()), UniqueFiles(new TStringList()), MissingFiles(new TStringList()) {}

void TGetProjFiles::Dispose() {
  TRefObject::Free(Files);
  TRefObject::Free(UniqueFiles);
  TRefObject::Free(MissingFiles);
  TRefObject::Dispose();
}

void TGetProjFiles::SetFilesForBuild(bool Value) {
  // Logged only when the flag goes from off to on. It must be set before UpdateList to affect that
  // scan.
  if (Value && !FFilesForBuild) Log->Str(u"TGetProjFiles.SetFilesForBuild(True)");
  FFilesForBuild = Value;
}

void TGetProjFiles::AddFile(const String& Name) {
  if (!Name.empty()) Files->Add(Name);
}

void TGetProjFiles::AddMusicObject(TIniObject* Object) {
  if (!Object) return;
  TObjectFilesScanner Scanner(nullptr, Replacements, ProjectFile);
  TStringList* Found = Scanner.GetFilesList(Object);
  for (int32_t I = 0; I < Found->GetCount(); ++I) AddFile(Found->GetString(I));
  Found->Free();
}

// Replacement entries are keyed by the old value: the first whose name equals the item's whole
// value, letter case aside, supplies the new data. A value "a.jpg|2" is therefore not matched by
// an entry named "a.jpg".
void TGetProjFiles::Replace(TIniItem* Item) {
  if (!Replacements || !Item) return;
  const String Key = Item->GetValue();
  for (int32_t I = 0; I < Replacements->Count; ++I) {
    TIniItem* R = Replacements->Items[size_t(I)];
    if (R->IsIdent() && CompareFold(R->GetName(), Key)) {
      Item->SetData(R->Data);
      return;
    }
  }
}

void TGetProjFiles::ScanSlide(TIniList* Slide, TIniList* Main, TIniList* Tracks) {
  if (!Slide || !Main) return;
  if (TIniItem* S = Slide->FindIdent(u"bstyle"); S && S->ToInt(0) == 2) {
    TIniItem* Bfn = Slide->FindIdent(u"bfn");
    String Value = TIniItem::GetValue(Bfn);
    const TIniItem* MainStyle = Main->FindIdent(u"opt_bstyle");
    // A background equal to the main one is dropped here, since UpdateList adds that one itself.
    // AddFile ignores the emptied name.
    if ((MainStyle ? MainStyle->ToInt(1) : 1) == 2 && Main->GetString(u"opt_bfn", u"") == Value) Value.clear();
    Replace(Bfn);
    AddFile(Value);
  }
  TObjectFilesScanner Scanner(Tracks, Replacements, ProjectFile);
  Scanner.GifAsAtlas = FFilesForBuild;
  Scanner.UseLoadFromDisk = FFilesForBuild;
  TStringList* Found = Scanner.GetFilesList(GetRootObjectInSlideSection(Slide));
  for (int32_t I = 0; I < Found->GetCount(); ++I) AddFile(Found->GetString(I));
  Found->Free();
}

void TGetProjFiles::UpdateList(bool IncludeResources, TIniFile* Ini, TIniFile* ReplaceIni) {
  if (!Ini) return;
  // Folders filled in here stay set, so a later call on the same object reuses them instead of
  // asking the program again.
  if (ButtonsFolder.empty() || VideoStylesFolder.empty() || ProjectFile.empty()) {
    TKivProgram* P = Prog({});
    if (ButtonsFolder.empty()) ButtonsFolder = P->ButtonsFolder;
    if (VideoStylesFolder.empty()) VideoStylesFolder = P->VideoStylesFolder;
    if (ProjectFile.empty()) ProjectFile = P->CurrentProjectFile;
  }
  // Borrowed from ReplaceIni and valid only during this call; the last line resets it so that no
  // pointer into that file remains.
  Replacements = ReplaceIni ? ReplaceIni->FindSection(u"Files") : nullptr;
  Files->Clear();
  MissingFiles->Clear();

  TIniSection* Main = Ini->FindSection(u"Main");
  TIniSection* Tracks = Ini->FindSection(u"Tracks");
  // A project without a stored count is taken to have one slide.
  const int32_t Slides = Ini->ReadInteger(u"Times", u"opt_slidescount", 1);
  for (int32_t K = 1; K <= Slides; ++K) ScanSlide(Ini->FindSection(u"Slide" + IntToStr(K)), Main, Tracks);
  const int32_t Dialogs = Ini->ReadInteger(u"Main", u"opt_customdialogscount", 0);
  for (int32_t K = 1; K <= Dialogs; ++K)
    ScanSlide(Ini->FindSection(u"dialog_" + IntToStr(K) + u"_"), Main, Tracks);

  if (IncludeResources) {
    TRef<TStringList> Res = TRef<TStringList>::Adopt(FindEffectsResources(Ini, Replacements, FFilesForBuild));
    for (int32_t I = 0; I < Res->GetCount(); ++I) AddFile(Res->GetString(I));
  }
  if (Main) {
    AddMusicObject(FindMusicObject(Main));
    auto AddMainFile = [&](const char16_t* Key) {
      TIniItem* I = Main->FindIdent(Key);
      // Replaced before it is read, so the list receives the new name.
      Replace(I);
      AddFile(TIniItem::GetValue(I));
    };
    const TIniItem* Style = Main->FindIdent(u"opt_bstyle");
    // A missing style counts as 1, as in ScanSlide. The two defaults must agree, or a background
    // dropped there would not be added here.
    if ((Style ? Style->ToInt(1) : 1) == 2) AddMainFile(u"opt_bfn");
    if (Main->GetBool(u"opt_useicon", false)) AddMainFile(u"opt_iconfn1");
    if (Main->GetBool(u"opt_logo", false)) AddMainFile(u"opt_logo_fn");
    if (Main->GetBool(u"opt_fcp", false)) {
      // The default schema gives "Video style.kv/NavBar.ini" below VideoStylesFolder. Names read
      // from that file are relative to the same folder, hence the prefix below.
      const String Folder =
          VideoStylesFolder + u"/" + Main->GetString(u"opt_nav_schema", u"Video style") + u".kv" + u"/";
      AddFile(Folder + u"NavBar.ini");
      if (IncludeResources) {
        TRef<TStringList> Nav = MakeRef<TStringList>();
        if (GetNavBarFiles(Folder + u"NavBar.ini", Nav.Get()))
          for (int32_t I = 0; I < Nav->GetCount(); ++I) AddFile(Folder + Nav->GetString(I));
      }
    }
  }
  // Works on Files directly rather than through AddFile, and has to come before the unique list is
  // built.
  if (IncludeResources) GetButtonsFiles2(Files, Ini, ButtonsFolder);

  AddUniqueStrings(UniqueFiles, Files);
  for (int32_t I = 0; I < UniqueFiles->GetCount(); ++I) {
    // Path variables are resolved only for the disk test; the stored name is what gets listed.
    // "a.jpg|1" and "a.jpg|2" are distinct entries, so a missing "a.jpg" is listed twice.
    const String Part = CutAtBar(UniqueFiles->GetString(I));
    if (!FileExists(FilePathModifier(Part))) MissingFiles->Add(Part);
  }
  Replacements = nullptr;
}
