// The whole road: a clip queued with the converter's hand-over, then the
// built program in "-TaskListMode" renders and encodes it. The output is
// checked with ffprobe and against the source frame by frame (PSNR).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "../presets/FFProbe.h"
#include "ChildProcess.h"
#include "CommandOutput.h"
#include "TaskTestTools.h"
#include "TestPaths.h"
#include "app/tasks/ConverterCore.h"
#include "app/tasks/TaskData.h"
#include "base/StringList.h"

namespace {

// One frame at Seconds decoded to RGB by the file's own colour tags.
std::string FrameRGB(const std::string& File, const char* Seconds) {
  // With -ss after -i, FFmpeg decodes from the start and drops frames up to Seconds, so the frame
  // does not depend on where keyframes lie. The path is put in single quotes for the shell, so it
  // must hold none itself.
  return CommandOutput("ffmpeg -nostdin -hide_banner -loglevel error -i '" + File + "' -ss " + Seconds +
               " -frames:v 1 -vf format=rgb24 -f rawvideo -");
}

// Peak signal-to-noise ratio in dB over all bytes; higher is closer. If every byte is off by 8,
// MSE is 64 and the result is 10 * log10(65025 / 64), about 30.1, just above the limit the test
// sets.
double PSNR(const std::string& A, const std::string& B) {
  // A failed or short decode scores 0 and so misses any positive limit; this also keeps the loop
  // inside B and the division away from zero.
  if (A.size() != B.size() || A.empty()) return 0;
  double Sum = 0;
  for (size_t I = 0; I < A.size(); ++I) {
    // Plain char may be signed: without uint8_t, 200 would read as -56 and its distance to 100
    // would be 156 instead of 100.
    const double D = double(uint8_t(A[I])) - double(uint8_t(B[I]));
    Sum += D * D;
  }
  const double MSE = Sum / double(A.size());
  // Equal frames have no error to divide by, so they get a finite 99.
  return MSE == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / MSE);
}

std::string Probe(const std::string& File, const std::string& Stream, const std::string& Entries) {
  return CommandOutput("ffprobe -v error -select_streams " + Stream + " -show_entries " + Entries +
               " -of default=noprint_wrappers=1 '" + File + "'");
}

TEST(TaskListEndToEnd, AQueuedClipIsRenderedAndEncoded) {
  TTempFolder Tmp;
  const std::string Clip = Tmp.SysPath() + "/clip.mp4";
  // The colour tags are written out because FrameRGB converts by them.
  ASSERT_EQ(std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                         "testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i "
                         "sine=frequency=440:sample_rate=44100:duration=2 -c:v libx264 -pix_fmt yuv420p "
                         "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -c:a aac -ac 2 -shortest '" +
                         Clip + "'")
                            .c_str()),
            0);
  // The task, written as the converter hands it over, into the data folder
  // the program will use.
  const std::string Data = Tmp.SysPath() + "/data/videoconverter/Versions/1.0";
  const String Resources = U(std::string(TestDataDir()) + "/../../resources");
  std::string Id;
  {
    // The probe hook is global: it is put back before the assertion, which leaves the test on
    // failure.
    auto Saved = ProbeVideoFile;
    ProbeVideoFile = &FFProbeVideoFile;
    TRef<TStringList> Files = MakeRef<TStringList>();
    Files->Add(U(Clip));
    Id = QueueAsConvert(Data, Resources, Files.Get());
    ProbeVideoFile = Saved;
    ASSERT_FALSE(Id.empty());
  }

  const std::string Out = Tmp.SysPath() + "/stdout.txt", Err = Tmp.SysPath() + "/stderr.txt";
  // XDG_DATA_HOME is the folder above "videoconverter/Versions/1.0", so the program finds the task
  // queued in Data.
  const int Rc = RunChild(VC_PROGRAM, {"-TaskListMode"},
                          EnvironmentWith({{"VC_HEADLESS", "1"},
                                           {"XDG_DATA_HOME", Tmp.SysPath() + "/data"},
                                           {"XDG_CACHE_HOME", Tmp.SysPath() + "/cache"}}),
                          Out, Err, 600000);
  ASSERT_EQ(Rc, 0) << ReadText(Err);
  const std::string Output = Tmp.SysPath() + "/clip.converted.mp4";
  EXPECT_NE(ReadText(Out).find(Output + ": finished ("), std::string::npos) << ReadText(Out) << ReadText(Err);

  const std::string Task = ReadText(Data + "/TaksList/" + Id + "/TaskData");
  EXPECT_NE(Task.find("State=1"), std::string::npos) << Task;
  // What the converter wrote beside the task list's keys stays: the id in
  // its place and the project's length.
  EXPECT_EQ(Task.rfind("\xEF\xBB\xBFGUID=" + Id + "\r\n", 0), 0u) << Task;
  // Milliseconds: the clip lasts 2 s.
  EXPECT_NE(Task.find("\r\ntime1=2000\r\n"), std::string::npos) << Task;
  TFakeClips NoProbe;
  TRef<TTaskData> T = MakeRef<TTaskData>(U(Data + "/TaksList"), U(Id));
  EXPECT_EQ(T->GetTaskState(0), tsFinished);
  EXPECT_GT(T->FPS, 0);
  EXPECT_GT(T->TimeElapsed, 0);

  EXPECT_EQ(Probe(Output, "v", "stream=codec_name,width,height,r_frame_rate"),
            "codec_name=h264\nwidth=320\nheight=240\nr_frame_rate=25/1\n");
  EXPECT_EQ(Probe(Output, "a", "stream=codec_name,sample_rate,channels"),
            "codec_name=aac\nsample_rate=44100\nchannels=2\n");
  EXPECT_EQ(CommandOutput("ffprobe -v error -show_entries stream=index -of csv=p=0 '" + Output + "' | wc -l"), "2\n");
  // substr(9) cuts off "duration=". The tolerance of 0.1 s is two and a half frames at 25 fps.
  const double Duration = std::atof(Probe(Output, "v", "format=duration").substr(9).c_str());
  EXPECT_NEAR(Duration, 2.0, 0.1);
  // volumedetect reports through FFmpeg's log on standard error, hence 2>&1 and no lowered log
  // level.
  const std::string Volume = CommandOutput("ffmpeg -nostdin -hide_banner -i '" + Output +
                                   "' -af volumedetect -vn -f null - 2>&1 | grep mean_volume");
  const size_t At = Volume.find("mean_volume: ");
  ASSERT_NE(At, std::string::npos) << Volume;
  // 13 is the length of "mean_volume: "; atof stops at the unit. A silent track would lie far
  // below -30 dB.
  EXPECT_GT(std::atof(Volume.c_str() + At + 13), -30.0) << Volume;

  // Frames from the middle and near the end, so that a drift in timing shows as well.
  for (const char* Seconds : {"1.0", "1.8"}) {
    const std::string A = FrameRGB(Clip, Seconds), B = FrameRGB(Output, Seconds);
    ASSERT_EQ(A.size(), size_t(320 * 240 * 3)) << Seconds;
    EXPECT_GE(PSNR(A, B), 30.0) << Seconds;
  }
}

}  // namespace
