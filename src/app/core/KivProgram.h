#pragma once
// The slideshow engine's settings: the version of the project format it
// writes, the bundle folders of buttons, styles, transitions, themes and
// sounds, the user's folders for custom styles, transitions and templates,
// its own versioned folder with its own "apr.ini" and "Version" file, the
// appearance and the language.
//
// One instance per process, made by the first Prog(Resume) when slideshow
// code first needs it (not at start-up). On the first start of an engine
// version (its versioned folder did not exist) the creation hands over to
// the import of an older version's settings (ImportOlderSettings) and
// finishes when that is done; Resume lets the caller continue then. Created
// and finished on the main thread; other threads read the folder texts
// afterwards.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/options/OptionsStore.h"

class TIniFile;
class TStringList;

// Called when the engine settings are finished.
using TResumeProc = TProcedure;

enum TViewLayout : uint8_t { vlSlides, vlTimeline };
enum TExecutableType : uint8_t { etExe, etExeSigned, etPreview, etScreensaver, etMac, etSave };
enum TFormSlideCaller : uint8_t { tfcForm1, tfcFormSynch, tfcVisEditor };
enum TProjectOptionsType : uint8_t { potProject, potCustomTemplate, potDefaultTemplate };
// Sort orders of the file lists.
enum TSortType : uint8_t { stName, stExt, stSize, stDate, stExifDate };
extern const char16_t* const MethodStr[5];

// The settings tree also answers option paths (":Main:sav_autorecovery:1").
class TKivProgram : public TIniOptionsStore {
public:
  // Sets the singleton and Translate first; see the class comment.
  explicit TKivProgram(TResumeProc Resume);

  // Loads the settings and fills the folders that depend on them, the
  // appearance and the language; then calls the resume procedure.
  void FinishCreate();
  // The import's completion handler.
  void OnImportDone(TRefObject* Sender);
  // The translation hook installed by the creation: ReadLng.
  static String TranslateGate(const String& Section, const String& Key, const String& Default);

  TIniFile* AprIni() const { return Settings; }
  // Writes the settings tree to the settings file.
  bool SaveIniFile();
  // As the program data's, from the resources folder.
  void LoadLanguageIni(const String& Name);
  // "12.0", or with the minor version "12.05"; then a blank and the beta text.
  String GetVersionStr(bool WithMinor) const;
  // A private temporary folder (made on the first call, re-made when gone).
  String GetTempFolder();
  String RootSampleProject() const;
  // Folder queries, each ending with '/'.
  String GetThemesRoot() const;
  String GetEffectsRoot() const;
  String GetSoundsRoot() const;
  String GetStylesRoot() const;
  String GetCustomStoreRoot() const;
  String GetCustomStylesRoot() const;
  String GetCustomThemesRoot() const;
  String GetEffectsCustomRoot() const;

  TIniFile* Settings = nullptr;  // owned
  TResumeProc Resume;
  bool FirstStart = false;
  bool LanguageDetected = false;
  bool Created = false;
  bool Finished = false;
  // The appearance the settings ask for (switches "dark"/"light" first).
  bool DarkAppearance = true;
  String MajorVersion;      // "12"
  String Version;           // "12.0"
  String FullVersion;
  String MinorVersion;      // "5"
  String BetaLabel;
  String BetaText;
  String BuildText;         // "Build 3"
  String BaseProductName;   // "KIV Vistrel"
  String ProductName;
  String ProcessorSuffix;
  String NameWithMajorVersion;
  String NameWithVersion;
  TStringList* Languages = nullptr;  // owned
  String TempFolder;
  String AppSupportRoot;       // without '/'
  String AppSupportRootSlash;  // with '/'
  String VersionedFolder;      // ".../<id>/Versions/12.0"
  String SettingsFile;
  String UpdateFolder;
  String Resources;
  String ResourcesAll;
  String ButtonsFolder;
  String ButtonsRoot;
  String StylesAndTransitions;
  String CustomStoreFolder;
  String TemplatesFolder;
  String ConvertedImagesFolder;
  String MusicTimesFolder;
  TStringList* StylePacks = nullptr;  // owned
  // Read by the project model; nothing in this program fills them.
  bool InsertSwitch = false;
  uint8_t UndoSwitch = 0;
  // Undo points leave the durations of slides that keep their end alone.
  bool KFSDAdjustOff = false;
  bool NewPauseMode = false;
  String VideoStylesFolder;
  String CurrentProjectFile;
  String ProjectBaseDir;

protected:
  void Dispose() override;
};

// The engine settings; made with Resume on the first call (Resume runs when
// they are finished). Later calls run a given Resume at once.
TKivProgram* Prog(TResumeProc Resume);
// Frees the singleton (module end; tests).
void FreeKivProgram();

// The import of an older version's settings at the first start of an engine
// version: TargetFolder is the new versioned folder; OnDone must be called
// exactly once when the import is over (at once when there is nothing to
// import). The default finds nothing and finishes at once.
using TImportSettingsProc = void (*)(const String& TargetFolder, const String& VersionStr, const String& BetaLabel,
                                     TNotifyEvent OnDone);
extern TImportSettingsProc ImportOlderSettings;

// Settings of other subsystems that the engine settings fix; each is filled
// by the subsystem that owns it.
struct TEngineSettingsHooks {
  void (*SetWaveCacheFolder)(const String& Folder) = nullptr;  // <caches>/Norvane-WaveCache/
  void (*SetRootShadowsIni)(const String& Path) = nullptr;     // <versioned folder>/apr_shadows.ini
};
extern TEngineSettingsHooks EngineSettingsHooks;

String ViewLayoutToString(TViewLayout Layout);
TViewLayout StringToViewLayout(const String& Text);
TSortType SrtToSortMethod(const String& Text);
String SortMethodToSrt(TSortType Sort);
