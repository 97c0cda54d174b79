#pragma once
// Making a user effect self-contained, and loading effects from files.
//
// Saving a user effect runs, in this order: SetAbsolutePath (relative
// references become absolute), CopyResourceFile (every referenced file is
// written into the effect's own folder of the store) and SetEnVariablePath
// (every reference into the store becomes the store path form "%store%/
// Transitions/<id>/<file>"). ClearUnsedResource deletes the store files no
// effect uses any more. LoadEffectIni reads one effect from a ".kivf" file or
// from a package (".kiveff", ".zip") holding one.
//
// Store files are reached through the store root's virtual file system (or a
// private one over that root when the chain has none), so every write and
// delete stays inside the root. Missing files are skipped; nothing here
// reports errors.

#include <cstdint>
#include <set>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/virtual/Forward.h"
#include "ini/Forward.h"
#include "slideshow/effects/Forward.h"

class TStringList;

// Checks and repairs the resources of an effect file just opened (filled by
// the project editing library; nil: nothing checked).
extern void (*BugCatchEffectResourcesHook)(TIniFile* Ini, const String& FileName);

class TResEffectHelper : public TRefObject {
public:
  TRef<TKIVEffectManager> FManager;
  TEffectProp* FEffect = nullptr;  // not owned
  TRef<TVirtFileSystem> FVirtFS;
  String FStorePath;         // ends in '/'
  std::set<String> FFiles;   // names already handled

  void SetEffManager(TKIVEffectManager* Manager);
  void SetPathToStore(const String& Path);
  void SetVirtualFilSystem(TVirtFileSystem* V);
  void AfterChangeStorePath();
  // The store root: the folder holding the manager's store folder.
  String StoreRoot() const;
  // "%store%/Transitions/<id>/<file name of Name>"; empty when the id or the
  // file name is no safe path component.
  String StorePathForm(const String& Name) const;

  // Reference handlers (see ScanEffectReferences).
  void ChangeRelative2Absolute(String& Path, bool& Changed);
  void ChangeAbsolute2VirtualPath(String& Path, bool& Changed);
  void DuplicateResourceFile(String& Path, bool& Changed);
  void AddVirtFileName(String& Path, bool& Changed);

protected:
  void Dispose() override;
};

bool SetAbsolutePath(TEffectProp* Entry, const String& StoreFolder);
bool CopyResourceFile(TEffectProp* Entry);
bool SetEnVariablePath(TEffectProp* Entry);
// Deletes the files of the manager's store that no store or slide effect
// uses; never ".effsrc", ".kivlnk" or the store files themselves.
void ClearUnsedResource(TKIVEffectManager* Manager);
// Appends the full path of every file below Folder whose extension (without
// the dot) is Ext, without regard to case; how many were appended.
int32_t ReadFileEffectList(const String& Folder, TStringList* List, const String& Ext);
// A project-format effect file opened with format conversion as a new tree
// owned by the caller; nil when it is missing or the opener refuses it.
TIniFile* OpenEffectFile(const String& FileName);
// One effect read from FileName (".kivf", or a ".kiveff"/".zip" package
// holding one) as a new tree owned by the caller; nil for any other
// extension, a package without an effect file, a missing file or a file the
// project opener refuses.
TIniFile* LoadEffectIni(const String& FileName);

// An older copier of effect resources into a flat folder.
class TEffResourceManager : public TRefObject {
public:
  // The number of distinct files met; each existing one is copied into
  // Folder under a name of its own.
  int32_t CopyResource(TEffectProp* Entry, const String& Folder);
  // Whether the entry references at least one file.
  bool HasResource(TEffectProp* Entry);
  // References are replaced by their names in Folder when Force is set or
  // their file is missing; the number of distinct files met.
  int32_t RepairResource(TEffectProp* Entry, const String& Folder, bool Force);
  // Folder + '/' + Name, or Name with "_1", "_2" ... before its extension:
  // the first not yet produced by this run.
  String GenerateFileName(const String& Folder, const String& Name);

  int32_t FCount = 0;
  String FFolder;
  bool FForce = false;
  uint8_t FMode = 0;  // 0 scan, 1 copy, 2 repair

private:
  void DoScanResource(TEffectProp* Entry);
  void OnFindFile(String& Path, bool& Replace);
  std::set<String> FFiles;
  std::set<String> FNames;
};
