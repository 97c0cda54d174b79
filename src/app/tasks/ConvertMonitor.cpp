/*
 * Follows a growing log on a thread of its own: ThreadProc calls ReadNew in a loop, which reads
 * the bytes added since FReadPos, joins them to the unfinished line in FTail and records the
 * complete lines in FConverted. Lines found after the first pass are also posted and reach the
 * handlers through PostCallback. FConverted is shared with FindConverted under the monitor's lock.
 */
#include "app/tasks/ConvertMonitor.h"

#include <sys/file.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app/tasks/ConvertUtils.h"
#include "base/Events.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"

namespace qzConvertMonitor {

namespace {

constexpr int32_t LoopPauseMs = 50;
constexpr int32_t OpenRetryMs = 10;
constexpr int32_t OpenTimeoutMs = 5000;

TConvertMonitor* TheMonitor = nullptr;

// The log for reading under a shared lock, or nil while a writer holds it.
TFileStream* TryOpenLog(const String& Path) {
  auto* S = new TFileStream;
  try {
    S->OpenFile(Path, am_Read, dm_DenyNone, om_OpenExisting);
    // The lock belongs to the open file and ends when the stream is closed. A failed open counts
    // as "try again" too.
    if (flock(S->GetHandle(), LOCK_SH | LOCK_NB) == 0) return S;
  } catch (const EFileError&) {
  }
  S->Free();
  return nullptr;
}

}  // namespace

TConvertMonitor::TConvertMonitor(const String& LogFile) : FLogFile(LogFile), FEvents(new TEvents(this, 4)) {}

void TConvertMonitor::Dispose() {
  // The thread is told to stop and waited for before the event list it posts to is freed.
  Abort();
  WaitCloseActivity();
  TRefObject::Free(FEvents);
  FEvents = nullptr;
  TAppPostMonitor::Dispose();
}

bool TConvertMonitor::IsConverted(const String&, const String&) const { return false; }

int64_t TConvertMonitor::FindConverted(const String& Source) {
  Lock();
  // The key must be folded exactly as ReadNew folds it. For a source listed twice the later line's
  // position is returned.
  const auto It = FConverted.find(UTF8UpperCase(WideStringToUTF8(Source)));
  const int64_t Pos = It == FConverted.end() ? -1 : It->second;
  Unlock();
  return Pos;
}

void TConvertMonitor::PostCallback(int32_t EventID, TRefObject*& Data) {
  if (FEvents) FEvents->Perform(EventID, Data);
}

bool TConvertMonitor::Pause(int32_t Ms) {
  // Short steps let an abort end the wait early; 50 ms is five sleeps of 10 ms.
  for (int32_t Waited = 0; Waited < Ms; Waited += OpenRetryMs) {
    if (GetAborted()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(OpenRetryMs));
  }
  return !GetAborted();
}

void TConvertMonitor::ThreadProc() {
  try {
    // A log that does not exist on the first pass uses up that pass, so its lines are announced
    // once it appears.
    for (bool First = true; !GetAborted(); First = false) {
      if (!ReadNew(First)) {
        FError = true;
        break;
      }
      if (!Pause(LoopPauseMs)) break;
    }
  } catch (...) {
    FError = true;
  }
  FFinished = true;
}

bool TConvertMonitor::ReadNew(bool Learn) {
  if (!FileExists(FLogFile)) return true;  // not written yet
  TFileStream* S = nullptr;
  for (int32_t Waited = 0; !(S = TryOpenLog(FLogFile)); Waited += OpenRetryMs) {
    // An abort returns true, so stopping is not reported as an error; a timeout returns false.
    if (Waited >= OpenTimeoutMs || GetAborted()) return GetAborted();
    std::this_thread::sleep_for(std::chrono::milliseconds(OpenRetryMs));
  }
  TRef<TFileStream> Log = TRef<TFileStream>::Adopt(S);
  const int64_t Size = Log->GetSize();
  if (Size < FReadPos) return false;  // the log was replaced or cut
  if (Size == FReadPos) return true;
  const int64_t Want = Size - FReadPos;
  if (Want > INT32_MAX) return false;
  std::vector<char> Buf(static_cast<size_t>(Want));
  Log->SetPosition(FReadPos);
  if (Log->ReadBuffer(Buf.data(), int32_t(Want)) != int32_t(Want)) return false;
  // Closing the log here frees the lock before the lines are parsed.
  Log = nullptr;

  // The log position of FTail's first byte: with 100 bytes read and 8 left over, it is 92.
  const int64_t TailStart = FReadPos - int64_t(FTail.size());
  FTail.append(Buf.data(), Buf.size());
  FReadPos = Size;
  size_t LineStart = 0;
  for (size_t I = 0; I < FTail.size(); ++I) {
    // Either character ends a line; the empty line between CR and LF has no comma and is skipped.
    if (FTail[I] != '\r' && FTail[I] != '\n') continue;
    const std::string Line = FTail.substr(LineStart, I - LineStart);
    const int64_t LinePos = TailStart + int64_t(LineStart);
    LineStart = I + 1;
    const size_t Comma = Line.find(',');
    if (Comma == std::string::npos) continue;
    const size_t Comma2 = Line.find(',', Comma + 1);
    const std::string In = Line.substr(0, Comma);
    // Text after a second comma is dropped: "a,b,c" gives the output "b".
    const std::string Out = Line.substr(Comma + 1, Comma2 == std::string::npos ? std::string::npos : Comma2 - Comma - 1);
    if (In.empty() || Out.empty()) continue;
    Lock();
    FConverted[UTF8UpperCase(In)] = LinePos;
    Unlock();
    if (!Learn) PostBox()->PostMessage(MsgFileConverted, new TConvertFileInfo(UTF8ToWideString(In), UTF8ToWideString(Out)));
  }
  // An unfinished last line stays for the next read.
  FTail.erase(0, LineStart);
  return true;
}

TConvertMonitor* ConvertMonitor() {
  if (!TheMonitor) {
    TheMonitor = new TConvertMonitor(qzConvertUtils::GetConvertPath(qzConvertUtils::cf_ConverterLog));
    AddExitStopper(&FreeConvertMonitor);
  }
  return TheMonitor;
}

void FreeConvertMonitor() {
  if (!TheMonitor) return;
  TConvertMonitor* M = TheMonitor;
  // Cleared before the release, so a later ConvertMonitor call makes a new monitor.
  TheMonitor = nullptr;
  M->Close();
  M->StopAndFree();
}

}  // namespace qzConvertMonitor
