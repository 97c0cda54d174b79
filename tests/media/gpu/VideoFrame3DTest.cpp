// GPU video frames: the constants of the video programs, the chroma key
// conversions, and frames of clips made at test time drawn on the GL back end
// against the CPU conversion of the same decoded pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../../gpu/textures/ScreenFixture.h"
#include "../ffmpeg/TestClips.h"
#include "DecodedReference.h"
#include "base/UTF8.h"
#include "gpu/textures/ColorGradeTables.h"
#include "gpu/textures/ColorGradeTexture.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "media/color/FloatColorUtils.h"
#include "media/gpu/VideoFrame3D.h"
#include "media/gpu/VideoFrameFactory3D.h"
#include "media/gpu/YUV3D.h"
#include "media/sources/FrameSourceStartup.h"
#include "media/sources/SimpleYUV.h"

using namespace VideoFrameUtils;
using TDrawParams = VideoFrameUtils::TVideoExtParams;

namespace {

// ---- tables ---------------------------------------------------------------------------------

TEST(VideoFrameTables, OpacityToVertexAlpha) {
  struct TCase {
    float Opacity;
    int Alpha;
  };
  for (const TCase& C : {TCase{100, 255}, TCase{50, 128}, TCase{0, 0}, TCase{25, 64}, TCase{10, 26}, TCase{1, 3},
                         TCase{99.9f, 255}, TCase{150, 255}, TCase{-20, 0}})
    EXPECT_EQ(VertexAlpha(C.Opacity), C.Alpha) << C.Opacity;
}

TEST(VideoFrameTables, CoefficientsAndDeinterlaceConstants) {
  for (int I = 0; I < 4; ++I) {
    EXPECT_NEAR(VideoCoefficients({vm_BT2020, false})[size_t(I)], BT2020Coefficients[size_t(I)], 1e-6) << I;
    EXPECT_NEAR(VideoCoefficients({vm_BT709, false})[size_t(I)], BT709Coefficients[size_t(I)], 1e-6) << I;
  }
  // BT.601 (Kr 0.299, Kb 0.114): 1.402 and 1.772 at full range, x 255 / 224
  // at limited range.
  const TVec4 F601 = VideoCoefficients({vm_BT601, true}), L601 = VideoCoefficients({vm_BT601, false});
  EXPECT_NEAR(F601[0], 1.402, 1e-5);
  EXPECT_NEAR(F601[1], 0.714136, 1e-5);
  EXPECT_NEAR(F601[2], 0.344136, 1e-5);
  EXPECT_NEAR(F601[3], 1.772, 1e-5);
  EXPECT_NEAR(L601[0], 1.402 * 255 / 224, 1e-5);
  EXPECT_NEAR(L601[3], 1.772 * 255 / 224, 1e-5);
  // Luma: limited range maps 16 and 235 to 0 and 1, full range is as stored.
  const TVec4 LL = LumaConstant({vm_BT709, false}), LF = LumaConstant({vm_BT709, true});
  EXPECT_NEAR((16.0 / 255 - LL[1]) * LL[0], 0, 1e-6);
  EXPECT_NEAR((235.0 / 255 - LL[1]) * LL[0], 1, 1e-6);
  EXPECT_EQ(LF, (TVec4{1, 0, 0, 0}));
  // The limited-range BT.709 and BT.2020 matrices: 2(1 - Kr) x 255 / 224 and
  // so on.
  const auto Expected = [](double Kr, double Kb) {
    const double Kg = 1 - Kr - Kb, S = 255.0 / 224;
    return TVec4{float(2 * (1 - Kr) * S), float(2 * (1 - Kr) * Kr / Kg * S), float(2 * (1 - Kb) * Kb / Kg * S),
                 float(2 * (1 - Kb) * S)};
  };
  const TVec4 W709 = Expected(0.2126, 0.0722), W2020 = Expected(0.2627, 0.0593);
  for (int I = 0; I < 4; ++I) {
    EXPECT_NEAR(BT709Coefficients[size_t(I)], W709[size_t(I)], 1e-4) << I;
    EXPECT_NEAR(BT2020Coefficients[size_t(I)], W2020[size_t(I)], 1e-4) << I;
  }
  EXPECT_EQ(DeinterlaceConstant(64, ds_SecondInterlaceFrame), (TVec4{64, 1.0f / 64, 1, -1}));
  EXPECT_EQ(DeinterlaceConstant(128, ds_FirstInterlaceFrame), (TVec4{128, 1.0f / 128, 0, 0}));
}

TEST(VideoFrameTables, ChromaKeyConversions) {
  struct TCase {
    T3DPoint RGB;
    double Y, U, V;  // bytes
  };
  // Black, white and grey sit on the neutral axis; the primaries land where
  // limited-range BT.601 puts them (within the byte step of the program's
  // rounded matrix).
  for (const TCase& C : {TCase{{0, 0, 0}, 0, 128, 128}, TCase{{1, 1, 1}, 255, 128, 128},
                         TCase{{0.5f, 0.5f, 0.5f}, 128, 128, 128}, TCase{{0, 1, 0}, 149.685, 54, 34},
                         TCase{{1, 0, 0}, 76.245, 90, 240}, TCase{{0, 0, 1}, 29.07, 240, 110}}) {
    const T3DPoint K = RGBKey2YUVKey(C.RGB);
    EXPECT_NEAR(K.X * 256, C.Y, 0.05) << C.RGB.X << "," << C.RGB.Y << "," << C.RGB.Z;
    EXPECT_NEAR(K.Y * 256, C.U, 1.0) << C.RGB.X << "," << C.RGB.Y << "," << C.RGB.Z;
    EXPECT_NEAR(K.Z * 256, C.V, 1.0) << C.RGB.X << "," << C.RGB.Y << "," << C.RGB.Z;
  }
  const T3DPoint Black = YUVKey2RGBKey({0.0625f, 0.5f, 0.5f});
  EXPECT_EQ(Black.X, 0);
  EXPECT_EQ(Black.Y, 0);
  EXPECT_EQ(Black.Z, 0);
  const T3DPoint White = YUVKey2RGBKey({0.92f, 0.5f, 0.5f});
  EXPECT_FLOAT_EQ(White.X, 255.0f / 256);
  EXPECT_FLOAT_EQ(White.Y, 255.0f / 256);
  EXPECT_FLOAT_EQ(White.Z, 255.0f / 256);
  // An old Y'CbCr key brought to RGB keeps its chroma through the program's
  // conversion, up to the byte step and the 255 / 256 scales.
  for (const T3DPoint Old : {T3DPoint{0.5f, 0.3f, 0.6f}, T3DPoint{0.4f, 0.55f, 0.35f}, T3DPoint{0.6f, 0.45f, 0.5f}}) {
    const T3DPoint Back = RGBKey2YUVKey(YUVKey2RGBKey(Old));
    EXPECT_NEAR(Back.Y, Old.Y, 3.0 / 256) << Old.Y;
    EXPECT_NEAR(Back.Z, Old.Z, 3.0 / 256) << Old.Z;
  }
}

// ---- frames on the GL back end --------------------------------------------------------------

String U(const std::string& S) { return SysPathToString(S); }

struct TClipCase {
  const char* Name;
  int32_t W, H;
  const char* Args;  // pixel format and colour tags
  TVideoColorSpace Space;
  TVideoYUVCoding Coding;  // what the tags say
};

// Flat colour blocks: bars of the SMPTE pattern over the colour space's
// limited range, in a lossless codec that keeps odd sizes.
std::string ClipArgs(const TClipCase& C) {
  return "-f lavfi -i smptehdbars=size=" + std::to_string(C.W) + "x" + std::to_string(C.H) +
         ":rate=25:duration=0.2 " + C.Args + " -c:v ffv1";
}

class VideoFrames : public ScreenTest {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(FFmpegInit(FFLibrariesWithFilters));
    InstallFFmpegFrameSource();
    Clips = new TTestClips();
  }
  static void TearDownTestSuite() { delete std::exchange(Clips, nullptr); }

  void SetUp() override {}
  void TearDown() override {
    Factory.Reset();
    CloseScreen();
  }

  // Opens the clip and decodes its first frame.
  TRef<TFrameSource> Open(const std::string& Path) {
    auto S = TRef<TFrameSource>::Adopt(OpenVideoEx(FileStreamReadFile(U(Path)), true, U(Path), ::DefVideoExtParams));
    if (!S) return S;
    TFrameInfo Info;
    EXPECT_TRUE(S->Seek(0, Info));
    return S;
  }
  // The 96 x 64 BT.709 bars clip, opened at its first frame.
  TRef<TFrameSource> OpenBars() {
    const TClipCase Bars{"bars", 96, 64, "-pix_fmt yuv420p -colorspace bt709", vcs_BT709, {vm_BT709, false}};
    return Open(Clips->Make("bars.mkv", ClipArgs(Bars)));
  }
  void OpenFor(int32_t AW, int32_t AH) {
    OpenScreen(AW, AH);
    TScreenState St;
    St.ViewRect = Rect(0, 0, AW, AH);
    St.SceneRect = {0, 0, float(AW), float(AH)};
    St.SceneSize = {float(AW), float(AH)};
    Screen->SetScreenState(St);
    Factory = MakeRef<TVideoFrameFactory3D>(Screen, true);
  }
  TRef<TVideoFrame3D> Frame(TFrameSource* S) {
    auto F = TRef<TVideoFrame3D>::Adopt(dynamic_cast<TVideoFrame3D*>(Factory->AllocVideoFrame(S)));
    EXPECT_TRUE(F);
    if (F) F->UpdateImage(S);
    return F;
  }
  // The frame drawn over the whole target, one frame pixel per target pixel.
  TRef<TSysBitmap> DrawFull(TVideoFrame3D* F, const TDrawParams& P, TVideoFrame3D* Next = nullptr) {
    Screen->SetRenderTarget(nullptr, 0, 0, false);
    Screen->SetRenderTarget(Target, 0, 0, false);
    F->DrawEx(Next, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
    return Pixels();
  }
  static std::vector<TFColor> Reference(TFrameSource* S, TYUVColorSpace Space) { return DecodedReference(S, Space); }
  static std::vector<TPoint> FlatPoints(const std::vector<TFColor>& Ref, int32_t W, int32_t H) {
    return ::FlatPoints(Ref, W, H, 2);
  }

  // A clip of planes given by expressions of X and Y (in each plane's own
  // samples), lossless, tagged BT.709.
  static std::string Planes(const std::string& Name, int32_t W, int32_t H, const std::string& Lum,
                            const std::string& Cb, const std::string& Cr) {
    return Clips->Make(Name + ".mkv", "-f lavfi -i \"nullsrc=size=" + std::to_string(W) + "x" + std::to_string(H) +
                                          ":rate=25:duration=0.2,geq=lum='" + Lum + "':cb='" + Cb + "':cr='" + Cr +
                                          "'\" -pix_fmt yuv420p -colorspace bt709 -c:v ffv1");
  }
  // One limited-range Y'CbCr colour (bytes, fractions allowed) as B, G, R
  // bytes through the BT.709 converter.
  static TFColor Converted(double Y, double Cb, double Cr) {
    const TFloatColor F{float((Y - 16) / 219), float((Cb - 128) / 224), float((Cr - 128) / 224)};
    return GetYUVConverter(bt_709)->Decode(F).ToFColor();
  }
  static void ExpectColour(const TFColorA& Got, const TFColor& Want, int Tol, const std::string& What) {
    EXPECT_NEAR(Got.B, Want.B, Tol) << What;
    EXPECT_NEAR(Got.G, Want.G, Tol) << What;
    EXPECT_NEAR(Got.R, Want.R, Tol) << What;
  }

  static TTestClips* Clips;
  TRef<TVideoFrameFactory3D> Factory;
};
TTestClips* VideoFrames::Clips = nullptr;

class VideoFrameClips : public VideoFrames, public testing::WithParamInterface<TClipCase> {};

TEST_P(VideoFrameClips, DrawExMatchesTheCPUConversionInFlatAreas) {
  const TClipCase& C = GetParam();
  const std::string Path = Clips->Make(std::string(C.Name) + ".mkv", ClipArgs(C));
  ASSERT_FALSE(Path.empty());
  auto S = Open(Path);
  ASSERT_TRUE(S);
  ASSERT_EQ(S->Params.Size.cx, C.W);
  ASSERT_EQ(S->Params.Size.cy, C.H);
  EXPECT_EQ(S->Params.ColorSpace, C.Space);
  EXPECT_EQ(S->Params.Coding.Matrix, C.Coding.Matrix);
  EXPECT_EQ(S->Params.Coding.FullRange, C.Coding.FullRange);
  OpenFor(C.W, C.H);
  auto F = Frame(S.Get());
  ASSERT_TRUE(F);
  ASSERT_TRUE(F->YUV->TexY);
  TDrawParams P;
  P.ColorSpace = S->Params.ColorSpace;
  auto Got = DrawFull(F.Get(), P);
  const TYUVColorSpace Space = C.Coding.Matrix == vm_BT601 ? bt_601 : C.Coding.Matrix == vm_BT2020 ? bt_2020 : bt_709;
  const auto Want = DecodedReference(S.Get(), Space, C.Coding.FullRange);
  const auto Pts = FlatPoints(Want, C.W, C.H);
  ASSERT_GT(Pts.size(), size_t(C.W * C.H / 4));
  int Worst = 0;
  for (const TPoint& Pt : Pts) {
    const TFColorA G = Got->Pixels32(Pt.Y)[Pt.X];
    const TFColor& R = Want[size_t(Pt.Y * C.W + Pt.X)];
    const int D = std::max({std::abs(G.B - R.B), std::abs(G.G - R.G), std::abs(G.R - R.R)});
    if (D > 2 && Worst <= 2) ADD_FAILURE() << C.Name << " at " << Pt.X << "," << Pt.Y << ": off by " << D;
    Worst = std::max(Worst, D);
    ASSERT_EQ(G.A, 255);
  }
  EXPECT_LE(Worst, 2) << C.Name;
}

// 4:2:0 chroma sits beside the even luma column and halfway between the two
// rows of its block; drawn one to one, each pixel takes the chroma filtered
// at its own place. Chroma ramps along x (Cb) and y (Cr) show where: a
// point-sampled pick is off by half a step on odd columns, a centre-sited one
// by a quarter step on every column.
TEST_F(VideoFrames, ChromaIsFilteredAtItsSiting) {
  const int32_t W = 64, H = 48;
  auto S = Open(Planes("sited", W, H, "140", "83+6*mod(X,16)", "90+4*Y"));
  ASSERT_TRUE(S);
  OpenFor(W, H);
  auto F = Frame(S.Get());
  ASSERT_TRUE(F);
  struct TCase {
    const char* Program;
    VideoFrameUtils::TDrawingStage Stage;
    bool Blend;
  };
  for (const TCase& C : {TCase{"progressive", VideoFrameUtils::ds_Progressive, false},
                         TCase{"deinterlaced", VideoFrameUtils::ds_FirstInterlaceFrame, false},
                         TCase{"blended", VideoFrameUtils::ds_Progressive, true}}) {
    TDrawParams P;
    P.Stage = C.Stage;
    P.Interp = 0.5;
    auto Got = DrawFull(F.Get(), P, C.Blend ? F.Get() : nullptr);
    int Worst = 0;
    // Inside the edges, where the filter has both neighbours.
    for (int32_t Y = 2; Y < H - 2; ++Y)
      for (int32_t X = 0; X < W - 2; ++X) {
        // Cb sample i sits at pixel 2i (odd pixels halfway to the next
        // sample); Cr sample j at row 2j + 0.5.
        const auto CbAt = [](int32_t I) { return 83 + 6 * (I % 16); };
        const double Cb = X % 2 ? (CbAt(X / 2) + CbAt(X / 2 + 1)) / 2.0 : CbAt(X / 2);
        const double Cr = 90 + 4 * ((Y - 0.5) / 2.0);
        const TFColor R = Converted(140, Cb, Cr);
        const TFColorA G = Got->Pixels32(Y)[X];
        const int D = std::max({std::abs(G.B - R.B), std::abs(G.G - R.G), std::abs(G.R - R.R)});
        if (D > 2 && Worst <= 2)
          ADD_FAILURE() << C.Program << " at " << X << "," << Y << ": off by " << D << " got " << int(G.B) << ","
                        << int(G.G) << "," << int(G.R) << " want " << int(R.B) << "," << int(R.G) << "," << int(R.R);
        Worst = std::max(Worst, D);
      }
    EXPECT_LE(Worst, 2) << C.Program;
  }
}

// An odd size keeps its last chroma column and row: drawn one to one, the
// right and bottom edges show the colour of the source's last samples, and
// scaled to the next even size (853 x 481 onto 854 x 482) every edge pixel
// takes the colour filtered from the samples at its own place.
TEST_F(VideoFrames, OddSizesKeepTheColourAtTheirEdges) {
  const int32_t W = 853, H = 481, CW = 427, CH = 241;
  // Flat luma; chroma ramps that turn only over the last samples.
  const auto CbOf = [](int32_t I) { return I < 423 ? 100.0 : 100.0 + 30.0 * (I - 422); };
  const auto CrOf = [](int32_t J) { return J < 237 ? 150.0 : 150.0 - 20.0 * (J - 236); };
  auto S = Open(Planes("oddedges", W, H, "120", "if(lt(X,423),100,100+30*(X-422))", "if(lt(Y,237),150,150-20*(Y-236))"));
  ASSERT_TRUE(S);
  ASSERT_EQ(S->Params.Size, (TSize{W, H}));
  // The chroma of a luma position (left siting: sample i at column 2i,
  // sample j halfway between rows 2j and 2j + 1), bilinear between samples.
  const auto Lerp = [](const auto& Of, double C, int32_t N) {
    C = std::clamp(C, 0.0, double(N - 1));
    const int32_t I = std::min(int32_t(C), N - 2);
    return Of(I) + (Of(I + 1) - Of(I)) * (C - I);
  };
  struct TCase {
    const char* Name;
    int32_t OW, OH;
  };
  for (const TCase& C : {TCase{"one to one", W, H}, TCase{"to 854 x 482", 854, 482}}) {
    CloseScreen();
    Factory.Reset();
    OpenFor(C.OW, C.OH);
    auto F = Frame(S.Get());
    ASSERT_TRUE(F);
    Screen->SetRenderTarget(nullptr, 0, 0, false);
    Screen->SetRenderTarget(Target, 0, 0, false);
    F->DrawEx(nullptr, {0, 0, 0}, {0, 0}, {float(C.OW) / W, 0, 0}, {0, float(C.OH) / H, 0}, TDrawParams());
    auto Got = Pixels();
    int Worst = 0;
    const auto Check = [&](int32_t X, int32_t Y) {
      const double SX = (X + 0.5) * W / C.OW - 0.5, SY = (Y + 0.5) * H / C.OH - 0.5;
      const TFColor R = Converted(120, Lerp(CbOf, SX / 2, CW), Lerp(CrOf, (SY - 0.5) / 2, CH));
      const TFColorA G = Got->Pixels32(Y)[X];
      const int D = std::max({std::abs(G.B - R.B), std::abs(G.G - R.G), std::abs(G.R - R.R)});
      if (D > 3 && Worst <= 3)
        ADD_FAILURE() << C.Name << " at " << X << "," << Y << ": off by " << D << " got " << int(G.B) << ","
                      << int(G.G) << "," << int(G.R) << " want " << int(R.B) << "," << int(R.G) << "," << int(R.R);
      Worst = std::max(Worst, D);
    };
    for (int32_t Y = 0; Y < C.OH; Y += 7) Check(C.OW - 1, Y);
    for (int32_t X = 0; X < C.OW; X += 7) Check(X, C.OH - 1);
    for (int32_t X = C.OW - 12; X < C.OW; ++X)
      for (int32_t Y = C.OH - 12; Y < C.OH; ++Y) Check(X, Y);
    EXPECT_LE(Worst, 3) << C.Name;
  }
}

// An even-sized frame drawn one to one: its last pixel's chroma is
// filtered with the planes' margin past the last sample, the bottom-right
// corner included. A frame of one colour is that colour to its last pixel,
// and two frames that differ only inside are the same at the corner (the
// first frame's planes leave the locked bitmaps dirty for the second).
TEST_F(VideoFrames, AFlatFrameKeepsItsColourToTheLastPixel) {
  // Not powers of two: the planes have a margin on both sides.
  const int32_t W = 96, H = 54;
  const std::string Flat = Planes("flat", W, H, "120", "100", "150");
  const std::string Boxed = Planes("boxed", W, H, "if(between(X,20,40)*between(Y,10,20),200,120)", "100", "150");
  OpenFor(W, H);
  const TFColor Want = Converted(120, 100, 150);
  std::vector<TRef<TSysBitmap>> Drawn;
  for (const std::string& Path : {Flat, Boxed, Flat}) {
    auto S = Open(Path);
    ASSERT_TRUE(S);
    auto F = Frame(S.Get());
    ASSERT_TRUE(F);
    Drawn.push_back(DrawFull(F.Get(), TDrawParams()));
  }
  for (const size_t I : {size_t(0), size_t(2)}) {
    int Off = 0;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const TFColorA G = Drawn[I]->Pixels32(Y)[X];
        const int D = std::max({std::abs(G.B - Want.B), std::abs(G.G - Want.G), std::abs(G.R - Want.R)});
        if (D > 1 && ++Off <= 3)
          ADD_FAILURE() << "frame " << I << " at " << X << "," << Y << ": " << int(G.B) << "," << int(G.G) << ","
                        << int(G.R) << " want " << int(Want.B) << "," << int(Want.G) << "," << int(Want.R);
      }
    EXPECT_EQ(Off, 0) << "frame " << I;
  }
  for (int32_t Y = H - 4; Y < H; ++Y)
    for (int32_t X = W - 4; X < W; ++X) {
      const TFColorA A = Drawn[0]->Pixels32(Y)[X], B = Drawn[1]->Pixels32(Y)[X];
      EXPECT_TRUE(A.B == B.B && A.G == B.G && A.R == B.R) << X << "," << Y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, VideoFrameClips,
    testing::Values(TClipCase{"bt601", 96, 64, "-pix_fmt yuv420p -colorspace smpte170m", vcs_BT709, {vm_BT601, false}},
                    TClipCase{"bt709", 96, 64, "-pix_fmt yuv420p -colorspace bt709", vcs_BT709, {vm_BT709, false}},
                    TClipCase{"bt2020", 96, 64, "-pix_fmt yuv420p -colorspace bt2020nc", vcs_BT2020, {vm_BT2020, false}},
                    TClipCase{"tenbit", 96, 64, "-pix_fmt yuv420p10le -colorspace bt709", vcs_BT709, {vm_BT709, false}},
                    TClipCase{"odd", 97, 61, "-pix_fmt yuv420p -colorspace bt709", vcs_BT709, {vm_BT709, false}},
                    TClipCase{"untagged", 96, 64, "-pix_fmt yuv420p", vcs_BT709, {vm_BT601, false}},
                    TClipCase{"fullrange", 96, 64, "-pix_fmt yuv420p -colorspace bt709 -color_range pc", vcs_BT709,
                              {vm_BT709, true}},
                    TClipCase{"fullrange601", 96, 64, "-pix_fmt yuv420p -colorspace smpte170m -color_range pc",
                              vcs_BT709, {vm_BT601, true}}),
    [](const testing::TestParamInfo<TClipCase>& I) { return std::string(I.param.Name); });


TEST_F(VideoFrames, OpacityCropAndAntialiasedEdges) {
  auto S = OpenBars();
  ASSERT_TRUE(S);
  OpenFor(96, 64);
  auto F = Frame(S.Get());
  const auto Want = Reference(S.Get(), bt_709);
  TDrawParams P;
  auto Full = DrawFull(F.Get(), P);
  // Half opacity: vertex alpha 128 over the transparent target.
  P.Opacity = 50;
  auto Half = DrawFull(F.Get(), P);
  EXPECT_EQ(Half->Pixels32(10)[10].A, 128);
  // The right half of the frame, placed at the target's left edge: the
  // chroma planes follow the luma's rectangle.
  P.Opacity = 100;
  P.SrcRect = {48, 0, 96, 64};
  Screen->SetRenderTarget(nullptr, 0, 0, false);
  Screen->SetRenderTarget(Target, 0, 0, false);
  F->DrawEx(nullptr, {0, 0, 0}, {48, 0}, {1, 0, 0}, {0, 1, 0}, P);
  auto Crop = Pixels();
  for (const TPoint& Pt : FlatPoints(Want, 96, 64))
    if (Pt.X >= 50 && Pt.X < 94) {
      const TFColorA G = Crop->Pixels32(Pt.Y)[Pt.X - 48];
      ExpectColour(G, Want[size_t(Pt.Y * 96 + Pt.X)], 2, "crop at " + std::to_string(Pt.X));
      EXPECT_EQ(G.A, 255);
    }
  EXPECT_EQ(Crop->Pixels32(10)[60].A, 0) << "nothing right of the cropped width";
  // Antialiased edges: the frame inset in the target keeps its inside and
  // fades out over the edge pixels.
  CloseScreen();
  Factory.Reset();
  OpenFor(112, 80);
  auto G = Frame(S.Get());
  P.SrcRect = {};
  P.Antialiased = true;
  Screen->SetRenderTarget(nullptr, 0, 0, false);
  Screen->SetRenderTarget(Target, 0, 0, false);
  G->DrawEx(nullptr, {8, 8, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, P);
  auto AA = Pixels();
  for (const TPoint& Pt : FlatPoints(Want, 96, 64))
    ExpectColour(AA->Pixels32(Pt.Y + 8)[Pt.X + 8], Want[size_t(Pt.Y * 96 + Pt.X)], 2,
                 "antialiased inside at " + std::to_string(Pt.X) + "," + std::to_string(Pt.Y));
  EXPECT_EQ(AA->Pixels32(40)[2].A, 0);
  EXPECT_EQ(AA->Pixels32(40)[20].A, 255);
  const uint8_t Edge = AA->Pixels32(40)[7].A;
  EXPECT_GT(Edge, 0);
  EXPECT_LT(Edge, 255);
}

// A frame marked opaque (it covers the whole target alone) replaces what the
// target held, edge pixels included, with the pixels a blend over nothing
// gives; below full opacity it still blends.
TEST_F(VideoFrames, AnOpaqueFrameReplacesWhatLiesBelow) {
  auto S = OpenBars();
  ASSERT_TRUE(S);
  OpenFor(96, 64);
  auto F = Frame(S.Get());
  TDrawParams P;
  auto Full = DrawFull(F.Get(), P);
  const auto OverRed = [&](const TDrawParams& Q) {
    Screen->SetRenderTarget(nullptr, 0, 0, false);
    Screen->SetRenderTarget(Target, 0, 0, false);
    Screen->ClearEx({0, 0, 255, 128}, Rect(0, 0, 96, 64));
    F->DrawEx(nullptr, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, Q);
    return Pixels();
  };
  P.Opaque = true;
  P.Antialiased = true;
  auto Opaque = OverRed(P);
  int32_t Differ = 0;
  for (int32_t Y = 0; Y < 64; ++Y)
    for (int32_t X = 0; X < 96; ++X) {
      const TFColorA A = Opaque->Pixels32(Y)[X], B = Full->Pixels32(Y)[X];
      Differ += A.B != B.B || A.G != B.G || A.R != B.R || A.A != B.A;
    }
  EXPECT_EQ(Differ, 0);
  P.Opacity = 50;
  auto Half = OverRed(P);
  const TFColorA H = Half->Pixels32(10)[10];
  EXPECT_GT(H.A, 128);
  EXPECT_LT(H.A, 255);
}

TEST_F(VideoFrames, TheExtractorFillsGPUFramesOnItsThread) {
  // A clip that turns from one flat colour to another after 1 s.
  const std::string Path = Clips->Make(
      "turn.mkv", "-f lavfi -i \"color=c=0x2040C0:size=64x48:rate=25:duration=2,geq=lum='if(lt(T,1),60,180)':"
                  "cb='if(lt(T,1),100,150)':cr='if(lt(T,1),170,90)'\" -pix_fmt yuv420p -colorspace bt709 -c:v ffv1");
  OpenFor(64, 48);
  TVideoFrameExtractor* E = Factory->OpenFile(U(Path), 0);
  ASSERT_NE(E, nullptr);
  struct TCase {
    double Time;
    TFColor Want;
  };
  for (const TCase& C : {TCase{0, Converted(60, 100, 170)}, TCase{1500, Converted(180, 150, 90)}}) {
    if (C.Time > 0) E->Seek(C.Time);
    ASSERT_TRUE(E->WaitPlayReady()) << C.Time;
    auto* F = dynamic_cast<TVideoFrame3D*>(E->GetFrame(0));
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->Factory, Factory.Get());
    TDrawParams P;
    ExpectColour(DrawFull(F, P)->Pixels32(20)[30], C.Want, 2, "frame at " + std::to_string(C.Time));
  }
  E->Close();
  Factory->CleanupFreeList(true);
}

TEST_F(VideoFrames, GradeTablesMixByTheFactor) {
  auto S = Open(Planes("grey", 64, 48, "126", "128", "128"));
  ASSERT_TRUE(S);
  OpenFor(64, 48);
  auto F = Frame(S.Get());
  // A table that maps everything to red, against the identity.
  auto Table = TRef<TSysBitmap>::Adopt(AllocSysBitmap(EDGE, EDGE * EDGE, PF_BGRA8));
  Table->FillRect(Rect(0, 0, EDGE, EDGE * EDGE), TFColorA{0, 0, 255, 255});
  auto Red = MakeRef<TCustomColorGradeTexture>(Screen, ctt_Volume);
  Red->SetProfile(Table.Get(), false);
  auto Identity = MakeRef<TCustomColorGradeTexture>(Screen, ctt_Volume);
  const TFColor Grey = Converted(126, 128, 128);
  struct TCase {
    float Factor;
    TColorGradeType Type;
    TFColor Want;
  };
  for (const TCase& C : {TCase{0, cgt_Cube, Grey}, TCase{1, cgt_Cube, TFColor{0, 0, 255}},
                         TCase{0.5f, cgt_Cube, TFColor{uint8_t(Grey.B / 2), uint8_t(Grey.G / 2), uint8_t((Grey.R + 255) / 2)}},
                         TCase{1, cgt_Linear, Grey}, TCase{1, cgt_None, TFColor{0, 0, 255}}}) {
    TDrawParams P;
    P.Grade = {C.Factor, Identity.Get(), Red.Get(), C.Type};
    ExpectColour(DrawFull(F.Get(), P)->Pixels32(20)[30], C.Want, 2,
                 "factor " + std::to_string(C.Factor) + " type " + std::to_string(int(C.Type)));
  }
  // The plain draw: through the BT.2020 tables, a grey stays grey, at the
  // opacity's alpha.
  Screen->SetRenderTarget(nullptr, 0, 0, false);
  Screen->SetRenderTarget(Target, 0, 0, false);
  F->Draw({0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, 0.5f, {});
  const TFColorA G = Pixels()->Pixels32(20)[30];
  EXPECT_EQ(G.A, 128);
  EXPECT_NEAR(G.R, G.G, 2);
  EXPECT_NEAR(G.B, G.G, 2);
}

// Every video frame goes through the lookup tables, at the table edge the
// program sets at start-up (64): the identity keeps black and white exact and
// every level between within one step.
TEST_F(VideoFrames, IdentityGradeKeepsEveryLevel) {
  const int32_t SavedEdge = EDGE;
  SetColorGradeEdge(64);
  auto S = Open(Planes("levels", 64, 48, "if(lt(X,8),16,if(gt(X,55),235,16+(X-8)*219/47))", "128", "128"));
  ASSERT_TRUE(S);
  OpenFor(64, 48);
  auto F = Frame(S.Get());
  auto Identity = MakeRef<TCustomColorGradeTexture>(Screen, ctt_Volume);
  const auto Want = DecodedReference(S.Get());
  for (const bool Graded : {false, true}) {
    TDrawParams P;
    if (Graded) P.Grade = {0, Identity.Get(), Identity.Get(), cgt_Cube};
    auto Got = DrawFull(F.Get(), P);
    for (int32_t X = 0; X < 64; ++X) {
      const TFColorA G = Got->Pixels32(20)[X];
      const std::string At = (Graded ? "graded at " : "plain at ") + std::to_string(X);
      if (X < 6) {
        EXPECT_EQ(G.R, 0) << At;
        EXPECT_EQ(G.G, 0) << At;
        EXPECT_EQ(G.B, 0) << At;
      } else if (X > 57) {
        EXPECT_EQ(G.R, 255) << At;
        EXPECT_EQ(G.G, 255) << At;
        EXPECT_EQ(G.B, 255) << At;
      } else {
        ExpectColour(G, Want[size_t(20 * 64 + X)], 1, At);
      }
    }
  }
  Identity.Reset();
  Factory.Reset();
  CloseScreen();
  SetColorGradeEdge(SavedEdge);
}

TEST_F(VideoFrames, BlendingWithTheNextFrameClampsTheFactor) {
  const std::string A = Planes("a", 64, 48, "60", "100", "170"), B = Planes("b", 64, 48, "180", "150", "90");
  auto SA = Open(A), SB = Open(B);
  ASSERT_TRUE(SA && SB);
  OpenFor(64, 48);
  auto FA = Frame(SA.Get()), FB = Frame(SB.Get());
  struct TCase {
    double Interp, Weight;
  };
  for (const TCase& C : {TCase{0.25, 0.25}, TCase{0.5, 0.5}, TCase{1.7, 1}, TCase{-3, 0}}) {
    TDrawParams P;
    P.Interp = C.Interp;
    auto Got = DrawFull(FA.Get(), P, FB.Get());
    const double W = C.Weight;
    const TFColor Want = Converted(60 + (180 - 60) * W, 100 + (150 - 100) * W, 170 + (90 - 170) * W);
    ExpectColour(Got->Pixels32(20)[30], Want, 2, "interp " + std::to_string(C.Interp));
  }
}

TEST_F(VideoFrames, DeinterlacingDrawsOneField) {
  // Even rows 50, odd rows 200 (a gradient along x keeps the columns apart).
  const std::string Path = Planes("fields", 64, 48, "if(mod(Y,2),200,50)+X", "128", "128");
  auto S = Open(Path);
  ASSERT_TRUE(S);
  OpenFor(64, 48);
  auto F = Frame(S.Get());
  struct TCase {
    TDrawingStage Stage;
    int Even, Odd;  // luma drawn on even and odd rows (before the x ramp)
  };
  for (const TCase& C : {TCase{ds_Progressive, 50, 200}, TCase{ds_FirstInterlaceFrame, 50, 50},
                         TCase{ds_SecondInterlaceFrame, 200, 200}}) {
    TDrawParams P;
    P.Stage = C.Stage;
    auto Got = DrawFull(F.Get(), P);
    for (int32_t Y = 4; Y < 44; Y += 3)
      for (int32_t X = 4; X < 60; X += 7)
        ExpectColour(Got->Pixels32(Y)[X], Converted((Y % 2 ? C.Odd : C.Even) + X, 128, 128), 2,
                     "stage " + std::to_string(int(C.Stage)) + " at " + std::to_string(X) + "," + std::to_string(Y));
  }
}

TEST_F(VideoFrames, ChromaKeyClearsTheKeyAndKeepsOtherColours) {
  // Left half BT.601 green, right half magenta (chroma planes are half as
  // wide: the edge is at chroma column 16).
  const std::string Path = Planes("key", 64, 48, "if(lt(X,32),145,106)", "if(lt(X,16),54,202)", "if(lt(X,16),34,222)");
  auto S = Open(Path);
  ASSERT_TRUE(S);
  OpenFor(64, 48);
  auto F = Frame(S.Get());
  TDrawParams P;
  P.Chroma.Enabled = true;
  P.Chroma.Key = {0, 1, 0};
  P.Chroma.Delta = 0.05f;
  auto Got = DrawFull(F.Get(), P);
  for (int32_t Y = 2; Y < 46; Y += 5) {
    for (int32_t X = 2; X < 28; X += 5) EXPECT_EQ(Got->Pixels32(Y)[X].A, 0) << X << "," << Y;
    for (int32_t X = 36; X < 62; X += 5) {
      EXPECT_EQ(Got->Pixels32(Y)[X].A, 255) << X << "," << Y;
      ExpectColour(Got->Pixels32(Y)[X], Converted(106, 202, 222), 2, "magenta stays");
    }
  }
  // A grey key far from both leaves everything opaque.
  P.Chroma.Key = {0.5f, 0.5f, 0.5f};
  Got = DrawFull(F.Get(), P);
  EXPECT_EQ(Got->Pixels32(20)[10].A, 255);
  EXPECT_EQ(Got->Pixels32(20)[50].A, 255);
  // Without the full set of programs the key is not applied.
  Factory = MakeRef<TVideoFrameFactory3D>(Screen, false);
  auto Plain = Frame(S.Get());
  P.Chroma.Key = {0, 1, 0};
  Got = DrawFull(Plain.Get(), P);
  EXPECT_EQ(Got->Pixels32(20)[10].A, 255);
}

}  // namespace
