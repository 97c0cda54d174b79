#pragma once
// The converter without its window: the source files with their own copies
// of the output preset, the preset list of the resources' "PresetList"
// folder with its default "Main", the global output resolution, the builder
// mode, and Convert, which turns the files into a task folder that the task
// list process then works through.
//
// Convert writes <task folder>/<task id>/ with "TaskData" (and "src.kiv"
// while the encoder options are asked for) and saves "EncoderSettings.ini"
// in the data folder. Every save is checked: a failed write starts nothing,
// removes what this attempt made and says why.

#include <cstdint>
#include <functional>
#include <vector>

#include "app/tasks/TaskData.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TIniFile;
class TIniSection;
class TKIVVideoPreset;
class TStringList;

// What the encoder options give Convert: called with the project (saved at
// ProjectFile), the folder of the first source (with '/'), whether one
// output serves all (mode 0 or a single source) and the files; sets
// ParamStr and returns true to go on, false to cancel.
using TEncoderOptionsFunc = std::function<bool(const String& ProjectFile, TIniFile* Project,
                                               const String& SourceFolder, bool SingleOutput, TIniFile* Settings,
                                               String& ParamStr)>;

class TConverterCore : public TRefObject {
public:
  // TaskFolder: the folder of the task folders; DataFolder: where
  // "EncoderSettings.ini" lies; ResourcesFolder: the encoder setting files
  // and "PresetList". Folders with or without a trailing '/'.
  TConverterCore(const String& TaskFolder, const String& DataFolder, const String& ResourcesFolder);

  // The sources in list order; each object is the source's own preset
  // (owned), nil until the presets are brought in step.
  TStringList* FileList = nullptr;
  // Captions of the presets, each with its section of "presetlist.data" as
  // object (owned by PresetData).
  TStringList* PresetList = nullptr;
  TRef<TIniFile> PresetData;
  TRef<TKIVVideoPreset> MasterPreset;
  TRef<TKIVVideoPreset> CurrentPreset;
  TBuilderMode BuilderMode = bmOne2One;
  // "Auto", a width-x-height text, or custom width and height joined by 'x'.
  String GlobalResolution = u"Auto";
  bool TaskEdit = false;

  String PresetFolder() const;
  // Fills PresetList from the "*.kivjx" archives of the preset folder.
  void DoInitPresetList();
  // The preset list's default: the entry "Main", else the first; loads it.
  // False when no preset could be loaded.
  bool InitPreset();
  // Loads the preset Name and makes it current; false when it cannot be.
  bool DoAfterChangePreset(const String& Name);
  // Gives each file without a preset of the current name a copy of the
  // master preset.
  void UpdatePresetList();
  // Sets "Resolution" of the current preset and of every file's preset.
  void SetGlobalResolution(const String& Resolution);
  // Appends every non-empty path; index of the last added, -1 for none.
  int32_t AddNewFilesEx(TStringList* Files);
  // Appends each listed file that exists with its preset; the count added.
  int32_t GetFileList(TStringList* Files);
  // The task identifier, made on first use.
  String TaskID();
  String TaskFolder() const;

  // Reads the queued task TaskId back: it becomes the core's task, its
  // preset (by "PresetName") the current one, "PresetMode" the builder mode
  // (1 when missing or not a number), and each "item" N that still exists a
  // source with a copy of the preset holding the values of section "file" N.
  // False, changing nothing, when the task's "TaskData" is missing; false
  // with the task taken but no files when it names no preset. Missing: the
  // items whose files are gone. Sets TaskEdit on success.
  bool LoadTask(const String& TaskId, int32_t& Missing);

  // Writes the task (see above) of every listed file that can be converted.
  // True when the task was written; false when no file could be, the
  // options were cancelled or a step failed (Error then says why, e.g.
  // "cannot write into <folder>" for an output folder that takes no file;
  // empty for a cancel or no files).
  bool Convert(const TEncoderOptionsFunc& EncoderOptions, String& Error);
  // The files the last Convert left out, each "<file>: <reason>" (see
  // SourceRefusal).
  std::vector<String> Refused;
  // What the last Convert met that did not stop it (a queue lock that could
  // not be taken), each a line; in the program's log too.
  std::vector<String> Notes;

protected:
  void Dispose() override;

private:
  String FTaskRoot, FDataFolder, FResources, FTaskID;
};

// The encoder options as the converter hosts them without asking: the HD
// setting file's remembered choices ("EncoderSettings.ini", else the file's
// "Defaults"), the automatic resolution and frame rate of the project, and
// the output beside the first source (when several, each output beside its
// own source: an empty output field), free of existing files and of the
// names in Held (see QueuedTaskOutputs).
bool HostedDefaultEncoderOptions(const String& ResourcesFolder, const String& ProjectFile, TIniFile* Project,
                                 const String& SourceFolder, bool SingleOutput, TIniFile* Settings,
                                 String& ParamStr, TStringList* Held = nullptr);

// Name when no file or folder has it and Held holds no such name, else the
// first free name after it (numbered 2, 3, ... before its extension, a name
// that carries its number going on from it): the one rule for an output the
// converter proposes, in its window and without one.
String FreeSingleOutputName(const String& Name, TStringList* Held = nullptr);

// Name unless Held holds it or a live encode writes it (its partial file
// locked), else the free name FreeSingleOutputName
// gives: a name the user chose that another task writes is numbered too.
String HeldSingleOutput(const String& Name, TStringList* Held = nullptr);

// Why Output's file name cannot be made ("the output name \"...\" is N bytes
// long, more than the 255 a file name can hold"), or empty. The names the
// converter makes are cut to fit; a name the user chose is refused.
TReasonText OutputNameTooLong(const String& Output);

// Whether anything has Name (a file, a folder, a pipe, a link even when its
// target is gone), or a live encode writes it now (its partial file
// locked; one an ended encode left takes nothing).
bool IsOutputNameOnDisk(const String& Name);

// The outputs of mode 1: the single source takes Field2 unless it is empty
// (or held, see HeldSingleOutput);
// otherwise each source's name in folder Field2 with ".converted" before its
// extension, then "." + Ext (the format's, see ParamStrOutputExt), numbered
// 2, 3, ... before the extension while a name is taken by an earlier output
// of the task or by an existing file. Names in Held (the outputs of queued
// tasks) count as taken too.
void OneToOneOutputs(const String& Field2, const String& Ext, TStringList* Files, TStringList* Outputs,
                     TStringList* Held = nullptr);

// The output a source of a one-output-per-source task gets when the task
// names none: the source's name in folder Field2 (the source's own folder
// when Field2 is empty) with ".converted" before its extension, then
// "." + Ext, numbered 2, 3, ... before the extension while Taken(name) says
// the task already has that output.
String MadeOutputName(const String& Field2, const String& Source, const String& Ext,
                      const std::function<bool(const String&)>& Taken);

// Into Outputs: the output of every encode still queued in the tasks of
// TaskRoot, except the task ExceptTask, so that a new task never chooses a
// name another queued task will write.
void QueuedTaskOutputs(const String& TaskRoot, TStringList* Outputs, const String& ExceptTask = String());
