/*
 * Runs an outside muxer that turns finished encodes into a disc. Start does the checks that can
 * refuse the job first, then makes the temporary folder, writes the description and starts the
 * worker. The worker runs the muxer, stores how it ended and posts to the main thread, where
 * PostCallback removes the folder, settles the result and calls the finish procedure. Close may
 * come before or after that, so removing the folder twice is harmless.
 */
#include "app/encoder/AuthoringMonitor.h"

#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "base/ProcessStart.h"
#include "base/SysString.h"
#include "files/FileStream.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "files/TempFolders.h"
#include "platform/linux/LinuxLauncher.h"

const char16_t* const DiscMuxerName = u"tsMuxeR";

namespace {

// How often the worker looks for an abort while the muxer runs.
constexpr int32_t AuthoringPollMs = 100;

// Written into the description file.
bool WriteDiscMeta(const String& FileName, const String& Text) {
  TStream* S = FileStreamWriteFile(FileName, true);
  if (!S) return false;
  const std::string Bytes = WideToSys(Text);
  bool Ok = true;
  // The exception becomes a false result here, so the stream is freed on failure too.
  try {
    S->WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  } catch (const Exception&) {
    Ok = false;
  }
  S->Free();
  return Ok;
}

}  // namespace

String FindDiscMuxer() {
  const String Name = DiscMuxerName;
  String Path = FindProgramInPath(Name);
  // File names on Linux are case-sensitive, so "tsmuxer" needs a search of its own.
  if (Path.empty()) Path = FindProgramInPath(WideLowerCase(Name));
  return Path;
}

// Outputs a.mp4 and b.mp4 give the list "a.mp4"+"b.mp4", used by both the video and the audio
// line. Names are quoted without escaping, which is why Start refuses some beforehand.
String DiscMetaText(const TDynStringArray& Outputs, bool BluRay) {
  String List;
  for (const String& F : Outputs) {
    if (!List.empty()) List += u"+";
    List += u"\"" + F + u"\"";
  }
  return u"MUXOPT --no-pcr-on-video-pid --new-audio-pes " + String(BluRay ? u"--blu-ray" : u"--avchd") +
         u" --vbr  --insertBlankPL --auto-chapters=5 --vbv-len=500\n" + u"V_MPEG4/ISO/AVC, " + List +
         u", insertSEI, contSPS, track=256\n" + u"A_AAC, " + List + u", timeshift=-22ms, track=257";
}

bool IsDiscAuthorableName(const String& Name) { return Name.find_first_of(u"\"\r\n") == String::npos; }

// The description's name is appended without a separator: TempDir must end with one for the file
// to lie inside it.
TAuthoringMonitor::TAuthoringMonitor(const String& Program, const String& TempDir, const String& OutputFolder,
                                     TFinishProc OnFinish)
    : FProgram(Program),
      FTempDir(TempDir),
      FMetaFile(TempDir + u".meta"),
      FOutputFolder(OutputFolder),
      FOnFinish(std::move(OnFinish)) {}

TAuthoringMonitor* TAuthoringMonitor::Start(const TDynStringArray& Outputs, bool BluRay, const String& OutputFolder,
                                            TFinishProc OnFinish, String& Error) {
  Error.clear();
  for (const String& F : Outputs)
    if (!IsDiscAuthorableName(F)) {
      Error = u"The disc cannot be authored: the file name holds a double quote or a line break: " + F;
      return nullptr;
    }
  if (Outputs.empty()) {
    Error = u"The disc cannot be authored: the job has no output file.";
    return nullptr;
  }
  const String Program = FindDiscMuxer();
  if (Program.empty()) {
    Error = u"The disc cannot be authored: the muxer \"" + String(DiscMuxerName) +
            u"\" was not found on PATH. Install it to make discs.";
    return nullptr;
  }
  String TempDir;
  try {
    TempDir = AllocTempDir(true, false);
  } catch (const Exception& E) {
    Error = u"The disc cannot be authored: no temporary folder: " + E.Message();
    return nullptr;
  }
  // From here the monitor owns the folder, so later failures go through Close instead of a plain
  // return.
  auto* M = new TAuthoringMonitor(Program, TempDir, OutputFolder, std::move(OnFinish));
  if (!WriteDiscMeta(M->FMetaFile, DiscMetaText(Outputs, BluRay))) {
    Error = u"The disc cannot be authored: the muxing description could not be written.";
    M->Close();
    return nullptr;
  }
  if (!M->StartThread()) {
    Error = u"The disc cannot be authored: the worker did not start.";
    M->Close();
    return nullptr;
  }
  return M;
}

void TAuthoringMonitor::ThreadProc() {
  TProcessOutput* P =
      StartProcessWithOutput ? StartProcessWithOutput(FProgram, {FMetaFile, FOutputFolder}) : nullptr;
  FStarted = P != nullptr;
  if (P) {
    std::vector<String> Lines;
    // The output is read only to be dropped; left unread, a full pipe could block the muxer. After
    // Terminate the loop goes on until the output ends, and only then is the exit code taken.
    while (P->ReadLines(AuthoringPollMs, Lines)) {
      Lines.clear();
      if (GetAborted()) P->Terminate();
    }
    FExitCode = P->ExitCode();
    FSignal = P->TermSignal();
    P->Free();
  }
  // After an abort nothing is posted, so the finish procedure stays uncalled.
  if (!GetAborted()) PostBox()->PostMessage(0, nullptr);
}

void TAuthoringMonitor::PostCallback(int32_t EventID, TRefObject*&) {
  if (EventID != 0) return;
  // The worker may still be leaving ThreadProc when its post arrives.
  WaitCloseActivity();
  RemoveTempDir();
  TProcessEnd End;
  End.Started = FStarted;
  End.ExitCode = FExitCode;
  End.Signal = FSignal;
  FSucceeded = FStarted && FSignal == 0 && FExitCode == 0;
  if (!FSucceeded) FError = u"The disc authoring failed: \"" + FProgram + u"\" " + ProcessEndText(End) + u".";
  if (Log) Log->Str(FSucceeded ? u"disc authored into " + FOutputFolder : FError);
  if (FOnFinish) FOnFinish(this);
}

void TAuthoringMonitor::RemoveTempDir() {
  // The field is emptied before the release, so a later call from Close or Dispose does nothing.
  if (FTempDir.empty()) return;
  (void)ReleaseTempDir(std::exchange(FTempDir, String()));
}

void TAuthoringMonitor::Close() {
  // The abort must precede the wait, or the wait would last until the muxer ended by itself. The
  // folder goes only after the worker has stopped using it.
  Abort();
  WaitCloseActivity();
  RemoveTempDir();
  Free();
}

void TAuthoringMonitor::Dispose() {
  RemoveTempDir();
  TAppPostMonitor::Dispose();
}
