#include "project/edit/KivLoadSave.h"

#include "project/model/ClipMasters.h"

#include <algorithm>

#include "app/core/KivProgram.h"
#include "app/core/KivUtils.h"
#include "app/core/LangTypes.h"
#include "base/BasicTypes.h"
#include "base/Random.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"
#include "project/edit/KivProject.h"
#include "project/edit/NewProject.h"
#include "project/edit/ProjectObjectUtilities.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"
#include "project/model/ClipMasters.h"
#include "project/model/MediaQueries.h"
#include "project/model/ObjectFilesScanner.h"
#include "project/model/ProjectFiles.h"
#include "slideshow/effects/EffectManager.h"

namespace {

// "<name>.kivtmp<n>": never the target itself (a target named like a
// temporary file would otherwise be deleted by the clean-up).
String KivSaveTempName(const String& FileName) {
  TRef<TRandomGenerator> R = TRef<TRandomGenerator>::Adopt(AllocRandomGenerator(true));
  for (;;) {
    const String Temp = ChangeFileExt(FileName, u".kivtmp" + IntToStr(R->Random(999)));
    if (!CompareFileNames(Temp, FileName)) return Temp;
  }
}

bool KivSaveFileHasData(const String& FileName) {
  TFileParams P;
  return GetFileInfo(FileName, P) && !P.IsFolder && P.Size > 0;
}

void KivSaveDeleteQuietly(const String& FileName) {
  try {
    if (FileExists(FileName)) FileDelete(FileName);
  } catch (const Exception&) {
  }
}

// "Slide" followed by a decimal number (case ignored): a slide section.
bool KivIsSlideSectionName(const String& Name) {
  if (Name.size() <= 5 || CompareString(Name.substr(0, 5), u"Slide", true) != 0) return false;
  for (size_t I = 5; I < Name.size(); ++I)
    if (Name[I] < u'0' || Name[I] > u'9') return false;
  return true;
}

// The slides' sections into Ini as [Slide1] .. [SlideN] in show order, in
// place of the slide sections the tree held (they may be stale: slides
// that moved keep the section they were read from, new slides own theirs).
void KivPutSlideSections(TIniFile* Ini, TSlides* Slides) {
  int32_t At = -1;
  for (int32_t I = Ini->GetCount() - 1; I >= 0; --I) {
    TIniItem* It = Ini->GetItem(I);
    if (!It->IsA(ic_Section) || !KivIsSlideSectionName(It->GetName())) continue;
    At = I;
    TIniItem* Gone = Ini->Delete(I);
    Gone->Free();
  }
  if (At < 0) {
    // Before [Effects] and [Times] when present, as the layout orders them.
    At = Ini->GetCount();
    for (const char16_t* Next : {u"Effects", u"Times"})
      if (TIniSection* S = Ini->FindSection(Next)) At = std::min(At, S->Index);
  }
  const int32_t N = Slides ? Slides->GetCount() : 0;
  for (int32_t K = 0; K < N; ++K) {
    TIniList* Store = Slides->GetItem(K)->GetStore();
    auto* Section = new TIniSection();
    if (Store) Section->AssignIniList(Store);
    Section->SetName(u"Slide" + IntToStr(K + 1));
    Ini->Insert(At + K, Section);
  }
}

// A file name the repair may touch: not empty and not a path variable.
bool KivRepairableName(const String& Name) { return !Name.empty() && Name[0] != u'%'; }

}  // namespace

bool SaveIniToFile(TIniFile* Ini, const String& FileName) {
  if (!Ini || FileName.empty()) return false;
  const String Temp = KivSaveTempName(FileName);
  bool Ok = false;
  try {
    KivSaveDeleteQuietly(Temp);
    // The rename replaces the old file in one step: it is never deleted
    // first, so a failed rename leaves it as it was. A read-only old file
    // is replaced as well (the folder, not the file, must be writable).
    if (Ini->SaveToFile(Temp) && KivSaveFileHasData(Temp)) Ok = RenameFile(Temp, FileName);
  } catch (const Exception&) {
    Ok = false;
  }
  KivSaveDeleteQuietly(Temp);
  return Ok;
}

void WriteProjectFilePath(TIniFile* Ini, const String& FileName) {
  if (Ini) Ini->WriteString(u"Main", u"ProjectFilePath", FileName);
}

void AddPathModifiers(TIniFile* Ini, const TByteString& StoreName) {
  if (!Ini) return;
  TPathModifiersList L;
  ReadPathModifiersList(L);
  TIniSection* S = Ini->GetSection(u"PathModifiers");
  for (int32_t I = 0; I < L.Count; ++I) {
    const TPathModifierItem& It = L.Items[size_t(I)];
    S->GetIdentNum(u"Env", I)->SetValue(It.Name);
    S->GetIdentNum(u"Path", I)->SetValue(It.Folder);
    S->GetIdentNum(u"Def", I)->SetBool(It.Flag);
  }
  S->GetIdent(u"Count")->SetInt(L.Count);
  const String Store = StoreName.ToString();
  String Paths;
  for (int32_t I = 0;; ++I) {
    TVirtFileSystem* V = GetVirtFileSystem(I);
    if (!V) break;
    if (CompareString(V->Root, Store, true) != 0) Paths += u"|" + V->Root;
  }
  if (!Store.empty()) Paths = u"|" + Store + Paths;
  if (!Paths.empty()) Paths.erase(0, 1);
  S->GetIdent(u"storepaths")->SetValue(Paths);
}

void FixProjectPaths(TIniFile* Ini) {
  if (!Ini) return;
  TIniSection* Main = Ini->FindSection(u"Main");
  TIniSection* Tracks = Ini->FindSection(u"Tracks");
  TIniObject* Music = nullptr;
  if (Main) {
    Music = FindMusicObject(Main);
    if (!Music) Music = new TIniObject(Main, u"Music", u"Music");
  }
  const String ProjectFile = Prog(TResumeProc())->CurrentProjectFile;
  TObjectFilesScanner Scanner(Tracks, nullptr, ProjectFile);
  const bool IsTemplate = TIniList::GetBool(Main, u"IsTemplate", false);
  auto Repair = [&](TIniList* List, const char16_t* Key) {
    TIniItem* Item = TIniList::FindIdent(List, Key);
    if (!Item) return;
    const String Name = Item->GetValue();
    if (KivRepairableName(Name)) Item->SetValue(BugCatcher(Name, ProjectFile, IsTemplate));
  };
  if (Main)
    for (const char16_t* Key : {u"opt_bfn", u"opt_iconfn1", u"opt_logo_fn"}) Repair(Main, Key);
  for (int32_t I = 0; I < TObjectList::GetCount(Ini->Sections); ++I) {
    TIniSection* S = Ini->Sections->GetItem(I);
    Repair(S, u"bfn");
    for (TIniObject* O = S->FindFirstObject(); O; O = TIniList::FindNextObject(O))
      if (CompareString(O->GetValue(), u"Root", true) == 0) {
        Scanner.BugCatcher(O, IsTemplate);
        break;
      }
  }
  if (Music) Scanner.BugCatcher(Music, IsTemplate);
}

void Save_ProjectTimes(TIniList* Section, TKivProject* Project) {
  if (!Section || !Project) return;
  Section->Clear();
  TSlides* Slides = Project->Slides;
  const int32_t N = Slides->GetCount();
  for (int32_t K = 1; K < N; ++K) Section->GetIdentNum(u"opt_synchpos", K)->SetInt(Slides->GetItem(K)->GetPosition());
  if (N > 0) {
    TSlide* Last = Slides->GetItem(N - 1);
    Section->GetIdentNum(u"opt_synchpos", N)->SetInt(Last->GetPosition() + Last->Time);
  }
  Section->GetIdent(u"opt_slidescount")->SetInt(N);
}

void Load_ProjectTimes(TIniList* Section, TKivProject* Project, bool Apply) {
  if (!Section || !Project) return;
  TSlides* Slides = Project->Slides;
  const int32_t N = std::min(TIniItem::ToInt(Section->FindIdent(u"opt_slidescount"), 0), Slides->GetCount());
  int32_t Previous = 0;
  for (int32_t K = 1; K <= N; ++K) {
    const int32_t End = TIniItem::ToInt(Section->FindIdentNum(u"opt_synchpos", K), 0);
    // A time before the previous one (a damaged file) gives an empty slide,
    // never a negative duration.
    if (Apply) Slides->GetItem(K - 1)->SetTimeEx(std::max(End - Previous, 0));
    Previous = std::max(End, Previous);
  }
}

void WriteBuildKeys(TIniFile* Ini, TKivProject* Project, TExecutableType Target) {
  if (!Ini || !Project) return;
  WriteRotationsToIni(Ini, Project);
  TIniSection* Main = Ini->GetSection(u"Main");
  if (Target == etMac) Main->SetString(u"opt_exefn", ChangeFileExt(Project->GetString(u"::opt_macfolder:"), u".exe"));
  // The executable name starts from the one just written for a Mac build.
  String Exe = Main->GetString(u"opt_exefn", String());
  const String Zip = Project->GetString(u"::opt_exezipfn:");
  if (Exe.empty() || !Zip.empty()) {
    if (!Zip.empty()) Exe = ChangeFileExt(ExtractFileName(Zip), u".exe");
    const String Scr = Project->GetString(u"::opt_scrfn:");
    if (!Scr.empty()) Exe = Scr;
    Main->SetString(u"opt_exefn", Exe);
  }
  String Caption = Project->GetString(u"::opt_scr_caption:");
  if (Caption.empty()) {
    if (Target == etPreview) {
      Caption = Project->GetString(u"::projectname:Project1");
    } else {
      Caption = ExtractFileName(Target == etMac ? Project->GetString(u"::opt_macfolder:") : Exe);
      if (Caption.empty()) Caption = ReadLng(u"Messages", u"DefaultProjectName", String());
      Caption = ChangeFileExt(Caption, String());
    }
  }
  Main->SetString(u"opt_scr_caption", Caption);
  TKivProgram* P = Prog(TResumeProc());
  Main->GetIdent(u"opt_newpausemode")->SetBool(P->NewPauseMode);
  String NavIni;
  if (Project->GetBool(u"::opt_fcp:1"))
    NavIni = P->VideoStylesFolder + u"/" + Project->GetString(u"::opt_nav_schema:Video style") + u".kv" + u"/" +
             u"NavBar.ini";
  Main->SetString(u"opt_nav_inifile", NavIni);
  TRef<TStringList> Fonts = MakeRef<TStringList>();
  FindAllFonts(Fonts.Get(), Project);
  Fonts->Sort();
  Main->GetIdent(u"FontNamesCount")->SetInt(Fonts->GetCount());
  for (int32_t I = 0; I < Fonts->GetCount(); ++I) Main->GetIdentNum(u"FontNames", I + 1)->SetValue(Fonts->GetString(I));
}

bool SaveProjectToIni(TIniFile* Ini, const String& FileName, const String& Mode, TExecutableType Target,
                      TKivProject* Project) {
  if (!Ini || !Project) return false;
  try {
    Ini->Assign(Project->Ini());
    KivPutSlideSections(Ini, Project->Slides);
    Ini->WriteString(u"Main", u"Platform", u"macOS");
    if (TIniSection* Old = Ini->FindSection(u"Times")) Ini->Delete(Old->Index)->Free();
    TIniSection* Times = Ini->GetSection(u"Times");
    Save_ProjectTimes(Times, Project);
    Times->GetIdent(u"opt_slidescount")->SetInt(Project->Slides->GetCount());
    for (int32_t I = 0; I < TObjectList::GetCount(Ini->Sections); ++I)
      RemoveMetaInfoFromSection(Ini->Sections->GetItem(I));
  } catch (const Exception&) {
    return false;
  }
  if (TIniSection* Recovery = Ini->FindSection(u"RecoveryData")) Ini->Delete(Recovery->Index)->Free();
  WriteProjectFilePath(Ini, FileName);
  if (Mode != u"Save") WriteBuildKeys(Ini, Project, Target);
  return true;
}

bool SaveProjectToFile(const String& FileName, const String& Mode, TExecutableType Target, TKivProject* Project,
                       const String& OverlapResourcePath) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  if (!SaveProjectToIni(Ini.Get(), FileName, Mode, Target, Project)) return false;
  if (!OverlapResourcePath.empty()) Ini->WriteString(u"Main", u"OverlapResourcePath", OverlapResourcePath);
  if (!SaveIniToFile(Ini.Get(), FileName)) return false;
  if (Project == CurProject()) InitPathModifiers(Project);
  return true;
}

bool GetKivProjectFromIni(TIniFile* Ini, TKivProject* Project) {
  if (!Ini || !Project) return false;
  // The slides are bound to sections of the tree about to be replaced.
  Project->Slides->Clear(true, false);
  Project->Ini()->Assign(Ini);
  Project->EffectManager->ClearCache();
  TIniFile* Tree = Project->Ini();
  if (!Tree->ReadBool(u"Main", u"globalversion", false)) {
    if (KivErrMessage) KivErrMessage(LngConst.Caption_Error, LngConst.Caption_Error);
    return true;
  }
  String Saved = Tree->ReadString(u"Main", u"ProjectFilePath", String());
  Project->SetSavedKivFn(Saved);
  for (char16_t& C : Saved)
    if (C == u'\\') C = u'/';
  Prog(TResumeProc())->ProjectBaseDir = Saved.empty() ? String() : ExtractFilePath(Saved, true);
  Project->UpdateEffManager();
  // A damaged count makes no more slides than the tree has sections.
  const int32_t N = std::min(Tree->ReadInteger(u"Times", u"opt_slidescount", 0), TObjectList::GetCount(Tree->Sections));
  // A slide whose section is missing gets an empty one, so that it can
  // hold what is written to it and is stored like the others.
  for (int32_t K = 1; K <= N; ++K) Project->Slides->Add()->SetStore(Tree->GetSectionNum(u"Slide", K));
  Load_ProjectTimes(Tree->FindSection(u"Times"), Project, true);
  FixProjectPaths(Tree);
  InitGlobalKivParams(Project);
  // Clip records no slide object plays any more go (a project without
  // [Tracks] is not given one). Masters are put right first: a clip whose
  // master went while other objects still play it keeps its record.
  const TGetProjSectionCallback Sections = [Project, Tree](const String& Name) -> TIniList* {
    return CompareString(Name, u"Tracks", true) == 0 ? Tree->FindSection(Name) : Project->GetProjSection(Name);
  };
  CorrectMasterVideoIniData(Sections);
  DeleteUnusedClips(Sections);
  return true;
}

TGetProjFiles* GetProjectFiles(TKivProject* Project, bool IncludeResources, bool ForBuild) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  (void)SaveProjectToIni(Ini.Get(), String(), u"Save", etSave, Project);
  auto* Files = new TGetProjFiles();
  Files->SetFilesForBuild(ForBuild);
  Files->UpdateList(IncludeResources, Ini.Get(), nullptr);
  return Files;
}
