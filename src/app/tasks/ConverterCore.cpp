#include "app/tasks/ConverterCore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/core/EncoderParamStr.h"
#include "app/core/EncoderSettings.h"
#include "app/core/NumberText.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/tasks/TaskData.h"
#include "app/tasks/TaskList.h"
#include "app/presets/VideoPreset.h"
#include "base/BasicTypes.h"
#include "base/ByteStringList.h"
#include "base/Exception.h"
#include "base/List.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/Log.h"
#include "files/OutputPlace.h"
#include "ini/IniFile.h"
#include "media/encode/KivEncoder.h"
#include "project/format/IniQueries.h"

namespace {

constexpr const char16_t* EncoderSettingsName = u"EncoderSettings.ini";
constexpr const char16_t* ProjectName = u"src.kiv";

String NumKey(const char16_t* Name, int32_t N) { return String(Name) + IntToStr(N); }

bool IsFolderText(const String& S) { return !S.empty() && S.back() == u'/'; }

std::set<String> HeldNames(TStringList* Held) {
  std::set<String> R;
  for (int32_t I = 0; Held && I < Held->GetCount(); ++I) R.insert(FileName2CompareStr(Held->GetString(I)));
  return R;
}

// The first of Name and the names after it that no earlier output holds and
// no file on disk has.
String FreeOutputName(const String& Name, std::set<String>& Taken) {
  for (int32_t Step = 0;; ++Step) {
    const String Candidate = OutputNameAfter(Name, Step);
    const String Key = FileName2CompareStr(Candidate);
    if (Taken.count(Key) || IsOutputNameOnDisk(Candidate)) continue;
    Taken.insert(Key);
    return Candidate;
  }
}

// Held while a task's outputs are chosen and its TaskData written: two
// processes queueing at once (two "videoconverter clip.mp4") each see the
// other's outputs. Without the lock file (no data folder) nothing is held.
class TQueueLock {
public:
  explicit TQueueLock(const String& DataFolder) {
    if (DataFolder.empty() || !FolderExists(DataFolder)) return;
    const String Path = AddPathDelimiter(DataFolder) + u"queue.lock";
    FFd = open(StringToSysPath(Path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A lock file that cannot be taken (a link or a folder at its name) is
    // said: without it two tasks queued at once may choose one output.
    if (FFd < 0) {
      const int Err = errno;
      struct stat St;
      const bool Link = lstat(StringToSysPath(Path).c_str(), &St) == 0 && S_ISLNK(St.st_mode);
      Problem = Path + u": the queue lock cannot be taken (" +
                (Link ? String(u"it is a link") : Err == EISDIR ? String(u"it is a folder") : SysErrorText(Err)) +
                u"): tasks queued at the same time may choose the same output";
    }
    while (FFd >= 0 && flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  // Why the lock is not held; empty when it is (or there is no data folder).
  String Problem;
  ~TQueueLock() {
    if (FFd >= 0) close(FFd);
  }
  TQueueLock(const TQueueLock&) = delete;
  TQueueLock& operator=(const TQueueLock&) = delete;

private:
  int FFd = -1;
};

// "<folder>/<name>.converted.<Ext>" for a source, the folder taken from
// Field2 (the source's own when Field2 is empty).
String ConvertedName(const String& Field2, const String& Source, const String& Ext) {
  const String Folder = Field2.empty()          ? ExtractFilePath(Source, true)
                        : IsFolderText(Field2) ? Field2
                                               : ExtractFilePath(Field2, true);
  const String Name = ExtractFileName(Source);
  const String WithConverted = ChangeFileExt(Name, u".converted" + ExtractFileExt(Name));
  return AddPathDelimiter(Folder) + ChangeFileExt(WithConverted, u"." + Ext);
}

// Whether a file can be made in Folder: one is made there and removed (the
// folder's mode bits do not tell for every user or file system).
bool CanWriteInto(const String& Folder) {
  if (Folder.empty() || !FolderExists(Folder)) return false;
  std::string Probe = StringToSysPath(AddPathDelimiter(Folder)) + ".videoconverter-XXXXXX";
  const int Fd = mkstemp(Probe.data());
  if (Fd < 0) return false;
  close(Fd);
  unlink(Probe.c_str());
  return true;
}

// File I of Files as the task's item N with its per-file values.
void WriteItem(TIniFile* Task, TStringList* Files, int32_t I, int32_t N) {
  Task->FindSection(String())->GetIdent(NumKey(u"item", N))->SetValue(Files->GetString(I));
  TIniSection* Section = Task->GetSectionNum(u"file", N);
  Section->Clear();
  if (auto* P = static_cast<TKIVVideoPreset*>(Files->GetObject(I))) SaveValues(P, Section);
}

}  // namespace

bool IsOutputNameOnDisk(const String& Name) {
  // Whatever has the name counts, a link whose target is gone included:
  // writing through it would make a file elsewhere.
  struct stat St;
  // A partial file counts while a live encode writes it; one left by an
  // encode that ended (killed, its machine gone down) takes nothing.
  return lstat(StringToSysPath(Name).c_str(), &St) == 0 || IsPartialOutputLive(Name);
}

TReasonText OutputNameTooLong(const String& Output) {
  const size_t Bytes = StringToSysPath(ExtractFileName(Output)).size();
  if (Bytes <= MaxOutputNameBytes) return {};
  return {u"OutputNameTooLong", u"the output name \"##\" is ## bytes long, more than the ## a file name can hold",
          {ShownFileName(ExtractFileName(Output)), IntToStr(int32_t(Bytes)), IntToStr(int32_t(MaxOutputNameBytes))}};
}

String MadeOutputName(const String& Field2, const String& Source, const String& Ext,
                      const std::function<bool(const String&)>& Taken) {
  const String Name = ConvertedName(Field2, Source, Ext);
  for (int32_t Step = 0;; ++Step)
    if (const String Candidate = OutputNameAfter(Name, Step); !Taken(Candidate)) return Candidate;
}

void QueuedTaskOutputs(const String& TaskRoot, TStringList* Outputs, const String& ExceptTask) {
  TRef<TTaskList> List = MakeRef<TTaskList>(TaskRoot);
  List->UpdateTaskList();
  for (const TRef<TTaskListItem>& Item : List->Items) {
    if (Item->TaskId == ExceptTask) continue;
    for (int32_t I = 0; I < Item->Task->GetTasksCount(); ++I)
      if (Item->Task->GetTaskState(I) == tsQueue && !Item->Task->GetOutput(I).empty())
        Outputs->Add(Item->Task->GetOutput(I));
  }
}

String HeldSingleOutput(const String& Name, TStringList* Held) {
  const std::set<String> Taken = HeldNames(Held);
  if (!Taken.count(FileName2CompareStr(Name)) && !IsPartialOutputLive(Name)) return Name;
  return FreeSingleOutputName(Name, Held);
}

String FreeSingleOutputName(const String& Name, TStringList* Held) {
  std::set<String> Taken = HeldNames(Held);
  return FreeOutputName(Name, Taken);
}

void OneToOneOutputs(const String& Field2, const String& Ext, TStringList* Files, TStringList* Outputs,
                     TStringList* Held) {
  std::set<String> Taken = HeldNames(Held);
  const int32_t Count = Files->GetCount();
  for (int32_t I = 0; I < Count; ++I) {
    if (Count == 1 && !Field2.empty() && !IsFolderText(Field2)) {
      Outputs->Add(HeldSingleOutput(Field2, Held));
      continue;
    }
    Outputs->Add(FreeOutputName(ConvertedName(Field2, Files->GetString(I), Ext), Taken));
  }
}

bool HostedDefaultEncoderOptions(const String& ResourcesFolder, const String& ProjectFile, TIniFile* Project,
                                 const String& SourceFolder, bool SingleOutput, TIniFile* Settings,
                                 String& ParamStr, TStringList* Held) {
  TRef<TIniFile> SettingFile = LoadEncoderSettingFile(ResourcesFolder, vot_HD, false);
  const int32_t Sizes = int32_t(EncoderPresetSizes(SettingFile.Get()).size()) + 1;
  const int32_t Rates = int32_t(EncoderMainList(SettingFile.Get(), u"FPS").size()) + 1;
  const TEncoderStoredChoices Stored =
      ReadEncoderChoices(Settings, SettingFile.Get(), vot_HD, false, Sizes, Rates, Rates, true);
  TEncoderParamChoices C;
  C.OutputType = vot_HD;
  C.Hosted = true;
  C.PanScan = Stored.PanScan;
  C.SizeIndex = 0;
  C.AutoWidth = Project->ReadInteger(u"Main", u"opt_scr_width", 1920);
  C.AutoHeight = Project->ReadInteger(u"Main", u"opt_scr_height", 1080);
  C.QualityIndex = Stored.QualityIdx < 0 || Stored.QualityIdx > 2 ? 1 : Stored.QualityIdx;
  static const char16_t* const QualityKeys[3] = {u"QualityHigh", u"QualityNormal", u"QualityLow"};
  static const char16_t* const QualityTexts[3] = {u"High", u"Normal", u"Low"};
  C.QualityText = Lang(u"VideoOutput", QualityKeys[C.QualityIndex], QualityTexts[C.QualityIndex]);
  C.FPSIndex = 0;  // "Auto": the frame rate of the project's first video
  C.ProjectFile = ProjectFile;
  if (SingleOutput) {
    const String Suggested = Project->ReadString(u"Main", u"opt_vidmp4fn", String());
    const String Ext = u"." + SettingFile->ReadString(u"main", u"Ext", u"mp4");
    const String Base = Suggested.empty() ? ConvertedName(SourceFolder, u"video.mp4", Ext.substr(1)) : Suggested;
    C.OutputFile = FreeSingleOutputName(ChangeFileExt(Base, Ext), Held);
  } else {
    // An empty output field: each output goes beside its own source.
    C.OutputFile.clear();
  }
  ParamStr = GetParamStr(C, SettingFile.Get());
  if (Settings) WriteEncoderChoices(Settings, vot_HD, false, Stored);
  return true;
}

TConverterCore::TConverterCore(const String& TaskFolder, const String& DataFolder, const String& ResourcesFolder)
    : FTaskRoot(AddPathDelimiter(TaskFolder)),
      FDataFolder(AddPathDelimiter(DataFolder)),
      FResources(AddPathDelimiter(ResourcesFolder)) {
  FileList = new TStringList;
  PresetList = new TStringList;
  PresetData = MakeRef<TIniFile>();
}

void TConverterCore::Dispose() {
  if (FileList) FileList->ClearEx(true);
  TRefObject::Free(std::exchange(FileList, nullptr));
  TRefObject::Free(std::exchange(PresetList, nullptr));
  PresetData.Reset();
  CurrentPreset.Reset();
  MasterPreset.Reset();
  TRefObject::Dispose();
}

String TConverterCore::PresetFolder() const { return FResources + u"PresetList/"; }

void TConverterCore::DoInitPresetList() {
  PresetList->Clear();
  PresetData->Clear();
  const String Folder = PresetFolder();
  if (!FolderExists(Folder)) return;
  (void)PresetData->LoadFromFile(Folder + u"presetlist.data");
  TRef<TList> Entries = MakeRef<TList>();
  ReadFolderEx(Folder, u"*.kivjx", Entries.Get());
  for (int32_t I = 0; I < Entries->GetCount(); ++I) {
    TRef<TFileInfo> Info = TRef<TFileInfo>::Adopt(static_cast<TFileInfo*>(Entries->GetItems(I)));
    if (Info->Params.IsFolder) continue;
    const String Name = ChangeFileExt(Info->Params.Name, String());
    TIniSection* Section = PresetData->GetSection(Name);
    const String Title = Section->GetString(u"PresetName", String());
    PresetList->AddEx(Title.empty() ? Name : Lang(u"PresetList", Title, Name), Section);
  }
  Entries->Clear();
}

bool TConverterCore::InitPreset() {
  DoInitPresetList();
  if (PresetList->GetCount() == 0) return false;
  int32_t Chosen = 0;
  for (int32_t I = 0; I < PresetList->GetCount(); ++I)
    if (auto* S = static_cast<TIniSection*>(PresetList->GetObject(I)); S && S->GetName() == u"Main") Chosen = I;
  return DoAfterChangePreset(static_cast<TIniSection*>(PresetList->GetObject(Chosen))->GetName());
}

bool TConverterCore::DoAfterChangePreset(const String& Name) {
  CurrentPreset.Reset();
  MasterPreset = TRef<TKIVVideoPreset>::Adopt(LoadPreset(Name, PresetFolder()));
  if (!MasterPreset) return false;
  CurrentPreset = TRef<TKIVVideoPreset>::Adopt(MasterPreset->Duplicate());
  UpdatePresetList();
  SetGlobalResolution(GlobalResolution);
  return true;
}

void TConverterCore::UpdatePresetList() {
  if (!CurrentPreset) return;
  const String Name = CurrentPreset->GetName();
  for (int32_t I = 0; I < FileList->GetCount(); ++I) {
    auto* P = static_cast<TKIVVideoPreset*>(FileList->GetObject(I));
    if (P && P->GetName() != Name) {
      FileList->SetObject(I, nullptr);
      TRefObject::Free(P);
      P = nullptr;
    }
    if (!P) FileList->SetObject(I, MasterPreset->Duplicate());
  }
}

void TConverterCore::SetGlobalResolution(const String& Resolution) {
  GlobalResolution = Resolution;
  if (!CurrentPreset) return;
  const TByteString Path = StringToByteString(u"Resolution");
  const TByteString Value = StringToByteString(Resolution);
  if (TJXPropItem* P = CurrentPreset->FindProp(Path)) P->SetPropValue(Value);
  for (int32_t I = 0; I < FileList->GetCount(); ++I)
    if (auto* Preset = static_cast<TKIVVideoPreset*>(FileList->GetObject(I)))
      if (TJXPropItem* P = Preset->FindProp(Path)) P->SetPropValue(Value);
}

int32_t TConverterCore::AddNewFilesEx(TStringList* Files) {
  int32_t Last = -1;
  for (int32_t I = 0; Files && I < Files->GetCount(); ++I)
    if (!Files->GetString(I).empty()) Last = FileList->Add(Files->GetString(I));
  UpdatePresetList();
  SetGlobalResolution(GlobalResolution);
  return Last;
}

int32_t TConverterCore::GetFileList(TStringList* Files) {
  int32_t N = 0;
  for (int32_t I = 0; I < FileList->GetCount(); ++I)
    if (FileExists(FileList->GetString(I))) {
      Files->AddEx(FileList->GetString(I), FileList->GetObject(I));
      ++N;
    }
  return N;
}

String TConverterCore::TaskID() {
  if (FTaskID.empty()) FTaskID = GUID2Str(CreateGUID());
  return FTaskID;
}

String TConverterCore::TaskFolder() const { return FTaskRoot; }

bool TConverterCore::LoadTask(const String& TaskId, int32_t& Missing) {
  Missing = 0;
  const String Path = TaskFolderOf(FTaskRoot, TaskId) + TaskDataFileName;
  if (!FileExists(Path)) return false;
  FTaskID = TaskId;
  TRef<TIniFile> Task = MakeRef<TIniFile>();
  if (!Task->LoadFromFile(Path)) return false;
  TIniSection* Top = Task->FindSection(String());
  const String Name = Top ? Top->GetString(u"PresetName", String()) : String();
  if (Name.empty()) return false;
  FileList->ClearEx(true);
  // The preset list's entry of that name: its file name, else the name the
  // preset itself carries.
  if (PresetList->GetCount() == 0) DoInitPresetList();
  bool Found = false;
  for (int32_t I = 0; I < PresetList->GetCount() && !Found; ++I)
    if (auto* S = static_cast<TIniSection*>(PresetList->GetObject(I)); S && S->GetName() == Name)
      Found = DoAfterChangePreset(Name);
  for (int32_t I = 0; I < PresetList->GetCount() && !Found; ++I) {
    auto* S = static_cast<TIniSection*>(PresetList->GetObject(I));
    TRef<TKIVVideoPreset> P = S ? TRef<TKIVVideoPreset>::Adopt(LoadPreset(S->GetName(), PresetFolder())) : nullptr;
    if (P && P->GetName() == Name) Found = DoAfterChangePreset(S->GetName());
  }
  // The resolution the top bar gave every file ("GlobalAspect").
  if (const String Resolution = Top->GetString(u"GlobalAspect", String()); !Resolution.empty())
    SetGlobalResolution(Resolution);
  int32_t Mode = 1;
  if (!TextToInt32(Top->GetString(u"PresetMode", String()), Mode)) Mode = 1;
  BuilderMode = Mode == 0 ? bmAll2One : bmOne2One;
  for (int32_t N = 1; Top->FindIdent(NumKey(u"item", N)); ++N) {
    const String File = Top->GetString(NumKey(u"item", N), String());
    if (!FileExists(File) || !CurrentPreset) {
      ++Missing;
      continue;
    }
    TKIVVideoPreset* P = CurrentPreset->Duplicate();
    if (TIniSection* Values = Task->FindSectionNum(u"file", N)) LoadValues(P, Values, true);
    FileList->AddEx(File, P);
  }
  TaskEdit = true;
  return true;
}

bool TConverterCore::Convert(const TEncoderOptionsFunc& EncoderOptions, String& Error) {
  Error.clear();
  Refused.clear();
  Notes.clear();
  const String Folder = TaskFolderOf(FTaskRoot, TaskID());
  bool Written = false;
  // Nothing listed that exists: nothing is written.
  auto Attempt = [&] {
    TRef<TStringList> Files = MakeRef<TStringList>();
    // Every listed file that can be converted; the others are named with
    // their reason and left out. A name with a control character is refused
    // before anything reads the file (its reason shows the name escaped).
    for (int32_t I = 0; I < FileList->GetCount(); ++I) {
      const String Name = FileList->GetString(I);
      if (TReasonText Reason; !CheckTaskSourceName(Name, Reason)) {
        Refused.push_back(Reason.English);
        continue;
      }
      const String Reason = SourceRefusal(Name);
      if (Reason.empty())
        Files->AddEx(Name, FileList->GetObject(I));
      else
        Refused.push_back(Name + u": " + Reason);
    }
    if (Files->GetCount() == 0) return;
    TRef<TIniFile> Task = MakeRef<TIniFile>();
    TIniSection* Top = Task->FindSection(String());
    Top->GetIdent(u"GUID")->SetValue(TaskID());
    Top->GetIdent(u"PresetName")->SetValue(CurrentPreset ? CurrentPreset->GetName() : String());
    Top->GetIdent(u"PresetMode")->SetInt(BuilderMode);
    Top->GetIdent(u"GlobalAspect")->SetValue(GlobalResolution);
    if (!FolderExists(Folder) && !ForceCreateFolder(Folder))
      throw ETaskError(u"could not create the task folder " + Folder);
    TRef<TIniFile> Settings = MakeRef<TIniFile>();
    if (!Settings->LoadFromFile(FDataFolder + EncoderSettingsName)) Settings->Clear();

    TRef<TVideoConvertBuilder> Builder = MakeRef<TVideoConvertBuilder>(Files.Get());
    TRef<TIniFile> Project = TRef<TIniFile>::Adopt(Builder->GetKivIni(CurrentPreset.Get(), -1, INT_MAX));
    Builder.Reset();
    if (!Project) throw ETaskError(u"the project could not be built");
    const String ProjectFile = Folder + ProjectName;
    if (!Project->SaveToFile(ProjectFile)) throw ETaskError(u"could not write " + ProjectFile);
    String ParamStr;
    bool Confirmed = false;
    try {
      Confirmed = EncoderOptions(ProjectFile, Project.Get(), ExtractFilePath(Files->GetString(0), true),
                                 BuilderMode == bmAll2One || Files->GetCount() == 1, Settings.Get(), ParamStr);
    } catch (...) {
      FileDelete(ProjectFile);
      throw;
    }
    FileDelete(ProjectFile);
    if (Confirmed) {
      TIniList* Times = Project->FindSection(u"Times");
      const TCommaList Fields = StringToCommaList(ParamStr, '|');
      TRef<TStringList> Outputs = MakeRef<TStringList>();
      // From the outputs' choice to the task's save no other process queues.
      const TQueueLock QueueLock(FDataFolder);
      if (!QueueLock.Problem.empty()) {
        Notes.push_back(QueueLock.Problem);
        LogOut(QueueLock.Problem);
      }
      TRef<TStringList> Held = MakeRef<TStringList>();
      QueuedTaskOutputs(FTaskRoot, Held.Get(), TaskID());
      if (BuilderMode == bmAll2One) {
        const String Output = HeldSingleOutput(Fields.GetItem(2), Held.Get());
        if (TReasonText Reason; !CheckOutputIsNoSource(Output, Files.Get(), Reason)) throw ETaskError(Reason);
        if (TReasonText TooLong = OutputNameTooLong(Output); !TooLong.empty()) throw ETaskError(TooLong);
        Outputs->Add(Output);
      } else {
        OneToOneOutputs(Fields.GetItem(2), ParamStrOutputExt(FResources, ParamStr), Files.Get(), Outputs.Get(),
                        Held.Get());
        for (int32_t N = 1; N <= Files->GetCount(); ++N) {
          if (TReasonText Reason; !CheckOutputIsNoSource(Outputs->GetString(N - 1), Files.Get(), Reason))
            throw ETaskError(Reason);
          // A name the user chose for a single file that no file system takes.
          if (TReasonText TooLong = OutputNameTooLong(Outputs->GetString(N - 1)); !TooLong.empty())
            throw ETaskError(TooLong);
        }
      }
      // An output folder that cannot take the file is said now, not when
      // the encoder gets to it. One output per file: the files whose folder
      // cannot take theirs are named and left out, the others queued.
      std::map<String, bool> Writable;
      std::vector<int32_t> Kept;
      String FirstRefusal;
      for (int32_t I = 0; I < Outputs->GetCount(); ++I) {
        const String Into = ExtractFilePath(Outputs->GetString(I), true);
        auto [It, New] = Writable.emplace(Into, false);
        if (New) It->second = CanWriteInto(Into);
        if (It->second) {
          Kept.push_back(I);
          continue;
        }
        if (FirstRefusal.empty()) FirstRefusal = u"cannot write into " + Into;
        if (BuilderMode != bmAll2One) Refused.push_back(Files->GetString(I) + u": cannot write into " + Into);
      }
      if (Kept.empty()) {
        // Nothing left: the folder's reason is the error (a single file's
        // said once).
        if (BuilderMode != bmAll2One && Outputs->GetCount() == 1) Refused.pop_back();
        throw ETaskError(FirstRefusal);
      }
      // An output that exists now is one the user chose to replace; one
      // made later by someone else is not (the task list then picks a free
      // name).
      auto MarkReplaced = [&](int32_t N, const String& Output) {
        if (FileExists(Output)) Top->GetIdent(NumKey(u"replace", N))->SetInt(1);
      };
      // The items first, then the parameters, then each item's output.
      if (BuilderMode == bmAll2One)
        for (int32_t I = 0; I < Files->GetCount(); ++I) WriteItem(Task.Get(), Files.Get(), I, I + 1);
      else
        for (size_t K = 0; K < Kept.size(); ++K) WriteItem(Task.Get(), Files.Get(), Kept[K], int32_t(K) + 1);
      Top->GetIdent(u"Params")->SetValue(ParamStr);
      Top->GetIdent(u"GUID")->SetValue(TaskID());
      if (BuilderMode == bmAll2One) {
        Top->GetIdent(u"output1")->SetValue(Outputs->GetString(0));
        Top->GetIdent(u"time1")->SetInt(GetSlideStartTime(Times, GetSlideCount(Times)));
        MarkReplaced(1, Outputs->GetString(0));
      } else {
        for (size_t K = 0; K < Kept.size(); ++K) {
          const int32_t I = Kept[K], N = int32_t(K) + 1;
          Top->GetIdent(NumKey(u"output", N))->SetValue(Outputs->GetString(I));
          Top->GetIdent(NumKey(u"time", N))->SetInt(GetSlideTime(Times, I + 1));
          MarkReplaced(N, Outputs->GetString(I));
        }
      }
      if (!Settings->SaveToFile(FDataFolder + EncoderSettingsName))
        throw ETaskError(u"could not write " + FDataFolder + EncoderSettingsName);
      if (!Task->SaveToFile(Folder + TaskDataFileName)) throw ETaskError(u"could not write " + Folder + TaskDataFileName);
      Written = true;
    }
  };
  try {
    Attempt();
  } catch (const Exception& E) {
    Error = E.Message();
  }
  // A cancelled or failed attempt leaves no half task behind; a task being
  // edited keeps its folder.
  if (!Written && !TaskEdit && FolderExists(Folder)) ForceDeleteFolder(Folder);
  return Written;
}
