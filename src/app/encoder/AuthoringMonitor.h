#pragma once
// The disc authoring step of disc jobs (output type 5): after the encode,
// the outside muxer turns the job's output files into a disc structure in
// the folder of the output.
//
// The muxer is not part of the program: it is looked up on PATH by its name
// (as spelled, then in lower case). Its muxing description (".meta") is
// written into a private temporary folder (mode 0700) of its own, the muxer
// runs on a worker thread from an argument array (program, description,
// output folder), and the folder is removed once it has ended. Only an exit
// code of 0 is a finished disc. Names the description cannot carry (a double
// quote, a carriage return or a line feed) are refused before anything is
// written.

#include <cstdint>
#include <functional>

#include "base/PostBox.h"
#include "base/Types.h"

// The muxer's program name.
extern const char16_t* const DiscMuxerName;  // "tsMuxeR"

// The muxer found on PATH (its name as spelled, then in lower case); empty
// when it is not installed.
String FindDiscMuxer();
// The muxing description of Outputs: three lines joined by a line feed,
// without a line end after the last; BluRay selects "--blu-ray", else
// "--avchd".
String DiscMetaText(const TDynStringArray& Outputs, bool BluRay);
// Whether the description can carry Name (no '"', CR or LF).
bool IsDiscAuthorableName(const String& Name);

class TAuthoringMonitor : public TAppPostMonitor {
public:
  using TFinishProc = std::function<void(TAuthoringMonitor* Sender)>;

  // Checks the names, finds the muxer, writes the description and starts
  // the muxer on the worker: OnFinish runs on the main thread once it has
  // ended. Nil with Error set (and nothing written) when the step cannot
  // start. The caller owns the monitor and releases it with Close.
  static TAuthoringMonitor* Start(const TDynStringArray& Outputs, bool BluRay, const String& OutputFolder,
                                  TFinishProc OnFinish, String& Error);

  // Main thread, never inside OnFinish: ends a muxer still running (OnFinish
  // is then not called), removes the temporary folder and releases the
  // caller's reference.
  void Close();

  // After OnFinish: whether the muxer ended with exit code 0, and else why
  // not.
  bool Succeeded() const { return FSucceeded; }
  const String& Error() const { return FError; }
  // The muxer's program, description file and output folder.
  const String& Program() const { return FProgram; }
  const String& MetaFile() const { return FMetaFile; }
  const String& OutputFolder() const { return FOutputFolder; }

protected:
  void PostCallback(int32_t EventID, TRefObject*& Data) override;
  void ThreadProc() override;
  void Dispose() override;

private:
  TAuthoringMonitor(const String& Program, const String& TempDir, const String& OutputFolder, TFinishProc OnFinish);
  void RemoveTempDir();

  String FProgram;
  String FTempDir;
  String FMetaFile;
  String FOutputFolder;
  TFinishProc FOnFinish;
  // Written by the worker before its post, read on the main thread after.
  bool FStarted = false;
  int32_t FExitCode = -1;
  int32_t FSignal = 0;
  bool FSucceeded = false;
  String FError;
};
