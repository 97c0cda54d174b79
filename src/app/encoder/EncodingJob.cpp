#include "app/encoder/EncodingJob.h"

#include <sys/stat.h>

#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/core/EncoderSettings.h"
#include "app/core/MarkerFile.h"
#include "app/encoder/HTML5Page.h"
#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/Exception.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/TempFolders.h"
#include "files/virtual/PathModifiers.h"
#include "ini/IniFile.h"
#include "project/convert/OpenKivProject.h"
#include "project/model/ProjectFiles.h"
#include "project/model/RenderQueries.h"
#include "media/encode/KivEncoder.h"

String FormatEncodeTime(int64_t Ms) {
  if (Ms < 0) Ms = 0;
  const int64_t Seconds = Ms / 1000, Minutes = Seconds / 60, Hours = Minutes / 60;
  auto Part = [](int64_t V) {
    String S = IntToStr(int32_t(V));
    return V < 10 ? u"0" + S : S;
  };
  return Part(Hours) + u":" + Part(Minutes % 60) + u":" + Part(Seconds % 60);
}

int32_t EncodeRemainingTime(double P, int32_t Elapsed) {
  if (P <= 0.000001) return 0;
  return int32_t(std::nearbyint((100 - P) * Elapsed / P));
}

double EncodeSpeed(double P, int32_t Duration, int32_t Num, int32_t Den, int32_t Elapsed) {
  if (Den == 0 || Elapsed == 0) return 0;
  const long double Rate = static_cast<long double>(Num) / Den;
  return double(static_cast<long double>(Duration) * Rate * P * 0.01L / Elapsed);
}

String FormatEncodeSpeed(double Speed) { return FloatToStr(std::nearbyint(Speed * 100) / 100, 2); }

TKivEncodeParams TKivEncodingJob::MakeParams() const {
  const TEncoderJobSettings& S = FSettings;
  TKivEncodeParams P;
  P.ProjectFile = S.ProjectFile;
  P.OutputFile = S.OutputFile;
  P.NoReplace = NoReplace;
  P.VideoCodec = S.VideoCodec;
  P.AudioCodec = S.AudioCodec;
  P.VideoCmdLine = S.VideoOptions;
  P.QualityPrefix = S.QualityPrefix;
  P.FrameSize = TSize{S.Width, S.Height};
  P.VideoBitRate = S.VideoRate;
  P.FrameRateNum = S.FrameRateNum;
  P.FrameRateDen = S.FrameRateDen;
  P.AudioBitRate = S.AudioRate;
  P.SampleRate = S.SampleRate;
  P.PreviewSeconds = S.PreviewLen;
  P.QualityMode = S.Flags & 64;
  P.Lossless = S.Flags & 32;
  P.Interlaced = S.Flags & 16;
  P.SwapFields = S.Flags & 8;
  P.MotionBlur = S.Flags & 4;
  P.FillFrame = S.Flags & 2;
  P.CorrectRGB = S.Flags & 1;
  P.FrameServer = false;
  return P;
}

void TKivEncodingJob::Stopped(bool CloseRequested) {
  if (OnEncodingStop) OnEncodingStop(CloseRequested);
}

void TKivEncodingJob::ReleaseEncoder() {
  if (!FEncoder) return;
  FEncoder->Stop();
  // The threads end on the abort; the producer is released here, on the
  // main thread, where its renderer was made.
  FEncoder->WaitCloseActivity();
  FEncoder->CloseProducer();
  TRefObject::Free(std::exchange(FEncoder, nullptr));
  ReleaseOutputMarker(FOutputMarker);
}

bool TKivEncodingJob::ClaimOutput() {
  ReleaseOutputMarker(FOutputMarker);
  if (OutputMarkerFolder.empty()) return true;
  try {
    FOutputMarker = TakeOutputMarker(OutputMarkerFolder, FSettings.OutputFile);
    return true;
  } catch (const Exception& E) {
    FError = IsOutputMarkerHeld(OutputMarkerFolder, FSettings.OutputFile)
                 ? u"another process writes " + FSettings.OutputFile
                 : u"cannot mark the output " + FSettings.OutputFile + u" as written: " + E.Message();
    return false;
  }
}

namespace {

// Keys under which a project remembers the files it writes (its video
// outputs, its stand-alone shows): never read when it is played.
constexpr const char16_t* OutputNameKeys[] = {u"opt_vidmp4fn",   u"opt_vidavifn", u"opt_vidmobilefn", u"opt_exefn",
                                              u"opt_exezipfn", u"opt_scrfn",    u"opt_macfolder"};

bool IsOutputNameKey(const String& Key) {
  for (const char16_t* K : OutputNameKeys)
    if (CompareFold(Key, K)) return true;
  return false;
}

}  // namespace

TDynStringArray ProjectInputFiles(const String& Project) {
  TDynStringArray Names;
  // A project past the size bound is never opened, by the renderer either.
  struct stat St;
  if (stat(StringToSysPath(Project).c_str(), &St) != 0 || !S_ISREG(St.st_mode) || St.st_size > MaxProjectFileSize)
    return Names;
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromFile(Project)) return Names;
  const String Folder = ExtractFilePath(Project, true);
  const String Recorded = RecordedProjectFolder(Ini.Get());
  std::unordered_set<String> Seen, Looked;
  auto Add = [&](const String& Name) {
    if (!Name.empty() && Seen.insert(Name).second) Names.push_back(Name);
  };
  // Every value of the project that names a file, whichever key and format
  // version holds it (its path variables expanded, a "|" part cut): as
  // written (a relative name taken from the project's folder) and where the
  // renderer and the converter find it (FindProjectFile: beside the project,
  // below it as below the folder it recorded, letter case aside), whatever
  // its length and whether it has an extension or not.
  std::vector<TIniList*> Lists{Ini.Get()};
  while (!Lists.empty()) {
    TIniList* L = Lists.back();
    Lists.pop_back();
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      TIniItem* Item = L->GetItem(I);
      if (!Item) continue;
      if (Item->IsA(ic_List)) {
        Lists.push_back(static_cast<TIniList*>(Item));
        continue;
      }
      if (IsOutputNameKey(Item->GetName())) continue;
      const String Value = Item->GetValue();
      if (Value.empty()) continue;
      const String Name = FilePathModifier(CutAtBar(Value));
      if (Name.empty() || !Looked.insert(Name).second) continue;
      Add(Name[0] == u'/' ? Name : Folder + Name);
      Add(FindProjectFile(Name, Project, Recorded));
    }
  }
  return Names;
}

String OutputReplacesInput(const TDynStringArray& Projects, const std::vector<TDynStringArray>& Inputs,
                           const String& Output) {
  struct stat Out;
  // An output that does not exist yet replaces nothing.
  if (Output.empty() || stat(StringToSysPath(Output).c_str(), &Out) != 0) return String();
  auto Same = [&](const String& Name) {
    struct stat St;
    return !Name.empty() && stat(StringToSysPath(Name).c_str(), &St) == 0 && St.st_dev == Out.st_dev &&
           St.st_ino == Out.st_ino;
  };
  for (const String& Project : Projects)
    if (Same(Project)) return u"the output \"" + Output + u"\" is the project \"" + Project + u"\" itself";
  for (size_t P = 0; P < Projects.size() && P < Inputs.size(); ++P)
    for (const String& Name : Inputs[P])
      if (Same(Name))
        return u"the output \"" + Output + u"\" is \"" + Name + u"\", which the project \"" + Projects[P] +
               u"\" uses";
  return String();
}

String OutputReplacesInput(const String& Project, const String& Output) {
  return OutputReplacesInput(TDynStringArray{Project}, {ProjectInputFiles(Project)}, Output);
}

String OutputMovedText(const String& Asked, const String& Written) {
  return Asked + u": another file was put there while this encode ran; this output is written as " + Written +
         u" instead";
}

bool TKivEncodingJob::StartFile() {
  ReleaseEncoder();
  // No project of the job, nor anything one of them plays, is written over:
  // a later project of a "?"-list would read what an earlier output wrote.
  // What the projects read is looked for once an output exists.
  if (struct stat Out; FProjectInputs.size() != FProjects.size() &&
                       stat(StringToSysPath(FSettings.OutputFile).c_str(), &Out) == 0) {
    FProjectInputs.clear();
    for (const String& Project : FProjects) FProjectInputs.push_back(ProjectInputFiles(Project));
  }
  if (const String Refusal = OutputReplacesInput(FProjects, FProjectInputs, FSettings.OutputFile);
      !Refusal.empty()) {
    FError = Refusal;
    if (Log) Log->Str(FError);
    FAllSucceeded = false;
    Stopped(false);
    return false;
  }
  // The output of another live encode is never touched (not even its
  // partial file).
  if (ClaimOutput()) {
    FEncoder = AllocEncoder ? AllocEncoder() : new TKivEncoder;
    if (FEncoder && OnFileClosed) FEncoder->OnFileClosed = OnFileClosed;
    if (FEncoder && FEncoder->Encode(MakeParams())) return true;
    // The encoder's own reason: the project, the encoder or the output.
    const String Reason = FEncoder ? FEncoder->GetError() : String();
    FError = Reason.empty() ? u"Cannot create the file: " + FSettings.OutputFile : Reason;
  }
  if (Log) Log->Str(FError);
  FAllSucceeded = false;
  Stopped(false);
  return false;
}

bool TKivEncodingJob::Init(const String& Params) {
  ReadEncoderParams(Params, FSettings);
  // A malformed field fails the job before anything starts, naming itself.
  if (const String Fault = EncoderParamsFault(Params); !Fault.empty()) {
    FError = Fault;
    if (Log) Log->Str(FError);
    FAllSucceeded = false;
    Stopped(false);
    return false;
  }
  // "auto" takes the rate of the project's first video: one that has none
  // readable cannot be encoded at it.
  if (FSettings.FrameRateNum <= 0 || FSettings.FrameRateDen <= 0) {
    FError = u"encoder parameter fields 14 and 15 (frame rate) give no valid rate: " + IntToStr(FSettings.FrameRateNum) +
             u"/" + IntToStr(FSettings.FrameRateDen) + u" (\"auto\" takes the project's first video's)";
    if (Log) Log->Str(FError);
    FAllSucceeded = false;
    Stopped(false);
    return false;
  }
  FProjects = SplitParamList(FSettings.ProjectFile);
  FOutputs = SplitParamList(FSettings.OutputFile);
  FProjectInputs.clear();
  FSettings.ProjectFile = FProjects.empty() ? String() : FProjects[0];
  FSettings.OutputFile = FOutputs.empty() ? String() : FOutputs[0];
  FCurrentFile = 0;
  // A preview writes into a folder of its own: the folder of its outputs
  // when they all share one.
  FPreviewFolder.clear();
  if (PreviewMode() && !FOutputs.empty()) {
    const String Folder = ExtractFilePath(FOutputs.front(), true);
    bool Shared = !Folder.empty();
    for (const String& F : FOutputs) Shared = Shared && ExtractFilePath(F, true) == Folder;
    if (Shared) FPreviewFolder = Folder;
  }
  return StartFile();
}

void TKivEncodingJob::Finish() {
  FFinished = true;
  FSucceeded = FAllSucceeded && !FCancelled;
  // Only a complete HTML5 output gets its page; a cancelled or failed job
  // writes none.
  const String PageOutput = FOutputs.empty() ? CurrentOutput() : FOutputs.front();
  if (FSucceeded && FSettings.OutputType == vot_Html && FileExists(PageOutput)) {
    TRef<THTML5Page> Page = MakeRef<THTML5Page>(FSettings, PageOutput);
    if (Page->Create(HTML5Template.empty() ? HTML5TemplateFile() : HTML5Template)) FHTML5PageFile = Page->PageFile();
    FHTML5Snippet = Page->Snippet();
  }
  Stopped(false);
}

void TKivEncodingJob::Update() {
  if (FFinished || !FEncoder || !FEncoder->GetFileClosed()) return;
  FEncoder->Stop();
  FEncoder->CloseProducer();
  // A stopped or failed file is never reported finished.
  if (!FEncoder->GetFinished() || FEncoder->GetFailed()) {
    FAllSucceeded = false;
    if (FError.empty() && FEncoder->GetFailed()) FError = FSettings.OutputFile + u": " + FEncoder->GetError();
  } else if (const String Written = FEncoder->GetOutputFile(); Written != FSettings.OutputFile) {
    // Another file took the output's name while this one was encoded (an
    // encode of another data folder, another clip of the same name): it
    // stays, and this output went to the next free name.
    const String Asked = std::exchange(FSettings.OutputFile, Written);
    if (FCurrentFile >= 0 && FCurrentFile < int32_t(FOutputs.size())) FOutputs[size_t(FCurrentFile)] = Written;
    LogOut(OutputMovedText(Asked, Written));
    if (OnOutputMoved) OnOutputMoved(Asked, Written);
  }
  ++FCurrentFile;
  if (!FCancelled && FCurrentFile < FileCount() && FCurrentFile < int32_t(FOutputs.size())) {
    FSettings.ProjectFile = FProjects[size_t(FCurrentFile)];
    FSettings.OutputFile = FOutputs[size_t(FCurrentFile)];
    if (!StartFile()) {
      FFinished = true;
      FSucceeded = false;
    }
    return;
  }
  Finish();
}

void TKivEncodingJob::Cancel() {
  FCancelled = true;
  if (FEncoder) FEncoder->Stop();
}

double TKivEncodingJob::FPSProgress() {
  if (!FEncoder || FSettings.FrameRateDen == 0) return 0;
  return EncodeSpeed(FEncoder->GetTotalProgress(), FEncoder->GetDuration(), FSettings.FrameRateNum,
                     FSettings.FrameRateDen, FEncoder->GetElapsedTime());
}

int32_t TKivEncodingJob::ElapsedTime() { return FEncoder ? FEncoder->GetElapsedTime() : 0; }

double TKivEncodingJob::FileProgress() { return FEncoder ? FEncoder->GetTotalProgress() : 0; }

double TKivEncodingJob::TotalProgress() {
  const int32_t Count = FileCount() > 0 ? FileCount() : 1;
  const int32_t Done = FFinished ? Count : FCurrentFile;
  return FFinished ? 100 : (Done * 100 + FileProgress()) / Count;
}

int32_t TKivEncodingJob::RemainingTime() { return EncodeRemainingTime(FileProgress(), ElapsedTime()); }

void TKivEncodingJob::Dispose() {
  ReleaseEncoder();
  // Only the folder made for the preview goes: the temporary folders
  // register knows it by name as one this process handed out, so an output
  // that merely lies in a temporary folder (the user's downloads, say) is
  // never touched, nor is a project the caller wrote.
  if (!FPreviewFolder.empty()) {
    try {
      (void)ReleaseTempDir(FPreviewFolder);
    } catch (const Exception&) {
    }
  }
  TRefObject::Dispose();
}
