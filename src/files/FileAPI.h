#pragma once
// The low file-system layer under the path utilities, system folders and
// folder listings: file references, catalog information, folder iteration,
// deletion, the location of the program's install tree and the per-user
// standard folders. Plain POSIX.
//
// A file reference names one file-system object by its absolute path (the
// folders resolved, a final symbolic link kept as the link itself) together
// with its device and inode, so two references compare equal when they reach
// the same object. Status results are 0 on success and a negative errno
// value otherwise. Nothing here raises.

#include <cstdint>
#include <ctime>
#include <string>

#include "base/Types.h"

struct FSRef {
  std::string Path;  // absolute, standard UTF-8
  uint64_t Device = 0;
  uint64_t Inode = 0;
};

// Node flag bit of a folder.
inline constexpr uint16_t kNodeIsDirectoryMask = 0x0010;

// The catalog information kept for one object (from lstat: a link is
// described as the link).
struct TCatalogInfo {
  uint16_t NodeFlags = 0;
  uint32_t Mode = 0;  // permission and type bits
  uint32_t UserID = 0;
  uint32_t GroupID = 0;
  uint64_t Volume = 0;
  uint64_t NodeID = 0;
  int64_t DataSize = 0;
  timespec CreateDate{};  // status change: POSIX keeps no creation date
  timespec ContentModDate{};
  timespec AttributeModDate{};
  timespec AccessDate{};
};

struct TMacOSFileInfo {
  TCatalogInfo Info;
  String Name;
  FSRef Ref;
};

// Resolves a path (an empty path is "/"); 0 when the object exists.
int32_t GetFileRef(const String& Path, FSRef& Ref);
// The reference's path; empty when it needs more than 254 UTF-8 bytes.
String ResolveFullName(const FSRef& Ref);
// Catalog information of the object; Info.Ref is set in every case, Info.Name
// only on success.
bool GetFileInfo(const FSRef& Ref, TMacOSFileInfo& Info);
bool GetFileInfo(const String& Path, TMacOSFileInfo& Info);
bool GetFileParent(const FSRef& Ref, FSRef& Parent);
// True when both references reach the same object.
inline bool SameRef(const FSRef& A, const FSRef& B) {
  return !A.Path.empty() && !B.Path.empty() && A.Device == B.Device && A.Inode == B.Inode;
}
// Deletes a file, a link or an empty folder. Refuses (-EBUSY) a file that some
// open stream holds under an exclusive lock (the lock files of running
// processes), and a folder that is not empty.
int32_t DeleteFile(const FSRef& Ref);

// Folder iteration; OpenIterator gives nil when the folder cannot be read.
// "." and ".." are never returned.
struct TFSIteratorRec;
using TFSIterator = TFSIteratorRec*;
TFSIterator OpenIterator(const FSRef& Ref, uint32_t Options = 0);
void CloseIterator(TFSIterator Iterator);
// 0 and the next object's information; non-zero at the end of the folder.
// ContainerChanged is always false here.
int32_t GetNextFileInfo(TFSIterator Iterator, TMacOSFileInfo& Info, bool& ContainerChanged);

// Four-character folder types.
constexpr uint32_t MakeFolderType(const char (&Code)[5]) {
  return (uint32_t(uint8_t(Code[0])) << 24) | (uint32_t(uint8_t(Code[1])) << 16) |
         (uint32_t(uint8_t(Code[2])) << 8) | uint32_t(uint8_t(Code[3]));
}
inline constexpr uint32_t kFolderTemp = MakeFolderType("temp");         // $TMPDIR or /tmp
inline constexpr uint32_t kFolderPreferences = MakeFolderType("pref");  // $XDG_CONFIG_HOME or ~/.config
inline constexpr uint32_t kFolderDocuments = MakeFolderType("docs");    // $XDG_DOCUMENTS_DIR or ~/Documents
inline constexpr uint32_t kFolderSharedData = MakeFolderType("sdat");   // first of $XDG_DATA_DIRS, or /usr/local/share
inline constexpr uint32_t kFolderAppSupport = MakeFolderType("asup");   // $XDG_DATA_HOME or ~/.local/share
inline constexpr uint32_t kFolderCaches = MakeFolderType("cach");       // $XDG_CACHE_HOME or ~/.cache
inline constexpr uint32_t kFolderUserRoot = MakeFolderType("root");     // the home folder
// The folder of the type (created when missing, with its parents) without a
// trailing '/'; empty for an unknown type or when it cannot be made.
String GetSystemFolder(uint32_t FolderType);
// The folder of the type, not created; empty for an unknown type.
String GetUserFolderPath(uint32_t FolderType);
// The preferences folder, not created.
String GetPreferencesPath();
// The user's home folder without a trailing '/': $HOME, else the password
// database entry.
String GetHomeFolder();

// The program's install tree (its "bundle"), found from /proc/self/exe. The
// layout is
//   <tree>/bin/<executable>   the program (and its helper tools)
//   <tree>/lib/               libraries loaded at run time
//   <tree>/share/             resources (icon container, presets, texts)
// so the tree is the folder above the executable's folder. Empty when the
// executable cannot be found.
String GetAppBundleName();

// The working directory when the program started.
extern String InitialPath;

// Data access on a file reference through a descriptor ("fork" of the
// object). Every method returns 0 or a negative errno value as 16 bits.
// Positions count from the start of the file.
class TFileAPI {
public:
  static constexpr int8_t fsRdPerm = 1;
  static constexpr int8_t fsWrPerm = 2;
  static constexpr int8_t fsRdWrPerm = 3;
  // ForkName is accepted for the data fork only (empty or "data").
  static int16_t OpenFork(const FSRef& Ref, const String& ForkName, int8_t Permissions, int32_t& ForkRef);
  static int16_t CloseFork(int32_t ForkRef);
  static int16_t SetForkSize(int32_t ForkRef, int64_t Size);
  static int16_t SetForkPosition(int32_t ForkRef, int64_t Position);
  static int16_t GetForkSize(int32_t ForkRef, int64_t& Size);
  static int16_t GetForkPosition(int32_t ForkRef, int64_t& Position);
  // Transfer at the current mark; a Count of 0 makes no call and succeeds.
  // A transfer that stops short (end of file, full disk) is an error.
  static int16_t ReadFork(int32_t ForkRef, uint32_t Count, void* Buffer, uint32_t& Done);
  static int16_t WriteFork(int32_t ForkRef, uint32_t Count, const void* Buffer, uint32_t& Done);
};
