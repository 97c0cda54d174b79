/*
 * Copies an old styles folder and an old transitions folder into one new store, each if its own
 * index file is present.
 */
#include "app/core/KivImportStore.h"

#include "files/FileCopy.h"
#include "files/FileUtils.h"

namespace {

String WithSlash(const String& Folder) {
  if (!Folder.empty() && Folder.back() == u'/') return Folder;
  return Folder + u"/";
}

bool EnsureFolder(const String& Folder) { return FolderExists(Folder) || ForceCreateFolder(Folder); }

}  // namespace

bool ImportKivStore9ToKiv10(const String& StylesFolder, const String& EffectsFolder, const String& DestFolder) {
  bool Result = false;
  const String Dest = WithSlash(DestFolder);
  const String Styles = WithSlash(StylesFolder);
  if (FileExists(Styles + u"userstyles_v9.ini")) {
    // Made just when there is something to copy, since MoveOldStore takes an existing store folder
    // as a reason to skip the import.
    EnsureFolder(DestFolder);
    const String Target = Dest + u"Slide Styles";
    if (CopyFolder(Styles, Target, true, true, true))
      Result = RenameFile(Target + u"/userstyles_v9.ini", Target + u"/styles.ini");
  }
  const String Effects = WithSlash(EffectsFolder);
  if (FileExists(Effects + u"effectuser.ini")) {
    EnsureFolder(DestFolder);
    // Sets true but not false, so a failure here keeps the success of the styles.
    if (CopyFolder(Effects, Dest + u"Transitions", true, true, true)) Result = true;
  }
  return Result;
}
