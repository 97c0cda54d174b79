#include "app/tasks/TaskRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TaskTestTools.h"
#include "TestPaths.h"
#include "app/core/AppFolders.h"
#include "app/core/MarkerFile.h"
#include "app/core/ProgramData.h"
#include "app/tasks/EncoderProgData.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/tasks/ConverterCore.h"
#include "app/tasks/ProcessTaskEncoder.h"
#include "base/ProcessStart.h"
#include "app/tasks/TaskData.h"
#include "app/tasks/TaskList.h"
#include "base/Exception.h"
#include "base/Localization.h"
#include "files/FileStream.h"
#include "files/PartialFile.h"
#include "files/FileUtils.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"
#include "slideshow/effects/EffectStores.h"

namespace {

TEST(TaskTimeText, FormatsMinutesSecondsAndHours) {
  const std::pair<int64_t, const char*> Cases[] = {
      {83456, "01:23.456"}, {3723004, "1:02:03.004"}, {3600000, "1:00:00.000"}, {59999, "00:59.999"},
      {0, "00:00.000"},     {-5, "00:00.000"},        {36000000 + 61001, "10:01:01.001"}};
  for (const auto& [Ms, Text] : Cases) EXPECT_EQ(S(TaskTimeText(Ms)), Text) << Ms;
}

// What the fake encodes do, one entry per encode in order.
struct TFakeResult {
  bool Succeed = true;
  int Polls = 2;  // progress relays before the end
  bool FailToStart = false;
};

struct TFakeLog {
  std::deque<TFakeResult> Results;
  std::function<void()> During;  // done once, at the next encode's first relay
  std::vector<std::string> Params;
};
TFakeLog* FakeLog = nullptr;

class TFakeEncoder : public TTaskEncoder {
public:
  void Init(const String& ParamStr) override {
    FakeLog->Params.push_back(S(ParamStr));
    if (!FakeLog->Results.empty()) {
      R = FakeLog->Results.front();
      FakeLog->Results.pop_front();
    }
    if (R.FailToStart) throw TCommonException(u"no device");
  }
  bool WaitForStop(int32_t TimeoutMs) override {
    EXPECT_EQ(TimeoutMs, 400);
    if (Polled >= R.Polls) return true;
    if (Polled == 0 && FakeLog->During) std::exchange(FakeLog->During, nullptr)();
    ++Polled;
    return false;
  }
  int32_t GetTotalProgress() override { return Polled * 100 / (R.Polls + 1); }
  double FPSProgress() override { return 10.0 * (Polled + 1) + 0.456; }
  int32_t ElapsedTime() override { return 1000 * (Polled + 1); }
  bool Succeeded() override { return R.Succeed; }
  String ErrorText() override { return R.Succeed ? String() : String(u"the muxer failed"); }

  TFakeResult R;
  int Polled = 0;
};

TTaskEncoder* AllocFake() { return new TFakeEncoder; }

std::string RunnerTaskId(char C) { return "{" + std::string(8, C) + "-0000-0000-0000-000000000000}"; }

class TaskRunnerRun : public testing::Test {
protected:
  TaskRunnerRun() {
    ResourcesDirOverride = U(std::string(TestDataDir()) + "/../../resources");
    FakeLog = &Log;
    AllocTaskEncoder = &AllocFake;
    for (const char* N : {"a", "b", "c"}) {
      WriteText(Src(N), "clip");
      Clips.Add(Src(N), 320, 240, 2000);
    }
  }
  ~TaskRunnerRun() override {
    AllocTaskEncoder = nullptr;
    FakeLog = nullptr;
    ResourcesDirOverride.clear();
  }
  std::string Src(const std::string& N) const { return F.Tmp.SysPath() + "/v/" + N + ".mp4"; }
  std::string Out(const std::string& N) const { return F.Tmp.SysPath() + "/v/" + N + ".converted.mp4"; }
  // A mode-1 task over the named sources, written at age Age.
  void Write(char Id, std::initializer_list<std::string> Sources, int Age) {
    std::vector<std::string> Lines{"PresetName=Main", "PresetMode=1",
                                   "Params=/t/src.kiv|0|/o/|||||||1920|1080|aac|libx264|241|auto|auto|128|44100|0|"
                                   "67|-crf|-preset medium|[1920x1080, Normal]"};
    int N = 0;
    for (const std::string& Source : Sources) {
      ++N;
      Lines.push_back("item" + std::to_string(N) + "=" + Source);
      Lines.push_back("output" + std::to_string(N) + "=" + F.Tmp.SysPath() + "/v/" +
                      std::filesystem::path(Source).stem().string() + ".converted.mp4");
    }
    std::string T = "\xEF\xBB\xBF";
    for (const auto& L : Lines) T += L + "\r\n";
    F.Write(RunnerTaskId(Id), T);
    F.Touch(RunnerTaskId(Id), Age);
  }
  TTaskState State(char Id, int File) const {
    return MakeRef<TTaskData>(F.RootU(), U(RunnerTaskId(Id)))->GetTaskState(File);
  }
  TRef<TTaskRunner> Runner() {
    TRef<TTaskRunner> R = MakeRef<TTaskRunner>(F.RootU());
    R->OnLog = [this](const String& L) { Lines.push_back(S(L)); };
    return R;
  }
  // Runs task Id over one new source that Change alters while its encode
  // writes the output ("made"); the run's lines are in Lines.
  struct TChangedRun {
    TRef<TTaskRunner> R;
    std::string Source, Output;
  };
  TChangedRun RunChangedDuringEncode(char Id, const std::function<void(const std::string&)>& Change,
                                     mode_t Mode = 0) {
    TChangedRun Run{nullptr, Src(std::string(1, Id)), Out(std::string(1, Id))};
    WriteText(Run.Source, "clip");
    if (Mode != 0) chmod(Run.Source.c_str(), Mode);
    Clips.Add(Run.Source, 320, 240, 2000);
    Write(Id, {Run.Source}, 0);
    Log.During = [&] {
      WriteText(Run.Output, "made");
      Change(Run.Source);
    };
    Lines.clear();
    Run.R = Runner();
    Run.R->Run();
    Log.During = nullptr;
    return Run;
  }

  TTaskFolder F;
  TFakeClips Clips;
  TFakeLog Log;
  std::vector<std::string> Lines;
};

TEST_F(TaskRunnerRun, EncodesEveryQueuedFileAndRecordsTheTasksFigures) {
  Write('a', {Src("a"), Src("b")}, 0);
  // a: 3 s at 30.456 fps, b: 1 s at 10.456 fps.
  Log.Results = {{true, 2}, {true, 0}};
  TRef<TTaskRunner> R = Runner();
  int Relays = 0;
  R->OnProgress = [&](TTaskRunner*) { ++Relays; };
  R->Run();
  EXPECT_EQ(R->EncodeCount, 2);
  // The polls and the relay at the end, per encode.
  EXPECT_EQ(Relays, 3 + 1);
  EXPECT_EQ(State('a', 0), tsFinished);
  EXPECT_EQ(State('a', 1), tsFinished);
  // The task's figures are the whole task's: the times added up, the speed
  // its frames (91.368 + 10.456) over that time; each file's line keeps its
  // own.
  TRef<TTaskData> T = MakeRef<TTaskData>(F.RootU(), U(RunnerTaskId('a')));
  EXPECT_DOUBLE_EQ(T->FPS, 25.46);
  EXPECT_EQ(T->TimeElapsed, 4000);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0], Out("a") + ": finished (30.46 fps, 00:03.000)");
  EXPECT_EQ(Lines[1], Out("b") + ": finished (10.46 fps, 00:01.000)");
  // Each encode gets its own project and output, at the project's size.
  ASSERT_EQ(Log.Params.size(), 2u);
  EXPECT_NE(Log.Params[1].find("/b.kiv|0|" + Out("b") + "|||||||320|240|"), std::string::npos) << Log.Params[1];
  EXPECT_NE(Log.Params[1].find("|[320x240, Normal]"), std::string::npos);
  // The projects are gone afterwards.
  EXPECT_FALSE(std::filesystem::exists(Log.Params[1].substr(0, Log.Params[1].find('|'))));
}

// A task taken up again after its first file was finished adds the rest to
// the figures it holds; one run from its start again counts only that run.
TEST_F(TaskRunnerRun, ATaskTakenUpAgainAddsToItsFigures) {
  const std::string Id = RunnerTaskId('a');
  Write('a', {Src("a"), Src("b")}, 0);
  {
    TRef<TTaskData> Before = MakeRef<TTaskData>(F.RootU(), U(Id));
    Before->FPS = 20;
    Before->TimeElapsed = 2000;
    ASSERT_TRUE(Before->SetTaskState(0, tsFinished));
  }
  Log.Results = {{true, 0}};  // b: 1 s at 10.456 fps
  Runner()->Run();
  TRef<TTaskData> T = MakeRef<TTaskData>(F.RootU(), U(Id));
  ASSERT_EQ(T->GetTotalTaskState(), tsFinished);
  EXPECT_EQ(T->TimeElapsed, 3000);
  EXPECT_DOUBLE_EQ(T->FPS, 16.82);  // (40 + 10.456) frames in 3 s
  // In memory, as the window shows them while a file runs.
  T->StartFileFigures(1);
  T->SetFileFigures(40, 500);
  EXPECT_EQ(T->TimeElapsed, 3500);
  EXPECT_NEAR(T->FPS, (16.82 * 3 + 20) / 3.5, 1e-9);
  EXPECT_EQ(T->FileTimeElapsed, 500);
  EXPECT_DOUBLE_EQ(T->FileFPS, 40);
  // From the first file on, nothing earlier counts.
  T->StartFileFigures(0);
  T->SetFileFigures(12, 1500);
  EXPECT_EQ(T->TimeElapsed, 1500);
  EXPECT_DOUBLE_EQ(T->FPS, 12);
}

TEST_F(TaskRunnerRun, TheEndOfAFileKeepsWhatTheTaskFileHeldBesideItsOwnKeys) {
  // As the converter wrote it, with keys and a section no version of the
  // task list knows.
  const std::string Id = RunnerTaskId('a');
  const std::string Params = "Params=/t/src.kiv|0|/o/|||||||1920|1080|aac|libx264|241|auto|auto|128|44100|0|67";
  F.Write(Id, IniText({"GUID=" + Id, "PresetName=Main", "PresetMode=1", "GlobalAspect=Auto", "item1=" + Src("a"),
                       Params, "output1=" + Out("a"), "time0=17", "time1=1500", "Extra=kept", "", "[file1]",
                       "Mute=1", "", "[Notes]", "Line=1"}));
  TRef<TTaskRunner> R = Runner();
  R->Run();
  ASSERT_EQ(R->EncodeCount, 1);
  EXPECT_EQ(ReadText(F.TaskFile(Id)),
            IniText({"GUID=" + Id, "PresetName=Main", "PresetMode=1", "GlobalAspect=Auto", "item1=" + Src("a"),
                     Params, "output1=" + Out("a"), "time0=17", "time1=1500", "Extra=kept", "FPS=30.46",
                     "TimeElapsed=3000", "", "[file1]", "Mute=1", "State=1", "", "[Notes]", "Line=1"}));
}

TEST_F(TaskRunnerRun, AFailedEncodeSkipsItsFileAndTheOthersAreConverted) {
  Write('a', {Src("a"), Src("b"), Src("c")}, 0);
  Write('b', {Src("c")}, 10);
  Log.Results = {{true, 1}, {false, 1}, {true, 1}, {true, 0}};
  TRef<TTaskRunner> R = Runner();
  R->Run();
  EXPECT_EQ(State('a', 0), tsFinished);
  EXPECT_EQ(State('a', 1), tsSkip);
  EXPECT_EQ(State('a', 2), tsFinished);
  EXPECT_EQ(State('b', 0), tsFinished);
  EXPECT_EQ(R->EncodeCount, 4);
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(Lines[1], Out("b") + ": skipped: the muxer failed");
  EXPECT_EQ(Lines[2].rfind(Out("c") + ": finished", 0), 0u) << Lines[2];
  EXPECT_EQ(R->SkipCount, 1);
  // The skipped task is not taken up again.
  R->Run();
  EXPECT_EQ(R->EncodeCount, 4);
}

// The shipped language files.
TRef<TIniFile> RunnerLanguageFile(const char* Name) {
  auto File = MakeRef<TIniFile>();
  EXPECT_TRUE(File->LoadFromFile(U(std::string(TestDataDir()) + "/../../resources/" + Name)));
  return File;
}

// The shipped German language file as the program's translator, while set;
// the reasons asked for, with their English, are kept.
TIniFile* RunnerGermanFile = nullptr;
std::vector<std::pair<String, String>> RunnerReasonsAsked;
String RunnerGerman(const String& Section, const String& Id, const String& Default) {
  if (Section == u"Reasons") RunnerReasonsAsked.emplace_back(Id, Default);
  return RunnerGermanFile ? RunnerGermanFile->ReadString(Section, Id, Default) : Default;
}

// In German the lines the window shows say "fertig" and "übersprungen", and
// the runner's own reasons after them are German too (an encoder's report
// stays as it came); the log's lines stay as they were, in English.
TEST_F(TaskRunnerRun, TheShownResultLinesSpeakTheLanguageAndTheLogKeepsEnglish) {
  Write('a', {Src("a"), Src("b")}, 0);
  const std::string Missing = F.Tmp.SysPath() + "/v/missing.mp4";
  Write('b', {Missing}, 10);
  Write('c', {Src("c")}, 20);
  std::filesystem::create_directories(Out("c"));
  Log.Results = {{true, 2}, {false, 1}};
  TRef<TTaskRunner> R = Runner();
  std::vector<std::string> Shown;
  R->OnShow = [&](const String& L) { Shown.push_back(S(L)); };
  TRef<TIniFile> German = RunnerLanguageFile("German.ini");
  RunnerGermanFile = German.Get();
  RunnerReasonsAsked.clear();
  const TTranslateProc Saved = Translate;
  Translate = &RunnerGerman;
  R->Run();
  Translate = Saved;
  RunnerGermanFile = nullptr;
  const std::string MissingOut = F.Tmp.SysPath() + "/v/missing.converted.mp4";
  EXPECT_EQ(Lines, (std::vector<std::string>{
                       Out("a") + ": finished (30.46 fps, 00:03.000)", Out("b") + ": skipped: the muxer failed",
                       MissingOut + ": skipped: cannot build the project: " + Missing + ": does not exist",
                       Out("c") + ": skipped: the output \"" + Out("c") + "\" is no plain file"}));
  EXPECT_EQ(Shown, (std::vector<std::string>{
                       Out("a") + ": fertig (30.46 B/s, 00:03.000)", Out("b") + ": \u00fcbersprungen: the muxer failed",
                       MissingOut + ": \u00fcbersprungen: das Projekt kann nicht erstellt werden: " + Missing +
                           ": existiert nicht",
                       Out("c") + ": \u00fcbersprungen: die Ausgabe \u201e" + Out("c") +
                           "\u201c ist keine gew\u00f6hnliche Datei"}));
  // What the log says is what the shipped English file says.
  TRef<TIniFile> English = RunnerLanguageFile("English.ini");
  ASSERT_FALSE(RunnerReasonsAsked.empty());
  for (const auto& [Id, Default] : RunnerReasonsAsked)
    EXPECT_EQ(S(English->ReadString(u"Reasons", Id, u"?")), S(Default)) << S(Id);
}

// The checks and notes say in English what the shipped English file says,
// and in German what the German file says.
TEST(TaskReasonTexts, TheEnglishIsTheShippedEnglishAndTheShownTheLanguages) {
  TRef<TIniFile> English = RunnerLanguageFile("English.ini");
  TRef<TIniFile> German = RunnerLanguageFile("German.ini");
  RunnerGermanFile = German.Get();
  RunnerReasonsAsked.clear();
  const TTranslateProc Saved = Translate;
  Translate = &RunnerGerman;
  std::vector<TReasonText> Said(9);
  EXPECT_FALSE(CheckTaskOutput(u"relative.mp4", Said[0]));
  EXPECT_FALSE(CheckTaskOutput(u"/tmp/a|b.mp4", Said[1]));
  EXPECT_FALSE(CheckTaskOutput(u"/no such folder here/a.mp4", Said[2]));
  EXPECT_FALSE(CheckTaskSourceName(u"/v/a\nb.mp4", Said[3]));
  EXPECT_FALSE(CheckTaskSourceName(u"/v|w/a.mp4", Said[4]));
  EXPECT_FALSE(CheckTaskPresetName(u"../x", u"/tmp", Said[5]));
  Said[6] = OutputNameTooLong(u"/tmp/" + String(300, u'a') + u".mp4");
  Said[7] = SoundPastPictures(1000, 1e7, 0).Note;
  Said[8] = SoundPastPictures(1000, 1e7, 1e6).Note;
  Translate = Saved;
  RunnerGermanFile = nullptr;
  ASSERT_EQ(RunnerReasonsAsked.size(), Said.size());
  for (size_t I = 0; I < Said.size(); ++I) {
    const auto& [Id, Default] = RunnerReasonsAsked[I];
    EXPECT_EQ(S(English->ReadString(u"Reasons", Id, u"?")), S(Default)) << S(Id);
    EXPECT_NE(Said[I].Shown, Said[I].English) << S(Id);
  }
  EXPECT_EQ(S(Said[0].English), "the output \"relative.mp4\" is no full file path");
  EXPECT_EQ(S(Said[0].Shown), "die Ausgabe \u201erelative.mp4\u201c ist kein vollst\u00e4ndiger Dateipfad");
  EXPECT_EQ(S(Said[7].English).rfind("the sound past the last picture is cut at ", 0), 0u) << S(Said[7].English);
  EXPECT_EQ(S(Said[8].English).rfind("the sound starts at ", 0), 0u) << S(Said[8].English);
}

// Every reason of the shipped English file has its German, with as many
// places for names and numbers.
TEST(TaskReasonTexts, EveryReasonHasItsGermanWithItsMarks) {
  TRef<TIniFile> English = RunnerLanguageFile("English.ini");
  TRef<TIniFile> German = RunnerLanguageFile("German.ini");
  auto Marks = [](const String& T) {
    int N = 0;
    for (size_t At = T.find(u"##"); At != String::npos; At = T.find(u"##", At + 2)) ++N;
    return N;
  };
  TIniSection* Reasons = English->FindSection(u"Reasons");
  ASSERT_NE(Reasons, nullptr);
  int32_t Seen = 0;
  for (int32_t I = 0; I < Reasons->GetCount(); ++I) {
    const TIniItem* Item = Reasons->GetItem(I);
    if (!Item->IsIdent()) continue;
    ++Seen;
    const String Id = Item->ID.ToString();
    const String En = English->ReadString(u"Reasons", Id, String());
    const String De = German->ReadString(u"Reasons", Id, u"?");
    EXPECT_NE(De, u"?") << S(Id);
    EXPECT_EQ(Marks(De), Marks(En)) << S(Id);
  }
  EXPECT_GT(Seen, 30);
}

TEST_F(TaskRunnerRun, UnbuildableFilesAreSkippedAndTheNextTaskRuns) {
  Write('a', {F.Tmp.SysPath() + "/v/missing.mp4"}, 0);
  Write('b', {Src("a")}, 10);
  // An output that is a folder.
  Write('c', {Src("b")}, 20);
  std::filesystem::create_directories(Out("b"));
  // An encoder that cannot start.
  Write('d', {Src("c")}, 30);
  Log.Results = {{true, 0}, {true, 0, true}};
  TRef<TTaskRunner> R = Runner();
  R->Run();
  EXPECT_EQ(State('a', 0), tsSkip);
  EXPECT_EQ(State('b', 0), tsFinished);
  EXPECT_EQ(State('c', 0), tsSkip);
  EXPECT_EQ(State('d', 0), tsSkip);
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_NE(Lines[0].find("missing.converted.mp4: skipped: cannot build the project"), std::string::npos) << Lines[0];
  EXPECT_NE(Lines[2].find(": skipped: the output"), std::string::npos) << Lines[2];
  EXPECT_EQ(Lines[3], Out("c") + ": skipped: the encoder failed: no device");
}

TEST_F(TaskRunnerRun, HostileOrUnreadableTaskFilesAreSkippedWithTheirReasons) {
  // A preset name reaching outside the preset folder, one that is no
  // installed preset, an empty TaskData and one that cannot be read.
  const std::string Evil = F.Tmp.SysPath() + "/evil";
  std::filesystem::create_directories(Evil);
  WriteText(Evil + "/Evil.kivjx", "not even a zip");
  for (const auto& [Id, Name] : {std::pair{'a', std::string("../../../../") + Evil.substr(1) + "/Evil"},
                                 std::pair{'b', std::string("Evil")}}) {
    F.Write(RunnerTaskId(Id), IniText({"PresetName=" + Name, "PresetMode=1", "item1=" + Src("a"), "output1=" + Out("a"),
                              "Params=p|0|/o/"}));
    F.Touch(RunnerTaskId(Id), Id == 'a' ? 0 : 10);
  }
  F.Write(RunnerTaskId('c'), "");
  F.Touch(RunnerTaskId('c'), 20);
  F.Write(RunnerTaskId('d'), "x");
  F.Touch(RunnerTaskId('d'), 30);
  std::filesystem::permissions(F.TaskFile(RunnerTaskId('d')), std::filesystem::perms::none);
  TRef<TTaskRunner> R = Runner();
  R->Run();
  std::filesystem::permissions(F.TaskFile(RunnerTaskId('d')), std::filesystem::perms::owner_all);
  EXPECT_EQ(R->EncodeCount, 0);
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(Lines[0], Out("a") + ": skipped: cannot build the project: the preset name \"../../../../" +
                          Evil.substr(1) + "/Evil\" is refused: it is no plain name");
  EXPECT_EQ(Lines[1], Out("a") + ": skipped: cannot build the project: the preset name \"Evil\" is refused: no such "
                                 "preset is installed");
  EXPECT_EQ(Lines[2], F.Root() + "/" + RunnerTaskId('c') + "/: skipped: its TaskData file names no source file");
  // (Root may read any file; then it is only empty of sources.)
  if (getuid() != 0) {
    EXPECT_EQ(Lines[3], F.Root() + "/" + RunnerTaskId('d') + "/: skipped: its TaskData file cannot be read");
  }
}

// A task file written by hand (or by an older writer) whose output is one of
// its sources, whose source name holds a control character, or whose source
// or output name holds a character the encoder parameters cannot carry ("|"
// separates their fields, "?" the files of a field) is skipped before any
// encode, the reason naming the real file; the source stays as it was.
TEST_F(TaskRunnerRun, AnOutputThatIsASourceOrANameWithAControlCharacterIsSkipped) {
  std::filesystem::create_directory_symlink(F.Tmp.SysPath() + "/v", F.Tmp.SysPath() + "/linked");
  for (const std::string Name : {"t\tb", "p|q", "w?x"}) {
    WriteText(Src(Name), "clip");
    Clips.Add(Src(Name), 320, 240, 2000);
  }
  const std::pair<std::string, std::string> Cases[] = {{Src("a"), Src("a")},
                                                       {Src("b"), F.Tmp.SysPath() + "/linked/b.mp4"},
                                                       {Src("t\tb"), Out("t")},
                                                       {Src("p|q"), Out("p")},
                                                       {Src("w?x"), Out("w")},
                                                       {Src("a"), Out("a|b")}};
  char Id = 'a';
  for (const auto& [Source, Output] : Cases) {
    F.Write(RunnerTaskId(Id), IniText({"PresetName=Main", "PresetMode=1", "item1=" + Source, "output1=" + Output,
                                       "Params=/t/src.kiv|0|/o/|||||||1920|1080|aac|libx264|241|auto|auto|128|44100|"
                                       "0|67|-crf|-preset medium|[1920x1080, Normal]"}));
    F.Touch(RunnerTaskId(Id), Id - 'a');
    ++Id;
  }
  TRef<TTaskRunner> R = Runner();
  R->Run();
  EXPECT_EQ(R->EncodeCount, 0);
  ASSERT_EQ(Lines.size(), 6u);
  EXPECT_EQ(Lines[0], Src("a") + ": skipped: the output \"" + Src("a") + "\" is the source \"" + Src("a") + "\" itself");
  EXPECT_NE(Lines[1].find("is the source \"" + Src("b") + "\" itself"), std::string::npos) << Lines[1];
  EXPECT_EQ(Lines[2], Out("t") + ": skipped: the name of \"" + F.Tmp.SysPath() +
                          "/v/t\\tb.mp4\" holds a control character (a line feed, a tab or the like): rename the "
                          "file to convert it");
  EXPECT_EQ(Lines[3], Out("p") + ": skipped: the name of \"" + Src("p|q") +
                          "\" holds \"|\", which the encoder's parameters cannot carry: rename the file to convert it");
  EXPECT_EQ(Lines[4], Out("w") + ": skipped: the name of \"" + Src("w?x") +
                          "\" holds \"?\", which the encoder's parameters cannot carry: rename the file to convert it");
  EXPECT_EQ(Lines[5], Out("a|b") + ": skipped: the output \"" + Out("a|b") +
                          "\" holds \"|\", which the encoder's parameters cannot carry");
  EXPECT_EQ(ReadText(Src("a")), "clip");
  EXPECT_EQ(ReadText(Src("b")), "clip");
}

// A source cut short, written over (even with its size and time kept) or
// replaced while it is converted leaves an output that shows neither: the file is skipped with that reason, and the
// output goes.
TEST_F(TaskRunnerRun, ASourceChangedDuringTheEncodeIsSkipped) {
  const struct {
    const char* Name;
    std::function<void(const std::string& Source)> Change;
    std::string Reason;
  } Cases[] = {
      {"cut short", [](const std::string& F) { std::filesystem::resize_file(F, 2); },
       "changed while it was converted (its size went from 4 to 2 bytes); its output was removed"},
      {"written over",
       [](const std::string& F) {
         std::filesystem::last_write_time(F, std::filesystem::last_write_time(F) + std::chrono::seconds(5));
       },
       "changed while it was converted (it was written to); its output was removed"},
      {"removed", [](const std::string& F) { std::filesystem::remove(F); }, "was removed while it was converted"},
      // Written in place with its size kept and its time set back: its
      // change time tells.
      {"rewritten with its time set back",
       [](const std::string& F) {
         const auto Was = std::filesystem::last_write_time(F);
         std::fstream(F, std::ios::in | std::ios::out | std::ios::binary) << "CLIP";
         std::filesystem::last_write_time(F, Was);
       },
       "changed while it was converted (it was written to); its output was removed"},
      // Another file of the same size and time put in its place.
      {"replaced",
       [](const std::string& F) {
         const auto Was = std::filesystem::last_write_time(F);
         WriteText(F + ".new", "CLIP");
         std::filesystem::last_write_time(F + ".new", Was);
         std::filesystem::rename(F + ".new", F);
       },
       "was replaced by another file while it was converted; its output was removed"},
  };
  char Id = 'a';
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto [R, Source, Output] = RunChangedDuringEncode(Id, C.Change);
    EXPECT_EQ(R->SkipCount, 1);
    EXPECT_EQ(State(Id, 0), tsSkip);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].rfind(Output + ": skipped: the source \"" + Source + "\" ", 0), 0u) << Lines[0];
    EXPECT_NE(Lines[0].find(C.Reason), std::string::npos) << Lines[0];
    EXPECT_FALSE(std::filesystem::exists(Output)) << Lines[0];
    ++Id;
  }
}

// A change of the source's metadata alone (its change time moved, not a
// byte) keeps the finished output: the file is finished and the line before
// says what moved.
TEST_F(TaskRunnerRun, ASourceWhoseMetadataAloneChangedKeepsItsOutput) {
  const struct {
    const char* Name;
    std::function<void(const std::string& Source)> Change;
    std::string Moved;
  } Cases[] = {
      {"chmod", [](const std::string& F) { chmod(F.c_str(), 0600); }, "its permissions (0644 to 0600)"},
      {"hard link", [](const std::string& F) { link(F.c_str(), (F + ".backup").c_str()); },
       "its hard links (1 to 2)"},
      {"touch -a",
       [](const std::string& F) {
         struct stat St;
         stat(F.c_str(), &St);
         const timespec Times[2] = {{St.st_atim.tv_sec + 7, 0}, {0, UTIME_OMIT}};
         utimensat(AT_FDCWD, F.c_str(), Times, 0);
       },
       "its attributes or access time"},
  };
  char Id = 'a';
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto [R, Source, Output] = RunChangedDuringEncode(Id, C.Change, 0644);
    EXPECT_EQ(R->SkipCount, 0);
    EXPECT_EQ(State(Id, 0), tsFinished);
    ASSERT_GE(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "the source \"" + Source + "\" had " + C.Moved +
                            " changed while it was converted; its bytes are the same, so the output is kept");
    EXPECT_EQ(ReadText(Output), "made");
    ++Id;
  }
}

// An output that exists though the task did not mark it for replacing was
// made after the task was queued: the encode writes the first free
// numbered name, the task keeps it, and the line says so. One the user chose
// to replace ("replace1=1") is replaced.
TEST_F(TaskRunnerRun, AnOutputMadeAfterQueueingGetsAFreeName) {
  Write('a', {Src("a")}, 0);
  WriteText(Out("a"), "victim");
  // A name a live encode writes is passed, one a killed encode left is not.
  String LiveName;
  TRef<TFileStream> Live = TRef<TFileStream>::Adopt(CreatePartialFile(U(F.Tmp.SysPath() + "/v/a.converted2.mp4"), LiveName));
  WriteText(F.Tmp.SysPath() + "/v/a.converted3.mp4.partial", "a killed encode's");
  TRef<TTaskRunner> R = Runner();
  R->Run();
  const std::string Free = F.Tmp.SysPath() + "/v/a.converted3.mp4";
  ASSERT_EQ(Log.Params.size(), 1u);
  EXPECT_NE(Log.Params[0].find("|" + Free + "|"), std::string::npos) << Log.Params[0];
  EXPECT_EQ(ReadText(Out("a")), "victim");
  ASSERT_GE(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], Out("a") + ": made after the task was queued; this encode writes " + Free + " instead");
  EXPECT_EQ(S(MakeRef<TTaskData>(F.RootU(), U(RunnerTaskId('a')))->GetOutput(0)), Free);
  // Marked for replacing: the name stands.
  F.Write(RunnerTaskId('b'), IniText({"PresetName=Main", "PresetMode=1", "item1=" + Src("b"), "output1=" + Out("b"),
                                      "replace1=1",
                                      "Params=/t/src.kiv|0|/o/|||||||1920|1080|aac|libx264|241|auto|auto|128|44100|"
                                      "0|67|-crf|-preset medium|[1920x1080, Normal]"}));
  WriteText(Out("b"), "chosen");
  R->Run();
  ASSERT_EQ(Log.Params.size(), 2u);
  EXPECT_NE(Log.Params[1].find("|" + Out("b") + "|"), std::string::npos) << Log.Params[1];
}

// The runner's project is named after its source, cut so that the INI
// save's temporary name stays within a file name's bytes.
TEST(TaskProjectName, LongNamesAreCutAtACharacter) {
  EXPECT_EQ(TaskProjectName(u"/v/clip.mp4"), u"clip.kiv");
  const String Long = TaskProjectName(U("/v/" + std::string(300, 'n') + ".mp4"));
  EXPECT_EQ(S(Long), std::string(160, 'n') + ".kiv");
  std::string Wide;
  while (Wide.size() < 300) Wide += "\xC3\xA9";
  const std::string Cut = S(TaskProjectName(U("/v/" + Wide + ".mp4")));
  EXPECT_EQ(Cut, Wide.substr(0, 160) + ".kiv");
}

TEST_F(TaskRunnerRun, WithoutAnEncoderFilesAreSkipped) {
  AllocTaskEncoder = nullptr;
  Write('a', {Src("a")}, 0);
  TRef<TTaskRunner> R = Runner();
  R->Run();
  EXPECT_EQ(State('a', 0), tsSkip);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], Out("a") + ": skipped: this build has no encoder");
}

TEST_F(TaskRunnerRun, AnOutputAnotherEncodeWritesIsLeftToIt) {
  Write('a', {Src("a"), Src("b")}, 0);
  WriteText(Out("a") + ".partial", "theirs");
  const String Markers = U(F.Tmp.SysPath() + "/Encodes");
  // The same output named through a link to its folder is the same output.
  std::filesystem::create_symlink(F.Tmp.SysPath() + "/v", F.Tmp.SysPath() + "/linked");
  TFileStream* Held = TakeOutputMarker(Markers, U(F.Tmp.SysPath() + "/linked/a.converted.mp4"));
  EXPECT_TRUE(IsOutputMarkerHeld(Markers, U(Out("a"))));
  EXPECT_FALSE(IsOutputMarkerHeld(Markers, U(Out("b"))));
  TRef<TTaskRunner> R = Runner();
  R->OutputMarkerFolder = Markers;
  R->Run();
  // The task's other file is converted all the same.
  EXPECT_EQ(R->EncodeCount, 1);
  EXPECT_EQ(State('a', 0), tsSkip);
  EXPECT_EQ(State('a', 1), tsFinished);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0], Out("a") + ": skipped: another process writes the output \"" + Out("a") + "\"");
  EXPECT_EQ(ReadText(Out("a") + ".partial"), "theirs");
  // Released, the marker is gone and the output free again.
  const std::string Marker = S(Held->GetFileName());
  ReleaseOutputMarker(Held);
  EXPECT_EQ(Held, nullptr);
  EXPECT_FALSE(std::filesystem::exists(Marker));
  EXPECT_FALSE(IsOutputMarkerHeld(Markers, U(Out("a"))));
}

TEST_F(TaskRunnerRun, ATaskBeingEditedWaits) {
  Write('a', {Src("a")}, 0);
  Write('b', {Src("b")}, 10);
  const String Marker = F.RootU() + u"/" + U(RunnerTaskId('a')) + u"/TaskEdit";
  {
    TRef<TFileStream> Held = MakeRef<TFileStream>();
    Held->OpenFile(Marker, am_ReadWrite, dm_DenyReadWrite, om_OpenAlways);
    TRef<TTaskRunner> R = Runner();
    R->Run();
    EXPECT_EQ(State('a', 0), tsQueue);
    EXPECT_EQ(State('b', 0), tsFinished);
    Held->CloseFile();
  }
  // A marker nobody holds is left over from an ended process.
  ASSERT_TRUE(FileExists(Marker));
  TRef<TTaskRunner> R = Runner();
  R->Run();
  EXPECT_EQ(State('a', 0), tsFinished);
}

TEST(TaskOutput, OnlyPlainFilesInExistingFolders) {
  TTempFolder T;
  WriteText(T.SysPath() + "/file.mp4", "x");
  std::filesystem::create_directories(T.SysPath() + "/dir.mp4");
  std::filesystem::create_symlink(T.SysPath() + "/file.mp4", T.SysPath() + "/link.mp4");
  const std::pair<std::string, bool> Cases[] = {
      {T.SysPath() + "/new.mp4", true},       {T.SysPath() + "/file.mp4", true},
      {T.SysPath() + "/dir.mp4", false},      {T.SysPath() + "/link.mp4", false},
      {"/dev/null", false},                   {"relative.mp4", false},
      {"", false},                            {T.SysPath() + "/none/new.mp4", false}};
  for (const auto& [Path, Ok] : Cases) {
    TReasonText Reason;
    EXPECT_EQ(CheckTaskOutput(U(Path), Reason), Ok) << Path;
    EXPECT_EQ(Reason.empty(), Ok) << Path;
  }
}

// The encoder as a process: this program with "-encoder" and the parameter
// string as one argument. A script stands in for the program here.
std::string EncoderScript;
String ScriptPath() { return U(EncoderScript); }

TEST(ProcessTaskEncoder, CompleteOnlyWithExitZeroAndAWrittenOutput) {
  TTempFolder T;
  TFakeClips Clips;
  EncoderScript = T.SysPath() + "/encoder.sh";
  WriteText(EncoderScript,
            "#!/bin/sh\n[ \"$1\" = -encoder ] || exit 9\nout=$(printf %s \"$2\" | cut -d'|' -f3)\n"
            "case \"$2\" in *fail*) echo 'encoding failed: disk full'; exit 3;; *none*) exit 0;;\n"
            "  *kill*) printf half > \"$out.partial\"; kill -9 $$;; esac\n"
            "echo 'progress 50.0%, elapsed 00:01.000, remaining 00:01.000, 12.50 FPS'\n"
            // The next line only once the parent has seen the first one.
            "while [ ! -e \"$out.seen\" ]; do sleep 0.05; done\nprintf data > \"$out\"\n");
  std::filesystem::permissions(EncoderScript, std::filesystem::perms::owner_all);
  auto Saved = SelfExecutable;
  SelfExecutable = &ScriptPath;
  struct TCase {
    std::string Params;
    bool Ok;
    const char* Error;
  };
  const std::string Out = T.SysPath() + "/o a\"b.mp4";
  const TCase Cases[] = {{"p.kiv|0|" + Out + "|x; rm -rf /", true, ""},
                         {"p.kiv|0|" + Out + "|fail", false, "the encoder process ended with exit code 3: disk full"},
                         // The old output is no proof of a new one.
                         {"p.kiv|0|" + Out + "|none", false, "the encoder wrote no output"},
                         // A killed encoder's partial file goes with it.
                         {"p.kiv|0|" + Out + "|kill", false, "the encoder process was killed by signal 9 (SIGKILL)"}};
  for (const TCase& C : Cases) {
    TRef<TTaskEncoder> E = TRef<TTaskEncoder>::Adopt(AllocProcessTaskEncoder());
    E->Init(U(C.Params));
    // The progress line arrives while the process still runs.
    int Waits = 0;
    while (!E->WaitForStop(400) && ++Waits < 100) {
      if (E->GetTotalProgress() == 50) {
        EXPECT_DOUBLE_EQ(E->FPSProgress(), 12.5);
        WriteText(Out + ".seen", "");
      }
    }
    EXPECT_TRUE(E->WaitForStop(400));
    EXPECT_EQ(E->Succeeded(), C.Ok) << C.Params;
    EXPECT_EQ(S(E->ErrorText()), C.Error);
    EXPECT_EQ(E->GetTotalProgress(), 100);
    EXPECT_GE(E->ElapsedTime(), 0);
  }
  EXPECT_EQ(ReadText(Out), "data");
  EXPECT_FALSE(std::filesystem::exists(Out + ".partial"));
  SelfExecutable = Saved;
}

TEST(ProcessTaskEncoder, ReadsTheEncodersProgressLines) {
  struct TCase {
    const char16_t* Line;
    bool Read;
    double Percent, FPS;
  } Cases[] = {
      {u"progress 12.5%, elapsed 00:01.000, remaining 00:07.000, 23.98 FPS", true, 12.5, 23.98},
      {u"progress 40.0% (file 2 of 3), elapsed 00:02.000, remaining 00:03.000, 7 FPS", true, 40, 7},
      {u"progress 3.0%, elapsed 00:01.000, remaining 00:07.000", true, 3, -1},
      {u"encoding /o/a.mp4", false, -1, -1},
      {u"progress x%", false, -1, -1},
  };
  for (const TCase& C : Cases) {
    double P = -1, F = -1;
    EXPECT_EQ(ReadEncoderProgressLine(C.Line, P, F), C.Read) << S(C.Line);
    EXPECT_DOUBLE_EQ(P, C.Percent) << S(C.Line);
    EXPECT_DOUBLE_EQ(F, C.FPS) << S(C.Line);
  }
}

// The engine code sees the program's own folders. (The program data lives
// for the process: the suite's set-up made it.)
TEST(EncoderProgData, AnswersWithTheProgramsFolders) {
  TRef<TProgDummy> P = TRef<TProgDummy>::Adopt(AllocEncoderProgData());
  EXPECT_EQ(S(P->BaseDir()), S(Prog()->AppSupportFolder));
  EXPECT_EQ(S(P->RootAppData_CurVer()), S(Prog()->DataFolder));
  EXPECT_EQ(S(P->KivRootResources()), S(Prog()->ResourcesFolder));
  TRef<TProgDummy> Plain = TRef<TProgDummy>::Adopt(AllocProgDummy());
  EXPECT_EQ(S(P->Prog_VersionWithZero()), S(Plain->Prog_VersionWithZero()));
  EXPECT_EQ(S(P->Prog_MinVersion()), S(Plain->Prog_MinVersion()));
}

// The path variables of a project about to be encoded lead to the program's
// folders: the user's store of styles and transitions (with the user's
// effect store) first, then the built-in one; a project's own resource
// folder comes before both.
TEST(EncoderProgData, RenderRootsLeadToTheUsersEffectStore) {
  TPathModifiersList Saved;
  ReadPathModifiersList(Saved);
  TRef<TProgDummy> P = TRef<TProgDummy>::Adopt(AllocEncoderProgData());
  P->InitPathModifiersForVideo(nullptr);
  const String Store = Prog()->AppSupportFolder + u"/Styles and Transitions/";
  ASSERT_NE(GetVirtFileSystem(1), nullptr);
  EXPECT_EQ(S(GetVirtFileSystem(0)->Root), S(Store));
  EXPECT_EQ(S(GetVirtFileSystem(1)->Root), S(Prog()->ResourcesFolder + u"/All/StylesAndTransitions/"));
  EXPECT_EQ(GetVirtFileSystem(2), nullptr);
  EXPECT_EQ(S(GetUserEffectFilename()), S(Store + u"Transitions/effectuser.ini"));
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->WriteString(u"Main", u"OverlapResourcePath", u"/r/own");
  P->InitPathModifiersForVideo(Ini.Get());
  ASSERT_NE(GetVirtFileSystem(2), nullptr);
  EXPECT_EQ(S(GetVirtFileSystem(0)->Root), "/r/own/");
  EXPECT_EQ(S(GetVirtFileSystem(1)->Root), S(Store));
  SetPathModifiersList(Saved);
  ClearVirtFileSystem();
}

}  // namespace
