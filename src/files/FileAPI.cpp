#include "files/FileAPI.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <cstring>

#include "base/UTF8.h"
#include "files/FileStream.h"

String InitialPath;

namespace {

String CurrentDirectory() {
  char Buf[PATH_MAX];
  return getcwd(Buf, sizeof Buf) ? SysPathToString(Buf) : String();
}

// Sets InitialPath before main; nothing else depends on its order.
struct TFileAPIInit {
  TFileAPIInit() { InitialPath = CurrentDirectory(); }
} FileAPIInit;

std::string ParentOf(const std::string& P) {
  const size_t Slash = P.find_last_of('/');
  if (Slash == std::string::npos) return ".";
  if (Slash == 0) return "/";
  return P.substr(0, Slash);
}

std::string LeafOf(const std::string& P) {
  const size_t Slash = P.find_last_of('/');
  return Slash == std::string::npos ? P : P.substr(Slash + 1);
}

std::string JoinPath(const std::string& Dir, const std::string& Name) {
  return Dir == "/" ? "/" + Name : Dir + "/" + Name;
}

void FillCatalog(const struct stat& St, TCatalogInfo& C) {
  C = TCatalogInfo{};
  C.NodeFlags = S_ISDIR(St.st_mode) ? kNodeIsDirectoryMask : 0;
  C.Mode = St.st_mode;
  C.UserID = St.st_uid;
  C.GroupID = St.st_gid;
  C.Volume = St.st_dev;
  C.NodeID = St.st_ino;
  C.DataSize = St.st_size;
  C.CreateDate = St.st_ctim;
  C.ContentModDate = St.st_mtim;
  C.AttributeModDate = St.st_ctim;
  C.AccessDate = St.st_atim;
}

// An absolute path to the object itself: the folders above it resolved, the
// last component kept as it is (so a link names the link).
bool ResolveSysPath(const std::string& In, std::string& Out) {
  std::string P = In.empty() ? "/" : In;
  while (P.size() > 1 && P.back() == '/') P.pop_back();
  struct stat St;
  if (lstat(P.c_str(), &St) != 0) return false;
  const std::string Leaf = LeafOf(P);
  if (P == "/" || Leaf == "." || Leaf == ".." || !S_ISLNK(St.st_mode)) {
    const std::unique_ptr<char, void (*)(void*)> R(realpath(P.c_str(), nullptr), free);
    if (!R) return false;
    Out = R.get();
    return true;
  }
  const std::unique_ptr<char, void (*)(void*)> R(realpath(ParentOf(P).c_str(), nullptr), free);
  if (!R) return false;
  Out = JoinPath(R.get(), Leaf);
  return true;
}

int32_t NegErrno() { return errno ? -errno : -EIO; }

}  // namespace

int32_t GetFileRef(const String& Path, FSRef& Ref) {
  std::string Resolved;
  if (!ResolveSysPath(StringToSysPath(Path), Resolved)) return NegErrno();
  struct stat St;
  if (lstat(Resolved.c_str(), &St) != 0) return NegErrno();
  Ref.Path = std::move(Resolved);
  Ref.Device = St.st_dev;
  Ref.Inode = St.st_ino;
  return 0;
}

String ResolveFullName(const FSRef& Ref) {
  if (Ref.Path.empty() || Ref.Path.size() > 254) return String();
  return SysPathToString(Ref.Path);
}

bool GetFileInfo(const FSRef& Ref, TMacOSFileInfo& Info) {
  Info.Ref = Ref;
  struct stat St;
  if (Ref.Path.empty() || lstat(Ref.Path.c_str(), &St) != 0) return false;
  FillCatalog(St, Info.Info);
  Info.Name = SysPathToString(Ref.Path == "/" ? Ref.Path : LeafOf(Ref.Path));
  return true;
}

bool GetFileInfo(const String& Path, TMacOSFileInfo& Info) {
  FSRef Ref;
  if (GetFileRef(Path, Ref) != 0) return false;
  return GetFileInfo(Ref, Info);
}

bool GetFileParent(const FSRef& Ref, FSRef& Parent) {
  if (Ref.Path.empty() || Ref.Path == "/") return false;
  return GetFileRef(SysPathToString(ParentOf(Ref.Path)), Parent) == 0;
}

int32_t DeleteFile(const FSRef& Ref) {
  struct stat St;
  if (Ref.Path.empty() || lstat(Ref.Path.c_str(), &St) != 0) return NegErrno();
  if (S_ISDIR(St.st_mode)) return rmdir(Ref.Path.c_str()) == 0 ? 0 : NegErrno();
  if (!S_ISREG(St.st_mode)) return unlink(Ref.Path.c_str()) == 0 ? 0 : NegErrno();
  // A file held open under an exclusive lock belongs to a live owner (lock
  // files of running processes): refuse it as busy. Our own lock is held over
  // the unlink so no owner can take the file meanwhile.
  const int Fd = open(Ref.Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (Fd >= 0) {
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      close(Fd);
      return -EBUSY;
    }
  }
  const int Rc = unlink(Ref.Path.c_str()) == 0 ? 0 : NegErrno();
  if (Fd >= 0) close(Fd);  // also drops our lock
  return Rc;
}

struct TFSIteratorRec {
  DIR* Dir = nullptr;
  std::string Path;
};

TFSIterator OpenIterator(const FSRef& Ref, uint32_t) {
  if (Ref.Path.empty()) return nullptr;
  DIR* D = opendir(Ref.Path.c_str());
  if (!D) return nullptr;
  return new TFSIteratorRec{D, Ref.Path};
}

void CloseIterator(TFSIterator Iterator) {
  if (!Iterator) return;
  closedir(Iterator->Dir);
  delete Iterator;
}

int32_t GetNextFileInfo(TFSIterator Iterator, TMacOSFileInfo& Info, bool& ContainerChanged) {
  ContainerChanged = false;
  if (!Iterator) return -EBADF;
  for (;;) {
    errno = 0;
    const dirent* E = readdir(Iterator->Dir);
    if (!E) return errno ? -errno : -ENOENT;
    if (std::strcmp(E->d_name, ".") == 0 || std::strcmp(E->d_name, "..") == 0) continue;
    const std::string Full = JoinPath(Iterator->Path, E->d_name);
    struct stat St;
    if (lstat(Full.c_str(), &St) != 0) continue;  // gone meanwhile
    FillCatalog(St, Info.Info);
    Info.Name = SysPathToString(E->d_name);
    Info.Ref.Path = Full;
    Info.Ref.Device = St.st_dev;
    Info.Ref.Inode = St.st_ino;
    return 0;
  }
}

// ---- standard folders ----

namespace {

std::string EnvPath(const char* Name) {
  const char* V = getenv(Name);
  // Base-directory variables must hold absolute paths; others are ignored.
  return V && V[0] == '/' ? std::string(V) : std::string();
}

std::string HomeSys() {
  std::string H = EnvPath("HOME");
  if (H.empty()) {
    struct passwd Pw;
    struct passwd* Res = nullptr;
    char Buf[4096];
    if (getpwuid_r(getuid(), &Pw, Buf, sizeof Buf, &Res) == 0 && Res && Res->pw_dir) H = Res->pw_dir;
  }
  while (H.size() > 1 && H.back() == '/') H.pop_back();
  return H;
}

std::string XdgOrHome(const char* Var, const char* UnderHome) {
  std::string P = EnvPath(Var);
  if (P.empty()) {
    const std::string H = HomeSys();
    if (H.empty()) return std::string();
    P = H + UnderHome;
  }
  while (P.size() > 1 && P.back() == '/') P.pop_back();
  return P;
}

bool MakeFolders(const std::string& P) {
  struct stat St;
  if (stat(P.c_str(), &St) == 0) return S_ISDIR(St.st_mode);
  const std::string Parent = ParentOf(P);
  if (Parent != P && Parent != "/" && Parent != "." && !MakeFolders(Parent)) return false;
  return mkdir(P.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string FolderOfType(uint32_t FolderType) {
  switch (FolderType) {
    case kFolderTemp: {
      std::string T = EnvPath("TMPDIR");
      if (T.empty()) T = "/tmp";
      while (T.size() > 1 && T.back() == '/') T.pop_back();
      return T;
    }
    case kFolderPreferences:
      return XdgOrHome("XDG_CONFIG_HOME", "/.config");
    case kFolderDocuments:
      return XdgOrHome("XDG_DOCUMENTS_DIR", "/Documents");
    case kFolderAppSupport:
      return XdgOrHome("XDG_DATA_HOME", "/.local/share");
    case kFolderCaches:
      return XdgOrHome("XDG_CACHE_HOME", "/.cache");
    case kFolderUserRoot:
      return HomeSys();
    case kFolderSharedData: {
      const char* V = getenv("XDG_DATA_DIRS");
      std::string First = V ? std::string(V).substr(0, std::string(V).find(':')) : std::string();
      if (First.empty() || First[0] != '/') First = "/usr/local/share";
      while (First.size() > 1 && First.back() == '/') First.pop_back();
      return First;
    }
    default:
      return std::string();
  }
}

}  // namespace

String GetSystemFolder(uint32_t FolderType) {
  const std::string P = FolderOfType(FolderType);
  if (P.empty() || !MakeFolders(P)) return String();
  return SysPathToString(P);
}

String GetUserFolderPath(uint32_t FolderType) { return SysPathToString(FolderOfType(FolderType)); }

String GetPreferencesPath() { return GetUserFolderPath(kFolderPreferences); }

String GetHomeFolder() { return SysPathToString(HomeSys()); }

String GetAppBundleName() {
  char Buf[PATH_MAX];
  const ssize_t N = readlink("/proc/self/exe", Buf, sizeof Buf - 1);
  if (N <= 0) return String();
  const std::string Exe(Buf, size_t(N));
  const std::string BinDir = ParentOf(Exe);
  return SysPathToString(BinDir == "/" ? BinDir : ParentOf(BinDir));
}

// ---- data access ----

namespace {
int16_t Status(int32_t S) { return int16_t(S); }
}  // namespace

int16_t TFileAPI::OpenFork(const FSRef& Ref, const String& ForkName, int8_t Permissions, int32_t& ForkRef) {
  ForkRef = -1;
  if (!ForkName.empty() && ForkName != u"data") return Status(-ENOENT);
  int Flags = O_CLOEXEC;
  switch (Permissions & fsRdWrPerm) {
    case fsWrPerm:
      Flags |= O_WRONLY;
      break;
    case fsRdWrPerm:
      Flags |= O_RDWR;
      break;
    default:
      Flags |= O_RDONLY;
  }
  const int Fd = OpenRegularFile(Ref.Path, Flags);
  if (Fd < 0) return Status(NegErrno());
  ForkRef = Fd;
  return 0;
}

int16_t TFileAPI::CloseFork(int32_t ForkRef) { return close(ForkRef) == 0 ? 0 : Status(NegErrno()); }

int16_t TFileAPI::SetForkSize(int32_t ForkRef, int64_t Size) {
  return ftruncate(ForkRef, Size) == 0 ? 0 : Status(NegErrno());
}

int16_t TFileAPI::SetForkPosition(int32_t ForkRef, int64_t Position) {
  return lseek(ForkRef, Position, SEEK_SET) >= 0 ? 0 : Status(NegErrno());
}

int16_t TFileAPI::GetForkSize(int32_t ForkRef, int64_t& Size) {
  struct stat St;
  if (fstat(ForkRef, &St) != 0) return Status(NegErrno());
  Size = St.st_size;
  return 0;
}

int16_t TFileAPI::GetForkPosition(int32_t ForkRef, int64_t& Position) {
  const off_t P = lseek(ForkRef, 0, SEEK_CUR);
  if (P < 0) return Status(NegErrno());
  Position = P;
  return 0;
}

int16_t TFileAPI::ReadFork(int32_t ForkRef, uint32_t Count, void* Buffer, uint32_t& Done) {
  Done = 0;
  while (Done < Count) {
    const ssize_t N = read(ForkRef, static_cast<char*>(Buffer) + Done, Count - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      return Status(NegErrno());
    }
    if (N == 0) return Status(-ENODATA);  // end of file before Count bytes
    Done += uint32_t(N);
  }
  return 0;
}

int16_t TFileAPI::WriteFork(int32_t ForkRef, uint32_t Count, const void* Buffer, uint32_t& Done) {
  Done = 0;
  while (Done < Count) {
    const ssize_t N = write(ForkRef, static_cast<const char*>(Buffer) + Done, Count - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      return Status(NegErrno());
    }
    if (N == 0) return Status(-ENOSPC);
    Done += uint32_t(N);
  }
  return 0;
}
