#include "project/format/PathFinder.h"

#include "base/SysString.h"
#include "files/FileUtils.h"

String ReplaceSlashes(const String& Path) {
  String R = Path;
  for (char16_t& C : R)
    if (C == u'\\') C = u'/';
  return R;
}

String DrivePathToUnix(const String& Path) {
  const String P = ReplaceSlashes(Path);
  const size_t K = P.find(u":/");
  if (K == String::npos) return P;
  return u"/" + P.substr(0, K) + P.substr(K + 1);
}

namespace {

// A path as the system that wrote the project spelled it: a drive letter or
// a backslash. Such a system compares folder names without letter case.
bool IsForeignPath(const String& Path) {
  return Path.find(u'\\') != String::npos || (Path.size() >= 2 && Path[1] == u':');
}

// Path relative to Folder (both folded), as ExtractRelativePath makes it;
// letter case counts only when CaseBlind is off. The relative tail keeps the
// letters of Path, since files on this system are found by them.
String RelativeTo(const String& Folder, const String& Path, bool CaseBlind) {
  if (!CaseBlind) return ExtractRelativePath(Folder, Path);
  const String LowerPath = WideLowerCase(Path);
  const String R = ExtractRelativePath(WideLowerCase(Folder), LowerPath);
  if (LowerPath.size() != Path.size()) return ExtractRelativePath(Folder, Path);
  size_t Up = 0;
  while (R.compare(Up, 3, u"../") == 0) Up += 3;
  const size_t Tail = R.size() - Up;
  return R.substr(0, Up) + Path.substr(Path.size() - Tail);
}

}  // namespace

String RecoverResourceFilePath(const String& Stored, const String& ProjectFile, const String& RecordedFolder) {
  const String P = DrivePathToUnix(Stored);
  if (P.empty()) return P;
  const String F = ExtractFilePath(ProjectFile, true);
  // A name relative to the project's folder is taken from there, never from
  // the folder the program was started in.
  const bool Relative = P[0] != u'/';
  if (Relative) {
    if (!F.empty() && FileExists(F + P)) return F + P;
  } else if (FileExists(P)) {
    return P;
  }
  if (F.empty()) return P;
  const String Name = ExtractFileName(P);
  if (!Name.empty() && FileExists(F + Name)) return F + Name;
  // A recorded folder written on another system carries its drive and
  // backslashes too; folded the same way, it relates to the folded path,
  // without regard to letter case when either was written there.
  const String Folder = DrivePathToUnix(RecordedFolder);
  if (!Relative && !Folder.empty()) {
    const String R = RelativeTo(Folder, P, IsForeignPath(Stored) || IsForeignPath(RecordedFolder));
    if (!R.empty() && FileExists(F + R)) return F + R;
  }
  return P;
}
