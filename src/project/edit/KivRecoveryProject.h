#pragma once
// The recovery copy of the project being edited: a complete copy of its INI
// tree marked as a recovery copy ([RecoveryData] IsRecoveredProject=1 and
// OriginalFN), written at most every seven minutes (or when forced) into a
// file of its own, "<engine's versioned folder>/RecoveredProjects/<GUID>.kiv".
//
// The file stays open under an exclusive advisory lock while the editing
// process runs, so another process tells copies a running editor holds from
// orphaned ones (left by a process that ended abnormally): it probes with the
// same non-blocking lock. Freeing the object deletes its copy. Main thread.

#include <cstddef>
#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"

class TFileStream;
class TIniFile;
class TStringList;

// A copy is written as "<copy>.part" and renamed to the copy's name once
// complete, so a save that fails or a crash mid-write leaves the previous
// copy whole; ".part" files are never offered as recovered projects.
inline constexpr char16_t RecoveryPartSuffix[] = u".part";
inline constexpr size_t RecoveryPartSuffixLength = 5;

// Milliseconds between unforced saves.
inline constexpr uint32_t RecoverySaveInterval = 420000;

class TKivRecoveryProject : public TRefObject {
public:
  // Sets the names from the engine settings (Prog); creates nothing on disk.
  TKivRecoveryProject();

  uint32_t LastSave = 0;  // 0 until the first save attempt
  String RecoveryFile;
  String RecoveryFolder;

  // Writes a copy of Ini when the engine option ":Main:sav_autorecovery:1" is
  // on and the copy is due (Force: at once). Never raises: a failed save
  // keeps the previous copy.
  void SaveRecoveryProject(TIniFile* Ini, bool Force);
  // Creates FileName (emptied) and holds it under the exclusive lock; false
  // when it cannot be created or another process holds it.
  bool Lock(const String& FileName);
  void Unlock();
  bool IsLocked() const { return FLock != nullptr; }
  // Unlocks and deletes the copy; errors are ignored.
  void DeleteRecoveryProject();
  // A new list (the caller frees it) of every entry of the recovery folder
  // with its folder; empty when the folder does not exist.
  TStringList* GetListOfRecoveredProjects() const;
  // The first copy no running process holds; empty when there is none.
  String FindFirstRecoveredProject() const;

protected:
  void Dispose() override;

private:
  TFileStream* FLock = nullptr;
};

// The millisecond clock of the saves (TimeGetTime); tests replace it.
extern uint32_t (*RecoveryClock)();

// The process's recovery object; nil unless an editor makes one.
extern TKivRecoveryProject* RecoveryProject;
