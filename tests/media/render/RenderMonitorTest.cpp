#include "media/render/RenderMonitor.h"

#include <gtest/gtest.h>

#include "CommandOutput.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../../base/FakeApplication.h"
#include "TempFolder.h"
#include "app/core/ProgDummy.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/core/SysBitmap.h"
#include "media/encode/KivEncoder.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "project/convert/KivProjectConverter1.h"

namespace {

// Paints the show's time into the frame: Y = 16 + (T1 / 40) mod 200.
class TFakeRenderer : public TFrameRenderer {
public:
  static inline std::vector<double> Times;
  static inline double FailFrom = -1;
  static inline TSize OpenedSize;
  static inline TFloatRect OpenedViewport;

  bool OpenProject(const TFloatRect& Viewport, TIniFile*, bool, const TSize& RenderSize) override {
    OpenedSize = RenderSize;
    OpenedViewport = Viewport;
    return true;
  }
  void Init() override {}
  bool Render(double T1, double, TSysBitmap* Bitmap) override {
    if (FailFrom >= 0 && T1 >= FailFrom) return false;
    Times.push_back(T1);
    const uint8_t Y = uint8_t(16 + int(T1 / 40) % 200);
    Bitmap->FillRect(Rect(0, 0, Bitmap->Width, Bitmap->Height), TFColorA{128, 128, Y, 255});
    return true;
  }
};

TFrameRenderer* AllocFake(const TFrameRendererOptions&) { return new TFakeRenderer; }

class RenderMonitorTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FFmpegInit(0));
    InstallFFmpegMedia();
    InstallKivConverter1();
    InstallRenderThread();
    AllocFrameRenderer = AllocFake;
    TFakeRenderer::Times.clear();
    TFakeRenderer::FailFrom = -1;
  }
  void TearDown() override {
    AllocFrameRenderer = nullptr;
    AllocFrameProducer = nullptr;
    A->Free();
    // The program values the render thread asked for.
    FreeProgDummy();
  }

  String Project(int32_t DurationMs, int32_t W = 320, int32_t H = 180) {
    const std::string Text = "[main]\nMinorVersion=34\nopt_scr_width=" + std::to_string(W) +
                             "\nopt_scr_height=" + std::to_string(H) + "\n[Times]\nopt_slidescount=1\nopt_synchpos1=" +
                             std::to_string(DurationMs) + "\n[Slide1]\n";
    const String Path = T / u"show.kivx";
    EXPECT_TRUE(WriteBytesToFile(Path, TByteArray(Text.begin(), Text.end())));
    return Path;
  }
  TKivEncodeParams Params(const String& ProjectFile, const String& Out) {
    TKivEncodeParams P;
    P.ProjectFile = ProjectFile;
    P.OutputFile = Out;
    P.VideoCodec = u"libx264";
    P.AudioCodec = u"aac";
    P.VideoCmdLine = u"-preset ultrafast";
    P.FrameSize = TSize{64, 48};
    P.VideoBitRate = 500;
    return P;
  }
  // A new encoder over a render thread that reports its end here.
  TRef<TKivEncoder> MakeEncoder() {
    auto E = MakeRef<TKivEncoder>();
    auto* R = new TRenderMonitor;
    R->OnFinish = MakeMethod<&RenderMonitorTest::Finished>(this);
    R->OnStabProgress = [](double, double, TSysBitmap*) {};
    E->SetProducer(R);
    RenderEnded = false;
    return E;
  }
  void Finished(TRefObject*) { RenderEnded = true; }
  // The main thread: performs the render requests until the render thread
  // has ended, then waits for the encoder's.
  void Pump(TKivEncoder* E) {
    while (!RenderEnded) {
      A->WaitScheduled(1);
      A->Deliver();
    }
    E->WaitCloseActivity();
    E->CloseProducer();
  }

  bool RenderEnded = false;

  TFakeApp* A = new TFakeApp;
  TTempFolder T;
};

TEST(RenderPlacement, FitLetterboxesAndFillCrops) {
  const TRenderPlacement Fit = PlaceShowInFrame({1920, 1080}, {640, 480}, false);
  EXPECT_EQ(Fit.RenderSize, (TSize{640, 360}));
  EXPECT_EQ(Fit.DestRect, Rect(0, 60, 640, 420));
  EXPECT_FLOAT_EQ(Fit.Viewport.Right, 640);
  EXPECT_FLOAT_EQ(Fit.Viewport.Bottom, 360);
  const TRenderPlacement Fill = PlaceShowInFrame({1920, 1080}, {640, 480}, true);
  EXPECT_EQ(Fill.RenderSize, (TSize{853, 480}));
  EXPECT_EQ(Fill.DestRect, Rect(0, 0, 640, 480));
  EXPECT_FLOAT_EQ(Fill.Viewport.Left, -106.5f);
  EXPECT_FLOAT_EQ(Fill.Viewport.Right, 746.5f);
  // A project without a picture size takes the frame's.
  const TRenderPlacement None = PlaceShowInFrame({0, 0}, {640, 480}, false);
  EXPECT_EQ(None.DestRect, Rect(0, 0, 640, 480));
}

TEST_F(RenderMonitorTest, TenSecondsAtTwentyFiveGiveTwoHundredFiftyPictures) {
  const String Out = T / u"ten.mp4";
  TRef<TKivEncoder> E = MakeEncoder();
  ASSERT_TRUE(E->Encode(Params(Project(10000), Out)));
  EXPECT_EQ(E->GetDuration(), 10000);
  Pump(E.Get());
  EXPECT_TRUE(E->GetFinished());
  EXPECT_FALSE(E->GetFailed());
  // Frames 0..250 drawn on the main thread, frame N at N x 40 ms; the
  // output holds the show's 250 pictures, 0..249.
  ASSERT_EQ(TFakeRenderer::Times.size(), 251u);
  for (size_t I = 0; I < TFakeRenderer::Times.size(); ++I) ASSERT_DOUBLE_EQ(TFakeRenderer::Times[I], I * 40.0);
  EXPECT_EQ(TFakeRenderer::OpenedSize, (TSize{64, 36}));
  const std::string V = CommandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=width,height,nb_read_frames -of default=noprint_wrappers=1 '" +
                                   StringToSysPath(Out) + "'");
  EXPECT_NE(V.find("nb_read_frames=250"), std::string::npos) << V;
  EXPECT_NE(V.find("width=64"), std::string::npos) << V;
}

TEST_F(RenderMonitorTest, AFailedRenderEndsTheEncodeAsFailed) {
  TFakeRenderer::FailFrom = 400;
  TRef<TKivEncoder> E = MakeEncoder();
  ASSERT_TRUE(E->Encode(Params(Project(10000), T / u"fail.mp4")));
  Pump(E.Get());
  EXPECT_FALSE(E->GetFinished());
  EXPECT_TRUE(E->GetFailed());
  EXPECT_EQ(TFakeRenderer::Times.size(), 10u);
}

TEST_F(RenderMonitorTest, APreviewIsLimitedAndAnUnreadableProjectIsRefused) {
  TRef<TKivEncoder> E = MakeEncoder();
  TKivEncodeParams P = Params(Project(60000), T / u"preview.mp4");
  P.PreviewSeconds = 1;
  ASSERT_TRUE(E->Encode(P));
  EXPECT_EQ(E->GetDuration(), 1000);
  Pump(E.Get());
  EXPECT_TRUE(E->GetFinished());
  EXPECT_EQ(TFakeRenderer::Times.size(), 26u);

  // Through the installed allocator.
  auto E2 = MakeRef<TKivEncoder>();
  EXPECT_FALSE(E2->Encode(Params(T / u"missing.kivx", T / u"none.mp4")));
  const std::string Newer = "[main]\nMinorVersion=40\n";
  ASSERT_TRUE(WriteBytesToFile(T / u"newer.kivx", TByteArray(Newer.begin(), Newer.end())));
  auto* Lines = new TMemLog(false, String());
  SetLog(Lines);
  TRef<TKivEncoder> E3 = MakeEncoder();
  EXPECT_FALSE(E3->Encode(Params(T / u"newer.kivx", T / u"none.mp4")));
  TStream* Logged = Lines->GetStream();
  ASSERT_NE(Logged, nullptr);
  std::string Text(size_t(Logged->GetSize()), '\0');
  Logged->SetPosition(0);
  Logged->Read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(Text.data()), Text.size()), int32_t(Text.size()));
  SetLog(nullptr);
  // The refusal names the file and its format, unlike a missing file.
  EXPECT_NE(Text.find(StringToSysPath(T / u"newer.kivx") + ": project format 40 is newer than this program reads"),
            std::string::npos)
      << Text;
}

}  // namespace
