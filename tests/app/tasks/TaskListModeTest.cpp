// The program itself in its task modes: source files named on the command
// line are queued and the task list works through them; "-TaskListMode"
// takes the tasks in list order. Runs the built program in a scratch data
// tree with a bounded wait.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../media/ffmpeg/TestClips.h"
#include "StateWait.h"
#include "ChildProcess.h"
#include "TaskTestTools.h"
#include "app/core/MarkerFile.h"
#include "app/tasks/TaskData.h"
#include "files/FileStream.h"

namespace {

class TaskListModeRun : public testing::Test {
protected:
  std::string DataFolder() const { return Tmp.SysPath() + "/data/videoconverter/Versions/1.0"; }
  std::string Tasks() const { return DataFolder() + "/TaksList"; }
  std::string Out() const { return Tmp.SysPath() + "/stdout.txt"; }
  std::string Err() const { return Tmp.SysPath() + "/stderr.txt"; }
  int Run(const std::vector<std::string>& Args) {
    return RunChild(VC_PROGRAM, Args,
                    EnvironmentWith({{"VC_HEADLESS", "1"},
                                           {"XDG_DATA_HOME", Tmp.SysPath() + "/data"},
                                     {"XDG_CACHE_HOME", Tmp.SysPath() + "/cache"}}),
                    Out(), Err(), 300000);
  }
  // The lines the runner printed for its encodes.
  std::vector<std::string> EncodeLines() const {
    std::vector<std::string> R;
    std::istringstream In(ReadText(Out()));
    for (std::string L; std::getline(In, L);)
      if (L.find(": finished (") != std::string::npos || L.find(": skipped: ") != std::string::npos) R.push_back(L);
    return R;
  }
  std::vector<std::string> TaskIds() const {
    std::vector<std::string> R;
    for (const auto& E : std::filesystem::directory_iterator(Tasks())) R.push_back(E.path().filename().string());
    return R;
  }

  TTempFolder Tmp;
  TTestClips Clips;
  // Tasks read here measure nothing (the program measured).
  TFakeClips NoProbe;
};

TEST_F(TaskListModeRun, NamedFilesAreQueuedAndEncoded) {
  const std::string Clip = Clips.Make("clip.mp4", TestSource("64x48", "25", "1") + " -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(Clip.empty());
  EXPECT_EQ(Run({Clip}), 0) << ReadText(Err());
  EXPECT_NE(ReadText(Out()).find("videoconverter: queued 1 file as task {"), std::string::npos) << ReadText(Out());
  const std::vector<std::string> Ids = TaskIds();
  ASSERT_EQ(Ids.size(), 1u);
  TRef<TTaskData> T = MakeRef<TTaskData>(U(Tasks()), U(Ids[0]));
  ASSERT_EQ(T->GetFilesCount(), 1);
  EXPECT_EQ(S(T->GetFiles(0)), Clip);
  EXPECT_EQ(S(T->PresetName), "Main");
  EXPECT_TRUE(T->PresetMode);
  EXPECT_EQ(S(T->GetOutput(0)), Clips.Path("clip.converted.mp4"));
  EXPECT_NE(T->GetTaskState(0), tsQueue);
  ASSERT_EQ(EncodeLines().size(), 1u);
  EXPECT_EQ(EncodeLines()[0].rfind(Clips.Path("clip.converted.mp4") + ": ", 0), 0u) << EncodeLines()[0];
  // The task list process is gone with its marker.
  EXPECT_FALSE(std::filesystem::exists(DataFolder() + "/task.run"));
}

// With "-v" the encoder's lines (its diagnostics, FFmpeg's, its progress)
// come on standard error, as every diagnostic does; standard output keeps
// the run's own lines only.
TEST_F(TaskListModeRun, VerboseEncoderLinesGoToStandardError) {
  const std::string Clip = Clips.Make("v.mp4", TestSource("64x48", "25", "0.4") + " -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(Clip.empty());
  EXPECT_EQ(Run({"-v", Clip}), 0) << ReadText(Err());
  const std::string Out_ = ReadText(Out()), Err_ = ReadText(Err());
  for (const char* Line : {"\nencoding " , "\nprogress ", "\nencoding finished\n", "[libx264 @ "})
    EXPECT_NE(Err_.find(Line), std::string::npos) << Line << "\n" << Err_;
  std::istringstream In(Out_);
  for (std::string L; std::getline(In, L);)
    EXPECT_TRUE(L.rfind("videoconverter: queued ", 0) == 0 || L.find(" -> ") != std::string::npos ||
                L.find(": finished (") != std::string::npos || L.rfind("log: ", 0) == 0)
        << L << "\n" << Out_;
}

TEST_F(TaskListModeRun, NothingToQueueSaysSo) {
  EXPECT_EQ(Run({Tmp.SysPath() + "/none.mp4"}), 1);
  EXPECT_FALSE(std::filesystem::exists(Tasks()) && !TaskIds().empty());
  // Nothing named: the usage, exit code 2.
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(ReadText(Err()).rfind("usage: videoconverter", 0), 0u) << ReadText(Err());
}

// A sound file named alone, by its name or in a video container, is said to
// have no picture, and the run ends failed with nothing queued.
TEST_F(TaskListModeRun, ASoundFileAloneSaysItHasNoPicture) {
  const std::string Sound = Clips.Make("tone.m4a", SineSource(44100, "0.5") + " -c:a aac");
  const std::string Boxed = Clips.Make("tone.mp4", SineSource(44100, "0.5") + " -c:a aac");
  ASSERT_FALSE(Sound.empty() || Boxed.empty());
  EXPECT_EQ(Run({Sound}), 1);
  EXPECT_NE(ReadText(Err()).find(Sound + ": the file has no picture"), std::string::npos) << ReadText(Err());
  EXPECT_EQ(Run({Boxed}), 1);
  EXPECT_NE(ReadText(Err()).find(Boxed + ": the file has no picture"), std::string::npos) << ReadText(Err());
  EXPECT_FALSE(std::filesystem::exists(Tasks()) && !TaskIds().empty());
}

// Every readable file of a batch is converted; each other one is named with
// its reason once, FFmpeg's own lines about it stay off the console, and the
// run ends with exit code 1 unless every named file was converted.
TEST_F(TaskListModeRun, ABatchConvertsWhatItCanAndNamesTheRest) {
  const std::string Good = Clips.Make("good.mp4", TestSource("64x48", "25", "0.4") + " -c:v libx264 -pix_fmt yuv420p");
  const std::string Sound = Clips.Make("sound.m4a", SineSource(44100, "0.5") + " -c:a aac");
  ASSERT_FALSE(Good.empty() || Sound.empty());
  const std::string Empty = Clips.Write("empty.mp4", "");
  const std::string Folder = Clips.Path("a folder.mp4"), Missing = Clips.Path("missing.mp4");
  const std::string Plain = Clips.Path("clips");
  std::filesystem::create_directories(Folder);
  // Real clips whose names the encoder parameters cannot carry ("|"
  // separates their fields, "?" the files of a field): refused by their
  // own names, never through a cut path of their project.
  const std::string Bar = Clips.Path("p|q.mp4"), Question = Clips.Path("w?x.mp4");
  std::filesystem::copy_file(Good, Bar);
  std::filesystem::copy_file(Good, Question);
  std::filesystem::create_directories(Plain);
  struct {
    std::vector<std::string> Files;
    int Code;
    std::vector<std::string> Said;  // on standard error, each once
  } Cases[] = {
      {{Good}, 0, {}},
      {{Good, Empty}, 1, {Empty + ": the video file cannot be read"}},
      {{Good, Sound}, 1, {Sound + ": the file has no picture"}},
      {{Folder, Missing}, 1, {Folder + ": is a folder", Missing + ": does not exist", "nothing was queued"}},
      {{Good, Bar, Question},
       1,
       {"the name of \"" + Bar + "\" holds \"|\", which the encoder's parameters cannot carry: rename the file to "
        "convert it",
        "the name of \"" + Question + "\" holds \"?\", which the encoder's parameters cannot carry: rename the file "
        "to convert it"}},
      // A folder is said as one, not as a file of the wrong kind.
      {{Good, Plain}, 1, {Plain + ": is a folder; only video files are converted"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Files.back());
    std::filesystem::remove(Clips.Path("good.converted.mp4"));
    EXPECT_EQ(Run(C.Files), C.Code) << ReadText(Err());
    const std::string Said = ReadText(Err()), Console = ReadText(Out()) + Said;
    for (const std::string& Line : C.Said) {
      const size_t At = Said.find("videoconverter: " + Line);
      EXPECT_NE(At, std::string::npos) << Line << "\n" << Said;
      EXPECT_EQ(Said.find(Line, At + Line.size()), std::string::npos) << Line << "\n" << Said;
    }
    EXPECT_EQ(Said.find("none of the files exists"), std::string::npos) << Said;
    EXPECT_EQ(Said.find("the project cannot be opened"), std::string::npos) << Said;
    for (const char* Own : {"moov atom not found", "misdetection possible", "Invalid data found"})
      EXPECT_EQ(Console.find(Own), std::string::npos) << Console;
    const bool Converted = C.Files[0] == Good;
    EXPECT_EQ(std::filesystem::exists(Clips.Path("good.converted.mp4")), Converted);
    EXPECT_EQ(EncodeLines().size(), Converted ? 1u : 0u) << ReadText(Out());
  }
  // With "-v" FFmpeg's lines join the diagnostics, once although the file
  // is probed twice (for a picture, then for sound).
  EXPECT_EQ(Run({"-v", Empty}), 1);
  const std::string Console = ReadText(Out()) + ReadText(Err());
  const size_t At = Console.find("moov atom not found");
  EXPECT_NE(At, std::string::npos) << Console;
  EXPECT_EQ(Console.find("moov atom not found", At + 1), std::string::npos) << Console;
}

// A batch from several folders writes each output beside its own source.
TEST_F(TaskListModeRun, ABatchAcrossFoldersWritesEachOutputBesideItsSource) {
  std::filesystem::create_directories(Clips.Path("sub"));
  const std::string First = Clips.Make("b.mp4", TestSource("64x48", "25", "0.4") + " -c:v libx264 -pix_fmt yuv420p");
  const std::string Second =
      Clips.Make("sub/c.mp4", TestSource("64x48", "25", "0.4") + " -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(First.empty() || Second.empty());
  EXPECT_EQ(Run({First, Second}), 0) << ReadText(Err());
  EXPECT_NE(ReadText(Out()).find("videoconverter: queued 2 files as task {"), std::string::npos) << ReadText(Out());
  EXPECT_TRUE(std::filesystem::exists(Clips.Path("b.converted.mp4")));
  EXPECT_TRUE(std::filesystem::exists(Clips.Path("sub/c.converted.mp4")));
  EXPECT_FALSE(std::filesystem::exists(Clips.Path("c.converted.mp4")));
  EXPECT_EQ(EncodeLines().size(), 2u) << ReadText(Out());
}

TEST_F(TaskListModeRun, TasksRunInListOrderAndAMissingSourceIsSkipped) {
  const std::string Clip = Clips.Make("clip.mp4", TestSource("64x48", "25", "1") + " -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(Clip.empty());
  const std::string A = "{AAAAAAAA-0000-0000-0000-000000000000}", B = "{BBBBBBBB-0000-0000-0000-000000000000}";
  const std::string Params = "p.kiv|0|/o/|||||||64|48|aac|libx264|241|auto|auto|128|44100|0|67|-crf||[64x48, Normal]";
  WriteText(Tasks() + "/" + A + "/TaskData",
            IniText({"PresetName=Main", "PresetMode=1", "item1=" + Clips.Path("gone.mp4"), "Params=" + Params,
                     "output1=" + Clips.Path("gone.converted.mp4")}));
  WriteText(Tasks() + "/" + B + "/TaskData",
            IniText({"PresetName=Main", "PresetMode=1", "item1=" + Clip, "Params=" + Params,
                     "output1=" + Clips.Path("b.mp4")}));
  const auto Now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(Tasks() + "/" + A + "/TaskData", Now - std::chrono::seconds(20));
  std::filesystem::last_write_time(Tasks() + "/" + B + "/TaskData", Now - std::chrono::seconds(10));
  // A file skipped fails the run.
  EXPECT_EQ(Run({"-TaskListMode"}), 1) << ReadText(Err());
  const std::vector<std::string> Lines = EncodeLines();
  ASSERT_EQ(Lines.size(), 2u) << ReadText(Out());
  EXPECT_EQ(Lines[0].rfind(Clips.Path("gone.converted.mp4") + ": skipped: cannot build the project", 0), 0u)
      << Lines[0];
  EXPECT_EQ(Lines[1].rfind(Clips.Path("b.mp4") + ": ", 0), 0u) << Lines[1];
  EXPECT_EQ(MakeRef<TTaskData>(U(Tasks()), U(A))->GetTaskState(0), tsSkip);
  EXPECT_NE(MakeRef<TTaskData>(U(Tasks()), U(B))->GetTaskState(0), tsQueue);
  // Nothing queued: a second run does nothing.
  EXPECT_EQ(Run({"-TaskListMode"}), 0);
  EXPECT_TRUE(EncodeLines().empty());
}

TEST_F(TaskListModeRun, FailuresThatEscapeTheRunAreSaidWithExitCode1) {
  // A plain file where the task folder goes.
  WriteText(Tasks(), "not a folder");
  EXPECT_EQ(Run({"-TaskListMode"}), 1);
  EXPECT_NE(ReadText(Err()).find("videoconverter: the task list failed: the task folder "), std::string::npos)
      << ReadText(Err());
}

TEST_F(TaskListModeRun, AFileWhoseProjectFolderCannotBeMadeIsSkippedWithItsReason) {
  const std::string Clip = Clips.Make("clip.mp4", TestSource("64x48", "25", "1") + " -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(Clip.empty());
  const std::string A = "{AAAAAAAA-0000-0000-0000-000000000000}";
  WriteText(Tasks() + "/" + A + "/TaskData",
            IniText({"PresetName=Main", "PresetMode=1", "item1=" + Clip, "output1=" + Clips.Path("a.mp4"),
                     "Params=p.kiv|0|/o/|||||||64|48|aac|libx264|241|auto|auto|128|44100|0|67|-crf||[64x48, Normal]"}));
  // A plain file where the temporary folders go.
  WriteText(Tmp.SysPath() + "/cache", "not a folder");
  EXPECT_EQ(Run({"-TaskListMode"}), 1) << ReadText(Err());
  const std::vector<std::string> Lines = EncodeLines();
  ASSERT_EQ(Lines.size(), 1u) << ReadText(Out()) << ReadText(Err());
  EXPECT_EQ(Lines[0].rfind(Clips.Path("a.mp4") + ": skipped: cannot make the project folder: ", 0), 0u) << Lines[0];
  EXPECT_EQ(MakeRef<TTaskData>(U(Tasks()), U(A))->GetTaskState(0), tsSkip);
}

TEST_F(TaskListModeRun, WhileAListRunsANewTaskIsQueuedThereAndAwaited) {
  const std::string Clip = Clips.Make("clip.mp4", TestSource("64x48", "25", "1") + " -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(Clip.empty());
  // A task list holds the marker.
  std::filesystem::create_directories(DataFolder());
  const String Marker = U(DataFolder() + "/task.run");
  TFileStream* Held = TakeMarkerFile(Marker);
  std::atomic<int> Code{-100};
  std::thread Second([&] { Code = Run({Clip}); });
  // The second process says where its task went and waits.
  EXPECT_TRUE(testwait::WaitFor(
      "the second process saying where its task went",
      [&] {
        return ReadText(Out()).find("videoconverter: a task list is running: the task is queued there") !=
               std::string::npos;
      },
      testwait::Nap(100)))
      << ReadText(Out()) << ReadText(Err());
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(Code.load(), -100);
  ASSERT_EQ(TaskIds().size(), 1u);
  EXPECT_EQ(MakeRef<TTaskData>(U(Tasks()), U(TaskIds()[0]))->GetTaskState(0), tsQueue);
  // That list ends (as a holder does: unlocked, then deleted) without the
  // task: the waiting process runs the list itself.
  std::filesystem::remove(DataFolder() + "/task.run");
  TRefObject::Free(Held);
  Second.join();
  EXPECT_EQ(Code.load(), 0) << ReadText(Err());
  EXPECT_EQ(MakeRef<TTaskData>(U(Tasks()), U(TaskIds()[0]))->GetTaskState(0), tsFinished);
  EXPECT_TRUE(std::filesystem::exists(Clips.Path("clip.converted.mp4")));
  EXPECT_FALSE(std::filesystem::exists(Clips.Path("clip.converted.mp4.partial")));
}

// A default output the user chose to replace ("replace1=1", as the
// converter marks it once the user agrees) is replaced: the output name the
// task's project remembers for itself is no file the project reads.
TEST_F(TaskListModeRun, AnOutputMarkedForReplacingIsReplaced) {
  const std::string Clip = Clips.Make("clip.mp4", TestSource("64x48", "25", "1") + " -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(Clip.empty());
  ASSERT_EQ(Run({Clip}), 0) << ReadText(Err());
  const std::vector<std::string> Ids = TaskIds();
  ASSERT_EQ(Ids.size(), 1u);
  const std::string Params = S(MakeRef<TTaskData>(U(Tasks()), U(Ids[0]))->GetParamsStr());
  const std::string Output = Clips.Path("clip.converted.mp4");
  WriteText(Output, "the old output");
  WriteText(Tasks() + "/" + Ids[0] + "/TaskData",
            IniText({"PresetName=Main", "PresetMode=1", "item1=" + Clip, "output1=" + Output, "replace1=1",
                     "Params=" + Params}));
  EXPECT_EQ(Run({"-TaskListMode"}), 0) << ReadText(Out()) << ReadText(Err());
  ASSERT_EQ(EncodeLines().size(), 1u) << ReadText(Out());
  EXPECT_EQ(EncodeLines()[0].rfind(Output + ": finished (", 0), 0u) << EncodeLines()[0];
  EXPECT_NE(ReadText(Output), "the old output");
  EXPECT_GT(std::filesystem::file_size(Output), 1000u);
  EXPECT_FALSE(std::filesystem::exists(Clips.Path("clip.converted2.mp4")));
}

TEST_F(TaskListModeRun, TwoQueuedTasksForOneSourceWriteTwoOutputs) {
  const std::string Clip = Clips.Make("clip.mp4", TestSource("64x48", "25", "1") + " -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(Clip.empty());
  // Both tasks wait behind a held marker, so the first is still queued when
  // the second chooses its output.
  std::filesystem::create_directories(DataFolder());
  TFileStream* Held = TakeMarkerFile(U(DataFolder() + "/task.run"));
  std::atomic<int> Codes[2] = {-100, -100};
  std::vector<std::thread> Runs;
  for (int N = 0; N < 2; ++N) {
    const std::string Log = Tmp.SysPath() + "/out" + std::to_string(N) + ".txt";
    const std::string ErrLog = Tmp.SysPath() + "/err" + std::to_string(N) + ".txt";
    Runs.emplace_back([&, N, Log, ErrLog] {
      Codes[N] = RunChild(VC_PROGRAM, {Clip},
                          EnvironmentWith({{"VC_HEADLESS", "1"},
                                           {"XDG_DATA_HOME", Tmp.SysPath() + "/data"},
                                           {"XDG_CACHE_HOME", Tmp.SysPath() + "/cache"}}),
                          Log, ErrLog, 300000);
    });
    EXPECT_TRUE(testwait::WaitFor(
        "the second process saying a task list is running",
        [&] { return ReadText(Log).find("a task list is running") != std::string::npos; }, testwait::Nap(100)))
        << ReadText(Log);
  }
  std::vector<std::string> Outputs;
  for (const std::string& Id : TaskIds()) Outputs.push_back(S(MakeRef<TTaskData>(U(Tasks()), U(Id))->GetOutput(0)));
  std::sort(Outputs.begin(), Outputs.end());
  EXPECT_EQ(Outputs, (std::vector<std::string>{Clips.Path("clip.converted.mp4"), Clips.Path("clip.converted2.mp4")}));
  // Released as a list releases it: its name goes first.
  std::filesystem::remove(DataFolder() + "/task.run");
  TRefObject::Free(Held);
  for (std::thread& T : Runs) T.join();
  for (int N = 0; N < 2; ++N)
    EXPECT_EQ(Codes[N].load(), 0) << ReadText(Tmp.SysPath() + "/out" + std::to_string(N) + ".txt")
                                  << ReadText(Tmp.SysPath() + "/err" + std::to_string(N) + ".txt");
  EXPECT_TRUE(std::filesystem::exists(Clips.Path("clip.converted.mp4")));
  EXPECT_TRUE(std::filesystem::exists(Clips.Path("clip.converted2.mp4")));
}

// Starts the program with Args in the scratch data tree without waiting;
// its pid, or 0.
pid_t StartProgramDetached(const std::vector<std::string>& Args, const std::map<std::string, std::string>& Env,
                           const std::string& OutPath) {
  std::vector<std::string> EnvText;
  for (const auto& [K, V] : Env) EnvText.push_back(K + "=" + V);
  std::vector<char*> Envp, Argv;
  for (auto& S : EnvText) Envp.push_back(S.data());
  Envp.push_back(nullptr);
  std::vector<std::string> All{VC_PROGRAM};
  All.insert(All.end(), Args.begin(), Args.end());
  for (auto& S : All) Argv.push_back(S.data());
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&Actions, 2, (OutPath + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t Pid = 0;
  const int Rc = posix_spawn(&Pid, All[0].c_str(), &Actions, nullptr, Argv.data(), Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  return Rc == 0 ? Pid : 0;
}

// The children of Parent (from /proc).
std::vector<pid_t> ChildrenOf(pid_t Parent) {
  std::vector<pid_t> R;
  for (const auto& E : std::filesystem::directory_iterator("/proc")) {
    const std::string Name = E.path().filename().string();
    if (Name.empty() || Name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string Stat = ReadText(E.path().string() + "/stat");
    const size_t Paren = Stat.rfind(')');
    if (Paren == std::string::npos) continue;
    std::istringstream In(Stat.substr(Paren + 2));
    char State = 0;
    pid_t PPid = 0;
    In >> State >> PPid;
    if (PPid == Parent) R.push_back(pid_t(std::stoi(Name)));
  }
  return R;
}

// A task list killed while its encode writes: the encode, told by the end
// of its list, removes its partial file and ends. A partial file whose
// encode was killed too (its marker left, held by nobody) goes when the
// next list starts; one whose marker is held is left alone.
TEST_F(TaskListModeRun, AKilledListLeavesNoPartialFileAfterItsNextStart) {
  const std::string Clip =
      Clips.Make("long.mp4", TestSource("320x240", "25", "120") + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p");
  ASSERT_FALSE(Clip.empty());
  const auto Env = EnvironmentWith(
      {{"VC_HEADLESS", "1"}, {"XDG_DATA_HOME", Tmp.SysPath() + "/data"}, {"XDG_CACHE_HOME", Tmp.SysPath() + "/cache"}});
  const std::string Partial = Clips.Path("long.converted.mp4.partial");
  const pid_t List = StartProgramDetached({Clip}, Env, Out());
  ASSERT_GT(List, 0);
  bool Writing = false;
  for (int I = 0; I < 3000 && !Writing; ++I) {
    Writing = std::filesystem::exists(Partial);
    if (!Writing) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The program queued the clip and runs the task list as its child, which
  // runs the encode as its own: the list is killed (after the program, so
  // that nothing starts it again).
  const std::vector<pid_t> Lists = ChildrenOf(List);
  kill(List, SIGKILL);
  int Status = 0;
  waitpid(List, &Status, 0);
  for (pid_t L : Lists) kill(L, SIGKILL);
  ASSERT_TRUE(Writing) << ReadText(Out()) << ReadText(Out() + ".err");
  ASSERT_EQ(Lists.size(), 1u);
  const String Markers = U(DataFolder() + "/Encodes");
  bool Gone = false;
  for (int I = 0; I < 3000 && !Gone; ++I) {
    Gone = !std::filesystem::exists(Partial) && !IsOutputMarkerHeld(Markers, U(Clips.Path("long.converted.mp4")));
    if (!Gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(Gone) << "the encode kept writing or left its partial file";
  EXPECT_FALSE(std::filesystem::exists(Clips.Path("long.converted.mp4"))) << "the encode ran on";

  // Two encodes killed with their list, as the marker shows: one held by a
  // live process (this one), one held by nobody.
  const std::string Stale = Clips.Path("stale.mp4"), Live = Clips.Path("live.mp4");
  TFileStream* Dead = TakeOutputMarker(Markers, U(Stale));
  Dead->CloseFile();  // the lock goes with the process; the file stays
  TRefObject::Free(Dead);
  TFileStream* Held = TakeOutputMarker(Markers, U(Live));
  WriteText(Stale + ".partial", "half");
  WriteText(Live + ".partial", "half");
  // The killed list's task is dropped: the next list only starts.
  std::filesystem::remove_all(Tasks());
  std::filesystem::create_directories(Tasks());
  EXPECT_EQ(Run({"-TaskListMode"}), 0) << ReadText(Err());
  EXPECT_FALSE(std::filesystem::exists(Stale + ".partial")) << ReadText(Out()) << ReadText(Err());
  EXPECT_FALSE(std::filesystem::exists(WideStringToUTF8(OutputMarkerPath(Markers, U(Stale)))));
  EXPECT_TRUE(std::filesystem::exists(Live + ".partial"));
  EXPECT_TRUE(IsOutputMarkerHeld(Markers, U(Live)));
  ReleaseOutputMarker(Held);
}

}  // namespace
