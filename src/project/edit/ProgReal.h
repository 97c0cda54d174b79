#pragma once
// The program data of the slideshow code answered from the engine settings
// (TKivProgram), and the path variables and resource roots of a project
// about to be rendered.

#include "app/core/ProgDummy.h"
#include "base/Types.h"

class TIniFile;

class TProgReal : public TProgDummy {
public:
  String ButtonsRoot() override;
  // The version with ".0" added when it has no '.'.
  String Prog_VersionWithZero() override;
  // "0" when the minor version is empty.
  String Prog_MinVersion() override;
  // InitPathModifiersForVideo(Ini, "").
  void InitPathModifiersForVideo(TIniFile* Ini) override;
  // The folder of the last project loaded from an INI tree.
  String BaseDir() override;
  String RootAppData_CurVer() override;
  String KivRootResources() override;
};

// A new TProgReal, for AllocProgData.
TProgDummy* AllocProgReal();
// Makes AllocProgReal the program data allocator (the task list's install,
// called after it in the program, puts its own allocator in its place),
// creates the project events and fills the effect files' hooks: a new
// effect file's [Main] from a new editing project (GetProjectForEditorHook)
// and the repair of an opened effect file's resources
// (BugCatchEffectResourcesHook).
void InstallProjectEdit();

// Replaces the process-wide path variables and the resource roots for
// rendering Ini: the program's folders, then the project's own resource
// folder ([Main] "OverlapResourcePath", else FileName with ".resources" in
// place of its extension, else none).
void InitPathModifiersForVideo(TIniFile* Ini, const String& FileName);
