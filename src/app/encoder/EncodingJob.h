#pragma once
// The encoding job driver: runs one job described by an encoder parameter
// string, file after file of its "?"-lists, through one TKivEncoder per
// output file, and keeps the figures a display shows (progress, times,
// speed). It has no window: the "-encoder" mode prints its figures, the task
// list shows them in its panels. Main thread only; the encoder's threads are
// reached through its locked accessors.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "media/encode/EncoderParams.h"

class TFileStream;
class TKivEncoder;
struct TKivEncodeParams;

// Milliseconds as hours ":" minutes ":" seconds, each with at least two
// digits ("01:02:05"; hours may have more).
String FormatEncodeTime(int64_t Ms);
// The time left at a constant speed: (100 - P) x Elapsed / P, 0 for P at
// most 0.000001.
int32_t EncodeRemainingTime(double P, int32_t Elapsed);
// Frames of the show per second of encoding: P % of Duration ms at Num/Den
// frames per second done in Elapsed ms; 0 when Den or Elapsed is 0.
double EncodeSpeed(double P, int32_t Duration, int32_t Num, int32_t Den, int32_t Elapsed);
// A speed with at most 2 decimals, trailing zeros and point removed.
String FormatEncodeSpeed(double Speed);

// The names of every file Project may read: each value of the project that
// could name one (not the names it keeps for its own outputs, such as
// "opt_vidmp4fn"), as written and where the renderer finds it when it has
// moved (FindProjectFile, the renderer's own lookup: names of any length,
// with an extension or without). Empty when the project cannot be read or
// is past the size a project may have.
TDynStringArray ProjectInputFiles(const String& Project);
// Why writing Output would replace one of Projects or a file Inputs lists
// for it (ProjectInputFiles, one list per project; the same device and
// inode: links and other names of it count), or empty when it replaces none.
String OutputReplacesInput(const TDynStringArray& Projects, const std::vector<TDynStringArray>& Inputs,
                           const String& Output);
// The same for one project.
String OutputReplacesInput(const String& Project, const String& Output);

// What is said when an output went to the next free name Written because a
// file was put at Asked while it was encoded.
String OutputMovedText(const String& Asked, const String& Written);

class TKivEncodingJob : public TRefObject {
public:
  // Called with close requested when the job stops or cannot start.
  std::function<void(bool CloseRequested)> OnEncodingStop;
  // Makes the encoder of each file (nil: a plain TKivEncoder); tests
  // replace it to give the encoder a producer and a clock.
  std::function<TKivEncoder*()> AllocEncoder;
  // When set, each output is claimed through its marker in this folder
  // (see TakeOutputMarker) before its encode starts, and held until it
  // ends: an output another live process writes fails at once ("another
  // process writes <output>"), its files left as they are.
  String OutputMarkerFolder;
  // Called on an encoder thread when a file's output is closed: Update
  // then ends that file (the owner's loop is woken by it instead of
  // finding the file closed on its next tick).
  std::function<void()> OnFileClosed;
  // Called when a file's output was put at the next free name because
  // another file was put at its own name while it was encoded (said in the
  // program's log as well); the job's outputs name it from then on.
  std::function<void(const String& Asked, const String& Written)> OnOutputMoved;
  // No output replaces a file at its name: one there takes the next free
  // name (see TKivEncodeParams::NoReplace).
  bool NoReplace = false;
  // The page template of HTML5 jobs; empty: "videohtml.ini" of the
  // resources folder.
  String HTML5Template;

  // Reads the string and starts the first file; false when it cannot start
  // (the stop handler has then been called with false).
  bool Init(const String& Params);
  // One update: once the encoder has closed its file, the next file starts
  // or the job finishes. Call it often (a display does at most every 200 ms).
  void Update();
  // Stops the current file; no further file starts. The job then finishes
  // as failed with the next Update after the file is closed.
  void Cancel();

  // Frames per second over the whole encode so far; 0 without an encoder,
  // with a frame-rate denominator of 0 or before any encoding time.
  double FPSProgress();
  // Milliseconds of encoding of the current file (pauses left out).
  int32_t ElapsedTime();
  // Percent of the current file, and of the whole job.
  double FileProgress();
  double TotalProgress();
  int32_t RemainingTime();

  bool GetFinished() const { return FFinished; }
  bool GetSucceeded() const { return FSucceeded; }
  bool GetCancelled() const { return FCancelled; }
  // Why the job failed: a file that could not start, or the first file
  // whose encode failed (its output and the encoder's reason); else empty.
  const String& GetError() const { return FError; }
  TKivEncoder* GetEncoder() const { return FEncoder; }
  const TEncoderJobSettings& Settings() const { return FSettings; }
  int32_t FileCount() const { return int32_t(FProjects.size()); }
  int32_t CurrentFile() const { return FCurrentFile; }
  const String& CurrentOutput() const { return FSettings.OutputFile; }
  // Every output file of the job, in list order.
  const TDynStringArray& Outputs() const { return FOutputs; }
  bool PreviewMode() const { return FSettings.PreviewLen > 0; }
  // After a successful HTML5 job (output type 4): the page written beside
  // the video (empty when it could not be saved) and the page's video
  // element for the user to copy. Empty for every other job.
  const String& HTML5PageFile() const { return FHTML5PageFile; }
  const String& HTML5Snippet() const { return FHTML5Snippet; }

protected:
  // Stops and frees the encoder. A preview job then removes its preview
  // folder (the folder of its outputs) when this process made it for the
  // preview (AllocTempDir, see ReleaseTempDir); nothing else the job names
  // is ever deleted, wherever it lies.
  void Dispose() override;

private:
  TEncoderJobSettings FSettings;
  TDynStringArray FProjects;
  TDynStringArray FOutputs;
  // What each project of the job reads (ProjectInputFiles), taken when the
  // first file whose output exists starts.
  std::vector<TDynStringArray> FProjectInputs;
  TKivEncoder* FEncoder = nullptr;
  TFileStream* FOutputMarker = nullptr;
  int32_t FCurrentFile = 0;
  bool FFinished = false;
  bool FSucceeded = false;
  bool FCancelled = false;
  bool FAllSucceeded = true;
  String FError;
  String FHTML5PageFile;
  String FHTML5Snippet;
  String FPreviewFolder;

  TKivEncodeParams MakeParams() const;
  bool StartFile();
  bool ClaimOutput();
  void ReleaseEncoder();
  void Finish();
  void Stopped(bool CloseRequested);
};
