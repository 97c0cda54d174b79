#pragma once
// A cache of converted copies of source files, shared by every process of the
// user through one folder. For a source name (a file, optionally with a "|"
// part) GetFile answers the cached file, converting it on first request and
// again when the source's modification time changed. The index "KivCache.ini"
// maps sources to cached files and remembers each source's modification time
// and last hand-out; when the cache is unlocked, old or surplus cached files
// are evicted by age and by total size. Files handed out since the lock
// stay, and so do files the index records as handed out within the last ten
// minutes by any process (which may not have opened them yet).
//
// Processes take turns through the lock file "LockedKivCache.plf", held open
// under an exclusive lock while the cache is locked: another process cannot
// delete a live lock file, so it waits (at most LockWaitMs; GetFile then
// answers empty and the caller uses its source as it is). A lock file left by
// a process that died is deleted and taken over.
//
// The index is outside input to every process that reads it: its keys are
// matched by the exact name ("A.png" and "a.png" are two entries), and a
// cached name counts only when it is a file directly in the cache folder with
// the cache extension. Cached files are made new (never written through a
// link or over what is there) and only regular files and links themselves are
// ever deleted, so nothing outside the folder is reached.
//
// This base converts nothing (Convert answers nil); a descendant sets the
// name pattern and the limits and does the conversion.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

class TFileStream;
class TIniFile;
class TMemoryStream;

class TFilesCache : public TRefObject {
public:
  // Sets the folder and the derived names; creates nothing on disk.
  explicit TFilesCache(const String& Folder);

  // The cached file for Name (path variables expanded first), or empty when
  // Name cannot be converted or the lock could not be had in time. Locks the
  // cache until Unlock or release. File errors (a lock file that cannot be
  // created) raise.
  String GetFile(const String& Name);

  // True when the index maps Name to an existing cached file made from the
  // source's current version; an outdated cached file is deleted.
  bool FindItem(const String& Name);
  // Converts Name into a new cached file and records it; nothing when the
  // conversion answers nil.
  void AddItem(const String& Name);
  // The cached file of Name's entry, or empty; marks it handed out.
  String GetItem(const String& Name);
  // Deletes Name's cached file; its keys go at the next eviction.
  void DeleteItem(const String& Name);

  // False when another process kept the lock for longer than LockWaitMs.
  bool Lock();
  // Evicts, saves the index and deletes the lock file.
  void Unlock();
  void DeleteOldItems();
  // Name (exactly) was handed out since the cache was locked.
  bool IsUsedInLastFiles(const String& Name) const;
  // The unpacked source names of the index.
  std::vector<String> GetListOfOriginalFiles();

  bool IsLocked() const { return FLocked; }
  const String& GetFolder() const { return FFolder; }
  const String& GetIndexFileName() const { return FIndexFileName; }
  const String& GetLockFileName() const { return FLockFileName; }

  // How long Lock waits for another process's lock; polls every 500 ms.
  int32_t LockWaitMs = 30000;

protected:
  // The converted content of a source (new stream, owned by the caller), or
  // nil when it cannot be converted.
  virtual TMemoryStream* Convert(const String& Name);
  void Dispose() override;

  // Set by the descendant.
  int64_t FSoftLimit = 0;   // above it the age pass runs
  int64_t FHardLimit = 0;   // above it the size pass runs
  String FCacheExt;         // extension of cached files, with the dot
  String FNameSuffix;       // between a source's base name and the counter

private:
  // The first free name from Counter on (-1: without a counter); nothing,
  // not even a dangling link, may be at it.
  String NewCachedName(const String& Source, int32_t& Counter) const;
  // The cached file an index value names, or empty when that is not a file
  // name directly inside the cache folder with the cache extension.
  String CachedFileOf(const String& IndexValue) const;
  // A regular file (not a link) is at Cached.
  static bool IsCachedFile(const String& Cached);
  // Deletes the regular file or link at Cached (never the index or the lock).
  void RemoveCachedFile(const String& Cached);
  bool TryTakeLockFile();

  String FFolder;
  String FIndexFileName;
  String FIndexDate;  // modification-time text of the index after our last save
  String FLockFileName;
  TFileStream* FLockStream = nullptr;
  bool FLocked = false;
  TIniFile* FIndex = nullptr;
  bool FModified = false;
  std::vector<String> FHandedOut;  // cached names handed out since the lock, sorted
};

// Index keys and cached names: blank, "%", ";", "=", "[" and "]" written as
// "%" and two upper-case hexadecimal digits, and back ("%" without a valid
// number stays).
String PackStrIdent(const String& S);
String UnpackStrIdent(const String& S);

// The modification time of the file (links followed) as SystemTimeToString
// text; false when it is not a file.
bool GetFileWriteDataTime(const String& Name, String& DateText);
// True when today is on or after the same day one calendar month after the
// date.
bool IsOldCachedFile(const String& SystemTimeText);
