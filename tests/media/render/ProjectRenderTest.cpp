// A one-slide clip project, built from the shipped preset, encoded end to
// end on the GL back end: the render thread has each frame drawn on the main
// thread by the project renderer, the encoder thread takes them from the
// pool.
#include <gtest/gtest.h>

#include "CommandOutput.h"
#include "X264Settings.h"
#include "PlanarReference.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "../../app/presets/FFProbe.h"
#include "../../base/FakeApplication.h"
#include "../ffmpeg/TestClips.h"
#include "TestPaths.h"
#include "app/core/ProgDummy.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/presets/VideoPreset.h"
#include "base/StringList.h"
#include "gpu/Renderer3D.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "gpu/gl/GLContext.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "media/clips/ClipObjectsStartup.h"
#include "media/encode/KivEncoder.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "media/render/DirectFrame.h"
#include "media/render/KivVideoTransform.h"
#include "media/render/RenderMonitor.h"
#include "media/sources/FrameSourceStartup.h"
#include "media/sources/VideoFrameExtractor.h"
#include "slideshow/transitions/InstallTransitions.h"
#include "project/convert/KivProjectConverter1.h"

namespace {

String PresetFolder() { return SysPathToString(std::string(TestDataDir()) + "/../../resources/PresetList"); }

// The clip project and its encode. The suite's set-up encodes one second
// first: the GPU engine, its programs and the effect stores that the first
// show makes live for the process, and belong to no test.
class ProjectRenderTest : public testing::Test {
public:
  void Finished(TRefObject* Sender) {
    // The renderer's road counts, while the renderer still lives.
    auto* M = dynamic_cast<TRenderMonitor*>(Sender);
    if (auto* T = M ? dynamic_cast<TKivVideoTransform*>(M->Renderer()) : nullptr) {
      EndDirectCount = T->DirectCount;
      EndOverlaidCount = T->OverlaidCount;
      EndDrawCount = T->DrawCount;
      EndDeviceMade = T->DeviceMade();
    }
    RenderEnded = true;
  }

protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(FFmpegInit(FFLibrariesWithFilters));
    InstallFFmpegMedia();
    InstallFFmpegFrameSource();
    InstallKivConverter1();
    InstallSyncFunctions();
    InstallClipObjects();
    InstallProjectRenderer();
    InstallTransitions();
    Clips = new TTestClips();
    Project = new String(MakeProject("clip", TestSource("64x36", "25", "10") + " -c:v libx264 -pix_fmt yuv420p", 10000));
    ProjectRenderTest Warm;
    TRef<TKivEncoder> E = Warm.Encode(1);
    E->CloseProducer();
  }
  static void TearDownTestSuite() {
    delete std::exchange(Project, nullptr);
    delete std::exchange(Clips, nullptr);
    AllocFrameRenderer = nullptr;
    FreeProgDummy();
  }
  void TestBody() override {}
  ~ProjectRenderTest() override { A->Free(); }

  // A clip made by the arguments (64 x 36 at 25 fps, Ms long) in a one-slide
  // project from the preset.
  static String MakeProject(const std::string& Name, const std::string& Args, int32_t Ms) {
    const std::string Clip = Clips->Make(Name + ".mp4", Args);
    TRef<TKIVVideoPreset> P = TRef<TKIVVideoPreset>::Adopt(LoadPreset(u"Main", PresetFolder()));
    EXPECT_TRUE(P);
    if (!P) return String();
    P->FindProp(Data2ByteString("Mute"))->SetPropValue(Data2ByteString("1"));
    auto Saved = ProbeVideoFile;
    ProbeVideoFile = &FFProbeVideoFile;
    auto Files = MakeRef<TStringList>();
    Files->Add(SysPathToString(Clip));
    auto Builder = MakeRef<TVideoConvertBuilder>(Files.Get());
    TRef<TIniFile> Built = TRef<TIniFile>::Adopt(Builder->GetKivIni(P.Get(), -1, INT32_MAX));
    ProbeVideoFile = Saved;
    EXPECT_TRUE(Built);
    if (!Built) return String();
    EXPECT_EQ(Built->ReadString(u"Times", u"opt_synchpos1", u""), IntToStr(Ms));
    const String Path = SysPathToString(Clips->Path(Name + ".kivx"));
    EXPECT_TRUE(Built->SaveToFile(Path));
    return Path;
  }

  // The clip's frame at 480 ms as decoded by the command line (planar 4:2:0).
  static std::string DecodedFrame(const std::string& Name) {
    return CommandOutput("ffmpeg -nostdin -hide_banner -loglevel error -i '" + Clips->Path(Name + ".mp4") +
                         "' -ss 0.48 -frames:v 1 -f rawvideo -pix_fmt yuv420p -");
  }
  // The project at Path drawn at 480 ms as BT.709 planes of Size, one to one
  // (the project's own size), into the front of Planes, by R, which keeps
  // the project open.
  static void RenderPlanesOneToOne(const String& Path, const TSize& Size, std::vector<uint8_t>& Planes,
                                   TRef<TKivVideoTransform>& R) {
    auto Ini = MakeRef<TIniFile>();
    ASSERT_TRUE(Ini->LoadFromFile(Path));
    const TRenderPlacement P = PlaceShowInFrame(
        {Ini->ReadInteger(u"Main", u"opt_scr_width", 0), Ini->ReadInteger(u"Main", u"opt_scr_height", 0)}, Size,
        false);
    ASSERT_EQ(P.RenderSize, Size);
    TFrameRendererOptions O;
    O.CorrectRGB = true;
    R = MakeRef<TKivVideoTransform>(O);
    ASSERT_TRUE(R->OpenProject(P.Viewport, Ini.Get(), false, P.RenderSize));
    ASSERT_TRUE(R->CanRenderPlanes());
    ASSERT_TRUE(R->RenderPlanes(480, Planes.data(), TVideoYUVCoding{vm_BT709, false}));
  }

  // The suite's project with ClipKeys added to its clip object and MainKeys
  // to [Main], saved as Name.
  static String ProjectVariant(const std::string& Name, const std::string& ClipKeys, const std::string& MainKeys) {
    std::string Text = TTestClips::Read(Clips->Path("clip.kivx"));
    // Lines as the anchors write them.
    for (size_t R = Text.find('\r'); R != std::string::npos; R = Text.find('\r', R)) Text.erase(R, 1);
    const std::string ClipAnchor = "    AutoRotate=1\n", MainAnchor = "[Main]\n";
    const size_t C = Text.find(ClipAnchor);
    EXPECT_NE(C, std::string::npos);
    if (C != std::string::npos) Text.insert(C + ClipAnchor.size(), ClipKeys);
    const size_t M = Text.find(MainAnchor);
    EXPECT_NE(M, std::string::npos);
    if (M != std::string::npos) Text.insert(M + MainAnchor.size(), MainKeys);
    std::ofstream(Clips->Path(Name + ".kivx"), std::ios::binary) << Text;
    return SysPathToString(Clips->Path(Name + ".kivx"));
  }

  // The project at Path opened for drawing Size (the project's shape) by R.
  // RGB: pictures drawn as RGB (no output coding) rather than Y'CbCr.
  static void OpenForSize(const String& Path, const TSize& Size, TRef<TIniFile>& Ini, TRef<TKivVideoTransform>& R,
                          bool RGB = false) {
    Ini = MakeRef<TIniFile>();
    ASSERT_TRUE(Ini->LoadFromFile(Path));
    const TRenderPlacement P = PlaceShowInFrame(
        {Ini->ReadInteger(u"Main", u"opt_scr_width", 0), Ini->ReadInteger(u"Main", u"opt_scr_height", 0)}, Size,
        false);
    ASSERT_EQ(P.RenderSize, Size);
    TFrameRendererOptions O;
    O.CorrectRGB = !RGB;
    O.YUVOutput = !RGB;
    R = MakeRef<TKivVideoTransform>(O);
    ASSERT_TRUE(R->OpenProject(P.Viewport, Ini.Get(), false, P.RenderSize));
  }
  // A 64x36 show of two still pictures A and B, each slide 2 s, the second
  // coming in over 1000 ms by the effect values Effect, its picture with the
  // keyframes Keys.
  static std::string TwoPictureShow(const std::string& A, const std::string& B, const std::string& Effect,
                                    const std::string& Keys) {
    std::string Text = "[main]\nMinorVersion=34\nopt_scr_width=64\nopt_scr_height=36\n"
                       "object TheEffect:AnEffect\n  time=1000\nend\n"
                       "[Times]\nopt_slidescount=2\nopt_synchpos1=2000\nopt_synchpos2=4000\n";
    for (int32_t N = 1; N <= 2; ++N)
      Text += "[Slide" + std::to_string(N) + "]\nobject TheEffect:AnEffect\n  time=1000\n  " +
              (N == 1 ? std::string("ref=quick") : Effect) + "\nend\nobject Container:Root\n  object Pic:Image\n" +
              "    GUID={00000000-0000-0000-0000-00000000000" + std::to_string(N) + "}\n    ImageName=" +
              (N == 1 ? A : B) + "\n    ImageIndex=1\n" + (N == 1 ? std::string(StillKeys) : Keys) + "  end\nend\n";
    return Text;
  }
  static constexpr const char* StillKeys = "    object KeyPoint1:KeyPoint\n    end\n";

  // Text written as Name and opened twice at 64x36: by R, and by Ref to
  // draw every frame beside it.
  void OpenTwice(const std::string& Name, const std::string& Text, TRef<TIniFile>& Ini, TRef<TKivVideoTransform>& R,
                 TRef<TIniFile>& RefIni, TRef<TKivVideoTransform>& Ref) {
    std::ofstream(Clips->Path(Name), std::ios::binary) << Text;
    const String Path = SysPathToString(Clips->Path(Name));
    OpenForSize(Path, {64, 36}, Ini, R);
    OpenForSize(Path, {64, 36}, RefIni, Ref);
  }


  // Frames 0 to Frames - 1, 40 ms apart, of R, each queued three ahead of
  // its take as the render thread does, beside the planes of Ref for the
  // same time, which draws and reads every frame (the packed road between
  // two planar reads makes it compose each frame anew): Check(F, planes of
  // R, planes of Ref) for each. Answers the number of the last frame queued.
  template <class TCheck>
  static int32_t TakeBesideReference(TKivVideoTransform* R, TKivVideoTransform* Ref, const TSize& Size,
                                     int32_t Frames, const TVideoYUVCoding& Coding, TCheck Check) {
    TRef<TSysBitmap> Packed = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Size, PF_BGRA8));
    std::vector<int32_t> Queued;
    std::vector<uint8_t> Planes(Planes420Bytes(Size)), Want(Planes.size());
    for (int32_t F = 0, Next = 0; F < Frames; ++F) {
      SCOPED_TRACE(F);
      for (; Next < Frames && Next < F + 3; ++Next) {
        Queued.push_back(R->QueuePlanes(Next * 40.0, Coding));
        EXPECT_GE(Queued.back(), 0);
        if (Queued.back() < 0) return -1;
      }
      const bool Taken = R->TakePlanes(Queued[size_t(F)], Planes.data()) && Ref->Render(F * 40.0, 0, Packed.Get()) &&
                         Ref->RenderPlanes(F * 40.0, Want.data(), Coding);
      EXPECT_TRUE(Taken);
      if (!Taken) return -1;
      Check(F, Planes, Want);
    }
    return Queued.empty() ? -1 : Queued.back();
  }

  // Encodes the project (PreviewSeconds 0: all of it; the suite's project
  // unless another is given) with the render thread, doing the main thread's
  // part here, until both threads ended.
  TRef<TKivEncoder> Encode(int32_t PreviewSeconds, const String& Other = String(), bool Lossless = false) {
    auto E = MakeRef<TKivEncoder>();
    auto* R = new TRenderMonitor;
    R->SetPipelineDepth(PipelineDepth);
    R->SetOverlayRoad(OverlayRoad);
    R->OnFinish = MakeMethod<&ProjectRenderTest::Finished>(this);
    E->SetProducer(R);
    TKivEncodeParams Params;
    Params.ProjectFile = Other.empty() ? *Project : Other;
    Params.OutputFile = SysPathToString(Clips->Path("out.mp4"));
    Params.VideoCodec = u"libx264";
    Params.AudioCodec = u"aac";
    Params.VideoCmdLine = u"-preset ultrafast";
    Params.QualityPrefix = u"-crf";
    Params.QualityMode = true;
    Params.VideoBitRate = 230;
    Params.FrameSize = OutputSize;
    Params.CorrectRGB = true;
    Params.PreviewSeconds = PreviewSeconds;
    Params.Lossless = Lossless;
    Params.Interlaced = Interlaced;
    Params.SwapFields = SwapFields;
    Params.MotionBlur = MotionBlur;
    EXPECT_TRUE(E->Encode(Params));
    RenderEnded = false;
    while (!RenderEnded) {
      A->WaitScheduled(1);
      A->Deliver();
    }
    E->WaitCloseActivity();
    // The pixel probes read lossless outputs: the quality x264 really used.
    if (E->GetFinished()) {
      EXPECT_EQ(X264RateSetting(Clips->Path("out.mp4")), Lossless ? "qp=0" : "crf=23.0");
    }
    return E;
  }

  static inline TTestClips* Clips = nullptr;
  static inline String* Project = nullptr;
  TFakeApp* A = new TFakeApp;
  bool RenderEnded = false;
  int32_t EndDirectCount = -1, EndDrawCount = -1, EndOverlaidCount = -1;
  bool EndDeviceMade = false;
  int32_t PipelineDepth = TRenderMonitor::DefaultPipelineDepth;
  bool OverlayRoad = true;
  TSize OutputSize{64, 36};
  bool Interlaced = false, SwapFields = false, MotionBlur = false;
};

TEST_F(ProjectRenderTest, AOneSlideClipProjectOfTenSecondsGivesTwoHundredFiftyPictures) {
  TRef<TKivEncoder> E = Encode(0);
  EXPECT_EQ(E->GetDuration(), 10000);
  EXPECT_TRUE(E->GetFinished());
  EXPECT_FALSE(E->GetFailed());
  // The last picture is the clip's, not black.
  TRef<TImage> Preview = TRef<TImage>::Adopt(E->GetPreview());
  ASSERT_TRUE(Preview);
  // The image's own 24-bit bitmap (held by the image).
  TSysBitmap* B = GetImageSysBitmap(Preview.Get(), false, false, false);
  ASSERT_NE(B, nullptr);
  int32_t Lit = 0;
  for (int32_t Y = 0; Y < B->Height; ++Y)
    for (int32_t X = 0; X < B->Width; ++X) {
      const TFColor C = B->Pixels24(Y)[X];
      if (C.R + C.G + C.B > 150) ++Lit;
    }
  EXPECT_GT(Lit, B->Width * B->Height / 10);
  E->CloseProducer();
  const std::string V = CommandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                      "stream=width,height,nb_read_frames,color_space -of default=noprint_wrappers=1 '" +
                                      Clips->Path("out.mp4") + "'");
  EXPECT_NE(V.find("nb_read_frames=250"), std::string::npos) << V;
  EXPECT_NE(V.find("width=64"), std::string::npos) << V;
  // The clip is untagged and 36 lines high, so BT.601, which it keeps.
  EXPECT_NE(V.find("color_space=smpte170m"), std::string::npos) << V;
}

// A frame drawn one to one comes back with its chroma within one level: the
// video programs sample chroma at its left, vertically centred siting and the
// plane copy writes it back at that siting (the output encoded losslessly,
// read back as planes).
TEST_F(ProjectRenderTest, ChromaOfAOneToOneFrameRoundTrips) {
  const String Smooth = MakeProject(
      "smooth",
      "-f lavfi -i \"nullsrc=size=64x36:rate=25:duration=1,format=yuv420p,geq=lum='100+X':cb='80+2*X':"
      "cr='170-3*Y'\" -colorspace bt709 -color_primaries bt709 -color_trc bt709 -c:v libx264 -crf 0",
      1000);
  TRef<TKivEncoder> E = Encode(0, Smooth, true);
  EXPECT_TRUE(E->GetFinished());
  E->CloseProducer();
  const auto Planes = [](const std::string& File) {
    return CommandOutput("ffmpeg -nostdin -hide_banner -loglevel error -i '" + File +
                         "' -ss 0.5 -frames:v 1 -f rawvideo -pix_fmt yuv420p -");
  };
  const std::string A = Planes(Clips->Path("smooth.mp4")), B = Planes(Clips->Path("out.mp4"));
  ASSERT_EQ(A.size(), size_t(64 * 36 * 3 / 2));
  ASSERT_EQ(B.size(), A.size());
  // The outer ring of chroma samples is left out: the clip object draws its
  // edges antialiased, and the edge pixels blend with the slide.
  int WorstChroma = 0, WorstLuma = 0;
  for (size_t I = 0; I < A.size(); ++I) {
    const bool Luma = I < size_t(64 * 36);
    const size_t C = (I - size_t(64 * 36)) % size_t(32 * 18), CX = C % 32, CY = C / 32;
    if (!Luma && (CX == 0 || CY == 0 || CX == 31 || CY == 17)) continue;
    const int D = std::abs(int(uint8_t(A[I])) - int(uint8_t(B[I])));
    int& Worst = Luma ? WorstLuma : WorstChroma;
    if (D > 1 && Worst <= 1) ADD_FAILURE() << "sample " << I << ": " << int(uint8_t(A[I])) << " against " << int(uint8_t(B[I]));
    Worst = std::max(Worst, D);
  }
  EXPECT_LE(WorstChroma, 1);
  EXPECT_LE(WorstLuma, 1);
}

// The planar road: the project renderer converts the drawn frame on the GPU
// and reads planar 4:2:0 back. A frame drawn one to one gives the source's
// planes back within one level, and the planes agree with the packed
// picture of the same frame copied by the encoder's 2 x 2 rule.
TEST_F(ProjectRenderTest, PlanarFramesGiveTheSourcesPlanesOneToOne) {
  const String Path = MakeProject(
      "planar",
      "-f lavfi -i \"nullsrc=size=64x36:rate=25:duration=1,format=yuv420p,geq=lum='100+X':cb='80+2*X':"
      "cr='170-3*Y'\" -colorspace bt709 -color_primaries bt709 -color_trc bt709 -c:v libx264 -crf 0",
      1000);
  const std::string Source = DecodedFrame("planar");
  ASSERT_EQ(Source.size(), size_t(64 * 36 * 3 / 2));
  const TSize Size{64, 36};
  std::vector<uint8_t> Planes(Planes420Bytes(Size) + 1, 0x5A);
  TRef<TKivVideoTransform> R;
  RenderPlanesOneToOne(Path, Size, Planes, R);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Planes.back(), 0x5A) << "written past the planes";
  const int32_t CW = 32, CH = 18, Luma = 64 * 36;
  int WorstChroma = 0, WorstLuma = 0;
  for (int32_t I = 0; I < int32_t(Source.size()); ++I) {
    const int32_t C = (I - Luma) % (CW * CH), CX = C % CW, CY = C / CW;
    // The antialiased edges of the clip object blend with the slide.
    if (I >= Luma && (CX == 0 || CY == 0 || CX == CW - 1 || CY == CH - 1)) continue;
    if (I < Luma && (I % 64 == 0 || I / 64 == 0 || I % 64 == 63 || I / 64 == 35)) continue;
    const int D = std::abs(int(uint8_t(Source[size_t(I)])) - int(Planes[size_t(I)]));
    int& Worst = I < Luma ? WorstLuma : WorstChroma;
    if (D > 1 && Worst <= 1) ADD_FAILURE() << "sample " << I << ": " << int(uint8_t(Source[size_t(I)])) << " against " << int(Planes[size_t(I)]);
    Worst = std::max(Worst, D);
  }
  EXPECT_LE(WorstLuma, 1);
  EXPECT_LE(WorstChroma, 1);
  // The packed road's picture of the same frame, copied by the encoder's rule.
  auto Packed = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Size, PF_BGR8));
  ASSERT_TRUE(R->Render(480, 0, Packed.Get()));
  int Worst = 0;
  for (int32_t Y = 0; Y < 36; ++Y)
    for (int32_t X = 0; X < 64; ++X) {
      Worst = std::max(Worst, std::abs(int(Packed->Pixels24(Y)[X].R) - int(Planes[size_t(Y * 64 + X)])));
      if (X % 2 || Y % 2) continue;
      const size_t C = size_t((Y / 2) * CW + X / 2);
      const TFColor A = Packed->Pixels24(Y)[X], B = Packed->Pixels24(Y + 1)[X];
      Worst = std::max(Worst, std::abs(int(ChromaOfBlock(A.G, B.G)) - int(Planes[size_t(Luma) + C])));
      Worst = std::max(Worst, std::abs(int(ChromaOfBlock(A.B, B.B)) - int(Planes[size_t(Luma + CW * CH) + C])));
    }
  EXPECT_LE(Worst, 1) << "planar against packed";
  // And planar again after the packed frame.
  std::fill(Planes.begin(), Planes.end(), 0);
  ASSERT_TRUE(R->RenderPlanes(480, Planes.data(), TVideoYUVCoding{vm_BT709, false}));
  EXPECT_NEAR(Planes[size_t(20 * 64 + 30)], uint8_t(Source[size_t(20 * 64 + 30)]), 1);
  R->CloseProject();
}

// A clip whose saturated colours were coded with BT.601 weights but which is
// tagged BT.709 holds colours outside the RGB cube under its tag. Drawn one
// to one, its luma comes back exactly; a frame clipped to the cube on its
// way to the encoder loses it (about 40 dB) and more of its chroma (30 dB
// and 32 dB, against 33 and 35; the rest of the chroma's loss is the
// vertical filtering of a 4:2:0 picture drawn and sampled again).
TEST_F(ProjectRenderTest, ColoursOutsideTheRGBCubeSurviveAOneToOneFrame) {
  const String Path = MakeProject(
      "outside",
      "-f lavfi -i testsrc2=size=128x72:rate=25:duration=1 -vf scale=out_color_matrix=bt601:out_range=tv,"
      "format=yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709 -c:v libx264 -crf 0",
      1000);
  const TSize Size{128, 72};
  const std::string Want = DecodedFrame("outside");
  ASSERT_EQ(Want.size(), Planes420Bytes(Size));
  std::vector<uint8_t> Planes(Planes420Bytes(Size), 0);
  TRef<TKivVideoTransform> R;
  RenderPlanesOneToOne(Path, Size, Planes, R);
  if (HasFatalFailure()) return;
  R->CloseProject();
  // Each plane without its outer two samples (the clip object's edges are
  // antialiased against the slide).
  struct TPlane {
    const char* Name;
    size_t Start;
    int32_t W, H;
    double Least;
  };
  const TPlane Checked[] = {{"Y", 0, 128, 72, 60.0}, {"Cb", 128 * 72, 64, 36, 34.0}, {"Cr", 128 * 72 + 64 * 36, 64, 36, 32.0}};
  for (const TPlane& Pl : Checked) {
    double Sum = 0;
    int32_t N = 0;
    for (int32_t Y = 2; Y < Pl.H - 2; ++Y)
      for (int32_t X = 2; X < Pl.W - 2; ++X) {
        const size_t I = Pl.Start + size_t(Y * Pl.W + X);
        Sum += std::pow(double(uint8_t(Want[I])) - double(Planes[I]), 2);
        ++N;
      }
    const double PSNR = 10 * std::log10(255.0 * 255.0 * N / std::max(Sum, 1e-9));
    std::printf("one to one: %s %.1f dB\n", Pl.Name, PSNR);
    EXPECT_GE(PSNR, Pl.Least) << Pl.Name;
  }
}
}  // namespace

namespace {

// PSNR of two 8-bit pictures of equal size; 99 when equal.
double DirectRoadPSNR(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
  double Sum = 0;
  for (size_t I = 0; I < A.size(); ++I) Sum += double(int(A[I]) - int(B[I])) * double(int(A[I]) - int(B[I]));
  if (Sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (Sum / double(A.size())));
}

// The largest difference of two planar 4:2:0 pictures of Size (even) away
// from their planes' outer rows and columns (the clip's antialiased edges).
int WorstInnerDifference(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B, const TSize& Size) {
  const int32_t W = Size.cx, H = Size.cy, CW = W / 2, CH = H / 2;
  int Worst = 0;
  for (int32_t Y = 1; Y < H - 1; ++Y)
    for (int32_t X = 1; X < W - 1; ++X)
      Worst = std::max(Worst, std::abs(int(A[size_t(Y * W + X)]) - int(B[size_t(Y * W + X)])));
  for (int32_t P = 0; P < 2; ++P)
    for (int32_t Y = 1; Y < CH - 1; ++Y)
      for (int32_t X = 1; X < CW - 1; ++X) {
        const size_t I = size_t(W * H + P * CW * CH + Y * CW + X);
        Worst = std::max(Worst, std::abs(int(A[I]) - int(B[I])));
      }
  return Worst;
}

}  // namespace

// What keeps a frame on the GPU, read from real projects: the plain clip
// serves, and each change that alters the picture refuses it.
TEST_F(ProjectRenderTest, TheDirectRoadIsDecidedFromTheShowsOwnState) {
  const std::string Logo = Clips->Make("logo.png", "-f lavfi -i color=red:size=16x16 -frames:v 1");
  const struct TCase {
    const char* Name;
    std::string ClipKeys, MainKeys;
    TDirectRefusal Want;
  } Cases[] = {
      {"plain", "", "", dfr_None},
      {"logo", "", "opt_logo=1\nopt_logo_fn=" + Logo + "\n", dfr_Overlay},
      {"grade", "    object KeyPoint1:KeyPoint\n      Time=0\n      grps=64\n      object Invert:Filter\n      end\n    end\n",
       "", dfr_Graded},
      {"opacity", "    object KeyPoint1:KeyPoint\n      Time=0\n      grps=1\n      Opacity=50\n    end\n", "",
       dfr_Opacity},
      {"border", "    EnableBorder=1\n    BorderWidth=10\n", "", dfr_Cropped},
      {"sharpened", "", "opt_scr_unsharpamount=50\n", dfr_Sharpened},
      {"turned", "    VideoRotateAngle=180\n", "", dfr_None},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const String Path = ProjectVariant(std::string("variant-") + C.Name, C.ClipKeys, C.MainKeys);
    TRef<TIniFile> Ini;
    TRef<TKivVideoTransform> R;
    OpenForSize(Path, TSize{64, 36}, Ini, R);
    if (HasFatalFailure()) return;
    EXPECT_EQ(int(DirectFrameRefusal(R->DirectStateAt(480))), int(C.Want));
    // Only the unchanged frames are served without drawing; a turned one
    // is turned as it is drawn (compared in luma: the drawn road moves the
    // turned chroma by half a sample).
    std::vector<uint8_t> Planes(Planes420Bytes(TSize{64, 36})), Drawn(Planes.size());
    EXPECT_EQ(R->RenderDirect(480, Planes.data(), TVideoYUVCoding{vm_BT709, false}), C.Want == dfr_None);
    if (C.Want == dfr_None) {
      ASSERT_TRUE(R->RenderPlanes(480, Drawn.data(), TVideoYUVCoding{vm_BT709, false}));
      Planes.resize(64 * 36);
      Drawn.resize(Planes.size());
      const double Db = DirectRoadPSNR(Planes, Drawn);
      std::printf("%s: direct against drawn %.1f dB in luma\n", C.Name, Db);
      EXPECT_GE(Db, 36.0);
    }
    R->CloseProject();
  }
}


// The decoded picture scaled straight into the planes against the drawn
// frame, on clips of other depths, matrices, ranges and sizes: one to one
// within a level away from the clip's antialiased edges, scaled within
// 45 dB (frames of a few pixels, whose edges are much of them, less).
TEST_F(ProjectRenderTest, TheDirectRoadGivesTheDrawnPicture) {
  const struct TCase {
    const char* Name;
    const char* Args;
    TSize Frame;
    bool OneToOne;
    // The clip's antialiased edge, where the drawn picture blends with the
    // slide, is most of a tiny frame's difference.
    double LeastDb = 45.0;
  } Cases[] = {
      {"d709", "format=yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709", {64, 36}, true},
      {"d709x2", "format=yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709", {128, 72}, false},
      {"d601", "format=yuv420p -colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m", {64, 36},
       true},
      {"dfull", "scale=out_range=full,format=yuvj420p -color_range pc", {64, 36}, true},
      {"d10", "format=yuv420p10le", {96, 54}, false},
      // At twice the project's size (the builder's even rounding of 53 x 31).
      {"dodd", "scale=53:31,setsar=1,format=yuv444p", {0, 0}, false},
      // Narrower than the width slides are loaded at (32), one to one and
      // scaled: the drawn picture fills the frame as the scaled one does.
      {"d16", "scale=16:16,setsar=1,format=yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709",
       {16, 16}, true, 35.0},
      {"d30", "scale=30:16,setsar=1,format=yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709",
       {30, 16}, true, 35.0},
      {"d16x24", "scale=16:16,setsar=1,format=yuv444p", {24, 24}, false, 28.0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A smooth moving picture: the drawn road filters chroma up and down
    // again, which sharp colour edges would not survive.
    const String Path = MakeProject(
        C.Name,
        std::string("-f lavfi -i \"nullsrc=size=64x36:rate=25:duration=1,format=yuv420p,geq=lum='128+60*sin(X/5+T)*"
                    "cos(Y/7)':cb='128+40*sin(X/9)':cr='128+40*cos(Y/6+T)'\" -vf ") +
            C.Args + " -c:v libx264 -crf 0",
        1000);
    TSize Frame = C.Frame;
    if (Frame.cx == 0) {
      auto Project = MakeRef<TIniFile>();
      ASSERT_TRUE(Project->LoadFromFile(Path));
      Frame = {2 * Project->ReadInteger(u"Main", u"opt_scr_width", 0), 2 * Project->ReadInteger(u"Main", u"opt_scr_height", 0)};
      std::printf("%s: project %d x %d\n", C.Name, Frame.cx / 2, Frame.cy / 2);
    }
    TRef<TIniFile> Ini;
    TRef<TKivVideoTransform> R;
    OpenForSize(Path, Frame, Ini, R);
    if (HasFatalFailure()) return;
    const size_t Bytes = Planes420Bytes(Frame);
    std::vector<uint8_t> Direct(Bytes + 1, 0x5A), Drawn(Bytes, 0);
    const TDirectRefusal Refusal = DirectFrameRefusal(R->DirectStateAt(480));
    EXPECT_EQ(int(Refusal), int(dfr_None));
    if (Refusal != dfr_None) continue;
    ASSERT_TRUE(R->RenderDirect(480, Direct.data(), TVideoYUVCoding{vm_BT709, false}));
    EXPECT_EQ(Direct.back(), 0x5A) << "written past the planes";
    Direct.pop_back();
    ASSERT_TRUE(R->RenderPlanes(480, Drawn.data(), TVideoYUVCoding{vm_BT709, false}));
    EXPECT_EQ(R->DirectCount, 1);
    const double Db = DirectRoadPSNR(Direct, Drawn);
    std::printf("%s: direct against drawn %.1f dB\n", C.Name, Db);
    EXPECT_GE(Db, C.LeastDb);
    if (std::string(C.Name) == "d709") {
      // Coded as the output is, one to one: the decoded picture itself.
      const std::string Source = DecodedFrame(C.Name);
      ASSERT_EQ(Source.size(), Direct.size());
      EXPECT_TRUE(std::equal(Direct.begin(), Direct.end(), Source.begin(), [](uint8_t A, char B) {
        return std::abs(int(A) - int(uint8_t(B))) <= 1;
      }));
    }
    if (!C.OneToOne) continue;
    EXPECT_LE(WorstInnerDifference(Direct, Drawn, Frame), 1);
  }
}

// A clip woven of two moments of a moving picture in every frame (flagged
// interlaced, top or bottom field first, coded as the output is): its
// combed pictures are made whole on the direct road as the drawn road's
// field reader shows them, within a level away from the picture's edges,
// at two times of a picture (the field each shows by its order). At the
// edges the two differ on purpose: where the picture moves, the direct
// road's field takes its own row beside its last or first row of the other
// field, where the drawn one mixes that row in. Clips in 4:2:2 and 4:4:4
// take the direct road too, by the same field rules: their luma as the
// drawn road's within a level; their chroma, whose rows the direct road
// takes by field where the drawn road takes them through 4:2:0 first (the
// fields' colour mixed), close to it.
TEST_F(ProjectRenderTest, TheDirectRoadDeinterlacesAsTheDrawnRoad) {
  const struct TCase {
    const char* Name;
    const char* Order;
    const char* Layout;
  } Cases[] = {{"wtop", "interleave_top,setfield=tff -x264-params interlaced=1:tff=1", "yuv420p"},
               {"wbottom", "interleave_bottom,setfield=bff -x264-params interlaced=1:bff=1", "yuv420p"},
               {"w422top", "interleave_top,setfield=tff -x264-params interlaced=1:tff=1", "yuv422p"},
               {"w444bottom", "interleave_bottom,setfield=bff -x264-params interlaced=1:bff=1", "yuv444p"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const bool Is420 = std::string(C.Layout) == "yuv420p";
    const String Path = MakeProject(
        C.Name,
        std::string("-f lavfi -i \"nullsrc=size=64x36:rate=50:duration=1,format=") + C.Layout +
            ",geq=lum='128+50*sin(X/5+N*0.8)*"
            "cos(Y/9)':cb='128+30*sin(X/9+N*0.5)':cr='128+30*cos(Y/6+N*0.6)'\" -vf tinterlace=mode=" +
            C.Order + " -colorspace bt709 -color_primaries bt709 -color_trc bt709 -flags +ildct+ilme -c:v libx264 -crf 0",
        1000);
    TRef<TIniFile> Ini;
    TRef<TKivVideoTransform> R;
    OpenForSize(Path, TSize{64, 36}, Ini, R);
    if (HasFatalFailure()) return;
    ASSERT_EQ(int(DirectFrameRefusal(R->DirectStateAt(480))), int(dfr_Deinterlaced));
    const size_t Bytes = Planes420Bytes(TSize{64, 36});
    for (const double T : {480.0, 500.0}) {
      SCOPED_TRACE(T);
      std::vector<uint8_t> Direct(Bytes), Drawn(Bytes);
      ASSERT_TRUE(R->RenderDirect(T, Direct.data(), TVideoYUVCoding{vm_BT709, false}));
      ASSERT_TRUE(R->RenderPlanes(T, Drawn.data(), TVideoYUVCoding{vm_BT709, false}));
      const double Db = DirectRoadPSNR(Direct, Drawn);
      std::printf("%s at %.0f ms: deinterlaced direct against drawn %.1f dB\n", C.Name, T, Db);
      if (Is420) {
        EXPECT_GE(Db, 40.0);
        EXPECT_LE(WorstInnerDifference(Direct, Drawn, TSize{64, 36}), 1);
        continue;
      }
      // The luma alone: the first 64 x 36 bytes of each.
      std::vector<uint8_t> DirectLuma(Direct.begin(), Direct.begin() + 64 * 36);
      std::vector<uint8_t> DrawnLuma(Drawn.begin(), Drawn.begin() + 64 * 36);
      DirectLuma.resize(Bytes, 128);
      DrawnLuma.resize(Bytes, 128);
      EXPECT_LE(WorstInnerDifference(DirectLuma, DrawnLuma, TSize{64, 36}), 1);
      EXPECT_GE(Db, 35.0);
    }
    EXPECT_EQ(R->DirectCount, 2);
    R->CloseProject();
  }
}

// A show of two pictures, the first fading out between 200 and 400 ms and
// cut to the second at 1000 ms, each frame queued three ahead of its take
// as the render thread does: a frame whose picture did not change since the
// frame before is neither drawn nor read (its planes are the last read's),
// every other one is, and each frame's planes are those of a renderer that
// draws and reads every frame (the packed road between two planar reads
// makes it compose each frame anew).
TEST_F(ProjectRenderTest, AnUnchangedFrameGivesTheLastPlanesWithoutADrawOrARead) {
  const std::string A = Clips->Make("still-a.png", "-f lavfi -i testsrc=size=64x36 -frames:v 1");
  const std::string B = Clips->Make("still-b.png", "-f lavfi -i smptebars=size=64x36 -frames:v 1");
  std::string Text = "[main]\nMinorVersion=34\nopt_scr_width=64\nopt_scr_height=36\n"
                     "[Times]\nopt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=2000\n";
  for (int32_t N = 1; N <= 2; ++N) {
    Text += "[Slide" + std::to_string(N) + "]\nobject TheEffect:AnEffect\n  time=0\n  ref=quick\nend\n" +
            "object Container:Root\n  object Pic:Image\n    GUID={00000000-0000-0000-0000-00000000000" +
            std::to_string(N) + "}\n    ImageName=" + (N == 1 ? A : B) + "\n    ImageIndex=1\n";
    Text += N == 1 ? "    object KeyPoint1:KeyPoint\n      Time=200\n      grps=1\n      Opacity=100\n    end\n"
                     "    object KeyPoint2:KeyPoint\n      Time=400\n      grps=1\n      Opacity=0\n    end\n"
                   : "    object KeyPoint1:KeyPoint\n    end\n";
    Text += "  end\nend\n";
  }
  std::ofstream(Clips->Path("still.kivx"), std::ios::binary) << Text;
  const String Path = SysPathToString(Clips->Path("still.kivx"));
  const TSize Size{64, 36};
  const TVideoYUVCoding Coding{vm_BT709, false};
  TRef<TIniFile> Ini, RefIni;
  TRef<TKivVideoTransform> R, Ref;
  OpenForSize(Path, Size, Ini, R);
  OpenForSize(Path, Size, RefIni, Ref);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(R->CanRenderPlanes());
  constexpr int32_t Frames = 50;
  std::vector<uint8_t> Planes(Planes420Bytes(Size)), Want, Before;
  int32_t Changed = 0;
  const int32_t Last =
      TakeBesideReference(R.Get(), Ref.Get(), Size, Frames, Coding, [&](int32_t, const auto& Got, const auto& Drawn) {
        EXPECT_TRUE(Got == Drawn);
        Changed += Drawn != Before;
        Before = Want = Drawn;
      });
  ASSERT_FALSE(HasFailure());
  // Frame 0, the fade's frames from 240 to 400 ms and the cut at 1000 ms.
  EXPECT_EQ(Changed, 7);
  EXPECT_EQ(R->DrawCount, 7);
  EXPECT_EQ(R->RepeatCount, Frames - 7);
  EXPECT_EQ(Ref->RepeatCount, 0);
  // A frame taken again, or one never queued, gives nothing.
  EXPECT_FALSE(R->TakePlanes(Last, Planes.data()));
  TRef<TSysBitmap> Packed = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Size, PF_BGRA8));
  // Another road's frame between them ends the repetition: the next planar
  // frame is drawn and read although the picture is the same.
  ASSERT_TRUE(R->Render(1960, 0, Packed.Get()));
  const int32_t Drawn = R->DrawCount;
  ASSERT_TRUE(R->RenderPlanes(1960, Planes.data(), Coding));
  EXPECT_EQ(R->DrawCount, Drawn + 1);
  EXPECT_TRUE(Planes == Want);
  // A coding of its own reads the composed frame again without drawing it.
  ASSERT_TRUE(R->RenderPlanes(1960, Planes.data(), TVideoYUVCoding{vm_BT709, true}));
  EXPECT_EQ(R->RepeatCount, Frames - 7);
  EXPECT_FALSE(Planes == Want);
  R->CloseProject();
  Ref->CloseProject();
}

// A dissolve between two still pictures (1000 ms from 2000 ms), frames
// queued three ahead: the dissolve's frames are mixed from the planes of
// each slide's frame alone (the outgoing one's read before it, the incoming
// one's drawn once when it stands still), within one level of a renderer
// that draws every frame; every other frame is exactly its planes. In the
// second show the incoming picture fades in by its own keyframes over the
// dissolve's first 400 ms: those frames are drawn, the rest mixed.
TEST_F(ProjectRenderTest, ADissolveOfStillSlidesIsMixedFromTheirPlanes) {
  const std::string A = Clips->Make("mix-a.png", "-f lavfi -i testsrc=size=64x36 -frames:v 1");
  const std::string B = Clips->Make("mix-b.png", "-f lavfi -i smptebars=size=64x36 -frames:v 1");
  for (const bool Moving : {false, true}) {
    SCOPED_TRACE(Moving ? "moving" : "still");
    const TSize Size{64, 36};
    const TVideoYUVCoding Coding{vm_BT709, false};
    TRef<TIniFile> Ini, RefIni;
    TRef<TKivVideoTransform> R, Ref;
    OpenTwice("mix.kivx",
              TwoPictureShow(A, B, "ref=dissolve",
                             Moving ? "    object KeyPoint1:KeyPoint\n      Time=0\n      grps=1\n      Opacity=50\n    end\n"
                                      "    object KeyPoint2:KeyPoint\n      Time=400\n      grps=1\n      Opacity=100\n    end\n"
                                    : StillKeys),
              Ini, R, RefIni, Ref);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(R->CanRenderPlanes());
    std::vector<uint8_t> First;
    int32_t Worst = 0;
    TakeBesideReference(R.Get(), Ref.Get(), Size, 100, Coding, [&](int32_t F, const auto& Got, const auto& Want) {
      if (F == 0) First = Want;
      int32_t Off = 0;
      for (size_t I = 0; I < Got.size(); ++I) Off = std::max(Off, std::abs(int32_t(Got[I]) - int32_t(Want[I])));
      const bool Mixable = F * 40 > 2000 + (Moving ? 400 : 0) && F * 40 < 3000;
      EXPECT_LE(Off, Mixable ? 1 : 0);
      // The frame really is a mix of the two.
      if (F == 62) {
        EXPECT_NE(Want, First);
      }
      Worst = std::max(Worst, Off);
    });
    EXPECT_EQ(Ref->MixCount, 0);
    // Mixed: frames 50 to 75 (the last the second slide alone), or 50 and
    // 61 to 75 where the picture fades in; drawn: the first slide, the
    // second alone when it shows and once it stands (the fade's frames, 51
    // to 60, between). Its frames after the dissolve are its planes alone.
    EXPECT_EQ(R->MixCount, Moving ? 16 : 26);
    EXPECT_EQ(R->DrawCount, Moving ? 13 : 2);
    EXPECT_EQ(Worst, 1);
    R->CloseProject();
    Ref->CloseProject();
  }
}

// Pushes and slides between two still pictures (1000 ms from 2000 ms), each
// direction, frames queued three ahead: the transition's frames are the two
// slides' frames alone moved on the planes (each drawn alone once), within
// two levels of a renderer that draws every frame, and the frames of the
// second slide after it are its planes alone. Where the frame is no
// whole-slide move of pictures whose texels lie on the pixels (a page
// curled, a picture larger than the frame moved by fractions of a pixel), or
// a picture lets what lies under it show, every frame is drawn, the same
// bytes.
TEST_F(ProjectRenderTest, APushOrSlideOfStillSlidesIsMovedOnThePlanes) {
  const std::string A = Clips->Make("move-a.png", "-f lavfi -i testsrc=size=64x36 -frames:v 1");
  const std::string B = Clips->Make("move-b.png", "-f lavfi -i smptebars=size=64x36 -frames:v 1");
  const std::string Large = Clips->Make("move-large.png", "-f lavfi -i smptebars=size=128x72 -frames:v 1");
  const std::string Clear =
      Clips->Make("move-clear.png", "-f lavfi -i smptebars=size=64x36 -frames:v 1 -vf format=rgba,colorchannelmixer=aa=0.5");
  // Moved: the frames made on the planes (25: frames 50 to 74).
  struct TCase {
    const char* Values;
    const std::string* Incoming;
    int32_t Moved;
  } Cases[] = {
      {"ref=push\n  direction=1000", &B, 25},   {"ref=push\n  direction=0100", &B, 25},
      {"ref=push\n  direction=0010", &B, 25},   {"ref=push\n  direction=0001", &B, 25},
      {"ref=slide\n  direction=1000", &B, 25},  {"ref=slide\n  direction=0100", &B, 25},
      {"ref=slide\n  direction=0010", &B, 25},  {"ref=slide\n  direction=0001", &B, 25},
      {"ref=curling\n  action=10\n  direction=00010000", &B, 0},
      // Moved by whole pixels only at its start (frame 50, 64 pixels).
      {"ref=push\n  direction=0100", &Large, 1},
      {"ref=slide\n  direction=0100", &Clear, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Values) + " into " + *C.Incoming);
    const TSize Size{64, 36};
    const TVideoYUVCoding Coding{vm_BT709, false};
    TRef<TIniFile> Ini, RefIni;
    TRef<TKivVideoTransform> R, Ref;
    OpenTwice("move.kivx", TwoPictureShow(A, *C.Incoming, C.Values, StillKeys), Ini, R, RefIni, Ref);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(R->CanRenderPlanes());
    std::vector<uint8_t> Start;
    int32_t Worst = 0, Changing = 0;
    TakeBesideReference(R.Get(), Ref.Get(), Size, 100, Coding, [&](int32_t F, const auto& Got, const auto& Want) {
      int32_t Off = 0;
      for (size_t I = 0; I < Got.size(); ++I) Off = std::max(Off, std::abs(int32_t(Got[I]) - int32_t(Want[I])));
      const bool Movable = C.Moved > 0 && F * 40 >= 2000 && F * 40 < 3000;
      EXPECT_LE(Off, Movable ? 2 : 0);
      Worst = std::max(Worst, Off);
      // The frames really move: each transition frame differs from both slides.
      if (F == 0) Start = Want;
      Changing += F * 40 > 2000 && F * 40 < 3000 && Want != Start;
    });
    EXPECT_EQ(Changing, 24);
    EXPECT_EQ(Ref->MoveCount, 0);
    std::printf("%s: moved %d, drawn %d, worst %d\n", C.Values, R->MoveCount, R->DrawCount, Worst);
    EXPECT_EQ(R->MoveCount, C.Moved);
    if (C.Moved == 25) {
      // Drawn: the first slide, and each slide alone once when the
      // transition starts.
      EXPECT_EQ(R->DrawCount, 3);
      EXPECT_GE(Worst, 1);
    }
    R->CloseProject();
    Ref->CloseProject();
  }
}

// Wipes between two still pictures (1000 ms from 2000 ms): pages and gates
// in each direction, shapes, clock hands and brooms, hard-edged and soft,
// frames 0 to 79 queued three ahead. Each transition frame is one slide's frame
// alone shown through the transition's triangles over the other's (each
// drawn alone once), every sample within two levels of a renderer that
// draws every frame; the brooms that sweep the outgoing slide out and the
// shrinking shapes show the outgoing one through them. The hands' and the
// brooms' long triangles reach far outside the frame: both roads are given
// them cut to the frame, or the device's own cut would turn a pixel on their
// edges here and there (5 of these 875 frames). A picture larger than the frame, or half transparent over its slide's
// background, is masked as well (the cell holds the same frame alone); a
// picture fading in is drawn while it fades, the same bytes.
TEST_F(ProjectRenderTest, AWipeOfStillSlidesIsMaskedOnThePlanes) {
  const std::string A = Clips->Make("wipe-a.png", "-f lavfi -i testsrc=size=64x36 -frames:v 1");
  const std::string B = Clips->Make("wipe-b.png", "-f lavfi -i smptebars=size=64x36 -frames:v 1");
  const std::string Large = Clips->Make("wipe-large.png", "-f lavfi -i smptebars=size=128x72 -frames:v 1");
  const std::string Clear =
      Clips->Make("wipe-clear.png", "-f lavfi -i smptebars=size=64x36 -frames:v 1 -vf format=rgba,colorchannelmixer=aa=0.5");
  const std::string Fading = "    object KeyPoint1:KeyPoint\n      Time=0\n      grps=1\n      Opacity=50\n    end\n"
                             "    object KeyPoint2:KeyPoint\n      Time=400\n      grps=1\n      Opacity=100\n    end\n";
  struct TCase {
    std::string Values;
    const std::string* Incoming;
    int32_t Masked;  // the frames made on the planes (25: frames 50 to 74)
    bool Fades = false;
  };
  std::vector<TCase> Cases;
  for (int32_t D = 0; D < 8; ++D) {
    std::string Dir(8, '0');
    Dir[size_t(D)] = '1';
    Cases.push_back({"ref=page\n  smoothline=0\n  direction=" + Dir, &B, 25});
    Cases.push_back({"ref=gates\n  smoothline=0\n  direction=" + Dir, &B, 25});
  }
  for (const char* V : {"ref=page\n  smoothline=0.2\n  direction=00010000",
                        "ref=page\n  smoothline=0.05\n  direction=10000000",
                        "ref=gates\n  smoothline=0.1\n  direction=01000000",
                        // The clock, both ways round, hard and soft.
                        "ref=hourhand\n  smoothline=0\n  action=10\n  direction=000010000",
                        "ref=hourhand\n  smoothline=0\n  action=01\n  direction=000010000",
                        "ref=hourhand\n  action=10\n  direction=000010000",
                        // Brooms, sweeping the incoming slide in and the outgoing one out.
                        "ref=hourhand\n  smoothline=0\n  action=10\n  direction=100000000",
                        "ref=hourhand\n  action=10\n  direction=000001000",
                        "ref=hourhand\n  smoothline=0\n  action=01\n  direction=010000000",
                        "ref=hourhand\n  action=01\n  direction=000000001",
                        // Circles growing and shrinking, diamonds, rectangles.
                        "ref=shapes\n  smoothline=0\n  action=01\n  direction=100\n  centerx=50\n  centery=50",
                        "ref=shapes\n  smoothline=0.1\n  action=10\n  direction=100\n  centerx=30\n  centery=60",
                        "ref=shapes\n  smoothline=0\n  action=01\n  direction=010\n  centerx=50\n  centery=50",
                        "ref=shapes\n  smoothline=0\n  action=10\n  direction=010\n  centerx=150\n  centery=-20",
                        "ref=shapes\n  smoothline=0.1\n  action=01\n  direction=001\n  centerx=20\n  centery=50",
                        "ref=shapes\n  smoothline=0\n  action=10\n  direction=001\n  centerx=50\n  centery=50"})
    Cases.push_back({V, &B, 25});
  Cases.push_back({"ref=page\n  smoothline=0\n  direction=00010000", &Large, 25});
  Cases.push_back({"ref=hourhand\n  smoothline=0\n  action=10\n  direction=000010000", &Clear, 25});
  // Drawn while the picture fades in (frames 51 to 60), masked before and
  // after (50, 61 to 74).
  Cases.push_back({"ref=hourhand\n  smoothline=0\n  action=10\n  direction=000010000", &B, 15, true});
  int32_t Worst = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Values + " into " + *C.Incoming + (C.Fades ? " fading in" : ""));
    const TSize Size{64, 36};
    const TVideoYUVCoding Coding{vm_BT709, false};
    TRef<TIniFile> Ini, RefIni;
    TRef<TKivVideoTransform> R, Ref;
    OpenTwice("wipe.kivx", TwoPictureShow(A, *C.Incoming, C.Values, C.Fades ? Fading : StillKeys), Ini, R, RefIni, Ref);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(R->CanRenderPlanes());
    std::vector<uint8_t> Start;
    int32_t Changing = 0;
    TakeBesideReference(R.Get(), Ref.Get(), Size, 80, Coding, [&](int32_t F, const auto& Got, const auto& Want) {
      const bool Maskable = F * 40 >= 2000 && F * 40 < 3000 && !(C.Fades && F * 40 > 2000 && F * 40 <= 2400);
      int32_t Off = 0;
      for (size_t I = 0; I < Got.size(); ++I) Off = std::max(Off, std::abs(int32_t(Got[I]) - int32_t(Want[I])));
      if (Maskable) {
        EXPECT_LE(Off, 2) << "frame " << F;
        Worst = std::max(Worst, Off);
      } else {
        EXPECT_EQ(Got, Want);
      }
      // The frames really change: each transition frame differs from the
      // first slide.
      if (F == 0) Start = Want;
      Changing += F * 40 > 2000 && F * 40 < 3000 && Want != Start;
    });
    EXPECT_GE(Changing, 23);
    EXPECT_EQ(Ref->MaskCount, 0);
    EXPECT_EQ(R->MaskCount, C.Masked);
    EXPECT_EQ(R->MoveCount, 0);
    // Drawn: the first slide, and each slide alone once when the transition
    // starts (the incoming one again once it stands after its fade, which is
    // drawn).
    EXPECT_EQ(R->DrawCount, C.Fades ? 14 : 3);
    R->CloseProject();
    Ref->CloseProject();
  }
  std::printf("wipes: worst difference %d\n", Worst);
  // Made on the planes, not the drawn bytes.
  EXPECT_GE(Worst, 1);
}

// An encode of a clip that fades in over its first 400 ms: the faded frames
// are drawn, every later one comes straight from the decoder.
TEST_F(ProjectRenderTest, AnEncodeDrawsOnlyTheFramesThatNeedIt) {
  const String Path = ProjectVariant("fadein",
                                     "    object KeyPoint1:KeyPoint\n      Time=0\n      grps=1\n      Opacity=0\n    end\n"
                                     "    object KeyPoint2:KeyPoint\n      Time=400\n      grps=1\n      Opacity=100\n"
                                     "    end\n",
                                     "");
  TRef<TKivEncoder> E = Encode(1, Path);
  E->CloseProducer();
  // Frames 0 to 25 at 25 fps; frames 0 to 9 lie before 400 ms.
  EXPECT_EQ(EndDirectCount, 16);
  EXPECT_GE(EndDrawCount, 9);
  EXPECT_LE(EndDrawCount, 10);
  EXPECT_TRUE(EndDeviceMade);
}

// Frames drawn ahead of their readback on the real device (a logo on every
// frame, so each is drawn and fused): the output's pictures are byte for
// byte those of an encode that reads each frame back before drawing the
// next, and every frame arrives.
TEST_F(ProjectRenderTest, FramesDrawnAheadGiveTheSamePictures) {
  const std::string Logo = Clips->Make("logo-ahead.png", "-f lavfi -i testsrc=size=16x8 -frames:v 1");
  const String Path = ProjectVariant("logo-ahead", "", "opt_logo=1\nopt_logo_fn=" + Logo + "\n");
  std::string Coded[2];
  // Drawn whole, not scaled under the logo.
  OverlayRoad = false;
  for (int32_t Depth : {1, 3}) {
    SCOPED_TRACE(Depth);
    PipelineDepth = Depth;
    TRef<TKivEncoder> E = Encode(1, Path, true);
    EXPECT_TRUE(E->GetFinished());
    E->CloseProducer();
    EXPECT_EQ(EndDirectCount, 0);
    EXPECT_EQ(EndDrawCount, 26);
    Coded[Depth == 1 ? 0 : 1] = CommandOutput("ffmpeg -nostdin -hide_banner -loglevel error -i '" +
                                              Clips->Path("out.mp4") + "' -f rawvideo -pix_fmt yuv420p -");
  }
  ASSERT_EQ(Coded[0].size(), size_t(25 * 64 * 36 * 3 / 2));
  EXPECT_TRUE(Coded[0] == Coded[1]);
}

// A clip coded with the BT.601 matrix (a still, smooth and saturated
// picture, tagged so) keeps it: the output is coded and tagged BT.601 on
// every road its frames take (straight from the decoder, a logo blended in
// on the CPU or drawn with the clip in the fused pass, the packed road of a
// letterboxed output, which re-codes the output programs' BT.709), so each
// one, read by its tags, shows the source's colours (a frame coded BT.709
// but read as BT.601 scores below 29 dB in red and green; the logo here is
// see-through).
TEST_F(ProjectRenderTest, ABT601ClipIsCodedBT601OnEveryRoad) {
  const String Plain = MakeProject(
      "still601",
      "-f lavfi -i \"nullsrc=size=64x36:rate=25:duration=1,format=yuv420p,geq=lum='70+1.5*X':cb='50+4*Y':"
      "cr='200-2*X'\" -colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m -c:v libx264 -crf 0",
      1000);
  const std::string Logo = Clips->Make("logo-still.png", "-f lavfi -i testsrc=size=16x8 -frames:v 1");
  const String WithLogo = SysPathToString(Clips->Path("still601-logo.kivx"));
  auto Project = MakeRef<TIniFile>();
  ASSERT_TRUE(Project->LoadFromFile(Plain));
  Project->WriteString(u"Main", u"opt_logo", u"1");
  Project->WriteString(u"Main", u"opt_logo_fn", SysPathToString(Logo));
  Project->WriteString(u"Main", u"opt_logo_opacity", u"0");
  ASSERT_TRUE(Project->SaveToFile(WithLogo));
  // The first 20 pictures as RGB by the file's tags, the part Crop of them.
  const auto RGB = [](const std::string& File, const std::string& Crop) {
    return CommandOutput("ffmpeg -nostdin -hide_banner -loglevel error -i '" + File + "' -frames:v 20 -vf crop=" +
                         Crop + " -f rawvideo -pix_fmt rgb24 -");
  };
  const std::string Want = RGB(Clips->Path("still601.mp4"), "64:36:0:0");
  ASSERT_EQ(Want.size(), size_t(20 * 64 * 36 * 3));
  const struct TCase {
    const char* Name;
    const String* Path;
    bool OverlayRoad;
    TSize Frame;
    const char* Crop;  // the picture in the frame
    int32_t Direct, Overlaid;
  } Cases[] = {
      {"direct", &Plain, true, {64, 36}, "64:36:0:0", 26, 0},
      {"logo blended", &WithLogo, true, {64, 36}, "64:36:0:0", 0, 26},
      {"logo drawn", &WithLogo, false, {64, 36}, "64:36:0:0", 0, 0},
      {"letterboxed", &Plain, true, {64, 48}, "64:36:0:6", 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    OverlayRoad = C.OverlayRoad;
    OutputSize = C.Frame;
    TRef<TKivEncoder> E = Encode(1, *C.Path, true);
    EXPECT_TRUE(E->GetFinished());
    E->CloseProducer();
    EXPECT_EQ(EndDirectCount, C.Direct);
    EXPECT_EQ(EndOverlaidCount, C.Overlaid);
    const std::string Out = Clips->Path("out.mp4");
    EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams v -show_entries "
                            "stream=color_range,color_space,color_transfer,color_primaries -of "
                            "default=noprint_wrappers=1:nokey=1 '" + Out + "'"),
              "tv\nsmpte170m\nsmpte170m\nsmpte170m\n");
    const std::string Got = RGB(Out, C.Crop);
    ASSERT_EQ(Got.size(), Want.size());
    std::array<double, 3> Sum{};
    for (size_t I = 0; I < Want.size(); ++I)
      Sum[I % 3] += std::pow(double(uint8_t(Want[I])) - double(uint8_t(Got[I])), 2);
    for (size_t Ch = 0; Ch < 3; ++Ch) {
      const double Db = 10 * std::log10(255.0 * 255.0 * double(Want.size() / 3) / std::max(Sum[Ch], 1.0));
      std::printf("%s: channel %zu %.1f dB\n", C.Name, Ch, Db);
      EXPECT_GE(Db, 35.0) << "channel " << Ch;
    }
  }
  OutputSize = {64, 36};
}

// Interlaced output weaves two fields drawn half a frame apart into every
// frame; blurred output averages each row with the next. A still picture is
// the same in both fields: each field of every frame, the first ones
// included, holds the source's rows, whichever matrix the clip is coded
// with, whether the picture fills the frame or is letterboxed, and whichever
// field comes first. Such frames are always drawn (the fields at two times),
// and coded as woven pictures, not as field pairs. The progressive frame of
// the letterboxed picture is the reference.
TEST_F(ProjectRenderTest, EachFieldOfAnInterlacedFrameHoldsThePicture) {
  const struct TClip {
    const char* Name;
    const char* Tags;
  } Bars[] = {
      {"bars709", "-colorspace bt709 -color_primaries bt709 -color_trc bt709"},
      {"bars601", "-colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m"},
  };
  const auto RGB = [](const std::string& File, const std::string& Crop) {
    return CommandOutput("ffmpeg -nostdin -hide_banner -loglevel error -i '" + File + "' -frames:v 20 -vf crop=" +
                         Crop + " -f rawvideo -pix_fmt rgb24 -");
  };
  for (const TClip& Clip : Bars) {
    SCOPED_TRACE(Clip.Name);
    const String Path = MakeProject(Clip.Name,
                                    "-f lavfi -i \"smptebars=size=64x36:rate=25:duration=1,format=yuv420p\" " +
                                        std::string(Clip.Tags) + " -c:v libx264 -crf 0",
                                    1000);
    const std::string Want = RGB(Clips->Path(std::string(Clip.Name) + ".mp4"), "64:36:0:0");
    ASSERT_EQ(Want.size(), size_t(20 * 64 * 36 * 3));
    const struct TCase {
      const char* Name;
      TSize Frame;
      const char* Crop;  // the picture in the frame
      bool Interlaced, Swap, Blur;
    } Cases[] = {
        {"letterboxed, progressive", {64, 48}, "64:36:0:6", false, false, false},
        {"full frame", {64, 36}, "64:36:0:0", true, false, false},
        {"full frame, fields swapped", {64, 36}, "64:36:0:0", true, true, false},
        {"letterboxed", {64, 48}, "64:36:0:6", true, false, false},
        {"letterboxed, fields swapped", {64, 48}, "64:36:0:6", true, true, false},
        {"full frame, blurred", {64, 36}, "64:36:0:0", false, false, true},
    };
    for (const TCase& C : Cases) {
      SCOPED_TRACE(C.Name);
      OutputSize = C.Frame;
      Interlaced = C.Interlaced;
      SwapFields = C.Swap;
      MotionBlur = C.Blur;
      TRef<TKivEncoder> E = Encode(1, Path, true);
      Interlaced = SwapFields = MotionBlur = false;
      EXPECT_TRUE(E->GetFinished());
      E->CloseProducer();
      EXPECT_EQ(EndDirectCount, 0);
      EXPECT_EQ(EndDrawCount, C.Interlaced ? 2 * 26 : 26);
      const std::string Out = Clips->Path("out.mp4");
      EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams v -show_entries stream=field_order -of "
                              "default=noprint_wrappers=1:nokey=1 '" + Out + "'"),
                "progressive\n");
      const std::string Got = RGB(Out, C.Crop);
      ASSERT_EQ(Got.size(), Want.size());
      // The picture's top field (rows 0, 2, ...) and its bottom one, over
      // every frame; the worst frame's too. The picture is still: every frame
      // is the last one. Blurred rows are averages of two source rows, held
      // against the source only through that.
      const size_t Row = 64 * 3, Frame = 36 * Row;
      const size_t Last = Want.size() - Frame;
      std::array<double, 2> Sum{}, Worst{}, Unlike{};
      for (size_t F = 0; F < 20; ++F) {
        std::array<double, 2> Own{}, Moved{};
        for (size_t I = F * Frame; I < (F + 1) * Frame; ++I) {
          const double G = uint8_t(Got[I]);
          Own[(I / Row) % 2] += std::pow(double(uint8_t(Want[I])) - G, 2);
          Moved[(I / Row) % 2] += std::pow(double(uint8_t(Got[Last + I % Frame])) - G, 2);
        }
        for (size_t P = 0; P < 2; ++P) {
          Sum[P] += Own[P];
          Worst[P] = std::max(Worst[P], Own[P]);
          Unlike[P] = std::max(Unlike[P], Moved[P]);
        }
      }
      const auto Db = [](double Squares, size_t Samples) {
        return 10 * std::log10(255.0 * 255.0 * double(Samples) / std::max(Squares, 1.0));
      };
      for (size_t P = 0; P < 2; ++P) {
        const char* Field = P == 0 ? "top" : "bottom";
        const double All = Db(Sum[P], Want.size() / 2), Least = Db(Worst[P], Frame / 2);
        std::printf("%s %s: %s field %.1f dB, worst frame %.1f dB, worst against the last frame %.1f dB\n", Clip.Name,
                    C.Name, Field, All, Least, Db(Unlike[P], Frame / 2));
        EXPECT_GE(Db(Unlike[P], Frame / 2), 45.0) << Field << " field";
        if (!C.Blur) {
          EXPECT_GE(Least, 30.0) << Field << " field";
        }
      }
    }
  }
  OutputSize = {64, 36};
}

// The two fields of an interlaced frame show the show half a frame apart.
// The top rows hold the later time (the bottom field comes first), unless
// the fields are swapped. A clip of 50 pictures a second brightening at
// every picture shows which: at 25 frames a second each field has its own.
TEST_F(ProjectRenderTest, TheFieldsOfAnInterlacedFrameAreWovenInTheirOrder) {
  const String Path = MakeProject(
      "ramp", "-f lavfi -i \"nullsrc=size=64x36:rate=50:duration=1,format=yuv420p,geq=lum='30+4*N':cb=128:cr=128\" "
              "-c:v libx264 -crf 0",
      1000);
  for (const bool Swap : {false, true}) {
    SCOPED_TRACE(Swap ? "swapped" : "in order");
    Interlaced = true;
    SwapFields = Swap;
    TRef<TKivEncoder> E = Encode(1, Path, true);
    Interlaced = SwapFields = false;
    EXPECT_TRUE(E->GetFinished());
    E->CloseProducer();
    const std::string Y = CommandOutput("ffmpeg -nostdin -hide_banner -loglevel error -i '" + Clips->Path("out.mp4") +
                                        "' -frames:v 20 -f rawvideo -pix_fmt gray -");
    ASSERT_EQ(Y.size(), size_t(20 * 64 * 36));
    for (size_t F = 1; F < 20; ++F) {
      std::array<double, 2> Mean{};
      for (size_t I = F * 64 * 36; I < (F + 1) * 64 * 36; ++I) Mean[(I / 64) % 2] += uint8_t(Y[I]) / (64.0 * 18);
      // One picture apart: the ramp's step of 4 (a little more through the
      // renderer's RGB), neither none nor two.
      const double Later = Swap ? Mean[1] - Mean[0] : Mean[0] - Mean[1];
      EXPECT_GT(Later, 2.0) << "frame " << F << ": top " << Mean[0] << ", bottom " << Mean[1];
      EXPECT_LT(Later, 7.0) << "frame " << F << ": top " << Mean[0] << ", bottom " << Mean[1];
    }
  }
}

// A conversion whose every frame takes the direct road never starts the GPU:
// no context is made, so the GL libraries and their threads never load.
TEST_F(ProjectRenderTest, APlainEncodeMakesNoGLContext) {
  const uint64_t Before = GLContextsMade();
  TRef<TKivEncoder> E = Encode(1);
  E->CloseProducer();
  EXPECT_EQ(EndDirectCount, 26);
  EXPECT_EQ(EndDrawCount, 0);
  EXPECT_FALSE(EndDeviceMade);
  EXPECT_EQ(GLContextsMade(), Before);
}

// A show played once preloads nothing after its last slide: its one clip
// is opened once, also at the end of the show, and never a second time for
// a pass that does not come (a second decoder, its threads and frames).
TEST_F(ProjectRenderTest, AOneSlideShowOpensItsClipOnce) {
  TRef<TIniFile> Ini;
  TRef<TKivVideoTransform> R;
  OpenForSize(*Project, {64, 36}, Ini, R);
  std::vector<uint8_t> Planes(64 * 36 * 3 / 2);
  for (double T : {0.0, 480.0, 9960.0, 10000.0}) {
    (void)R->RenderDirect(T, Planes.data(), TVideoYUVCoding{vm_BT709, false});
    EXPECT_EQ(R->GetFactory()->Extractors.size(), 1u) << T;
  }
  EXPECT_GE(R->DirectCount, 3);
}

// The GPU device is made at the first frame that needs drawing (the clip
// fades out from 600 ms on); a system without one fails the encode there,
// reported as a failed encode with the frames before it passed, not a crash.
TEST_F(ProjectRenderTest, TheDeviceIsMadeAtTheFirstFrameThatNeedsIt) {
  const String Path = ProjectVariant("fadeout",
                                     "    object KeyPoint1:KeyPoint\n      Time=600\n      grps=1\n      Opacity=100\n"
                                     "    end\n"
                                     "    object KeyPoint2:KeyPoint\n      Time=1000\n      grps=1\n      Opacity=0\n"
                                     "    end\n",
                                     "");
  const uint64_t Before = GLContextsMade();
  {
    TRef<TKivEncoder> E = Encode(1, Path);
    E->CloseProducer();
    EXPECT_TRUE(E->GetFinished());
    // Frames 0 to 15 lie before 600 ms.
    EXPECT_EQ(EndDirectCount, 16);
    EXPECT_TRUE(EndDeviceMade);
    EXPECT_GT(GLContextsMade(), Before);
  }
  SetGLDeviceHidden(true);
  TRef<TKivEncoder> E = Encode(1, Path);
  SetGLDeviceHidden(false);
  E->CloseProducer();
  EXPECT_FALSE(E->GetFinished());
  EXPECT_TRUE(E->GetFailed());
  EXPECT_FALSE(E->GetError().empty());
  EXPECT_EQ(EndDirectCount, 16);
  EXPECT_EQ(EndDrawCount, 0);
}

// A clip that covers the output opaquely under a logo is drawn without its
// slide's background: one full-frame fill less per frame, and the picture
// (edges included) is the one drawn over a vivid background, which a clip
// at 99 % opacity lets through by at most three levels.
TEST_F(ProjectRenderTest, ALogoFrameLeavesOutTheBackgroundTheClipHides) {
  const std::string Logo = Clips->Make("logo-bg.png", "-f lavfi -i color=blue:size=8x8 -frames:v 1");
  const std::string Main = "opt_bstyle=1\nopt_bcolor=255\nopt_logo=1\nopt_logo_fn=" + Logo + "\n";
  const TSize Size{64, 36};
  struct TDrawn {
    std::vector<uint8_t> Planes;
    int64_t Pixels = 0;
  } Drawn[2];
  for (int32_t I = 0; I < 2; ++I) {
    SCOPED_TRACE(I == 0 ? "opaque" : "99 %");
    const String Path = ProjectVariant(
        I == 0 ? "bg-opaque" : "bg-99",
        I == 0 ? "" : "    object KeyPoint1:KeyPoint\n      Time=0\n      grps=1\n      Opacity=99\n    end\n", Main);
    TRef<TIniFile> Ini;
    TRef<TKivVideoTransform> R;
    OpenForSize(Path, Size, Ini, R);
    if (HasFatalFailure()) return;
    EXPECT_EQ(VideoHidesBackground(R->DirectStateAt(480)), I == 0);
    std::vector<uint8_t>& Planes = Drawn[I].Planes;
    Planes.assign(Planes420Bytes(Size), 0);
    // The first frame makes the device; the second is counted.
    ASSERT_TRUE(R->RenderPlanes(480, Planes.data(), TVideoYUVCoding{vm_BT709, false}));
    T3DRenderer* GL = R->GetRenderer();
    ASSERT_NE(GL, nullptr);
    GL->StartPixelCount();
    ASSERT_TRUE(R->RenderPlanes(520, Planes.data(), TVideoYUVCoding{vm_BT709, false}));
    Drawn[I].Pixels = GL->PixelCount();
    R->CloseProject();
  }
  const int64_t Frame = int64_t(Size.cx) * Size.cy;
  std::printf("pixels drawn: %lld hidden, %lld shown (frame %lld)\n", (long long)Drawn[0].Pixels,
              (long long)Drawn[1].Pixels, (long long)Frame);
  EXPECT_GE(Drawn[1].Pixels - Drawn[0].Pixels, Frame);
  EXPECT_LT(Drawn[0].Pixels, Frame * 3 / 2);
  int Worst = 0;
  for (size_t B = 0; B < Drawn[0].Planes.size(); ++B)
    Worst = std::max(Worst, std::abs(int(Drawn[0].Planes[B]) - int(Drawn[1].Planes[B])));
  EXPECT_LE(Worst, 3);
}

// A frame whose clip covers the output under a logo is coded straight from
// the clip's planes, the logo blended in the same pass, with less than half
// a frame of pixels drawn (no full-frame pass): its planes are the CPU
// conversion of the same frame's RGB picture (composed and read back as RGB)
// within one level, one to one, scaled and turned, in either range, and for
// a BT.601 clip coded BT.601. An output of another matrix than the clip's is
// composed and converted as before.
TEST_F(ProjectRenderTest, AFusedFrameIsTheCPUConversionOfItsPicture) {
  const std::string Logo = Clips->Make("logo-fused.png", "-f lavfi -i testsrc=size=40x24 -frames:v 1");
  // A smooth picture well inside the RGB cube: the RGB picture keeps it.
  const auto Smooth = [](const char* Size, const char* Tags = "bt709") {
    return std::string("-f lavfi -i \"nullsrc=size=") + Size +
           ":rate=25:duration=1,format=yuv420p,geq=lum='120+50*sin(X/5+T)*cos(Y/7)':cb='128+20*sin(X/9)':"
           "cr='128+20*cos(Y/6+T)'\" -colorspace " + Tags + " -color_primaries " + Tags + " -color_trc " + Tags +
           " -c:v libx264 -crf 0";
  };
  // The clip's project with the logo on.
  const auto WithLogo = [&](const char* Name, const std::string& Args) {
    const String Clip = MakeProject(Name, Args, 1000);
    auto Project = MakeRef<TIniFile>();
    EXPECT_TRUE(Project->LoadFromFile(Clip));
    Project->WriteString(u"Main", u"opt_logo", u"1");
    Project->WriteString(u"Main", u"opt_logo_fn", SysPathToString(Logo));
    const String Path = SysPathToString(Clips->Path(std::string(Name) + "-logo.kivx"));
    EXPECT_TRUE(Project->SaveToFile(Path));
    return Path;
  };
  const String Plain = WithLogo("fused", Smooth("64x36"));
  // A BT.601 clip, which a BT.601 output keeps.
  const String Plain601 = WithLogo("fused601", Smooth("64x36", "smpte170m"));
  // A quarter turn: the planes are sampled across.
  const std::string Upright = Clips->Make("fused-upright.mp4", Smooth("64x48"));
  const String Turned = WithLogo("fused-turned", "-i '" + Upright + "' -c copy -metadata:s:v:0 rotate=90");
  if (HasFailure()) return;
  const struct TCase {
    const char* Name;
    const String* Path;
    TSize Size;
    TVideoYUVCoding Coding;
    double Kr, Kb;
    bool Fused;
  } Cases[] = {
      {"1:1 BT.709 limited", &Plain, {64, 36}, {vm_BT709, false}, 0.2126, 0.0722, true},
      {"1:1 BT.709 full", &Plain, {64, 36}, {vm_BT709, true}, 0.2126, 0.0722, true},
      {"scaled BT.709 limited", &Plain, {96, 54}, {vm_BT709, false}, 0.2126, 0.0722, true},
      {"quarter turn", &Turned, {48, 64}, {vm_BT709, false}, 0.2126, 0.0722, true},
      {"1:1 BT.601 limited", &Plain, {64, 36}, {vm_BT601, false}, 0.299, 0.114, false},
      {"BT.601 clip, 1:1", &Plain601, {64, 36}, {vm_BT601, false}, 0.299, 0.114, true},
      {"BT.601 clip, scaled", &Plain601, {96, 54}, {vm_BT601, false}, 0.299, 0.114, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int32_t W = C.Size.cx, H = C.Size.cy;
    TRef<TIniFile> Ini;
    TRef<TKivVideoTransform> R;
    OpenForSize(*C.Path, C.Size, Ini, R);
    if (HasFatalFailure()) return;
    std::vector<uint8_t> Planes(Planes420Bytes(C.Size) + 1, 0x5A);
    // The first frame makes the device; the second is counted.
    ASSERT_TRUE(R->RenderPlanes(480, Planes.data(), C.Coding));
    T3DRenderer* GL = R->GetRenderer();
    ASSERT_NE(GL, nullptr);
    GL->StartPixelCount();
    ASSERT_TRUE(R->RenderPlanes(520, Planes.data(), C.Coding));
    const int64_t Pixels = GL->PixelCount();
    EXPECT_EQ(Planes.back(), 0x5A) << "written past the planes";
    Planes.pop_back();
    std::printf("%s: %.2f frames of pixels drawn\n", C.Name, double(Pixels) / (W * H));
    if (C.Fused)
      EXPECT_LT(Pixels, int64_t(W) * H / 2);
    else
      EXPECT_GE(Pixels, int64_t(W) * H);
    R->CloseProject();
    // The same frame as RGB.
    TRef<TIniFile> RGBIni;
    TRef<TKivVideoTransform> RGB;
    OpenForSize(*C.Path, C.Size, RGBIni, RGB, true);
    if (HasFatalFailure()) return;
    auto Picture = TRef<TSysBitmap>::Adopt(AllocSysBitmap(C.Size, PF_BGRA8));
    ASSERT_TRUE(RGB->Render(520, 0, Picture.Get()));
    RGB->CloseProject();
    std::vector<TFColorA> Pixels32;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) Pixels32.push_back(Picture->Pixels32(Y)[X]);
    const std::vector<uint8_t> Want = PlanarReference(Pixels32, W, H, C.Kr, C.Kb, C.Coding.FullRange);
    ASSERT_EQ(Want.size(), Planes.size());
    int Worst = 0;
    for (size_t I = 0; I < Want.size(); ++I) {
      const int D = std::abs(int(Want[I]) - int(Planes[I]));
      if (D > 1 && Worst <= 1) ADD_FAILURE() << "byte " << I << ": " << int(Planes[I]) << " against " << int(Want[I]);
      Worst = std::max(Worst, D);
    }
    EXPECT_LE(Worst, 1);
  }
}

// A frame whose one clip lies unchanged under a logo: the clip's decoded
// picture scaled without the GPU, the logo alone drawn there and blended in,
// gives the drawn frame: one to one within a level (the picture's edge
// aside), scaled within 45 dB, in either output matrix, and a BT.601 clip
// in its own matrix one to one. Frames that need more than the logo drawn
// are left to the GPU, and a plain frame to the direct road.
TEST_F(ProjectRenderTest, ALogoOverAnUnchangedClipIsBlendedIntoTheScaledPicture) {
  const std::string Logo = Clips->Make("logo-blend.png", "-f lavfi -i testsrc=size=40x24 -frames:v 1");
  // The clip's project (of a clip tagged Tags) and the same with the logo.
  const auto Projects = [&](const std::string& Name, const std::string& Tags) {
    const String Smooth = MakeProject(
        Name,
        "-f lavfi -i \"nullsrc=size=64x36:rate=25:duration=1,format=yuv420p,geq=lum='120+50*sin(X/5+T)*cos(Y/7)':"
        "cb='128+20*sin(X/9)':cr='128+20*cos(Y/6+T)'\" -colorspace " + Tags + " -color_primaries " + Tags +
            " -color_trc " + Tags + " -c:v libx264 -crf 0",
        1000);
    auto Project = MakeRef<TIniFile>();
    EXPECT_TRUE(Project->LoadFromFile(Smooth));
    Project->WriteString(u"Main", u"opt_logo", u"1");
    Project->WriteString(u"Main", u"opt_logo_fn", SysPathToString(Logo));
    // Large and see-through: the clip shows through the logo.
    Project->WriteString(u"Main", u"opt_logo_size", u"50");
    Project->WriteString(u"Main", u"opt_logo_opacity", u"60");
    const String WithLogo = SysPathToString(Clips->Path(Name + "-logo.kivx"));
    EXPECT_TRUE(Project->SaveToFile(WithLogo));
    return std::pair{Smooth, WithLogo};
  };
  const auto [Smooth, WithLogo] = Projects("blend", "bt709");
  const auto [Smooth601, WithLogo601] = Projects("blend601", "smpte170m");
  if (HasFailure()) return;
  // One to one in the clip's own matrix: the scaled picture is the decoded
  // one (another matrix is converted by other filters on the two roads).
  const struct TCase {
    const char* Name;
    TSize Size;
    TVideoMatrix Matrix;
    bool OneToOne;
    const String* Smooth;
    const String* WithLogo;
  } Cases[] = {
      {"1:1", {64, 36}, vm_BT709, true, &Smooth, &WithLogo},
      {"1:1 BT.601 output", {64, 36}, vm_BT601, false, &Smooth, &WithLogo},
      {"scaled", {96, 54}, vm_BT709, false, &Smooth, &WithLogo},
      {"BT.601 clip, 1:1", {64, 36}, vm_BT601, true, &Smooth601, &WithLogo601},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TVideoYUVCoding Coding{C.Matrix, false};
    TRef<TIniFile> Ini;
    TRef<TKivVideoTransform> R;
    OpenForSize(*C.WithLogo, C.Size, Ini, R);
    if (HasFatalFailure()) return;
    const size_t Bytes = Planes420Bytes(C.Size);
    std::vector<uint8_t> Blended(Bytes + 1, 0x5A), Drawn(Bytes, 0);
    EXPECT_FALSE(R->RenderDirect(480, Blended.data(), Coding));
    ASSERT_TRUE(R->RenderOverlaid(480, Blended.data(), Coding));
    EXPECT_EQ(Blended.back(), 0x5A) << "written past the planes";
    Blended.pop_back();
    EXPECT_EQ(R->OverlaidCount, 1);
    EXPECT_EQ(R->DrawCount, 0);
    ASSERT_TRUE(R->RenderPlanes(480, Drawn.data(), Coding));
    // The logo is there: the picture differs from the clip's own.
    std::vector<uint8_t> Plain(Bytes, 0);
    TRef<TIniFile> PlainIni;
    TRef<TKivVideoTransform> PlainR;
    OpenForSize(*C.Smooth, C.Size, PlainIni, PlainR);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PlainR->RenderDirect(480, Plain.data(), Coding));
    EXPECT_FALSE(PlainR->RenderOverlaid(480, Plain.data(), Coding)) << "a plain frame is the direct road's";
    int LogoBytes = 0;
    for (size_t I = 0; I < Bytes; ++I) LogoBytes += std::abs(int(Blended[I]) - int(Plain[I])) > 8 ? 1 : 0;
    EXPECT_GT(LogoBytes, C.Size.cx * C.Size.cy / 10);
    const double Db = DirectRoadPSNR(Blended, Drawn);
    std::printf("%s: blended against drawn %.1f dB, %d bytes of logo\n", C.Name, Db, LogoBytes);
    EXPECT_GE(Db, 45.0);
    if (!C.OneToOne) continue;
    EXPECT_LE(WorstInnerDifference(Blended, Drawn, C.Size), 1);
  }
  // A graded clip under the logo is drawn whole.
  for (const char* Keys : {"    object KeyPoint1:KeyPoint\n      Time=0\n      grps=64\n      object Invert:Filter\n"
                           "      end\n    end\n"}) {
    const String Path = ProjectVariant("blend-refused", Keys, "opt_logo=1\nopt_logo_fn=" + Logo + "\n");
    TRef<TIniFile> Ini;
    TRef<TKivVideoTransform> R;
    OpenForSize(Path, TSize{64, 36}, Ini, R);
    if (HasFatalFailure()) return;
    std::vector<uint8_t> Planes(Planes420Bytes(TSize{64, 36}));
    EXPECT_FALSE(R->RenderOverlaid(480, Planes.data(), TVideoYUVCoding{vm_BT709, false})) << Keys;
    EXPECT_EQ(R->OverlaidCount, 0);
  }
}

// An encode with a logo on every frame over an unchanged clip: no frame is
// drawn whole; each is scaled and gets its logo blended in. Under a clip
// that fades in over its first 400 ms, the faded frames are drawn (ahead of
// their readback) and the later ones blended, every frame arriving.
TEST_F(ProjectRenderTest, AnEncodeWithALogoDrawsOnlyTheLogo) {
  const std::string Logo = Clips->Make("logo-encode.png", "-f lavfi -i testsrc=size=16x8 -frames:v 1");
  const std::string Main = "opt_logo=1\nopt_logo_fn=" + Logo + "\n";
  const std::string FadeIn =
      "    object KeyPoint1:KeyPoint\n      Time=0\n      grps=1\n      Opacity=0\n    end\n"
      "    object KeyPoint2:KeyPoint\n      Time=400\n      grps=1\n      Opacity=100\n    end\n";
  const struct TCase {
    const char* Name;
    std::string ClipKeys;
    int32_t Overlaid, LeastDrawn, MostDrawn;
  } Cases[] = {
      {"logo-encode", "", 26, 0, 0},
      {"logo-fade-encode", FadeIn, 16, 9, 10},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const String Path = ProjectVariant(C.Name, C.ClipKeys, Main);
    // Each frame's picture against the one drawn whole, frame by frame.
    std::vector<uint8_t> Coded[2];
    for (const bool Road : {false, true}) {
      OverlayRoad = Road;
      TRef<TKivEncoder> E = Encode(1, Path, true);
      EXPECT_TRUE(E->GetFinished());
      E->CloseProducer();
      const std::string Raw = CommandOutput("ffmpeg -nostdin -hide_banner -loglevel error -i '" +
                                            Clips->Path("out.mp4") + "' -f rawvideo -pix_fmt yuv420p -");
      Coded[Road ? 1 : 0].assign(Raw.begin(), Raw.end());
    }
    EXPECT_EQ(EndOverlaidCount, C.Overlaid);
    EXPECT_EQ(EndDirectCount, 0);
    EXPECT_GE(EndDrawCount, C.LeastDrawn);
    EXPECT_LE(EndDrawCount, C.MostDrawn);
    EXPECT_TRUE(EndDeviceMade);
    const size_t Frame = 64 * 36 * 3 / 2;
    ASSERT_EQ(Coded[1].size(), 25 * Frame);
    ASSERT_EQ(Coded[0].size(), 25 * Frame);
    // One to one, each frame's luma is its drawn frame's within a level
    // (the clip's sharp colour edges make the two roads' chroma filters
    // differ): every frame arrives in its place.
    int Worst = 0;
    for (size_t F = 0; F < 25; ++F)
      for (size_t I = 0; I < 64 * 36; ++I)
        Worst = std::max(Worst, std::abs(int(Coded[0][F * Frame + I]) - int(Coded[1][F * Frame + I])));
    EXPECT_LE(Worst, 1);
  }
}
