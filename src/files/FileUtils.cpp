/*
 * Takes paths apart and joins them, finds, creates and deletes files and folders, and sets up the
 * program's start-up paths. The path functions work on text alone, with '/' as the delimiter,
 * while the file-system functions convert the path to system bytes and ask the system anew. Nested
 * folders are handled by recursion: CreateFolderIn climbs to a parent that exists, DeleteTreeAt
 * descends through open folder descriptors. InitFileUtils also changes the working directory,
 * which alters what relative paths mean afterwards.
 */
#include "files/FileUtils.h"
#include "files/PartialFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "base/SysString.h"
#include "base/UTF8.h"

// InitFileUtils fills these four; they are empty before it runs. ProgramResourcesPath ends with
// '/', the two folder paths before it do not.
String ProgramFile;
String LaunchDirectory;
String ProgramStartPath;
String ProgramResourcesPath;

namespace {

// Filled by the first GetBundlePath call. BundleRelativePath reads it without filling it, so
// GetBundlePath has to run first.
String BundlePathCache;

bool StatPath(const String& Path, struct stat& St) {
  if (Path.empty()) return false;
  // stat follows links: a link to a folder passes as a folder, and a dangling link as missing.
  return stat(StringToSysPath(Path).c_str(), &St) == 0;
}

}  // namespace

void InitFileUtils() {
  ProgramFile = GetAppBundleName();
  if (!ProgramFile.empty() && !FolderExists(ProgramFile)) {
    const String AppFolder = ChangeFileExt(ProgramFile, u".app");
    if (FolderExists(AppFolder)) ProgramFile = AppFolder;
  }
  LaunchDirectory = ExtractFilePath(ProgramFile, false);
  ProgramStartPath = LaunchDirectory;
  ProgramResourcesPath = AddPathDelimiter(ProgramFile);
  // When the change fails, relative paths keep resolving against the old
  // working directory; nothing better can be done at start-up.
  if (!LaunchDirectory.empty() && chdir(StringToSysPath(LaunchDirectory).c_str()) != 0) return;
}

// ---- path parts ----

bool IsFullUnixPath(const String& Path) { return !Path.empty() && Path[0] == u'/'; }

int32_t GetFileDriveLen(const String& Path) { return IsFullUnixPath(Path) ? 1 : 0; }

String ExtractFileDrive(const String& Path) { return IsFullUnixPath(Path) ? String(u"/") : String(); }

String FileName2CompareStr(const String& Name) { return Name; }

// Gives the 1-based position of the last dot in the last path component, or length + 1 without
// one: 2 for "x.jpg", 6 for "a.b/c". That second value lets ChangeFileExt keep a whole name with
// the same substr.
int32_t GetFileExtPos(const String& Name) {
  const int32_t Len = int32_t(Name.size());
  for (int32_t I = Len; I >= 1; --I) {
    const char16_t C = Name[size_t(I - 1)];
    if (C == u'.') return I;
    if (C == u'/') break;
  }
  return Len + 1;
}

int32_t GetFileExtLen(const String& Name) {
  if (Name.empty()) return 0;
  const int32_t Len = int32_t(Name.size());
  const int32_t Pos = GetFileExtPos(Name);
  // A dot at the very end counts as no extension: "name." gives 0, while "x.jpg" gives 5 - 2 + 1 =
  // 4, the dot included.
  return Pos < Len ? Len - Pos + 1 : 0;
}

String ExtractFileExt(const String& Name) {
  const int32_t N = GetFileExtLen(Name);
  return N > 0 ? Name.substr(size_t(GetFileExtPos(Name) - 1), size_t(N)) : String();
}

String ChangeFileExt(const String& Name, const String& Ext) {
  String R = Name.substr(0, size_t(GetFileExtPos(Name) - 1));
  if (!Ext.empty() && Ext[0] != u'.') R += u'.';
  return R + Ext;
}

bool CheckFileExt(const String& Name, const String& Ext) {
  return CompareString(ExtractFileExt(Name), Ext, true) == 0;
}

String ExtractFilePath(const String& Path, bool WithDelimiter) {
  if (Path.empty()) return String();
  // Starts before the last character, so a trailing '/' is passed over: "/a/b/" gives "/a/", or
  // "/a" without the delimiter. "/x" gives "/" or an empty string.
  int32_t I = int32_t(Path.size()) - 1;
  while (I > 0 && Path[size_t(I - 1)] != u'/') --I;
  if (!WithDelimiter && I > 0) --I;
  return Path.substr(0, size_t(I));
}

String ExtractFileName(const String& Path) {
  String P = Path;
  if (!P.empty() && P.back() == u'/') P.pop_back();
  const size_t Slash = P.find_last_of(u'/');
  return Slash == String::npos ? P : P.substr(Slash + 1);
}

String AddPathDelimiter(const String& Path) {
  if (!Path.empty() && Path.back() == u'/') return Path;
  return Path + u'/';
}

String RemovePathDelimiter(const String& Path) {
  if (!Path.empty() && Path.back() == u'/') return Path.substr(0, Path.size() - 1);
  return Path;
}

String SmartConcatPath(const String& A, const String& B) {
  if (A.empty()) return B;
  const bool EndsA = A.back() == u'/';
  const bool StartsB = !B.empty() && B[0] == u'/';
  // Exactly one side brings the '/', so plain joining is right. An empty B leaves A with a '/' at
  // its end.
  if (EndsA != StartsB) return A + B;
  if (EndsA) return A.substr(0, A.size() - 1) + B;
  return A + u'/' + B;
}

String SmartConcatPathEx(const std::vector<String>& Parts, bool TrailingDelimiter) {
  String R;
  for (size_t I = 0; I < Parts.size(); ++I) {
    R += Parts[I];
    if (I + 1 < Parts.size() || TrailingDelimiter) R = AddPathDelimiter(R);
  }
  return R;
}

String ExtractRelativePath(const String& BaseName, const String& DestName) {
  // Exact comparison: folders that differ in letter case are different
  // folders on this platform.
  const String S = AddPathDelimiter(BaseName);
  const String& D = DestName;
  size_t I = 0;
  // Index of the last '/' both paths share; -1 means none, which makes both uses below begin at 0.
  // For "/a/b" and "/a/c/d" it is 2, one '/' is left in S, and the result is "../c/d".
  ptrdiff_t LastSlash = -1;
  while (I < S.size() && I < D.size() && S[I] == D[I]) {
    if (S[I] == u'/') LastSlash = ptrdiff_t(I);
    ++I;
  }
  // DestName is a parent of BaseName, or the same folder, written without a final '/'. Base
  // "/a/b/c" and "/a/b" give "../"; without this line it would be "../../b".
  if (I == D.size() && I < S.size() && S[I] == u'/') LastSlash = ptrdiff_t(I);
  String R;
  for (size_t K = size_t(LastSlash + 1); K < S.size(); ++K)
    if (S[K] == u'/') R += u"../";
  if (size_t(LastSlash + 1) < D.size()) R += D.substr(size_t(LastSlash + 1));
  return R;
}

String ExpandRelativePath(const String& Base, const String& Rel) {
  if (IsFullUnixPath(Rel)) return Rel;
  String R = AddPathDelimiter(Base);
  size_t Start = 0;
  // R keeps a '/' after each folder, so ".." can cut the last one: "/a/b" with "../c" goes through
  // "/a/b/", "/a/" and "/a/c/" to "/a/c".
  while (Start <= Rel.size()) {
    size_t End = Rel.find(u'/', Start);
    if (End == String::npos) End = Rel.size();
    const String Part = Rel.substr(Start, End - Start);
    if (Part == u"..") {
      if (R != u"/") R = ExtractFilePath(R, true);  // never climb above the root
    } else if (!Part.empty() && Part != u".") {
      R += Part + u'/';
    }
    Start = End + 1;
  }
  return RemovePathDelimiter(R);
}

bool CompareFileNames(const String& A, const String& B) { return A == B; }

// ---- file system ----

bool FileExists(const String& Path) {
  struct stat St;
  return StatPath(Path, St) && !S_ISDIR(St.st_mode);
}

bool FolderExists(const String& Path) {
  struct stat St;
  return StatPath(Path, St) && S_ISDIR(St.st_mode);
}

void FileDelete(const String& Path) {
  FSRef Ref;
  if (GetFileRef(Path, Ref) == 0) (void)DeleteFile(Ref);
}

bool DeleteEmptyFolder(const String& Path) {
  TMacOSFileInfo Info;
  if (!GetFileInfo(Path, Info)) return false;
  if (!(Info.Info.NodeFlags & kNodeIsDirectoryMask)) return false;
  return DeleteFile(Info.Ref) == 0;
}

bool ForceDeleteFolder(const String& Path) { return NSDeleteFolder(Path); }

namespace {

// Deeper trees are left as they are (the removal fails) rather than risk the
// stack.
constexpr int DeleteTreeMaxDepth = 512;

// Removes the entry Name of the open folder Dir: a file or a link is
// unlinked (a link is never followed), a folder is opened without following
// a link, emptied and removed. Counts what was removed; false on a failure.
bool DeleteTreeAt(int Dir, const char* Name, std::uintmax_t& Count, int Depth) {
  // Tried before knowing the type: for a folder unlinkat fails with EISDIR or EPERM, depending on
  // the system, and only then is it opened as one.
  if (unlinkat(Dir, Name, 0) == 0) {
    ++Count;
    return true;
  }
  // Someone else removed it first, which is as good, but Count stays as it is.
  if (errno == ENOENT) return true;
  if ((errno != EISDIR && errno != EPERM) || Depth > DeleteTreeMaxDepth) return false;
  const int Fd = openat(Dir, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (Fd < 0) return false;
  DIR* D = fdopendir(Fd);
  if (!D) {
    close(Fd);
    return false;
  }
  // Names are collected before deleting, since removing entries while readdir runs may upset the
  // listing.
  std::vector<std::string> Names;
  while (const dirent* E = readdir(D))
    if (std::strcmp(E->d_name, ".") != 0 && std::strcmp(E->d_name, "..") != 0) Names.emplace_back(E->d_name);
  bool Ok = true;
  // The call stands before Ok, so after a failure the remaining entries are still tried.
  for (const std::string& N : Names) Ok = DeleteTreeAt(dirfd(D), N.c_str(), Count, Depth + 1) && Ok;
  closedir(D);
  if (!Ok) return false;
  if (unlinkat(Dir, Name, AT_REMOVEDIR) != 0) return errno == ENOENT;
  ++Count;
  return true;
}

}  // namespace

bool NSDeleteFolder(const String& Path) {
  // The path names the entry itself: a trailing delimiter would make a link
  // in its place stand for the folder it points to.
  std::string Sys = StringToSysPath(Path);
  while (Sys.size() > 1 && Sys.back() == '/') Sys.pop_back();
  if (Sys.empty() || Sys == "/") return false;
  const size_t Slash = Sys.rfind('/');
  const std::string Leaf = Slash == std::string::npos ? Sys : Sys.substr(Slash + 1);
  const std::string Parent = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Sys.substr(0, Slash);
  if (Leaf == "." || Leaf == "..") return false;
  const int Dir = open(Parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Dir < 0) return false;
  std::uintmax_t Count = 0;
  const bool Ok = DeleteTreeAt(Dir, Leaf.c_str(), Count, 0);
  close(Dir);
  // A missing entry leaves Count at 0 and so gives false, although DeleteTreeAt reports success
  // for it.
  return Ok && Count > 0;
}

namespace {

bool CreateFolderIn(const String& Path) {
  // Recursion ends at the first parent that exists: for "/a/b/c" with only "/a" present, "/a/b" is
  // made before "c".
  const String Parent = ExtractFilePath(Path, false);
  if (!(Parent.empty() || Parent == u"/" || FolderExists(Parent))) {
    if (!CreateFolderIn(Parent)) return false;
  }
  const String Name = ExtractFileName(Path);
  if (Name.empty()) return false;
  FSRef ParentRef;
  if (GetFileRef(Parent, ParentRef) != 0) return false;
  const std::string Full =
      (ParentRef.Path == "/" ? std::string("/") : ParentRef.Path + "/") + StringToSysPath(Name);
  if (mkdir(Full.c_str(), 0777) == 0) return true;
  // Made meanwhile by another process (two starts at once): the folder is
  // there all the same.
  struct stat St;
  // errno is tested first because stat may change it.
  return errno == EEXIST && stat(Full.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

}  // namespace

bool ForceCreateFolder(const String& Path) {
  if (Path.empty()) return false;
  if (FolderExists(Path)) return true;
  return CreateFolderIn(RemovePathDelimiter(Path));
}

namespace {

// The absolute path of Path with its folders resolved (links included) and
// its last component resolved too when it exists; empty when the folder
// cannot be resolved.
std::string RealPathOf(const String& Path) {
  std::string Sys = StringToSysPath(Path);
  while (Sys.size() > 1 && Sys.back() == '/') Sys.pop_back();
  if (Sys.empty()) return std::string();
  // realpath allocates its result with malloc, hence free. It fails for a last component that does
  // not exist; then the parent is resolved and the leaf added as text.
  if (char* R = realpath(Sys.c_str(), nullptr)) {
    std::string Out(R);
    free(R);
    return Out;
  }
  const size_t Slash = Sys.rfind('/');
  const std::string Parent = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Sys.substr(0, Slash);
  const std::string Leaf = Slash == std::string::npos ? Sys : Sys.substr(Slash + 1);
  char* R = realpath(Parent.c_str(), nullptr);
  if (!R) return std::string();
  std::string Out(R);
  free(R);
  return Out == "/" ? "/" + Leaf : Out + "/" + Leaf;
}

}  // namespace

bool IsSameFile(const String& A, const String& B) {
  struct stat SA, SB;
  // Device and inode agree for any spelling, symbolic link or hard link of one file, but both
  // names have to exist.
  if (stat(StringToSysPath(A).c_str(), &SA) == 0 && stat(StringToSysPath(B).c_str(), &SB) == 0)
    return SA.st_dev == SB.st_dev && SA.st_ino == SB.st_ino;
  const std::string RA = RealPathOf(A);
  return !RA.empty() && RA == RealPathOf(B);
}

std::string PartialFileNameBytes(const std::string& Target) {
  static constexpr char Suffix[] = ".partial";
  constexpr size_t NameMax = 255, SuffixLen = sizeof Suffix - 1;
  const size_t Slash = Target.rfind('/');
  const size_t NameStart = Slash == std::string::npos ? 0 : Slash + 1;
  if (Target.size() - NameStart + SuffixLen <= NameMax) return Target + Suffix;
  // FNV-1a over the whole path: names that share their first bytes differ.
  uint32_t Hash = 2166136261u;
  // The cast keeps bytes above 0x7F from being sign-extended into the hash.
  for (const char C : Target) Hash = (Hash ^ uint8_t(C)) * 16777619u;
  char Tail[16];
  std::snprintf(Tail, sizeof Tail, "~%08x", Hash);
  // Tail has 9 characters, so 255 - 8 - 9 = 238 bytes of the name are kept. This point is reached
  // with at least 248, so Target[Cut] exists.
  size_t Cut = NameStart + NameMax - SuffixLen - std::strlen(Tail);
  // Never inside a UTF-8 sequence.
  while (Cut > NameStart && (uint8_t(Target[Cut]) & 0xC0) == 0x80) --Cut;
  return Target.substr(0, Cut) + Tail + Suffix;
}

String PartialFileName(const String& Target) { return SysPathToString(PartialFileNameBytes(StringToSysPath(Target))); }

bool RenameFile(const String& OldName, const String& NewName) {
  // rename replaces an existing NewName in one step and fails between file systems.
  return rename(StringToSysPath(OldName).c_str(), StringToSysPath(NewName).c_str()) == 0;
}

bool CreateForkedFile(const String& Path, FSRef& Ref) {
  const String Name = ExtractFileName(Path);
  FSRef ParentRef;
  if (Name.empty() || GetFileRef(ExtractFilePath(Path, false), ParentRef) != 0) return false;
  const std::string Full =
      (ParentRef.Path == "/" ? std::string("/") : ParentRef.Path + "/") + StringToSysPath(Name);
  const int Fd = open(Full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (Fd < 0) return false;
  close(Fd);
  return GetFileRef(SysPathToString(Full), Ref) == 0;
}

bool CreateForkedFile(const String& Path) {
  FSRef Ref;
  return CreateForkedFile(Path, Ref);
}

String GetFSRefPath(const FSRef& Ref) {
  if (Ref.Path.empty() || Ref.Path.size() >= 1024) return String();
  return SysPathToString(Ref.Path);
}

String GetCurrentPath(bool WithDelimiter) {
  char Buf[PATH_MAX];
  if (!getcwd(Buf, sizeof Buf)) return String();
  const String P = SysPathToString(Buf);
  if (P.empty()) return P;
  return WithDelimiter ? AddPathDelimiter(P) : RemovePathDelimiter(P);
}

String GetSysVariable(const String& Name) {
  if (Name.empty() || Name == u"%") return String();
  // "%HOME%" is looked up as "HOME". "%%" shrinks to an empty name, and the test above ends there.
  if (Name.size() >= 2 && Name.front() == u'%' && Name.back() == u'%')
    return GetSysVariable(Name.substr(1, Name.size() - 2));
  const char* V = getenv(StringToSysPath(Name).c_str());
  return V ? SysPathToString(V) : String();
}

String GetBundlePath() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    // Goes up two levels: "/x/y/Z.app" becomes "/x/y" and then "/x/". call_once lets threads that
    // arrive together wait for one computation.
    BundlePathCache = ExtractFilePath(ExtractFilePath(GetAppBundleName(), false), true);
  });
  return BundlePathCache;
}

String BundleRelativePath(const String& Path) {
  if (Path.empty()) return BundlePathCache;
  if (Path[0] != u'/') return BundlePathCache + Path;
  return Path;
}

bool DeleteFolderContents(const FSRef& FolderRef) {
  // Passes repeat until one finds nothing; a pass that deletes nothing ends
  // the work with false instead of looping on an object that cannot go.
  for (;;) {
    TFSIterator It = OpenIterator(FolderRef);
    if (!It) return false;
    // Three objects of which one cannot go: the first pass counts 3 and 2, the second 1 and 0,
    // which gives false. Had all gone, the second pass would find 0 and return true.
    int Found = 0, Deleted = 0;
    TMacOSFileInfo Info;
    bool Changed = false;
    while (GetNextFileInfo(It, Info, Changed) == 0) {
      ++Found;
      // A folder is emptied before DeleteFile is tried on it; the result is dropped, as Deleted
      // counts what really went.
      if (Info.Info.NodeFlags & kNodeIsDirectoryMask) (void)DeleteFolderContents(Info.Ref);
      if (DeleteFile(Info.Ref) == 0) ++Deleted;
    }
    CloseIterator(It);
    if (Found == 0) return true;
    if (Deleted == 0) return false;
  }
}
