#include "files/FolderList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/Clock.h"
#include "base/List.h"
#include "base/LocalZoneCache.h"
#include "base/UTF8.h"
#include "files/FileAPI.h"
#include "files/FileMask.h"
#include "files/FileUtils.h"

namespace {

constexpr int64_t kUnixEpochSeconds = 62135683200;

// Zone asks per file (three times) cost more than the status read itself on
// large folders; listings convert through one cache, a single file directly.
void FileTime(const timespec& T, TLocalZoneCache* Zone, TDateTime& DT) {
  DT = TDateTime{};
  if (Zone)
    Zone->ToLocal(int64_t(T.tv_sec), DT);
  else
    UnixTimeToDateTime(int64_t(T.tv_sec), DT, true);
  DT.Milliseconds = uint16_t(T.tv_nsec / 1000000);
}

int32_t LastDotPos(const String& Name) {
  const size_t Dot = Name.find_last_of(u'.');
  return Dot == String::npos ? int32_t(Name.size()) + 1 : int32_t(Dot) + 1;
}

struct TDirCloser {
  void operator()(DIR* D) const { closedir(D); }
};
using TDirHandle = std::unique_ptr<DIR, TDirCloser>;

struct TRefReleaser {
  void operator()(TRefObject* O) const { O->Free(); }
};

bool IsDotEntry(const char* N) { return std::strcmp(N, ".") == 0 || std::strcmp(N, "..") == 0; }

}  // namespace

String TFileInfo::GetExt() const {
  const int32_t P = Params.ExtPos;
  if (P < 1 || P > int32_t(Params.Name.size())) return String();
  return Params.Name.substr(size_t(P - 1));
}

namespace {

// Params of the entry named Params.Name from its status St; Zone may be nil.
void FillFileParams(const struct stat& St, TLocalZoneCache* Zone, TFileParams& Params) {
  Params.ExtPos = LastDotPos(Params.Name);
  Params.Attributes = 0;
  if (S_ISDIR(St.st_mode)) Params.Attributes |= FileAttr(fa_Directory);
  if (!Params.Name.empty() && Params.Name[0] == u'.') Params.Attributes |= FileAttr(fa_Hidden);
  Params.IsFolder = S_ISDIR(St.st_mode);
  Params.Size = St.st_size;
  FileTime(St.st_ctim, Zone, Params.CreationTime);
  FileTime(St.st_atim, Zone, Params.LastAccessTime);
  FileTime(St.st_mtim, Zone, Params.LastWriteTime);
}

// The params of the entry Name of the open folder DirFd; an entry whose status
// cannot be read (a dangling link) keeps only its name.
void ReadEntryParams(int DirFd, const char* SysName, String&& Name, TLocalZoneCache& Zone, TFileParams& Params) {
  Params.Name = std::move(Name);
  // The entry itself first: only a link costs a second look, at its target.
  struct stat St;
  if (fstatat(DirFd, SysName, &St, AT_SYMLINK_NOFOLLOW) != 0) return;
  Params.IsLink = S_ISLNK(St.st_mode);
  if (!Params.IsLink || fstatat(DirFd, SysName, &St, 0) == 0) {
    FillFileParams(St, &Zone, Params);
  }
}

}  // namespace

bool GetFileInfo(const String& Path, TFileParams& Params) {
  struct stat St;
  if (Path.empty() || stat(StringToSysPath(Path).c_str(), &St) != 0) return false;
  Params.Name = ExtractFileName(Path);
  FillFileParams(St, nullptr, Params);
  return true;
}

int32_t ReadFiles(TRefObject* Sender, const String& Folder, const String& Mask, const TOnReadFile& OnReadFile) {
  std::unique_ptr<TCompoundFileMask, TRefReleaser> Filter;
  if (Mask != u"*" && Mask != u"*.*") {
    Filter.reset(new TCompoundFileMask);
    Filter->SetMask(Mask);
  }
  const String Dir = AddPathDelimiter(Folder);
  TDirHandle D(opendir(StringToSysPath(Dir).c_str()));
  if (!D) return 0;
  int32_t Count = 0;
  const int DirFd = dirfd(D.get());
  TLocalZoneCache Zone;
  while (const dirent* E = readdir(D.get())) {
    if (IsDotEntry(E->d_name)) continue;
    String Name = SysPathToString(E->d_name);
    if (Filter && !Filter->Check(Name)) continue;
    TFileParams P;
    ReadEntryParams(DirFd, E->d_name, std::move(Name), Zone, P);
    if (OnReadFile) {
      bool Cancel = false;
      if (OnReadFile(Sender, Count, P, Cancel)) ++Count;
      if (Cancel) break;
    } else {
      ++Count;
    }
  }
  return Count;
}

namespace {

// Large folders have their entries' statuses read on several threads: the
// status reads are nearly all of a listing's time, and each is independent
// of the others. Below FolderBandEntries per band one thread reads them all.
constexpr size_t FolderBandEntries = 1024;
constexpr size_t FolderMaxBands = 4;

// The entries Names[From, To) of the open folder DirFd into Infos[From, To),
// each made by Make; an entry made stays in Infos also when a later one
// raises.
void ReadFolderBand(int DirFd, const std::vector<std::string>& Names, size_t From, size_t To, TFileInfoMaker Make,
                    std::vector<TFileInfo*>& Infos) {
  TLocalZoneCache Zone;
  for (size_t I = From; I < To; ++I) {
    TFileInfo* Info = Make ? Make() : new TFileInfo;
    Infos[I] = Info;
    ReadEntryParams(DirFd, Names[I].c_str(), SysPathToString(Names[I]), Zone, Info->Params);
  }
}

size_t FolderBands(size_t Entries) {
  const size_t Cores = std::max<size_t>(std::thread::hardware_concurrency(), 1);
  return std::clamp<size_t>(std::min(Entries / FolderBandEntries, Cores), 1, FolderMaxBands);
}

}  // namespace

int32_t ReadFolder(const String& Folder, TList* List, TFileInfoMaker Make) {
  const String Dir = AddPathDelimiter(Folder);
  TDirHandle D(opendir(StringToSysPath(Dir).c_str()));
  if (!D) return 0;
  // The names first, in the folder's order; then each entry's status,
  // relative to the open folder: no path is built or looked up again.
  int32_t Count = 0;
  std::vector<std::string> Names;
  while (const dirent* E = readdir(D.get())) {
    ++Count;
    if (!IsDotEntry(E->d_name)) Names.emplace_back(E->d_name);
  }
  const int DirFd = dirfd(D.get());
  std::vector<TFileInfo*> Infos(Names.size(), nullptr);
  const size_t Bands = FolderBands(Names.size());
  std::vector<std::exception_ptr> Errors(Bands);
  const auto BandStart = [&](size_t B) { return Names.size() * B / Bands; };
  const auto RunBand = [&](size_t B) {
    try {
      ReadFolderBand(DirFd, Names, BandStart(B), BandStart(B + 1), Make, Infos);
    } catch (...) {
      Errors[B] = std::current_exception();
    }
  };
  std::vector<std::thread> Workers;
  Workers.reserve(Bands - 1);
  size_t Started = 1;
  try {
    for (; Started < Bands; ++Started) Workers.emplace_back(RunBand, Started);
  } catch (const std::system_error&) {
    // No further thread to be had: the bands left are read here.
  }
  RunBand(0);
  for (size_t B = Started; B < Bands; ++B) RunBand(B);
  for (std::thread& W : Workers) W.join();
  for (const std::exception_ptr& Error : Errors)
    if (Error) {
      for (TFileInfo* Info : Infos) TRefObject::Free(Info);
      std::rethrow_exception(Error);
    }
  for (TFileInfo* Info : Infos) List->Add(Info);
  return Count;
}

int32_t ReadFolderEx(const String& Folder, const String& Mask, TList* List) {
  ReadFolder(Folder, List);
  std::unique_ptr<TCompoundFileMask, TRefReleaser> Filter(new TCompoundFileMask);
  Filter->SetMask(Mask);
  for (int32_t I = List->GetCount() - 1; I >= 0; --I) {
    auto* Info = dynamic_cast<TFileInfo*>(List->GetItems(I));
    if (Info && !Filter->Check(Info->Params.Name)) {
      List->Delete(I);
      Info->Free();
    }
  }
  return List->GetCount();
}

bool GetFileAttributes(const String& Path, TFileAttributes& Attributes) {
  TFileParams P;
  if (!GetFileInfo(Path, P)) return false;
  Attributes = P.Attributes;
  return true;
}

bool SetFileAttributes(const String& Path, TFileAttributes) {
  // Tools and libraries copied without an extension must stay runnable; they
  // become executable, never writable by group or others.
  if (ExtractFileExt(Path).empty() && FileExists(Path)) chmod(StringToSysPath(Path).c_str(), 0755);
  return true;
}

bool SetFileTimes(const String& Path, const TDateTime&, const TDateTime& LastAccessTime,
                  const TDateTime& LastWriteTime) {
  FSRef Ref;
  if (GetFileRef(Path, Ref) != 0) return false;
  auto ToSpec = [](const TDateTime& Local) {
    TDateTime Global;
    LocalTimeToGlobalTime(Local, Global);
    timespec T{};
    T.tv_sec = time_t(DateTimeToSeconds(Global) - kUnixEpochSeconds);
    T.tv_nsec = long(Local.Milliseconds % 1000) * 1000000L;
    return T;
  };
  const timespec Times[2] = {ToSpec(LastAccessTime), ToSpec(LastWriteTime)};
  return utimensat(AT_FDCWD, StringToSysPath(Path).c_str(), Times, 0) == 0;
}

String GetLocationPath(TSystemLocation Location) {
  switch (Location) {
    case sl_UserHome:
      return GetSystemFolder(kFolderUserRoot);
    case sl_Temp:
      return GetSystemFolder(kFolderTemp);
  }
  return String();
}

String GetLocationPath(uint32_t FolderType) { return GetSystemFolder(FolderType); }
