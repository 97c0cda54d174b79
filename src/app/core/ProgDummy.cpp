/*
 * Supplies neutral program-wide values through one lazily made object. GetProg calls the allocator
 * pointer only while no object exists, so a replacement must be installed before that.
 */
#include "app/core/ProgDummy.h"

#include <utility>

#include "app/core/AppFolders.h"
#include "files/FileUtils.h"

namespace {
TProgDummy* ProgDummySingleton = nullptr;
}  // namespace

// Built on the virtual KivRootResources, so a descendant overriding that moves this folder too.
String TProgDummy::ButtonsRoot() { return KivRootResources() + u"/" + u"All" + u"/" + u"Buttons"; }
String TProgDummy::Prog_VersionWithZero() { return u"12.0"; }
String TProgDummy::Prog_MinVersion() { return u"0"; }
void TProgDummy::InitPathModifiersForVideo(TIniFile*) {}
String TProgDummy::BaseDir() { return String(); }
String TProgDummy::RootAppData_CurVer() { return String(); }
String TProgDummy::KivRootResources() { return RemovePathDelimiter(AppResourcesDir()); }

TProgDummy* AllocProgDummy() { return new TProgDummy; }

TAllocProgData AllocProgData = &AllocProgDummy;

TProgDummy* GetProg() {
  // Made on first use and kept for the run of the process: no leak.
  if (!ProgDummySingleton) ProgDummySingleton = static_cast<TProgDummy*>(KeepForProcessLife(AllocProgData()));
  return ProgDummySingleton;
}

// Clearing the pointer lets a later GetProg allocate afresh.
void FreeProgDummy() { TRefObject::Free(std::exchange(ProgDummySingleton, nullptr)); }
