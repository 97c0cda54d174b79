/*
 * Rewrites, copies or clears the files an effect refers to, and loads effects from single files or
 * packages. The free routines build a short-lived TResEffectHelper, give it the effect and its
 * manager, and pass one of its handlers to ScanEffectReferences; a handler that edits Path sets
 * Changed to have the new text stored. FFiles has two uses: the paths already seen while copying,
 * and the list of files to keep while clearing. TEffResourceManager walks the sections itself, and
 * FMode decides what its one handler does.
 */
#include "slideshow/effectfiles/EffectResources.h"

#include "app/core/FileTypes.h"
#include "app/core/ProgDummy.h"
#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/Exception.h"
#include "base/StringList.h"
#include "files/FileStream.h"
#include "files/FileUnzipper.h"
#include "files/FileUtils.h"
#include "files/TempFolders.h"
#include "files/virtual/FileLinker.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"
#include "project/convert/OpenKivProject.h"
#include "project/model/ObjectFilesScanner.h"
#include "slideshow/effectfiles/ResourceManager.h"
#include "slideshow/effectfiles/SafePaths.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectProp.h"

void (*BugCatchEffectResourcesHook)(TIniFile* Ini, const String& FileName) = nullptr;

namespace {

// Effect packages are small; these bound what one unpack may write.
constexpr int64_t PackageMaxEntry = int64_t(256) << 20;
// With 256 MiB for one entry, a package can hold four entries of full size before the 1 GiB total
// is reached.
constexpr int64_t PackageMaxTotal = int64_t(1) << 30;

// "img/a.png" counts as relative; "/img/a.png", "%store%/a.png" and an empty name do not.
bool IsRelativeReference(const String& Name) {
  const String N = FixPathDelimiter(Name);
  return !N.empty() && N[0] != u'/' && !HasPathVariable(N);
}

// A name relative to the store root ("Transitions/x/y.png"), or empty.
String RootRelative(const String& Name) {
  // Taking the variable off "%store%/Transitions/x/y.png" can leave a leading '/', which has to go
  // before the name is checked as a relative one.
  String N = FixPathDelimiter(RemoveFilePathEnvVar(FixPathDelimiter(Name)));
  while (!N.empty() && N.front() == u'/') N.erase(0, 1);
  String Safe;
  return MakeSafeRelativeName(N, Safe) ? Safe : String();
}

}  // namespace

// ---- TResEffectHelper ----

void TResEffectHelper::Dispose() {
  FManager.Reset();
  FVirtFS.Reset();
  FFiles.clear();
  TRefObject::Dispose();
}

// The store root comes from the manager, so the choice of file system is made again here.
void TResEffectHelper::SetEffManager(TKIVEffectManager* Manager) {
  FManager = TRef<TKIVEffectManager>::Share(Manager);
  AfterChangeStorePath();
}

void TResEffectHelper::SetPathToStore(const String& Path) {
  // The stored form ends in '/', so the same folder passed without it counts as a change and
  // merely repeats the choice of file system.
  if (Path == FStorePath) return;
  FStorePath = Path.empty() ? Path : AddPathDelimiter(FixPathDelimiter(Path));
  AfterChangeStorePath();
}

// Holds only until the next AfterChangeStorePath, which drops it, so it has to be called after the
// manager and the store path are set.
void TResEffectHelper::SetVirtualFilSystem(TVirtFileSystem* V) { FVirtFS = TRef<TVirtFileSystem>::Share(V); }

String TResEffectHelper::StoreRoot() const {
  if (!FManager) return String();
  // The trailing delimiter goes first; otherwise the folder part of "/data/Transitions/" would be
  // that folder again and not "/data".
  const String Store = RemovePathDelimiter(FixPathDelimiter(FManager->GetStoreFolder()));
  return Store.empty() ? Store : ExtractFilePath(Store, true);
}

void TResEffectHelper::AfterChangeStorePath() {
  // The system for FStorePath is tried first, then the one for the store root, then a private one.
  // With neither path known FVirtFS stays nil, and the handlers skip the steps that need it.
  FVirtFS.Reset();
  if (!FStorePath.empty() && FolderExists(FStorePath))
    FVirtFS = TRef<TVirtFileSystem>::Share(FindVirtSystem(FStorePath));
  const String Root = StoreRoot();
  if (!FVirtFS && !Root.empty()) {
    FVirtFS = TRef<TVirtFileSystem>::Share(FindVirtSystem(Root));
    // Without a chain member for the store, a private system over its root
    // keeps every write inside it.
    if (!FVirtFS) FVirtFS = MakeRef<TVirtFileSystem>(Root);
  }
}

String TResEffectHelper::StorePathForm(const String& Name) const {
  if (!FEffect || !FManager) return String();
  // The sub-folder is joined to the file name without a delimiter, so it has to bring its own:
  // "ab/" and "/home/pics/a.png" give "%store%/Transitions/ab/a.png".
  const String Sub = FManager->GetEffectSubFolder(FEffect->GetEffID());
  const String Short = UsableFileName(Name);
  if (Sub.empty() || Short.empty()) return String();
  return String(StoreEnvVar) + u"/" + CEffectsFolder + u"/" + Sub + Short;
}

void TResEffectHelper::ChangeRelative2Absolute(String& Path, bool& Changed) {
  if (IsRelativeReference(Path)) {
    // A store path that is empty or does not exist gives way to the manager's store folder. When
    // the join is refused, the reference stays as it was.
    String Base = FStorePath;
    if (Base.empty() || !FolderExists(Base)) Base = FManager ? FManager->GetStoreFolder() : String();
    String Joined;
    if (Base.empty() || !SafeJoinPath(Base, Path, Joined)) return;
    Path = Joined;
    Changed = true;
    return;
  }
  // An absolute path whose file is missing may still be found in another layer of the file system,
  // so it is made relative, looked up there and replaced by the real name.
  if (!HasPathVariable(Path) && !FileExistsEx(Path) && FVirtFS) {
    String Rel;
    if (!FVirtFS->ToRelative(FixPathDelimiter(Path), Rel)) return;
    const String Real = FVirtFS->GetRealFilename(Rel);
    if (Real.empty()) return;
    Path = Real;
    Changed = true;
  }
}

void TResEffectHelper::ChangeAbsolute2VirtualPath(String& Path, bool& Changed) {
  const String Target = StorePathForm(Path);
  if (Target.empty() || Target == Path) return;
  const String Store = FManager ? FManager->GetStoreFolder() : String();
  String Rel;
  // The reference changes only if it already points into the store or a file stands at the target,
  // which is why the copying has to come first. A reference whose copy failed keeps its old path.
  if ((!Store.empty() && IsPathInsideFolder(Store, FixPathDelimiter(Path), Rel) && !Rel.empty()) ||
      (FVirtFS && FVirtFS->IsStreamExists(RootRelative(Target), false))) {
    Path = Target;
    Changed = true;
  }
}

void TResEffectHelper::DuplicateResourceFile(String& Path, bool& /*Changed*/) {
  // The path is recorded even when there is no file system to copy into; a second reference to it
  // ends here.
  if (!FFiles.insert(Path).second || !FVirtFS) return;
  const String Target = StorePathForm(Path);
  if (Target.empty() || Target == Path) return;
  const String TargetRel = RootRelative(Target);
  const String TargetReal = FVirtFS->GetRealFilename(TargetRel);
  // Source and target being one file must stop here, because the target is cut to length zero
  // below and the content would be lost.
  if (TargetReal.empty() || CompareFileNames(TargetReal, FixPathDelimiter(FilePathModifier(Path)))) return;
  TRef<TStream> Source;
  if (HasPathVariable(Path)) {
    if (IsResourceExists(Path)) Source = TRef<TStream>::Adopt(ReadResourceStream(Path));
  } else if (FileExistsEx(Path)) {
    // A file that exists but cannot be opened is skipped like a missing one, and the scan goes on
    // to the next reference.
    try {
      Source = TRef<TStream>::Adopt(FileStreamReadFile(FilePathModifier(Path)));
    } catch (const Exception&) {
      return;
    }
  }
  if (!Source) return;
  // The target is opened only once a source is in hand, so an unreadable source does not leave an
  // empty file behind.
  TRef<TStream> Dest = TRef<TStream>::Adopt(FVirtFS->GetFileStream(TargetRel, true));
  if (!Dest) return;
  // Without this, the tail of a longer earlier copy would remain after the new content.
  Dest->SetSize(0);
  Dest->Assign(Source.Get());
}

void TResEffectHelper::AddVirtFileName(String& Path, bool& /*Changed*/) {
  const String P = FixPathDelimiter(Path);
  String Rel;
  // Names are recorded relative to the store root, the form ClearUnsedResource compares in: with
  // the store at "/data/Transitions/", "/data/Transitions/ab/p.png" becomes
  // "Transitions/ab/p.png".
  if (!FStorePath.empty() && IsPathInsideFolder(FStorePath, P, Rel) && !Rel.empty()) {
    FFiles.insert(String(CEffectsFolder) + u"/" + Rel);
    return;
  }
  const String Root = StoreRoot();
  if (!Root.empty() && IsPathInsideFolder(Root, P, Rel) && !Rel.empty()) {
    FFiles.insert(Rel);
    return;
  }
  // Reached by variable forms and by paths outside the root; a name that gives no valid relative
  // form is not recorded.
  Rel = RootRelative(P);
  if (!Rel.empty()) FFiles.insert(Rel);
}

// ---- routines ----

bool SetAbsolutePath(TEffectProp* Entry, const String& StoreFolder) {
  if (!Entry) return true;
  TRef<TResEffectHelper> H = MakeRef<TResEffectHelper>();
  H->FEffect = Entry;
  H->SetEffManager(Entry->FManager);
  // An empty StoreFolder equals the initial FStorePath, so nothing changes and relative names are
  // resolved against the manager's store folder.
  H->SetPathToStore(StoreFolder);
  ScanEffectReferences(Entry, true, false, [&](String& Path, bool& Changed) { H->ChangeRelative2Absolute(Path, Changed); });
  return true;
}

bool CopyResourceFile(TEffectProp* Entry) {
  if (!Entry) return true;
  TRef<TResEffectHelper> H = MakeRef<TResEffectHelper>();
  H->FEffect = Entry;
  H->SetEffManager(Entry->FManager);
  // The scan runs in prepared mode, where the handler sees copies of the paths: files are written,
  // but the effect's references stay unchanged.
  ScanEffectReferences(Entry, true, true, [&](String& Path, bool& Changed) { H->DuplicateResourceFile(Path, Changed); });
  return true;
}

bool SetEnVariablePath(TEffectProp* Entry) {
  if (!Entry) return true;
  TRef<TResEffectHelper> H = MakeRef<TResEffectHelper>();
  H->FEffect = Entry;
  H->SetEffManager(Entry->FManager);
  ScanEffectReferences(Entry, true, false,
                       [&](String& Path, bool& Changed) { H->ChangeAbsolute2VirtualPath(Path, Changed); });
  return true;
}

void ClearUnsedResource(TKIVEffectManager* Manager) {
  if (!Manager) return;
  TRef<TResEffectHelper> H = MakeRef<TResEffectHelper>();
  H->SetEffManager(Manager);
  // Set directly and not through SetPathToStore, since this pass needs the path only for comparing
  // names and looks up its own file system below.
  H->FStorePath = AddPathDelimiter(FixPathDelimiter(Manager->GetStoreFolder()));
  // An empty store folder leaves at most a lone '/', and going on would walk, and delete from, the
  // file system's root.
  if (H->FStorePath.size() <= 1) return;
  String UserStore = H->FStorePath + u"effectuser.ini";
  bool Ignored = false;
  H->AddVirtFileName(UserStore, Ignored);
  std::set<String> Ids;
  auto Record = [&](TEffectProp* E) {
    if (!E || !E->FIni) return;
    const String Id = E->GetEffID();
    // Effects that share an id are scanned once, at the first one met.
    if (!Ids.insert(Id).second) return;
    const String Sub = Manager->GetEffectSubFolder(Id);
    if (!Sub.empty()) H->FFiles.insert(String(CEffectsFolder) + u"/" + Sub + Id + u".effsrc");
    ScanEffectReferences(E, false, true, [&](String& Path, bool& Changed) { H->AddVirtFileName(Path, Changed); });
  };
  for (int32_t I = 0; I < Manager->GetCountEx(false); ++I) Record(Manager->GetEffect(I));
  // Slide effects count too, so a store file that only a slide refers to is kept.
  for (int32_t T = 0; T < Manager->FData->GetTracksCount(); ++T)
    for (int32_t S = 0; S < Manager->GetSlidesCount(T); ++S) Record(Manager->GetSlideEffect(T, S));
  const String Root = H->StoreRoot();
  TVirtFileSystem* System = FindVirtSystem(Root);
  if (!System) return;
  String StoreRel;
  if (!IsPathInsideFolder(Root, H->FStorePath, StoreRel)) return;
  // Tree entries are relative to the store, the recorded names to its root: "Transitions/" in
  // front of "ab/p.png" makes the two comparable.
  const String Prefix = StoreRel.empty() ? String() : StoreRel + u"/";
  for (const TPlainTreeEntry& E : ListPlainTree(H->FStorePath)) {
    if (E.IsFolder) continue;
    const String Rel = Prefix + E.Rel;
    if (IsKeptStoreFile(Rel) || H->FFiles.count(Rel)) continue;
    DeleteResourceEx(Rel, System);
  }
}

int32_t ReadFileEffectList(const String& Folder, TStringList* List, const String& Ext) {
  if (!List) return 0;
  const String Root = AddPathDelimiter(RemovePathDelimiter(FixPathDelimiter(Folder)));
  int32_t N = 0;
  for (const TPlainTreeEntry& E : ListPlainTree(Root)) {
    if (E.IsFolder) continue;
    String X = ExtractFileExt(E.Rel);
    // The dot is dropped because Ext is given without one; a file with no extension matches only
    // an empty Ext.
    if (!X.empty() && X[0] == u'.') X.erase(0, 1);
    if (!CompareFold(X, Ext)) continue;
    List->Add(Root + E.Rel);
    ++N;
  }
  return N;
}

TIniFile* OpenEffectFile(const String& FileName) {
  if (!FileExists(FileName)) return nullptr;
  // Whatever the opener throws from these two families ends as nil, so a caller cannot tell a
  // damaged file from a missing one.
  try {
    bool Newer = false, Converted = false;
    TProgDummy* Prog = GetProg();
    return OpenKivProjectFile(FileName, AddPathDelimiter(ProgramStartPath) + u"All/Buttons/",
                              Prog->Prog_VersionWithZero() + Prog->Prog_MinVersion(), true, Newer, Converted, false);
  } catch (const Exception&) {
  } catch (const std::exception&) {
  }
  return nullptr;
}

TIniFile* LoadEffectIni(const String& FileName) {
  String Ext = ExtractFileExt(FileName);
  if (!Ext.empty() && Ext[0] == u'.') Ext.erase(0, 1);
  const bool Package = CompareFold(Ext, PackedExt) || CompareFold(Ext, KivEffExt);
  if (!Package && !CompareFold(Ext, EffectExtList)) return nullptr;
  String Temp;
  String Chosen = FileName;
  TIniFile* Result = nullptr;
  try {
    if (Package) {
      // Checked before the temporary folder is made, so this early return has nothing to release.
      if (!FileExists(FileName)) return nullptr;
      Temp = AllocTempDir(true, false);
      TRef<TFileUnzipper> Unzipper = MakeRef<TFileUnzipper>();
      Unzipper->MaxEntrySize = PackageMaxEntry;
      Unzipper->MaxTotalSize = PackageMaxTotal;
      Unzipper->Unpack(FileName, Temp);
      TRef<TStringList> Found = MakeRef<TStringList>();
      // With several effect files in a package, the first one listed is taken; with none, the
      // empty name skips the opening below.
      Chosen = ReadFileEffectList(Temp, Found.Get(), EffectExtList) > 0 ? Found->GetString(0) : String();
    }
    if (!Chosen.empty() && FileExists(Chosen)) {
      Result = OpenEffectFile(Chosen);
      // The hook runs before the temporary folder is released, so files unpacked beside the effect
      // can still be reached.
      if (Result && BugCatchEffectResourcesHook) BugCatchEffectResourcesHook(Result, Chosen);
    }
  } catch (const Exception&) {
    // The exchange clears Result before the tree is freed, so the return below gives nil and not a
    // dead pointer.
    TRefObject::Free(std::exchange(Result, nullptr));
  } catch (const std::exception&) {
    TRefObject::Free(std::exchange(Result, nullptr));
  }
  // Reached after success and after a caught exception alike, so the unpacked files do not pile
  // up.
  if (!Temp.empty()) ReleaseTempDir(Temp);
  return Result;
}

// ---- TEffResourceManager ----

String TEffResourceManager::GenerateFileName(const String& Folder, const String& Name) {
  const String Dir = RemovePathDelimiter(FixPathDelimiter(Folder));
  String Candidate = Name;
  const String Ext = ExtractFileExt(Name);
  const String Base = Name.substr(0, Name.size() - Ext.size());
  // Only names given out in this run are compared, not the files already in Folder: "a.png" asked
  // for three times gives "a.png", "a_1.png" and "a_2.png".
  for (int32_t I = 1; FNames.count(Candidate); ++I) Candidate = Base + u"_" + IntToStr(I) + Ext;
  FNames.insert(Candidate);
  return Dir + u"/" + Candidate;
}

void TEffResourceManager::OnFindFile(String& Path, bool& Replace) {
  if (Path.empty() || !FFiles.insert(Path).second) return;
  // Counted before the name is checked, so a reference without a usable file name still makes
  // HasResource true.
  ++FCount;
  const String Short = UsableFileName(Path);
  if (Short.empty() || FFolder.empty()) return;
  // The name is used up even if the file is missing. Copying and repairing the same references in
  // the same order therefore arrive at the same names.
  const String Target = GenerateFileName(FFolder, Short);
  const bool Exists = FileExistsEx(Path);
  if (FMode == 1) {
    ForceCreateFolder(FFolder);
    if (Exists) CopyPlainFile(FilePathModifier(Path), Target);
  } else if (FMode == 2 && (FForce || !Exists)) {
    Path = Target;
    Replace = true;
  }
}

void TEffResourceManager::DoScanResource(TEffectProp* Entry) {
  if (!Entry) return;
  const int32_t N = Entry->GetSectionsCount();
  for (int32_t K = 0; K < N; ++K) {
    TIniList* Section = Entry->GetResource(K, true);
    if (!Section) continue;
    // Each section gets a new scanner, while FFiles and FNames last for the whole entry, so
    // duplicates are recognised across sections.
    TRef<TKivFileScanner> Scanner = MakeRef<TKivFileScanner>();
    Scanner->OnFindFile = [this](TKivFileScanner*, TIniList*, String& Path, bool& Replace, bool, bool) {
      OnFindFile(Path, Replace);
    };
    Scanner->ScanSection(Section, nullptr, false);
  }
}

int32_t TEffResourceManager::CopyResource(TEffectProp* Entry, const String& Folder) {
  FCount = 0;
  FMode = 1;
  FFolder = Folder;
  DoScanResource(Entry);
  // The sets are emptied so that the next run starts afresh; FCount stays, as it is the result.
  FFiles.clear();
  FNames.clear();
  return FCount;
}

bool TEffResourceManager::HasResource(TEffectProp* Entry) {
  FCount = 0;
  FMode = 0;
  // With no folder, the handler stops after counting, so nothing is copied or rewritten.
  FFolder.clear();
  DoScanResource(Entry);
  FFiles.clear();
  FNames.clear();
  return FCount > 0;
}

int32_t TEffResourceManager::RepairResource(TEffectProp* Entry, const String& Folder, bool Force) {
  FCount = 0;
  FMode = 2;
  FFolder = Folder;
  FForce = Force;
  DoScanResource(Entry);
  FFiles.clear();
  FNames.clear();
  return FCount;
}
