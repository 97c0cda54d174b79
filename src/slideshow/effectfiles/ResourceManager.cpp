/*
 * Maps source files to names in a resource folder and walks the file references of effects,
 * modifiers and projects to copy, rewrite or delete the files behind them. Passes over effects go
 * through ScanEffectReferences, which offers paths to a handler; passes over projects first
 * collect the references as distinct keys in variable form. In TKIVResourceManager FItems owns the
 * records, while FFiles finds them by source name and FCache by short cache name, so the three
 * have to change together. EnumEffectResource joins both halves: the manager names the copy, and
 * Mode says whether to count, copy or replace.
 */
#include "slideshow/effectfiles/ResourceManager.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/UTF8.h"
#include "files/FileCopy.h"
#include "files/FileUtils.h"
#include "files/virtual/FileLinker.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"
#include "project/model/ObjectFilesScanner.h"
#include "slideshow/effectfiles/SafePaths.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectProp.h"

namespace {

// An empty folder stays empty, so a name joined to it remains relative and does not start at the
// file system's root.
String WithSlash(const String& Folder) { return Folder.empty() ? Folder : AddPathDelimiter(FixPathDelimiter(Folder)); }

std::vector<String> SplitRoots(const String& Roots) {
  std::vector<String> Result;
  size_t Start = 0;
  // The last piece moves Start past the end, which stops the loop. "/a, /b,," gives "/a" and "/b":
  // blanks around a piece are trimmed and empty pieces dropped.
  while (Start <= Roots.size()) {
    size_t End = Roots.find(u',', Start);
    if (End == String::npos) End = Roots.size();
    String R = Roots.substr(Start, End - Start);
    while (!R.empty() && R.front() == u' ') R.erase(0, 1);
    while (!R.empty() && R.back() == u' ') R.pop_back();
    if (!R.empty()) Result.push_back(R);
    Start = End + 1;
  }
  return Result;
}

bool StartsWithFileName(const String& Name, const String& Prefix) {
  // This compares characters and not whole folders, so a folder prefix has to end in '/': "/res"
  // would also match "/results/a.png". An empty prefix matches nothing.
  return !Prefix.empty() && Name.size() >= Prefix.size() && CompareFileNames(Name.substr(0, Prefix.size()), Prefix);
}

int64_t FileSizeOf(const String& Path) {
  std::error_code Ec;
  const auto Size = std::filesystem::file_size(StringToSysPath(Path), Ec);
  // Two unreadable files both give -1 and would look equal in size, so callers also test for a
  // negative value.
  return Ec ? -1 : int64_t(Size);
}

void WalkList(TIniList* List, TIniList* Clips, const TResourceRefHandler& Handler) {
  if (!List) return;
  TRef<TKivFileScanner> Scanner = MakeRef<TKivFileScanner>();
  // The lambda keeps Handler by reference, which works because the scanner is used only within
  // this call.
  Scanner->OnFindFile = [&Handler](TKivFileScanner*, TIniList*, String& Path, bool& Replace, bool, bool) {
    Handler(Path, Replace);
  };
  Scanner->ScanSection(List, Clips, false);
}

// A list's own "bfn" when "bstyle" = 2 and the file exists.
void OfferBackground(TIniList* List, const TResourceRefHandler& Handler) {
  if (!List || TIniItem::ToInt(List->FindIdent(u"bstyle"), 0) != 2) return;
  TIniItem* Item = List->FindIdent(u"bfn");
  if (!Item) return;
  String Path = Item->GetValue();
  if (Path.empty() || !FileExistsEx(Path)) return;
  bool Replace = false;
  Handler(Path, Replace);
  // The item is written only on request, so a handler that just reads leaves the list untouched.
  if (Replace) Item->SetValue(Path);
}

// The references of a whole project that copies are taken for: those with a
// path variable, and absolute ones under one of Roots (as "%store%/" + the
// rest below that root). Each once, in walk order.
std::vector<String> CollectProjectReferences(TIniFile* Ini, const String& Roots) {
  std::vector<String> Result;
  std::set<String> Seen;
  if (!Ini) return Result;
  std::vector<String> RootList;
  for (const String& R : SplitRoots(Roots))
    if (!R.empty()) RootList.push_back(WithSlash(R));
  // The handler never asks for a replacement, so collecting leaves the project unchanged.
  const TResourceRefHandler Add = [&](String& Path, bool&) {
    const String P = FixPathDelimiter(Path);
    String Key;
    if (HasPathVariable(P)) {
      Key = P;
    } else {
      // The first root that holds the path wins: with "/data/" in the list,
      // "/data/Transitions/a.png" becomes "%store%/Transitions/a.png".
      for (const String& R : RootList) {
        String Rel;
        if (P.size() > R.size() && IsPathInsideFolder(R, P, Rel) && !Rel.empty()) {
          Key = String(StoreEnvVar) + u"/" + Rel;
          break;
        }
      }
    }
    // An absolute path under none of the roots has no key and is left out, so such files are
    // neither copied nor counted as referenced.
    if (!Key.empty() && Seen.insert(Key).second) Result.push_back(Key);
  };
  TIniList* Tracks = Ini->FindSection(u"Tracks");
  const int32_t N = TObjectList::GetCount(Ini->Sections);
  for (int32_t I = 0; I < N; ++I) {
    TIniSection* S = Ini->Sections->GetItem(I);
    OfferBackground(S, Add);
    WalkList(S, Tracks, Add);
  }
  return Result;
}

// Splits a variable-form reference into the sub-folder of a resource folder
// its variable maps to and the rest; false for an unknown variable.
bool SplitVariableReference(const String& Ref, String& Sub, String& Rest) {
  const String P = FixPathDelimiter(Ref);
  auto Try = [&](const char16_t* Var, const char16_t* Folder) {
    const String V = Var;
    if (P.size() < V.size() || !CompareFileNames(P.substr(0, V.size()), V)) return false;
    Rest = P.substr(V.size());
    while (!Rest.empty() && Rest.front() == u'/') Rest.erase(0, 1);
    Sub = Folder;
    return true;
  };
  // The first variable that fits decides, and the store variable maps to the folder itself:
  // "%store%/Transitions/a.png" gives an empty Sub and the rest "Transitions/a.png".
  return Try(StylesEnvVar, CStylesFolder) || Try(EffectsEnvVar, CEffectsFolder) || Try(StoreEnvVar, u"");
}

// The normal form references are compared in: the variable, '/', the rest.
String NormalReference(const String& Ref) {
  String Sub, Rest;
  if (!SplitVariableReference(Ref, Sub, Rest)) return FixPathDelimiter(Ref);
  String Safe;
  // A rest that is no valid relative name gives an empty result, which ClearResourceFiles leaves
  // out of its set.
  if (!MakeSafeRelativeName(Rest, Safe)) return String();
  const String P = FixPathDelimiter(Ref);
  // The search starts at 1 to pass the opening '%' and find the closing one: in "%store%//a.png"
  // that is index 6, and the result is "%store%/a.png".
  const size_t End = P.find(u'%', 1);
  return P.substr(0, End + 1) + u"/" + Safe;
}

}  // namespace

// ---- TKIVResourceManager ----

TKIVResourceManager::TKIVResourceManager(TResFolderCallBack FolderCallback)
    : FFolderCallback(std::move(FolderCallback)) {}

void TKIVResourceManager::Dispose() {
  Clear();
  TRefObject::Dispose();
}

void TKIVResourceManager::Clear() {
  // Both maps hold bare pointers to records owned by FItems, so they are emptied first. FEverAdded
  // is left alone, so a manager that was used and then cleared still saves its list.
  FFiles.clear();
  FCache.clear();
  FItems.clear();
}

void TKIVResourceManager::AddData(TResourceCacheData* Data) {
  // Takes over the caller's reference. SourceName and CacheName must be set by now, since the two
  // keys are made from them; a key already present moves to the new record.
  FItems.push_back(TRef<TResourceCacheData>::Adopt(Data));
  FFiles[Data->SourceName] = Data;
  const String Short = UsableFileName(Data->CacheName);
  if (!Short.empty()) FCache[Short] = Data;
}

TResourceCacheData* TKIVResourceManager::FindSource(const String& FileName) const {
  auto It = FFiles.find(FileName);
  return It == FFiles.end() ? nullptr : It->second;
}

bool TKIVResourceManager::AddResourceEx(String& CacheName, const String& FileName, bool& IsNew,
                                        const String& SubFolder) {
  IsNew = false;
  CacheName.clear();
  const String Short = UsableFileName(FileName);
  if (Short.empty()) return false;
  TResourceCacheData* Data = nullptr;
  String Name;
  // The short name is looked up before the source, so a file whose short name is already cached
  // shares that record whatever folder it comes from, and IsNew stays false.
  auto C = FCache.find(Short);
  if (C == FCache.end()) C = FCache.find(FileName);
  if (C != FCache.end()) {
    Data = C->second;
    Name = Short;
  } else if (TResourceCacheData* Found = FindSource(FileName)) {
    Data = Found;
    // A source registered under another name keeps it: "/in/a.png" inserted as "b.png" is given
    // out as "b.png" again.
    Name = UsableFileName(Found->CacheName);
    if (Name.empty()) Name = Short;
  } else {
    IsNew = true;
    Name = Short;
    Data = new TResourceCacheData();
    Data->SourceName = FileName;
    Data->SubFolder = SubFolder;
    // The bare name serves for now because AddData makes the cache key from it; the full path
    // replaces it below.
    Data->CacheName = Name;
    AddData(Data);
    FEverAdded = true;
  }
  // A sub-folder that starts from a path variable stands by itself; a plain one goes below the
  // manager's folder. "/res", "Transitions/ab" and "/pics/a.png" give "/res/Transitions/ab/a.png".
  const String Base = HasPathVariable(SubFolder) ? SubFolder : WithSlash(GetFolder()) + SubFolder;
  CacheName = WithSlash(Base) + Name;
  // This also applies to a record that was already known, so the sub-folder of the latest call
  // decides where its copy belongs.
  Data->CacheName = CacheName;
  return true;
}

bool TKIVResourceManager::AddResource(String& CacheName, const String& FileName, const String& SubFolder) {
  bool IsNew = false;
  return AddResourceEx(CacheName, FileName, IsNew, SubFolder);
}

bool TKIVResourceManager::InsertResource(const String& FileName, const String& CacheFileName,
                                         const String& SubFolder) {
  const String Short = UsableFileName(CacheFileName);
  // Unlike AddResourceEx, this never reuses a record: a known source or a short cache name already
  // taken is refused.
  if (Short.empty() || FindSource(FileName) || FCache.count(Short)) return false;
  auto* Data = new TResourceCacheData();
  Data->SourceName = FileName;
  Data->SubFolder = SubFolder;
  Data->CacheName = WithSlash(WithSlash(GetFolder()) + SubFolder) + Short;
  AddData(Data);
  FEverAdded = true;
  return true;
}

String TKIVResourceManager::GetResource(const String& Name) const {
  // The folder part of Name is ignored, so a cached file is found by its short name wherever it
  // lies.
  auto It = FCache.find(UsableFileName(Name));
  return It == FCache.end() ? String() : It->second->SourceName;
}

bool TKIVResourceManager::RemoveResource(const String& FileName) {
  TResourceCacheData* Data = FindSource(FileName);
  if (!Data) return false;
  auto C = FCache.find(UsableFileName(Data->CacheName));
  // The key may have moved to a later record with the same short name, and that record must stay
  // findable.
  if (C != FCache.end() && C->second == Data) FCache.erase(C);
  FFiles.erase(FileName);
  for (auto It = FItems.begin(); It != FItems.end(); ++It)
    if (It->Get() == Data) {
      // Erased last, as this may free the record that the two maps pointed to.
      FItems.erase(It);
      break;
    }
  return true;
}

bool TKIVResourceManager::IsFileInCacheFolder(const String& FileName) const {
  const String Folder = RemovePathDelimiter(FixPathDelimiter(GetFolder()));
  if (Folder.empty()) return false;
  String Path = ExtractFilePath(FixPathDelimiter(FileName), false);
  // Climbs one folder at a time: with "/res", the file "/res/a/b.png" goes from "/res/a" to "/res"
  // and matches, while "/results/b.png" gets shorter than the folder without a match.
  while (Path.size() >= Folder.size()) {
    if (CompareFileNames(Path, Folder)) return true;
    const String Up = ExtractFilePath(Path, false);
    // At the top the parent is no shorter than the path, and without this test the loop would not
    // end.
    if (Up.size() >= Path.size()) break;
    Path = Up;
  }
  return false;
}

void TKIVResourceManager::UpdateBackStore(const String& FromFolder, const String& ToFolder) {
  FBackFrom = AddPathDelimiter(FixPathDelimiter(FromFolder));
  FBackTo = AddPathDelimiter(FixPathDelimiter(ToFolder));
  // Only the folder part changes, so the keys in FCache stay valid: from "/tmp/p/" to "/docs/p/",
  // "/tmp/p/ab/x.png" becomes "/docs/p/ab/x.png".
  for (const auto& Data : FItems)
    if (StartsWithFileName(Data->CacheName, FBackFrom))
      Data->CacheName = FBackTo + Data->CacheName.substr(FBackFrom.size());
}

int32_t TKIVResourceManager::LoadFromFile(const String& FileName) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  // A failed load empties the manager as well, so no records of an earlier list remain.
  if (!FileExists(FileName) || !Ini->LoadFromFile(FileName)) {
    Clear();
    return 0;
  }
  // The folder of the list file becomes the limit for the plain paths read from it.
  return LoadResourceFromIni(Ini.Get(), ExtractFilePath(FixPathDelimiter(FileName), true));
}

int32_t TKIVResourceManager::LoadResourceFromIni(TIniList* Ini, const String& Inside) {
  Clear();
  if (!Ini) return 0;
  const String Folder = FixPathDelimiter(Ini->GetString(u"folder", String()));
  // Names inside the folder are kept in their plain form (the folder, '/',
  // the checked relative name): "." parts, doubled delimiters and the like
  // never reach the paths the copies are written to.
  const String Root = Inside.empty() ? String() : AddPathDelimiter(RemovePathDelimiter(FixPathDelimiter(Inside)));
  String Rel;
  // Without a limit the folder is taken as written. With one, a folder outside it, or equal to it,
  // is replaced by the limit itself.
  if (Inside.empty())
    FDefFolder = Folder;
  else if (IsPathInsideFolder(Inside, Folder, Rel) && !Rel.empty())
    FDefFolder = Root + Rel;
  else
    FDefFolder = RemovePathDelimiter(Root);
  int32_t Count = 0;
  for (TIniObject* O = Ini->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (!CompareFold(O->GetValue(), u"cache")) continue;
    const String Source = O->GetString(u"filename", String());
    String Cache = FixPathDelimiter(O->GetString(u"cachename", String()));
    if (Source.empty() || Cache.empty()) continue;
    // A plain cache path outside the limit drops the whole item; names with a path variable are
    // taken over unchanged.
    if (!Inside.empty() && !HasPathVariable(Cache)) {
      if (!IsPathInsideFolder(Inside, Cache, Rel) || Rel.empty()) continue;
      Cache = Root + Rel;
    }
    // The first item for a source wins; a second would take over its key in FFiles and leave the
    // first record unreachable by source.
    if (FindSource(Source)) continue;
    auto* Data = new TResourceCacheData();
    Data->SourceName = Source;
    Data->CacheName = Cache;
    AddData(Data);
    ++Count;
  }
  if (Count > 0) FEverAdded = true;
  return Count;
}

bool TKIVResourceManager::SaveToFile(const String& FileName) {
  // A manager that never held a resource reports success without writing a file.
  if (!FEverAdded) return true;
  String Ignored;
  // The list file is registered as a resource too, so it appears among the items it stores.
  AddResource(Ignored, FileName, String());
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  SaveResourceToIni(Ini.Get());
  return Ini->SaveToFile(FileName);
}

void TKIVResourceManager::SaveResourceToIni(TIniList* Ini) {
  if (!FEverAdded || !Ini) return;
  Ini->SetString(u"folder", GetFolder());
  int32_t N = 0;
  // Items are numbered from 0 in the order they were added. SubFolder is not stored, so records
  // read back have it empty.
  for (const auto& Data : FItems) {
    auto* O = new TIniObject(Ini, u"item" + IntToStr(N++), u"cache");
    O->SetString(u"filename", Data->SourceName);
    O->SetString(u"cachename", Data->CacheName);
  }
}

// ---- passes over effects ----

void ScanEffectReferences(TEffectProp* Entry, bool Create, bool Prepared, const TResourceRefHandler& Handler) {
  if (!Entry || !Entry->FIni) return;
  if (TIniItem::ToInt(Entry->FIni->FindIdent(u"bstyle"), 0) == 2) {
    TIniItem* Bfn = Entry->FIni->FindIdent(u"bfn");
    String Path = TIniItem::GetValue(Bfn);
    if (Bfn && !Path.empty() && FileExistsEx(Path)) {
      bool Replace = false;
      Handler(Path, Replace);
      // In prepared mode the background is offered as well, but an edit to it is dropped.
      if (Replace && !Prepared) Bfn->SetValue(Path);
    }
  }
  const int32_t N = Entry->GetSectionsCount();
  for (int32_t K = 0; K < N; ++K) {
    if (Prepared) {
      // The section handed out here is owned by this loop and released after the walk.
      TRef<TIniSection> Copy = TRef<TIniSection>::Adopt(Entry->GetEffectSection(K));
      if (!Copy) continue;
      // The handler works on a copy of the path and its wish to replace is discarded, so even a
      // handler that edits cannot change anything in this mode.
      const TResourceRefHandler ReadOnly = [&Handler](String& Path, bool& Replace) {
        String P = Path;
        bool R = false;
        Handler(P, R);
        Replace = false;
      };
      WalkList(Copy.Get(), nullptr, ReadOnly);
    } else {
      // Here the walk runs over the effect's own section, so replacements last; a nil section is
      // passed over by WalkList.
      WalkList(GetEffectSourceSection(Entry, K, Create), nullptr, Handler);
    }
  }
}

bool EnumEffectResource(TKIVResourceManager* Manager, TEffectProp* Entry, TEnumResourceMode Mode,
                        const String& SubFolder, int32_t* Count) {
  const String Folder = Manager ? Manager->GetFolder() : String();
  ScanEffectReferences(Entry, true, false, [&](String& Path, bool& Replace) {
    String CachePath;
    bool IsNew = false;
    if (Manager) {
      if (!Manager->AddResourceEx(CachePath, Path, IsNew, SubFolder)) return;
    } else {
      // Without a manager only existing files go on, and IsNew stays false, so Count does not
      // move.
      if (!FileExistsEx(Path)) return;
      CachePath = Path;
    }
    const String Real = GetRealFilename(Path);
    // Count is added to and not reset, so the caller has to set it first; a file met twice counts
    // once.
    if ((Mode & ResMode(ertCount)) && IsNew && Count) ++*Count;
    if ((Mode & ResMode(ertCopy)) && !CompareFileNames(Real, CachePath) && IsCopyableFile(Real)) {
      if (HasPathVariable(CachePath)) {
        const String Existing = GetRealFilename(CachePath);
        // Equal sizes count as an unchanged copy. An unreadable source gives -1, which might equal
        // a missing copy's -1, hence the separate test.
        if (!IsResourceExists(CachePath) || FileSizeOf(Existing) != FileSizeOf(Real) || FileSizeOf(Real) < 0) {
          DeleteResource(CachePath);
          DuplicateResource(Real, CachePath, nullptr);
        }
      } else {
        String Rel;
        // Copies land only inside the manager's resource folder.
        if (IsPathInsideFolder(Folder, CachePath, Rel) && !Rel.empty() &&
            (!IsPlainFile(CachePath) || FileSizeOf(CachePath) != FileSizeOf(Real) || FileSizeOf(Real) < 0))
          CopyPlainFile(Real, CachePath);
      }
    }
    // A reference that already leads to its copy is left alone, as is one whose real name still
    // begins with the store variable.
    if ((Mode & ResMode(ertReplace)) && !CompareFileNames(Real, CachePath) &&
        !StartsWithFileName(Real, StoreEnvVar)) {
      Path = CachePath;
      Replace = true;
    }
  });
  return false;
}

bool SimpleEnumEffect(TEffectProp* Entry, TEnumResourceMode Mode, const String& Folder) {
  // This manager lives only for the call, and no counter is passed on, so the count mode has no
  // effect here.
  TRef<TKIVResourceManager> Manager = MakeRef<TKIVResourceManager>();
  Manager->FDefFolder = Folder;
  return EnumEffectResource(Manager.Get(), Entry, Mode, String());
}

void SetRelativeResource(TEffectProp* Entry, const String& Folder, const String& Variable) {
  // An empty folder would turn into '/' and match every absolute path.
  if (Folder.empty()) return;
  const String F = AddPathDelimiter(FixPathDelimiter(Folder));
  ScanEffectReferences(Entry, true, false, [&](String& Path, bool& Replace) {
    const String P = FixPathDelimiter(Path);
    if (!StartsWithFileName(P, F)) return;
    // With Folder "/data" and Variable "%store%", "/data/Transitions/a.png" becomes
    // "%store%/Transitions/a.png".
    Path = Variable + u"/" + P.substr(F.size());
    Replace = true;
  });
}

void ExchangeResPath(TEffectProp* Entry, const String& Folder) {
  ScanEffectReferences(Entry, false, false, [&](String& Path, bool& Replace) {
    // Only references to missing files are pointed at Folder; whether the file exists there is not
    // checked.
    if (FileExistsEx(Path)) return;
    const String Short = UsableFileName(Path);
    if (Short.empty()) return;
    Path = RemovePathDelimiter(FixPathDelimiter(Folder)) + u"/" + Short;
    Replace = true;
  });
}

int32_t EnumModifResource(TIniList* List, TEnumResourceMode Mode, TKIVResourceManager* Manager,
                          const String& Folder) {
  if (!List || !Manager) return 0;
  int32_t Count = 0;
  auto Visit = [&](TIniList* Item) {
    TIniItem* Ref = nullptr;
    // The first item found is the one used: the background file when "bstyle" is 2, then
    // "ImageName", then "FileName". The later ones are not tried if its value turns out unusable.
    if (TIniItem::ToInt(Item->FindIdent(u"bstyle"), 0) == 2) Ref = Item->FindIdent(u"bfn");
    if (!Ref) Ref = Item->FindIdent(u"ImageName");
    if (!Ref) Ref = Item->FindIdent(u"FileName");
    if (!Ref) return;
    const String Path = FixPathDelimiter(Ref->GetValue());
    if (!HasPathVariable(Path) || !FileExistsEx(Path)) return;
    String Sub, Rest;
    String SubFolder = Folder;
    if (SplitVariableReference(Path, Sub, Rest)) {
      // The copy keeps its folder below the store: with an empty Folder,
      // "%store%/Transitions/ab/a.png" goes to "Transitions/ab". Style files get the styles folder
      // in front, and files named through the effects variable go straight into Folder.
      String Inner = ExtractFilePath(Rest, false);
      if (CompareFileNames(Sub, CStylesFolder)) Inner = String(CStylesFolder) + (Inner.empty() ? u"" : u"/" + Inner);
      else if (CompareFileNames(Sub, CEffectsFolder)) Inner.clear();
      String Safe;
      if (!Inner.empty() && MakeSafeRelativeName(Inner, Safe)) SubFolder = WithSlash(Folder) + Safe;
    }
    String CachePath;
    bool IsNew = false;
    if (!Manager->AddResourceEx(CachePath, Path, IsNew, SubFolder)) return;
    if ((Mode & ResMode(ertCount)) && IsNew) ++Count;
    if (Mode & ResMode(ertCopy)) {
      String Rel;
      // A file already in place is kept without comparing sizes, unlike in EnumEffectResource.
      if (!FileExists(CachePath) && IsPathInsideFolder(Manager->GetFolder(), CachePath, Rel) && !Rel.empty())
        CopyPlainFile(FilePathModifier(Path), CachePath);
    }
    if (Mode & ResMode(ertReplace)) Ref->SetValue(CachePath);
  };
  // The list itself may carry a reference, so it is visited before its "Image" objects.
  Visit(List);
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O))
    if (CompareFold(O->GetValue(), u"Image")) Visit(O);
  return Count;
}

// ---- whole projects ----

void SaveActualResource(const String& DestFolder, TIniFile* Ini, const String& Roots, const String& VirtFolder) {
  if (DestFolder.empty() || !Ini) return;
  TRef<TVirtFileSystem> Virt;
  if (!VirtFolder.empty() && FolderExists(VirtFolder)) {
    Virt = MakeRef<TVirtFileSystem>(VirtFolder);
    // This system serves for lookups alone; files it lacks can be found through the system of the
    // first root, chained behind it.
    Virt->ReadOnly = true;
    const std::vector<String> RootList = SplitRoots(Roots);
    if (!RootList.empty()) Virt->SetNextSystem(FindVirtSystem(WithSlash(RootList.front())));
  }
  for (const String& Ref : CollectProjectReferences(Ini, Roots)) {
    String Sub, Rest;
    if (!SplitVariableReference(Ref, Sub, Rest)) continue;
    String Target;
    // A reference whose rest leaves the destination is skipped.
    if (!SafeJoinPath(DestFolder, Sub.empty() ? Rest : Sub + u"/" + Rest, Target)) continue;
    String Source = FilePathModifier(Ref);
    // The direct path is tried first; only a missing file is looked up through the virtual
    // systems, where the name is needed without its variable.
    if (!FileExists(Source)) {
      const String Inner = RemoveFilePathEnvVar(FixPathDelimiter(Ref));
      Source = Virt ? Virt->GetRealFilename(Inner) : GetRealFilename(Ref);
    }
    // A file that is its own target is skipped, so it is never copied onto itself.
    if (Source.empty() || !FileExists(Source) || CompareFileNames(Source, Target)) continue;
    CopyPlainFile(Source, Target);
  }
}

void ClearResourceFiles(const String& Folder, TIniFile* Ini, const String& Roots) {
  if (!IsPlainFolder(Folder)) return;
  std::set<String> Referenced;
  for (const String& Ref : CollectProjectReferences(Ini, Roots)) {
    const String N = NormalReference(Ref);
    if (!N.empty()) Referenced.insert(N);
  }
  const String Store = String(StoreEnvVar) + u"/";
  const String Root = AddPathDelimiter(RemovePathDelimiter(FixPathDelimiter(Folder)));
  // A file can be named in two ways: "Transitions/ab/p.png" is in use if
  // "%store%/Transitions/ab/p.png" is referenced, or "ab/p.png" behind the effects variable.
  // Styles work the same way.
  auto IsReferenced = [&](const String& Rel) {
    if (Referenced.count(Store + Rel)) return true;
    auto Under = [&](const char16_t* Sub, const char16_t* Var) {
      const String S = String(Sub) + u"/";
      return Rel.size() > S.size() && CompareFileNames(Rel.substr(0, S.size()), S) &&
             Referenced.count(String(Var) + u"/" + Rel.substr(S.size()));
    };
    return Under(CEffectsFolder, EffectsEnvVar) || Under(CStylesFolder, StylesEnvVar);
  };
  for (const TPlainTreeEntry& E : ListPlainTree(Root)) {
    if (E.IsFolder) {
      DeleteEmptyFolder(Root + E.Rel);
      continue;
    }
    // The cache list is passed over here because it is removed by itself after the loop.
    if (CompareFileNames(E.Rel, CResourceCacheName) || IsKeptStoreFile(E.Rel) || IsReferenced(E.Rel)) continue;
    RemovePlainEntry(Root + E.Rel);
  }
  if (IsPlainFile(Root + CResourceCacheName)) RemovePlainEntry(Root + CResourceCacheName);
  DeleteEmptyFolder(RemovePathDelimiter(Root));
}

bool RepairResourcePath(const String& OldFile, const String& NewFile) {
  if (OldFile.empty() || NewFile.empty() || CompareFileNames(OldFile, NewFile)) return true;
  const String OldRes = ChangeFileExt(OldFile, u".resources");
  const String NewRes = ChangeFileExt(NewFile, u".resources");
  // "/d/a.kiv" owns "/d/a.resources". A resource folder already present under the new name is kept
  // and not copied over.
  if (!FolderExists(NewRes) && IsPlainFolder(OldRes)) CopyFolder(OldRes, NewRes, false, false, true);
  // The old folder goes only when the old project file is gone, as after a move; if both projects
  // exist, each keeps its own.
  if (!FileExists(OldFile) && IsPlainFolder(OldRes)) ForceDeleteFolder(OldRes);
  return true;
}

// ---- TResSaver ----

void TResSaver::SaveToIni(TIniList* Ini, TIniFile* ProjectIni, TKIVEffectManager* EffectManager,
                          TKIVResourceManager* Resources, const std::vector<String>& ExtraFiles) {
  if (!Ini) return;
  std::set<String> Written;
  int32_t N = 0;
  auto Write = [&](const String& Path, bool FirstPass) {
    // Written covers all three passes, so a path met among the effects is not repeated for a slide
    // or an extra file.
    if (Path.empty() || !Written.insert(Path).second) return;
    const TResourceCacheData* Data = Resources ? Resources->FindSource(Path) : nullptr;
    // References of store effects are written even without a record, the path then standing for
    // both names; slides and extra files need a record in Resources.
    if (!Data && !FirstPass) return;
    auto* O = new TIniObject(Ini, u"item" + IntToStr(N++), u"cache");
    O->SetString(u"filename", Data ? Data->SourceName : Path);
    O->SetString(u"cachename", Data ? Data->CacheName : Path);
  };
  if (EffectManager)
    for (int32_t I = 0; I < EffectManager->GetCountEx(false); ++I)
      ScanEffectReferences(EffectManager->GetEffect(I), false, false,
                           [&](String& Path, bool&) { Write(Path, true); });
  if (ProjectIni) {
    TIniList* Tracks = ProjectIni->FindSection(u"Tracks");
    // Slides are numbered from 1 and the first gap ends the walk: with Slide1, Slide2 and Slide4
    // present, Slide4 is not reached.
    for (int32_t S = 1;; ++S) {
      TIniSection* Slide = ProjectIni->FindSection(u"Slide" + IntToStr(S));
      if (!Slide) break;
      const TResourceRefHandler Add = [&](String& Path, bool&) { Write(Path, false); };
      OfferBackground(Slide, Add);
      WalkList(Slide, Tracks, Add);
    }
  }
  for (const String& F : ExtraFiles) Write(F, false);
}
