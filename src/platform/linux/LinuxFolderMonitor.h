#pragma once
// Folder-change monitoring over inotify.
//
// Monitors of the same folder with the same delay and the same wf_SubTree
// share one TFolderWatcher. A sub-tree watcher holds a watch on the folder and
// on every folder under it (new sub-folders are watched as they appear); any
// other watches the folder alone, so watching "/" or a home folder for its own
// entries never walks what lies below. Its reader thread collects the
// kernel's events for the delay after the first one, then posts one
// notification to the main thread. There, monitors with wf_SubTree are called
// at once; for the others the watcher's rescan worker reads the folder's own
// entries, compares them with its snapshot and posts only real differences,
// which reach them on the main thread as well. A watch starts without
// reading the folder: until the worker's first rescan the reader keeps what
// the folder's entries go through (attribute events of files tell an
// attribute change from a write by the file's time against the watch's
// start), the first rescan reports that, and its scan becomes the snapshot.
// When the kernel's event queue
// overflows, the reader walks the whole tree again (watching what it missed)
// and notifies, so no change goes unreported.
//
// Monitors are started, stopped and called on the main thread; the watcher
// list is main-thread state.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/PostBox.h"
#include "base/Types.h"
#include "files/FolderChangeMonitor.h"

class TFolderWatcher;

// One entry of a watcher's snapshot. Attributes: 8 directory, 2 hidden (a
// name beginning with '.'), 1 read-only (the owner may not write). Day and
// Ms place the last write (UTC day number and milliseconds of that day); they
// are only compared with earlier scans.
struct TFileItem {
  String Name;
  int64_t Size = 0;
  int32_t Day = 0;
  int32_t Ms = 0;
  uint16_t Attributes = 0;
};

class TLinuxFolderMonitor : public TFolderChangeMonitor {
public:
  explicit TLinuxFolderMonitor(TPostEventList* Events);

  // Joins (or makes) the watcher of Folder with max(Delay, 100) ms; true when
  // that watcher watches. A monitor whose watch could not start stays
  // attached to its watcher until StopWatch.
  bool StartWatch(const String& Folder, TWatchFlagSet Flags) override;
  // Leaves the watcher; the last monitor to leave ends it.
  void StopWatch() override;

  TWatchFlagSet Flags() const { return FFlags; }
  TFolderWatcher* Watcher() const { return FWatcher; }
  // From a process-wide counter, one per monitor made.
  int32_t Number() const { return FNumber; }

protected:
  void Dispose() override;

private:
  friend class TFolderWatcher;
  TLinuxFolderMonitor* FNext = nullptr;  // in the watcher's chain
  int32_t FNumber;
  TFolderWatcher* FWatcher = nullptr;    // the list holds its reference
  TWatchFlagSet FFlags = 0;
};

// The platform's allocator for ALLOCFOLDERCHANGEMONITOR.
TFolderChangeMonitor* AllocLinuxFolderMonitor(TPostEventList* Events);

class TFolderWatcher : public TAppPostMonitor {
public:
  // Starts watching at once; Watching() tells whether that worked. Delay is
  // raised to 100 ms. SubTree: the folders under Folder are watched too.
  TFolderWatcher(const String& Folder, int32_t Delay, bool SubTree = true);
  ~TFolderWatcher() override;

  // The watcher of the process-wide list with this folder (exact), delay
  // (after raising it to 100) and sub-tree choice, or nil. Main thread.
  static TFolderWatcher* Find(const String& Folder, int32_t Delay, bool SubTree = true);
  // How many watchers the list holds. Main thread.
  static int32_t Count();

  // Puts Monitor at the front of the chain; the rescan worker starts with the
  // first monitor without wf_SubTree while the watch runs.
  void AddMonitor(TLinuxFolderMonitor* Monitor);
  // True when no monitor is left.
  bool RemoveMonitor(TLinuxFolderMonitor* Monitor);

  // (Re)starts the watch of the tree; false when the folder cannot be
  // watched.
  bool StartWatch();
  // Ends the watch and its reader thread; waits for the reader.
  void StopWatch();
  bool Watching() const;

  // Main thread, for one notification of the reader: calls the sub-tree
  // monitors and asks the worker for a rescan when others need one.
  void ProcessEvent();
  // Main thread. Direct: a notification of the reader (sub-tree monitors are
  // called; true when another monitor needs a rescan). Else the result of a
  // rescan: monitors without wf_SubTree are called for fcf_Files, or for any
  // change when they have wf_Attributes.
  bool ProcessCallback(bool Direct, TFolderChangeFlagSet Flags);
  // Sets the check-requested flag under the lock (wakes the worker).
  void SetCheck(bool Value);

  // Reads the folder's own entries in the file system's order and compares
  // them, position by position, with the snapshot, storing what changed;
  // true when it set change flags (ChangeFlags). The worker's scan; callers
  // other than the worker use it only while no worker runs.
  bool Scan();
  TFolderChangeFlagSet ChangeFlags() const { return FChangeFlags; }
  // Walks the whole tree again (the folder alone without SubTree) and watches
  // every folder in it, forgetting watches of folders that are gone: what a
  // lost event queue calls. The number of folders watched.
  int32_t RescanTree();

  const String& Folder() const { return FFolder; }
  int32_t Delay() const { return FDelay; }
  bool SubTree() const { return FSubTree; }
  bool WorkerStarted() const { return FWorkerStarted; }

protected:
  void PostCallback(int32_t EventID, TRefObject*& Data) override;
  void ThreadProc() override;
  void Dispose() override;

private:
  friend class TLinuxFolderMonitor;
  class TReader;
  struct TInotify;
  // Reader thread: waits for events and posts notifications until stopped.
  void ReadLoop();
  // Handles one buffer of events; true when one of them was a change.
  bool HandleEvents(const char* Buffer, std::size_t Length);

  TFolderWatcher* FNext = nullptr;            // process-wide list
  TLinuxFolderMonitor* FMonitors = nullptr;   // newest first
  String FFolder;
  int32_t FDelay;
  bool FSubTree;
  bool FCheck = false;                        // under the lock
  bool FWorkerStarted = false;
  std::vector<TFileItem> FSnapshot;
  int32_t FPrevCount = 0;
  int32_t FScanCount = 0;
  TFolderChangeFlagSet FChangeFlags = 0;
  int32_t FStartDay = 0, FStartMs = 0;  // when the own-entry watch began (snapshot time terms)
  std::unique_ptr<TInotify> FNotify;
  // Worker, after the first rescan's scan: what the entries went through
  // between the start of the watch and that rescan (once; 0 afterwards).
  TFolderChangeFlagSet TakeEarlyChanges();
};
