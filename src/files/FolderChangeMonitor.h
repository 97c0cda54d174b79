#pragma once
// Folder-change monitors: an owner is told, on the main thread, that the
// contents of a folder changed.
//
// Owners get a monitor from ALLOCFOLDERCHANGEMONITOR (with the application's
// post event list, App), set OnChange and call StartWatch with the folder and
// the watch flags. Until a platform installs its monitor the allocator makes a
// stub that never watches.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TPostEventList;

enum TWatchFlags : uint8_t {
  wf_SubTree,     // every change anywhere under the folder; else its own entries only
  wf_Attributes,  // also changes of entries' attributes alone
};
// Set of TWatchFlags, bit n for value n.
using TWatchFlagSet = uint8_t;
constexpr TWatchFlagSet WatchFlag(TWatchFlags F) { return TWatchFlagSet(1u << F); }

enum TFolderChangeFlag : uint8_t {
  fcf_Files,  // entries appeared, disappeared, were renamed, or changed size or time
  fcf_Attr,   // only attributes changed
};
// Set of TFolderChangeFlag: bit 0 fcf_Files, bit 1 fcf_Attr.
using TFolderChangeFlagSet = uint8_t;
constexpr TFolderChangeFlagSet FolderChange(TFolderChangeFlag F) { return TFolderChangeFlagSet(1u << F); }

// One owner's watch of one folder. Main thread only: start, stop and
// OnChange (called with the monitor as sender).
class TFolderChangeMonitor : public TRefObject {
public:
  // Events: the post event list the monitor's notifications travel through
  // (borrowed; it outlives the monitor).
  explicit TFolderChangeMonitor(TPostEventList* Events) : FEvents(Events) {}

  // Stops any watch of this monitor, then watches Folder; the result is
  // also kept as Watching().
  virtual bool StartWatch(const String& Folder, TWatchFlagSet Flags) = 0;
  virtual void StopWatch() = 0;

  TNotifyEvent OnChange;
  // Milliseconds between a change and the notification (collects bursts).
  int32_t Delay = 100;

  TPostEventList* Events() const { return FEvents; }
  const String& Folder() const { return FFolder; }
  bool Watching() const { return FWatching; }

protected:
  TPostEventList* FEvents;
  String FFolder;
  bool FWatching = false;
};

// The monitor of a platform without folder watching: StartWatch answers false.
class TFolderMonitorStub : public TFolderChangeMonitor {
public:
  using TFolderChangeMonitor::TFolderChangeMonitor;
  bool StartWatch(const String& Folder, TWatchFlagSet Flags) override;
  void StopWatch() override {}
};

// Returns a new monitor (the caller owns the reference). The stub's allocator
// until the platform installs its own.
using TAllocFolderChangeMonitor = TFolderChangeMonitor* (*)(TPostEventList* Events);
extern TAllocFolderChangeMonitor ALLOCFOLDERCHANGEMONITOR;
TFolderChangeMonitor* AllocFolderMonitorStub(TPostEventList* Events);
