#include "app/tasks/TaskConsole.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <utility>

#include "app/tasks/TaskData.h"
#include "app/tasks/TaskRunner.h"
#include "base/BasicTypes.h"
#include "base/Clock.h"
#include "base/DateTime.h"
#include "base/StrUtils.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/Log.h"

namespace {

// How the encoder's standard error starts a line meant for the user.
constexpr const char16_t* UserLinePrefix = u"videoconverter: ";

}  // namespace

String TaskProgressText(int32_t Percent, double FPS, int32_t ElapsedMs) {
  String Line = IntToStr(Percent) + u" %";
  if (FPS > 0) Line += u", " + FloatToStr(FPS, 1) + u" fps";
  Line += u", elapsed " + TaskClockText(ElapsedMs);
  if (Percent > 0 && Percent < 100 && (Percent >= 3 || ElapsedMs >= 3000))
    Line += u", remaining " + TaskClockText(int64_t(std::llround((100.0 - Percent) * ElapsedMs / Percent)));
  return Line;
}

TTaskConsole::TTaskConsole(FILE* Out, bool Terminal, bool Verbose, FILE* Err)
    : FOut(Out), FErr(Err), FTerminal(Terminal && !Verbose), FVerbose(Verbose) {}

void TTaskConsole::Dispose() {
  ClearProgress();
  CloseLog();
  SayUnsaidSkips();
  TRefObject::Dispose();
}

void TTaskConsole::Attach(TTaskRunner* Runner) {
  Runner->OnLog = [this](const String& Line) { RunnerLine(Line); };
  Runner->OnFileStart = [this](TTaskData* Task, int32_t Index) { FileStart(Task, Index); };
  Runner->OnFileEnd = [this](TTaskData*, int32_t, bool Finished, const TReasonText&) { FileEnd(Finished); };
  Runner->OnEncoderOutput = [this](const String& Line) { EncoderLine(Line); };
  Runner->OnProgress = [this](TTaskRunner* R) {
    if (R->Encoder) Progress(R->Encoder->GetTotalProgress(), R->Encoder->FPSProgress(), R->Encoder->ElapsedTime());
  };
}

void TTaskConsole::WriteLine(const String& Line) {
  // Escaped and cut as the log writes its lines: a name of megabytes is
  // said by its start and its end.
  const String Text = LogFileLineText(Line);
  if (FQuiet) {
    // Kept for the file's end; its reasons are in the task's log.
    FHeld.push_back(Text);
    if (FLog) {
      const std::string Bytes = StringToSysPath(Text) + "\n";
      std::fwrite(Bytes.data(), 1, Bytes.size(), FLog);
      std::fflush(FLog);
    }
    return;
  }
  Write(Text + u"\n");
}

void TTaskConsole::SayUnsaidSkips() {
  if (FSkipsUnsaid == 0) return;
  Write(u"... and " + Int64ToStr(FSkipsUnsaid) + (FSkipsUnsaid == 1 ? u" more file" : u" more files") +
        (FUnsaidLog.empty() ? String(u" skipped") : u" skipped; the log names each: " + LogFileLineText(FUnsaidLog)) +
        u"\n");
  FSkipsUnsaid = 0;
}

void TTaskConsole::Write(const String& Text, FILE* To) {
  if (!To) To = FOut;
  const std::string Bytes = StringToSysPath(Text);
  std::fwrite(Bytes.data(), 1, Bytes.size(), To);
  std::fflush(To);
}

void TTaskConsole::ClearProgress() {
  if (!FDrawn) return;
  // Back to the line's start, the rest of the line erased.
  Write(u"\r\x1b[K");
  FDrawn = false;
}

void TTaskConsole::CloseLog() {
  if (FLog) std::fclose(std::exchange(FLog, nullptr));
}

void TTaskConsole::FileStart(TTaskData* Task, int32_t Index) {
  ClearProgress();
  CloseLog();
  const String Source = Task->GetFiles(Index), Output = Task->GetOutput(Index);
  FLogPath = AddPathDelimiter(Task->Folder()) + TaskLogName;
  // Another task: its files are said afresh.
  if (Task->Folder() != FRunTask) {
    SayUnsaidSkips();
    FSkipRun = 0;
    FUnsaidLog.clear();
    FRunTask = Task->Folder();
  }
  FQuiet = FSkipRun >= ConsoleSkipsShown;
  FHeld.clear();
  if (!FQuiet) WriteLine(ExtractFileName(Source) + u" -> " + Output);
  // Never through a link planted at the log's name: the lines would go to
  // whatever file it points at.
  const int Fd = open(StringToSysPath(FLogPath).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  FLog = Fd >= 0 ? fdopen(Fd, "a") : nullptr;
  if (Fd >= 0 && !FLog) close(Fd);
  if (FQuiet) FHeld.push_back(LogFileLineText(ExtractFileName(Source) + u" -> " + Output));
  if (!FLog) {
    WriteLine(u"the log " + FLogPath + u" cannot be written");
    FLogPath.clear();
    return;
  }
  const String Head = u"== " + DateTimeToString(GetLocalTime(), u"YYYY-MM-DD", TF_HourMinuteSecond) + u": " +
                      Source + u" -> " + Output;
  const std::string Bytes = StringToSysPath(LogFileLineText(Head)) + "\n";
  std::fwrite(Bytes.data(), 1, Bytes.size(), FLog);
  std::fflush(FLog);
}

void TTaskConsole::Progress(int32_t Percent, double FPS, int32_t ElapsedMs) {
  if (!FTerminal) return;
  Write(u"\r" + TaskProgressText(Percent, FPS, ElapsedMs) + u"\x1b[K");
  FDrawn = true;
}

void TTaskConsole::EncoderLine(const String& Line) {
  // The encoder's lines carry names and FFmpeg's texts from the files: one
  // line each, escaped and cut as the program's log writes them.
  if (FLog) {
    const std::string Bytes = StringToSysPath(LogFileLineText(Line)) + "\n";
    std::fwrite(Bytes.data(), 1, Bytes.size(), FLog);
    std::fflush(FLog);
  }
  // The encoder's word to the user goes on to our standard error, as do its
  // other lines when asked for (-v).
  if (Line.rfind(UserLinePrefix, 0) == 0) {
    ClearProgress();
    Write(LogFileLineText(Line) + u"\n", FErr);
  } else if (FVerbose) {
    Write(LogFileLineText(Line) + u"\n", FErr);
  }
}

void TTaskConsole::RunnerLine(const String& Line) {
  ClearProgress();
  // Names in the lines (outputs, sources, reasons) are the user's files':
  // their controls are shown, never sent to the terminal.
  WriteLine(Line);
}

void TTaskConsole::FileEnd(bool Finished) {
  ClearProgress();
  CloseLog();
  const String LogPath = std::exchange(FLogPath, String());
  if (FQuiet) {
    FQuiet = false;
    if (Finished) {
      // A file encoded after a run of skipped ones is said in full.
      SayUnsaidSkips();
      for (const String& Line : FHeld) Write(Line + u"\n");
      if (!LogPath.empty()) WriteLine(u"log: " + LogPath);
    } else {
      ++FSkipsUnsaid;
      if (!LogPath.empty()) FUnsaidLog = LogPath;
    }
    FHeld.clear();
  } else if (!LogPath.empty()) {
    WriteLine(u"log: " + LogPath);
  }
  FSkipRun = Finished ? 0 : FSkipRun + 1;
  if (Finished) FUnsaidLog.clear();
}
