#pragma once
// The task list's console on the command line. Per file it prints the
// source's name and the output, one progress line, the runner's line
// ("<output>: finished (...)" or "<output>: skipped: <reason>") and where
// the encode's log is. On a terminal the progress line (percent, speed,
// elapsed time, and the time left once 3 % or 3 s are done) is redrawn in
// place; elsewhere (a pipe, a file) no progress line is printed, so each
// state change is one line. Everything the encoder writes (its messages,
// progress lines and statistics) goes to the task's log "Encoder.log" in
// the task's folder, each file's part headed by its source and output,
// each line escaped and cut as the program's log writes its lines (the file
// is never opened through a link). Names on the console are escaped too.
//
// Verbose: the encoder's lines are printed as they come as well, on Err
// (standard error, as every other diagnostic of the program with "-v"), so
// that the console's own lines stay alone on Out; no line is redrawn. The
// encoder's word to the user ("videoconverter: ..." on its standard error:
// why its output differs from the source) is said on Err as well.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

class TTaskData;
class TTaskRunner;

// The log of a task's encodes, in the task's folder.
inline constexpr const char16_t* TaskLogName = u"Encoder.log";
// Skipped files said in full, one after another, before the console counts
// the rest.
inline constexpr int32_t ConsoleSkipsShown = 5;

class TTaskConsole : public TRefObject {
public:
  TTaskConsole(FILE* Out, bool Terminal, bool Verbose, FILE* Err = stderr);
  // Fills the runner's display hooks with this console's (the runner must
  // not outlive it).
  void Attach(TTaskRunner* Runner);

  void FileStart(TTaskData* Task, int32_t Index);
  void Progress(int32_t Percent, double FPS, int32_t ElapsedMs);
  void EncoderLine(const String& Line);
  void RunnerLine(const String& Line);
  void FileEnd(bool Finished = true);

protected:
  void Dispose() override;

private:
  FILE* FOut;
  FILE* FErr;
  bool FTerminal, FVerbose;
  FILE* FLog = nullptr;
  String FLogPath;
  // A progress line stands on the terminal's last line.
  bool FDrawn = false;
  // Files skipped one after another (a task of thousands of missing
  // sources): the first ConsoleSkipsShown are said in full; the lines of
  // each later one wait until it ends, and are said only when it finishes,
  // after a count of the skipped ones left unsaid (their reasons are in the
  // task's log).
  int32_t FSkipRun = 0;
  int64_t FSkipsUnsaid = 0;
  String FUnsaidLog, FRunTask;
  bool FQuiet = false;
  std::vector<String> FHeld;

  void SayUnsaidSkips();

  void Write(const String& Text, FILE* To = nullptr);
  // One line of names and reasons, its control characters escaped.
  void WriteLine(const String& Line);
  void ClearProgress();
  void CloseLog();
};

// The progress line: "45 %, 24.1 fps, elapsed 00:03, remaining 00:04"; the
// time left only once 3 % or 3000 ms are done (earlier guesses are wild),
// the speed only when known.
String TaskProgressText(int32_t Percent, double FPS, int32_t ElapsedMs);
