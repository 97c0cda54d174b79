#include "files/PartialFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "base/BasicTypes.h"
#include "base/UTF8.h"
#include "files/FileStream.h"

namespace {

// Removes the regular file at Partial when no process holds its lock and
// the name still leads to the file locked here; deleted while locked, so a
// process that opened the same file before and locks it afterwards finds it
// nameless. A link or anything but a regular file is left alone.
bool RemoveUnlockedPartial(const std::string& Partial) {
  int Fd;
  do {
    Fd = open(Partial.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (Fd < 0 && errno == EINTR);
  if (Fd < 0) return false;
  struct stat Open, Named;
  bool Removed = false;
  if (flock(Fd, LOCK_EX | LOCK_NB) == 0 && fstat(Fd, &Open) == 0 && S_ISREG(Open.st_mode) &&
      lstat(Partial.c_str(), &Named) == 0 && Open.st_dev == Named.st_dev && Open.st_ino == Named.st_ino)
    Removed = unlink(Partial.c_str()) == 0;
  close(Fd);
  return Removed;
}

// Takes the first free name of Target's partial files for the file Locked
// (held locked at its own name Temp) by linking it there: the file shows
// under the name already locked, so a file found unlocked at a name is never
// one being made. Returns the name; empty when every name is live; sets
// LinkError and returns empty when the folder holds no links.
String LinkToFreeName(const String& Target, const std::string& Temp, int& LinkError) {
  for (int32_t Index = 0; Index < MaxPartialNames; ++Index) {
    const String Name = PartialFileNameAt(Target, Index);
    const std::string Sys = StringToSysPath(Name);
    for (int32_t Try = 0; Try < 2; ++Try) {
      if (link(Temp.c_str(), Sys.c_str()) == 0) return Name;
      if (errno != EEXIST) {
        LinkError = errno;
        return String();
      }
      // The file of an encode that has ended goes; a live one's is left to
      // it, as is anything but a regular file (a folder, a link), and the
      // next name is tried.
      if (Try > 0 || !RemoveUnlockedPartial(Sys)) break;
    }
  }
  return String();
}

}  // namespace

String PartialFileNameAt(const String& Target, int32_t Index) {
  return PartialFileName(Index <= 0 ? Target : Target + u"~" + IntToStr(Index));
}

TFileStream* CreatePartialFile(const String& Target, String& Name) {
  Name.clear();
  // Made locked under a name of this process alone, then given its name.
  static std::atomic<uint32_t> Serial{0};
  const String Temp = PartialFileName(Target + u"~" + IntToStr(int32_t(getpid())) + u"-" + IntToStr(int32_t(++Serial)));
  const std::string TempSys = StringToSysPath(Temp);
  (void)RemoveUnlockedPartial(TempSys);
  // The folder's reason (no right to write, no folder) holds for every name.
  TFileStream* Stream = new TFileStream(Temp, am_Write, dm_DenyReadWrite, om_CreateNew);
  int LinkError = 0;
  Name = LinkToFreeName(Target, TempSys, LinkError);
  (void)unlink(TempSys.c_str());
  if (!Name.empty()) return Stream;
  TRefObject::Free(Stream);
  if (LinkError == 0)
    throw EFileOpenError(u"no free partial file name for " + Target + u": " + IntToStr(MaxPartialNames) +
                             u" are written by other encodes",
                         EEXIST);
  // A folder without links (a FAT drive, a share): the file is made at its
  // name directly; a file found there unlocked may then be one another
  // encode has made a moment ago and not yet locked, so it is left alone.
  for (int32_t Index = 0; Index < MaxPartialNames; ++Index) {
    Name = PartialFileNameAt(Target, Index);
    try {
      return new TFileStream(Name, am_Write, dm_DenyReadWrite, om_CreateNew);
    } catch (const EFileOpenError& E) {
      if (E.SysError() != EEXIST && E.SysError() != EISDIR && E.SysError() != 0) throw;
    }
  }
  Name.clear();
  throw EFileOpenError(u"no free partial file name for " + Target + u": " + IntToStr(MaxPartialNames) +
                           u" are taken",
                       EEXIST);
}

bool RemoveStalePartialFile(const String& Partial) { return RemoveUnlockedPartial(StringToSysPath(Partial)); }

bool RemoveStalePartialFileBytes(const std::string& Partial) { return RemoveUnlockedPartial(Partial); }
