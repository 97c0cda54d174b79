#pragma once
// The import of an older version's settings at the first start of an engine
// version. The folders of older versions beside the new one that hold an
// "apr.ini" are offered in a dialog (newer versions never); the chosen one
// is copied into the new folder without caches, version-bound entries and
// the old version's queued tasks and markers (regular files and folders
// only: links never come along),
// and the user styles and transitions of the old store layout are moved into
// the current store. Whatever happens, the completion handler runs exactly
// once: a copy that fails is told (a log line and a message naming the
// folder) and the settings still finish.
//
// The dialog comes from the window side through the show procedure handed
// to the importer; without one the import finishes at once with nothing
// copied. Main thread only.

#include <cstdint>
#include <functional>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

class TStringList;

// Called with the chosen folder (empty after Cancel) when the dialog is gone.
using TImportFinishProc = std::function<void(const String& Folder)>;
// Shows the dialog for the folder paths (the procedure copies the list) and
// returns at once; OnFinish runs once when the dialog is disposed.
using TShowImportSettingsWindow = bool (*)(TStringList* Folders, TImportFinishProc OnFinish);

class TKivImportSettings : public TRefObject {
public:
  explicit TKivImportSettings(TShowImportSettingsWindow AShowWindow) : ShowWindow(AShowWindow) {}

  // Starts the import; returns at once (the dialog is not modal).
  void ImportSettings(const String& ATargetFolder, const String& VersionStr, const String& ABetaLabel);
  // Copies from SourceFolder when it is not empty, then calls OnImportDone.
  void FinishImport(const String& SourceFolder);
  // Copies the folder tree and moves the old style store; false when the
  // copy failed.
  bool CopyOldSettingsFiles(const String& Source, const String& Target);
  // The candidates of TargetFolder's parent in the order offered (paths).
  void ListCandidates(const String& ATargetFolder, const String& VersionStr, TStringList* List);
  // False leaves an entry of the source folder out of the copy.
  bool OnCopyQuery(TFileCopier* Sender, const String& Path, TFileInfo* Info);

  static bool IsNewerVersion(const String& VersionStr, const String& VersionFile);
  // The first line of a file (at most 1024 bytes read); empty on any error.
  static String GetStringFromFile(const String& FileName);

  bool Asked = false;
  String TargetFolder;
  String SourceFolder;  // with a trailing '/' while copying
  String BetaLabel;
  TNotifyEvent OnImportDone;
  TShowImportSettingsWindow ShowWindow = nullptr;
};

// The ImportOlderSettings procedure over an importer that shows its dialog
// through ShowWindow; the importer lives until the completion handler ran.
void RunSettingsImport(TShowImportSettingsWindow ShowWindow, const String& TargetFolder, const String& VersionStr,
                       const String& BetaLabel, TNotifyEvent OnDone);
