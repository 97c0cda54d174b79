#include "app/encoder/EncodingJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../../media/encode/SyntheticProducer.h"
#include "CommandOutput.h"
#include "EncodedFrame.h"
#include "TempFolder.h"
#include "TreeSnapshot.h"
#include "app/core/MarkerFile.h"
#include "app/encoder/EncoderMode.h"
#include "base/Timers.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/SystemFolders.h"
#include "files/TempFolders.h"
#include "media/encode/KivEncoder.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegStartup.h"

namespace {

TEST(EncodeFigures, TimeFormat) {
  const std::pair<int64_t, const char16_t*> Cases[] = {
      {3725000, u"01:02:05"}, {0, u"00:00:00"}, {360000000, u"100:00:00"}, {59999, u"00:00:59"}, {-5, u"00:00:00"}};
  for (const auto& [Ms, Want] : Cases) EXPECT_EQ(FormatEncodeTime(Ms), Want) << Ms;
}

TEST(EncodeFigures, RemainingTimeAndSpeed) {
  EXPECT_EQ(EncodeRemainingTime(25, 60000), 180000);
  EXPECT_EQ(EncodeRemainingTime(0, 60000), 0);
  EXPECT_EQ(EncodeRemainingTime(100, 60000), 0);
  EXPECT_DOUBLE_EQ(EncodeSpeed(50, 60000, 30, 1, 30000), 30);
  EXPECT_DOUBLE_EQ(EncodeSpeed(0, 60000, 30, 1, 30000), 0);
  EXPECT_DOUBLE_EQ(EncodeSpeed(50, 60000, 30, 0, 30000), 0);
  EXPECT_DOUBLE_EQ(EncodeSpeed(50, 60000, 30, 1, 0), 0);
  EXPECT_DOUBLE_EQ(EncodeSpeed(50, 60000, 30000, 1001, 30000), 60000 * 30000.0 / 1001 * 0.5 / 30000);
  const std::pair<double, const char16_t*> Texts[] = {{30, u"30"}, {29.5, u"29.5"}, {29.974, u"29.97"}, {0, u"0"}};
  for (const auto& [Speed, Want] : Texts) EXPECT_EQ(FormatEncodeSpeed(Speed), Want) << Speed;
}

// An encoder over a synthetic producer that stalls after or fails at a frame.
TKivEncoder* SyntheticEncoder(int32_t StallAfter, int32_t FailAt) {
  auto* E = new TKivEncoder;
  auto* P = new TSyntheticProducer;
  P->StallAfter = StallAfter;
  P->FailAt = FailAt;
  E->SetProducer(P);
  return E;
}

uint32_t FakeNow = 0;
uint32_t FakeClock() { return FakeNow; }

class EncodingJobTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FFmpegInit(0));
    InstallFFmpegMedia();
    OldAlloc = AllocFrameProducer;
    AllocFrameProducer = []() -> TFrameProducer* { return new TSyntheticProducer; };
  }
  void TearDown() override { AllocFrameProducer = OldAlloc; }

  // The parameter string of a 64x64 H.264 job in quality mode.
  static String ParamStr(const String& Projects, const String& Outputs, int32_t Flags = 64) {
    return Projects + u"|0|" + Outputs + u"|||||||64|64|aac|libx264|230|25|1|128|44100|0|" + IntToStr(Flags) +
           u"|-crf|-preset ultrafast|[64x64, 23]";
  }
  // Runs the job's updates until it finishes, waiting on each file's thread.
  static void RunJob(TKivEncodingJob* Job) {
    while (!Job->GetFinished() && Job->GetEncoder()) {
      Job->GetEncoder()->WaitCloseActivity();
      Job->Update();
    }
  }

  TTempFolder T;
  TFrameProducer* (*OldAlloc)() = nullptr;
};

// An output that is the project itself, or a file the project uses (by
// any key, a relative name or a link to it), is never written over: the
// job fails naming both, and the file keeps its bytes.
TEST_F(EncodingJobTest, AnOutputThatIsAnInputIsRefused) {
  const std::string Dir = WideStringToUTF8(T / u"");
  std::ofstream(Dir + "clip.mp4") << "clip";
  std::ofstream(Dir + "song.mp3") << "song";
  std::ofstream(Dir + "p.mp4") << "[main]\nMinorVersion=34\n[Slide1]\nobject Clip:Video\n  FileName=clip.mp4|0\nend\n"
                                  "[Tracks]\nobject Music:Sound\n  FileName=" + Dir + "song.mp3\nend\n";
  std::filesystem::create_symlink(Dir + "clip.mp4", Dir + "link.mp4");
  const String Project = T / u"p.mp4";
  EXPECT_EQ(OutputReplacesInput(Project, Project), u"the output \"" + Project + u"\" is the project \"" + Project +
                                                       u"\" itself");
  for (const char* Output : {"clip.mp4", "link.mp4", "song.mp3"}) {
    const String Used = UTF8ToWideString(Dir + (std::string(Output) == "song.mp3" ? "song.mp3" : "clip.mp4"));
    EXPECT_EQ(OutputReplacesInput(Project, UTF8ToWideString(Dir + Output)),
              u"the output \"" + UTF8ToWideString(Dir + Output) + u"\" is \"" + Used + u"\", which the project \"" +
                  Project + u"\" uses")
        << Output;
  }
  // Outputs that do not exist yet, or are other files, replace nothing.
  EXPECT_EQ(OutputReplacesInput(Project, T / u"new.mp4"), u"");
  std::ofstream(Dir + "other.mp4") << "other";
  EXPECT_EQ(OutputReplacesInput(Project, T / u"other.mp4"), u"");
  // The job refuses before anything is written.
  auto Job = MakeRef<TKivEncodingJob>();
  EXPECT_FALSE(Job->Init(ParamStr(Project, T / u"link.mp4")));
  EXPECT_NE(Job->GetError().find(u"which the project"), String::npos) << WideStringToUTF8(Job->GetError());
  std::ifstream In(Dir + "clip.mp4");
  std::string Text;
  In >> Text;
  EXPECT_EQ(Text, "clip");
}

// Only files a project reads are its inputs, found where the renderer finds
// them: the output name a project remembers for itself is none, a clip named
// by a path of the system that wrote the project is the file beside it (or
// below it, in other letters), and an output of a "?"-list is checked
// against every project of the list.
TEST_F(EncodingJobTest, InputsAreTheFilesTheProjectsReadWhereTheRendererFindsThem) {
  const std::string Dir = WideStringToUTF8(T / u"");
  std::filesystem::create_directories(Dir + "Pics");
  for (const char* F : {"clip.converted.mp4", "c.mp4", "Pics/red.png", "c2.mp4"}) std::ofstream(Dir + F) << F;
  const struct {
    const char* Project;
    const char* Output;
    const char* Used;  // nullptr: the output is no input
  } Cases[] = {
      {"[main]\nMinorVersion=34\nopt_vidmp4fn=@clip.converted.mp4\nopt_exefn=@c2.mp4\n"
       "[Slide1]\nobject Clip:Video\n  FileName=c.mp4|0\nend\n",
       "clip.converted.mp4", nullptr},
      {"[main]\nMinorVersion=34\nProjectFilePath=C:\\Users\\x\\Videos\\p.kiv\n"
       "[Slide1]\nobject Clip:Video\n  FileName=C:\\Users\\x\\Videos\\c.mp4\nend\n",
       "c.mp4", "c.mp4"},
      {"[main]\nMinorVersion=16\nProjectFilePath=C:\\Shows\\Trip\\show.kiv\n"
       "[Slide1]\nobject I:Image\n  ImageName=C:/Shows/Trip/PICS/Red.PNG\nend\n",
       "Pics/red.png", "Pics/red.png"},
      {"[main]\nMinorVersion=34\nopt_music1=\\\\nas\\share\\c2.mp4\n", "c2.mp4", "c2.mp4"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Project);
    std::string Text = C.Project;
    for (size_t At; (At = Text.find('@')) != std::string::npos;) Text.replace(At, 1, Dir);
    std::ofstream(Dir + "p.kiv") << Text;
    const String Project = T / u"p.kiv", Output = UTF8ToWideString(Dir + C.Output);
    EXPECT_EQ(OutputReplacesInput(Project, Output),
              C.Used ? u"the output \"" + Output + u"\" is \"" + UTF8ToWideString(Dir + C.Used) +
                           u"\", which the project \"" + Project + u"\" uses"
                     : String());
  }

  // The first output of a list is a clip the second project plays: the job
  // refuses before anything is written, naming that project.
  std::ofstream(Dir + "p1.kiv") << "[main]\nMinorVersion=34\n[Slide1]\nobject Clip:Video\n  FileName=c.mp4\nend\n";
  std::ofstream(Dir + "p2.kiv") << "[main]\nMinorVersion=34\n[Slide1]\nobject Clip:Video\n  FileName=c2.mp4\nend\n";
  auto Job = MakeRef<TKivEncodingJob>();
  EXPECT_FALSE(Job->Init(ParamStr(T / u"p1.kiv?" + T / u"p2.kiv", T / u"c2.mp4?" + T / u"o2.mp4")));
  EXPECT_EQ(Job->GetError(), u"the output \"" + T / u"c2.mp4" + u"\" is \"" + T / u"c2.mp4" +
                                 u"\", which the project \"" + T / u"p2.kiv" + u"\" uses");
  std::ifstream In(Dir + "c2.mp4");
  std::string Kept;
  In >> Kept;
  EXPECT_EQ(Kept, "c2.mp4");
  EXPECT_FALSE(FileExists(T / u"o2.mp4"));
}

// A clip named by a path of more than 4,096 characters (a project made on
// another system, its folders nested deep), with an extension or without,
// is the file beside the project, as the renderer finds it: "-encoder"
// told to write over it fails before anything is written, alone and as the
// first output of a "?"-list whose second project plays it, and the clip
// keeps its bytes.
TEST_F(EncodingJobTest, AClipNamedByAVeryLongPathIsFoundAndNeverWrittenOver) {
  const std::string Dir = T.SysPath();
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x64:rate=25:duration=1 -c:v libx264 "
                         "-preset ultrafast -pix_fmt yuv420p '" + Dir + "/c.mp4'").c_str()),
            0);
  std::filesystem::copy_file(Dir + "/c.mp4", Dir + "/c");
  const std::string Clip = CommandOutput("cat '" + Dir + "/c.mp4'");
  ASSERT_GT(Clip.size(), 1000u);
  std::string Deep = "C:\\";
  for (int I = 0; I < 2100; ++I) Deep += "d\\";
  ASSERT_GT(Deep.size() + 5, 4096u);
  auto Project = [&](const std::string& Name, const std::string& File) {
    std::ofstream(Dir + "/" + Name) << "[main]\nMinorVersion=34\nopt_scr_width=64\nopt_scr_height=64\n"
                                       "[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n[Slide1]\n"
                                       "object Clip:Video\n  FileName=" + Deep + File + "\n  Duration=1000\nend\n";
  };
  Project("p.kiv", "c.mp4");
  Project("q.kiv", "c");
  const String Plain = WriteSyntheticProject(T, 400, false, u"plain.kiv");
  const struct {
    std::string Projects, Outputs;
    const char* Used;     // the clip written over
    const char* Player;   // the project that plays it
  } Cases[] = {{Dir + "/p.kiv", Dir + "/c.mp4", "c.mp4", "p.kiv"},
               {Dir + "/q.kiv", Dir + "/c", "c", "q.kiv"},
               {WideStringToUTF8(Plain) + "?" + Dir + "/p.kiv", Dir + "/c.mp4?" + Dir + "/o2.mp4", "c.mp4", "p.kiv"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Outputs);
    const int Rc = RunEncoder(WideStringToUTF8(ParamStr(UTF8ToWideString(C.Projects), UTF8ToWideString(C.Outputs))),
                              Dir, Dir + "/out.txt", Dir + "/err.txt");
    const std::string Told = CommandOutput("cat '" + Dir + "/out.txt' '" + Dir + "/err.txt'");
    EXPECT_EQ(Rc, 1) << Told;
    EXPECT_NE(Told.find("the output \"" + Dir + "/" + C.Used + "\" is \"" + Dir + "/" + C.Used +
                        "\", which the project \"" + Dir + "/" + C.Player + "\" uses"),
              std::string::npos)
        << Told;
    EXPECT_EQ(CommandOutput("cat '" + Dir + "/" + C.Used + "'"), Clip);
    EXPECT_FALSE(FileExists(T / u"o2.mp4"));
  }
}

TEST_F(EncodingJobTest, AListOfProjectsEncodesFileAfterFile) {
  const String P1 = WriteSyntheticProject(T, 400, true, u"a.kiv"), P2 = WriteSyntheticProject(T, 800, false, u"b.kiv");
  const String O1 = T / u"a.mp4", O2 = T / u"b.mkv";
  auto Job = MakeRef<TKivEncodingJob>();
  std::vector<bool> Stops;
  Job->OnEncodingStop = [&](bool Close) { Stops.push_back(Close); };
  ASSERT_TRUE(Job->Init(ParamStr(P1 + u"?" + P2, O1 + u"?" + O2)));
  EXPECT_EQ(Job->FileCount(), 2);
  EXPECT_EQ(Job->CurrentOutput(), O1);
  EXPECT_EQ(Job->Settings().ProjectFile, P1);
  RunJob(Job.Get());
  EXPECT_TRUE(Job->GetFinished());
  EXPECT_TRUE(Job->GetSucceeded());
  EXPECT_EQ(Job->CurrentFile(), 2);
  EXPECT_DOUBLE_EQ(Job->TotalProgress(), 100);
  EXPECT_EQ(Stops, std::vector<bool>{false});
  EXPECT_TRUE(FileExists(O1));
  EXPECT_TRUE(FileExists(O2));
}

// Each file's closed output is told at once from the encoder's thread, so the
// owner ends the file without waiting for its next tick.
TEST_F(EncodingJobTest, EachClosedOutputIsToldOnceWhenItIsClosed) {
  const String P1 = WriteSyntheticProject(T, 400, true, u"a.kiv"), P2 = WriteSyntheticProject(T, 400, false, u"b.kiv");
  auto Job = MakeRef<TKivEncodingJob>();
  std::atomic<int32_t> Told{0}, ToldOpen{0};
  Job->OnFileClosed = [&] {
    ++Told;
    // The encoder says it closed by now, and the file is in its place.
    if (!Job->GetEncoder() || !Job->GetEncoder()->GetFileClosed() || !FileExists(Job->CurrentOutput())) ++ToldOpen;
  };
  ASSERT_TRUE(Job->Init(ParamStr(P1 + u"?" + P2, (T / u"a.mp4") + u"?" + (T / u"b.mp4"))));
  int32_t Seen = 0;
  while (!Job->GetFinished() && Job->GetEncoder()) {
    Job->GetEncoder()->WaitCloseActivity();
    EXPECT_EQ(Told.load(), ++Seen);
    Job->Update();
  }
  EXPECT_TRUE(Job->GetSucceeded());
  EXPECT_EQ(Told.load(), 2);
  EXPECT_EQ(ToldOpen.load(), 0);
}

TEST_F(EncodingJobTest, ACancelledJobIsFailedAndStartsNoFurtherFile) {
  const String P1 = WriteSyntheticProject(T, 60000, false, u"a.kiv"), P2 = WriteSyntheticProject(T, 400, false, u"b.kiv");
  auto Job = MakeRef<TKivEncodingJob>();
  Job->AllocEncoder = [] { return SyntheticEncoder(1, -1); };
  ASSERT_TRUE(Job->Init(ParamStr(P1 + u"?" + P2, T / u"a.mp4?" + T / u"b.mp4")));
  Job->Cancel();
  RunJob(Job.Get());
  EXPECT_TRUE(Job->GetFinished());
  EXPECT_FALSE(Job->GetSucceeded());
  EXPECT_TRUE(Job->GetCancelled());
  EXPECT_FALSE(FileExists(T / u"b.mp4"));
}

TEST_F(EncodingJobTest, AFileThatCannotStartStopsTheJob) {
  auto Job = MakeRef<TKivEncodingJob>();
  std::vector<bool> Stops;
  Job->OnEncodingStop = [&](bool Close) { Stops.push_back(Close); };
  EXPECT_FALSE(Job->Init(ParamStr(T / u"missing.kiv", T / u"x.mp4")));
  EXPECT_EQ(Stops, std::vector<bool>{false});
  // The first cause: the project, not the output.
  EXPECT_NE(Job->GetError().find(T / u"missing.kiv"), String::npos) << WideStringToUTF8(Job->GetError());
  EXPECT_EQ(Job->GetError().find(u"Cannot create the file"), String::npos);
  // A failed frame of the second file makes the whole job failed.
  const String P1 = WriteSyntheticProject(T, 400, false, u"a.kiv");
  auto Job2 = MakeRef<TKivEncodingJob>();
  Job2->AllocEncoder = [] { return SyntheticEncoder(-1, 3); };
  ASSERT_TRUE(Job2->Init(ParamStr(P1, T / u"f.mp4")));
  RunJob(Job2.Get());
  EXPECT_TRUE(Job2->GetFinished());
  EXPECT_FALSE(Job2->GetSucceeded());
}

TEST_F(EncodingJobTest, AnOutputAnotherEncodeWritesIsNotTouched) {
  const String P1 = WriteSyntheticProject(T, 400, false, u"a.kiv");
  const String Out = T / u"a.mp4", Markers = T / u"Encodes";
  std::ofstream(StringToSysPath(Out + u".partial")) << "theirs";
  TFileStream* Held = TakeOutputMarker(Markers, Out);
  auto Job = MakeRef<TKivEncodingJob>();
  Job->OutputMarkerFolder = Markers;
  EXPECT_FALSE(Job->Init(ParamStr(P1, Out)));
  EXPECT_EQ(Job->GetError(), u"another process writes " + Out);
  EXPECT_TRUE(FileExists(Out + u".partial"));
  ReleaseOutputMarker(Held);
  // Free again, the output is encoded, its marker held meanwhile and gone after.
  auto Job2 = MakeRef<TKivEncodingJob>();
  Job2->OutputMarkerFolder = Markers;
  ASSERT_TRUE(Job2->Init(ParamStr(P1, Out)));
  EXPECT_TRUE(IsOutputMarkerHeld(Markers, Out));
  RunJob(Job2.Get());
  EXPECT_TRUE(Job2->GetSucceeded());
  Job2.Reset();
  EXPECT_FALSE(FileExists(OutputMarkerPath(Markers, Out)));
}

// Freeing a job deletes its own preview folder and nothing else: an output in
// the system's temporary folder (where downloads sit) or anywhere else, with
// the user's file beside it, stays.
TEST_F(EncodingJobTest, AFreedJobDeletesOnlyItsOwnPreviewFolder) {
  const String P1 = WriteSyntheticProject(T, 400, false, u"a.kiv");
  TTempFolder SystemTemp, PrivateBase, Elsewhere;
  const char* OldTmp = std::getenv("TMPDIR");
  const std::string KeptTmp = OldTmp ? OldTmp : "";
  setenv("TMPDIR", SystemTemp.SysPath().c_str(), 1);
  ReleaseAllTempDirs();
  SetTempRootBase(PrivateBase.Path());
  enum TPlace { InSystemTemp, InPrivateTemp, InOtherFolder };
  for (const TPlace Place : {InSystemTemp, InPrivateTemp, InOtherFolder})
    for (const bool Preview : {false, true}) {
      SCOPED_TRACE(testing::Message() << "place " << int(Place) << ", preview " << Preview);
      const String Folder = Place == InSystemTemp    ? GetTempFolder(true, false)
                            : Place == InPrivateTemp ? AllocTempDir(true, false)
                                                     : Elsewhere.Path() + u"/";
      ASSERT_FALSE(Folder.empty());
      const std::string Root = Place == InSystemTemp    ? SystemTemp.SysPath()
                               : Place == InPrivateTemp ? PrivateBase.SysPath()
                                                        : Elsewhere.SysPath();
      const String Mine = Folder + u"mine" + IntToStr(int32_t(Preview)) + u".mp4";
      if (Place != InPrivateTemp) std::ofstream(StringToSysPath(Mine)) << "the user's";
      // The user agreed to replace this one: it holds the encode afterwards.
      const String Out = Folder + (Preview ? u"preview.mp4" : u"video.mp4");
      std::ofstream(StringToSysPath(Out)) << "old";
      const TTreeSnapshot Before = SnapshotTree(Root);
      String Params = ParamStr(P1, Out);
      if (Preview) Params.replace(Params.find(u"|44100|0|"), 9, u"|44100|1|");
      auto Job = MakeRef<TKivEncodingJob>();
      ASSERT_TRUE(Job->Init(Params));
      EXPECT_EQ(Job->PreviewMode(), Preview);
      RunJob(Job.Get());
      EXPECT_TRUE(Job->GetSucceeded());
      Job.Reset();
      const std::string Rel = StringToSysPath(Out).substr(Root.size());
      const std::string FolderRel = StringToSysPath(RemovePathDelimiter(Folder)).substr(Root.size());
      const bool Gone = Place == InPrivateTemp && Preview;
      // The lock file beside a private folder goes with it.
      const std::string Want = Gone ? "-" + FolderRel + "\n-" + FolderRel + ".lock\n-" + FolderRel + "/preview.mp4\n"
                                    : "~" + Rel + "\n";
      EXPECT_EQ(TreeChanges(Before, SnapshotTree(Root)), Want);
    }
  ReleaseAllTempDirs();
  SetTempRootBase(String());
  if (OldTmp)
    setenv("TMPDIR", KeptTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// An output named with a byte that is no UTF-8 is written under exactly
// that name; the look-alike whose name is the UTF-8 of U+FFFD stays as it was.
TEST_F(EncodingJobTest, AnOutputNameThatIsNoUTF8IsWrittenAsItsOwnBytes) {
  const String P1 = WriteSyntheticProject(T, 400, false, u"a.kiv");
  TTempFolder Out;
  std::ofstream(Out.SysPath() + "/lat\xEF\xBF\xBD.converted.mp4") << "the user's";
  const TTreeSnapshot Before = SnapshotTree(Out.SysPath());
  auto Job = MakeRef<TKivEncodingJob>();
  ASSERT_TRUE(Job->Init(ParamStr(P1, SysPathToString(Out.SysPath() + "/lat\xE9.converted.mp4"))));
  RunJob(Job.Get());
  EXPECT_TRUE(Job->GetSucceeded());
  Job.Reset();
  EXPECT_EQ(TreeChanges(Before, SnapshotTree(Out.SysPath())), "+/lat\xE9.converted.mp4\n");
}

TEST_F(EncodingJobTest, SpeedAndElapsedTimeFollowTheEncoderClock) {
  const String P1 = WriteSyntheticProject(T, 60000, false);
  auto Job = MakeRef<TKivEncodingJob>();
  EXPECT_EQ(Job->FPSProgress(), 0);
  EXPECT_EQ(Job->ElapsedTime(), 0);
  TKivEncoder* Encoder = nullptr;
  Job->AllocEncoder = [&] {
    Encoder = new TKivEncoder;
    Encoder->Clock = FakeClock;
    auto* P = new TSyntheticProducer;
    P->StallAfter = 0;
    Encoder->SetProducer(P);
    return Encoder;
  };
  FakeNow = 500;
  ASSERT_TRUE(Job->Init(ParamStr(P1, T / u"s.mp4")));
  FakeNow = 2500;
  EXPECT_EQ(Job->ElapsedTime(), 2000);
  Encoder->SetPaused(true);
  FakeNow = 9000;
  EXPECT_EQ(Job->ElapsedTime(), 2000);
  Encoder->SetPaused(false);
  // FPSProgress = total progress x duration x rate x 0.01 / elapsed.
  const double P = Encoder->GetTotalProgress();
  EXPECT_DOUBLE_EQ(Job->FPSProgress(), P * 60000 * 25 * 0.01 / 2000);
  Job->Cancel();
  RunJob(Job.Get());
  EXPECT_FALSE(Job->GetSucceeded());
}

TEST_F(EncodingJobTest, OnlyASucceededHtml5JobWritesItsPage) {
  const String P1 = WriteSyntheticProject(T, 400, false, u"a.kiv");
  const String Template = T / u"videohtml.ini";
  std::ofstream(StringToSysPath(Template)) << "<video src=\"{{FileName}}\"{{#if_loop}} loop{{/if_loop}}></video>";
  // Output type 4, page 320 x 180, flags 64 + 512 (loop).
  const String Html5 = P1 + u"|4|" + T / u"Trip.final.mp4" +
                       u"|320|180|||||64|64|aac|libx264|230|25|1|128|44100|0|576|-crf|-preset ultrafast|[64x64, 23]";
  auto Job = MakeRef<TKivEncodingJob>();
  Job->HTML5Template = Template;
  ASSERT_TRUE(Job->Init(Html5));
  RunJob(Job.Get());
  ASSERT_TRUE(Job->GetSucceeded());
  EXPECT_EQ(Job->HTML5PageFile(), T / u"Trip.final.html");
  EXPECT_EQ(Job->HTML5Snippet(), u"<video src=\"Trip.final.mp4\" loop></video>");
  EXPECT_TRUE(FileExists(T / u"Trip.final.html"));

  // Cancelled: no page.
  auto Cancelled = MakeRef<TKivEncodingJob>();
  Cancelled->HTML5Template = Template;
  Cancelled->AllocEncoder = [] { return SyntheticEncoder(1, -1); };
  const String P2 = WriteSyntheticProject(T, 60000, false, u"b.kiv");
  String Params = Html5;
  Params.replace(0, P1.size(), P2);
  Params.replace(Params.find(u"Trip.final.mp4"), 14, u"Cut.mp4");
  ASSERT_TRUE(Cancelled->Init(Params));
  Cancelled->Cancel();
  RunJob(Cancelled.Get());
  EXPECT_FALSE(Cancelled->GetSucceeded());
  EXPECT_EQ(Cancelled->HTML5Snippet(), u"");
  EXPECT_FALSE(FileExists(T / u"Cut.html"));
}

TEST_F(EncodingJobTest, TheHeadlessModeEndsWithTheExitCodeOfTheOutcome) {
  const String P1 = WriteSyntheticProject(T, 400, true);
  struct TCase {
    String Params;
    int32_t Code;
  } Cases[] = {{ParamStr(P1, T / u"ok.mp4"), 0}, {ParamStr(T / u"none.kiv", T / u"no.mp4"), 1}};
  for (const TCase& C : Cases) {
    auto Runner = MakeRef<TEncoderModeRunner>();
    static int32_t DoneCalls;
    DoneCalls = 0;
    Runner->OnDone = [](TEncoderModeRunner*) { ++DoneCalls; };
    const bool Started = Runner->Start(C.Params);
    EXPECT_EQ(Started, C.Code == 0);
    while (!Runner->Done()) {
      Runner->Job()->GetEncoder()->WaitCloseActivity();
      Runner->OnTimer(nullptr);
    }
    EXPECT_EQ(Runner->ExitCode(), C.Code);
    EXPECT_EQ(DoneCalls, 1);
  }
  EXPECT_TRUE(FileExists(T / u"ok.mp4"));
  // The runner's tick came from the process-wide timer multiplexer.
  FinalizeTimers();
}

// A parameter string with a stray value in its quality prefix ("-crf 4",
// which would reach x264 as "-crf 4 23" and be dropped) fails the encode
// before it starts, through the program's own "-encoder" mode: the exit
// code is 1, the message names the field and its text, no output is made.
TEST_F(EncodingJobTest, AMalformedParameterStringFailsBeforeTheEncodeStarts) {
  const String P1 = WriteSyntheticProject(T, 400, false);
  const String Out = T / u"bad.mp4";
  String Params = ParamStr(P1, Out);
  Params.replace(Params.find(u"|-crf|"), 6, u"|-crf 4|");
  auto Job = MakeRef<TKivEncodingJob>();
  EXPECT_FALSE(Job->Init(Params));
  EXPECT_EQ(Job->GetError(), u"encoder parameter field 20 (quality prefix) is not one option name or an option text "
                             u"holding %quality%: \"-crf 4\"");
  EXPECT_EQ(Job->GetEncoder(), nullptr);

  const std::string Dir = T.SysPath();
  const int Rc = RunEncoder(WideStringToUTF8(Params), Dir, Dir + "/bad.out.txt", Dir + "/bad.err.txt");
  const std::string Told = CommandOutput("cat '" + Dir + "/bad.out.txt' '" + Dir + "/bad.err.txt'");
  EXPECT_EQ(Rc, 1) << Told;
  EXPECT_NE(Told.find("field 20 (quality prefix) is not one option name or an option text holding %quality%: "
                      "\"-crf 4\""),
            std::string::npos)
      << Told;
  EXPECT_FALSE(FileExists(Out));
}

}  // namespace
