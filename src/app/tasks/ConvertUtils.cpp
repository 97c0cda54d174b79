/*
 * Keeps a queue of video conversions on disk, one folder with a record per task, and adds,
 * re-queues and deletes those folders. Paths come from a single cache behind a mutex, filled on
 * first request and dropped when the data folder is set again. Adding a list first scans the
 * existing task folders, so that known sources are skipped, then probes each new source and
 * commits its record. Deleting works in passes, because a running converter has to let go of a
 * task before its folder can go. Task objects made here are released here; those passed in stay
 * with the caller.
 */
#include "app/tasks/ConvertUtils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "app/core/MarkerFile.h"
#include "app/core/ProgramData.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/tasks/LegacyTask.h"
#include "base/BasicTypes.h"
#include "base/Localization.h"
#include "base/RefObject.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/SystemFolders.h"
#include "ini/IniFile.h"
#include "media/frames/VideoSource.h"

namespace qzConvertUtils {

using qzTaskMonitor::TTask;

namespace {

// Timeouts of the record's locks, in milliseconds.
constexpr uint32_t AddOpenTimeout = 10000;
constexpr uint32_t ListOpenTimeout = 1000;
// The pause comes before every pass but the first, so 11 passes sleep 10 times 100 ms, one second
// in all, plus any waits for record locks.
constexpr int32_t DeletePasses = 11;
constexpr int32_t DeletePassPauseMs = 100;

struct TConvertPaths {
  std::mutex Lock;
  String DataFolder;  // empty: the program's
  // Covers the four strings below as a group; they mean nothing while it is false.
  bool Known = false;
  String Root, VideoAppData, Tasks, Log;
};

// One instance for the whole process, built on the first call. Take Lock before touching its
// fields.
TConvertPaths& Paths() {
  static TConvertPaths P;
  return P;
}

// The root named by the queue's settings, else the data folder.
String ResolveRoot(const String& DataFolder) {
  const String Data = AddPathDelimiter(DataFolder);
  const String SettingsFile = Data + u"MAIN/Settings.ini";
  String Config;
  if (FileExists(SettingsFile)) {
    TRef<TIniFile> Ini = MakeRef<TIniFile>();
    if (Ini->LoadFromFile(SettingsFile)) Config = Ini->ReadString(u"Params", u"Config", u"");
  }
  // A missing settings file, one that fails to load and an empty key all end here, with the data
  // folder as the root.
  if (Config.empty()) return Data;
  std::replace(Config.begin(), Config.end(), u'\\', u'/');
  return AddPathDelimiter(ExpandRelativePath(Data, Config));
}

// Words needs at least one entry, because a bad index falls back to entry 0: index 5 of three
// words gives the first.
String WordAt(const char16_t* Section, std::initializer_list<const char16_t*> Words, int32_t Index) {
  if (Index < 0 || size_t(Index) >= Words.size()) Index = 0;
  const String Word = Words.begin()[Index];
  return Lang(Section, Word, Word);
}

// Must fold names exactly as AddTaskListEx folds the "in" values it reads from records, or a
// queued source would not be recognised.
std::string UpperKey(const String& S) { return UTF8UpperCase(WideStringToUTF8(S)); }

// Creates and deletes a file at Output (at a name of its own when Output
// exists, so nothing there is touched): true when the output can be written.
bool CanCreateOutput(const String& Output) {
  const String Trial = FileExists(Output) ? ChangeFileExt(Output, GUID2Str(CreateGUID())) : Output;
  try {
    TRef<TFileStream> S = MakeRef<TFileStream>(Trial, am_ReadWrite, dm_DenyNone, om_CreateNew);
    S->CloseFile();
  } catch (const EFileError&) {
    return false;
  }
  FileDelete(Trial);
  return true;
}

// A null list or a missing entry gives an empty name, which AddTask takes as a request to derive
// the output from the source.
std::string StringAt(TStringList* List, int32_t Index) {
  return List && Index < List->GetCount() ? WideStringToUTF8(List->GetString(Index)) : std::string();
}

}  // namespace

void SetConvertDataFolder(const String& DataFolder) {
  TConvertPaths& P = Paths();
  std::lock_guard<std::mutex> G(P.Lock);
  P.DataFolder = DataFolder;
  P.Known = false;
}

String GetConvertPath(TConvertFolder F) {
  TConvertPaths& P = Paths();
  std::lock_guard<std::mutex> G(P.Lock);
  // The settings file is read under the lock and only once; a later change to it shows up only
  // after SetConvertDataFolder.
  if (!P.Known) {
    P.Root = ResolveRoot(P.DataFolder.empty() ? Prog()->DataFolder : P.DataFolder);
    P.VideoAppData = P.Root + u"Reelmill/";
    P.Tasks = P.VideoAppData + u"Tasks/";
    P.Log = P.VideoAppData + u"converted.log";
    P.Known = true;
  }
  switch (F) {
    case cf_KivAppData: return P.Root;
    case cf_VideoAppData: return P.VideoAppData;
    case cf_TasksFolder: return P.Tasks;
    case cf_ConverterLog: return P.Log;
  }
  return String();
}

String GetStates(int32_t Index) {
  // The order follows the values of "state": 0 is Pending, 2 is Pause and 3 is Complete, as in the
  // TaskState constants.
  return WordAt(u"status", {u"Pending", u"Converting", u"Pause", u"Complete", u"Error", u"Stop"}, Index);
}

String GetInterlaces(int32_t Index) {
  return WordAt(u"Interlace", {u"Auto", u"Progressive", u"FieldA", u"FieldB"}, Index);
}

String GetQualitys(int32_t Index) { return WordAt(u"Qualitys", {u"Low", u"Normal", u"High"}, Index); }

String GetOpenDialogFilter() {
  String Text = Lang(u"Main", u"All video files", u"All video files");
  // A translation that already contains a bracket is taken to carry its own pattern hint, so none
  // is appended.
  if (Text.find(u'(') == String::npos) Text += u" (*.avi, *.mov, *.mp4, *.mpg, e.t.c)";
  return Text +
         u"|*.avi;*.mpg;*.mpeg;*.mpe;*.mp2;*.mov;*.mp4;*.mkv;*.divx;*.xvid;*.3gp;*.wmv;*.flv;*.rm;*.ram;*.rmvb;*.m2t;"
         u"*.m2v;*.mts;*.m2ts";
}

String GetSaveDialogFilter() { return Lang(u"Main", u"AVI video file", u"AVI video file") + u"|*.avi"; }

// Returns the old Count as the index. With 8 items in use the array grows to 16 and the result is
// 8; new slots hold null until the caller fills them.
int32_t AllocTaskItem(TTaskList& List) {
  if (size_t(List.Count) == List.Items.size()) List.Items.resize(List.Items.empty() ? 8 : List.Items.size() * 2);
  return List.Count++;
}

TTaskList TaskList(const TTaskArray& Tasks, int32_t Count) {
  TTaskList L;
  L.Count = std::clamp<int32_t>(Count, 0, int32_t(Tasks.size()));
  L.Items.assign(Tasks.begin(), Tasks.begin() + L.Count);
  return L;
}

bool AddTask(String& TaskFolder, const String& TasksFolder, const String& InFile, const String& OutFile, bool Paused) {
  TaskFolder.clear();
  if (!ForceCreateFolder(TasksFolder) || !FileExists(InFile)) return false;
  const TVideoParams Params = ProbeVideoFile(InFile);
  // Checked before the task folder is made, so a source without a picture leaves no folder to
  // clean up.
  if (Params.Size.cx <= 0 || Params.Size.cy <= 0) return false;

  String Output = OutFile.empty() ? ChangeFileExt(InFile, u".converted") + u".avi" : OutFile;
  if (!CanCreateOutput(Output)) Output = GetUserFolder(uft_Video, true) + ExtractFileName(Output);

  const String Folder = AddPathDelimiter(TasksFolder) + GUID2Str(CreateGUID()) + u"/";
  if (!ForceCreateFolder(Folder)) return false;
  auto* Task = new TTask(nullptr, 0, Folder);
  if (!Task->Open(AddOpenTimeout)) {
    qzTaskMonitor::ReleaseTask(Task);
    ForceDeleteFolder(RemovePathDelimiter(Folder));
    return false;
  }
  Task->WriteWStr("in", InFile);
  Task->WriteWStr("out", Output);
  Task->WriteInt("state", Paused ? TaskStatePaused : TaskStatePending);
  const double Fps = Params.FPS;
  // The frame rate is a divisor below, so zero or NaN takes this branch and no size or length is
  // recorded.
  if (Fps == 0 || std::isnan(Fps)) {
    Task->WriteInt("mindec", 1);
  } else {
    // Whole frames only, and the length is recomputed from them: 10010 ms at 25 fps is 250.25, cut
    // to 250 frames, which gives a "len" of 10000 ms.
    const double Frames = std::trunc(Params.GetDurationInMs() * Fps * 0.001);
    Task->WriteInt("cx", Params.Size.cx);
    Task->WriteInt("cy", Params.Size.cy);
    Task->WriteInt("aspect", int32_t(Params.Aspect));
    Task->WriteInt("frames", int32_t(Frames));
    Task->WriteInt("len", int32_t(std::llround(Frames * 1000 / Fps)));
  }
  bool Ok = true;
  try {
    Task->Commit();
  } catch (const EFileError&) {
    // Only noted here, so that the task is released before its folder is deleted.
    Ok = false;
  }
  qzTaskMonitor::ReleaseTask(Task);
  if (!Ok) {
    ForceDeleteFolder(RemovePathDelimiter(Folder));
    return false;
  }
  TaskFolder = Folder;
  return true;
}

int32_t AddTaskListEx(TStringList* InFiles, TStringList* OutFiles, bool Paused) {
  const String Tasks = GetConvertPath(cf_TasksFolder);
  if (!ForceCreateFolder(Tasks)) return 0;
  int32_t Count = 0;
  std::unordered_set<std::string> Known;
  std::vector<String> Folders;
  // Collects the names first and opens records afterwards; links and names starting with a dot are
  // not taken as tasks.
  ReadFiles(nullptr, Tasks, u"*", [&](TRefObject*, int32_t, const TFileParams& P, bool&) {
    if (P.IsFolder && !P.IsLink && !P.Name.empty() && P.Name[0] != u'.') Folders.push_back(Tasks + P.Name);
    return true;
  });
  for (const String& Folder : Folders) {
    auto* Task = new TTask(nullptr, 0, Folder);
    if (Task->Update(ListOpenTimeout)) {
      // Tested left to right, so the record's lock is requested only for a completed task whose
      // output is gone.
      if (Task->ReadInt("state") == TaskStateComplete && !FileExists(Task->ReadWStr("out")) &&
          Task->Open(ListOpenTimeout)) {
        Task->WriteInt("state", Paused ? TaskStatePaused : TaskStatePending);
        try {
          Task->Commit();
          ++Count;
        } catch (const EFileError&) {
        }
      }
      // Noted whatever the task's state, so a finished conversion also keeps its source from being
      // queued again.
      const std::string In = Task->ReadStr("in");
      if (!In.empty()) Known.insert(UTF8UpperCase(In));
    }
    qzTaskMonitor::ReleaseTask(Task);
  }
  for (int32_t I = 0; InFiles && I < InFiles->GetCount(); ++I) {
    const String In = InFiles->GetString(I);
    const std::string Key = UpperKey(In);
    String Folder;
    const bool Added =
        !Known.count(Key) && AddTask(Folder, Tasks, In, UTF8ToWideString(StringAt(OutFiles, I)), Paused);
    if (Added) {
      // Also catches repeats within InFiles: of "a.mov" and "A.MOV" only the first is added.
      Known.insert(Key);
      ++Count;
    } else if (OutFiles && I < OutFiles->GetCount()) {
      OutFiles->SetString(I, String());
    }
  }
  return Count;
}

int32_t AddTaskList(TStringList* InFiles, bool Paused) {
  TRef<TStringList> Outs = MakeRef<TStringList>();
  // One empty output per source, so each name is derived; names blanked by AddTaskListEx are lost
  // with this list.
  for (int32_t I = 0; InFiles && I < InFiles->GetCount(); ++I) Outs->Add(String());
  return AddTaskListEx(InFiles, Outs.Get(), Paused);
}

int32_t DeleteTasks(const TTaskArray& Tasks, int32_t Count) {
  TTaskArray Left(Tasks.begin(), Tasks.begin() + std::clamp<int32_t>(Count, 0, int32_t(Tasks.size())));
  // Null entries are dropped and do not count as tasks left.
  Left.erase(std::remove(Left.begin(), Left.end(), nullptr), Left.end());
  for (int32_t Pass = 0; Pass < DeletePasses && !Left.empty(); ++Pass) {
    if (Pass > 0) std::this_thread::sleep_for(std::chrono::milliseconds(DeletePassPauseMs));
    TTaskArray Next;
    for (TTask* Task : Left) {
      if (Task->ReadStr("run") == "1") {
        // Ask the converter to stop; its lock keeps the folder until it has.
        if (Task->Open(ListOpenTimeout)) {
          Task->WriteStr("run", "0");
          try {
            Task->Commit();
          } catch (const EFileError&) {
          }
        }
        // Kept for the next pass whether or not the request was saved, so a folder is never
        // deleted in the pass that asks its converter to stop.
        Next.push_back(Task);
        continue;
      }
      const String Lock = Task->Folder() + u"task.lock";
      if (IsMarkerHeld(Lock)) {
        Next.push_back(Task);
        continue;
      }
      // A lock file nobody holds is removed first; if it is still there afterwards, the folder is
      // left alone until the next pass.
      if (FileExists(Lock)) FileDelete(Lock);
      // Removes links inside, never what they point to.
      if (FileExists(Lock) || !ForceDeleteFolder(RemovePathDelimiter(Task->Folder()))) Next.push_back(Task);
    }
    Left.swap(Next);
  }
  return int32_t(Left.size());
}

}  // namespace qzConvertUtils
