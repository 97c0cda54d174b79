#pragma once
// Diagnostics: StdDebugOut writes a line to standard error at once; log
// objects format typed values into lines with an indentation prefix,
// optional thread and time marks and standard banners, and hand each line to
// an output that discards it, prints it, or appends it to a stream, a memory
// buffer saved at the end, or a file.
//
// The process log `Log` discards everything until another log is installed
// with SetLog; `LogOff::Log` is a second, separate silent log. The program
// installs a TSharedFileLog in its data folder at start-up and routes
// StdDebugOut's lines there too (StdDebugToLog); standard error then keeps
// them only when asked for ("-v").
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

// S encoded as UTF-8 and a line end on standard error, unless
// StdDebugQuiet is set; also handed to Log while StdDebugToLog is set. The
// second form appends the decimal N.
void StdDebugOut(const String& S);
void StdDebugOut(const String& S, int64_t N);
// A line that tells the user why an output differs from its sources (part
// of a clip's sound could not be decoded, say): kept in Log and said on
// standard error as "videoconverter: <S>" whether diagnostics are quiet or
// not (a task list passes its encoders' such lines on to its own), once per
// process for each text. Any thread may call it.
void SayToUser(const String& S);
// Set when standard error is the user's console and diagnostics were not
// asked for there: they are dropped from it. Set on the main thread before
// other threads start.
extern bool StdDebugQuiet;
// Set once the program's log is installed: diagnostics are kept there
// whether the console shows them or not. Same thread rule.
extern bool StdDebugToLog;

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

// The program's log file, shared by every process of the program: each line
// is appended with a single write to a file opened for appending, so lines
// of processes writing at the same time never overwrite one another. Each
// line is "<local date> <time.ms> [<process id>] " and the text, then a line
// end (LF). A file larger than MaxBytes when the log opens is moved aside to
// "<name>.old" (replacing an older one) and a new file is begun. A file that
// cannot be opened leaves the log writing nothing; IsOpen says so.
class TSharedFileLog : public TExclLog {
public:
  static constexpr int64_t DefaultMaxBytes = int64_t(4) << 20;
  explicit TSharedFileLog(const String& FileName, int64_t MaxBytes = DefaultMaxBytes);
  bool IsOpen() const { return FHandle >= 0; }
  const String& FileName() const { return FFileName; }

protected:
  void Dispose() override;
  void DefOutProc(const String& Line) override;

private:
  String FFileName;
  int FHandle = -1;
};

class TStdLog : public TLog {
protected:
  void DefOutProc(const String& Line) override;
};

// A line as the file logs write it: one line whatever it holds (control
// characters escaped, so a name holding a line feed cannot start a line of
// its own), at most about MaxLogLineChars (a longer one, a name of megabytes
// say, keeps its start and its end).
inline constexpr size_t MaxLogLineChars = 2000;
String LogFileLineText(const String& Line);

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
