/*
 * Supplies the fallback monitor, whose refused StartWatch still records the folder.
 */
#include "files/FolderChangeMonitor.h"

bool TFolderMonitorStub::StartWatch(const String& Folder, TWatchFlagSet) {
  FFolder = Folder;
  FWatching = false;
  return false;
}

TFolderChangeMonitor* AllocFolderMonitorStub(TPostEventList* Events) { return new TFolderMonitorStub(Events); }

// Constant-initialized, so it is set before dynamic initializers run.
TAllocFolderChangeMonitor ALLOCFOLDERCHANGEMONITOR = &AllocFolderMonitorStub;
