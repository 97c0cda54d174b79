#include "slideshow/files/FilesCache.h"

#include <sys/stat.h>

#include <algorithm>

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

String FilesCacheLower(const String& S) { return WideLowerCase(S); }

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
  return std::binary_search(FHandedOut.begin(), FHandedOut.end(), FilesCacheLower(Name));
}

String TFilesCache::NewCachedName(const String& Source) const {
  String Base = ExtractFileName(FilesCacheSourceFile(Source));
  Base = ChangeFileExt(Base, u"");
  const String Stem = FFolder + u"/" + Base + FNameSuffix;
  String Candidate = Stem + FCacheExt;
  for (int32_t N = 0; FileExists(Candidate); ++N) Candidate = Stem + IntToStr(N) + FCacheExt;
  return Candidate;
}

bool TFilesCache::FindItem(const String& Name) {
  if (!FIndex) return false;
  const String Cached = UnpackStrIdent(FIndex->ReadString(FilesCacheSection, PackStrIdent(Name), u""));
  if (Cached.empty() || !FileExists(Cached)) return false;
  String Now;
  const bool HaveDate = GetFileWriteDataTime(FilesCacheSourceFile(Name), Now);
  const String Stored = UnpackStrIdent(
      FIndex->ReadString(FilesCacheSection, PackStrIdent(FilesCacheSourceFile(Name) + FilesCacheDateSuffix), u""));
  if (HaveDate && Now == Stored) return true;
  DeleteItem(Name);
  return false;
}

void TFilesCache::AddItem(const String& Name) {
  if (!FIndex) return;
  const String Target = NewCachedName(Name);
  TRef<TMemoryStream> Data = TRef<TMemoryStream>::Adopt(Convert(Name));
  if (!Data) return;
  {
    TRef<TFileStream> Out = MakeRef<TFileStream>(Target, am_Write, dm_DenyWrite, om_CreateAlways);
    Data->SetPosition(0);
    Out->Copy(Data.Get(), Data->GetSize());
  }
  FIndex->WriteString(FilesCacheSection, PackStrIdent(Name), PackStrIdent(Target));
  String Date;
  (void)GetFileWriteDataTime(FilesCacheSourceFile(Name), Date);
  FIndex->WriteString(FilesCacheSection, PackStrIdent(FilesCacheSourceFile(Name) + FilesCacheDateSuffix), Date);
}

String TFilesCache::GetItem(const String& Name) {
  if (!FIndex) return {};
  const String Cached = UnpackStrIdent(FIndex->ReadString(FilesCacheSection, PackStrIdent(Name), u""));
  if (Cached.empty()) return {};
  FIndex->WriteString(FilesCacheSection, PackStrIdent(Name + FilesCacheAccessSuffix),
                      SystemTimeToString(NowSystemTime()));
  const String Lower = FilesCacheLower(Cached);
  const auto At = std::lower_bound(FHandedOut.begin(), FHandedOut.end(), Lower);
  if (At == FHandedOut.end() || *At != Lower) FHandedOut.insert(At, Lower);
  return Cached;
}

void TFilesCache::DeleteItem(const String& Name) {
  if (!FIndex) return;
  const String Cached = UnpackStrIdent(FIndex->ReadString(FilesCacheSection, PackStrIdent(Name), u""));
  if (!Cached.empty()) FileDelete(Cached);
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
    if (FileExists(FLockFileName)) FileDelete(FLockFileName);
    if (!FileExists(FLockFileName) && TryTakeLockFile()) break;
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
      const String Access = FIndex->ReadString(FilesCacheSection, PackStrIdent(Src + FilesCacheAccessSuffix), u"");
      if (Access.empty() || !IsOldCachedFile(Access)) continue;
      const String Cached = UnpackStrIdent(FIndex->ReadString(FilesCacheSection, PackStrIdent(Src), u""));
      if (Cached.empty() || IsUsedInLastFiles(Cached)) continue;
      FileDelete(Cached);
      FModified = true;
    }
    if (Total > FHardLimit) {
      for (size_t I = Files.size(); I-- > 0 && Total > FHardLimit;) {
        const String Full = FFolder + u"/" + Files[I].Name;
        if (IsUsedInLastFiles(Full)) continue;
        Total -= Files[I].Size;
        FileDelete(Full);
        FModified = true;
      }
    }
  }

  if (FModified && FIndex->FindSection(FilesCacheSection)) {
    for (const String& Src : Sources) {
      const String Cached = UnpackStrIdent(FIndex->ReadString(FilesCacheSection, PackStrIdent(Src), u""));
      if (Cached.empty() || FileExists(Cached)) continue;
      TIniSection* Sec = FIndex->FindSection(FilesCacheSection);
      for (const String& Key : {Src, Src + FilesCacheAccessSuffix, Src + FilesCacheDateSuffix})
        if (TIniItem* It = Sec->FindIdent(PackStrIdent(Key))) {
          It->Remove();
          It->Free();
        }
    }
  }
}
