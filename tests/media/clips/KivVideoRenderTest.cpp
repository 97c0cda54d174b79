// A one-slide project holding a clip made at test time, drawn frame by frame
// through the slide, the compositor and the output-frame wrapper on the GL
// back end as the encoder draws it, each frame against the CPU conversion
// of the decoded frame for that time in flat colour areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../../gpu/compositor/OffscreenOutput.h"
#include "../../gpu/gl/GLTestDevice.h"
#include "../../slideshow/SlideIniUtil.h"
#include "../ffmpeg/TestClips.h"
#include "../gpu/DecodedReference.h"
#include "ClipTestMedia.h"
#include "base/UTF8.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "media/clips/KivVideo.h"
#include "slideshow/imagery/ShadowGenerator.h"
#include "media/gpu/VideoFrameFactory3D.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

struct TClipCase {
  const char* Name;
  int32_t W, H;
  const char* Args;  // pixel format, colour tags, codec and container options
  const char* Ext;
  bool Rotated;  // tagged with a quarter turn afterwards (a stream copy)
};
void PrintTo(const TClipCase& C, std::ostream* Os) { *Os << C.Name; }

// Frames whose colours change from frame to frame in four flat quadrants
// (the planes given in 8-bit samples, converted afterwards).
std::string ClipArgs(const TClipCase& C) {
  return "-f lavfi -i \"nullsrc=size=" + std::to_string(C.W) + "x" + std::to_string(C.H) +
         ":rate=25:duration=0.4,format=yuv420p,geq=lum='40+N*15+100*gt(X,W/2)':cb='90+N*8+40*gt(Y,H/2)':cr='170-N*9'\" " +
         C.Args;
}

class KivVideoScene : public testing::Test, protected TOffscreenOutput {
protected:
  static void SetUpTestSuite() {
    InstallClipTestMedia();
    Clips = new TTestClips();
  }
  static void TearDownTestSuite() { delete std::exchange(Clips, nullptr); }

  void TearDown() override {
    Slide.Reset();
    Host.Reset();
    if (Factory) Factory->CleanupFreeList(true);
    Factory.Reset();
    Accessor.Reset();
    CloseOutput();
  }

  // The slide of W x H showing the clip from 0 ms, filling the slide.
  void Open(const std::string& Path, int32_t AW, int32_t AH, int32_t Rotation, const std::string& Keys = "") {
    W = AW;
    H = AH;
    ASSERT_TRUE(OpenOutput(W, H));
    Factory = MakeRef<TVideoFrameFactory3D>(Wrapper->Drawer->Screen, true);
    Accessor = MakeRef<TFileAccessor>(TRef<TFileSource>::Adopt(new TRealFileSource()).Get());
    Ini = IniFromText("[Main]\n[Slide]\nobject Container:Root\n  object V:Video\n    FileName=" + Path +
                      "\n    Duration=400\n    AutoRotate=" + (Rotation ? "1" : "0") + "\n" + Keys +
                      "    object KeyPoint1:KeyPoint\n      Time=0\n    end\n  end\nend\n"
                      "[Times]\nopt_slidescount=1\nopt_synchpos1=400\n");
    Host = TRef<TKivSlideHost>::Adopt(new TKivSlideHost(
        Accessor.Get(), false, u"", nullptr, [this] { return static_cast<TVideoFrameFactory*>(Factory.Get()); },
        [this](const String& S) -> TIniList* { return Ini->FindSection(S); }, nullptr));
    Host->ForEncoding = true;
    Slide = TRef<TKivSlide>::Adopt(new TKivSlide(Host.Get(), 0, nullptr));
    Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false,
                   0, 0);
    Slide->SetSize({float(W), float(H)});
    Slide->VisSizeUpdate({float(W), float(H)});
  }
  // The first video object of the slide, depth first.
  static TKivVideo* FindVideo(TKivObject* O) {
    if (auto* V = dynamic_cast<TKivVideo*>(O)) return V;
    for (int32_t I = 0; I < O->GetCount(); ++I)
      if (TKivVideo* V = FindVideo(O->GetItem(I))) return V;
    return nullptr;
  }
  TKivVideo* Video() const { return FindVideo(Slide.Get()); }
  void DrawAt(double T) {
    Slide->SetTime(T, false, true);
    ASSERT_TRUE(Wrapper->Draw(Slide.Get()));
  }

  // The CPU reference, through the BT.709 converter, which the video
  // programs use for every source that is not BT.2020.
  static std::vector<TFColor> Reference(TFrameSource* S) { return DecodedReference(S); }

  static TTestClips* Clips;
  int32_t W = 0, H = 0;
  TRef<TVideoFrameFactory3D> Factory;
  TRef<TFileAccessor> Accessor;
  TRef<TIniFile> Ini;
  TRef<TKivSlideHost> Host;
  TRef<TKivSlide> Slide;
};
TTestClips* KivVideoScene::Clips = nullptr;

class KivVideoRender : public KivVideoScene, public testing::WithParamInterface<TClipCase> {};

TEST_P(KivVideoRender, EveryFrameMatchesTheDecodedFrame) {
  const TClipCase& C = GetParam();
  std::string Path = Clips->Make(std::string(C.Name) + C.Ext, ClipArgs(C));
  ASSERT_FALSE(Path.empty());
  if (C.Rotated) Path = Clips->Make(std::string(C.Name) + "-turned.mp4", "-i '" + Path + "' -c copy -metadata:s:v:0 rotate=90");
  auto Ref = TRef<TFrameSource>::Adopt(
      OpenVideoEx(FileStreamReadFile(SysPathToString(Path)), true, SysPathToString(Path), ::DefVideoExtParams));
  ASSERT_TRUE(Ref);
  const int32_t Rotation = Ref->Params.Rotation;
  EXPECT_EQ(Rotation != 0, C.Rotated);
  // A quarter turn shows the W x H picture as H x W.
  const bool Turned = Rotation % 180 == 90;
  const int32_t OW = Turned ? C.H : C.W, OH = Turned ? C.W : C.H;
  Open(Path, OW, OH, Rotation);
  TKivVideo* V = Video();
  ASSERT_NE(V, nullptr);
  ASSERT_NE(V->GetExtractor(), nullptr);
  ASSERT_EQ(V->GetOrigSize(), (TSize{C.W, C.H}));
  ASSERT_EQ(V->GetRotation(), Rotation);
  for (int32_t I = 0; I < 10; ++I) {
    const double T = I * 40.0;
    DrawAt(T);
    // The encoder shows the frame half a frame after the time.
    TFrameInfo Info;
    ASSERT_TRUE(Ref->Seek(T + 20, Info));
    const auto Want = Reference(Ref.Get());
    const auto Pts = FlatPoints(Want, C.W, C.H, 3);
    ASSERT_GT(Pts.size(), size_t(C.W * C.H / 4)) << C.Name;
    int Worst = 0;
    for (const TPoint& P : Pts) {
      // Rotated clockwise: decoded (x, y) shows at (H - 1 - y, x).
      int32_t X = P.X, Y = P.Y;
      if (Rotation == 90) X = C.H - 1 - P.Y, Y = P.X;
      if (Rotation == 180) X = C.W - 1 - P.X, Y = C.H - 1 - P.Y;
      if (Rotation == 270) X = P.Y, Y = C.W - 1 - P.X;
      const TFColorA G = Frame->Pixels32(Y)[X];
      const TFColor& R = Want[size_t(P.Y * C.W + P.X)];
      const int D = std::max({std::abs(G.B - R.B), std::abs(G.G - R.G), std::abs(G.R - R.R)});
      if (D > 2 && Worst <= 2)
        ADD_FAILURE() << C.Name << " frame " << I << " at " << P.X << "," << P.Y << ": off by " << D;
      Worst = std::max(Worst, D);
    }
    EXPECT_LE(Worst, 2) << C.Name << " frame " << I;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, KivVideoRender,
    testing::Values(TClipCase{"bt601", 96, 64, "-pix_fmt yuv420p -colorspace smpte170m -c:v ffv1", ".mkv", false},
                    TClipCase{"bt709", 96, 64, "-pix_fmt yuv420p -colorspace bt709 -c:v ffv1", ".mkv", false},
                    TClipCase{"tenbit", 96, 64, "-pix_fmt yuv420p10le -colorspace bt709 -c:v ffv1", ".mkv", false},
                    TClipCase{"odd", 97, 61, "-pix_fmt yuv420p -colorspace bt709 -c:v ffv1", ".mkv", false},
                    TClipCase{"rotated", 96, 64, "-pix_fmt yuv420p -colorspace bt709 -c:v mpeg4 -q:v 2", ".mp4", true}),
    [](const testing::TestParamInfo<TClipCase>& I) { return std::string(I.param.Name); });

// The object's chroma key: the colour of the top left quadrant is keyed out
// together with the top right one (same chroma, other luma); the bottom half,
// whose chroma points away from the key's (so no spill is taken out of it),
// stays as decoded.
TEST_F(KivVideoScene, ChromaKeyOfTheObject) {
  const TClipCase C{"keyed", 96, 64, "", ".mkv", false};
  const std::string Path = Clips->Make(
      "keyed.mkv", "-f lavfi -i \"nullsrc=size=96x64:rate=25:duration=0.2,format=yuv420p,"
                   "geq=lum='60+100*gt(X,W/2)':cb='90+80*gt(Y,H/2)':cr='170-100*gt(Y,H/2)'\" -c:v ffv1");
  auto Ref = TRef<TFrameSource>::Adopt(
      OpenVideoEx(FileStreamReadFile(SysPathToString(Path)), true, SysPathToString(Path), ::DefVideoExtParams));
  ASSERT_TRUE(Ref);
  TFrameInfo Info;
  ASSERT_TRUE(Ref->Seek(20, Info));
  const auto Want = Reference(Ref.Get());
  const TFColor Key = Want[size_t(10 * C.W + 10)];
  char Keys[128];
  std::snprintf(Keys, sizeof Keys, "    ChromaEnable=1\n    Chromakey2=%.6f,%.6f,%.6f\n    ChromaDelta=0.05\n",
                Key.R / 255.0, Key.G / 255.0, Key.B / 255.0);
  Open(Path, C.W, C.H, 0, Keys);
  DrawAt(0);
  for (const TPoint P : {TPoint{10, 10}, TPoint{80, 10}}) {
    const TFColorA G = Frame->Pixels32(P.Y)[P.X];
    const TFColor& R = Want[size_t(P.Y * C.W + P.X)];
    EXPECT_GT(std::max({std::abs(G.B - R.B), std::abs(G.G - R.G), std::abs(G.R - R.R)}), 30) << P.X << "," << P.Y;
  }
  for (const TPoint P : {TPoint{10, 50}, TPoint{80, 50}}) {
    const TFColorA G = Frame->Pixels32(P.Y)[P.X];
    const TFColor& R = Want[size_t(P.Y * C.W + P.X)];
    EXPECT_LE(std::max({std::abs(G.B - R.B), std::abs(G.G - R.G), std::abs(G.R - R.R)}), 2) << P.X << "," << P.Y;
  }
}

// A clip casting a red shadow to the right: 20 % of sqrt(96 x 64) = 15.7
// pixels, from the clip's box (x 32..128 of a 160 x 64 slide).
TEST_F(KivVideoScene, RedShadowOfTheClip) {
  const TClipCase C{"shadowed", 96, 64, "-c:v ffv1", ".mkv", false};
  const std::string Path = Clips->Make("shadowed.mkv", ClipArgs(C));
  Open(Path, 160, 64, 0,
       "    ShadowEnable=1\n    ShadowColor=255,0,0\n    ShadowOpacity=100\n    ShadowAngle=0\n"
       "    ShadowDistance=20\n    ShadowSize=2\n");
  DrawAt(0);
  TKivVideo* V = Video();
  ASSERT_TRUE(V && V->GetShadow());
  EXPECT_TRUE(V->GetShadow()->IsBox);
  for (const TPoint P : {TPoint{134, 32}, TPoint{138, 20}}) {
    const TFColorA G = Frame->Pixels32(P.Y)[P.X];
    EXPECT_NEAR(G.R, 255, 2) << P.X << "," << P.Y;
    EXPECT_NEAR(G.G, 0, 2) << P.X << "," << P.Y;
    EXPECT_NEAR(G.B, 0, 2) << P.X << "," << P.Y;
  }
  for (const TPoint P : {TPoint{150, 32}, TPoint{20, 32}}) EXPECT_LT(Frame->Pixels32(P.Y)[P.X].R, 30) << P.X;
}

// A missing clip's placeholder shown much smaller than its picture (its
// file's long name drawn on it) is drawn from a reduced level of that
// picture, as a picture is: a thousand missing clips on a slide drew their
// named placeholders' textures at full size, 0.2 MB of each clip's cost.
// The slide shows the placeholder's grey all the same.
TEST_F(KivVideoScene, MissingClipPlaceholderShownSmallIsDrawnFromASmallerLevel) {
  Open("/nowhere/" + std::string(140, 'n') + ".mp4", 64, 36, 0);
  TKivVideo* V = Video();
  ASSERT_TRUE(V && V->ErrorImage && V->ErrorImage->Store);
  ASSERT_GT(V->ErrorImage->Width(), 4 * W) << "the placeholder is not much larger than the slide";
  DrawAt(0);
  int32_t Reduced = 0;
  for (int32_t L = 1; L < 12; ++L) Reduced += V->ErrorImage->Store->CachedCount(L);
  EXPECT_GT(Reduced, 0) << "the placeholder's texture was made from its full-size picture";
  int32_t Grey = 0;
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const TFColorA P = Frame->Pixels32(Y)[X];
      Grey += std::abs(P.R - 100) < 40 && std::abs(P.G - 100) < 40 && std::abs(P.B - 100) < 40;
    }
  EXPECT_GT(Grey, W * H / 8) << "the placeholder is not drawn";
}

// A bordered clip: the border band in the border colour around the picture,
// whose flat quadrants keep their colours; the object reports a change only
// when the extractor shows another frame.
TEST_F(KivVideoScene, BorderAndChangeTracking) {
  const TClipCase C{"framed", 96, 64, "-pix_fmt yuv420p -colorspace bt709 -c:v ffv1", ".mkv", false};
  const std::string Path = Clips->Make("framed.mkv", ClipArgs(C));
  Open(Path, C.W, C.H, 0, "    EnableBorder=1\n    BorderWidth=10\n    BorderColor=255,0,0\n    Antialiased=0\n");
  TKivVideo* V = Video();
  ASSERT_NE(V, nullptr);
  ASSERT_GT(V->BorderOffset.X, 2);
  DrawAt(0);
  // The object (picture and border) fits the slide's height.
  const float K = float(H) / V->Size.cy;
  const int32_t Band = int32_t(V->BorderOffset.Y * K);
  ASSERT_GE(Band, 3);
  const int32_t Left = int32_t((W - V->Size.cx * K) / 2);
  for (const TPoint P : {TPoint{W / 2, 1}, TPoint{W / 2, H - 2}, TPoint{Left + 1, H / 2}}) {
    const TFColorA G = Frame->Pixels32(P.Y)[P.X];
    EXPECT_NEAR(G.R, 255, 2) << P.X << "," << P.Y;
    EXPECT_NEAR(G.G, 0, 2) << P.X << "," << P.Y;
    EXPECT_NEAR(G.B, 0, 2) << P.X << "," << P.Y;
  }
  auto Ref = TRef<TFrameSource>::Adopt(
      OpenVideoEx(FileStreamReadFile(SysPathToString(Path)), true, SysPathToString(Path), ::DefVideoExtParams));
  TFrameInfo Info;
  ASSERT_TRUE(Ref->Seek(20, Info));
  const auto Want = Reference(Ref.Get());
  // Quadrant middles of the picture inside the border.
  const float PW = (V->Size.cx - 2 * V->BorderOffset.X) * K, PH = (V->Size.cy - 2 * V->BorderOffset.Y) * K;
  for (const auto& Q : {std::pair{0.25f, 0.25f}, std::pair{0.75f, 0.25f}, std::pair{0.25f, 0.75f}, std::pair{0.75f, 0.75f}}) {
    const int32_t X = int32_t(Left + Band + Q.first * PW), Y = int32_t(Band + Q.second * PH);
    const TFColorA G = Frame->Pixels32(Y)[X];
    const TFColor& R = Want[size_t(int32_t(Q.second * C.H) * C.W + int32_t(Q.first * C.W))];
    EXPECT_LE(std::max({std::abs(G.B - R.B), std::abs(G.G - R.G), std::abs(G.R - R.R)}), 2) << X << "," << Y;
  }
  // Drawn: nothing changed until the clip moves on to its next frame.
  EXPECT_FALSE(V->GetModified());
  Slide->SetTime(10, false, true);
  Slide->ResetModifiedFlags(true);
  EXPECT_FALSE(V->GetModified());
  Slide->SetTime(60, false, true);
  Slide->ResetModifiedFlags(true);
  EXPECT_TRUE(V->GetModified());
  DrawAt(60);
  EXPECT_FALSE(V->GetModified());
}

}  // namespace
