/*
 * Keeps one task folder's record in step with its file: an open locks and loads it, the Read and
 * Write calls work on the copy in memory, and Commit writes it back when something changed and
 * lets the lock go. Beside that runs a check that reads just the version GUID from disk and posts
 * the task when it is new. Both paths share FGUID, which is therefore touched under the task's
 * lock; the record and the stream have no such guard.
 */
#include "app/tasks/LegacyTask.h"

#include <sys/file.h>

#include <chrono>
#include <thread>

#include "app/tasks/LegacyTaskData.h"
#include "base/Application.h"
#include "base/BasicTypes.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/FolderChangeMonitor.h"

namespace qzTaskMonitor {

const char16_t* const TaskInfoName = u"task.info";

namespace {

// Opens Path for reading under a shared lock (writers hold it exclusively);
// raises EFileOpenError when the file cannot be opened or a writer holds it.
TFileStream* OpenSharedReader(const String& Path, TFileOpenMode Mode) {
  auto* S = new TFileStream;
  try {
    S->OpenFile(Path, am_Read, dm_DenyNone, Mode);
    // LOCK_NB makes a taken lock fail at once, so the waiting and its timeout stay with the
    // caller.
    if (flock(S->GetHandle(), LOCK_SH | LOCK_NB) != 0) throw EFileOpenError(u"locked by a writer: " + Path);
  } catch (...) {
    S->Free();
    throw;
  }
  return S;
}

// Closes S, dropping its shared lock with the descriptor.
void CloseStream(TFileStream*& S) {
  TRefObject::Free(S);
  S = nullptr;
}

bool ParseWholeNumber(const std::string& S, int32_t& N) {
  if (S.empty()) return false;
  size_t I = (S[0] == '-' || S[0] == '+') ? 1 : 0;
  if (I == S.size()) return false;
  int64_t V = 0;
  for (; I < S.size(); ++I) {
    if (S[I] < '0' || S[I] > '9') return false;
    V = V * 10 + (S[I] - '0');
    // The bound is one past INT32_MAX so that "-2147483648" gets through, and stopping there keeps
    // V from overflowing on long digit strings; "2147483648" passes here too and is refused by the
    // range check after the sign.
    if (V > int64_t(INT32_MAX) + 1) return false;
  }
  if (S[0] == '-') V = -V;
  if (V > INT32_MAX || V < INT32_MIN) return false;
  N = int32_t(V);
  return true;
}

}  // namespace

bool ReadTaskInfoGUID(const String& Path, TGUID& GUID) {
  TFileStream* S = nullptr;
  try {
    // om_OpenExisting, unlike the om_OpenAlways of OpenInt: a mere look must not create the file.
    S = OpenSharedReader(Path, om_OpenExisting);
    uint8_t Bytes[16];
    const bool Ok = S->GetSize() >= 16 && S->ReadBuffer(Bytes, 16) == 16;
    CloseStream(S);
    if (Ok) GUID = qzTaskData::GUIDFromBytes(Bytes);
    return Ok;
  } catch (...) {
    // Any failure counts as no GUID; the next change tries again.
    CloseStream(S);
    return false;
  }
}

TTask::TTask(TPostBox* PostBox, int32_t ID, const String& Folder, bool Watch, bool Listed)
    : FPostBox(PostBox), FID(ID), FFolder(AddPathDelimiter(Folder)), FData(new qzTaskData::TTaskData) {
  TRefObject::AddRef(FPostBox);
  // Decided once: a folder that appears later does not clear the flag, and OpenInt keeps refusing.
  FFolderMissing = !Listed && !FolderExists(FFolder);
  if (FPostBox && Watch && !FFolderMissing && App) {
    FWatch = ALLOCFOLDERCHANGEMONITOR(App);
    FWatch->OnChange = MakeMethod<&TTask::FolderChanged>(this);
    // The sub-tree form reports every event of the folder without a rescan,
    // so a rewrite of the same size in the same instant is seen as well.
    if (!FWatch->StartWatch(FFolder, WatchFlag(wf_SubTree))) StopWatch();
  }
  if (!FWatch) FFinished = true;
}

void TTask::Dispose() {
  // The watch goes first, since its callback uses the post box released below. An open stream is
  // closed without saving, so uncommitted changes are lost.
  StopWatch();
  if (FStream) CloseStream(FStream);
  TRefObject::Free(FData);
  FData = nullptr;
  TRefObject::Free(FPostBox);
  FPostBox = nullptr;
  TActiveMonitor::Dispose();
}

void TTask::StopWatch() {
  if (FWatch) {
    FWatch->StopWatch();
    FWatch->OnChange = {};
    TRefObject::Free(FWatch);
    FWatch = nullptr;
  }
  FFinished = true;
}

void TTask::Abort() {
  TActiveMonitor::Abort();
  StopWatch();
}

void TTask::AbortWait() {
  Lock();
  Abort();
  Unlock();
}

TGUID TTask::GetGUID() {
  Lock();
  const TGUID G = FGUID;
  Unlock();
  return G;
}

void TTask::FolderChanged(TRefObject*) { CheckChanged(); }

void TTask::CheckChanged() {
  if (!FPostBox || GetAborted()) return;
  TGUID G;
  if (!ReadTaskInfoGUID(FFolder + TaskInfoName, G)) return;
  Lock();
  // With version A loaded, a file holding B is posted once; further events for B match
  // FPostedGUID, and a later C posts again. The abort is asked for again because it may have come
  // during the file read.
  const bool Post = !IsEqualGUIDs(G, FGUID) && !IsEqualGUIDs(G, FPostedGUID) && !GetAborted();
  if (Post) FPostedGUID = G;
  Unlock();
  if (Post) {
    // The message carries its own reference, taken before the post because the receiver may
    // release it at once.
    AddRef(this);
    FPostBox->PostMessage(FID, this);
  }
}

bool TTask::OpenInt(uint32_t Timeout, bool ForWrite) {
  if (FFolderMissing) return false;
  if (FStream) CloseStream(FStream);
  const String Path = FFolder + TaskInfoName;
  const auto Start = std::chrono::steady_clock::now();
  for (;;) {
    try {
      if (ForWrite) {
        FStream = new TFileStream;
        FStream->OpenFile(Path, am_ReadWrite, dm_DenyReadWrite, om_OpenAlways);
      } else {
        FStream = OpenSharedReader(Path, om_OpenAlways);
      }
      break;
    } catch (const EFileError&) {
      if (FStream) CloseStream(FStream);
    }
    // Tested after the attempt, so a Timeout of 0 still tries once.
    if (std::chrono::steady_clock::now() - Start >= std::chrono::milliseconds(Timeout)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  try {
    FStream->SetPosition(0);
    // A damaged or empty record keeps what could be read; the open itself
    // succeeded.
    (void)FData->LoadFromStream(FStream);
  } catch (const EFileError&) {
    CloseStream(FStream);
    return false;
  }
  FDirty = false;
  Lock();
  FGUID = FData->GetGUID();
  Unlock();
  return true;
}

bool TTask::Open(uint32_t Timeout) { return OpenInt(Timeout, true); }

bool TTask::Update(uint32_t Timeout) {
  const bool Ok = OpenInt(Timeout, false);
  if (FStream) CloseStream(FStream);
  return Ok;
}

bool TTask::UpdateEx(uint32_t Timeout, bool& Changed) {
  const TGUID Before = GetGUID();
  const bool Ok = Update(Timeout);
  Changed = Ok && !IsEqualGUIDs(Before, GetGUID());
  return Ok;
}

void TTask::Commit() {
  if (!FStream) return;
  if (FDirty) {
    try {
      FStream->SetPosition(0);
      FData->SaveToStream(FStream);
      // A shorter record must not leave the old one's tail behind, which
      // would read as further items.
      FStream->SetSize(FStream->GetPosition());
      FDirty = false;
      Lock();
      // Noted while the file is still locked: once it is released the watch can read the new GUID,
      // and an FGUID still on the old version would make the task post its own save.
      FGUID = FData->GetGUID();
      Unlock();
    } catch (...) {
      CloseStream(FStream);
      throw;
    }
  }
  CloseStream(FStream);
}

std::string TTask::ReadStr(const std::string& Key) const { return FData->ReadStr(Key); }

int32_t TTask::ReadInt(const std::string& Key) const {
  int32_t N = 0;
  return ParseWholeNumber(FData->ReadStr(Key), N) ? N : 0;
}

String TTask::ReadWStr(const std::string& Key) const { return UTF8ToWideString(FData->ReadStr(Key)); }

void TTask::WriteStr(const std::string& Key, const std::string& Value) {
  // An equal value, or an empty one for a missing key, leaves FDirty alone, so Commit does not
  // write a new version that other processes would have to load.
  if (FData->ReadStr(Key) == Value) return;
  FData->WriteStr(Key, Value);
  FDirty = true;
}

void TTask::WriteInt(const std::string& Key, int32_t Value) { WriteStr(Key, std::to_string(Value)); }

void TTask::WriteWStr(const std::string& Key, const String& Value) { WriteStr(Key, WideStringToUTF8(Value)); }

void ReleaseTask(TTask*& Task) {
  if (!Task) return;
  // Another reference, such as a posted message's, may keep the object alive after the Free, so
  // the watch is stopped explicitly.
  Task->Abort();
  TRefObject::Free(Task);
  Task = nullptr;
}

}  // namespace qzTaskMonitor
