#pragma once
// The application's program data as the windows see it: product name and
// version texts, the folders of the process, the settings file "apr.ini"
// (current language, dark mode), the installed user-interface languages and
// the restart flag.
//
// One instance per process, made by the first call of Prog (the program
// body calls it early at start-up, so the folders exist and the language is
// loaded before any window is made). Main thread only; the texts and folders
// never change after creation, so other threads may read them.
//
// Folders: the application support folder is the user's data folder
// followed by the program identifier; the data folder below it is
// "<support>/Versions/" + version (one '/' between parts; the folder that
// older builds named with a doubled '/' is the same folder).

#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

class TIniFile;
class TStringList;

class TProgramData : public TRefObject {
public:
  // Builds the folders, makes them, reads "apr.ini" and loads the language.
  TProgramData();

  String DefProductName;
  String MajorVersion;
  String ReleaseNumber;
  String ProcessorSuffix;
  String BuildText;
  String BetaText;
  String Version;             // "1.0"
  String AppSupportFolder;    // without trailing '/'
  String DataFolder;          // without trailing '/'
  String DocumentFolderPath;  // never set; empty
  String ResourcesFolder;     // without trailing '/'
  TIniFile* Settings = nullptr;     // the tree of "apr.ini"; owned
  bool RestartFlag = false;
  // The files the window held when the restart was asked for (full paths),
  // handed to the new instance in place of the launch's first argument.
  std::vector<String> RestartFiles;
  bool RestartWithFiles = false;
  TStringList* Languages = nullptr;  // installed languages; owned

  String GetLang() const;
  void SetLang(const String& Name);
  // Appends the names of the language table whose file exists in Folder (a
  // path ending in '/'), in table order.
  void AddSupportedLanguages(const String& Folder);
  // Reads "apr.ini" from the data folder and loads the language it names
  // (the system language when it names none).
  void LoadIniFile();
  // Loads the language file of Name from the resources folder, "English.ini"
  // (and the name "English") when it is missing; loads the English tree once.
  void LoadLanguageIni(const String& Name);
  // Writes the settings tree to "apr.ini" in the data folder (made when
  // missing). False when it could not be written; the previous file stays.
  bool SaveIniFile();
  // The current language tree (not a new reference; may be nil).
  TIniFile* GetLangIni() const;
  // The product name in the current language ([Common] "ProgName" through
  // Translate), else the default.
  String BaseProductName() const;
  String ProductName() const { return BaseProductName(); }
  // The version, a blank and the beta text when there is one.
  String Prog_FullVersion() const;
  String AboutKiv_Thanks_Txt() const;
  // The data folder, "TaksList" and '/'; not created here.
  String TaskFolder() const;
  String DocumentFolder() const { return DocumentFolderPath; }

  String SettingsFileName() const;

protected:
  void Dispose() override;
};

// The installed language names in the order AddSupportedLanguages tests them.
extern const char16_t* const SupportedLanguageNames[16];
// A language of that table by its own name ("German": "Deutsch"), as the
// language menu shows it; a name the table lacks comes back as it is.
String LanguageOwnName(const String& Name);

// The singleton, made on the first call.
TProgramData* Prog();
// Frees the singleton and the language trees it loaded (module end; tests).
void FreeProg();

// Root := the application support folder without trailing '/';
// CurrentVersion := the application support folder + "/CurrentVersion".
void GetKivAppData(String& Root, String& CurrentVersion);
// Path without its last character when longer than three characters and
// ending in '/'; otherwise unchanged.
String ExcludeTrailingDelimiter3(const String& Path);
