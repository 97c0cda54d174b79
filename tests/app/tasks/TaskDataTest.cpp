#include "app/tasks/TaskData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TaskTestTools.h"
#include "TestPaths.h"
#include "app/core/AppFolders.h"
#include "base/StringList.h"
#include "ini/IniFile.h"

namespace {

constexpr const char* Id = "{11111111-2222-3333-4444-555555555555}";

struct TReadCase {
  const char* Name;
  std::string Text;
  bool Mode;
  int Files;
  int Tasks;
  std::vector<int> States;  // per file
  std::vector<std::string> Outputs;
  TTaskState Total;
  std::string PresetName;
};

void PrintTo(const TReadCase& C, std::ostream* OS) { *OS << C.Name; }

class TaskDataRead : public testing::TestWithParam<TReadCase> {};

TEST_P(TaskDataRead, ReadsKeysWithTheirDefaults) {
  const TReadCase& C = GetParam();
  TTaskFolder F;
  TFakeClips Clips;
  if (!C.Text.empty()) F.Write(Id, C.Text);
  TRef<TTaskData> T = MakeRef<TTaskData>(F.RootU(), U(Id));
  EXPECT_EQ(T->PresetMode, C.Mode);
  EXPECT_EQ(S(T->PresetName), C.PresetName);
  EXPECT_EQ(T->GetFilesCount(), C.Files);
  EXPECT_EQ(T->GetTasksCount(), C.Tasks);
  for (size_t I = 0; I < C.States.size(); ++I) EXPECT_EQ(T->GetTaskState(int32_t(I)), C.States[I]) << I;
  ASSERT_EQ(T->Outputs->GetCount(), int32_t(C.Outputs.size()));
  for (size_t I = 0; I < C.Outputs.size(); ++I) EXPECT_EQ(S(T->GetOutput(int32_t(I))), C.Outputs[I]);
  EXPECT_EQ(T->GetTotalTaskState(), C.Total);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TaskDataRead,
    testing::Values(
        TReadCase{"missing", "", false, 0, 1, {}, {""}, tsQueue, "Default"},
        // Mode 0: one encode whose state is that of file1; output1 is the
        // output.
        TReadCase{"mode0_three",
                  IniText({"PresetName=Main", "PresetMode=0", "item1=/v/a.mp4", "item2=/v/b.mp4", "item3=/v/c.mp4",
                           "Params=p.kiv|0|/o/all.mp4|x", "output1=/o/one.mp4", "[file1]", "State=1", "[file2]",
                           "State=2", "[file3]"}),
                  false, 3, 1, {1, 2, 0}, {"/o/one.mp4"}, tsFinished, "Main"},
        // Without output1: field 2 of the parameters; without the mode: 0.
        TReadCase{"mode0_params_output",
                  IniText({"item1=/v/a.mp4", "item2=/v/b.mp4", "Params=p.kiv|0|/o/all.mp4|x"}), false, 2, 1, {0, 0},
                  {"/o/all.mp4"}, tsQueue, "Default"},
        // Mode 1 with two files; a state that is no number reads as queued.
        TReadCase{"mode1_two",
                  IniText({"PresetMode=1", "item1=/v/a.mp4", "item2=/v/b.mp4", "output1=/o/a.mp4",
                           "output2=/o/b.mp4", "[file1]", "State=1", "[file2]", "State=done"}),
                  true, 2, 2, {1, 0}, {"/o/a.mp4", "/o/b.mp4"}, tsQueue, "Default"},
        // One skipped file among finished ones skips the task. Without
        // outputs each source gets one made from its own name.
        TReadCase{"mode1_skipped",
                  IniText({"PresetMode=1", "item1=/v/a.mp4", "item2=/v/b.mp4", "[file1]", "State=1", "[file2]",
                           "State=2"}),
                  true, 2, 2, {1, 2}, {"/v/a.converted.mp4", "/v/b.converted.mp4"}, tsSkip, "Default"},
        // "output"N belongs to "item"N: only output2 leaves source 1 a made
        // name, in the folder of field 2, apart from the task's others.
        TReadCase{"mode1_only_output2",
                  IniText({"PresetMode=1", "item1=/v/a.mp4", "item2=/v/b.mp4", "output2=/v/b.mp4"}), true, 2, 2,
                  {0, 0}, {"/v/a.converted.mp4", "/v/b.mp4"}, tsQueue, "Default"},
        TReadCase{"mode1_made_names_apart",
                  IniText({"PresetMode=1", "item1=/v/a.mp4", "item2=/w/a.mov", "item3=/x/a.mp4",
                           "output3=/o/a.converted.mp4", "Params=p.kiv|0|/o/|x"}),
                  true, 3, 3, {0, 0, 0}, {"/o/a.converted2.mp4", "/o/a.converted3.mp4", "/o/a.converted.mp4"},
                  tsQueue, "Default"},
        // A mode that is no number is mode 1; output3 without item3 is not
        // read; unknown states read as queued.
        TReadCase{"mode_text_output3",
                  IniText({"PresetMode=x", "item1=/v/a.mp4", "item2=/v/b.mp4", "output1=/o/a.mp4",
                           "output2=/o/b.mp4", "output3=/o/c.mp4", "[file1]", "State=1", "[file2]", "State=7"}),
                  true, 2, 2, {1, 0}, {"/o/a.mp4", "/o/b.mp4"}, tsQueue, "Default"},
        TReadCase{"all_finished",
                  IniText({"PresetMode=1", "item1=/v/a.mp4", "item2=/v/b.mp4", "[file1]", "State=1", "[file2]",
                           "State=1"}),
                  true, 2, 2, {1, 1}, {"/v/a.converted.mp4", "/v/b.converted.mp4"}, tsFinished, "Default"}),
    [](const testing::TestParamInfo<TReadCase>& I) { return std::string(I.param.Name); });

TEST(TaskData, ExpectedLengthsPreferTheConvertersTimes) {
  TTaskFolder F;
  TFakeClips Clips;
  Clips.Add("/v/a.mp4", 64, 36, 5000);
  Clips.Add("/v/b.mp4", 64, 36, 7000);
  Clips.Add("/v/c.mp4", 64, 36, 9000);
  // File 1: the section's own "time"; file 2: the converter's trimmed
  // "time2"; file 3: the probe; file 4: nothing to probe.
  F.Write(Id, IniText({"PresetMode=1", "item1=/v/a.mp4", "item2=/v/b.mp4", "item3=/v/c.mp4", "item4=/v/none.mp4",
                       "time1=4000", "time2=1500", "[file1]", "time=3000"}));
  TRef<TTaskData> T = MakeRef<TTaskData>(F.RootU(), U(Id));
  EXPECT_EQ(T->GetTaskTime(0), 3000);
  EXPECT_EQ(T->GetTaskTime(1), 1500);
  EXPECT_EQ(T->GetTaskTime(2), 9000);
  EXPECT_EQ(T->GetTaskTime(3), 0);
  EXPECT_EQ(T->GetTaskTime(4), -1);
  EXPECT_EQ(T->GetTaskTime(-1), -1);
}

// What the converter writes, and what the task list makes of it.
const std::string ConverterWritten =
    IniText({"GUID=" + std::string(Id), "PresetName=Main", "PresetMode=1", "GlobalAspect=1280x720",
             "item1=/v/a.mp4", "item2=/v/b.mp4", "Params=/t/src.kiv|0|/o/|||||||1280|720|aac|libx264|241|auto|auto",
             "output1=/o/a.converted.mp4", "time1=2000", "output2=/o/b.converted.mp4", "time2=3000", "",
             "[file1]", "object Resolution:Prop", "  value=1280x720", "end", "", "[file2]"});

TEST(TaskData, SavingUpdatesTheOwnedKeysInPlaceAndKeepsTheRest) {
  TTaskFolder F;
  TFakeClips Clips;
  F.Write(Id, ConverterWritten);
  TRef<TTaskData> T = MakeRef<TTaskData>(F.RootU(), U(Id));
  EXPECT_EQ(S(T->GlobalAspect.ToString()), "1280x720");
  T->FPS = 29.971;
  T->TimeElapsed = 1234;
  ASSERT_TRUE(T->SetTaskState(0, tsFinished));
  // "GUID" and the converter's times stay where they were; the speed and
  // time the file lacked follow the keys it had; file1 gets its state
  // beside its values, file2 none.
  const std::string Saved =
      IniText({"GUID=" + std::string(Id), "PresetName=Main", "PresetMode=1", "GlobalAspect=1280x720",
               "item1=/v/a.mp4", "item2=/v/b.mp4", "Params=/t/src.kiv|0|/o/|||||||1280|720|aac|libx264|241|auto|auto",
               "output1=/o/a.converted.mp4", "time1=2000", "output2=/o/b.converted.mp4", "time2=3000", "FPS=29.97",
               "TimeElapsed=1234", "", "[file1]", "State=1", "object Resolution:Prop", "  value=1280x720", "end", "",
               "[file2]"});
  EXPECT_EQ(ReadText(F.TaskFile(Id)), Saved);
  // The own write is the remembered change.
  TFileParams P;
  ASSERT_TRUE(GetFileInfo(T->FileName(), P));
  EXPECT_TRUE(P.LastWriteTime == T->GetFolderTime());

  // Read back: the same task; the trimmed lengths still come from the
  // converter's times; whole FPS lose the point.
  TRef<TTaskData> Again = MakeRef<TTaskData>(F.RootU(), U(Id));
  EXPECT_EQ(Again->GetTaskState(0), tsFinished);
  EXPECT_EQ(Again->GetTaskState(1), tsQueue);
  EXPECT_EQ(Again->GetTaskTime(1), 3000);
  EXPECT_DOUBLE_EQ(Again->FPS, 29.97);
  EXPECT_EQ(Again->TimeElapsed, 1234);
  Again->FPS = 25;
  ASSERT_TRUE(Again->SetTaskState(1, tsSkip));
  const std::string Text = ReadText(F.TaskFile(Id));
  EXPECT_NE(Text.find("\r\ntime2=3000\r\nFPS=25\r\nTimeElapsed=1234\r\n"), std::string::npos) << Text;
  EXPECT_EQ(Text.rfind(IniText({"GUID=" + std::string(Id)}), 0), 0u) << Text;
  EXPECT_EQ(MakeRef<TTaskData>(F.RootU(), U(Id))->GetTotalTaskState(), tsSkip);
}

// A task with a missing output saves it made from its own source, and what
// it saved reads back and saves to the same bytes.
TEST(TaskData, AMissingOutputIsSavedOnceAndStays) {
  TTaskFolder F;
  TFakeClips Clips;
  F.Write(Id, IniText({"PresetMode=1", "item1=/v/a.mp4", "item2=/v/b.mp4", "output2=/o/b.mp4"}));
  ASSERT_TRUE(MakeRef<TTaskData>(F.RootU(), U(Id))->SaveTaskData());
  const std::string First = ReadText(F.TaskFile(Id));
  EXPECT_NE(First.find("\r\noutput1=/v/a.converted.mp4\r\n"), std::string::npos) << First;
  EXPECT_NE(First.find("\r\noutput2=/o/b.mp4\r\n"), std::string::npos) << First;
  ASSERT_TRUE(MakeRef<TTaskData>(F.RootU(), U(Id))->SaveTaskData());
  EXPECT_EQ(ReadText(F.TaskFile(Id)), First);
}

TEST(TaskData, AFileWithoutTheListsKeysGetsThemInTheListsOrder) {
  // A task file that only names its sources: every owned key is new and
  // comes in the task list's order, before the sections.
  TTaskFolder F;
  TFakeClips Clips;
  F.Write(Id, IniText({"item1=/v/a.mp4", "[file1]", "Mute=1", "[Later]", "Note=kept"}));
  TRef<TTaskData> T = MakeRef<TTaskData>(F.RootU(), U(Id));
  ASSERT_TRUE(T->SetTaskState(0, tsSkip));
  EXPECT_EQ(ReadText(F.TaskFile(Id)),
            IniText({"item1=/v/a.mp4", "PresetMode=0", "PresetName=Default", "Params=", "GlobalAspect=", "FPS=0",
                     "TimeElapsed=0", "output1=", "[file1]", "Mute=1", "State=2", "[Later]", "Note=kept"}));
}

TEST(TaskData, TheSameStateLeavesTheFileAlone) {
  TTaskFolder F;
  TFakeClips Clips;
  F.Write(Id, ConverterWritten + IniText({"State=2"}).substr(3));
  TRef<TTaskData> T = MakeRef<TTaskData>(F.RootU(), U(Id));
  ASSERT_EQ(T->GetTaskState(1), tsSkip);
  EXPECT_TRUE(T->SetTaskState(1, tsSkip));
  // Not even rewritten in place.
  EXPECT_EQ(ReadText(F.TaskFile(Id)), ConverterWritten + IniText({"State=2"}).substr(3));
}

TEST(TaskData, AStoppedFileIsMarkedUntilItIsQueuedAgain) {
  TTaskFolder F;
  TFakeClips Clips;
  F.Write(Id, IniText({"PresetMode=1", "item1=/v/a.mp4", "item2=/v/b.mp4", "[file1]", "Mute=1"}));
  TRef<TTaskData> T = MakeRef<TTaskData>(F.RootU(), U(Id));
  ASSERT_TRUE(T->SetTaskState(0, tsSkip, true));
  EXPECT_NE(ReadText(F.TaskFile(Id)).find(IniText({"[file1]", "Mute=1", "State=2", "Stopped=1"}).substr(3)),
            std::string::npos)
      << ReadText(F.TaskFile(Id));
  // Read back: skipped, and stopped by the user.
  TRef<TTaskData> Again = MakeRef<TTaskData>(F.RootU(), U(Id));
  EXPECT_EQ(Again->GetTotalTaskState(), tsSkip);
  EXPECT_TRUE(Again->GetTaskStopped(0));
  EXPECT_TRUE(Again->GetTotalTaskStopped());
  EXPECT_FALSE(Again->GetTaskStopped(1));
  // Queued again (Start): the mark goes; a failed encode is skipped unmarked.
  ASSERT_TRUE(Again->SetTaskState(0, tsQueue));
  EXPECT_EQ(ReadText(F.TaskFile(Id)).find("Stopped="), std::string::npos) << ReadText(F.TaskFile(Id));
  ASSERT_TRUE(Again->SetTaskState(0, tsSkip));
  EXPECT_EQ(MakeRef<TTaskData>(F.RootU(), U(Id))->GetTotalTaskState(), tsSkip);
  EXPECT_FALSE(MakeRef<TTaskData>(F.RootU(), U(Id))->GetTotalTaskStopped());
  // A mark on a state other than skipped is not kept.
  ASSERT_TRUE(Again->SetTaskState(1, tsFinished, true));
  EXPECT_EQ(ReadText(F.TaskFile(Id)).find("Stopped="), std::string::npos) << ReadText(F.TaskFile(Id));
}

TEST(TaskData, ARemovedTaskStaysRemoved) {
  TTaskFolder F;
  TFakeClips Clips;
  F.Write(Id, ConverterWritten);
  TRef<TTaskData> T = MakeRef<TTaskData>(F.RootU(), U(Id));
  std::filesystem::remove(F.TaskFile(Id));
  EXPECT_FALSE(T->SetTaskState(0, tsFinished));
  EXPECT_FALSE(T->SaveTaskData());
  EXPECT_FALSE(std::filesystem::exists(F.TaskFile(Id)));
  EXPECT_FALSE(T->UpdateChangeTime());
  EXPECT_FALSE(T->SetTaskState(5, tsFinished));
}

class TaskDataBuild : public testing::Test {
protected:
  TaskDataBuild() { ResourcesDirOverride = U(std::string(TestDataDir()) + "/../../resources"); }
  ~TaskDataBuild() override { ResourcesDirOverride.clear(); }
  TTaskFolder F;
  TFakeClips Clips;
};

TEST_F(TaskDataBuild, ProjectAndParametersOfOneEncode) {
  Clips.Add("/v/a.mp4", 320, 240, 2000);
  Clips.Add("/v/b.mp4", 640, 360, 3000);
  F.Write(Id, IniText({"PresetName=Main", "PresetMode=1", "item1=/v/a.mp4", "item2=/v/b.mp4",
                       "Params=/t/src.kiv|0|/o/|||||||1920|1080|aac|libx264|241|auto|auto|128|44100|0|67|-crf|"
                       "-preset medium|[1920x1080, Normal]",
                       "output1=/o/a.converted.mp4", "output2=/o/b.converted.mp4"}));
  TRef<TTaskData> T = MakeRef<TTaskData>(F.RootU(), U(Id));
  const String Project = U(F.Tmp.SysPath() + "/build/b.kiv");
  T->BuildKivFile(Project, 1);
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  ASSERT_TRUE(Ini->LoadFromFile(Project));
  EXPECT_EQ(Ini->ReadInteger(u"Main", u"opt_scr_width", 0), 640);
  EXPECT_EQ(Ini->ReadInteger(u"Times", u"opt_synchpos1", 0), 3000);
  EXPECT_EQ(Ini->FindSection(u"Slide2"), nullptr);
  EXPECT_EQ(S(T->BuildTaskParams(Project, 1)),
            S(Project) + "|0|/o/b.converted.mp4|||||||640|360|aac|libx264|241|auto|auto|128|44100|0|67|-crf|"
                         "-preset medium|[640x360, Normal]");

  // Mode 0 builds all sources into one project.
  F.Write(Id, IniText({"PresetName=Main", "item1=/v/a.mp4", "item2=/v/b.mp4", "Params=p|0|/o/all.mp4"}));
  T = MakeRef<TTaskData>(F.RootU(), U(Id));
  T->BuildKivFile(Project, 0);
  ASSERT_TRUE(Ini->LoadFromFile(Project));
  EXPECT_EQ(Ini->ReadInteger(u"Times", u"opt_synchpos2", 0), 5000);
}

TEST_F(TaskDataBuild, FailuresToBuildRaise) {
  Clips.Add("/v/a.mp4", 320, 240, 2000);
  const String Project = U(F.Tmp.SysPath() + "/build/a.kiv");
  F.Write(Id, IniText({"PresetName=Nowhere", "item1=/v/a.mp4"}));
  EXPECT_THROW(MakeRef<TTaskData>(F.RootU(), U(Id))->BuildKivFile(Project, 0), ETaskError);
  // A source that probes as nothing.
  F.Write(Id, IniText({"PresetName=Main", "item1=/v/missing.mp4"}));
  EXPECT_THROW(MakeRef<TTaskData>(F.RootU(), U(Id))->BuildKivFile(Project, 0), Exception);
  EXPECT_FALSE(std::filesystem::exists(S(Project)));
}

}  // namespace
