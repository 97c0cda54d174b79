#include "app/core/MarkerFile.h"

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

String OutputMarkerPath(const String& Folder, const String& Output) {
  // The same file named through a link to its folder has the same marker.
  std::string Full = StringToSysPath(Output);
  const size_t Slash = Full.rfind('/');
  if (Slash != std::string::npos) {
    char* Real = realpath(Full.substr(0, Slash + 1).c_str(), nullptr);
    if (Real) {
      Full = std::string(Real) + (std::string(Real) == "/" ? "" : "/") + Full.substr(Slash + 1);
      free(Real);
    }
  }
  const TMD5Hash Hash = MD5HashBytes(Full.data(), Full.size());
  static const char Digits[] = "0123456789abcdef";
  String Name;
  for (uint8_t B : Hash) {
    Name += char16_t(Digits[B >> 4]);
    Name += char16_t(Digits[B & 15]);
  }
  return AddPathDelimiter(Folder) + Name + u".run";
}

TFileStream* TakeOutputMarker(const String& Folder, const String& Output) {
  if (!FolderExists(Folder) && !ForceCreateFolder(Folder))
    throw EFileOpenError(u"the folder " + Folder + u" cannot be made");
  return TakeMarkerFile(OutputMarkerPath(Folder, Output));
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
