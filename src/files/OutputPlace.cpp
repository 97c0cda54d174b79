#include "files/OutputPlace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/BasicTypes.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/PartialFile.h"

namespace {

// The number a name ending ".converted<N>" (before its extension) carries,
// N from 2 on and written without a leading zero; 0 for any other name.
int32_t ConvertedNumber(const String& Stem, size_t& DigitsAt) {
  size_t At = Stem.size();
  while (At > 0 && Stem[At - 1] >= u'0' && Stem[At - 1] <= u'9') --At;
  const size_t Digits = Stem.size() - At;
  static const String Tail = u".converted";
  if (Digits == 0 || Digits > 9 || Stem[At] == u'0' || At < Tail.size() ||
      Stem.compare(At - Tail.size(), Tail.size(), Tail) != 0)
    return 0;
  int32_t N = 0;
  for (size_t I = At; I < Stem.size(); ++I) N = N * 10 + int32_t(Stem[I] - u'0');
  if (N < 2) return 0;
  DigitsAt = At;
  return N;
}

bool IsNoRenameat2(int Err) { return Err == EINVAL || Err == ENOSYS || Err == EOPNOTSUPP || Err == ENOTSUP; }
bool IsNoLink(int Err) { return Err == EPERM || Err == EOPNOTSUPP || Err == ENOTSUP || Err == EMLINK || Err == ENOSYS; }

}  // namespace

String FitOutputNameBytes(const String& Path) {
  const std::string Bytes = StringToSysPath(Path);
  const size_t Slash = Bytes.rfind('/');
  const size_t Start = Slash == std::string::npos ? 0 : Slash + 1;
  if (Bytes.size() - Start <= MaxOutputNameBytes) return Path;
  size_t TailAt = Bytes.rfind(".converted");
  if (TailAt == std::string::npos || TailAt < Start) TailAt = Bytes.rfind('.');
  if (TailAt == std::string::npos || TailAt <= Start || Bytes.size() - TailAt >= MaxOutputNameBytes)
    TailAt = Bytes.size();
  const std::string Tail = Bytes.substr(TailAt);
  size_t Cut = Start + MaxOutputNameBytes - Tail.size();
  while (Cut > Start && (uint8_t(Bytes[Cut]) & 0xC0) == 0x80) --Cut;
  return SysPathToString(Bytes.substr(0, Cut) + Tail);
}

String OutputNameAfter(const String& Name, int32_t Step) {
  if (Step <= 0) return FitOutputNameBytes(Name);
  const String Ext = ExtractFileExt(Name);
  String Stem = Name.substr(0, Name.size() - Ext.size());
  size_t DigitsAt = 0;
  int32_t First = ConvertedNumber(Stem, DigitsAt);
  if (First > 0)
    Stem.resize(DigitsAt);
  else
    First = 1;
  return FitOutputNameBytes(Stem + IntToStr(First + Step) + Ext);
}

bool IsPartialOutputLive(const String& Target) {
  for (int32_t Index = 0; Index < MaxPartialNames; ++Index) {
    const std::string Name = StringToSysPath(PartialFileNameAt(Target, Index));
    struct stat St;
    if (lstat(Name.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) continue;
    const int Fd = open(Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) continue;
    const bool Live = flock(Fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(Fd);
    if (Live) return true;
  }
  return false;
}

bool PlaceOutputFile(const std::string& Partial, const String& Output, bool Replace, String& Placed, int& Err) {
  Placed.clear();
  Err = 0;
  if (Replace) {
    if (std::rename(Partial.c_str(), StringToSysPath(Output).c_str()) != 0) {
      Err = errno;
      return false;
    }
    Placed = Output;
    return true;
  }
  for (int32_t Step = 0; Step <= MaxOutputNameSteps; ++Step) {
    const String Name = OutputNameAfter(Output, Step);
    const std::string Sys = StringToSysPath(Name);
    struct stat St;
    // A further name is taken only when nothing has it and no live encode
    // writes it; the name asked for is this encode's own.
    if (Step > 0 && (lstat(Sys.c_str(), &St) == 0 || IsPartialOutputLive(Name))) continue;
    if (renameat2(AT_FDCWD, Partial.c_str(), AT_FDCWD, Sys.c_str(), RENAME_NOREPLACE) == 0) {
      Placed = Name;
      return true;
    }
    if (errno == EEXIST) continue;
    if (!IsNoRenameat2(errno)) {
      Err = errno;
      return false;
    }
    // A file system without the call: a link at the name fails when one
    // stands there, and the partial's own name then goes.
    if (link(Partial.c_str(), Sys.c_str()) == 0) {
      (void)unlink(Partial.c_str());
      Placed = Name;
      return true;
    }
    if (errno == EEXIST) continue;
    if (!IsNoLink(errno)) {
      Err = errno;
      return false;
    }
    // Neither (a FAT drive, some shares): renamed where nothing stands now.
    if (lstat(Sys.c_str(), &St) == 0) continue;
    if (std::rename(Partial.c_str(), Sys.c_str()) == 0) {
      Placed = Name;
      return true;
    }
    Err = errno;
    return false;
  }
  Err = EEXIST;
  return false;
}
