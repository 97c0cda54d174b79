/*
 * Joins relative names to folders, tests whether a path lies in one, and removes, copies and lists
 * files while telling links apart from real entries. Both containment functions first pass the
 * relative part through MakeSafeRelativeName and then check each component on disk for links. The
 * removal, copy and listing functions do no containment check themselves, so a caller holding an
 * outside name has to run one of those first. Failures come back as false or a shorter list,
 * because the filesystem calls use error codes. The link checks look at the disk only at the
 * moment of the call.
 */
#include "slideshow/effectfiles/SafePaths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "base/UTF8.h"
#include "files/FileCopy.h"
#include "files/FileUtils.h"
#include "files/virtual/FileLinker.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"

namespace fs = std::filesystem;

namespace {

fs::path SysPath(const String& S) { return fs::path(StringToSysPath(S)); }

// symlink_status examines the entry itself. A missing path gives a status that is not a link, so
// names yet to be created pass.
bool IsLinkAt(const String& Path) {
  std::error_code Ec;
  return fs::is_symlink(fs::symlink_status(SysPath(Path), Ec));
}

// Walks the components of Rel below Folder; false when one is a link.
bool NoLinkBelow(const String& Folder, const String& Rel) {
  String P = RemovePathDelimiter(Folder);
  size_t Start = 0;
  // For Rel "a/b" below "/p" this tests "/p/a", then "/p/a/b". Folder itself is not tested and may
  // be a link.
  while (Start < Rel.size()) {
    size_t End = Rel.find(u'/', Start);
    if (End == String::npos) End = Rel.size();
    P += u'/';
    P += Rel.substr(Start, End - Start);
    if (IsLinkAt(P)) return false;
    Start = End + 1;
  }
  return true;
}

void ListTreeInto(const fs::path& Root, const fs::path& Dir, std::vector<TPlainTreeEntry>& Out, int Depth) {
  // Bounds the recursion; anything nested deeper is left out of the list.
  if (Depth > 256) return;
  std::error_code Ec;
  fs::directory_iterator It(Dir, Ec), End;
  for (; !Ec && It != End; It.increment(Ec)) {
    const fs::file_status St = It->symlink_status(Ec);
    if (Ec) break;
    if (fs::is_symlink(St)) continue;
    const String Rel = SysPathToString(It->path().lexically_relative(Root).generic_string());
    if (fs::is_directory(St)) {
      ListTreeInto(Root, It->path(), Out, Depth + 1);
      // Added after the recursion, so a caller deleting in list order meets a folder once its
      // listed content is gone.
      Out.push_back({Rel, true});
    } else if (fs::is_regular_file(St)) {
      Out.push_back({Rel, false});
    }
  }
}

}  // namespace

bool SafeJoinPath(const String& Folder, const String& Rel, String& Out) {
  String Safe;
  if (Folder.empty() || !MakeSafeRelativeName(Rel, Safe)) return false;
  if (!Safe.empty() && Safe.back() == u'/') Safe.pop_back();
  if (!NoLinkBelow(Folder, Safe)) return false;
  Out = AddPathDelimiter(RemovePathDelimiter(FixPathDelimiter(Folder))) + Safe;
  return true;
}

bool IsPathInsideFolder(const String& Folder, const String& Path, String& Rel) {
  Rel.clear();
  if (Folder.empty() || Path.empty()) return false;
  // The closing '/' makes the prefix test stop at a component border: "/p/res2/x" does not match
  // "/p/res/".
  const String F = AddPathDelimiter(RemovePathDelimiter(FixPathDelimiter(Folder)));
  const String P = FixPathDelimiter(Path);
  if (AddPathDelimiter(P) == F) return true;
  if (P.size() <= F.size() || !CompareFileNames(P.substr(0, F.size()), F)) return false;
  String Safe;
  if (!MakeSafeRelativeName(P.substr(F.size()), Safe)) return false;
  if (!Safe.empty() && Safe.back() == u'/') Safe.pop_back();
  if (!NoLinkBelow(F, Safe)) return false;
  Rel = Safe;
  return true;
}

bool IsPlainFile(const String& Path) {
  std::error_code Ec;
  return fs::is_regular_file(fs::symlink_status(SysPath(Path), Ec));
}

bool IsPlainFolder(const String& Path) {
  std::error_code Ec;
  // The delimiter goes first, since a trailing '/' would make the system resolve a link to its
  // target.
  return fs::is_directory(fs::symlink_status(SysPath(RemovePathDelimiter(Path)), Ec));
}

bool RemovePlainEntry(const String& Path) {
  std::error_code Ec;
  const fs::file_status St = fs::symlink_status(SysPath(Path), Ec);
  if (!fs::is_symlink(St) && !fs::is_regular_file(St)) return false;
  return fs::remove(SysPath(Path), Ec);
}

bool IsCopyableFile(const String& Path) {
  // stat follows links, unlike the symlink_status used in IsPlainFile.
  struct stat St {};
  return !Path.empty() && stat(StringToSysPath(Path).c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

bool CopyPlainFile(const String& Src, const String& Dst) {
  if (!IsCopyableFile(Src)) return false;
  // Without this, a link at Dst could lead the write to its target.
  RemovePlainEntry(Dst);
  ForceCreateFolder(ExtractFilePath(Dst, false));
  // With the source's permission bits: a private file stays private.
  return CopyFile(Src, Dst, true, false, true) == fcr_Ok;
}

std::vector<TPlainTreeEntry> ListPlainTree(const String& Folder) {
  std::vector<TPlainTreeEntry> Out;
  if (!IsPlainFolder(Folder)) return Out;
  const fs::path Root = SysPath(RemovePathDelimiter(FixPathDelimiter(Folder)));
  ListTreeInto(Root, Root, Out, 0);
  return Out;
}

bool HasPathVariable(const String& Name) { return FilePathModifier(Name) != Name; }

String UsableFileName(const String& Name) {
  const String Short = ExtractFileNameEx_(FixPathDelimiter(Name));
  if (Short.empty() || Short == u"." || Short == u"..") return String();
  return Short;
}

bool IsKeptStoreFile(const String& Rel) {
  const String Name = ExtractFileName(Rel);
  const String Ext = ExtractFileExt(Name);
  return CompareFileNames(Ext, u".effsrc") || CompareFileNames(Ext, CLinkFileExt) ||
         CompareFileNames(Name, u"effectuser.ini") || CompareFileNames(Name, u"effectstore.ini");
}
