#pragma once
// One task folder of the older converter queue: its "task.info" record
// (LegacyTaskData.h) and a watch that tells the owner when another process
// saved a new version of it.
//
// The record is loaded and written on the main thread between Open (or
// Update) and Commit. Other processes are shut out by advisory locks on
// "task.info": a writer holds it exclusively, a reader shared, and an open
// that finds it taken is retried every 10 ms until its timeout.
//
// The watch runs on the folder monitor's watcher thread (ALLOCFOLDERCHANGEMONITOR):
// when the folder changes, the task compares the GUID now in "task.info"
// with the version it loaded and posts itself (a new reference) to its post
// box with its ID, once per new version, until the owner loads it.
// Main thread only, except GetGUID.

#include <cstdint>
#include <string>

#include "base/Monitor.h"
#include "base/Types.h"

class TPostBox;
class TFileStream;
class TFolderChangeMonitor;
namespace qzTaskData {
class TTaskData;
}

namespace qzTaskMonitor {

// The record file inside a task folder.
extern const char16_t* const TaskInfoName;  // "task.info"

class TTask : public TActiveMonitor {
public:
  // Folder: the task folder (a trailing '/' is added). PostBox may be nil;
  // the task holds a reference on it. With a post box, an existing folder
  // and Watch, the task watches its folder at once; an owner that watches a
  // whole tasks folder passes Watch false and calls CheckChanged itself.
  // Listed: the caller has just found the folder in a listing, so it is not
  // looked up again.
  TTask(TPostBox* PostBox, int32_t ID, const String& Folder, bool Watch = true, bool Listed = false);

  // Opens "task.info" for reading and writing (created when missing) and
  // loads it; the file stays open until Commit. False when the folder was
  // missing at creation or the file stayed locked for Timeout ms.
  [[nodiscard]] bool Open(uint32_t Timeout);
  // Opens "task.info" for reading (an empty file is made when it is
  // missing), loads it and closes it.
  [[nodiscard]] bool Update(uint32_t Timeout);
  // Update; Changed tells whether the loaded GUID differs from the one
  // loaded before.
  [[nodiscard]] bool UpdateEx(uint32_t Timeout, bool& Changed);
  // Writes the record when a value changed since the load (the file is cut
  // to the record's length), then closes the file.
  void Commit();

  std::string ReadStr(const std::string& Key) const;
  // 0 when the value is not a whole number.
  int32_t ReadInt(const std::string& Key) const;
  String ReadWStr(const std::string& Key) const;
  // Marks the task dirty only when the value changes.
  void WriteStr(const std::string& Key, const std::string& Value);
  void WriteInt(const std::string& Key, int32_t Value);
  void WriteWStr(const std::string& Key, const String& Value);

  // Stops the watch; the task is finished afterwards.
  void Abort() override;
  // Abort under the task's lock (the watch has no thread of its own to wait
  // for, so the task is finished when this returns).
  void AbortWait();
  // Posts the task to its post box when "task.info" holds a version that
  // was neither loaded nor posted yet. Called by the watch and by owners
  // that watch for the task.
  void CheckChanged();

  const String& Folder() const { return FFolder; }
  int32_t ID() const { return FID; }
  bool Finished() const { return FFinished; }
  bool FolderMissing() const { return FFolderMissing; }
  bool Dirty() const { return FDirty; }
  bool IsOpen() const { return FStream != nullptr; }
  // The GUID of the version last loaded (any thread).
  TGUID GetGUID();
  qzTaskData::TTaskData* Data() const { return FData; }

protected:
  void Dispose() override;

private:
  bool OpenInt(uint32_t Timeout, bool ForWrite);
  void FolderChanged(TRefObject* Sender);
  void StopWatch();

  TPostBox* FPostBox;  // one reference held, or nil
  int32_t FID;
  String FFolder;
  bool FFinished = false;
  bool FFolderMissing = false;
  TGUID FGUID;        // under the task's lock
  TGUID FPostedGUID;  // the version last posted
  qzTaskData::TTaskData* FData;  // owned
  TFileStream* FStream = nullptr;
  bool FDirty = false;
  TFolderChangeMonitor* FWatch = nullptr;  // owned
};

// The GUID stored in the "task.info" at Path; false when it cannot be read
// or holds fewer than 16 bytes.
[[nodiscard]] bool ReadTaskInfoGUID(const String& Path, TGUID& GUID);

// Aborts Task, drops one reference and sets the variable to nil.
void ReleaseTask(TTask*& Task);

}  // namespace qzTaskMonitor
