/*
 * Loads a task's TaskData file, holds the state, output and timing of its encodes, and writes them
 * back. InitTaskData fills Files, Outputs and Times; each source's section hangs as an object on
 * its entry in Files, and the state methods read and change that copy. Changing a state or an
 * output saves at once, with UpdateIni carrying the fields into the loaded ini. For an encode,
 * BuildKivFile writes the project file, which BuildTaskParams reads back for the parameter string.
 * The free functions check names and tell whether a task is being encoded.
 */
#include "app/tasks/TaskData.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "app/core/AppFolders.h"
#include "app/core/EncoderParamStr.h"
#include "app/core/MarkerFile.h"
#include "app/core/EncoderSettings.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/presets/VideoPreset.h"
#include "app/tasks/ConverterCore.h"
#include "base/BasicTypes.h"
#include "base/List.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FolderList.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "media/frames/VideoSource.h"

namespace {

String TaskNumKey(const char16_t* Name, int32_t N) { return String(Name) + IntToStr(N); }

// The expected length of a source that the task does not state: its probed
// duration, 0 when probing fails.
int32_t ProbedLength(const String& FileName) {
  try {
    return GetDuration(ProbeVideoFile(FileName));
  } catch (...) {
    return 0;
  }
}

}  // namespace

String TaskFolderOf(const String& TaskFolder, const String& TaskId) {
  return AddPathDelimiter(TaskFolder) + AddPathDelimiter(TaskId);
}

TTaskData::TTaskData(const String& TaskFolder, const String& ATaskId) : TaskId(ATaskId), FTaskFolder(TaskFolder) {
  Files = new TStringList;
  Outputs = new TStringList;
  InitTaskData();
}

// The objects in Files are the section copies made while loading; ClearEx(true) releases them
// before the list itself goes.
void TTaskData::Dispose() {
  TRefObject::Free(std::exchange(Outputs, nullptr));
  if (Files) Files->ClearEx(true);
  TRefObject::Free(std::exchange(Files, nullptr));
  FIni.Reset();
  TRefObject::Dispose();
}

String TTaskData::Folder() const { return TaskFolderOf(FTaskFolder, TaskId); }
String TTaskData::FileName() const { return Folder() + TaskDataFileName; }

TTaskData::~TTaskData() = default;

void TTaskData::InitTaskData() {
  FIni = MakeRef<TIniFile>();
  TIniFile* Ini = FIni.Get();
  ReadProblem = TReasonText();
  // A task the converter writes holds names and settings of its files: one
  // past MaxTaskDataFileSize is damaged or made by hand, and is not read
  // (a name of megabytes costs the list many times its size in memory).
  if (struct stat St; lstat(StringToSysPath(FileName()).c_str(), &St) == 0 && S_ISREG(St.st_mode) &&
                      St.st_size > MaxTaskDataFileSize) {
    ReadProblem = {u"TaskDataTooLarge", u"its TaskData file of ## bytes is more than a task holds (at most ## bytes)",
                   {Int64ToStr(int64_t(St.st_size)), Int64ToStr(MaxTaskDataFileSize)}};
  } else if (!Ini->LoadFromFile(FileName())) {
    // Drops whatever a failed load left behind. The code below still runs, on an empty ini, so the
    // fields get their defaults and ReadProblem carries the reason.
    Ini->Clear();
    ReadProblem = {u"TaskDataUnreadable", u"its TaskData file cannot be read"};
  }
  TIniSection* Top = Ini->FindSection(String());
  TimeElapsed = TIniItem::ToInt(Top->FindIdent(u"TimeElapsed"), 0);
  FPS = TIniItem::ToFloat(Top->FindIdent(u"FPS"), 0);
  GlobalAspect = TIniItem::GetData(Top->FindIdent(u"GlobalAspect"));
  // Missing: all sources into one output; present but not a number: one
  // output per source.
  PresetMode = TIniItem::ToInt(Top->FindIdent(u"PresetMode"), Top->FindIdent(u"PresetMode") ? 1 : 0) != 0;
  PresetName = Top->GetString(u"PresetName", u"Default");
  Params = CommaList(TIniItem::GetData(Top->FindIdent(u"Params")), '|');

  // Numbers start at 1 and the first gap ends the list: with item1, item2 and item4, only two
  // sources are read.
  for (int32_t N = 1;; ++N) {
    TIniItem* Item = Top->FindIdent(TaskNumKey(u"item", N));
    if (!Item) break;
    const String Source = Item->GetValue();
    TIniSection* Section = Ini->FindSectionNum(u"file", N);
    // The length of the encode: the file's own "time", else what the
    // converter measured ("time"N, trimming included), else the probe.
    int32_t Time = TIniItem::ToInt(Section ? Section->FindIdent(u"time") : nullptr, -1);
    // -1 stands for "not stated". A stated 0 is kept as it is and does not lead to a probe.
    if (Time < 0) Time = TIniItem::ToInt(Top->FindIdent(TaskNumKey(u"time", N)), -1);
    if (Time < 0) Time = ProbedLength(Source);
    Times.push_back(Time);
    // Every source gets a section object, an empty one when the file has none; SetTaskState relies
    // on that and uses it without a null check.
    auto* Copy = new TIniSection;
    if (Section) Copy->AssignIniList(Section);
    Files->AddEx(Source, Copy);
    // "output"N belongs to "item"N, whichever others are missing.
    TIniItem* Out = Top->FindIdent(TaskNumKey(u"output", N));
    // With PresetMode there is one entry per source, an empty string holding the place of a
    // missing output so that the indexes stay in step. Otherwise only the first output is kept.
    if (PresetMode || N == 1) Outputs->Add(Out ? Out->GetValue() : String());
  }
  if (PresetMode) {
    // A source without its output gets one made from its own name, as the
    // converter makes them, apart from every other output of the task.
    const String Field2 = Params.GetItem(2);
    const String Ext = ParamStrOutputExt(AppResourcesDir(), GetParamsStr());
    for (int32_t I = 0; I < Outputs->GetCount(); ++I) {
      if (!Outputs->GetString(I).empty()) continue;
      // Looks through the whole list, including the names this loop has already filled in, so two
      // sources that would lead to the same output name are noticed. Names are compared in the
      // form FileName2CompareStr gives them.
      auto Taken = [&](const String& Name) {
        const String Key = FileName2CompareStr(Name);
        for (int32_t K = 0; K < Outputs->GetCount(); ++K)
          if (FileName2CompareStr(Outputs->GetString(K)) == Key) return true;
        return false;
      };
      Outputs->SetString(I, MadeOutputName(Field2, Files->GetString(I), Ext, Taken));
    }
  } else if (Outputs->GetCount() == 1 && Outputs->GetString(0).empty()) {
    Outputs->SetString(0, Params.GetItem(2));
  }
  // Reached without any source: one entry remains, so that GetOutput(0) still answers with the
  // output from the parameters.
  if (Outputs->GetCount() == 0) Outputs->Add(Params.GetItem(2));
  // An earlier read problem is kept, as it is the cause of the empty list.
  if (ReadProblem.empty() && Files->GetCount() == 0) ReadProblem = {u"TaskDataNoSource", u"its TaskData file names no source file"};
  UpdateChangeTime();
}

int32_t TTaskData::GetFilesCount() const { return Files->GetCount(); }
String TTaskData::GetFiles(int32_t Index) const { return Files->GetString(Index); }
// Counts encodes, not sources: three sources are three tasks in PresetMode and one task otherwise.
int32_t TTaskData::GetTasksCount() const { return PresetMode ? GetFilesCount() : 1; }

int32_t TTaskData::GetTaskTime(int32_t Index) const {
  return Index >= 0 && size_t(Index) < Times.size() ? Times[size_t(Index)] : -1;
}

// Any stored number other than tsFinished or tsSkip reads as tsQueue, as do a missing entry and an
// index out of range.
TTaskState TTaskData::GetTaskState(int32_t Index) const {
  if (Index < 0 || Index >= GetFilesCount()) return tsQueue;
  auto* Section = static_cast<TIniSection*>(Files->GetObject(Index));
  const int32_t S = TIniItem::ToInt(Section ? Section->FindIdent(u"State") : nullptr, 0);
  return S == tsFinished || S == tsSkip ? TTaskState(S) : tsQueue;
}

// Changes the section copy and saves the whole task. The result is false for a bad index or when
// the TaskData file is gone; a failed write throws from SaveTaskData.
bool TTaskData::SetTaskState(int32_t Index, TTaskState State, bool Stopped) {
  if (Index < 0 || Index >= GetFilesCount()) return false;
  // The stop mark only has meaning beside tsSkip, so a change to any other state drops it.
  Stopped = Stopped && State == tsSkip;
  auto* Section = static_cast<TIniSection*>(Files->GetObject(Index));
  TIniItem* Item = Section->FindIdent(u"State");
  // Nothing to change means no write. A missing State item is written even for tsQueue, although
  // it would read as that already.
  if (Item && Item->ToInt(-1) == State && GetTaskStopped(Index) == Stopped) return true;
  Section->GetIdent(u"State")->SetInt(State);
  if (Stopped)
    Section->GetIdent(u"Stopped")->SetInt(1);
  else if (TIniItem* Mark = Section->FindIdent(u"Stopped"); Mark && Mark->Remove())
    Mark->Free();
  const bool Saved = SaveTaskData();
  // Takes the file's new time and size into ChangeParams, so that this object's own write is
  // already accounted for there.
  UpdateChangeTime();
  return Saved;
}

// Sets the base that SetFileFigures adds to, so it has to run before the first figures of each
// file. Totals from before count only if an earlier file of this task finished; otherwise the sums
// start at zero.
void TTaskData::StartFileFigures(int32_t Index) {
  bool Earlier = false;
  for (int32_t I = 0; I < Index && !Earlier; ++I) Earlier = GetTaskState(I) == tsFinished;
  FEarlierMs = Earlier ? std::max(TimeElapsed, 0) : 0;
  // The frame count is not stored but worked back from speed and time: 25 fps over 40000 ms are
  // 1000 frames.
  FEarlierFrames = Earlier && FPS > 0 ? FPS * FEarlierMs / 1000.0 : 0;
  FileTimeElapsed = 0;
  FileFPS = 0;
}

// Can be called over and over for the same file: each call computes the totals anew from the base,
// so the figures replace the previous ones and do not pile up.
void TTaskData::SetFileFigures(double AFPS, int32_t ElapsedMs) {
  FileFPS = AFPS;
  FileTimeElapsed = ElapsedMs;
  const int64_t Ms = int64_t(FEarlierMs) + std::max(ElapsedMs, 0);
  // The sum is made in 64 bits and capped, as two int32_t times together can pass INT32_MAX.
  TimeElapsed = int32_t(std::min<int64_t>(Ms, INT32_MAX));
  const double Frames = FEarlierFrames + (AFPS > 0 ? AFPS * std::max(ElapsedMs, 0) / 1000.0 : 0);
  // The total speed is weighted by time: 1000 earlier frames in 40000 ms and 50 fps for 10000 ms
  // make 1500 frames in 50000 ms, so 30 fps.
  FPS = Ms > 0 ? Frames * 1000.0 / double(Ms) : 0;
}

bool TTaskData::GetTaskStopped(int32_t Index) const {
  if (GetTaskState(Index) != tsSkip) return false;
  auto* Section = static_cast<TIniSection*>(Files->GetObject(Index));
  return TIniItem::ToInt(Section ? Section->FindIdent(u"Stopped") : nullptr, 0) == 1;
}

// The first skipped encode decides, the same one that makes GetTotalTaskState answer tsSkip.
bool TTaskData::GetTotalTaskStopped() const {
  for (int32_t I = 0; I < GetTasksCount(); ++I)
    if (GetTaskState(I) == tsSkip) return GetTaskStopped(I);
  return false;
}

// One skipped encode makes the whole task tsSkip, even with others still queued; tsFinished needs
// all of them finished. With no encodes to look at, as in PresetMode without sources, the answer
// is tsFinished.
TTaskState TTaskData::GetTotalTaskState() const {
  bool All = true;
  const int32_t N = GetTasksCount();
  for (int32_t I = 0; I < N; ++I) {
    const TTaskState S = GetTaskState(I);
    if (S == tsSkip) return tsSkip;
    if (S != tsFinished) All = false;
  }
  return All ? tsFinished : tsQueue;
}

String TTaskData::GetOutput(int32_t Index) const {
  return Index >= 0 && Index < Outputs->GetCount() ? Outputs->GetString(Index) : String();
}

String TTaskData::GetParamsStr() const { return Params.Str.ToString(); }

// Read straight from the loaded ini, since no field holds it and UpdateIni leaves the key alone.
// Index counts from 0 and the keys from 1, so index 0 asks for "replace1"; only the value 1 means
// yes.
bool TTaskData::ReplacesOutput(int32_t Index) const {
  TIniSection* Top = FIni ? FIni->FindSection(String()) : nullptr;
  return Top && TIniItem::ToInt(Top->FindIdent(TaskNumKey(u"replace", Index + 1)), 0) == 1;
}

// The new name stays in Outputs even when the result is false because the TaskData file no longer
// exists.
bool TTaskData::SetOutput(int32_t Index, const String& Output) {
  if (Index < 0 || Index >= Outputs->GetCount()) return false;
  Outputs->SetString(Index, Output);
  const bool Saved = SaveTaskData();
  UpdateChangeTime();
  return Saved;
}

bool TTaskData::UpdateChangeTime() { return GetFileInfo(FileName(), ChangeParams) && !ChangeParams.IsFolder; }

TIniFile* TTaskData::UpdateIni() {
  // Keys missing from the file are added in this order; keys present keep
  // their place, so the converter's "GUID" and "time"N survive.
  TIniFile* Ini = FIni.Get();
  TIniSection* Top = Ini->FindSection(String());
  Top->GetIdent(u"PresetMode")->SetInt(PresetMode ? 1 : 0);
  Top->GetIdent(u"PresetName")->SetValue(PresetName);
  Top->GetIdent(u"Params")->SetData(Params.Str);
  Top->GetIdent(u"GlobalAspect")->SetData(GlobalAspect);
  // Two decimals are kept, so a task loaded again works its earlier frames back from the rounded
  // speed.
  Top->GetIdent(u"FPS")->SetValue(FloatToStr(FPS, 2));
  Top->GetIdent(u"TimeElapsed")->SetInt(TimeElapsed);
  for (int32_t I = 0; I < Outputs->GetCount(); ++I)
    Top->GetIdent(TaskNumKey(u"output", I + 1))->SetValue(Outputs->GetString(I));
  for (int32_t I = 0; I < Files->GetCount(); ++I) Top->GetIdent(TaskNumKey(u"item", I + 1))->SetValue(Files->GetString(I));
  for (int32_t I = 0; I < Files->GetCount(); ++I) {
    TIniSection* Section = Ini->GetSectionNum(u"file", I + 1);
    // Emptied before it is refilled from the copy; otherwise an item taken out of the copy, such
    // as "Stopped", would live on in the file.
    Section->Clear();
    if (auto* Copy = static_cast<TIniSection*>(Files->GetObject(I))) Section->AssignIniList(Copy);
  }
  return Ini;
}

// False means only that the file is gone. A file that is there but cannot be written throws, so
// callers have two outcomes to handle.
bool TTaskData::SaveTaskData() {
  // A task removed meanwhile stays removed.
  if (!FileExists(FileName())) return false;
  if (!UpdateIni()->SaveToFile(FileName()))
    throw ETaskError(TReasonText(u"CannotWrite", u"could not write ##", {FileName()}));
  return true;
}

String TTaskData::PresetFolder() { return AddPathDelimiter(AddPathDelimiter(AppResourcesDir()) + u"PresetList"); }

// Reason is set only when the result is false. The name later becomes part of a path, so
// separators and ".." are refused before the folder is read; after that it must match a listed
// file exactly, letter case included.
bool CheckTaskPresetName(const String& Name, const String& Folder, TReasonText& Reason) {
  if (Name.empty() || Name.find_first_of(u"/\\") != String::npos || Name.find(u"..") != String::npos) {
    Reason = {u"PresetNotPlain", u"the preset name \"##\" is refused: it is no plain name", {Name}};
    return false;
  }
  TRef<TList> Entries = MakeRef<TList>();
  ReadFolderEx(AddPathDelimiter(Folder), u"*.kivjx", Entries.Get());
  bool Listed = false;
  for (int32_t I = 0; I < Entries->GetCount(); ++I) {
    // Adopt takes over the entry's reference and releases it at the end of the turn. The loop
    // therefore runs through to the end even after a match; leaving early would keep the remaining
    // entries from being released.
    TRef<TFileInfo> Info = TRef<TFileInfo>::Adopt(static_cast<TFileInfo*>(Entries->GetItems(I)));
    if (!Info->Params.IsFolder && Info->Params.Name == Name + u".kivjx") Listed = true;
  }
  // The entries have been released by now, so the list must let go of its pointers to them.
  Entries->Clear();
  if (!Listed) Reason = {u"PresetNotInstalled", u"the preset name \"##\" is refused: no such preset is installed", {Name}};
  return Listed;
}

String ShownFileName(const String& Name) { return EscapeControlChars(Name); }

// Control characters are looked for first, then the characters that would split the parameter
// string. File is the full path, so a folder's name can fail the check as well.
bool CheckTaskSourceName(const String& File, TReasonText& Reason) {
  for (const char16_t C : File)
    if (IsControlChar(C)) {
      Reason = {u"SourceControlChar",
                u"the name of \"##\" holds a control character (a line feed, a tab or the like): rename the file to "
                u"convert it",
                {ShownFileName(File)}};
      return false;
    }
  if (const char16_t C = ParamStrBreaker(File)) {
    // The folder is named when the character stands in it: renaming the
    // file would not help.
    const String Folder = ExtractFilePath(File, false);
    if (ParamStrBreaker(Folder))
      Reason = {u"SourceFolderBreaker",
                u"the folder \"##\" of \"##\" holds \"##\", which the encoder's parameters cannot carry: rename the "
                u"folder or move the file to convert it",
                {ShownFileName(Folder), ShownFileName(ExtractFileName(File)), String(1, ParamStrBreaker(Folder))}};
    else
      Reason = {u"SourceNameBreaker",
                u"the name of \"##\" holds \"##\", which the encoder's parameters cannot carry: rename the file to "
                u"convert it",
                {ShownFileName(File), String(1, C)}};
    return false;
  }
  return true;
}

// Returns the first such character, or 0 when there is none, so the result serves both as a
// condition and as the text for the message.
char16_t ParamStrBreaker(const String& File) {
  for (const char16_t C : File)
    if (C == u'|' || C == u'?') return C;
  return 0;
}

// A null or empty Sources passes. The comparison is left to IsSameFile and not made on the
// spelling of the names.
bool CheckOutputIsNoSource(const String& Output, TStringList* Sources, TReasonText& Reason) {
  for (int32_t I = 0; Sources && I < Sources->GetCount(); ++I)
    if (IsSameFile(Output, Sources->GetString(I))) {
      Reason = {u"OutputIsSource", u"the output \"##\" is the source \"##\" itself",
                {ShownFileName(Output), ShownFileName(Sources->GetString(I))}};
      return false;
    }
  return true;
}

// Writes the project file that the encoder's parameters will point to. Index matters only in
// PresetMode, where the project covers that one source; otherwise it covers all of them. Every
// failure that is checked here is thrown as an ETaskError with its reason.
void TTaskData::BuildKivFile(const String& ProjectPath, int32_t Index) {
  if (TReasonText Reason; !CheckTaskPresetName(PresetName, PresetFolder(), Reason)) throw ETaskError(Reason);
  TRef<TKIVVideoPreset> Preset = TRef<TKIVVideoPreset>::Adopt(LoadPreset(PresetName, PresetFolder()));
  if (!Preset) throw ETaskError(TReasonText(u"PresetNotLoaded", u"the preset \"##\" cannot be loaded", {PresetName}));
  TRef<TStringList> List = MakeRef<TStringList>();
  struct TFreeObjects {
    // The guard is declared after List and so is destroyed first, also when something throws: the
    // preset copies are released while the list still exists.
    TStringList* L;
    ~TFreeObjects() { L->ClearEx(true); }
  } Guard{List.Get()};
  // Each source gets its own copy of the preset with the values of its section loaded over it, so
  // settings of one file do not reach the others.
  for (int32_t I = 0; I < GetFilesCount(); ++I) {
    TKIVVideoPreset* Copy = Preset->Duplicate();
    List->AddEx(GetFiles(I), Copy);
    LoadValues(Copy, static_cast<TIniSection*>(Files->GetObject(I)), true);
  }
  TRef<TVideoConvertBuilder> Builder = MakeRef<TVideoConvertBuilder>(List.Get());
  TRef<TIniFile> Project = TRef<TIniFile>::Adopt(
      PresetMode ? Builder->GetKivIni(Preset.Get(), Index, 1) : Builder->GetKivIni(Preset.Get(), -1, INT_MAX));
  if (!Project) throw ETaskError(TReasonText(u"NoProject", u"no project for ##", {TaskId}));
  // Dir is empty when ProjectPath is a bare file name, and then there is no folder to create.
  const String Dir = ExtractFilePath(ProjectPath, false);
  if (!Dir.empty() && !FolderExists(Dir)) ForceCreateFolder(Dir);
  if (!Project->SaveToFile(ProjectPath)) throw ETaskError(TReasonText(u"CannotWrite", u"could not write ##", {ProjectPath}));
}

// Call it after BuildKivFile has written ProjectPath, because the picture size is taken from that
// file. Works on a copy of the string, so the task's own Params stay unchanged for the next
// encode.
String TTaskData::BuildTaskParams(const String& ProjectPath, int32_t Index) {
  String S = GetParamsStr();
  TRef<TIniFile> Project = MakeRef<TIniFile>();
  // An unreadable project is treated as an empty one, and the size falls back to 1920 x 1080.
  if (!Project->LoadFromFile(ProjectPath)) Project->Clear();
  const int32_t W = Project->ReadInteger(u"Main", u"opt_scr_width", 1920);
  const int32_t H = Project->ReadInteger(u"Main", u"opt_scr_height", 1080);
  ReplaceParamsInParamsStr(S, ProjectPath, GetOutput(Index), W, H);
  return S;
}

bool TaskBeingEncoded(const String& DataFolder, const String& TaskFolder, const String& TaskId) {
  // Asked first because it is cheap: when no one holds this marker the answer is no, without
  // loading the task, which may probe its sources.
  if (!IsMarkerHeld(AddPathDelimiter(DataFolder) + u"task.run")) return false;
  TRef<TTaskData> Task = MakeRef<TTaskData>(TaskFolder, TaskId);
  const String Markers = OutputMarkerFolder(DataFolder);
  // Only encodes still queued count. One that is finished or skipped is passed over, even if
  // another task's encode holds the marker for the same output.
  for (int32_t I = 0; I < Task->GetTasksCount(); ++I)
    if (Task->GetTaskState(I) == tsQueue && !Task->GetOutput(I).empty() &&
        IsOutputMarkerHeld(Markers, Task->GetOutput(I)))
      return true;
  return false;
}
