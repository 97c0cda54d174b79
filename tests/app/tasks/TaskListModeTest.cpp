// The program itself in its task modes: source files named on the command
// line are queued and the task list works through them; "-TaskListMode"
// takes the tasks in list order. Runs the built program in a scratch data
// tree with a bounded wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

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
  std::string DataFolder() const { return Tmp.SysPath() + "/data/videoconverter//Versions/1.0"; }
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
  EXPECT_NE(ReadText(Out()).find("videoconverter: queued task {"), std::string::npos) << ReadText(Out());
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

TEST_F(TaskListModeRun, NothingToQueueSaysSo) {
  EXPECT_EQ(Run({Tmp.SysPath() + "/none.mp4"}), 1);
  EXPECT_FALSE(std::filesystem::exists(Tasks()) && !TaskIds().empty());
  EXPECT_EQ(Run({}), 0);
  EXPECT_NE(ReadText(Err()).find("is not built yet"), std::string::npos) << ReadText(Err());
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
  EXPECT_NE(ReadText(Err()).find("The file has no picture: " + Boxed), std::string::npos) << ReadText(Err());
  EXPECT_FALSE(std::filesystem::exists(Tasks()) && !TaskIds().empty());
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
  EXPECT_EQ(Run({"-TaskListMode"}), 0) << ReadText(Err());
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
  EXPECT_EQ(Run({"-TaskListMode"}), 0) << ReadText(Err());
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

}  // namespace
