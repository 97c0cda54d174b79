#pragma once
// Diagnostics: StdDebugOut writes a line to standard output at once; log
// objects format typed values into lines with an indentation prefix,
// optional thread and time marks and standard banners, and hand each line to
// an output that discards it, prints it, or appends it to a stream, a memory
// buffer saved at the end, or a file.
//
// The process log `Log` discards everything until another log is installed
// with SetLog; `LogOff::Log` is a second, separate silent log. Nothing in the
// program installs another log, so in operation only StdDebugOut writes.
//
// TLog, TStdLog and TDumpLog take no lock; TExclLog and its descendants
// serialise their lines, so several threads may write to one of them.
// `Log`, SetLog and LogOutProc are plain process-wide variables: replace
// them only while no other thread writes.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "base/BasicTypes.h"
#include "base/Exception.h"
#include "base/IntHashList.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

class TCriticalSection;

// Standard output failed.
VC_DECLARE_EXCEPTION(EInOutError, Exception);

// S encoded as UTF-8 and a line end; the second form appends the decimal N.
// Nothing while StdDebugQuiet is set.
void StdDebugOut(const String& S);
void StdDebugOut(const String& S, int64_t N);
// Set by a process whose standard output belongs to a console display of
// its own (the task list on the command line): diagnostics are dropped.
// Set on the main thread before other threads start.
extern bool StdDebugQuiet;

class TLog : public TRefObject {
public:
  TLog();

  // Where formatted lines go; empty means the log's own DefOutProc.
  std::function<void(const String& Line)> OutProc;
  String Prefix;
  bool ShowThreadId = false;
  bool ShowTime = false;

  // Formats one line: Prefix, then the marks (when asked for), then S.
  virtual void Str(const String& S);
  void Ln() { Str(String()); }

  // Each writes one line: Caption + value + Suffix.
  void Int(const String& Caption, int64_t Value, const String& Suffix = {});  // low 32 bits, signed
  void Num(const String& Caption, double Value, const String& Suffix = {});
  void Nums(const String& Caption, std::initializer_list<double> Values, const String& Suffix = {});
  void Bool(const String& Caption, bool Value, const String& Suffix = {});
  void Hex(const String& Caption, int64_t Value, int32_t Digits, const String& Suffix = {});
  void Ints(const String& Caption, std::initializer_list<int64_t> Values, const String& Suffix = {});
  void Size(const String& Caption, const TSize& Value, const String& Suffix = {});
  void Rect(const String& Caption, const TRect& Value, const String& Suffix = {});

  // Banners without marks (the mark flags are restored afterwards).
  void StdProlog();
  void StdEpilog();

  void TimeStart(uint32_t& Tick);
  void TimeStart(uint32_t& Tick, const String& Caption);
  void TimeEnd(const String& Caption, uint32_t Tick, const String& Suffix = {});
  // Writes Caption (when not empty) and indents by two blanks; SectionEnd
  // undoes it.
  void SectionStart(const String& Caption = {});
  void SectionEnd(const String& Caption = {});
  // Notes the current tick under Name; LogTime writes the time since then
  // (0 for a name never noted).
  void RegTime(const std::string& Name);
  void LogTime(const std::string& Name, const String& Caption = {}, const String& Suffix = {});

protected:
  void Dispose() override;
  virtual void DefOutProc(const String& Line);
  void Out(const String& Line);

private:
  TIntHashList FTimeMarks;
};

// Formats and writes nothing.
class TDumpLog : public TLog {
public:
  void Str(const String& S) override;
};

// Lines are formatted and written under the log's lock.
class TExclLog : public TLog {
public:
  TExclLog();
  void Str(const String& S) override;
  void Lock();
  void Unlock();

protected:
  void Dispose() override;

private:
  TCriticalSection* FLock;
};

class TConsoleLog : public TExclLog {
protected:
  void DefOutProc(const String& Line) override;
};

// Appends each line as UTF-8 and CR LF to a stream; an empty stream first
// gets the UTF-8 byte-order mark. Without a stream lines are dropped.
class TStreamLog : public TExclLog {
public:
  // A different stream closes the current one first.
  void SetStream(TStream* Stream, bool OwnsStream);
  TStream* GetStream() const { return FStream; }
  // Frees the stream when owned; later lines are dropped.
  virtual void Close();

protected:
  void Dispose() override;
  void DefOutProc(const String& Line) override;

private:
  TStream* FStream = nullptr;
  bool FOwnsStream = false;
};

// Logs into memory; with SaveOnClose the buffer is written to FileName (the
// default log file name when empty) when the log closes. A failed save is
// ignored.
class TMemLog : public TStreamLog {
public:
  TMemLog(bool SaveOnClose, const String& FileName);
  void Close() override;

private:
  String FFileName;
};

// Logs into a file (the default log file name when empty), created anew or,
// with Append, continued at its end. A file that cannot be opened or written
// makes the log write into memory instead.
class TFileLog : public TStreamLog {
public:
  TFileLog(const String& FileName, bool Append);
};

class TStdLog : public TLog {
protected:
  void DefOutProc(const String& Line) override;
};

// The current process log (a TDumpLog at start).
extern TLog* Log;
// Nil means ResetLog; another log replaces the current one, which is freed.
void SetLog(TLog* L);
void ResetLog();
// The line output of LogOut; at start it passes lines to Log->Str.
extern void (*LogOutProc)(const String& S);
void LogOut(const String& S);
// The current thread's number for the "#" mark; none is installed.
extern uint32_t (*GetCurrentThreadId)();
// The executable's name with ".log" in place of its extension.
String DefaultLogFileName();

struct LogOff {
  static TLog* Log;
};
