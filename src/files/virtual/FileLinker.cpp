/*
 * Keeps one real file and its further names in step on disk. The constructor turns the given name
 * into a path inside Root, and InitLinks follows link files to RealName, loads Links and leaves
 * the list file open as a lock. Changes pass Prepare first, edit Links or RealName in memory and
 * then rely on SaveLinks to rewrite both the list and the link files. CloseList has to run before
 * the list file is deleted or created anew, which is why it precedes those steps, also in Dispose.
 */
#include "files/virtual/FileLinker.h"

#include <algorithm>
#include <set>

#include "base/CaseFolding.h"
#include "files/FileCopy.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"

namespace {

const String ItemKey = u"item";

String LinkFileOf(const String& Name) { return Name + CLinkFileExt; }

// Begins with Prefix under case folding.
bool StartsWithFold(const String& S, const String& Prefix) {
  return S.size() >= Prefix.size() && CompareFold(S.substr(0, Prefix.size()), Prefix);
}

// "item1" .. up to the first missing number, each value normalised and kept
// only when it is a safe relative name.
void ReadItems(TIniFile* Ini, std::vector<String>& Out) {
  for (int32_t I = 1;; ++I) {
    TIniItem* Item = Ini->FindIdentNum(ItemKey, I);
    if (!Item) break;
    String Rel;
    if (!MakeSafeRelativeName(Item->GetValue(), Rel)) continue;
    // Out may already hold a name on entry, because InitLinks can register one before it reads the
    // list, so the search drops that duplicate too.
    if (std::find(Out.begin(), Out.end(), Rel) == Out.end()) Out.push_back(Rel);
  }
}

// The "item1" value of a link file, empty when missing.
String ReadFirstItem(const String& LinkFile) {
  const TRef<TIniFile> Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromFile(LinkFile)) return {};
  return TIniItem::GetValue(Ini->FindIdentNum(ItemKey, 1));
}

}  // namespace

bool MakeSafeRelativeName(const String& Name, String& Rel) {
  const String N = FixPathDelimiter(Name);
  Rel.clear();
  if (N.empty() || N[0] == u'/') return false;
  size_t Start = 0;
  // Start may equal N.size(): a trailing '/' then yields one more empty part, which is skipped.
  // For "a\.\b//c/" the parts a, b and c are joined to "a/b/c", and the check after the loop puts
  // the final '/' back.
  while (Start <= N.size()) {
    size_t End = N.find(u'/', Start);
    if (End == String::npos) End = N.size();
    const String Part = N.substr(Start, End - Start);
    if (Part == u"..") return false;
    if (!Part.empty() && Part != u".") {
      if (!Rel.empty()) Rel += u'/';
      Rel += Part;
    }
    Start = End + 1;
  }
  if (Rel.empty()) return false;
  if (N.back() == u'/') Rel += u'/';
  return true;
}

TFileLinker::TFileLinker(const String& ARoot, const String& Name, bool AReadOnly) : ReadOnly(AReadOnly) {
  Root = AddPathDelimiter(FixPathDelimiter(ARoot));
  const String N = FixPathDelimiter(RemoveFilePathEnvVar(Name));
  String Rel;
  if (GetFileDriveLen(N) == 1) {
    if (N.size() > Root.size() && CompareFileNames(N.substr(0, Root.size()), Root))
      FValid = MakeSafeRelativeName(N.substr(Root.size()), Rel);
  } else {
    FValid = MakeSafeRelativeName(N, Rel);
  }
  FileName = FValid ? Root + Rel : N;
  if (FValid && FileExists(FileName)) RealName = FileName;
  Initialized = InitLinks();
}

void TFileLinker::Dispose() {
  // The count is taken before Links is emptied, as it decides about the deletion. InitLinks
  // creates a list file even for a real file that has no links, so one that stayed unused is
  // removed here.
  const size_t Count = Links.size();
  Links.clear();
  CloseList();
  if (Count == 0 && !ReadOnly && FValid && !RealName.empty() && FileExists(LinkFileOf(RealName)))
    FileDelete(LinkFileOf(RealName));
  TRefObject::Dispose();
}

void TFileLinker::CloseList() { TRefObject::Free(std::exchange(ListStream, nullptr)); }

String TFileLinker::Resolve(const String& Name, int32_t& Counter, bool& Ok) const {
  std::set<String> Visited;
  String N = Name;
  Ok = true;
  for (;;) {
    if (FileExists(N)) return N;
    // Counter counts the missing names. If a links to b, b links to c and only c exists, it ends
    // at 2; a direct link to an existing file ends at 1.
    ++Counter;
    if (!FileExists(LinkFileOf(N))) return N;
    const String Value = ReadFirstItem(LinkFileOf(N));
    if (Value.empty()) return N;
    String Rel;
    Visited.insert(N);
    if (!MakeSafeRelativeName(Value, Rel) || Visited.count(Root + Rel)) {
      Ok = false;
      return N;
    }
    N = Root + Rel;
  }
}

bool TFileLinker::InitLinks() {
  CloseList();
  if (!FValid) return false;
  if (RealName.empty()) {
    int32_t Counter = 0;
    bool Ok = true;
    const String Resolved = FixPathDelimiter(Resolve(FileName, Counter, Ok));
    if (!Ok) return false;
    RealName = Resolved;
    // A name reached through more than one missing name is a link to a link:
    // register it directly with the final real file.
    if (Counter > 1) {
      const String Rel = FileName.substr(Root.size());
      // The entry exists only in memory until SaveLinks runs, and it stands ahead of the names
      // read from the list below.
      if (std::find(Links.begin(), Links.end(), Rel) == Links.end()) Links.push_back(Rel);
    }
  }
  const String List = LinkFileOf(RealName);
  const TFileAccessMode Access = ReadOnly ? am_Read : am_ReadWrite;
  if (FileExists(List)) {
    ListStream = new TFileStream(List, Access, dm_DenyReadWrite, om_OpenExisting);
    const TRef<TIniFile> Ini = MakeRef<TIniFile>();
    // The list is read through the stream just opened, because a second open would run into its
    // own dm_DenyReadWrite.
    if (Ini->LoadFromStream(ListStream)) ReadItems(Ini.Get(), Links);
  } else if (!ReadOnly && FileExists(RealName)) {
    // Only a real file gets a list; a missing name leaves no trace.
    ForceCreateFolder(ExtractFilePath(List, false));
    ListStream = new TFileStream(List, Access, dm_DenyReadWrite, om_CreateAlways);
  }
  return true;
}

bool TFileLinker::Prepare() {
  if (ReadOnly) return false;
  if (!Initialized) Initialized = InitLinks();
  return Initialized;
}

String TFileLinker::GetRealName() const { return RealName.empty() ? FileName : RealName; }

String TFileLinker::GetItems(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? Links[size_t(Index)] : String();
}

bool TFileLinker::SaveLinks() {
  if (ReadOnly || !FValid || RealName.empty()) return true;
  CloseList();
  const TRef<TIniFile> Ini = MakeRef<TIniFile>();
  const String List = LinkFileOf(RealName);
  if (Links.empty()) {
    if (FileExists(List)) FileDelete(List);
  } else {
    ForceCreateFolder(ExtractFilePath(RealName, false));
    ListStream = new TFileStream(List, am_ReadWrite, dm_DenyReadWrite, om_CreateAlways);
    for (size_t I = 0; I < Links.size(); ++I)
      Ini->GetIdentNum(ItemKey, int32_t(I + 1))->SetValue(Links[I]);
    if (!Ini->SaveToStream(ListStream, true)) throw EFileWriteError(u"TFileLinker: cannot write " + List);
  }
  // The same INI object now serves the link files. For a real a.png with links b.png and c.png,
  // a.png.kivlnk holds item1=b.png and item2=c.png, while the files of b.png and c.png both hold
  // item1=a.png.
  Ini->Clear();
  // The link files name the real file only when it lies inside the root.
  if (RealName.size() > Root.size() && StartsWithFold(RealName, Root))
    Ini->GetIdentNum(ItemKey, 1)->SetValue(RealName.substr(Root.size()));
  for (const String& L : Links) {
    const String LinkFile = LinkFileOf(Root + L);
    ForceCreateFolder(ExtractFilePath(LinkFile, false));
    if (!Ini->SaveToFile(LinkFile)) throw EFileWriteError(u"TFileLinker: cannot write " + LinkFile);
  }
  return true;
}

// The caller has to clear the name beforehand, as CloneFileStream does: lookups try a real file
// before a link file, so a file already at Name would hide the new link.
bool TFileLinker::AddLink(const String& Name) {
  if (!Prepare()) return false;
  String N;
  if (!MakeSafeRelativeName(Name, N)) return false;
  if (std::find(Links.begin(), Links.end(), N) != Links.end()) return false;
  Links.push_back(N);
  SaveLinks();
  return true;
}

bool TFileLinker::RemoveLink(const String& Name) {
  if (!Prepare()) return false;
  String N;
  if (!MakeSafeRelativeName(Name, N)) return false;
  if (CompareFold(Root + N, RealName)) return DeleteRealFilename();
  const auto It = std::find(Links.begin(), Links.end(), N);
  return It != Links.end() && DeleteLink(int32_t(It - Links.begin()));
}

void TFileLinker::DeleteEmptyFoldersUp(const String& Folder) const {
  String F = RemovePathDelimiter(Folder);
  // For Root "r/" the folder "r" gives 1 + 1 > 2, which is false, so the climb ends below the
  // root. It also ends at the first folder that cannot be deleted.
  while (F.size() + 1 > Root.size() && StartsWithFold(F, Root)) {
    if (!DeleteEmptyFolder(F)) break;
    F = ExtractFilePath(F, false);
  }
}

bool TFileLinker::DeleteLink(int32_t Index) {
  if (!Prepare()) return false;
  if (Index < 0 || Index >= GetCount()) return false;
  const String P = Root + Links[size_t(Index)];
  if (FileExists(LinkFileOf(P))) {
    FileDelete(LinkFileOf(P));
    DeleteEmptyFoldersUp(ExtractFilePath(P, false));
  }
  Links.erase(Links.begin() + Index);
  if (!Links.empty()) {
    SaveLinks();
    return true;
  }
  if (FileExists(LinkFileOf(RealName))) {
    CloseList();
    FileDelete(LinkFileOf(RealName));
  }
  // A mirror copy exists only for its links.
  if (RealName.size() > Root.size() && StartsWithFold(RealName, Root)) {
    const String Rel = RealName.substr(Root.size());
    const size_t Slash = Rel.find(u'/');
    if (Slash != String::npos && CompareFold(Rel.substr(0, Slash), CMirrorFolder)) DeleteRealFilename();
  }
  return true;
}

bool TFileLinker::DeleteRealFilename() {
  if (!Prepare()) return false;
  CloseList();
  const String Old = RealName;
  if (!Links.empty()) {
    const String First = Root + Links.front();
    ForceCreateFolder(ExtractFilePath(First, false));
    // The copy comes before any deletion, so a failure here leaves the real file and Links as they
    // were.
    if (CopyFile(Old, First, true, true, true) != fcr_Ok) return false;
    Links.erase(Links.begin());
    RealName = First;
    // The former link file of First becomes its list file, or is deleted when no links are left.
    // With a.png and links b.png and c.png, b.png now holds the bytes, b.png.kivlnk lists c.png
    // and c.png.kivlnk names b.png.
    SaveLinks();
  }
  if (FileExists(Old)) FileDelete(Old);
  if (FileExists(LinkFileOf(Old))) FileDelete(LinkFileOf(Old));
  if (Old.size() > Root.size() && StartsWithFold(Old, Root)) DeleteEmptyFoldersUp(ExtractFilePath(Old, false));
  return true;
}

// On a read-only or uninitialised linker DeleteLink fails without shortening Links, so the loop
// has to stop at the first failure.
void TFileLinker::ClearAll() {
  while (GetCount() > 0)
    if (!DeleteLink(GetCount() - 1)) break;
}
