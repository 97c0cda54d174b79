#include "files/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "base/BasicTypes.h"
#include "base/List.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/PathVariables.h"

namespace {

constexpr int32_t kMinBuf = 16384;
constexpr int32_t kMaxBuf = 16777216;

bool StatPath(const String& Path, struct stat& St, bool FollowLinks) {
  const std::string P = StringToSysPath(Path);
  return (FollowLinks ? stat(P.c_str(), &St) : lstat(P.c_str(), &St)) == 0;
}

void SetTimesExact(const String& Path, const struct stat& From) {
  const timespec Times[2] = {From.st_atim, From.st_mtim};
  utimensat(AT_FDCWD, StringToSysPath(Path).c_str(), Times, 0);
}

// A fresh name beside Dest for the copy in progress.
String TempNameFor(const String& Dest) {
  return ExtractFilePath(Dest, true) + u"." + ExtractFileName(Dest) + u"." +
         IntToHex(int64_t(CreateGUID().D1), 8) + u".part";
}

// True when Inner is Outer or lies inside it (both resolved by the OS).
bool IsInside(const String& Outer, const String& Inner) {
  char A[PATH_MAX], B[PATH_MAX];
  if (!realpath(StringToSysPath(Outer).c_str(), A)) return false;
  // Inner may not exist yet: resolve its longest existing parent.
  String Probe = RemovePathDelimiter(Inner);
  String Rest;
  while (!Probe.empty() && !realpath(StringToSysPath(Probe).c_str(), B)) {
    Rest = u"/" + ExtractFileName(Probe) + Rest;
    Probe = ExtractFilePath(Probe, false);
  }
  if (Probe.empty()) return false;
  const std::string O = std::string(A) + "/";
  const std::string I = std::string(B) + StringToSysPath(Rest) + "/";
  return I.compare(0, O.size(), O) == 0;
}

}  // namespace

TFileCopier::TFileCopier() = default;

void TFileCopier::Dispose() {
  if (FList) {
    FList->FreeItems();
    TRefObject::Free(std::exchange(FList, nullptr));
  }
  TRefObject::Dispose();
}

void TFileCopier::SetBufSize(int32_t Size) {
  FBufSize = Size;
  FBuffer = TByteArray();
}

int32_t TFileCopier::GetBlockSize() const { return std::clamp(FBufSize, kMinBuf, kMaxBuf); }

bool TFileCopier::DoCopyQuery(const String& Folder, TFileInfo* Info) {
  return OnCopyQuery ? OnCopyQuery(this, Folder, Info) : true;
}

TFileCopyResult TFileCopier::CopyFile(const String& Source, const String& Dest) {
  struct stat SrcSt;
  if (!StatPath(Source, SrcSt, true) || !S_ISREG(SrcSt.st_mode)) return fcr_SrcOpenError;
  TRef<TFileStream> Src;
  int64_t Size = 0;
  try {
    Src = TRef<TFileStream>::Adopt(new TFileStream(Source, am_Read, dm_DenyWrite, om_OpenExisting));
    Size = Src->GetSize();
    if (fstat(Src->GetHandle(), &SrcSt) != 0) return fcr_SrcOpenError;
  } catch (...) {
    return fcr_SrcOpenError;
  }

  // A destination that is a link is replaced where the link points.
  String Target = Dest;
  struct stat DstSt;
  if (StatPath(Dest, DstSt, false) && S_ISLNK(DstSt.st_mode)) {
    char Resolved[PATH_MAX];
    if (realpath(StringToSysPath(Dest).c_str(), Resolved)) Target = SysPathToString(Resolved);
  }
  const bool DestExists = StatPath(Target, DstSt, true);
  if (DestExists) {
    if (S_ISDIR(DstSt.st_mode)) return fcr_DstCreateError;
    if (!Overwrite) {
      if (!OnOverwriteQuery) return fcr_DstCreateError;
      if (!OnOverwriteQuery(this, Source, Dest)) return fcr_Cancel;
    }
  }
  if (CountOnly) {
    BytesCopied += Size;
    return fcr_Ok;
  }

  // The copy goes to a temporary name and replaces Dest only when complete.
  String TmpName;
  TFileStream* Dst = nullptr;
  for (int Attempt = 0; Attempt < 8 && !Dst; ++Attempt) {
    TmpName = TempNameFor(Target);
    try {
      Dst = new TFileStream(TmpName, am_Write, dm_DenyWrite, om_CreateNew);
    } catch (...) {
    }
  }
  if (!Dst) return fcr_DstCreateError;
  auto Discard = [&] {
    TRefObject::Free(std::exchange(Dst, nullptr));
    FileDelete(TmpName);
  };
  try {
    Dst->SetSize(Size);
  } catch (...) {
    Discard();
    return fcr_DstCreateError;
  }

  const int32_t Block = GetBlockSize();
  if (int32_t(FBuffer.size()) != Block) FBuffer.assign(size_t(Block), 0);
  TFileCopyResult Result = fcr_Ok;
  bool Cancel = false;
  int64_t Done = 0;
  auto Progress = [&](int64_t D) {
    if (!OnProgress) return;
    try {
      OnProgress(this, Source, Dest, D, Size, Cancel);
    } catch (...) {
    }
  };
  while (Done < Size) {
    Progress(Done);
    if (Cancel) break;
    Result = fcr_SrcReadError;
    int32_t Got = 0;
    try {
      Got = Src->Read(FBuffer, 0, int32_t(std::min<int64_t>(Block, Size - Done)));
    } catch (...) {
      Got = 0;
    }
    if (Got <= 0) break;
    Result = fcr_DstWriteError;
    int32_t Put = 0;
    try {
      Put = Dst->Write(FBuffer, 0, Got);
    } catch (...) {
      Put = -1;
    }
    if (Put != Got) break;
    BytesCopied += Got;
    Done += Got;
    Result = fcr_Ok;
  }
  if (Result == fcr_Ok) {
    Progress(Size);
    if (Cancel) Result = fcr_Cancel;
  }

  if (Result == fcr_Ok) {
    // Permissions: the source's, or those of the file being replaced. Only
    // the read, write and execute bits travel, as in unpacking: a copy never
    // becomes set-user-ID, set-group-ID or sticky.
    if (CopyAttributes)
      fchmod(Dst->GetHandle(), SrcSt.st_mode & 0777);
    else if (DestExists)
      fchmod(Dst->GetHandle(), DstSt.st_mode & 0777);
    if (CopyTimes) {
      const timespec Times[2] = {SrcSt.st_atim, SrcSt.st_mtim};
      futimens(Dst->GetHandle(), Times);
    }
  }
  try {
    Dst->CloseFile();
  } catch (...) {
    if (Result == fcr_Ok) Result = fcr_DstWriteError;
  }
  if (Result != fcr_Ok) {
    Discard();
    return Result;
  }
  TRefObject::Free(std::exchange(Dst, nullptr));
  if (rename(StringToSysPath(TmpName).c_str(), StringToSysPath(Target).c_str()) != 0) {
    FileDelete(TmpName);
    return fcr_DstCreateError;
  }
  return fcr_Ok;
}

bool TFileCopier::CopyFolder(const String& Source, const String& Dest) {
  FilesCopied = 0;
  BytesCopied = 0;
  const String S = IsLastDelimiter(Source) ? Source : Source + u"/";
  const String D = IsLastDelimiter(Dest) ? Dest : Dest + u"/";
  // Copying a folder into itself would never end.
  if (IsInside(S, D)) return false;
  if (!FList) FList = new TList;
  bool Result = false;
  try {
    if (CountOnly || ForceCreateFolder(D)) Result = RecCopyFolder(S, D, FList);
  } catch (...) {
    FList->FreeItems();
    throw;
  }
  FList->FreeItems();
  return Result;
}

bool TFileCopier::RecCopyFolder(const String& Source, const String& Dest, TList* List) {
  const int32_t Start = List->GetCount();
  auto CutBack = [&] {
    for (int32_t I = List->GetCount() - 1; I >= Start; --I) TRefObject::Free(List->Extract(I));
  };
  bool Ok = true;
  try {
    if (ReadFolder(Source, List) == 0) {
      CutBack();
      return false;
    }
    if (!CountOnly && !ForceCreateFolder(Dest)) {
      CutBack();
      return false;
    }
    const int32_t End = List->GetCount();
    for (int32_t I = Start; I < End; ++I) {
      auto* Info = static_cast<TFileInfo*>(List->GetItems(I));
      if (!Info->Params.IsFolder || !DoCopyQuery(Source, Info)) continue;
      const String Name = Info->Params.Name;
      struct stat Link;
      if (StatPath(Source + Name, Link, false) && S_ISLNK(Link.st_mode)) {
        // Never followed: the link itself is recreated.
        if (CountOnly) continue;
        char Target[PATH_MAX];
        const ssize_t N = readlink(StringToSysPath(Source + Name).c_str(), Target, sizeof(Target) - 1);
        if (N < 0 || symlink(std::string(Target, size_t(N)).c_str(), StringToSysPath(Dest + Name).c_str()) != 0)
          Ok = false;
        continue;
      }
      if (!RecCopyFolder(Source + Name + u"/", Dest + Name + u"/", List)) {
        Ok = false;
        continue;
      }
      if (!CountOnly) {
        struct stat St;
        if (StatPath(Source + Name, St, false)) {
          if (CopyAttributes) chmod(StringToSysPath(Dest + Name).c_str(), St.st_mode & 0777);
          if (CopyTimes) SetTimesExact(Dest + Name, St);
        }
      }
    }
    for (int32_t I = Start; I < End; ++I) {
      auto* Info = static_cast<TFileInfo*>(List->GetItems(I));
      if (Info->Params.IsFolder || !DoCopyQuery(Source, Info)) continue;
      if (CopyFile(Source + Info->Params.Name, Dest + Info->Params.Name) == fcr_Ok)
        ++FilesCopied;
      else
        Ok = false;
    }
  } catch (...) {
    CutBack();
    throw;
  }
  CutBack();
  return Ok;
}

TFileCopyResult CopyFile(const String& Source, const String& Dest, bool CopyAttributes, bool CopyTimes,
                         bool Overwrite) {
  auto C = MakeRef<TFileCopier>();
  C->CopyAttributes = CopyAttributes;
  C->CopyTimes = CopyTimes;
  C->Overwrite = Overwrite;
  return C->CopyFile(Source, Dest);
}

bool CopyFolder(const String& Source, const String& Dest, bool CopyAttributes, bool CopyTimes, bool Overwrite) {
  auto C = MakeRef<TFileCopier>();
  C->CopyAttributes = CopyAttributes;
  C->CopyTimes = CopyTimes;
  C->Overwrite = Overwrite;
  return C->CopyFolder(Source, Dest);
}
