#pragma once
// The monitor of the older converter queue's log, "converted.log": a
// converter process appends one line per converted file, the source and the
// output separated by a comma (UTF-8). The monitor reads what was appended
// every 50 ms on its own thread and hands each new line, as a
// TConvertFileInfo, to the handlers of its event list (message 1) on the
// main thread. The first read only learns what was converted before.
//
// A log that shrinks, a short read or a log that stays locked for 5 s ends
// the watch with the error flag. Nothing in the running program starts a
// watch (Start does).

#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/PostBox.h"
#include "base/Types.h"

class TEvents;

namespace qzConvertMonitor {

// The message of a converted file.
constexpr int32_t MsgFileConverted = 1;

class TConvertFileInfo : public TRefObject {
public:
  TConvertFileInfo(const String& In, const String& Out) : InFile(In), OutFile(Out) {}
  String InFile;
  String OutFile;
};

class TConvertMonitor : public TAppPostMonitor {
public:
  explicit TConvertMonitor(const String& LogFile);

  // Starts the watch; false when it ran already.
  bool Start() { return StartThread(); }
  // Does nothing: the log belongs to the converter.
  void Close() {}
  // Always false: answered by the converter's own queue, not by the log.
  bool IsConverted(const String& InFile, const String& OutFile) const;

  // The handlers of converted files (owned by the monitor; main thread).
  TEvents* Events() const { return FEvents; }
  const String& LogFile() const { return FLogFile; }
  // Thread-safe: the watch ended on a damaged or locked log / has ended.
  bool Error() const { return FError.load(); }
  bool Finished() const { return FFinished.load(); }
  // The position of Source's line in the log (ignoring case), or -1.
  int64_t FindConverted(const String& Source);

protected:
  void PostCallback(int32_t EventID, TRefObject*& Data) override;
  void ThreadProc() override;
  void Dispose() override;

private:
  // One look at the log; false ends the watch with the error flag.
  bool ReadNew(bool Learn);
  // Waits Ms in short steps; false once aborted.
  bool Pause(int32_t Ms);

  String FLogFile;
  TEvents* FEvents;
  int64_t FReadPos = 0;   // bytes of the log read so far
  std::string FTail;      // read bytes after the last complete line
  std::unordered_map<std::string, int64_t> FConverted;  // under the monitor's lock
  std::atomic<bool> FError{false};
  std::atomic<bool> FFinished{false};
};

// The process's monitor of GetConvertPath(cf_ConverterLog), made on the
// first call and not started. Not a new reference.
TConvertMonitor* ConvertMonitor();
// Closes and releases the process's monitor (also at exit).
void FreeConvertMonitor();

}  // namespace qzConvertMonitor
