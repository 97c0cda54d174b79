/*
 * Runs one encode in a child process and turns the child's output lines into progress, speed, an
 * error text and the name written. Init has to come first: it notes how the output file looks
 * beforehand and starts the child. WaitForStop is then called until it returns true; each call
 * works through the lines that came, and the one that sees the process end decides success from
 * the exit code and the file on disk.
 */
#include "app/tasks/ProcessTaskEncoder.h"

#include "app/core/MarkerFile.h"
#include "app/presets/VideoConvertBuilder.h"

#include <vector>

#include "base/BasicTypes.h"
#include "base/ByteStringList.h"
#include "base/Clock.h"
#include "base/Exception.h"
#include "base/StrUtils.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/OutputPlace.h"
#include "files/PartialFile.h"
#include "media/encode/KivEncoder.h"
#include "media/frames/VideoSource.h"

namespace {

bool ParseNumber(const String& Text, double& Value) {
  if (Text.empty()) return false;
  try {
    Value = StrToFloat(Text);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

bool ReadEncoderProgressLine(const String& Line, double& Percent, double& FPS) {
  // "progress 12.5%[ (file 1 of 2)], elapsed 00:01, remaining 00:07, 23.98 FPS"
  const String Head = u"progress ";
  if (Line.rfind(Head, 0) != 0) return false;
  const size_t Sign = Line.find(u'%', Head.size());
  double P = 0;
  // Percent is assigned only once the number has parsed, so a refused line leaves both results as
  // the caller set them.
  if (Sign == String::npos || !ParseNumber(Line.substr(Head.size(), Sign - Head.size()), P)) return false;
  Percent = P;
  // The speed is the last field.
  const size_t Comma = Line.rfind(u", ");
  const String Tail = u" FPS";
  if (Comma != String::npos && Comma > Sign) {
    // For "..., remaining 00:07, 23.98 FPS" the last field is "23.98 FPS", and cutting the tail's
    // 4 characters leaves 23.98. A line with another last field still counts as progress and
    // leaves FPS alone.
    const String Last = Line.substr(Comma + 2);
    double V = 0;
    if (Last.size() > Tail.size() && Last.compare(Last.size() - Tail.size(), Tail.size(), Tail) == 0 &&
        ParseNumber(Last.substr(0, Last.size() - Tail.size()), V))
      FPS = V;
  }
  return true;
}

void TProcessTaskEncoder::Dispose() {
  FProcess.Reset();
  TTaskEncoder::Dispose();
}

void TProcessTaskEncoder::Init(const String& ParamStr) {
  if (!StartProcessWithOutput || !SelfExecutable) throw TCommonException(u"processes cannot be started");
  FParams = ParamStr;
  FOutput = StringToCommaList(ParamStr, '|').GetItem(2);
  // Taken before the child starts, since WaitForStop compares with it to tell a newly written
  // output from one that was already there.
  FExisted = GetFileInfo(FOutput, FBefore);
  FStart = TimeGetTimeEx();
  std::vector<String> Args = {u"-encoder", FParams};
  // The encode ends with this process (see the "-encoder" mode).
  if (CurrentProcessId) Args.insert(Args.end(), {u"-parent", IntToStr(int32_t(CurrentProcessId()))});
  if (NoReplace) Args.push_back(u"-noreplace");
  FProcess = TRef<TProcessOutput>::Adopt(StartProcessWithOutput(SelfExecutable(), Args));
  if (!FProcess) throw TCommonException(u"the encoder process could not be started");
}

bool TProcessTaskEncoder::WaitForStop(int32_t TimeoutMs) {
  if (FDone) return true;
  std::vector<String> Lines;
  const bool Running = FProcess->ReadLines(TimeoutMs, Lines);
  for (const String& L : Lines) {
    if (OnOutput) OnOutput(L);
    // Speed starts at the last known value, so a progress line without a speed keeps it.
    double Percent = 0, Speed = FFPS;
    if (ReadEncoderProgressLine(L, Percent, Speed)) {
      FProgress = int32_t(Percent < 0 ? 0 : Percent > 100 ? 100 : Percent);
      FFPS = Speed;
    } else if (L.rfind(u"encoding failed: ", 0) == 0) {
      FChildError = L.substr(17);
    } else if (L.rfind(OutputWrittenAsHead, 0) == 0) {
      // The name comes escaped: it is the first free name after the
      // output's that shows as the line does.
      const String Shown = L.substr(String(OutputWrittenAsHead).size());
      // Names are compared in their escaped form. Without a match FWritten stays empty, and the
      // check at the end looks at FOutput.
      for (int32_t Step = 1; Step <= MaxOutputNameSteps; ++Step)
        if (const String Name = OutputNameAfter(FOutput, Step); EscapeControlChars(Name) == Shown) {
          FWritten = Name;
          break;
        }
    }
  }
  FElapsed = int32_t(TimeGetTimeEx() - FStart);
  // The lines of this last read are handled above before the end is judged, so a failure reason
  // sent just before exit is not lost.
  if (Running) return false;
  const int32_t Rc = FProcess->ExitCode();
  TProcessEnd End;
  End.Started = true;
  End.ExitCode = Rc;
  End.Signal = FProcess->TermSignal();
  // Exit code and signal are read before this. FDone then answers later calls, which would
  // otherwise use the empty reference.
  FProcess.Reset();
  FDone = true;
  FProgress = 100;
  TFileParams After;
  const bool Written =
      FWritten.empty() ? GetFileInfo(FOutput, After) && After.Size > 0 &&
                             (!FExisted || !(After.LastWriteTime == FBefore.LastWriteTime) || After.Size != FBefore.Size)
                       : GetFileInfo(FWritten, After) && After.Size > 0;
  if (Rc != 0) {
    // A process that was killed could not remove its partial file; one that
    // another live encode writes (its marker or its lock held) is that
    // encode's.
    if (OutputMarkerFolder.empty() || !IsOutputMarkerHeld(OutputMarkerFolder, FOutput))
      (void)RemoveStalePartialFile(PartialOutputName(FOutput));
    FError = End.Signal == 0 && Rc < 0 ? String(u"the encoder process did not end normally")
                                       : u"the encoder process " + ProcessEndText(End);
    if (!FChildError.empty()) FError += u": " + FChildError;
  } else if (!Written) {
    FError = u"the encoder wrote no output";
  } else {
    FSucceeded = true;
    const TVideoParams P = ProbeVideoFile(FWritten.empty() ? FOutput : FWritten);
    // Replaces the last reported speed with the average: 240 frames in 10000 ms give 24.
    if (FElapsed > 0) FFPS = double(P.FrameCount) * 1000.0 / FElapsed;
  }
  return true;
}

TTaskEncoder* AllocProcessTaskEncoder() { return new TProcessTaskEncoder; }
