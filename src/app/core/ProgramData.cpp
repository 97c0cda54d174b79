/*
 * Holds the product texts, folders, settings and language list the windows read, in one object per
 * process. Prog makes it on first use; its constructor works out the folders, notes which
 * languages are installed, then reads the settings, and these choose the language to load. The
 * current language's name and tree are not members but shared state in LangTypes, which the
 * getters pass on. FreeProg drops the object first and the language trees after it.
 */
#include "app/core/ProgramData.h"

#include <utility>

#include "app/core/AppFolders.h"
#include "app/core/LangTypes.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/SystemFolders.h"
#include "ini/IniFile.h"

namespace {

// Compiled-in program constants; a new major version gets a fresh data folder.
constexpr const char16_t* CDefProductName = u"KIV Reeltune";
// Goes into the data folder's path: "1" gives "Versions/1.0" and "2" would give "Versions/2.0",
// where "apr.ini" is then looked for. The release number and build text do not affect the path.
constexpr const char16_t* CMajorVersion = u"1";
constexpr const char16_t* CReleaseNumber = u"3";
constexpr const char16_t* CBuildText = u"Build 1";
constexpr const char16_t* CBetaLabel = u"";

// The credits of the about box.
// The about box translates the three heading lines.
constexpr const char* CThanksText =
    "Developed by:\n"
    "The video converter team\n"
    "Special thanks:\n"
    "Everyone who tested the converter and reported problems\n"
    "Built on these libraries:\n"
    "FFmpeg (GNU LGPL 2.1 or later)\n"
    "zlib (zlib licence)\n"
    "libjpeg-turbo (IJG and BSD licences)\n"
    "Little CMS (MIT licence)\n"
    "SDL2 (zlib licence)\n"
    "FreeType (FreeType licence)\n"
    "HarfBuzz (MIT licence)\n"
    "fontconfig (MIT licence)\n"
    "libepoxy (MIT licence)\n"
    "Mesa (MIT licence)\n"
    "GoogleTest (BSD 3-clause licence, tests only)\n"
    "Translators:\n"
    "The translators of the language files\n";

TProgramData* ProgSingleton = nullptr;

}  // namespace

// Each name is also a file name without its ".ini", so its spelling must match the language file.
// The size is fixed here and in the header; a shorter list would leave null pointers for
// AddSupportedLanguages to read.
const char16_t* const SupportedLanguageNames[16] = {
    u"English",   u"Arabic",  u"Chinese Simplified", u"Chinese Traditional", u"Farsi",      u"French",
    u"German",    u"Hungarian", u"Italian",          u"Korean",              u"Nederlands", u"Nederlands 2",
    u"Slovak",    u"Russian", u"Slovenian",          u"Spanish",
};

String LanguageOwnName(const String& Name) {
  // Each language as its own speakers write it, so that one finds one's
  // language whatever language the menu is in.
  static const std::pair<const char16_t*, const char16_t*> Own[] = {
      {u"English", u"English"},
      {u"Arabic", u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629"},
      {u"Chinese Simplified", u"\u7B80\u4F53\u4E2D\u6587"},
      {u"Chinese Traditional", u"\u7E41\u9AD4\u4E2D\u6587"},
      {u"Farsi", u"\u0641\u0627\u0631\u0633\u06CC"},
      {u"French", u"Fran\u00E7ais"},
      {u"German", u"Deutsch"},
      {u"Hungarian", u"Magyar"},
      {u"Italian", u"Italiano"},
      {u"Korean", u"\uD55C\uAD6D\uC5B4"},
      {u"Nederlands", u"Nederlands"},
      {u"Slovak", u"Sloven\u010Dina"},
      {u"Russian", u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
      {u"Slovenian", u"Sloven\u0161\u010Dina"},
      {u"Spanish", u"Espa\u00F1ol"},
  };
  for (const auto& [Key, Shown] : Own)
    if (Name == Key) return Shown;
  // Reached by "Nederlands 2", which has no entry above, and by unknown names.
  return Name;
}

TProgramData::TProgramData() {
  DefProductName = CDefProductName;
  MajorVersion = CMajorVersion;
  ReleaseNumber = CReleaseNumber;
  BuildText = CBuildText;
  Version = MajorVersion;
  if (Version.find(u'.') == String::npos) Version += u".0";
  const String Beta = CBetaLabel;
  if (!Beta.empty()) BetaText = u"Beta " + Beta;
  ProcessorSuffix = BuildProcessorSuffix();

  // The order matters from here on: the language scan and LoadIniFile use ResourcesFolder, and
  // LoadIniFile also needs DataFolder set and Settings created.
  ResourcesFolder = RemovePathDelimiter(AppResourcesDir());
  AppSupportFolder = RemovePathDelimiter(GetAppSupportDir(false));
  String V = Version;
  if (V.size() == 1) V += u".0";
  DataFolder = AddPathDelimiter(AppSupportFolder) + u"Versions" + u"/" + V;

  Languages = new TStringList;
  AddSupportedLanguages(AddPathDelimiter(ResourcesFolder));
  Settings = new TIniFile;
  ForceCreateFolder(AppSupportFolder);
  ForceCreateFolder(DataFolder);
  LoadIniFile();
}

void TProgramData::Dispose() {
  // The member is cleared before its object is freed, so it never points at a freed one.
  TRefObject::Free(std::exchange(Settings, nullptr));
  TRefObject::Free(std::exchange(Languages, nullptr));
  TRefObject::Dispose();
}

String TProgramData::GetLang() const { return LangTypes::Lang; }

// Changes the name only; the loaded tree stays until LoadLanguageIni runs.
void TProgramData::SetLang(const String& Name) { LangTypes::Lang = Name; }

void TProgramData::AddSupportedLanguages(const String& Folder) {
  for (const char16_t* Name : SupportedLanguageNames)
    if (FileExists(Folder + Name + u".ini")) Languages->Add(Name);
}

String TProgramData::SettingsFileName() const { return AddPathDelimiter(DataFolder) + u"apr.ini"; }

void TProgramData::LoadIniFile() {
  const String Path = SettingsFileName();
  // A file that cannot be read leaves the tree empty; the defaults apply.
  if (FileExists(Path)) (void)Settings->LoadFromFile(Path);
  String Name = Settings->ReadString(u"Options", u"CurrentLanguage", GetDefLang());
  // ReadString's default covers a missing entry; this covers one that is present but empty.
  if (Name.empty()) Name = GetDefLang();
  SetLang(Name);
  LoadLanguageIni(GetLang());
}

void TProgramData::LoadLanguageIni(const String& Name) { LoadLanguageFromFolder(ResourcesFolder, Name); }

bool TProgramData::SaveIniFile() {
  const String Folder = AddPathDelimiter(DataFolder);
  // The constructor made the folder, but it may have been removed while the program ran.
  if (!FolderExists(Folder)) ForceCreateFolder(Folder);
  return Settings->SaveToFile(Folder + u"apr.ini");
}

TIniFile* TProgramData::GetLangIni() const { return LangTypes::Lng; }

String TProgramData::BaseProductName() const {
  // Translate is a hook that may be unset, and the compiled-in name then stands.
  if (Translate) return Translate(u"Common", u"ProgName", DefProductName);
  return DefProductName;
}

String TProgramData::Prog_FullVersion() const { return BetaText.empty() ? Version : Version + u" " + BetaText; }

String TProgramData::AboutKiv_Thanks_Txt() const { return UTF8ToWideString(CThanksText); }

// The spelling "TaksList" is part of the path on disk; changing it would point the program at a
// different folder.
String TProgramData::TaskFolder() const { return AddPathDelimiter(DataFolder) + AddPathDelimiter(u"TaksList"); }

TProgramData* Prog() {
  // The pointer is set only once the constructor has returned, so nothing the constructor calls
  // may call Prog, which would begin a second object. There is no lock either.
  if (!ProgSingleton) ProgSingleton = new TProgramData;
  return ProgSingleton;
}

void FreeProg() {
  // A later Prog call builds a new object, since the pointer is null again.
  TRefObject::Free(std::exchange(ProgSingleton, nullptr));
  FreeLanguageTrees();
}

void GetKivAppData(String& Root, String& CurrentVersion) {
  Root = RemovePathDelimiter(GetAppSupportDir(false));
  CurrentVersion = GetAppSupportDir(false) + u"/" + u"CurrentVersion";
}

String ExcludeTrailingDelimiter3(const String& Path) {
  // The length limit keeps a root such as "C:/" whole, while "/ab/" becomes "/ab". Only one '/' is
  // taken off.
  if (Path.size() > 3 && Path.back() == u'/') return Path.substr(0, Path.size() - 1);
  return Path;
}
