#include "toolkit/lists/FileListRename.h"

#include "base/Localization.h"
#include "files/FileUtils.h"

namespace {
const char16_t* const RenameLngSection = u"FilePanel";

String RenameStripFolderDelimiter(const String& Path) {
  String P = Path;
  while (P.size() > 1 && P.back() == u'/') P.pop_back();
  return P;
}
}  // namespace

String GetRenameRefusal(const String& Text) {
  if (Text.empty()) return Lang(RenameLngSection, u"RenameEmpty", u"A name cannot be empty.");
  if (Text.find(u'/') != String::npos)
    return Lang(RenameLngSection, u"RenameSlash", u"A name cannot contain \"/\".");
  if (Text == u"." || Text == u"..")
    return Lang(RenameLngSection, u"RenameDots", u"\".\" and \"..\" cannot be used as names.");
  return String();
}

String GetRenamedPath(const String& Path, const String& Text, bool IsFolder) {
  const String P = RenameStripFolderDelimiter(Path);
  const String Ext = IsFolder ? String() : ExtractFileExt(ExtractFileName(P));
  return ExtractFilePath(P, true) + Text + Ext;
}

String GetRenameEditText(const String& Path, bool IsFolder) {
  const String Name = ExtractFileName(RenameStripFolderDelimiter(Path));
  return IsFolder ? Name : ChangeFileExt(Name, String());
}
