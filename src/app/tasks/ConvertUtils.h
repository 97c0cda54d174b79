#pragma once
// The operations of the older converter queue around its task folders
// (LegacyTask.h): where the queue keeps its folders, the localised words of
// task states and options, adding source files as tasks and deleting tasks.
// Nothing in the running program calls them; they keep the queue complete.
//
// The queue's root is the program's data folder, or the folder that
// "MAIN/Settings.ini" in the data folder names (section "Params", key
// "Config"; a relative path is taken from the data folder, '\' reads as '/',
// and nothing in it is expanded). The queue's own folder is the root +
// "Reelmill/", its tasks folder + "Tasks/", its log + "converted.log".
//
// Keys a task's record gets here: "in", "out", "state", "cx", "cy",
// "aspect", "frames", "len", "mindec"; a converter working on a task sets
// "run" to "1" and stops when it reads "0". Calling thread; converter
// processes are met only through the record's locks and "run".

#include <cstdint>
#include <vector>

#include "base/Types.h"

class TStringList;

namespace qzTaskMonitor {
class TTask;
}

namespace qzConvertUtils {

enum TConvertFolder : uint8_t { cf_KivAppData, cf_VideoAppData, cf_TasksFolder, cf_ConverterLog };

// The folder (with a trailing '/') or file of F, worked out on first use.
String GetConvertPath(TConvertFolder F);
// The data folder the paths start from (the program's by default); setting
// it forgets the paths worked out so far.
void SetConvertDataFolder(const String& DataFolder);

// Localised words by index (Lang of each word in its section, the word
// itself when untranslated); an index out of range gives word 0.
String GetStates(int32_t Index);      // "status": Pending, Converting, Pause, Complete, Error, Stop
String GetInterlaces(int32_t Index);  // "Interlace": Auto, Progressive, FieldA, FieldB
String GetQualitys(int32_t Index);    // "Qualitys": Low, Normal, High

String GetOpenDialogFilter();
String GetSaveDialogFilter();

// The values of "state".
constexpr int32_t TaskStatePending = 0;
constexpr int32_t TaskStatePaused = 2;
constexpr int32_t TaskStateComplete = 3;

using TTaskArray = std::vector<qzTaskMonitor::TTask*>;

// Tasks held by the caller (the list holds no references).
struct TTaskList {
  TTaskArray Items;
  int32_t Count = 0;
};
// The index of a new slot (the array grows to 8, then doubles when full).
int32_t AllocTaskItem(TTaskList& List);
// A list of the first Count tasks (at most the array's length).
TTaskList TaskList(const TTaskArray& Tasks, int32_t Count);

// Adds one task for InFile to TasksFolder; TaskFolder is the new task
// folder (with a trailing '/'), or empty when the source is missing or has
// no picture, or the folder or its record could not be made (a half-made
// folder is deleted). An empty OutFile gives the source's name with
// ".converted.avi"; an output that cannot be created goes to the user's
// video folder.
bool AddTask(String& TaskFolder, const String& TasksFolder, const String& InFile, const String& OutFile, bool Paused);
// Adds every source of InFiles not queued yet (compared ignoring case) with
// the output of the same index in OutFiles (names empty for sources not
// added), and re-queues completed tasks whose output vanished. Returns the
// number added or re-queued.
int32_t AddTaskListEx(TStringList* InFiles, TStringList* OutFiles, bool Paused);
int32_t AddTaskList(TStringList* InFiles, bool Paused);
// Removes the folders of the first Count tasks: running ones ("run" "1" as
// last loaded) are asked to stop first; a task whose "task.lock" is held
// waits. Up to 11 passes, 100 ms apart; links inside the folders are
// removed, never followed. Returns how many tasks are left.
int32_t DeleteTasks(const TTaskArray& Tasks, int32_t Count);

}  // namespace qzConvertUtils
