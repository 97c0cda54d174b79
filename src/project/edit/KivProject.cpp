/*
 * Keeps an open slideshow project together and answers its options, timing, sections and resource
 * folder from one INI tree. Option reads and writes pass through GetDataInt and SetDataInt, which
 * translate computed and shifted keys before the base store sees them. Undo changes come back
 * through OnUndoChange, which refreshes the selection, feeds the recovery copy and tells
 * listeners. The file name decides the resource folder, so saving under a new name can move or
 * copy resources and, for the current project, rebuilds the path variables. The current project is
 * a plain pointer that owns nothing; releasing that project clears it.
 */
#include "project/edit/KivProject.h"

#include <cmath>

#include "app/core/KivProgram.h"
#include "base/ByteStringList.h"
#include "base/CaseFolding.h"
#include "base/Events.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "files/FileCopy.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/TempFolders.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"
#include "project/edit/AbstractKivUndo.h"
#include "project/edit/KivRecoveryProject.h"
#include "project/edit/PrjEffectManagerData.h"
#include "project/edit/Slides.h"
#include "project/format/IniQueries.h"
#include "slideshow/effectfiles/ResourceManager.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectProp.h"

const char16_t* const CSlideEndActionVariants[4] = {u"", u"timer", u"pause", u"loop"};

namespace {

// Not owned: SetCurProject only swaps the pointer, and Dispose clears it so that it never outlives
// the project.
TKivProject* GCurProject = nullptr;

// The project events live from their first use to the end of the process.
TEvents* GProjectEvents = nullptr;

// Order matters: GetDataInt takes the first entry that fits and falls back to the last, so
// "Custom" has to stay at the end.
constexpr char16_t KivProjectAspectList[] = u"5-4,4-3,3-2,16-10,16-9,9-16,1-1,Custom";

// A program option, not a project one. When on, "virtdefduration" includes the transition time,
// while "DefDuration" is stored without it either way.
bool KivProjectShowFullDuration() { return Prog(TResumeProc())->GetBool(u":Main:sav_showfullslideduration:0"); }

// "a-b" with exactly two numbers whose ratio (0 for b = 0) is within
// 0.000001 of Ratio.
bool KivProjectAspectMatches(const String& Entry, double Ratio) {
  // "Custom" has no dash and therefore never matches. For 1920 by 1080 the ratio is 1.7777...,
  // which "16-9" meets; 1366 by 768 gives about 1.7786 and meets no entry.
  const size_t Dash = Entry.find(u'-');
  if (Dash == String::npos || Entry.find(u'-', Dash + 1) != String::npos) return false;
  const TByteString A = StringToByteString(Entry.substr(0, Dash));
  const TByteString B = StringToByteString(Entry.substr(Dash + 1));
  // NAN as the default tells text that is no number apart from a real 0.
  const double X = A.ToFloatDef(NAN), Y = B.ToFloatDef(NAN);
  if (std::isnan(X) || std::isnan(Y)) return false;
  const double R = Y == 0 ? 0.0 : X / Y;
  return std::fabs(R - Ratio) < 0.000001;
}

std::vector<String> KivProjectAspectEntries() {
  std::vector<String> R;
  String Cur;
  for (const char16_t C : String(KivProjectAspectList)) {
    if (C == u',') {
      R.push_back(Cur);
      Cur.clear();
    } else {
      Cur += C;
    }
  }
  // No comma follows the last entry, so it is added after the loop.
  R.push_back(Cur);
  return R;
}

void KivProjectRemoveMeta(TIniList* List, bool Top) {
  if (!List) return;
  // Counts down because Delete shifts the later items forward; going up would skip the item after
  // each removed one.
  for (int32_t I = List->GetCount() - 1; I >= 0; --I) {
    TIniItem* Item = List->GetItem(I);
    // Working data of the editor: "$..." at any depth, "undoid" at the top.
    // Only lists are descended into (text lines are unnamed plain items).
    const String Name = Item->GetName();
    if ((!Name.empty() && Name[0] == u'$') ||
        (Top && Item->IsIdent() && CompareString(Name, u"undoid", true) == 0)) {
      // Delete only takes the item out of the list and hands it back, so it is freed here.
      TRefObject::Free(List->Delete(I));
      continue;
    }
    if (Item->IsA(ic_List)) KivProjectRemoveMeta(static_cast<TIniList*>(Item), false);
  }
}

}  // namespace

// ---- the project ----

TKivProject::TKivProject() {
  IniFile = new TIniFile();
  Guid = GUID2Str(CreateGUID());
  Slides = new TSlides(this);
  // There is no previous undo yet, so this frees nothing; it gives Undo a value so that later
  // calls need no null check.
  TRefObject::Free(ReplaceUndo(new TDumbUndo()));
  EffectManager = new TKIVEffectManager(new TPrjEffectmanagerData(this));
  // The manager gets a function instead of a fixed path because the folder changes once the
  // project is saved under a name.
  ResourceManager = new TKIVResourceManager([this] { return GetProjectResourcePath(); });
}

void TKivProject::Dispose() {
  if (GCurProject == this) GCurProject = nullptr;
  UnlockProject();
  // The effect manager reads the slides through its data: it goes first.
  TRefObject::Free(std::exchange(EffectManager, nullptr));
  TRefObject::Free(std::exchange(Slides, nullptr));
  // ReplaceUndo also detaches the change callback, so the undo cannot call into the half-released
  // project while it is freed.
  TRefObject::Free(ReplaceUndo(nullptr));
  TRefObject::Free(std::exchange(IniFile, nullptr));
  TRefObject::Free(std::exchange(ResourceManager, nullptr));
  TIniOptionsStore::Dispose();
}

TAbstractKivUndo* TKivProject::ReplaceUndo(TAbstractKivUndo* NewUndo) {
  // Callers free whatever is returned, so answering the current undo here would make them destroy
  // the one still in use.
  if (NewUndo == Undo) return nullptr;
  TAbstractKivUndo* Old = Undo;
  if (Old) Old->OnChange = nullptr;
  Undo = NewUndo;
  if (Undo) Undo->OnChange = [this](TAbstractKivUndo* Sender, bool Changed) { OnUndoChange(Sender, Changed); };
  return Old;
}

void TKivProject::OnUndoChange(TAbstractKivUndo*, bool Changed) {
  // Selects the current slide again and sets the index anew, since the change may have altered the
  // slides under it.
  if (Slides->GetCount() > 0) {
    const int32_t I = Slides->GetItemIndex();
    if (TSlide* S = Slides->GetItem(I)) S->SetSelected(true);
    Slides->SetItemIndex(I, true);
  }
  if (Changed) ++ChangeCount;
  if (OnChange) OnChange(this, Changed);
  // Not forced: the recovery copy is written only when its save interval has passed, so frequent
  // undo changes stay cheap.
  if (RecoveryProject) RecoveryProject->SaveRecoveryProject(IniFile, false);
  if (!KeepCacheOnUndo) EffectManager->ClearCache();
  PerformProjectEvent(this, ProjectEventUndoChange, nullptr);
}

TByteString TKivProject::GetDataInt(const String& Section, const String& Key) {
  if (Section.empty()) return GetDataInt(u"Main", Key);
  if (Section == u"virt") {
    if (Key == u"virtdefduration")
      return IntToByteString(KivProjectShowFullDuration() ? GetFullDefaultTime() : GetDefaultTime());
    if (Key == u"screenmodevirt") {
      // Full screen is tested first and wins over the border option, whatever that one holds.
      if (GetInt(u"::opt_scr_full:1") == 1) return IntToByteString(0);
      return IntToByteString(GetInt(u"::opt_withoutborder:0") != 0 ? 2 : 1);
    }
    return TByteString();
  }
  TByteString V = TIniOptionsStore::GetDataInt(Section, Key);
  if (Key == u"AspectRatio") {
    const int32_t W = GetInt(u"::opt_scr_width:1920"), H = GetInt(u"::opt_scr_height:1080");
    const double Ratio = H == 0 ? 0.0 : double(W) / double(H);
    if (V.IsEmpty()) {
      String Found;
      // Found is set before the test, so a loop that ends without a match leaves the last entry,
      // "Custom".
      for (const String& E : KivProjectAspectEntries()) {
        Found = E;
        if (KivProjectAspectMatches(E, Ratio)) break;
      }
      return StringToByteString(Found);
    }
    const String S = V.ToString();
    // A stored preset holds only while it fits the output size: "4-3" at 1920 by 1080 is answered
    // as "Custom", and the stored value stays as it was.
    if (!CompareFold(S, u"Custom") && !KivProjectAspectMatches(S, Ratio)) return Data2ByteString("Custom");
    return V;
  }
  // Undoes the shift made by SetDataInt: a stored 3 is read as style 2. An empty value passes
  // through unchanged.
  if (Key == u"opt_bcolorStyle" && !V.IsEmpty()) return IntToByteString(V.ToIntDef(0) - 1);
  return V;
}

void TKivProject::SetDataInt(const String& Section, const String& Key, const TByteString& Value) {
  if (Section.empty()) {
    SetDataInt(u"Main", Key, Value);
    return;
  }
  if (Section == u"virt") {
    if (Key == u"virtdefduration") {
      int32_t V = Value.ToIntDef(0);
      // Zero, negative and non-numeric input is ignored and the old duration stays.
      if (V <= 0) return;
      if (KivProjectShowFullDuration()) {
        // The user typed the time including the transition: 7000 with a transition of 2000 stores
        // 5000. With 1000 typed the result would be -1000, and 2 is stored instead.
        V -= OPT_FX_TIME();
        if (V < 3) V = 2;
      }
      SetInt(u"::DefDuration:5000", V);
    } else if (Key == u"screenmodevirt") {
      switch (Value.ToIntDef(-1)) {
        case 0:
          // The border option is left alone, as it has no effect on the mode read back while full
          // screen is on.
          SetInt(u"::opt_scr_full:1", 1);
          break;
        case 1:
          SetInt(u"::opt_scr_full:1", 0);
          SetInt(u"::opt_withoutborder:0", 0);
          break;
        case 2:
          SetInt(u"::opt_scr_full:1", 0);
          SetInt(u"::opt_withoutborder:0", 1);
          break;
        default:
          break;
      }
    }
    // Nothing from "virt" reaches the base store under its own name; unknown keys are dropped.
    return;
  }
  // An empty style stays empty, so the option's default keeps applying.
  if (Key == u"opt_bcolorStyle" && !Value.IsEmpty()) {
    TIniOptionsStore::SetDataInt(Section, Key, IntToByteString(Value.ToIntDef(0) + 1));
    return;
  }
  TIniOptionsStore::SetDataInt(Section, Key, Value);
}

int32_t TKivProject::GetDefaultTime() { return GetInt(u"::DefDuration:5000"); }

int32_t TKivProject::GetFullDefaultTime() { return GetDefaultTime() + OPT_FX_TIME(); }

int32_t TKivProject::OPT_FX_TIME() { return EffectManager->GetTime(); }

bool TKivProject::OPT_FX_ENABLE() { return EffectManager->HasRandomEffects(); }

float TKivProject::OPT_SCR_RATIO() {
  const int32_t H = GetInt(u"::opt_scr_height:1080");
  if (H == 0) return 0.0f;
  return float(GetInt(u"::opt_scr_width:1920")) / float(H);
}

bool TKivProject::GetAspectSize(TSize& Size) {
  // Size is both input and output: it brings the size the caller last knew and leaves with the
  // current one.
  const int32_t W = GetInt(u"::opt_scr_width:1920"), H = GetInt(u"::opt_scr_height:1080");
  if (Size.cx == W && Size.cy == H) return false;
  Size.cx = W;
  Size.cy = H;
  return true;
}

int32_t TKivProject::TotalTime() {
  const int32_t N = Slides->GetCount();
  if (N == 0) return 0;
  TSlide* Last = Slides->GetItem(N - 1);
  // Added in 64 bits and capped at INT32_MAX, so a very long show cannot wrap to a negative time.
  return int32_t(std::min<int64_t>(int64_t(Last->GetPosition()) + Last->Time, INT32_MAX));
}

TStringList* TKivProject::ReadNavButtons(const String& Prefix, const String& CountKey) {
  auto* L = new TStringList();
  // A missing, zero or negative count gives an empty list, not a null one.
  const int32_t N = IniFile->ReadInteger(u"Main", CountKey, 0);
  for (int32_t I = 1; I <= N; ++I) L->Add(IniFile->ReadString(u"Main", Prefix + IntToStr(I), u""));
  return L;
}

void TKivProject::WriteNavButtons(const String& Prefix, const String& CountKey, TStringList* List) {
  // A null list writes a count of 0. Keys beyond the new count are not removed; ReadNavButtons
  // does not reach them because it goes by the count.
  const int32_t N = List ? List->GetCount() : 0;
  IniFile->WriteInteger(u"Main", CountKey, N);
  for (int32_t I = 0; I < N; ++I) IniFile->WriteString(u"Main", Prefix + IntToStr(I + 1), List->GetString(I));
}

int32_t TKivProject::ReadEnum(const String& Path, const char16_t* const* Names, int32_t High, bool IgnoreCase,
                              int32_t Default) {
  const String V = GetString(Path);
  // High is the last valid index, not the number of names: for CSlideEndActionVariants it is 3.
  for (int32_t I = 0; I <= High; ++I)
    if (IgnoreCase ? CompareFold(V, Names[I]) : V == Names[I]) return I;
  return Default;
}

TIniList* TKivProject::GetProjSection(const String& Name) {
  if (Name == u"Tracks") return VideoClips(false);
  // Needs at least one character after "slide", and the loop below accepts digits only. "Slide12"
  // gives N = 12 and so the list item 11, while "slide1a" gives nil.
  if (Name.size() > 5 && CompareFold(Name.substr(0, 5), u"slide")) {
    const String Digits = Name.substr(5);
    for (const char16_t C : Digits)
      if (C < u'0' || C > u'9') return nullptr;
    const int32_t N = StringToByteString(Digits).ToIntDef(0);
    if (TSlide* S = Slides->GetItem(N - 1)) return S->NewObjects();
  }
  return nullptr;
}

TIniObject* TKivProject::MusicObject() {
  TIniSection* Main = IniFile->GetSection(u"Main");
  if (TIniObject* M = FindIniObjectByType(Main, u"Music", nullptr)) return M;
  return new TIniObject(Main, u"Music", u"Music");
}

TIniSection* TKivProject::VideoClips(bool Notify) {
  TIniSection* S = IniFile->GetSection(u"Tracks");
  if (Notify) Undo->AddSection(u"Tracks");
  return S;
}

// ---- files and resources ----

String TKivProject::GetProjectResourcePath() {
  // With a name the path is derived anew on each call: "/a/show.kiv" gives "/a/show.resources".
  // Without one the first call creates the temporary folder and later calls return the same one,
  // so even a plain query can touch the disk.
  if (!FileName.empty()) {
    ResourcePath = ChangeFileExt(FileName, u".resources");
  } else if (ResourcePath.empty()) {
    ResourcePath = AllocTempDir(true, true);
    ForceCreateFolder(ResourcePath);
  }
  return ResourcePath;
}

void TKivProject::SetSavedKivFn(const String& Name) {
  if (!FileName.empty() && CompareFileNames(FileName, Name)) return;
  // Must be taken before FileName is set, because GetProjectResourcePath then overwrites
  // ResourcePath and the temporary folder would be lost. For a project that already had a name it
  // stays empty, and nothing is moved.
  const String Temp = FileName.empty() ? ResourcePath : String();
  FileName = Name;
  GetProjectResourcePath();
  if (GCurProject == this) InitPathModifiers(this);
  if (Temp.empty() || !FolderExists(Temp)) return;
  const String Old = RemovePathDelimiter(Temp), New = RemovePathDelimiter(ResourcePath);
  if (CompareFileNames(Old, New)) return;
  // Resources added before the first save move with the project; the
  // temporary folder goes only once its content arrived. An empty one makes
  // no folder beside the file.
  if (ReadFiles(nullptr, Old, u"*", nullptr) > 0) {
    // When the copy fails the temporary folder is kept, since it still holds the only complete set
    // of files.
    if (!CopyFolder(Old, New, true, true, true)) return;
    // Points the manager's entries from the old folder to the new one; this has to happen before
    // the old folder is removed.
    ResourceManager->UpdateBackStore(AddPathDelimiter(Old), AddPathDelimiter(New));
  }
  if (!ReleaseTempDir(Old)) ForceDeleteFolder(Old);
}

void TKivProject::SetNewKivFn(const String& Name) {
  if (Name == FileName) return;
  const String OldFn = FileName;
  SetSavedKivFn(Name);
  // A first save is complete here: SetSavedKivFn has already moved the temporary folder.
  if (OldFn.empty()) return;
  const String OldRes = ChangeFileExt(OldFn, u".resources");
  if (!FolderExists(OldRes)) return;
  if (!CompareFileNames(RemovePathDelimiter(OldRes), RemovePathDelimiter(ResourcePath)) &&
      ResourceManager->GetCount() > 0) {
    // A copy, not a move: the project file under the old name still relies on its own folder.
    CopyFolder(OldRes, ResourcePath, true, true, true);
    ResourceManager->UpdateBackStore(AddPathDelimiter(OldRes), AddPathDelimiter(ResourcePath));
  }
  const String Folder = AddPathDelimiter(ResourcePath);
  for (int32_t I = 0; I < EffectManager->GetCountEx(false); ++I)
    if (TEffectProp* E = EffectManager->GetEffect(I)) SetRelativeResource(E, Folder, StoreEnvVar);
}

void TKivProject::UpdateResourcesFolder() {
  for (int32_t I = 0; I < EffectManager->GetCountEx(false); ++I)
    if (TEffectProp* E = EffectManager->GetEffect(I))
      EnumEffectResource(ResourceManager, E, ResMode(ertCopy) | ResMode(ertReplace),
                         EffectManager->GetEffectSubFolder(E->GetEffID()));
}

// Differs from UpdateResourcesFolder in the target only: here it is spelled out under "%store%"
// instead of being asked from the effect manager.
void PrepareProjectEffectResource(TKivProject* Project) {
  TKIVEffectManager* M = Project->EffectManager;
  for (int32_t I = 0; I < M->GetCountEx(false); ++I)
    if (TEffectProp* E = M->GetEffect(I))
      EnumEffectResource(Project->ResourceManager, E, ResMode(ertCopy) | ResMode(ertReplace),
                         String(StoreEnvVar) + u"/" + u"Transitions" + u"/" + E->GetEffID());
}

String ProjectLockFileName(const String& FileName) {
  return ExtractFilePath(FileName, true) + u"." + ChangeFileExt(ExtractFileName(FileName), u".lock");
}

bool TKivProject::LockProject(const String& Name) {
  UnlockProject();
  FLockFileName = ProjectLockFileName(Name);
  // The lock is the open handle, not the file's existence: a lock file left by a process that
  // ended abnormally is simply opened again.
  auto* S = new TFileStream();
  try {
    // Exclusive and non-blocking: a second editor's open fails. The leading
    // dot hides the file.
    S->OpenFile(FLockFileName, am_ReadWrite, dm_DenyReadWrite, om_OpenAlways);
  } catch (const Exception&) {
    S->Free();
    return false;
  }
  FLockStream = S;
  return true;
}

void TKivProject::UnlockProject() {
  // The file is deleted only when this project holds the lock. After a failed LockProject the name
  // is set but the stream is null, so another editor's lock file is left in place.
  if (FLockStream) {
    TRefObject::Free(std::exchange(FLockStream, nullptr));
    try {
      FileDelete(FLockFileName);
    } catch (const Exception&) {
    }
  }
  FLockFileName.clear();
}

// ---- module ----

TEvents* ProjectEvents() {
  if (!GProjectEvents) GProjectEvents = static_cast<TEvents*>(KeepForProcessLife(new TEvents(nullptr, 16)));
  return GProjectEvents;
}

void PerformProjectEvent(TKivProject* Project, int32_t ID, TRefObject* Data) {
  // A null project is let through, so clearing the current project still reaches the listeners.
  if (Project && Project->SuppressEvents) return;
  ProjectEvents()->PerformEx(Project, ID, Data);
}

TKivProject* CurProject() { return GCurProject; }

TKivProject* SetCurProject(TKivProject* Project) {
  TKivProject* Prev = GCurProject;
  GCurProject = Project;
  // Done before the event, so listeners already resolve paths for the new project. With a null
  // project the previous path variables stay in force.
  if (Project) InitPathModifiers(Project);
  PerformProjectEvent(Project, ProjectEventCurrentChanged, Prev);
  return Prev;
}

String Index2DlgName(int32_t Index, bool Custom) {
  // Index counts from 0, the names from 1: index 0 gives "custom_dialog1" or "dialog_1_".
  return Custom ? u"custom_dialog" + IntToStr(Index + 1) : u"dialog_" + IntToStr(Index + 1) + u"_";
}

void RemoveMetaInfoFromSection(TIniList* Section) { KivProjectRemoveMeta(Section, true); }

void InitPathModifiers(TKivProject* Project) {
  TKivProgram* P = Prog(TResumeProc());
  // For a project never saved this creates its temporary resource folder. R ends with a delimiter,
  // so the subfolder names below are appended directly.
  const String R = AddPathDelimiter(Project->GetProjectResourcePath());
  const String Store = P->GetCustomStoreRoot();
  TPathModifiersList L;
  L.Add(StylesEnvVar, P->GetStylesRoot(), false);
  L.Add(StylesEnvVar, P->GetCustomStylesRoot(), true);
  L.Add(StylesEnvVar, AddPathDelimiter(Store) + u"Slide Styles" + u"/" + u"Mirror" + u"/", false);
  L.Add(StylesEnvVar, R + u"Slide Styles" + u"/", false);
  if (P->StylePacks)
    for (int32_t I = 0; I < P->StylePacks->GetCount(); ++I) {
      const String Pack = P->StylePacks->GetString(I);
      // Style packs that are empty or no longer on disk are left out of the search.
      if (!Pack.empty() && FolderExists(Pack)) L.Add(StylesEnvVar, Pack, false);
    }
  L.Add(EffectsEnvVar, P->GetEffectsRoot(), false);
  L.Add(EffectsEnvVar, P->GetEffectsCustomRoot(), true);
  L.Add(EffectsEnvVar, R + u"Transitions" + u"/", false);
  L.Add(StoreEnvVar, Store, true);
  L.Add(StoreEnvVar, R, false);
  SetPathModifiersList(L);
  // Joined with "|" only to be split again by CommaList; the project's own folder comes first,
  // then the store, then the program's resources.
  const String Roots = R + u"|" + Store + u"|" + P->Resources + u"/" + u"All" + u"/" + u"StylesAndTransitions";
  InitVirtFileSystem(CommaList(StringToByteString(Roots), '|'), 1);
  // "%effects%" resolves through the resource roots: made once they stand.
  ForceCreateFolder(FilePathModifier(EffectsEnvVar));
}
