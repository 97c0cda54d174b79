#include "app/core/MarkerFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/core/ProgramBody.h"
#include "base/MD5.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/PartialFile.h"

void (*AfterMarkerLocked)(const String& Path) = nullptr;

TFileStream* TakeMarkerFile(const String& Path) {
  const std::string SysPath = StringToSysPath(Path);
  for (int32_t Attempt = 0;; ++Attempt) {
    auto* S = new TFileStream;
    try {
      S->OpenFile(Path, am_ReadWrite, dm_DenyReadWrite, om_OpenAlways);
      if (AfterMarkerLocked) AfterMarkerLocked(Path);
      struct stat Held, Named;
      if (fstat(S->GetHandle(), &Held) != 0 || stat(SysPath.c_str(), &Named) != 0 || Held.st_dev != Named.st_dev ||
          Held.st_ino != Named.st_ino) {
        // Locked a file its holder has just deleted: take the one the name
        // has now.
        S->Free();
        if (Attempt >= 20) throw EFileOpenError(u"the marker " + Path + u" keeps changing");
        continue;
      }
      // The lock comes before the content changes, so a process that fails
      // to lock leaves the holder's marker as it is.
      S->SetSize(0);
      S->WriteAnsiString(MarkerText);
    } catch (...) {
      S->Free();
      throw;
    }
    return S;
  }
}

bool IsMarkerHeld(const String& Path) {
  const std::string SysPath = StringToSysPath(Path);
  const int Fd = open(SysPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return false;
  bool Held = false;
  if (flock(Fd, LOCK_SH | LOCK_NB) != 0) {
    Held = errno == EWOULDBLOCK;
  } else {
    flock(Fd, LOCK_UN);
  }
  // A lock on a file that lost its name holds nothing.
  struct stat Open, Named;
  if (Held && (fstat(Fd, &Open) != 0 || stat(SysPath.c_str(), &Named) != 0 || Open.st_dev != Named.st_dev ||
               Open.st_ino != Named.st_ino))
    Held = false;
  close(Fd);
  return Held;
}


String OutputMarkerFolder(const String& DataFolder) { return AddPathDelimiter(DataFolder) + u"Encodes"; }

namespace {

// The output's full path with its folder's links resolved.
std::string OutputMarkerKey(const String& Output) {
  std::string Full = StringToSysPath(Output);
  const size_t Slash = Full.rfind('/');
  if (Slash != std::string::npos) {
    char* Real = realpath(Full.substr(0, Slash + 1).c_str(), nullptr);
    if (Real) {
      Full = std::string(Real) + (std::string(Real) == "/" ? "" : "/") + Full.substr(Slash + 1);
      free(Real);
    }
  }
  return Full;
}

// "<MD5 of Key in hexadecimal>.run".
std::string OutputMarkerName(const std::string& Key) {
  const TMD5Hash Hash = MD5HashBytes(Key.data(), Key.size());
  static const char Digits[] = "0123456789abcdef";
  std::string Name;
  for (uint8_t B : Hash) {
    Name += Digits[B >> 4];
    Name += Digits[B & 15];
  }
  return Name + ".run";
}

}  // namespace

String OutputMarkerPath(const String& Folder, const String& Output) {
  // The same file named through a link to its folder has the same marker.
  return AddPathDelimiter(Folder) + SysPathToString(OutputMarkerName(OutputMarkerKey(Output)));
}

TFileStream* TakeOutputMarker(const String& Folder, const String& Output) {
  if (!FolderExists(Folder) && !ForceCreateFolder(Folder))
    throw EFileOpenError(u"the folder " + Folder + u" cannot be made");
  TFileStream* S = TakeMarkerFile(OutputMarkerPath(Folder, Output));
  // The output it stands for, so that a start after a killed encode finds
  // the partial file that encode left.
  try {
    S->WriteAnsiString("\n" + OutputMarkerKey(Output) + "\n");
  } catch (...) {
    S->Free();
    throw;
  }
  return S;
}

int32_t SweepStalePartialOutputs(const String& Folder) {
  const std::string Dir = StringToSysPath(Folder);
  DIR* D = Dir.empty() ? nullptr : opendir(Dir.c_str());
  if (!D) return 0;
  int32_t Removed = 0;
  while (const dirent* E = readdir(D)) {
    const std::string Name = E->d_name;
    if (Name.size() != 36 || Name.compare(32, 4, ".run") != 0) continue;
    const std::string Path = Dir + "/" + Name;
    const int Fd = open(Path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) continue;
    struct stat Open, Named;
    // Held: its encode is alive. A marker whose name moved on is another's.
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0 || fstat(Fd, &Open) != 0 || !S_ISREG(Open.st_mode) ||
        lstat(Path.c_str(), &Named) != 0 || Open.st_dev != Named.st_dev || Open.st_ino != Named.st_ino) {
      close(Fd);
      continue;
    }
    std::string Text;
    char Buf[4096];
    for (ssize_t N; Text.size() < 65536 && (N = read(Fd, Buf, sizeof Buf)) > 0;) Text.append(Buf, size_t(N));
    // "<marker text>\n<output>\n": the output counts only when its marker
    // is the one this very output gets.
    const size_t First = Text.find('\n');
    const size_t Last = First == std::string::npos ? std::string::npos : Text.find('\n', First + 1);
    // A marker without its output is being taken right now (or is not one
    // of these): it is left as it is.
    if (Last != std::string::npos) {
      const std::string Output = Text.substr(First + 1, Last - First - 1);
      const std::string Partial = PartialFileNameBytes(Output);
      struct stat P;
      if (!Output.empty() && OutputMarkerName(Output) == Name && lstat(Partial.c_str(), &P) == 0 &&
          S_ISREG(P.st_mode) && RemoveStalePartialFileBytes(Partial))
        ++Removed;
      // Deleted while locked, as a holder deletes its own.
      (void)unlink(Path.c_str());
    }
    close(Fd);
  }
  closedir(D);
  return Removed;
}

void ReleaseOutputMarker(TFileStream*& Marker) {
  if (!Marker) return;
  // Deleted while still locked: a process that opened the old file before
  // and locks it afterwards finds it nameless and takes a new one.
  const String Path = Marker->GetFileName();
  (void)unlink(StringToSysPath(Path).c_str());
  Marker->CloseFile();
  TRefObject::Free(std::exchange(Marker, nullptr));
}

bool IsOutputMarkerHeld(const String& Folder, const String& Output) {
  return IsMarkerHeld(OutputMarkerPath(Folder, Output));
}
