#include "app/tasks/TaskRunner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/core/MarkerFile.h"
#include "app/tasks/ConverterCore.h"
#include "app/tasks/TaskData.h"
#include "app/tasks/TaskList.h"
#include "base/Application.h"
#include "base/BasicTypes.h"
#include "base/Exception.h"
#include "base/Localization.h"
#include "base/MD5.h"
#include "base/StringList.h"
#include "base/TraceMark.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/Log.h"
#include "files/OutputPlace.h"
#include "files/TempFolders.h"
#include "app/presets/VideoConvertBuilder.h"
#include "media/encode/KivEncoder.h"
#include "media/ffmpeg/FFMpegEncoder.h"
#include "media/frames/VideoSource.h"

TTaskEncoder* (*AllocTaskEncoder)() = nullptr;

namespace {

String TwoDigits(int64_t V) { return IntToStrLen(int32_t(V), 2, u'0'); }

// An HDR output (PQ or HLG, as its source coded it: the pictures pass
// through without tone mapping and keep their tags): "HDR (PQ) kept as
// coded, not tone-mapped"; empty for any other output.
TReasonText HDRNote(const String& Output) {
  const TFFSourceTags Tags = ReadFFSourceTags(Output);
  if (!IsHDRTransfer(Tags.ColorTrc)) return {};
  return {u"HDRKept", u"HDR (##) kept as coded, not tone-mapped", {String(Tags.ColorTrc == 16 ? u"PQ" : u"HLG")}};
}

}  // namespace

String TaskClockText(int64_t Ms) {
  if (Ms < 0) Ms = 0;
  int64_t S = Ms / 1000;
  String R;
  if (S >= 3600) {
    R = IntToStr(int32_t(S / 3600)) + u":";
    S %= 3600;
  }
  return R + TwoDigits(S / 60) + u":" + TwoDigits(S % 60);
}

String TaskTimeText(int64_t Ms) {
  if (Ms < 0) Ms = 0;
  return TaskClockText(Ms) + u"." + IntToStrLen(int32_t(Ms % 1000), 3, u'0');
}

String TaskProjectName(const String& Source) {
  // The project's own temporary name (the INI save adds ".~<pid>-<n>.tmp")
  // must stay within a file name's 255 bytes: a long source name is cut.
  constexpr size_t MaxStemBytes = 160;
  std::string Stem = StringToSysPath(ChangeFileExt(ExtractFileName(Source), String()));
  if (Stem.size() > MaxStemBytes) {
    size_t Cut = MaxStemBytes;
    // Never inside a UTF-8 sequence.
    while (Cut > 0 && (uint8_t(Stem[Cut]) & 0xC0) == 0x80) --Cut;
    Stem.resize(Cut);
  }
  return SysPathToString(Stem) + u".kiv";
}

bool CheckTaskOutput(const String& Output, TReasonText& Reason) {
  if (Output.empty() || !IsFullUnixPath(Output)) {
    Reason = {u"OutputNoFullPath", u"the output \"##\" is no full file path", {Output}};
    return false;
  }
  if (const char16_t C = ParamStrBreaker(Output)) {
    Reason = {u"OutputNameBreaker", u"the output \"##\" holds \"##\", which the encoder's parameters cannot carry",
              {ShownFileName(Output), String(1, C)}};
    return false;
  }
  // An existing output must be a plain file: never a folder, a device, a
  // pipe or a link that would send the encode elsewhere.
  struct stat St;
  if (lstat(StringToSysPath(Output).c_str(), &St) == 0 && !S_ISREG(St.st_mode)) {
    Reason = {u"OutputNoPlainFile", u"the output \"##\" is no plain file", {Output}};
    return false;
  }
  if (TReasonText TooLong = OutputNameTooLong(Output); !TooLong.empty()) {
    Reason = TooLong;
    return false;
  }
  if (!FolderExists(ExtractFilePath(Output, false))) {
    Reason = {u"OutputFolderMissing", u"the folder of the output \"##\" does not exist", {Output}};
    return false;
  }
  return true;
}

TTaskRunner::TTaskRunner(const String& TaskFolder) : FTaskFolder(TaskFolder) { List = new TTaskList(TaskFolder); }

void TTaskRunner::Dispose() {
  Encoder.Reset();
  TRefObject::Free(std::exchange(List, nullptr));
  if (!FTempFolder.empty()) ReleaseTempDir(FTempFolder);
  TRefObject::Dispose();
}

void TTaskRunner::Log(const String& Line, const String& Shown) {
  if (OnLog) {
    OnLog(Line);
  } else {
    std::printf("%s\n", StringToSysPath(LogFileLineText(Line)).c_str());
    std::fflush(stdout);
  }
  if (OnShow) OnShow(Shown.empty() ? Line : Shown);
}

namespace {

String SkippedWord() { return Lang(u"Task", u"SkippedLine", u"skipped"); }

}  // namespace

String TTaskRunner::ProjectFolder() {
  if (FTempFolder.empty() || !FolderExists(FTempFolder)) FTempFolder = AllocTempDir(true, true);
  return FTempFolder;
}

bool TTaskRunner::IsTaskEdited(const String& TaskId) const {
  const String Marker = TaskFolderOf(FTaskFolder, TaskId) + TaskEditMarkerName;
  if (!FileExists(Marker)) return false;
  TRef<TFileStream> S = MakeRef<TFileStream>();
  try {
    S->OpenFile(Marker, am_Read, dm_DenyReadWrite, om_OpenExisting);
  } catch (const Exception&) {
    return true;  // locked by the editing process
  }
  S->CloseFile();
  return false;  // a marker left behind by a process that ended
}

void TTaskRunner::Run() {
  while (RunNextTask()) {
  }
}

bool TTaskRunner::RunNextTask() {
  List->UpdateTaskList();
  for (const TRef<TTaskListItem>& Item : List->Items) {
    if (Item->Task->GetTotalTaskState() != tsQueue) continue;
    // A task this pass already ran comes again only when it was rewritten.
    auto Done = FRun.find(Item->TaskId);
    if (Done != FRun.end() && Done->second == Item->Task->GetFolderTime()) continue;
    if (IsTaskEdited(Item->TaskId)) continue;
    ActiveTaskId = Item->TaskId;
    RunActiveTask();
    TTaskData* Task = List->FindTaskData(ActiveTaskId);
    if (Task) Task->UpdateChangeTime();
    FRun[ActiveTaskId] = Task ? Task->GetFolderTime() : TDateTime();
    ActiveTaskId.clear();
    return true;
  }
  return false;
}

void TTaskRunner::RunActiveTask() {
  TRef<TTaskData> Task = TRef<TTaskData>::Share(List->FindTaskData(ActiveTaskId));
  if (!Task) return;
  if (!Task->ReadProblem.empty()) {
    // Nothing to encode: the task's folder names it.
    Log(Task->Folder() + u": skipped: " + Task->ReadProblem.English,
        Task->Folder() + u": " + SkippedWord() + u": " + Task->ReadProblem.Shown);
    ++SkipCount;
    return;
  }
  for (int32_t I = 0; I < Task->GetTasksCount(); ++I) {
    if (Task->GetTaskState(I) != tsQueue) continue;
    TReasonText Reason;
    const bool Finished = EncodeFile(Task.Get(), I, Reason);
    // A file that fails is skipped with its reason and the others are
    // converted all the same: one odd name costs a batch that file only. A
    // task that is gone ends the run.
    if (!EndFile(Task.Get(), I, Finished, Reason)) return;
  }
}

bool TTaskRunner::EndFile(TTaskData* Task, int32_t I, bool Finished, TReasonText Reason, bool Stopped) {
  if (!FProject.empty()) {
    if (FileExists(FProject)) FileDelete(FProject);
    FProject.clear();
  }
  String Output = Task->GetOutput(I);
  if (Output.empty()) Output = Task->GetFiles(I);
  bool Saved = false;
  try {
    Saved = Task->SetTaskState(I, Finished ? tsFinished : tsSkip, Stopped);
    TraceMark("task state written");
  } catch (const Exception& E) {
    Reason.Append(ReasonOf(E));
  }
  if (Finished) {
    // A source cut short encodes what it holds and says where it ends.
    const TVideoParams Params = ProbeVideoFile(Task->GetFiles(I));
    TReasonText Note;
    if (Params.EndsEarly)
      Note = {u"SourceEndsEarly", u"the source ends early at ## (damaged)", {SourceEndsEarlyTime(Params)}};
    Note.Append(SoundCutNote(Task->GetFiles(I)));
    Note.Append(HDRNote(Output));
    const String FPS = FloatToStr(Task->FileFPS, 2), Time = TaskTimeText(Task->FileTimeElapsed);
    const auto Notes = [&](const String& Text) { return Note.empty() ? String() : u"; " + Text; };
    Log(Output + u": finished (" + FPS + u" fps, " + Time + u")" + Notes(Note.English),
        Output + u": " + FillMarks(Lang(u"Task", u"FinishedLine", u"finished (## fps, ##)"), {FPS, Time}) +
            Notes(Note.Shown));
  }
  else {
    Log(Output + u": skipped: " + Reason.English, Output + u": " + SkippedWord() + u": " + Reason.Shown);
    ++SkipCount;
  }
  if (OnFileEnd) OnFileEnd(Task, I, Finished, Reason);
  return Saved;
}

bool TTaskRunner::StartFile(TTaskData* Task, int32_t Index, String& Params, TReasonText& Reason) {
  Task->StartFileFigures(Index);
  if (OnFileStart) OnFileStart(Task, Index);
  // A source the parameter string cannot carry is refused by its own name
  // before its project (named after it) is made.
  for (int32_t I = 0; I < Task->GetFilesCount(); ++I)
    if (!CheckTaskSourceName(Task->GetFiles(I), Reason)) return false;
  if (!TakeFreeOutput(Task, Index, Reason)) return false;
  String Project;
  try {
    Project = ProjectFolder() + TaskProjectName(Task->GetFiles(Index));
  } catch (const Exception& E) {
    Reason = {u"ProjectFolderFailed", u"cannot make the project folder: ##", {ReasonOf(E)}};
    return false;
  }
  // The project lies in the program's cache folder: a character there that
  // the parameter string cannot carry is said as the folder's.
  if (const char16_t C = ParamStrBreaker(Project)) {
    Reason = {u"CacheFolderBreaker",
              u"the program's cache folder \"##\" holds \"##\", which the encoder's parameters cannot carry: set "
              u"XDG_CACHE_HOME to a folder without it",
              {ShownFileName(ExtractFilePath(Project, false)), String(1, C)}};
    return false;
  }
  FProject = Project;
  try {
    Task->BuildKivFile(Project, Index);
    Params = Task->BuildTaskParams(Project, Index);
  } catch (const Exception& E) {
    Reason = {u"ProjectNotBuilt", u"cannot build the project: ##", {ReasonOf(E)}};
    return false;
  }
  if (!CheckTaskOutput(Task->GetOutput(Index), Reason)) return false;
  if (!CheckOutputIsNoSource(Task->GetOutput(Index), Task->Files, Reason)) return false;
  if (!OutputMarkerFolder.empty() && IsOutputMarkerHeld(OutputMarkerFolder, Task->GetOutput(Index))) {
    Reason = {u"OutputWrittenElsewhere", u"another process writes the output \"##\"", {Task->GetOutput(Index)}};
    return false;
  }
  return true;
}

bool TTaskRunner::TakeFreeOutput(TTaskData* Task, int32_t Index, TReasonText& Reason) {
  const String Output = Task->GetOutput(Index);
  // A name refused as it stands (a source's, say) is said by the checks that
  // follow; one the user chose to replace is replaced; one another live
  // encode writes is left to it (said below).
  if (TReasonText Refusal; !CheckTaskOutput(Output, Refusal) || !CheckOutputIsNoSource(Output, Task->Files, Refusal) ||
                      Task->ReplacesOutput(Index))
    return true;
  // A partial file an ended encode left (killed, its machine gone down)
  // takes nothing: its encode is taken over.
  if (!FileExists(Output) && !IsPartialOutputLive(Output)) return true;
  if (!OutputMarkerFolder.empty() && IsOutputMarkerHeld(OutputMarkerFolder, Output)) return true;
  TRef<TStringList> Held = MakeRef<TStringList>();
  QueuedTaskOutputs(FTaskFolder, Held.Get(), Task->TaskId);
  for (int32_t I = 0; I < Task->GetTasksCount(); ++I)
    if (I != Index) Held->Add(Task->GetOutput(I));
  const String Free = FreeSingleOutputName(Output, Held.Get());
  TReasonText Why;
  try {
    if (!Task->SetOutput(Index, Free)) Why = {u"TaskGone", u"the task is gone"};
  } catch (const Exception& E) {
    Why = ReasonOf(E);
  }
  if (!Why.empty()) {
    Reason = {u"OutputMadeSince",
              u"the output \"##\" was made after the task was queued, and the task cannot name ## instead: ##",
              {Output, Free, Why}};
    return false;
  }
  const TReasonText Instead(u"OutputTakenInstead", u"##: made after the task was queued; this encode writes ## instead",
                            {Output, Free});
  Log(Instead.English, Instead.Shown);
  return true;
}

namespace {

// Identity, size, times and a digest of sampled bytes of each source an
// encode reads. The change time is a hint only: it moves on a write in place
// whose size is kept and whose modification time is set back (no user call
// sets it), but also on a chmod, a chown, a new hard link (backup tools,
// "cp -al"), an extended attribute or "touch -a", none of which touch a
// byte. When it alone moved, the sampled bytes are read again and decide. A
// file put in the source's place is another inode.
struct TSourceStamp {
  String File;
  bool Read = false;
  dev_t Dev = 0;
  ino_t Ino = 0;
  off_t Size = 0;
  timespec Time{};
  timespec Changed{};
  mode_t Mode = 0;
  uid_t Uid = 0;
  gid_t Gid = 0;
  nlink_t Links = 0;
};

TSourceStamp StampOf(const String& File) {
  TSourceStamp S;
  S.File = File;
  struct stat St;
  if (stat(StringToSysPath(File).c_str(), &St) == 0) {
    S.Read = true;
    S.Dev = St.st_dev;
    S.Ino = St.st_ino;
    S.Size = St.st_size;
    S.Time = St.st_mtim;
    S.Changed = St.st_ctim;
    S.Mode = St.st_mode;
    S.Uid = St.st_uid;
    S.Gid = St.st_gid;
    S.Links = St.st_nlink;
  }
  return S;
}

// Blocks of the source's bytes that its digest reads: the whole file up to
// SampleBlocks blocks, else that many spread evenly from its start to its end.
constexpr size_t SampleBlock = 64 * 1024;
constexpr int32_t SampleBlocks = 16;

// MD5 of the sampled blocks of File (their offsets and bytes); false when
// the file cannot be read whole where sampled.
bool SampleDigest(const String& File, TMD5Hash& Digest) {
  const int Fd = open(StringToSysPath(File).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0) return false;
  struct stat St;
  bool Ok = fstat(Fd, &St) == 0 && S_ISREG(St.st_mode);
  TMD5Context Ctx;
  MD5Init(Ctx);
  std::vector<uint8_t> Block(SampleBlock);
  const uint64_t Size = Ok ? uint64_t(St.st_size) : 0;
  const bool Whole = Size <= uint64_t(SampleBlock) * SampleBlocks;
  const int32_t Count = Whole ? int32_t((Size + SampleBlock - 1) / SampleBlock) : SampleBlocks;
  for (int32_t I = 0; Ok && I < Count; ++I) {
    const uint64_t At = Whole ? uint64_t(I) * SampleBlock : (Size - SampleBlock) * uint64_t(I) / (SampleBlocks - 1);
    const size_t Want = size_t(std::min<uint64_t>(SampleBlock, Size - At));
    size_t Got = 0;
    while (Got < Want) {
      const ssize_t N = pread(Fd, Block.data() + Got, Want - Got, off_t(At + Got));
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) break;
      Got += size_t(N);
    }
    Ok = Got == Want;
    MD5Add(Ctx, &At, sizeof(At));
    MD5Add(Ctx, Block.data(), Got);
  }
  close(Fd);
  Digest = MD5Finish(Ctx);
  return Ok;
}

bool SameTime(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }

String OctalMode(mode_t Mode) {
  char Text[8];
  std::snprintf(Text, sizeof(Text), "%04o", unsigned(Mode & 07777));
  return UTF8ToWideString(Text);
}

// What moved on a source whose bytes stayed: its permissions, owner, link
// count, else its attributes or access time (the change time alone says
// nothing more).
String MetadataMoved(const TSourceStamp& Before, const TSourceStamp& Now) {
  String R;
  const auto Add = [&R](const String& What) { R += (R.empty() ? String() : String(u", ")) + What; };
  if ((Before.Mode & 07777) != (Now.Mode & 07777))
    Add(u"its permissions (" + OctalMode(Before.Mode) + u" to " + OctalMode(Now.Mode) + u")");
  if (Before.Uid != Now.Uid || Before.Gid != Now.Gid) Add(u"its owner");
  if (Before.Links != Now.Links)
    Add(u"its hard links (" + Int64ToStr(int64_t(Before.Links)) + u" to " + Int64ToStr(int64_t(Now.Links)) + u")");
  if (R.empty()) Add(u"its attributes or access time");
  return R;
}

// Why the source changed since Before was taken, or empty. A change of its
// metadata alone (its bytes the same as Digest says, Digest read when
// Before was) is no change: Kept then says what moved.
TReasonText SourceChange(const TSourceStamp& Before, bool HasDigest, const TMD5Hash& Digest, TReasonText& Kept) {
  const TSourceStamp Now = StampOf(Before.File);
  if (Before.Read && !Now.Read)
    return {u"SourceRemoved", u"the source \"##\" was removed while it was converted", {Before.File}};
  if (!Before.Read) return {};
  if (Now.Dev != Before.Dev || Now.Ino != Before.Ino)
    return {u"SourceReplaced", u"the source \"##\" was replaced by another file while it was converted", {Before.File}};
  if (Now.Size != Before.Size)
    return {u"SourceResized", u"the source \"##\" changed while it was converted (its size went from ## to ## bytes)",
            {Before.File, Int64ToStr(int64_t(Before.Size)), Int64ToStr(int64_t(Now.Size))}};
  const TReasonText Written(u"SourceWritten", u"the source \"##\" changed while it was converted (it was written to)",
                            {Before.File});
  if (!SameTime(Now.Time, Before.Time)) return Written;
  if (SameTime(Now.Changed, Before.Changed)) return {};
  TMD5Hash After;
  if (!HasDigest || !SampleDigest(Before.File, After) || After != Digest) return Written;
  Kept = {u"SourceMetadataChanged",
          u"the source \"##\" had ## changed while it was converted; its bytes are the same, so the output is kept",
          {Before.File, MetadataMoved(Before, Now)}};
  return {};
}

}  // namespace

bool TTaskRunner::EncodeFile(TTaskData* Task, int32_t Index, TReasonText& Reason) {
  String Params;
  // The sources as the encode starts to read them: one that changes meanwhile
  // (cut short, written over) leaves an output that shows neither.
  std::vector<TSourceStamp> Sources;
  std::vector<std::pair<bool, TMD5Hash>> Digests;
  for (int32_t I = 0; I < Task->GetFilesCount(); ++I)
    if (!Task->PresetMode || I == Index) {
      Sources.push_back(StampOf(Task->GetFiles(I)));
      TMD5Hash Digest{};
      const bool Read = SampleDigest(Task->GetFiles(I), Digest);
      Digests.emplace_back(Read, Digest);
    }
  if (!StartFile(Task, Index, Params, Reason)) return false;
  if (!AllocTaskEncoder) {
    Reason = {u"NoEncoderBuilt", u"this build has no encoder"};
    return false;
  }
  Encoder = TRef<TTaskEncoder>::Adopt(AllocTaskEncoder());
  if (!Encoder) {
    Reason = {u"NoEncoderMade", u"no encoder could be made"};
    return false;
  }
  ++EncodeCount;
  Encoder->OutputMarkerFolder = OutputMarkerFolder;
  Encoder->NoReplace = !Task->ReplacesOutput(Index);
  Encoder->OnOutput = OnEncoderOutput;
  try {
    TraceMark("encode starting");
    Encoder->Init(Params);
    while (!Encoder->WaitForStop(TaskProgressPeriodMs)) {
      OnConvertProgress();
      if (App) App->ProcessMessages();
    }
  } catch (const Exception& E) {
    Reason = {u"EncoderFailed", u"the encoder failed: ##", {ReasonOf(E)}};
    Encoder.Reset();
    return false;
  }
  // Once more, so speed and time cover the whole file.
  OnConvertProgress();
  bool Done = Encoder->Succeeded();
  if (!Done) {
    Reason = Encoder->ErrorText();
    if (Reason.empty()) Reason = {u"EncodeStopped", u"the encode stopped"};
  }
  // A file put at the output's name while this one was encoded kept its
  // place; this output took the next free name, which the task names now.
  if (const String Written = Encoder->WrittenOutput(); Done && !Written.empty()) {
    const String Asked = Task->GetOutput(Index);
    if (Written != Asked) {
      TReasonText Why;
      try {
        if (!Task->SetOutput(Index, Written)) Why = {u"TaskGone", u"the task is gone"};
      } catch (const Exception& E) {
        Why = ReasonOf(E);
      }
      TReasonText Moved(u"OutputWrittenInstead",
                        u"##: another file was put there while this encode ran; this output is written as ## instead",
                        {Asked, Written});
      if (!Why.empty()) Moved.Append({u"OutputNotSaved", u"the task still names ##: ##", {Asked, Why}});
      Log(Moved.English, Moved.Shown);
    }
  }
  Encoder.Reset();
  for (size_t S = 0; S < Sources.size(); ++S) {
    const TSourceStamp& Source = Sources[S];
    if (!Done) break;
    TReasonText Kept;
    TReasonText Change = SourceChange(Source, Digests[S].first, Digests[S].second, Kept);
    if (!Kept.empty()) {
      Log(Kept.English, Kept.Shown);
      LogOut(Kept.English);
    }
    if (!Change.empty()) {
      // The output shows a source that no longer is: it goes.
      const String Output = Task->GetOutput(Index);
      if (FileExists(Output) && unlink(StringToSysPath(Output).c_str()) == 0)
        Change.Append({u"OutputRemoved", u"its output was removed"});
      Reason = Change;
      Done = false;
    }
  }
  return Done;
}

void TTaskRunner::OnConvertProgress() {
  if (!Encoder) return;
  TTaskListItem* Item = List->FindItem(ActiveTaskId);
  if (!Item) return;
  Item->SetCurrentProgress(Encoder->GetTotalProgress());
  Item->Task->SetFileFigures(Encoder->FPSProgress(), Encoder->ElapsedTime());
  if (OnProgress) OnProgress(this);
}
