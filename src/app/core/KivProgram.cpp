/*
 * Builds and holds the engine's one settings object in two phases. The constructor works out
 * version texts and folders and creates the versioned folder; FinishCreate then loads the ini and
 * fills what depends on it. On a first start the import hook runs between the two, so that the ini
 * is read after the copied one is in place, and its completion handler leads to FinishCreate. Prog
 * makes the object on demand and Dispose takes it down.
 */
#include "app/core/KivProgram.h"

#include <utility>

#include "app/core/AppFolders.h"
#include "app/core/CommandLine.h"
#include "app/core/LangTypes.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/FileAPI.h"
#include "files/FileUtils.h"
#include "files/Stream.h"
#include "files/SystemFolders.h"
#include "files/TempFolders.h"
#include "ini/IniFile.h"
#include "ini/TextUtils.h"

namespace {

// The major version also names the versioned folder: "12" leads to "Versions/12.0". Raising it
// therefore gives a fresh folder and a first start with an import, while a new minor version keeps
// the folder and its settings.
constexpr const char16_t* CEngineMajorVersion = u"12";
constexpr const char16_t* CEngineMinorVersion = u"5";
constexpr const char16_t* CEngineBetaLabel = u"";
constexpr const char16_t* CEngineBuildText = u"Build 3";
constexpr const char16_t* CBaseProductName = u"KIV Vistrel";

constexpr const char16_t* EngineLanguages[] = {
    u"English", u"Chinese Simplified", u"French",       u"German",  u"Hungarian", u"Italian",   u"Japanese",
    u"Korean",  u"Nederlands",         u"Nederlands 2", u"Russian", u"Slovak",    u"Slovenian", u"Spanish",
};

TKivProgram* KivSingleton = nullptr;

// Calls OnDone synchronously, so FinishCreate then runs inside the constructor. The null sender is
// fine because OnImportDone ignores it.
void NoImport(const String&, const String&, const String&, TNotifyEvent OnDone) { OnDone(nullptr); }

// A folder under the caches, made when missing (one retry).
String CacheSubFolder(const String& Name) {
  const String F = AddPathDelimiter(GetAppCacheDir(false)) + Name;
  if (!FolderExists(F) && !ForceCreateFolder(F)) ForceCreateFolder(F);
  return F;
}

}  // namespace

const char16_t* const MethodStr[5] = {u"Name", u"Ext", u"Size", u"ModifiedDate", u"ExifDate"};
// A replacement must be installed before the first Prog call, because the constructor calls this
// hook on a first start.
TImportSettingsProc ImportOlderSettings = &NoImport;
TEngineSettingsHooks EngineSettingsHooks;

TKivProgram::TKivProgram(TResumeProc AResume) {
  Translate = &TKivProgram::TranslateGate;
  // Set before anything else can call back, so that a Prog call made during the construction finds
  // this object instead of making a second one.
  KivSingleton = this;
  Resume = AResume;

  MajorVersion = CEngineMajorVersion;
  Version = MajorVersion;
  if (Version.find(u'.') == String::npos) Version += u".0";
  MinorVersion = CEngineMinorVersion;
  if (MinorVersion.empty()) MinorVersion = u"0";
  BetaLabel = CEngineBetaLabel;
  if (!BetaLabel.empty()) BetaText = u"Beta " + BetaLabel;
  FullVersion = BetaText.empty() ? Version : Version + u" " + BetaText;
  BuildText = CEngineBuildText;
  BaseProductName = CBaseProductName;
  ProductName = BaseProductName;
  ProcessorSuffix = BuildProcessorSuffix();
  const String Beta = BetaText.empty() ? String() : u" " + BetaText;
  NameWithMajorVersion = ProductName + u" " + MajorVersion + Beta;
  // The minor version is appended without a dot because Version already ends in ".0": "12.0" and
  // "5" give "KIV Vistrel 12.05", followed by the beta text if there is one.
  NameWithVersion = ProductName + u" " + Version + MinorVersion + Beta;

  Languages = new TStringList;
  for (const char16_t* L : EngineLanguages) Languages->Add(L);

  Resources = RemovePathDelimiter(AppResourcesDir());
  ResourcesAll = Resources + u"/" + u"All";
  ButtonsFolder = ResourcesAll + u"/" + u"Buttons";
  ButtonsRoot = ButtonsFolder + u"/";

  AppSupportRoot = RemovePathDelimiter(GetAppSupportDir(false));
  String V = Version;
  if (V.size() == 1) V += u".0";
  VersionedFolder = AddPathDelimiter(AppSupportRoot) + u"Versions" + u"/" + V;
  // Must be asked before the folder is created below; afterwards the test would find it on a first
  // start too.
  FirstStart = !FolderExists(VersionedFolder);
  ForceCreateFolder(AppSupportRoot);
  ForceCreateFolder(VersionedFolder);

  // The version file: the full version as 8-bit text and one CR.
  const String VersionFile = VersionedFolder + u"/" + u"Version";
  // Written once and then left alone. The import refuses the old folder's "version" entry, so the
  // copy cannot replace this file. A failed write is tolerated: IsNewerVersion treats a folder
  // without the file as not newer.
  if (!FileExists(VersionFile)) {
    try {
      TRef<TStream> S = TRef<TStream>::Adopt(WriteFile ? WriteFile(VersionFile, true) : nullptr);
      if (S) S->WriteAnsiString(WideStringToUTF8(FullVersion) + "\r");
    } catch (...) {
    }
  }

  if (EngineSettingsHooks.SetWaveCacheFolder)
    EngineSettingsHooks.SetWaveCacheFolder(AddPathDelimiter(GetAppCacheDir(false)) + u"Norvane-WaveCache" + u"/");
  AppSupportRootSlash = AppSupportRoot + u"/";
  SettingsFile = VersionedFolder + u"/" + u"apr.ini";
  if (EngineSettingsHooks.SetRootShadowsIni)
    EngineSettingsHooks.SetRootShadowsIni(VersionedFolder + u"/" + u"apr_shadows.ini");

  UpdateFolder = AppSupportRoot + u"/" + u"UpdatedVersion";
  // Whatever an earlier run left in the update folder is removed at each creation.
  if (FolderExists(UpdateFolder)) ForceDeleteFolder(UpdateFolder);

  // Has to exist before the import or FinishCreate below, which loads into it. IniFile is a second
  // pointer to the same tree, not a second owner.
  Settings = new TIniFile;
  IniFile = Settings;
  ConvertedImagesFolder = CacheSubFolder(u"ConvertedImages");
  MusicTimesFolder = CacheSubFolder(u"MusicTimes");

  if (FirstStart) {
    // The import may show a dialog before the settings are read, so the default language serves
    // until FinishCreate loads the chosen one.
    LoadLanguageIni(GetDefLang());
    // Without the beta number, for example "12.0 Beta", so that it matches the folders of other
    // betas of this version in the import's toolbar rule.
    const String ImportBeta = BetaText.empty() ? String() : Version + u" Beta";
    ImportOlderSettings(VersionedFolder, GetVersionStr(false), ImportBeta,
                        MakeMethod<&TKivProgram::OnImportDone>(this));
  } else {
    FinishCreate();
  }
  // An import with a dialog may still be open here: Created is then true while Finished waits for
  // FinishCreate.
  Created = true;
}

void TKivProgram::OnImportDone(TRefObject*) { FinishCreate(); }

// Reached from the constructor or from the import's handler. The load result is ignored because
// each read below names its own default, so a missing ini simply gives the defaults.
void TKivProgram::FinishCreate() {
  (void)Settings->LoadFromFile(SettingsFile);
  StylesAndTransitions = ResourcesAll + u"/" + u"StylesAndTransitions";
  // Folders of an older layout under the documents folder mean the default.
  const String OldStore = AddPathDelimiter(GetUserFolderPath(kFolderDocuments)) + u"Lumivex" + u"/";
  const String DefStore = AppSupportRootSlash + u"Styles and Transitions";
  CustomStoreFolder = Settings->ReadString(u"Main", u"StylesAndEffectsFolder", DefStore);
  // An exact comparison: just the old default location is redirected, and a folder the user chose
  // elsewhere is kept.
  if (CustomStoreFolder == OldStore + u"Styles and Transitions") CustomStoreFolder = DefStore;
  const String DefTemplates = AppSupportRootSlash + u"Templates";
  TemplatesFolder = Settings->ReadString(u"Main", u"TemplatesFolder", DefTemplates);
  if (TemplatesFolder == OldStore + u"Templates") TemplatesFolder = DefTemplates;

  // The new list is in place before the old one is freed, so the member does not point to a freed
  // list.
  TRefObject::Free(std::exchange(StylePacks, new TStringList));
  const String Packs = AppSupportRoot + u"/" + u"StylePacks" + u"/" + u"StylePacks.txt";
  // A list that failed to load is emptied, so no partly read content is used.
  if (FileExists(Packs) && !ReadStringListFromFile(Packs, StylePacks)) StylePacks->Clear();

  // "dark" wins if both switches are given. Without a switch, the ini value 0, also the default
  // for a missing entry, means dark and other numbers mean light.
  if (Commands && Commands->FindCommand(u"dark"))
    DarkAppearance = true;
  else if (Commands && Commands->FindCommand(u"light"))
    DarkAppearance = false;
  else
    DarkAppearance = Settings->ReadInteger(u"Options", u"Appearance", 0) == 0;

  LangTypes::Lang = Settings->ReadString(u"Options", u"CurrentLanguage", u"");
  // The stored language counts just when the ini also says it was detected; otherwise the default
  // language replaces it.
  if (!Settings->ReadBool(u"Options", u"Language_Detected", false)) LangTypes::Lang = GetDefLang();
  LanguageDetected = true;
  LoadLanguageIni(LangTypes::Lang);
  // Set before Resume so that the resumed caller sees a finished object.
  Finished = true;
  if (Resume) Resume();
}

String TKivProgram::TranslateGate(const String& Section, const String& Key, const String& Default) {
  return ReadLng(Section, Key, Default);
}

bool TKivProgram::SaveIniFile() { return Settings->SaveToFile(SettingsFile); }

void TKivProgram::LoadLanguageIni(const String& Name) { LoadLanguageFromFolder(Resources, Name); }

String TKivProgram::GetVersionStr(bool WithMinor) const {
  String S = Version;
  if (WithMinor) S += MinorVersion;
  if (!BetaText.empty()) S += u" " + BetaText;
  return S;
}

String TKivProgram::GetTempFolder() {
  // The path is allocated once and kept; if the folder disappears later, it is made again under
  // the same path.
  if (TempFolder.empty()) TempFolder = AllocTempDir(true, true);
  if (!FolderExists(TempFolder)) ForceCreateFolder(TempFolder);
  return TempFolder;
}

String TKivProgram::RootSampleProject() const {
  const String Name = LangTypes::Lang == u"French" ? u"Sample Project FR.kiv" : u"Sample Project.kiv";
  return ResourcesAll + u"/" + u"Examples" + u"/" + u"Sample Project" + u"/" + Name;
}

String TKivProgram::GetThemesRoot() const { return StylesAndTransitions + u"/" + u"Themes" + u"/"; }
String TKivProgram::GetEffectsRoot() const { return StylesAndTransitions + u"/" + u"Transitions" + u"/"; }
String TKivProgram::GetSoundsRoot() const { return StylesAndTransitions + u"/" + u"Sounds" + u"/"; }
String TKivProgram::GetStylesRoot() const { return StylesAndTransitions + u"/" + u"Slide Styles" + u"/"; }
String TKivProgram::GetCustomStoreRoot() const { return AddPathDelimiter(CustomStoreFolder); }
String TKivProgram::GetCustomStylesRoot() const { return GetCustomStoreRoot() + u"Slide Styles" + u"/"; }
String TKivProgram::GetCustomThemesRoot() const { return GetCustomStoreRoot() + u"Themes" + u"/"; }
String TKivProgram::GetEffectsCustomRoot() const { return GetCustomStoreRoot() + u"Transitions" + u"/"; }

// Settings is freed without being written, so changes must go through SaveIniFile beforehand.
// IniFile is cleared first because it points to the same tree, and the base class is disposed
// last.
void TKivProgram::Dispose() {
  TRefObject::Free(std::exchange(StylePacks, nullptr));
  IniFile = nullptr;
  TRefObject::Free(std::exchange(Settings, nullptr));
  TRefObject::Free(std::exchange(Languages, nullptr));
  SetLanguageTree(nullptr);
  SetEnglishTree(nullptr);
  if (KivSingleton == this) KivSingleton = nullptr;
  TIniOptionsStore::Dispose();
}

// The result of new is not stored here because the constructor sets KivSingleton itself. A first
// Resume is kept in the object and called by FinishCreate.
TKivProgram* Prog(TResumeProc Resume) {
  if (!KivSingleton)
    new TKivProgram(Resume);  // becomes the singleton
  else if (Resume)
    Resume();
  return KivSingleton;
}

void FreeKivProgram() { TRefObject::Free(KivSingleton); }

String ViewLayoutToString(TViewLayout Layout) { return Layout == vlTimeline ? u"timeline" : u"slides"; }

// Case does not matter, and any text other than "timeline" means slides.
TViewLayout StringToViewLayout(const String& Text) {
  return WideLowerCase(Text) == u"timeline" ? vlTimeline : vlSlides;
}

// The index becomes the enum value, so MethodStr must keep the order of TSortType: "Size" is at
// index 2 and gives stSize. The match is case-sensitive, and unknown text falls back to sorting by
// name.
TSortType SrtToSortMethod(const String& Text) {
  for (int32_t I = 0; I < 5; ++I)
    if (Text == MethodStr[I]) return TSortType(I);
  return stName;
}

String SortMethodToSrt(TSortType Sort) { return Sort < 5 ? String(MethodStr[Sort]) : String(); }
