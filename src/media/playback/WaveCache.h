#pragma once
// The per-user cache of waveform containers, shared by every process of the
// program: a media file's container is found by the file's path, size and
// date; missing ones are built by the cache's worker thread, which reports
// progress and completion to the main thread through a post box; containers
// not touched for 30 days are removed by the worker, one file a pass, while
// it is idle.
//
// Between processes a container is protected by being open with writes
// denied while in use, built under a unique temporary name and renamed into
// place only when no container exists yet. A container under the expected
// name that is not complete (or is cut short) is deleted at lookup and built
// again.
//
// Threads: GetWaveLocator and AsyncExtract on any thread (under the cache's
// monitor); building on the worker; handlers on the main thread.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Monitor.h"
#include "base/Types.h"
#include "files/FolderList.h"
#include "media/audio/WavTypes.h"
#include "media/playback/Forward.h"

class TAppPostBox;
class TList;

class TWaveLocator : public TRefObject {
public:
  const String& GetFileName() const { return FFileName; }
  const String& GetCacheFile() const { return FCacheFile; }
  bool GetReady() const { return FReady; }
  bool GetError() const { return FError; }
  bool ReadyOrError() const { return FReady || FError; }
  int32_t GetProgress() const { return FProgress; }
  int32_t GetDuration() const { return FDuration; }
  // Builds the container on the calling thread; true when it is ready.
  bool Extract();
  bool ExtractEx(const TProgressCallback& Callback);
  // Opens the container (writes denied) when it exists; true when open.
  bool FileLock(bool Unused = false);
  void FileUnlock();
  // Free slots for the caller's objects, freed with the locator.
  TList* GetTags();

protected:
  void Dispose() override;

private:
  friend class TWaveCache;
  String FFileName;
  TFileParams FParams;
  bool FFound = false;
  TStream* FLockStream = nullptr;
  bool FReady = false;
  bool FError = false;
  String FCacheFile;
  int32_t FProgress = 0;
  int32_t FDuration = 0;
  TList* FTags = nullptr;
};

// (Sender, Locator), main thread.
using TWaveCacheEvent = TObjectMethod<TWaveCache*, TWaveLocator*>;

class TWaveCache : public TActiveMonitor {
public:
  // Root is the cache folder; created when missing. Starts the worker.
  explicit TWaveCache(const String& Root);

  // The locator of a media file (owned by the cache). A changed file (size
  // or date) gets a new locator and a new container name.
  TWaveLocator* GetWaveLocator(const String& FileName);
  // Makes Locator the pending request, replacing an earlier one (whose scan
  // stops at its next progress call and posts nothing).
  void AsyncExtract(TWaveLocator* Locator);
  const String& GetRootFolder() const { return FRoot; }

  TWaveCacheEvent OnProgress;
  TWaveCacheEvent OnReady;

  // The container name of a media file of UTF-8 path P, Size bytes and
  // modification date D, under Root (which ends with '/').
  static String CacheFileName(const String& Root, const std::string& P, int64_t Size, const TDateTime& D);
  // Replaceable for descendants.
  virtual TWaveLocator* DefAllocWaveLocator();

protected:
  void Dispose() override;

private:
  void MainLoop();
  static void ProgressProc(void* Self, TProgressType Type, int32_t Position, bool& Cancel);
  void OnPost(int32_t EventID, TRefObject*& Data);
  // One expired container deleted; false when none are left.
  bool CleanOne();
  void ListExpired();

  String FRoot;
  std::unordered_map<std::string, TWaveLocator*> FIndex;
  std::vector<TWaveLocator*> FItems;
  TAppPostBox* FPostBox = nullptr;
  TWaveLocator* FPending = nullptr;
  TWaveLocator* FCurrent = nullptr;
  std::vector<String> FExpired;
};

// The folder of the process-wide cache; the engine settings set it
// ("<caches>/Norvane-WaveCache/"). Defaults to that under the user's cache
// folder.
void SetWaveCacheFolder(const String& Folder);
String GetWaveCacheFolder();
// The process-wide cache, created on first use.
TWaveCache* WaveCache();
// Aborts the cache's worker and drops the cache; with Wait, returns once the
// worker has ended.
void ReleaseWaveCache(bool Wait);
