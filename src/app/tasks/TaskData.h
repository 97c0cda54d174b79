#pragma once
// A queued conversion ("task"): a folder of its own under the task folder,
// named by a braced GUID text, holding the INI file "TaskData". The
// converter writes it; the task list reads it, records each file's state in
// it and builds from it the project and the encoder parameter string of each
// encode. The two processes share nothing but these files.
//
// TaskData keys (N counts the source files from 1): at top level "GUID",
// "PresetName", "PresetMode" (0: all sources into one output, 1: one output
// per source), "GlobalAspect", "item"N (source paths), "Params" (the encoder
// parameter string), "output"N, "time"N (expected lengths written by the
// converter), "FPS" and "TimeElapsed" (speed and time of the task's encodes);
// then the sections "file"N with the per-file preset values and "State".
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "app/core/ReasonText.h"
#include "base/ByteString.h"
#include "base/ByteStringList.h"
#include "base/DateTime.h"
#include "base/Exception.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/FolderList.h"

class TStringList;
class TIniFile;

inline constexpr const char16_t* TaskDataFileName = u"TaskData";
// The largest TaskData file read, as large as a project may be: 16 MB holds
// the names and settings of tens of thousands of files; a larger one is
// refused as the task's read problem.
inline constexpr int64_t MaxTaskDataFileSize = int64_t(16) << 20;
inline constexpr const char16_t* TaskEditMarkerName = u"TaskEdit";

// A task that cannot be built (preset, project, output), with its reason.
class ETaskError : public EReasonError {
public:
  using EReasonError::EReasonError;
};

// A preset name from a TaskData file names one of the presets of Folder:
// no path separator, no "..", and a ".kivjx" file listed in the folder.
// False with the reason otherwise.
bool CheckTaskPresetName(const String& Name, const String& Folder, TReasonText& Reason);

// A file name as a message shows it: its control characters escaped
// (EscapeControlChars).
String ShownFileName(const String& Name);
// A source a task can carry: a name without control characters (C0, DEL
// and C1: a line break would split the line of the task file that holds it,
// a C1 one is an escape to the terminal that shows the name) and without a character of ParamStrBreaker. False with a reason
// naming the file otherwise.
bool CheckTaskSourceName(const String& File, TReasonText& Reason);
// The first character of File that the encoder parameter string cannot
// carry, else 0: "|" (the field separator) and "?" (which separates the
// files of a field). The project and output of a source take its name, so
// such a name is refused where it is handed over, by its own name and the
// character; the string is never escaped, so stored task files keep their
// one form.
char16_t ParamStrBreaker(const String& File);
// An output never overwrites a source: false with the reason when Output is
// one of Sources by real path (links followed; see IsSameFile).
bool CheckOutputIsNoSource(const String& Output, TStringList* Sources, TReasonText& Reason);

enum TTaskState : int32_t { tsQueue = 0, tsFinished = 1, tsSkip = 2 };

// How the sources of a conversion become outputs ("PresetMode").
enum TBuilderMode : uint8_t { bmAll2One = 0, bmOne2One = 1 };

class TTaskData : public TRefObject {
public:
  // Reads <TaskFolder>/<TaskId>/TaskData (TaskFolder with or without a
  // trailing '/'). A missing or unreadable file gives a task without files,
  // mode 0, preset "Default", empty parameters and one empty output.
  TTaskData(const String& TaskFolder, const String& TaskId);
  ~TTaskData() override;

  // The task's encoding figures: the time of its encodes added up, and the
  // speed over all of them (their frames over that time).
  int32_t TimeElapsed = 0;  // ms
  double FPS = 0;
  // The figures of the encode that runs or ran last alone.
  int32_t FileTimeElapsed = 0;  // ms
  double FileFPS = 0;
  TByteString GlobalAspect;
  String TaskId;
  bool PresetMode = false;  // true: one output per source
  String PresetName;
  TCommaList Params;  // the parameter string split at '|'
  // The source paths; the object of each is a TIniSection holding a copy of
  // the file's section (owned).
  TStringList* Files = nullptr;
  TStringList* Outputs = nullptr;
  std::vector<int32_t> Times;  // expected length per source, ms
  TFileParams ChangeParams;   // of the TaskData file when last read or written
  // Why the task cannot run as read: its TaskData file could not be read, or
  // it names no source file; empty for a task with sources.
  TReasonText ReadProblem;

  // The folder of this task with a trailing '/', and its TaskData file.
  String Folder() const;
  String FileName() const;

  int32_t GetFilesCount() const;
  String GetFiles(int32_t Index) const;
  // Number of encodes: the file count in mode 1, else 1.
  int32_t GetTasksCount() const;
  // Expected length of encode Index in ms; -1 outside.
  int32_t GetTaskTime(int32_t Index) const;
  // State of file Index ("State" of its section; missing or not a number:
  // queued). Outside the files: queued.
  TTaskState GetTaskState(int32_t Index) const;
  // Stores the state and saves the task when it changes; the task's own
  // write is then remembered as its change time. False when the state was
  // not saved (the file is gone, or Index is outside the files). Stopped
  // marks a skipped file as one whose encode the user stopped ("Stopped=1"
  // in its section beside "State"); any other state drops the mark.
  bool SetTaskState(int32_t Index, TTaskState State, bool Stopped = false);
  // Whether file Index is skipped because the user stopped its encode.
  bool GetTaskStopped(int32_t Index) const;
  // An encode of file Index starts: the task's figures from now on add its
  // figures to those of the files finished before it (none when no earlier
  // file is finished: the task runs from its start).
  void StartFileFigures(int32_t Index);
  // The running encode's speed and time so far; the task's figures follow.
  void SetFileFigures(double AFPS, int32_t ElapsedMs);
  // Skipped when any encode is, finished when all are, else queued.
  TTaskState GetTotalTaskState() const;
  // Skipped overall because the user stopped an encode of it.
  bool GetTotalTaskStopped() const;
  // The output of encode Index, empty outside.
  String GetOutput(int32_t Index) const;
  // The parameter string as stored.
  String GetParamsStr() const;
  // Whether output Index existed when the task was queued and the user chose
  // to replace it ("replace"N = 1). An output without the mark that exists
  // when its encode starts was taken since: the encode gets a free name.
  bool ReplacesOutput(int32_t Index) const;
  // Names output Index anew and saves the task; false when it could not be
  // saved.
  bool SetOutput(int32_t Index, const String& Output);
  // Modification time of the TaskData file when last read or written.
  TDateTime GetFolderTime() const { return ChangeParams.LastWriteTime; }
  // Re-reads the file's parameters; false when the file does not exist.
  bool UpdateChangeTime();
  // Writes the fields back into the file as read (only while it exists):
  // the keys and sections the task owns are updated where they stand, new
  // ones follow in the task list's order, and everything else the file held
  // ("GUID", the converter's "time"N, keys of other versions) stays as it
  // was. True when written; a failing write raises.
  bool SaveTaskData();

  // The preset folder BuildKivFile loads from, with a trailing '/'; by
  // default the resources' "PresetList".
  static String PresetFolder();
  // Writes the project of encode Index to ProjectPath (its folder is made
  // when missing). Raises when the preset is refused (see
  // CheckTaskPresetName) or cannot be loaded, the project cannot be built or
  // the file cannot be written.
  void BuildKivFile(const String& ProjectPath, int32_t Index);
  // The stored parameter string re-targeted at ProjectPath, the output of
  // encode Index and the project's frame size.
  String BuildTaskParams(const String& ProjectPath, int32_t Index);

protected:
  void Dispose() override;

private:
  void InitTaskData();
  // The tree as read with the fields written into it.
  TIniFile* UpdateIni();
  String FTaskFolder;
  // The figures of the files finished before the running encode.
  int32_t FEarlierMs = 0;
  double FEarlierFrames = 0;
  // The TaskData file as last read (empty when it could not be read).
  TRef<TIniFile> FIni;
};

// Folder of a task: TaskFolder with '/', TaskId and '/'.
String TaskFolderOf(const String& TaskFolder, const String& TaskId);

// Whether a task list (the marker "task.run" of DataFolder held) is encoding
// the task TaskId of TaskFolder now: one of the task's queued outputs is held
// by its encode (OutputMarkerFolder). An edit of such a task would be lost:
// its encode goes on with the values it started with.
bool TaskBeingEncoded(const String& DataFolder, const String& TaskFolder, const String& TaskId);
