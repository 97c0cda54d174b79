#include "files/SystemFolders.h"

#include <filesystem>
#include <system_error>

#include "base/UTF8.h"
#include "files/FileAPI.h"
#include "files/FileUtils.h"

String AppBundleIdentifier;

namespace {

String DelimiterRule(const String& Path, bool WithDelimiter) {
  return WithDelimiter ? AddPathDelimiter(Path) : RemovePathDelimiter(Path);
}

String BundleDir(const char16_t* Name) { return AddPathDelimiter(ProgramResourcesPath) + Name; }

}  // namespace

String GetSystemRoot(bool) { return u"/"; }

String GetTempFolder(bool WithDelimiter, bool UseAppCache) {
  String P = UseAppCache ? GetAppCacheDir(false) : GetSystemFolder(kFolderTemp);
  if (P.empty()) P = u"/var/tmp";
  return DelimiterRule(P, WithDelimiter);
}

String GetAppDataFolderEx(TAppDataFolderType, bool WithDelimiter) {
  return DelimiterRule(GetSystemFolder(kFolderPreferences), WithDelimiter);
}

String GetAppDataFolder(bool Common, bool WithDelimiter) {
  return GetAppDataFolderEx(Common ? adft_Common : adft_SharedUser, WithDelimiter);
}

String GetDocumentsFolder(bool Shared, bool WithDelimiter) {
  return DelimiterRule(GetSystemFolder(Shared ? kFolderSharedData : kFolderDocuments), WithDelimiter);
}

String GetUserFolder(TUserFolderType, bool WithDelimiter) {
  return DelimiterRule(GetSignificantDir(9, 1), WithDelimiter);
}

String GetSignificantDir(int32_t Directory, uint32_t DomainMask) {
  if (!(DomainMask & 1)) return String();
  switch (Directory) {
    case 9:
      return GetUserFolderPath(kFolderDocuments);
    case 13:
      return GetUserFolderPath(kFolderCaches);
    case 14:
      return GetUserFolderPath(kFolderAppSupport);
    default:
      return String();
  }
}

String GetAppID() { return AppBundleIdentifier.empty() ? String(u"testappqz") : AppBundleIdentifier; }

String GetAppSupportDir(bool NoAppID) {
  const String P = AddPathDelimiter(GetSignificantDir(14, 1));
  return NoAppID ? P : P + GetAppID();
}

String GetAppCacheDir(bool NoAppID) {
  const String P = AddPathDelimiter(GetSignificantDir(13, 1));
  return NoAppID ? P : P + GetAppID();
}

String GetHomeDir() { return AddPathDelimiter(GetHomeFolder()); }

String GetBundleResourcesDir() { return BundleDir(u"share"); }
String GetBundleFrameworksDir() { return BundleDir(u"lib"); }
String GetBundleMacOSDir() { return BundleDir(u"bin"); }

String GetLocalizedNameForFolder(const String& Path) {
  const String Name = ExtractFileName(Path);
  return Name.empty() ? Path : Name;
}

String GetGroupContainerForSandbox() { return String(); }

bool NSCopyFolder(const String& Source, const String& Dest) {
  namespace fs = std::filesystem;
  const fs::path Src(StringToSysPath(Source)), Dst(StringToSysPath(Dest));
  std::error_code Ec;
  if (Source.empty() || Dest.empty() || fs::exists(fs::symlink_status(Dst, Ec))) return false;
  if (!fs::exists(fs::symlink_status(Src, Ec))) return false;
  fs::copy(Src, Dst, fs::copy_options::recursive | fs::copy_options::copy_symlinks, Ec);
  return !Ec;
}
