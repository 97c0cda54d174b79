#include "files/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

#include "base/Clock.h"
#include "base/DateTime.h"
#include "base/StrUtils.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/SharedLogLine.h"

namespace {

struct TLogStart {
  TDateTime Time;
  uint32_t Tick;
};

const TLogStart& LogStart() {
  static const TLogStart S{GetLocalTime(), TimeGetTime()};
  return S;
}

void WriteStdOut(const String& S) {
  const std::string Line = StringToSysPath(S) + "\n";
  if (std::fwrite(Line.data(), 1, Line.size(), stdout) != Line.size() || std::fflush(stdout) != 0)
    throw EInOutError(u"EInOutError: standard output");
}

void WriteStdErr(const String& S) {
  const std::string Line = StringToSysPath(S) + "\n";
  if (std::fwrite(Line.data(), 1, Line.size(), stderr) != Line.size() || std::fflush(stderr) != 0)
    throw EInOutError(u"EInOutError: standard error");
}

String DateTimeText(const TDateTime& DT) {
  return DateToString(DT, u"DD.MM.YYYY") + u" " + TimeToString(DT, TF_HourMinuteSecondMillisecond);
}

String ExecutableName() {
  char Buf[4096];
  const ssize_t N = readlink("/proc/self/exe", Buf, sizeof(Buf) - 1);
  return N > 0 ? SysPathToString(std::string(Buf, size_t(N))) : ProgramFile;
}

String JoinInts(std::initializer_list<int64_t> Values) {
  String R;
  for (int64_t V : Values) {
    if (!R.empty()) R += u", ";
    R += IntToStr(int32_t(uint32_t(uint64_t(V))));
  }
  return R;
}

void PassToLog(const String& S) {
  if (Log) Log->Str(S);
}

// Keeps the mark flags of a log off while banners are written.
class TMarksOff {
public:
  explicit TMarksOff(TLog* L) : FLog(L), FThread(L->ShowThreadId), FTime(L->ShowTime) {
    L->ShowThreadId = false;
    L->ShowTime = false;
  }
  ~TMarksOff() {
    FLog->ShowThreadId = FThread;
    FLog->ShowTime = FTime;
  }

private:
  TLog* FLog;
  bool FThread, FTime;
};

}  // namespace

TLog* Log = new TDumpLog;
TLog* LogOff::Log = new TLog;
void (*LogOutProc)(const String& S) = PassToLog;
uint32_t (*GetCurrentThreadId)() = nullptr;

namespace {

// Frees the process logs when the program ends; the start time is taken now.
struct TLogModule {
  TLogModule() { (void)LogStart(); }
  ~TLogModule() {
    TRefObject::Free(std::exchange(::Log, nullptr));
    TRefObject::Free(std::exchange(LogOff::Log, nullptr));
  }
} LogModule;

}  // namespace

bool StdDebugQuiet = false;
bool StdDebugToLog = false;

void StdDebugOut(const String& S) {
  if (StdDebugToLog && Log) Log->Str(S);
  // Standard error: a console that shows them keeps standard output for
  // what the program answers.
  if (!StdDebugQuiet) WriteStdErr(S);
}

void StdDebugOut(const String& S, int64_t N) { StdDebugOut(S + Int64ToStr(N)); }

String DefaultLogFileName() { return ChangeFileExt(ProgramFile, u".log"); }

void SetLog(TLog* L) {
  if (!L) {
    ResetLog();
    return;
  }
  if (L == Log) return;
  TRefObject::Free(std::exchange(Log, L));
}

void ResetLog() { SetLog(new TDumpLog); }

void LogOut(const String& S) {
  if (LogOutProc) LogOutProc(S);
}

void (*UserNoticeOut)(const String& Line) = nullptr;

void UserNotice(const String& Line) {
  static std::mutex Lock;
  static std::set<String> Told;
  {
    std::lock_guard<std::mutex> G(Lock);
    if (!Told.insert(Line).second) return;
  }
  LogOut(Line);
  if (UserNoticeOut) UserNoticeOut(Line);
}

// ---- TLog ----

TLog::TLog() { IntHashList_Init(FTimeMarks); }

void TLog::Dispose() {
  IntHashList_Free(FTimeMarks);
  TRefObject::Dispose();
}

void TLog::DefOutProc(const String&) {}

void TLog::Out(const String& Line) {
  if (OutProc)
    OutProc(Line);
  else
    DefOutProc(Line);
}

void TLog::Str(const String& S) {
  if (!ShowThreadId && !ShowTime) {
    Out(Prefix + S);
    return;
  }
  String Marks;
  if (ShowThreadId && GetCurrentThreadId) Marks += u"#" + IntToHex(GetCurrentThreadId(), 4) + u" ";
  if (ShowTime) Marks += u"[" + Int64ToStr(int64_t(uint32_t(TimeGetTime() - LogStart().Tick))) + u"] ";
  Out(Prefix + Marks + S);
}

void TLog::Int(const String& Caption, int64_t Value, const String& Suffix) {
  Str(Caption + IntToStr(int32_t(uint32_t(uint64_t(Value)))) + Suffix);
}

void TLog::Num(const String& Caption, double Value, const String& Suffix) {
  Str(Caption + FloatToStr(Value, 16) + Suffix);
}

void TLog::Nums(const String& Caption, std::initializer_list<double> Values, const String& Suffix) {
  String R;
  for (double V : Values) {
    if (!R.empty()) R += u", ";
    R += FloatToStr(V, 16);
  }
  Str(Caption + R + Suffix);
}

void TLog::Bool(const String& Caption, bool Value, const String& Suffix) {
  Str(Caption + (Value ? u"True" : u"False") + Suffix);
}

void TLog::Hex(const String& Caption, int64_t Value, int32_t Digits, const String& Suffix) {
  Str(Caption + IntToHex(Value, Digits) + Suffix);
}

void TLog::Ints(const String& Caption, std::initializer_list<int64_t> Values, const String& Suffix) {
  Str(Caption + JoinInts(Values) + Suffix);
}

void TLog::Size(const String& Caption, const TSize& Value, const String& Suffix) {
  Ints(Caption, {Value.cx, Value.cy}, Suffix);
}

void TLog::Rect(const String& Caption, const TRect& Value, const String& Suffix) {
  Ints(Caption, {Value.Left, Value.Top, Value.Right, Value.Bottom}, Suffix);
}

void TLog::StdProlog() {
  TMarksOff Off(this);
  Str(String());
  Str(String(64, u'='));
  Str(u"Program : " + ExecutableName());
  Str(u"started : " + DateTimeText(LogStart().Time));
  Str(String(64, u'='));
}

void TLog::StdEpilog() {
  TMarksOff Off(this);
  Str(String());
  Str(String(64, u'-'));
  Str(u"Program stoped : " + DateTimeText(GetLocalTime()) + u" (work time : " +
      Int64ToStr(int64_t(uint32_t(TimeGetTime() - LogStart().Tick))) + u" ms)");
  Str(String(64, u'-'));
}

void TLog::TimeStart(uint32_t& Tick) { Tick = TimeGetTime(); }

void TLog::TimeStart(uint32_t& Tick, const String& Caption) {
  Tick = TimeGetTime();
  Str(Caption);
}

void TLog::TimeEnd(const String& Caption, uint32_t Tick, const String& Suffix) {
  Str(Caption + Int64ToStr(int64_t(uint32_t(TimeGetTime() - Tick))) + Suffix);
}

void TLog::SectionStart(const String& Caption) {
  if (!Caption.empty()) Str(Caption);
  Prefix += u"  ";
}

void TLog::SectionEnd(const String& Caption) {
  Prefix.erase(0, std::min<size_t>(2, Prefix.size()));
  if (!Caption.empty()) Str(Caption);
}

void TLog::RegTime(const std::string& Name) {
  IntHashList_SetValue(FTimeMarks, Data2ByteString(Name), int32_t(TimeGetTime()));
}

void TLog::LogTime(const std::string& Name, const String& Caption, const String& Suffix) {
  const uint32_t Now = TimeGetTime();
  const TByteString Key = Data2ByteString(Name);
  const uint32_t Noted =
      IntHashList_IsAssigned(FTimeMarks, Key) ? uint32_t(IntHashList_GetValue(FTimeMarks, Key, 0)) : Now;
  const uint32_t Elapsed = Now - Noted;
  if (Caption.empty() && Suffix.empty())
    Str(SysPathToString(Name) + u": " + Int64ToStr(Elapsed) + u" ms.");
  else
    Int(Caption, int64_t(Elapsed), Suffix);
}

// ---- descendants ----

void TDumpLog::Str(const String&) {}

TExclLog::TExclLog() : FLock(new TCriticalSection) {}

void TExclLog::Dispose() {
  TRefObject::Free(std::exchange(FLock, nullptr));
  TLog::Dispose();
}

void TExclLog::Lock() { FLock->Enter(); }

void TExclLog::Unlock() { FLock->Leave(); }

void TExclLog::Str(const String& S) {
  FLock->Enter();
  try {
    TLog::Str(S);
  } catch (...) {
    FLock->Leave();
    throw;
  }
  FLock->Leave();
}

void TConsoleLog::DefOutProc(const String& Line) { WriteStdOut(Line); }

void TStdLog::DefOutProc(const String& Line) { WriteStdOut(Line); }

// ---- TSharedFileLog ----

TSharedFileLog::TSharedFileLog(const String& FileName, int64_t MaxBytes) : FFileName(FileName) {
  const std::string Path = StringToSysPath(FileName);
  struct stat St {};
  // Two processes may both find the file too large: the second rename then
  // moves the first one's fresh file aside, which loses nothing but its
  // first lines' place.
  if (lstat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode) && St.st_size > MaxBytes)
    (void)std::rename(Path.c_str(), (Path + ".old").c_str());
  // Never through a link: a link put in the log's place would have the
  // program append to whatever file it names.
  FHandle = open(Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
}

void TSharedFileLog::Dispose() {
  if (FHandle >= 0) close(std::exchange(FHandle, -1));
  TExclLog::Dispose();
}

String LogFileLineText(const String& Line) {
  return ShortenMiddle(EscapeControlChars(Line), MaxLogLineChars);
}

namespace {

// A line of the shared log: "<date> <time.ms> [<pid>] " and the text.
std::string SharedLogLineBytes(const String& Line) {
  timespec Now{};
  clock_gettime(CLOCK_REALTIME, &Now);
  tm Local{};
  localtime_r(&Now.tv_sec, &Local);
  char Head[64];
  const int N = std::snprintf(Head, sizeof Head, "%04d-%02d-%02d %02d:%02d:%02d.%03d [%d] ", Local.tm_year + 1900,
                              Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min, Local.tm_sec,
                              int(Now.tv_nsec / 1000000), int(getpid()));
  std::string Bytes(Head, size_t(N > 0 ? N : 0));
  Bytes += WideStringToUTF8(LogFileLineText(Line));
  Bytes += '\n';
  return Bytes;
}

// One write per line: O_APPEND places it at the end as a whole. A log that
// cannot be written is not the program's failure.
void WriteWhole(int Handle, const std::string& Bytes) {
  ssize_t Written;
  do {
    Written = write(Handle, Bytes.data(), Bytes.size());
  } while (Written < 0 && errno == EINTR);
}

}  // namespace

void TSharedFileLog::DefOutProc(const String& Line) {
  if (FHandle < 0) return;
  WriteWhole(FHandle, SharedLogLineBytes(Line));
}

void AppendSharedLogLine(const std::string& FileName, const String& Line) {
  if (FileName.empty()) return;
  const int Handle = open(FileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (Handle < 0) return;
  WriteWhole(Handle, SharedLogLineBytes(Line));
  close(Handle);
}

void TStreamLog::SetStream(TStream* Stream, bool OwnsStream) {
  if (Stream != FStream) Close();
  FStream = Stream;
  FOwnsStream = OwnsStream;
}

void TStreamLog::Close() {
  if (FOwnsStream) TRefObject::Free(FStream);
  FStream = nullptr;
  FOwnsStream = false;
}

void TStreamLog::Dispose() {
  Close();
  TExclLog::Dispose();
}

void TStreamLog::DefOutProc(const String& Line) {
  if (!FStream) return;
  if (FStream->GetSize() == 0) FStream->WriteBuffer(UTF8_PREF, 3);
  const TUTF8String Bytes = WideStringToUTF8(LogFileLineText(Line)) + "\r\n";
  FStream->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
}

TMemLog::TMemLog(bool SaveOnClose, const String& FileName) {
  SetStream(new TMemoryStream, true);
  if (SaveOnClose) FFileName = FileName.empty() ? DefaultLogFileName() : FileName;
}

void TMemLog::Close() {
  TStream* S = GetStream();
  if (!FFileName.empty() && S && S->GetSize() > 0) {
    try {
      (void)SaveStreamToFile(S, FFileName);
    } catch (...) {
    }
    FFileName.clear();
  }
  TStreamLog::Close();
}

TFileLog::TFileLog(const String& FileName, bool Append) {
  const String Name = FileName.empty() ? DefaultLogFileName() : FileName;
  TFileStream* F = nullptr;
  try {
    F = new TFileStream(Name, am_ReadWrite, dm_DenyWrite, Append ? om_OpenAlways : om_CreateAlways);
    if (Append) F->SetPosition(F->GetSize());
    // Write test: one blank at the position, then cut back.
    const int64_t Pos = F->GetPosition();
    F->WriteByte(32);
    F->SetPosition(Pos);
    F->SetSize(Pos);
  } catch (...) {
    TRefObject::Free(std::exchange(F, nullptr));
  }
  if (F)
    SetStream(F, true);
  else
    SetStream(new TMemoryStream, true);
}
