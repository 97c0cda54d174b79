#include "files/TempFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/PathVariables.h"
#include "files/SystemFolders.h"

String VendorTempName = u"NORVANE_TEMP_ROOT1";

namespace {

// Attempts with new names before AllocTempDir gives up.
constexpr int kMaxAttempts = 64;
const String kLockExt = u".lock";

struct TTempEntry {
  String Path;         // as created (the file system is case-sensitive)
  TFileStream* Lock;   // held open for the folder's life; nil without locks
};

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// Deletes the folder while its lock is still held, then the lock file, then
// drops the lock, so no other process sees a folder without lock file. When
// the folder cannot be deleted the lock file stays, unheld, so that the next
// start's clean-up retries.
bool ReleaseOne(TTempEntry& E, bool UseLocks) {
  const bool IsFolder = FolderExists(E.Path);
  const bool Ok = IsFolder && ForceDeleteFolder(E.Path);
  if (UseLocks && (Ok || !IsFolder)) unlink(StringToSysPath(E.Path + kLockExt).c_str());
  TRefObject::Free(std::exchange(E.Lock, nullptr));
  return Ok;
}

// Removes the folder of one lock file when no live process holds the lock.
void CleanEntry(const String& Root, const String& Name) {
  try {
    const String LockPath = SmartConcatPath(Root, Name);
    const String Folder = ChangeFileExt(LockPath, u"");
    const std::string SysLock = StringToSysPath(LockPath);
    const int Fd = open(SysLock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) return;
    // Closed on every way out, also when the folder removal throws; closing
    // also drops our lock.
    struct TCloser {
      int Fd;
      ~TCloser() { close(Fd); }
    } Closer{Fd};
    struct stat Held, Named;
    // Holding the lock ourselves proves the owner gone; the name must still
    // be the file we locked (not one a new owner just created).
    if (flock(Fd, LOCK_EX | LOCK_NB) == 0 && fstat(Fd, &Held) == 0 && lstat(SysLock.c_str(), &Named) == 0 &&
        SameFile(Held, Named)) {
      const bool Ok = !FolderExists(Folder) || ForceDeleteFolder(Folder);
      if (Ok) unlink(SysLock.c_str());
    }
  } catch (...) {
  }
}

struct TTempState {
  std::recursive_mutex Mutex;
  bool Inited = false;
  bool UseLocks = false;
  String Root;
  String BaseOverride;
  std::map<String, TTempEntry> Registry;  // key: case-folded path without trailing '/'

  ~TTempState() { ReleaseAll(); }

  void ReleaseAll() {
    for (auto& [Key, E] : Registry) ReleaseOne(E, UseLocks);
    Registry.clear();
    Inited = false;
    Root.clear();
  }

  void Init() {
    if (Inited) return;
    String Base = BaseOverride.empty() ? GetTempFolder(true, true) : BaseOverride;
    if (Base.empty()) throw ETempFolderError(u"No base folder for temporary folders");
    CorrectLastDelim(Base, true);
    UseLocks = !VendorTempName.empty();
    if (!UseLocks) {
      if (!ForceCreateFolder(Base)) throw ETempFolderError(u"Cannot create the temporary root: " + Base);
      Root = Base;
      Inited = true;
      return;
    }
    struct stat St;
    const bool Shared = stat(StringToSysPath(Base).c_str(), &St) == 0 && (St.st_mode & S_IWOTH) != 0;
    String R = Base + VendorTempName;
    if (Shared) {
      // A folder every user can write to: the root is the user's own.
      R += u"-" + IntToStr(int32_t(getuid()));
      const std::string SysR = StringToSysPath(R);
      mkdir(SysR.c_str(), 0700);
      struct stat Own;
      if (lstat(SysR.c_str(), &Own) != 0 || !S_ISDIR(Own.st_mode) || Own.st_uid != getuid())
        throw ETempFolderError(u"The temporary root is not a private folder: " + R);
      chmod(SysR.c_str(), 0700);
    } else if (!ForceCreateFolder(R)) {
      throw ETempFolderError(u"Cannot create the temporary root: " + R);
    }
    CorrectLastDelim(R, true);
    Root = R;
    Inited = true;
    std::vector<String> Locks;
    try {
      ReadFiles(nullptr, Root, u"*.lock", [&](TRefObject*, int32_t, const TFileParams& P, bool&) {
        if (!P.IsFolder) Locks.push_back(P.Name);
        return true;
      });
    } catch (...) {
    }
    for (const String& Name : Locks) CleanEntry(Root, Name);
  }
};

TTempState& State() {
  static TTempState S;
  return S;
}

String KeyOf(String Path) {
  CorrectLastDelim(Path, false);
  return FoldCase(Path);
}

}  // namespace

String AllocTempDir(bool AddDelimiter, bool Brackets) {
  TTempState& S = State();
  std::lock_guard<std::recursive_mutex> Guard(S.Mutex);
  S.Init();
  int LastError = 0;
  for (int Attempt = 0; Attempt < kMaxAttempts; ++Attempt) {
    String Name = GUID2Str(CreateGUID());
    if (Brackets) {
      Name.front() = u'[';
      Name.back() = u']';
    }
    const String Folder = S.Root + Name;
    const std::string SysFolder = StringToSysPath(Folder);
    if (mkdir(SysFolder.c_str(), 0700) != 0) {
      LastError = errno;
      continue;
    }
    TFileStream* Lock = nullptr;
    if (S.UseLocks) {
      const String LockPath = Folder + kLockExt;
      try {
        Lock = new TFileStream(LockPath, am_ReadWrite, dm_DenyReadWrite, om_CreateAlways);
      } catch (...) {
        rmdir(SysFolder.c_str());
        LastError = EBUSY;
        continue;
      }
      // A clean-up of another process may have taken the new lock file and
      // folder between their creation and our lock: then start again.
      struct stat Held, Named;
      if (fstat(Lock->GetHandle(), &Held) != 0 || lstat(StringToSysPath(LockPath).c_str(), &Named) != 0 ||
          !SameFile(Held, Named) || !FolderExists(Folder)) {
        Lock->Free();
        rmdir(SysFolder.c_str());
        LastError = ENOENT;
        continue;
      }
    }
    S.Registry[KeyOf(Folder)] = TTempEntry{Folder, Lock};
    return AddDelimiter ? Folder + u"/" : Folder;
  }
  throw ETempFolderError(u"Cannot create a temporary folder under " + S.Root + u" (error " +
                         IntToStr(LastError) + u")");
}

bool ReleaseTempDir(const String& Dir) {
  TTempState& S = State();
  std::lock_guard<std::recursive_mutex> Guard(S.Mutex);
  if (!S.Inited) return false;
  const auto It = S.Registry.find(KeyOf(Dir));
  if (It == S.Registry.end()) return false;
  if (!ReleaseOne(It->second, S.UseLocks)) return false;
  S.Registry.erase(It);
  return true;
}

String GetTempRoot() {
  TTempState& S = State();
  std::lock_guard<std::recursive_mutex> Guard(S.Mutex);
  return S.Inited ? S.Root : String();
}

void ReleaseAllTempDirs() {
  TTempState& S = State();
  std::lock_guard<std::recursive_mutex> Guard(S.Mutex);
  S.ReleaseAll();
}

void SetTempRootBase(const String& Base) {
  TTempState& S = State();
  std::lock_guard<std::recursive_mutex> Guard(S.Mutex);
  S.BaseOverride = Base;
}
