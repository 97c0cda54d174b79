#pragma once
// Program-wide values as the slideshow and encoding code sees them: the
// project format version the program writes, the button themes folder, the
// base and data folders and the resources folder, without depending on the
// application's windows.
//
// GetProg answers one object made on first use by the replaceable allocator
// AllocProgData. The default makes a TProgDummy with neutral answers; other
// modules install a descendant at start-up, before the first GetProg (an
// allocator installed later has no effect). The first call must come before
// other threads use it; later calls only read.

#include "base/RefObject.h"
#include "base/Types.h"

class TIniFile;

class TProgDummy : public TRefObject {
public:
  // KivRootResources + "/All/Buttons".
  virtual String ButtonsRoot();
  virtual String Prog_VersionWithZero();  // "12.0"
  virtual String Prog_MinVersion();       // "0"
  // Sets the path variables of a tree about to be rendered; nothing here.
  virtual void InitPathModifiersForVideo(TIniFile* Ini);
  virtual String BaseDir();             // empty
  virtual String RootAppData_CurVer();  // empty
  // The resources folder without a trailing '/'.
  virtual String KivRootResources();
};

// Returns a new reference to a new TProgDummy or descendant.
using TAllocProgData = TProgDummy* (*)();
extern TAllocProgData AllocProgData;
TProgDummy* AllocProgDummy();

// The singleton; made by AllocProgData on the first call.
TProgDummy* GetProg();
// Frees the singleton (module end; tests).
void FreeProgDummy();
