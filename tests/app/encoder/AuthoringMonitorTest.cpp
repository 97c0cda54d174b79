// The disc authoring step: the muxing description byte for byte, and a fake
// muxer first on PATH that records its arguments and the description it was
// given (exit 0, then 3); without one nothing is written.
#include "app/encoder/AuthoringMonitor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../base/FakeApplication.h"
#include "StubbornTool.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/TempFolders.h"
#include "platform/linux/LinuxProcess.h"

namespace {

std::string ReadAuthoringFile(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

TEST(DiscMeta, ThreeLinesByteForByte) {
  const std::string Avchd = WideStringToUTF8(DiscMetaText({u"/v/a.mp4"}, false));
  EXPECT_EQ(Avchd,
            "MUXOPT --no-pcr-on-video-pid --new-audio-pes --avchd --vbr  --insertBlankPL --auto-chapters=5 "
            "--vbv-len=500\n"
            "V_MPEG4/ISO/AVC, \"/v/a.mp4\", insertSEI, contSPS, track=256\n"
            "A_AAC, \"/v/a.mp4\", timeshift=-22ms, track=257");
  const std::string BluRay = WideStringToUTF8(DiscMetaText({u"/v/a.mp4", u"/v/b c.mp4"}, true));
  EXPECT_EQ(BluRay,
            "MUXOPT --no-pcr-on-video-pid --new-audio-pes --blu-ray --vbr  --insertBlankPL --auto-chapters=5 "
            "--vbv-len=500\n"
            "V_MPEG4/ISO/AVC, \"/v/a.mp4\"+\"/v/b c.mp4\", insertSEI, contSPS, track=256\n"
            "A_AAC, \"/v/a.mp4\"+\"/v/b c.mp4\", timeshift=-22ms, track=257");
}

TEST(DiscMeta, NamesTheDescriptionCannotCarryAreRefused) {
  const std::pair<const char16_t*, bool> Cases[] = {
      {u"/v/a.mp4", true}, {u"/v/it's <&>.mp4", true}, {u"/v/a\".mp4", false}, {u"/v/a\r.mp4", false},
      {u"/v/a\n.mp4", false}};
  for (const auto& [Name, Ok] : Cases) EXPECT_EQ(IsDiscAuthorableName(Name), Ok) << WideStringToUTF8(Name);
}

class AuthoringMonitorTest : public testing::Test {
protected:
  void SetUp() override {
    const char* P = std::getenv("PATH");
    OldPath = P ? P : "";
    std::filesystem::create_directories(Bin.SysPath());
    std::filesystem::create_directories(Out.SysPath());
    setenv("PATH", (Bin.SysPath() + ":" + OldPath).c_str(), 1);
    ReleaseAllTempDirs();
    SetTempRootBase(Scratch.Path());
  }
  void TearDown() override {
    setenv("PATH", OldPath.c_str(), 1);
    ReleaseAllTempDirs();
    SetTempRootBase(String());
    App->Deliver();
    App->Free();
  }
  // A fake muxer named Name that records its arguments and the description
  // beside the test, then exits with Code.
  void WriteFakeMuxer(const std::string& Name, int Code) {
    const std::string Path = Bin.SysPath() + "/" + Name;
    std::ofstream(Path) << "#!/bin/sh\n"
                        << "printf '%s\\n' \"$#\" \"$1\" \"$2\" > '" << Record() << "'\n"
                        << "cp \"$1\" '" << Record() << ".meta'\n"
                        << "stat -c %a \"$(dirname \"$1\")\" >> '" << Record() << "'\n"
                        << "exit " << Code << "\n";
    chmod(Path.c_str(), 0755);
  }
  std::string Record() const { return Scratch.SysPath() + "/muxer-args.txt"; }

  // Runs the step to its end; the monitor afterwards (owned by the caller).
  TAuthoringMonitor* RunStep(const TDynStringArray& Outputs, bool BluRay, String& Error) {
    Finished = 0;
    TAuthoringMonitor* M = TAuthoringMonitor::Start(Outputs, BluRay, Out.Path(),
                                                    [this](TAuthoringMonitor*) { ++Finished; }, Error);
    if (!M) return nullptr;
    App->WaitScheduled(1);
    App->Deliver();
    return M;
  }

  TFakeApp* App = new TFakeApp;
  TTempFolder Scratch;
  TTempFolder Bin;
  TTempFolder Out;
  std::string OldPath;
  int Finished = 0;
};

TEST_F(AuthoringMonitorTest, TheMuxerGetsTheDescriptionAndTheOutputFolderAndOnlyExitZeroIsFinished) {
  WriteFakeMuxer("tsMuxeR", 0);
  const TDynStringArray Outputs{Out.Path() + u"/Trip.mp4"};
  String Error;
  TAuthoringMonitor* M = RunStep(Outputs, true, Error);
  ASSERT_NE(M, nullptr) << WideStringToUTF8(Error);
  EXPECT_EQ(Finished, 1);
  EXPECT_TRUE(M->Succeeded());
  EXPECT_TRUE(M->Error().empty());
  const std::string Meta = WideStringToUTF8(M->MetaFile());
  EXPECT_EQ(ReadAuthoringFile(Record()), "2\n" + Meta + "\n" + Out.SysPath() + "\n700\n");
  EXPECT_EQ(ReadAuthoringFile(Record() + ".meta"), WideStringToUTF8(DiscMetaText(Outputs, true)));
  // The private folder of the description is gone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Meta).parent_path()));
  M->Close();

  // A muxer that fails is a failed step, never a finished disc.
  WriteFakeMuxer("tsMuxeR", 3);
  M = RunStep(Outputs, false, Error);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(Finished, 1);
  EXPECT_FALSE(M->Succeeded());
  EXPECT_NE(M->Error().find(u"exit code 3"), String::npos) << WideStringToUTF8(M->Error());
  EXPECT_NE(ReadAuthoringFile(Record() + ".meta").find("--avchd"), std::string::npos);
  M->Close();
}

TEST_F(AuthoringMonitorTest, TheLowerCaseNameIsFoundToo) {
  WriteFakeMuxer("tsmuxer", 0);
  EXPECT_EQ(FindDiscMuxer(), Bin.Path() + u"/tsmuxer");
}

TEST_F(AuthoringMonitorTest, WithoutAMuxerOrWithARefusedNameNothingIsWritten) {
  setenv("PATH", Bin.SysPath().c_str(), 1);
  String Error;
  EXPECT_EQ(RunStep({Out.Path() + u"/a.mp4"}, false, Error), nullptr);
  EXPECT_NE(Error.find(u"\"tsMuxeR\" was not found"), String::npos) << WideStringToUTF8(Error);
  WriteFakeMuxer("tsMuxeR", 0);
  EXPECT_EQ(RunStep({Out.Path() + u"/a\".mp4"}, false, Error), nullptr);
  EXPECT_NE(Error.find(u"double quote"), String::npos);
  EXPECT_EQ(Finished, 0);
  EXPECT_FALSE(std::filesystem::exists(Record()));
  // No description, no temporary folder, nothing in the output folder.
  EXPECT_TRUE(std::filesystem::is_empty(Scratch.SysPath()));
  EXPECT_TRUE(std::filesystem::is_empty(Out.SysPath()));
}

// A muxer that never ends is ended when its step is closed, and its finish
// handler is not called.
TEST_F(AuthoringMonitorTest, ClosingTheStepEndsARunningMuxer) {
  const std::string Path = Bin.SysPath() + "/tsMuxeR";
  std::ofstream(Path) << "#!/bin/sh\nexec sleep 30\n";
  chmod(Path.c_str(), 0755);
  String Error;
  Finished = 0;
  TAuthoringMonitor* M = TAuthoringMonitor::Start({Out.Path() + u"/a.mp4"}, false, Out.Path(),
                                                  [this](TAuthoringMonitor*) { ++Finished; }, Error);
  ASSERT_NE(M, nullptr);
  const std::string Meta = WideStringToUTF8(M->MetaFile());
  M->Close();
  App->Deliver();
  EXPECT_EQ(Finished, 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Meta).parent_path()));
}

// A muxer that ignores SIGTERM and whose own child holds its output pipe:
// closing the step comes back within the grace period, and nothing of the
// muxer is left.
TEST_F(AuthoringMonitorTest, ClosingTheStepEndsAMuxerThatIgnoresTheRequestWithinTheGracePeriod) {
  const std::string PidFile = Scratch.SysPath() + "/muxer.pids";
  const std::string Path = Bin.SysPath() + "/tsMuxeR";
  std::ofstream(Path) << testsupport::StubbornToolScript(PidFile);
  chmod(Path.c_str(), 0755);
  String Error;
  Finished = 0;
  TAuthoringMonitor* M = TAuthoringMonitor::Start({Out.Path() + u"/a.mp4"}, false, Out.Path(),
                                                  [this](TAuthoringMonitor*) { ++Finished; }, Error);
  ASSERT_NE(M, nullptr) << WideStringToUTF8(Error);
  std::vector<pid_t> Pids;
  for (int I = 0; I < 3000 && Pids.empty(); ++I) {
    Pids = testsupport::StubbornToolPids(PidFile);
    if (Pids.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(Pids.size(), 2u) << "the muxer did not start";
  {
    testsupport::TStubbornToolRescue Rescue(PidFile, int64_t(ProcessEndGraceMs) * 10);
    M->Close();
    Rescue.Done();
    EXPECT_FALSE(Rescue.Rescued()) << "the close waited for the muxer";
  }
  App->Deliver();
  EXPECT_EQ(Finished, 0);
  EXPECT_TRUE(testsupport::StubbornToolEnded(Pids));
}

}  // namespace
