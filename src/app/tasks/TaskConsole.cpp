#include "app/tasks/TaskConsole.h"

#include <cmath>
#include <utility>

#include "app/tasks/TaskData.h"
#include "app/tasks/TaskRunner.h"
#include "base/BasicTypes.h"
#include "base/Clock.h"
#include "base/DateTime.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"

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
  TRefObject::Dispose();
}

void TTaskConsole::Attach(TTaskRunner* Runner) {
  Runner->OnLog = [this](const String& Line) { RunnerLine(Line); };
  Runner->OnFileStart = [this](TTaskData* Task, int32_t Index) { FileStart(Task, Index); };
  Runner->OnFileEnd = [this](TTaskData*, int32_t, bool, const String&) { FileEnd(); };
  Runner->OnEncoderOutput = [this](const String& Line) { EncoderLine(Line); };
  Runner->OnProgress = [this](TTaskRunner* R) {
    if (R->Encoder) Progress(R->Encoder->GetTotalProgress(), R->Encoder->FPSProgress(), R->Encoder->ElapsedTime());
  };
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
  Write(ExtractFileName(Source) + u" -> " + Output + u"\n");
  FLogPath = AddPathDelimiter(Task->Folder()) + TaskLogName;
  FLog = std::fopen(StringToSysPath(FLogPath).c_str(), "abe");
  if (!FLog) {
    Write(u"the log " + FLogPath + u" cannot be written\n");
    FLogPath.clear();
    return;
  }
  const String Head = u"== " + DateTimeToString(GetLocalTime(), u"YYYY-MM-DD", TF_HourMinuteSecond) + u": " +
                      Source + u" -> " + Output + u"\n";
  const std::string Bytes = StringToSysPath(Head);
  std::fwrite(Bytes.data(), 1, Bytes.size(), FLog);
  std::fflush(FLog);
}

void TTaskConsole::Progress(int32_t Percent, double FPS, int32_t ElapsedMs) {
  if (!FTerminal) return;
  Write(u"\r" + TaskProgressText(Percent, FPS, ElapsedMs) + u"\x1b[K");
  FDrawn = true;
}

void TTaskConsole::EncoderLine(const String& Line) {
  if (FLog) {
    const std::string Bytes = StringToSysPath(Line) + "\n";
    std::fwrite(Bytes.data(), 1, Bytes.size(), FLog);
    std::fflush(FLog);
  }
  // The encoder's word to the user goes on to our standard error.
  if (Line.rfind(UserLinePrefix, 0) == 0) {
    ClearProgress();
    Write(Line + u"\n", FErr);
  } else if (FVerbose) {
    Write(Line + u"\n");
  }
}

void TTaskConsole::RunnerLine(const String& Line) {
  ClearProgress();
  Write(Line + u"\n");
}

void TTaskConsole::FileEnd() {
  ClearProgress();
  CloseLog();
  if (!FLogPath.empty()) Write(u"log: " + std::exchange(FLogPath, String()) + u"\n");
}
