#pragma once
// The task runner of the task list process: it works through the queued
// tasks of the task folder one file at a time. For the next queued file of
// the active task it builds the project (in a private temporary folder) and
// the encoder parameter string, hands them to an encoder, relays the
// encoder's progress every 400 ms into the task (speed and elapsed time,
// saved with the next state change) and, when the encode ends, marks the
// file finished or skipped and goes on. A task with no queued file left
// hands back to the list, which is re-read and gives the next queued task.
//
// Every encode ends with one line of the log: the output and "finished",
// or "skipped" and why. A file whose project cannot be built, whose output
// is not a plain file, or whose encode fails or stops is skipped: it is
// never retried for ever nor reported finished.

#include <cstdint>
#include <functional>
#include <map>

#include "app/core/ReasonText.h"
#include "base/DateTime.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TTaskData;
class TTaskList;

// One encode as the runner drives it. Made per file through AllocTaskEncoder.
class TTaskEncoder : public TRefObject {
public:
  // Starts encoding the parameter string; raises when it cannot start.
  virtual void Init(const String& ParamStr) = 0;
  // Waits at most TimeoutMs for the encode to end; true once it has ended.
  virtual bool WaitForStop(int32_t TimeoutMs) = 0;
  // Overall progress in percent (0 to 100).
  virtual int32_t GetTotalProgress() = 0;
  // Encoding speed in frames per second, elapsed encoding time in ms.
  virtual double FPSProgress() = 0;
  virtual int32_t ElapsedTime() = 0;
  // True when the encode completed its output.
  virtual bool Succeeded() = 0;
  // Why an ended encode did not succeed; empty when it did.
  virtual String ErrorText() = 0;
  // The name a complete output took instead of the one asked for (another
  // file was put there while it was encoded); empty when it has its own.
  virtual String WrittenOutput() { return String(); }

  // Set before Init. Receives each line the encode writes (its messages,
  // progress lines and statistics), as it comes; may be empty.
  std::function<void(const String& Line)> OnOutput;
  // The folder of the output markers (see TakeOutputMarker); empty: none.
  String OutputMarkerFolder;
  // Set before Init: the task was not told to replace the output, so no
  // file at its name is replaced (one there when the encode ends, put there
  // by another encode even before this one began, makes it take the next
  // free name).
  bool NoReplace = false;
};

// The period of the progress relay of a running encode.
inline constexpr int32_t TaskProgressPeriodMs = 400;

// A new encoder, or nil when this build has none. Filled at start-up.
extern TTaskEncoder* (*AllocTaskEncoder)();

// Time text of a millisecond count: "01:23.456", from an hour on
// "1:02:03.004".
String TaskTimeText(int64_t Ms);
// The same without the milliseconds: "07:05", from an hour on "1:02:03".
String TaskClockText(int64_t Ms);

class TTaskRunner : public TRefObject {
public:
  // TaskFolder: the folder holding the task folders.
  explicit TTaskRunner(const String& TaskFolder);

  TTaskList* List = nullptr;  // owned
  String ActiveTaskId;
  // Receives the line of each encode; nil writes them to standard output.
  std::function<void(const String& Line)> OnLog;
  // Receives the same lines as the user reads them in a window: the words
  // of a result (finished, skipped) and the reasons after them in the
  // program's language, where the log keeps its lines in English.
  std::function<void(const String& Line)> OnShow;
  // Called on the progress relay of a running encode (tests, displays).
  std::function<void(TTaskRunner* Sender)> OnProgress;
  // Called when file Index of Task is taken up (before its project is
  // built) and when it has ended (Finished, or Reason why not; after its
  // state is saved and its line logged), for a display.
  std::function<void(TTaskData* Task, int32_t Index)> OnFileStart;
  std::function<void(TTaskData* Task, int32_t Index, bool Finished, const TReasonText& Reason)> OnFileEnd;
  // Receives each line the running encode writes (see TTaskEncoder::OnOutput).
  std::function<void(const String& Line)> OnEncoderOutput;
  // The folder of the output markers: an output another live process
  // writes (its marker held) is skipped, never encoded twice. Empty: no
  // check.
  String OutputMarkerFolder;
  // The encode running now, nil between encodes.
  TRef<TTaskEncoder> Encoder;
  // Encodes started since creation.
  int32_t EncodeCount = 0;
  // Files (or tasks that could not be read) skipped since creation.
  int32_t SkipCount = 0;

  // Works through every queued task in list order, re-reading the task
  // folder after each, until nothing runnable is queued.
  void Run();
  // Refreshes the list and starts the first queued task that is runnable;
  // false when there is none.
  bool RunNextTask();
  // Runs the queued files of the active task; the task then is finished or
  // skipped (or gone).
  void RunActiveTask();
  // The progress relay: the encoder's progress into the list entry, its
  // speed and elapsed time into the task.
  void OnConvertProgress();
  // True while another process edits the task (it holds the task's
  // "TaskEdit" marker).
  bool IsTaskEdited(const String& TaskId) const;

  // The two ends of one file's encode, shared by every driver of an encoder
  // (this runner's own loop and the task list window's panel).
  // StartFile: builds the project of file Index (in the runner's temporary
  // folder) and its parameter string, and checks the output; false with
  // the reason when the file cannot be encoded. A project made is removed
  // by EndFile.
  bool StartFile(TTaskData* Task, int32_t Index, String& Params, TReasonText& Reason);
  // EndFile: records the end of file Index (finished, or skipped with
  // Reason), saves its state, logs its line and removes its project; false
  // when the state could not be saved (the task is gone). Stopped: the user
  // stopped the encode (the file is skipped and marked so).
  bool EndFile(TTaskData* Task, int32_t Index, bool Finished, TReasonText Reason, bool Stopped = false);

protected:
  void Dispose() override;

private:
  // Encodes file Index of Task; true when the output was completed. Why
  // not goes to Reason.
  bool EncodeFile(TTaskData* Task, int32_t Index, TReasonText& Reason);
  // An output that exists (or is being written) though the task did not
  // mark it for replacing was made after the task was queued: the encode
  // gets the first free numbered name, saved in the task and said. False
  // with the reason when the task cannot take it.
  bool TakeFreeOutput(TTaskData* Task, int32_t Index, TReasonText& Reason);
  // Logs Line; Shown is its text for the window (Line when empty).
  void Log(const String& Line, const String& Shown = String());
  String ProjectFolder();
  String FTaskFolder;
  String FTempFolder;
  // The project of the file between StartFile and EndFile.
  String FProject;
  // Tasks run in this pass, with the change time they were left with.
  std::map<String, TDateTime> FRun;
};

// Output of an encode that the runner accepts: a full path the encoder
// parameters can carry (see ParamStrBreaker) naming no
// existing folder or special file, in an existing folder. False with the
// reason otherwise.
bool CheckTaskOutput(const String& Output, TReasonText& Reason);

// The name of the project the runner builds for Source: its name with
// ".kiv", a long name cut so that the project's files stay within a file
// name's bytes.
String TaskProjectName(const String& Source);
