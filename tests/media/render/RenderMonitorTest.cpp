#include "media/render/RenderMonitor.h"

#include <gtest/gtest.h>

#include "CommandOutput.h"

#include <algorithm>
#include <cmath>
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

// Gives planes: Y = 16 + (T / 40) mod 200 in the left half and 235 in the
// right, Cb 90 for a BT.601 coding and 160 for BT.709, Cr 128. Size is the
// render size it was opened for.
class TFakePlanarRenderer : public TFakeRenderer {
public:
  static inline int32_t PlanarCalls = 0;
  static inline std::vector<TVideoMatrix> Matrices;
  bool CanRenderPlanes() const override { return true; }
  bool RenderPlanes(double T, uint8_t* Planes, const TVideoYUVCoding& Coding) override {
    if (FailFrom >= 0 && T >= FailFrom) return false;
    Times.push_back(T);
    ++PlanarCalls;
    Matrices.push_back(Coding.Matrix);
    const int32_t W = OpenedSize.cx, H = OpenedSize.cy, CW = (W + 1) / 2, CH = (H + 1) / 2;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) Planes[Y * W + X] = X < W / 2 ? uint8_t(16 + int(T / 40) % 200) : 235;
    std::fill_n(Planes + W * H, CW * CH, Coding.Matrix == vm_BT601 ? 90 : 160);
    std::fill_n(Planes + W * H + CW * CH, CW * CH, 128);
    return true;
  }
};

TFrameRenderer* AllocFakePlanar(const TFrameRendererOptions&) { return new TFakePlanarRenderer; }

// The planar fake in two steps, as a GPU renderer gives them: a queued frame
// is painted into one of three buffers in flight and copied out when taken.
// The log tells the order: "d<frame>" when a frame is drawn, "t<frame>"
// when it is taken ("x<frame>" dropped).
class TFakeQueuedRenderer : public TFakePlanarRenderer {
public:
  static inline std::vector<std::string> Events;
  static inline int32_t Peak = 0;
  int32_t QueuePlanes(double T, const TVideoYUVCoding& Coding) override {
    for (int32_t I = 0; I < 3; ++I) {
      if (Busy[I]) continue;
      const size_t Bytes = size_t(OpenedSize.cx) * size_t(OpenedSize.cy) * 3 / 2;
      Pending[I].resize(Bytes);
      if (!RenderPlanes(T, Pending[I].data(), Coding)) return -1;
      Busy[I] = true;
      Frame[I] = int32_t(std::lround(T / 40));
      Events.push_back("d" + std::to_string(Frame[I]));
      Peak = std::max(Peak, int32_t(Busy[0]) + Busy[1] + Busy[2]);
      return I;
    }
    return -1;
  }
  bool TakePlanes(int32_t Read, uint8_t* Planes) override {
    if (Read < 0 || Read > 2 || !Busy[Read]) return false;
    Busy[Read] = false;
    Events.push_back((Planes ? "t" : "x") + std::to_string(Frame[Read]));
    if (Planes) std::copy(Pending[Read].begin(), Pending[Read].end(), Planes);
    return Planes != nullptr;
  }
  int32_t MaxPlanesInFlight() const override { return 3; }
  std::vector<uint8_t> Pending[3];
  bool Busy[3] = {};
  int32_t Frame[3] = {};
};

TFrameRenderer* AllocFakeQueued(const TFrameRendererOptions&) { return new TFakeQueuedRenderer; }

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
    TFakePlanarRenderer::PlanarCalls = 0;
    TFakePlanarRenderer::Matrices.clear();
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
    Monitor = R;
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
  TRenderMonitor* Monitor = nullptr;  // owned by the encoder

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

// A show whose shape is the frame's but for an odd side made even (fitted it
// would leave at most a pixel of bars, covering it could crop two) fills the
// whole frame, stretched, with no sub-pixel offset; a real bar stays.
TEST(RenderPlacement, ARoundedSideFillsTheFrame) {
  const struct {
    TSize Project, Frame;
  } Cases[] = {{{853, 481}, {854, 482}}, {{910, 481}, {910, 482}}, {{1137, 481}, {1138, 482}}, {{1921, 1080}, {1920, 1080}}};
  for (const auto& C : Cases)
    for (bool FillFrame : {false, true}) {
      SCOPED_TRACE(std::to_string(C.Project.cx) + "x" + std::to_string(C.Project.cy) + (FillFrame ? " fill" : " fit"));
      const TRenderPlacement P = PlaceShowInFrame(C.Project, C.Frame, FillFrame);
      EXPECT_EQ(P.RenderSize, C.Frame);
      EXPECT_EQ(P.DestRect, Rect(0, 0, C.Frame.cx, C.Frame.cy));
      EXPECT_FLOAT_EQ(P.Viewport.Left, 0);
      EXPECT_FLOAT_EQ(P.Viewport.Top, 0);
      EXPECT_FLOAT_EQ(P.Viewport.Right, float(C.Frame.cx));
      EXPECT_FLOAT_EQ(P.Viewport.Bottom, float(C.Frame.cy));
    }
  // Two pixels of bars are the project's own shape.
  const TRenderPlacement Bars = PlaceShowInFrame({852, 480}, {856, 480}, false);
  EXPECT_EQ(Bars.RenderSize, (TSize{852, 480}));
  EXPECT_EQ(Bars.DestRect, Rect(2, 0, 854, 480));
  // An odd side below the frame's grows by one, as slides are sized: the
  // picture fills its place to the last column.
  const TRenderPlacement Odd = PlaceShowInFrame({451, 360}, {640, 360}, false);
  EXPECT_EQ(Odd.RenderSize, (TSize{452, 360}));
  EXPECT_EQ(Odd.DestRect, Rect(94, 0, 546, 360));
  EXPECT_FLOAT_EQ(Odd.Viewport.Right, 452);
  const TRenderPlacement Tall = PlaceShowInFrame({360, 451}, {360, 640}, false);
  EXPECT_EQ(Tall.RenderSize, (TSize{360, 452}));
  EXPECT_EQ(Tall.DestRect, Rect(0, 94, 360, 546));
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

// The decoded output's planes as coded, frame after frame (planar 4:2:0).
std::string RenderedPlanes(const String& File) {
  return CommandOutput("ffmpeg -v error -i '" + StringToSysPath(File) + "' -f rawvideo -pix_fmt yuv420p -");
}

TEST_F(RenderMonitorTest, AWholeFramePictureIsRenderedStraightIntoThePoolAsPlanes) {
  AllocFrameRenderer = AllocFakePlanar;
  struct TCase {
    TSize ProjectSize;
    bool BT601;
    bool Planar;
  } Cases[] = {
      {{64, 48}, false, true},   // the picture is the frame
      {{64, 48}, true, true},    // a BT.601 output: the planes are coded with its matrix
      {{320, 180}, false, false},  // letterboxed: the packed road keeps the bars
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.ProjectSize.cx);
    TFakeRenderer::Times.clear();
    TFakePlanarRenderer::PlanarCalls = 0;
    TFakePlanarRenderer::Matrices.clear();
    const String Out = T / (C.BT601 ? u"planar601.mp4" : C.Planar ? u"planar.mp4" : u"packed.mp4");
    TRef<TKivEncoder> E = MakeEncoder();
    TKivEncodeParams P = Params(Project(2000, C.ProjectSize.cx, C.ProjectSize.cy), Out);
    P.VideoCmdLine = u"-preset ultrafast -qp 0";
    if (C.BT601) {
      // An untagged codec below 720 lines is read as BT.601.
      P.VideoCodec = u"mpeg4";
      P.VideoCmdLine = String();
      P.VideoBitRate = 4000;
    }
    ASSERT_TRUE(E->Encode(P));
    EXPECT_EQ(Monitor->RendersPlanes(), C.Planar);
    // Only the packed road draws into a frame-sized target of its own.
    EXPECT_EQ(Monitor->Target() != nullptr, !C.Planar);
    Pump(E.Get());
    ASSERT_TRUE(E->GetFinished());
    EXPECT_FALSE(E->GetFailed());
    ASSERT_EQ(TFakeRenderer::Times.size(), 51u);
    EXPECT_EQ(TFakePlanarRenderer::PlanarCalls, C.Planar ? 51 : 0);
    if (!C.Planar) continue;
    for (TVideoMatrix M : TFakePlanarRenderer::Matrices) ASSERT_EQ(M, C.BT601 ? vm_BT601 : vm_BT709);
    // Every picture of the output is the one written into its slot: the
    // left half carries the frame's number, the right half stays white.
    const std::string Coded = RenderedPlanes(Out);
    constexpr int32_t FrameBytes = 64 * 48 * 3 / 2;
    ASSERT_EQ(Coded.size(), size_t(50 * FrameBytes));
    for (int32_t F = 0; F < 50; ++F) {
      const uint8_t* Pic = reinterpret_cast<const uint8_t*>(Coded.data()) + F * FrameBytes;
      const int Slack = C.BT601 ? 4 : 1;
      ASSERT_NEAR(Pic[20 * 64 + 10], 16 + F, Slack) << F;
      ASSERT_NEAR(Pic[20 * 64 + 50], 235, Slack) << F;
      ASSERT_NEAR(Pic[64 * 48 + 5], C.BT601 ? 90 : 160, Slack) << F;
    }
  }
}

// Frames drawn ahead: while frame N's planes come back, frames N + 1 and
// N + 2 are drawn already; the output holds the same pictures, byte for
// byte, as with each frame read back before the next is drawn, and every
// frame drawn is taken, the last ones at the end of the show.
TEST_F(RenderMonitorTest, PlanarFramesAreDrawnAheadOfTheirReadback) {
  AllocFrameRenderer = AllocFakeQueued;
  std::string Coded[2];
  for (int32_t Depth : {1, 3}) {
    SCOPED_TRACE(Depth);
    TFakeRenderer::Times.clear();
    TFakeQueuedRenderer::Events.clear();
    TFakeQueuedRenderer::Peak = 0;
    const String Out = T / (Depth == 1 ? u"depth1.mp4" : u"depth3.mp4");
    TRef<TKivEncoder> E = MakeEncoder();
    Monitor->SetPipelineDepth(Depth);
    TKivEncodeParams P = Params(Project(2000, 64, 48), Out);
    P.VideoCmdLine = u"-preset ultrafast -qp 0";
    ASSERT_TRUE(E->Encode(P));
    ASSERT_TRUE(Monitor->RendersPlanes());
    Pump(E.Get());
    ASSERT_TRUE(E->GetFinished());
    EXPECT_FALSE(E->GetFailed());
    // Frames 0..50, each drawn once, in order.
    ASSERT_EQ(TFakeRenderer::Times.size(), 51u);
    for (size_t I = 0; I < 51; ++I) ASSERT_DOUBLE_EQ(TFakeRenderer::Times[I], I * 40.0);
    const auto& Ev = TFakeQueuedRenderer::Events;
    ASSERT_EQ(Ev.size(), 102u);
    EXPECT_EQ(TFakeQueuedRenderer::Peak, Depth);
    if (Depth == 1) {
      for (size_t I = 0; I < 51; ++I) ASSERT_EQ(Ev[2 * I] + Ev[2 * I + 1], "d" + std::to_string(I) + "t" + std::to_string(I));
    } else {
      // d0 d1 d2 t0 d3 t1 ... d50 t48 t49 t50: the last frames flushed.
      EXPECT_EQ(Ev[0] + Ev[1] + Ev[2] + Ev[3], "d0d1d2t0");
      for (size_t I = 1; I <= 48; ++I)
        ASSERT_EQ(Ev[2 + 2 * I] + Ev[3 + 2 * I], "d" + std::to_string(I + 2) + "t" + std::to_string(I));
      EXPECT_EQ(Ev[100] + Ev[101], "t49t50");
    }
    Coded[Depth == 1 ? 0 : 1] = RenderedPlanes(Out);
  }
  ASSERT_EQ(Coded[0].size(), size_t(50 * 64 * 48 * 3 / 2));
  EXPECT_TRUE(Coded[0] == Coded[1]);
}

TEST_F(RenderMonitorTest, AFailedRenderEndsTheEncodeAsFailed) {
  TFakeRenderer::FailFrom = 400;
  TRef<TKivEncoder> E = MakeEncoder();
  ASSERT_TRUE(E->Encode(Params(Project(10000), T / u"fail.mp4")));
  Pump(E.Get());
  EXPECT_FALSE(E->GetFinished());
  EXPECT_TRUE(E->GetFailed());
  EXPECT_EQ(TFakeRenderer::Times.size(), 10u);

  // The same through the planar road.
  AllocFrameRenderer = AllocFakePlanar;
  TFakeRenderer::Times.clear();
  TRef<TKivEncoder> E2 = MakeEncoder();
  ASSERT_TRUE(E2->Encode(Params(Project(10000, 64, 48), T / u"failplanar.mp4")));
  EXPECT_TRUE(Monitor->RendersPlanes());
  Pump(E2.Get());
  EXPECT_FALSE(E2->GetFinished());
  EXPECT_TRUE(E2->GetFailed());
  EXPECT_EQ(TFakeRenderer::Times.size(), 10u);

  // Drawing ahead: the frames drawn before the failure are dropped, none
  // is left in flight.
  AllocFrameRenderer = AllocFakeQueued;
  TFakeRenderer::Times.clear();
  TFakeQueuedRenderer::Events.clear();
  TRef<TKivEncoder> E3 = MakeEncoder();
  ASSERT_TRUE(E3->Encode(Params(Project(10000, 64, 48), T / u"failqueued.mp4")));
  Pump(E3.Get());
  EXPECT_TRUE(E3->GetFailed());
  EXPECT_EQ(TFakeRenderer::Times.size(), 10u);
  const auto& Ev = TFakeQueuedRenderer::Events;
  EXPECT_EQ(std::count_if(Ev.begin(), Ev.end(), [](const std::string& S) { return S[0] == 'd'; }), 10);
  EXPECT_EQ(std::count_if(Ev.begin(), Ev.end(), [](const std::string& S) { return S[0] != 'd'; }), 10);
}

// An encode that cannot start keeps its first cause: the encoder that does
// not exist, the output that cannot be created (with the system's reason),
// and leaves no file behind.
TEST_F(RenderMonitorTest, AnEncodeThatCannotStartSaysWhy) {
  ASSERT_TRUE(WriteBytesToFile(T / u"file", TByteArray{'x'}));
  // An output that is a folder is refused before anything is encoded.
  ASSERT_TRUE(ForceCreateFolder(T / u"taken.mp4"));
  struct {
    const char16_t* Codec;
    String Output, Error;
  } Cases[] = {
      {u"libx999", T / u"a.mp4", u"no encoder named libx999"},
      {u"libx264", T / u"file/a.mp4", u"cannot create " + T / u"file/a.mp4" + u": Not a directory"},
      {u"libx264", T / u"taken.mp4", u"cannot create " + T / u"taken.mp4" + u": Is a directory"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(WideStringToUTF8(C.Error));
    TRef<TKivEncoder> E = MakeEncoder();
    TKivEncodeParams P = Params(Project(1000), C.Output);
    P.VideoCodec = C.Codec;
    EXPECT_FALSE(E->Encode(P));
    EXPECT_EQ(WideStringToUTF8(E->GetError()), WideStringToUTF8(C.Error));
    Pump(E.Get());
    EXPECT_FALSE(FileExists(C.Output));
    EXPECT_FALSE(FileExists(C.Output + u".partial"));
  }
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
  EXPECT_EQ(E2->GetError(), T / u"missing.kivx" + u": the project cannot be opened: No such file or directory");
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
  // The refusal names the file and its format, unlike a missing file, in the
  // log and as the encoder's error.
  EXPECT_NE(Text.find(StringToSysPath(T / u"newer.kivx") + ": project format 40 is newer than this program reads"),
            std::string::npos)
      << Text;
  EXPECT_EQ(E3->GetError(), T / u"newer.kivx" + u": project format 40 is newer than this program reads");
}

}  // namespace
