#include "slideshow/files/FilesCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "base/BasicTypes.h"
#include "base/Clock.h"
#include "base/DateTime.h"
#include "base/Exception.h"
#include "base/StrUtils.h"
#include "base/List.h"
#include "base/SysString.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/MemoryStream.h"
#include "files/virtual/PathModifiers.h"
#include "ini/IniFile.h"

namespace {

constexpr char16_t FilesCacheSection[] = u"main";
constexpr char16_t FilesCacheDateSuffix[] = u"_Date?";
constexpr char16_t FilesCacheAccessSuffix[] = u"_LastAccess?";
constexpr int32_t FilesCachePollMs = 500;
// How long after a hand-out (by any process) the size pass leaves the file.
constexpr double FilesCacheHandOutGraceDays = 10.0 / (24 * 60);

bool FilesCacheMustPack(char16_t C) {
  return C == u' ' || C == u'%' || C == u';' || C == u'=' || C == u'[' || C == u']';
}

int FilesCacheHexDigit(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return -1;
}

// The source file of a name: the part before the first "|".
String FilesCacheSourceFile(const String& Name) {
  const auto Bar = Name.find(u'|');
  return Bar == String::npos ? Name : Name.substr(0, Bar);
}

// The key of the index's "main" section named exactly Key. The INI layer
// matches names without regard to case, but "A.png" and "a.png" are two
// files with entries of their own.
TIniItem* FilesCacheExactKey(TIniFile* Index, const String& Key) {
  TIniSection* Sec = Index ? Index->FindSection(FilesCacheSection) : nullptr;
  if (!Sec || Key.empty()) return nullptr;
  TIniItem* First = Sec->FindIdent(Key);
  if (!First || First->GetName() == Key) return First;
  for (int32_t I = 0; I < Sec->Count; ++I) {
    TIniItem* It = Sec->Items[size_t(I)];
    if (It->IsIdent() && It->GetName() == Key) return It;
  }
  return nullptr;
}

String FilesCacheRead(TIniFile* Index, const String& Key) {
  return TIniItem::GetValue(FilesCacheExactKey(Index, Key));
}

void FilesCacheWrite(TIniFile* Index, const String& Key, const String& Value) {
  if (Key.empty()) return;
  TIniItem* It = FilesCacheExactKey(Index, Key);
  if (!It) {
    It = new TIniItem(StringToByteString(Key), TByteString());
    Index->GetSection(FilesCacheSection)->Add(It);
  }
  It->SetValue(Value);
}

// The kind of the entry at Path itself, links not followed; 0 when nothing
// is there.
mode_t FilesCacheEntryKind(const String& Path) {
  struct stat St {};
  if (lstat(StringToSysPath(Path).c_str(), &St) != 0) return 0;
  return St.st_mode & S_IFMT;
}

}  // namespace

String PackStrIdent(const String& S) {
  static constexpr char16_t Hex[] = u"0123456789ABCDEF";
  String R;
  R.reserve(S.size());
  for (char16_t C : S) {
    if (FilesCacheMustPack(C)) {
      R += u'%';
      R += Hex[(C >> 4) & 15];
      R += Hex[C & 15];
    } else {
      R += C;
    }
  }
  return R;
}

String UnpackStrIdent(const String& S) {
  String R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == u'%' && I + 2 < S.size()) {
      const int H = FilesCacheHexDigit(S[I + 1]), L = FilesCacheHexDigit(S[I + 2]);
      if (H >= 0 && L >= 0) {
        R += char16_t(H * 16 + L);
        I += 2;
        continue;
      }
    }
    R += S[I];
  }
  return R;
}

bool GetFileWriteDataTime(const String& Name, String& DateText) {
  TFileParams Params;
  if (!GetFileInfo(Name, Params) || Params.IsFolder) return false;
  DateText = SystemTimeToString(Params.LastWriteTime);
  return true;
}

bool IsOldCachedFile(const String& SystemTimeText) {
  TDateTime D;
  try {
    D = StringToSystemTime(SystemTimeText);
  } catch (const Exception&) {
    return true;  // an unreadable date: the copy can be made again
  }
  uint16_t Year = D.Year, Month = uint16_t(D.Month + 1);
  if (Month > 12) {
    Month = 1;
    ++Year;
  }
  return ExpiredDate(Year, Month, D.Day);
}

TFilesCache::TFilesCache(const String& Folder)
    : FFolder(Folder),
      FIndexFileName(Folder + u"/KivCache.ini"),
      FLockFileName(Folder + u"/LockedKivCache.plf") {}

void TFilesCache::Dispose() {
  Unlock();
  TRefObject::Free(FIndex);
  FIndex = nullptr;
  TRefObject::Dispose();
}

TMemoryStream* TFilesCache::Convert(const String&) { return nullptr; }

String TFilesCache::GetFile(const String& Name) {
  const String Real = FilePathModifier(Name);
  if (!FLocked && !Lock()) return {};
  if (!FindItem(Real)) AddItem(Real);
  return GetItem(Real);
}

bool TFilesCache::IsUsedInLastFiles(const String& Name) const {
  return std::binary_search(FHandedOut.begin(), FHandedOut.end(), Name);
}

String TFilesCache::NewCachedName(const String& Source, int32_t& Counter) const {
  String Base = ExtractFileName(FilesCacheSourceFile(Source));
  Base = ChangeFileExt(Base, u"");
  const String Stem = FFolder + u"/" + Base + FNameSuffix;
  // Anything at a name takes it, a dangling link too.
  for (;; ++Counter) {
    const String Candidate = Counter < 0 ? Stem + FCacheExt : Stem + IntToStr(Counter) + FCacheExt;
    if (FilesCacheEntryKind(Candidate) == 0) return Candidate;
  }
}

String TFilesCache::CachedFileOf(const String& IndexValue) const {
  const String Cached = UnpackStrIdent(IndexValue);
  const size_t N = FFolder.size();
  if (Cached.size() <= N + 1 || Cached.compare(0, N, FFolder) != 0 || Cached[N] != u'/') return {};
  const String Leaf = Cached.substr(N + 1);
  if (Leaf.find(u'/') != String::npos || Leaf == u"." || Leaf == u".." || Leaf.find(u'\0') != String::npos)
    return {};
  if (Cached == FIndexFileName || Cached == FLockFileName) return {};
  if (!FCacheExt.empty() && (Leaf.size() <= FCacheExt.size() || Leaf.compare(Leaf.size() - FCacheExt.size(), FCacheExt.size(), FCacheExt) != 0)) return {};
  return Cached;
}

bool TFilesCache::IsCachedFile(const String& Cached) { return !Cached.empty() && FilesCacheEntryKind(Cached) == S_IFREG; }

void TFilesCache::RemoveCachedFile(const String& Cached) {
  // A regular file or a link itself (unlinking never reaches a link's target).
  if (Cached.empty() || Cached == FIndexFileName || Cached == FLockFileName) return;
  const mode_t Kind = FilesCacheEntryKind(Cached);
  if (Kind == S_IFREG || Kind == S_IFLNK) FileDelete(Cached);
}

bool TFilesCache::FindItem(const String& Name) {
  if (!FIndex) return false;
  const String Value = FilesCacheRead(FIndex, PackStrIdent(Name));
  const String Cached = CachedFileOf(Value);
  if (!IsCachedFile(Cached)) {
    if (!Value.empty()) FModified = true;  // the entry goes at the next eviction
    return false;
  }
  String Now;
  const bool HaveDate = GetFileWriteDataTime(FilesCacheSourceFile(Name), Now);
  const String Stored =
      UnpackStrIdent(FilesCacheRead(FIndex, PackStrIdent(FilesCacheSourceFile(Name) + FilesCacheDateSuffix)));
  if (HaveDate && Now == Stored) return true;
  DeleteItem(Name);
  return false;
}

void TFilesCache::AddItem(const String& Name) {
  if (!FIndex) return;
  TRef<TMemoryStream> Data = TRef<TMemoryStream>::Adopt(Convert(Name));
  if (!Data) return;
  // The cached file is made new (never opened through a link or over a file
  // that appeared meanwhile); a name taken in between moves on to the next.
  String Target;
  TRef<TFileStream> Out;
  for (int32_t Counter = -1, Tries = 0;; ++Counter, ++Tries) {
    Target = NewCachedName(Name, Counter);
    try {
      Out = TRef<TFileStream>::Adopt(new TFileStream(Target, am_Write, dm_DenyWrite, om_CreateNew));
      break;
    } catch (const EFileOpenError&) {
      if (Tries >= 16) throw;
    }
  }
  Data->SetPosition(0);
  Out->Copy(Data.Get(), Data->GetSize());
  Out = nullptr;
  FilesCacheWrite(FIndex, PackStrIdent(Name), PackStrIdent(Target));
  String Date;
  (void)GetFileWriteDataTime(FilesCacheSourceFile(Name), Date);
  FilesCacheWrite(FIndex, PackStrIdent(FilesCacheSourceFile(Name) + FilesCacheDateSuffix), Date);
}

String TFilesCache::GetItem(const String& Name) {
  if (!FIndex) return {};
  const String Cached = CachedFileOf(FilesCacheRead(FIndex, PackStrIdent(Name)));
  if (!IsCachedFile(Cached)) return {};
  FilesCacheWrite(FIndex, PackStrIdent(Name + FilesCacheAccessSuffix), SystemTimeToString(NowSystemTime()));
  const auto At = std::lower_bound(FHandedOut.begin(), FHandedOut.end(), Cached);
  if (At == FHandedOut.end() || *At != Cached) FHandedOut.insert(At, Cached);
  return Cached;
}

void TFilesCache::DeleteItem(const String& Name) {
  if (!FIndex) return;
  RemoveCachedFile(CachedFileOf(FilesCacheRead(FIndex, PackStrIdent(Name))));
  FModified = true;
}

bool TFilesCache::TryTakeLockFile() {
  TFileStream* S = nullptr;
  try {
    S = new TFileStream(FLockFileName, am_ReadWrite, dm_DenyReadWrite, om_CreateNew);
  } catch (const EFileOpenError&) {
    return false;
  }
  // The file is created before it is locked: a process that deleted it in
  // between (taking it for a dead lock) leaves us holding a lock on a file
  // that no longer has the name. Only a lock on the named file counts.
  struct stat Held {}, Named {};
  if (fstat(S->GetHandle(), &Held) != 0 || stat(StringToSysPath(FLockFileName).c_str(), &Named) != 0 ||
      Held.st_ino != Named.st_ino || Held.st_dev != Named.st_dev) {
    S->Free();
    return false;
  }
  S->WriteAnsiString("lock");
  FLockStream = S;
  return true;
}

bool TFilesCache::Lock() {
  if (FLocked) return true;
  ForceCreateFolder(FFolder);
  const int64_t Waited0 = TimeGetTimeEx();
  for (;;) {
    // A lock file that nobody holds is left by a process that died: it is
    // deleted; a live one is refused by FileDelete.
    if (FilesCacheEntryKind(FLockFileName) != 0) FileDelete(FLockFileName);
    if (FilesCacheEntryKind(FLockFileName) == 0 && TryTakeLockFile()) break;
    if (TimeGetTimeEx() - Waited0 >= LockWaitMs) return false;
    Sleep(FilesCachePollMs);
  }
  FLocked = true;
  if (!FIndex) FIndex = new TIniFile();
  String Date;
  if (GetFileWriteDataTime(FIndexFileName, Date) && Date != FIndexDate) {
    if (!FIndex->LoadFromFile(FIndexFileName)) FIndex->Clear();
  }
  FHandedOut.clear();
  FModified = false;
  return true;
}

void TFilesCache::Unlock() {
  if (!FLocked) return;
  DeleteOldItems();
  if (FIndex && FIndex->SaveToFile(FIndexFileName)) (void)GetFileWriteDataTime(FIndexFileName, FIndexDate);
  TRefObject::Free(FLockStream);
  FLockStream = nullptr;
  FileDelete(FLockFileName);
  FLocked = false;
}

std::vector<String> TFilesCache::GetListOfOriginalFiles() {
  std::vector<String> R;
  TIniSection* Sec = FIndex ? FIndex->FindSection(FilesCacheSection) : nullptr;
  if (!Sec) return R;
  for (int32_t I = 0; I < Sec->Count; ++I) {
    TIniItem* It = Sec->Items[size_t(I)];
    if (!It->IsIdent()) continue;
    const String Key = UnpackStrIdent(It->GetName());
    if (Key.empty() || Key.back() == u'?') continue;
    R.push_back(Key);
  }
  return R;
}

void TFilesCache::DeleteOldItems() {
  if (!FIndex) return;
  TList Listing;
  ReadFolderEx(FFolder, u"*" + FCacheExt, &Listing);
  struct TEntry {
    String Name;
    int64_t Size;
  };
  std::vector<TEntry> Files;
  int64_t Total = 0;
  for (int32_t I = 0; I < Listing.GetCount(); ++I) {
    auto* Info = static_cast<TFileInfo*>(Listing.GetItems(I));
    if (!Info->Params.IsFolder) {
      Files.push_back({Info->Params.Name, Info->Params.Size});
      Total += Info->Params.Size;
    }
    Info->Free();
  }
  const std::vector<String> Sources = GetListOfOriginalFiles();

  if (Total > FSoftLimit) {
    for (const String& Src : Sources) {
      const String Access = FilesCacheRead(FIndex, PackStrIdent(Src + FilesCacheAccessSuffix));
      if (Access.empty() || !IsOldCachedFile(Access)) continue;
      const String Cached = CachedFileOf(FilesCacheRead(FIndex, PackStrIdent(Src)));
      if (Cached.empty() || IsUsedInLastFiles(Cached)) continue;
      RemoveCachedFile(Cached);
      FModified = true;
    }
    if (Total > FHardLimit) {
      // A file another process was handed a moment ago (its index entry
      // says so) may not have been opened yet: it stays as this process's
      // own hand-outs do.
      std::vector<String> Recent;
      const double Now = DateTimeToDayCount(NowSystemTime());
      for (const String& Src : Sources) {
        const String Access = FilesCacheRead(FIndex, PackStrIdent(Src + FilesCacheAccessSuffix));
        if (Access.empty()) continue;
        double When = 0;
        try {
          When = DateTimeToDayCount(StringToSystemTime(Access));
        } catch (const Exception&) {
          continue;
        }
        if (Now - When < FilesCacheHandOutGraceDays && When - Now < FilesCacheHandOutGraceDays)
          Recent.push_back(CachedFileOf(FilesCacheRead(FIndex, PackStrIdent(Src))));
      }
      for (size_t I = Files.size(); I-- > 0 && Total > FHardLimit;) {
        const String Full = FFolder + u"/" + Files[I].Name;
        if (IsUsedInLastFiles(Full) || std::find(Recent.begin(), Recent.end(), Full) != Recent.end()) continue;
        Total -= Files[I].Size;
        RemoveCachedFile(Full);
        FModified = true;
      }
    }
  }

  if (FModified && FIndex->FindSection(FilesCacheSection)) {
    for (const String& Src : Sources) {
      // An entry naming anything but a file of its own in the cache folder
      // goes as well.
      if (IsCachedFile(CachedFileOf(FilesCacheRead(FIndex, PackStrIdent(Src))))) continue;
      for (const String& Key : {Src, Src + FilesCacheAccessSuffix, Src + FilesCacheDateSuffix})
        if (TIniItem* It = FilesCacheExactKey(FIndex, PackStrIdent(Key))) {
          It->Remove();
          It->Free();
        }
    }
  }
}
