#include "project/convert/PathFinder.h"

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

String RecoverResourceFilePath(const String& Stored, const String& ProjectFile, const String& RecordedFolder) {
  const String P = DrivePathToUnix(Stored);
  if (P.empty()) return P;
  if (FileExists(P)) return P;
  const String F = ExtractFilePath(ProjectFile, true);
  if (F.empty()) return P;
  const String Name = ExtractFileName(P);
  if (!Name.empty() && FileExists(F + Name)) return F + Name;
  // A recorded folder written on another system carries its drive and
  // backslashes too; folded the same way, it relates to the folded path.
  const String Folder = DrivePathToUnix(RecordedFolder);
  if (!Folder.empty()) {
    const String R = ExtractRelativePath(Folder, P);
    if (!R.empty() && FileExists(F + R)) return F + R;
  }
  return P;
}
