// Video preview pictures: display sizes, the perforation and previews of
// clips made at test time, probed against frames the ffmpeg tool decodes.
#include "media/previews/VideoPreviewImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "../sources/FrameSourceSuite.h"
#include "files/MemoryStream.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/BmpLoader.h"
#include "graphics/formats/GifLoader.h"
#include "graphics/formats/PictureLimits.h"
#include "graphics/ops/BitmapOps.h"
#include "media/color/FloatColorUtils.h"
#include "media/previews/DirectYUVImage.h"
#include "media/previews/PerforationRes.h"
#include "media/previews/VideoPreviewPerforation.h"

namespace {

TEST(VideoDisplaySize, AspectPixelAspectAndRotation) {
  struct Case {
    int32_t W, H;
    TVideoAspect Aspect;
    double PixelAspect;
    int32_t Rotation;
    bool Turned;
    int32_t WantW, WantH;
  } Cases[] = {
      {1920, 1080, tva_169, 1, 0, true, 1920, 1080},
      {720, 576, tva_43, 16.0 / 15, 0, true, 768, 576},    // 4:3 anamorphic PAL
      {720, 576, tva_169, 64.0 / 45, 0, true, 1024, 576},  // 16:9 anamorphic PAL
      {1920, 1080, tva_169, 1, 90, true, 1080, 1920},
      {1920, 1080, tva_169, 1, 90, false, 1920, 1080},
      {1920, 1080, tva_169, 1, -90, true, 1080, 1920},
      {320, 240, tva_none, 1.5, 0, true, 480, 240},  // other anamorphic ratios by the pixel aspect
      {320, 240, tva_none, 1.5, 270, true, 240, 480},
      {320, 240, tva_none, 1, 180, true, 320, 240},
  };
  for (const Case& C : Cases) {
    TVideoParams P;
    P.Size = {C.W, C.H};
    P.Aspect = C.Aspect;
    P.PixelAspect = C.PixelAspect;
    P.Rotation = C.Rotation;
    const TSize S = VideoDisplaySize(P, C.Turned);
    EXPECT_EQ(S.cx, C.WantW) << C.W << "x" << C.H << " rotation " << C.Rotation;
    EXPECT_EQ(S.cy, C.WantH) << C.W << "x" << C.H << " rotation " << C.Rotation;
  }
  EXPECT_EQ(NormalizeRotation(-90), 270);
  EXPECT_EQ(NormalizeRotation(450), 90);
  EXPECT_EQ(VideoPreviewTime(30000), 10000);
  EXPECT_EQ(VideoPreviewTime(8000), 4000);
}

// Pixel aspects past what players show are clamped to 1/8..8, and the
// result stays within the picture loaders' limits.
TEST(VideoDisplaySize, ExtremePixelAspectsGiveBoundedSizes) {
  struct Case {
    int32_t W, H;
    double PixelAspect;
    int32_t WantW, WantH;
  } Cases[] = {
      {320, 240, 1, 320, 240},
      {320, 240, 4.0 / 3, 427, 240},
      {320, 240, 100, 2560, 240},
      {320, 240, 32767, 2560, 240},
      {320, 240, 1.0 / 32767, 40, 240},
      {64, 48, 32767, 512, 48},
      {8, 8, 1.0 / 32767, 1, 8},
      // 8 x 8192 wide would be 65536 x 4096: past the longest side, fitted
      // with its ratio kept.
      {8192, 4096, 32767, 65535, 4095},
      // 131072 x 16384 is past the area as well: the area decides.
      {16384, 16384, 8, 46340, 5792},
  };
  for (const Case& C : Cases) {
    TVideoParams P;
    P.Size = {C.W, C.H};
    P.PixelAspect = C.PixelAspect;
    const TSize S = VideoDisplaySize(P, true);
    EXPECT_EQ(S.cx, C.WantW) << C.W << "x" << C.H << " at " << C.PixelAspect;
    EXPECT_EQ(S.cy, C.WantH) << C.W << "x" << C.H << " at " << C.PixelAspect;
    EXPECT_TRUE(IsPictureSizeAllowed(S.cx, S.cy));
  }
}

TEST(DirectYUVImage, OddSizesConvertEveryPixelAndPlanesFollowTheFrameKind) {
  TVideoParams P;
  P.Size = {5, 3};
  P.Coding = {vm_BT601, false};
  TRef<TDirectYUVImage> Yuv = MakeRef<TDirectYUVImage>(P);
  ASSERT_NE(Yuv->LockTexture(fc_u), nullptr);
  EXPECT_EQ(Yuv->LockTexture(fc_u)->Width, 3);
  EXPECT_EQ(Yuv->LockTexture(fc_v)->Height, 2);
  EXPECT_EQ(Yuv->LockTexture(fc_gray), nullptr);
  // Y 235 and neutral chroma is white, at every pixel up to the odd edge.
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 5; ++X) Yuv->Planes[0]->Row8(Y)[X] = 235;
  for (int I = 1; I < 3; ++I)
    for (int32_t Y = 0; Y < 2; ++Y)
      for (int32_t X = 0; X < 3; ++X) Yuv->Planes[I]->Row8(Y)[X] = 128;
  // A darker red in the last column and row, which have a chroma sample of
  // their own.
  Yuv->Planes[0]->Row8(2)[4] = 81;
  Yuv->Planes[2]->Row8(1)[2] = 240;
  TRef<TDirectBitmap> Bmp = TRef<TDirectBitmap>::Adopt(Yuv->GetBmp(true, vcs_BT709));
  ASSERT_EQ(Bmp->Width, 5);
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 5; ++X) {
      const TFColorA C = Bmp->Row32(Y)[X];
      EXPECT_EQ(C.A, 255);
      if (X == 4 && Y == 2)
        EXPECT_GT(int(C.R) - int(C.B), 100) << "the odd corner takes its own chroma";
      else
        EXPECT_GE(std::min({C.R, C.G, C.B}), 254) << X << "," << Y;
    }
  P.HasAlpha = true;
  TRef<TDirectYUVImage> Rgb = MakeRef<TDirectYUVImage>(P);
  EXPECT_EQ(Rgb->LockTexture(fc_alpha), Rgb->Textures[0]);
  EXPECT_EQ(Rgb->Planes[1], nullptr);
  EXPECT_TRUE(Rgb->UnLockTexture(fc_alpha, Rgb->Textures[0]));
  EXPECT_FALSE(Rgb->UnLockTexture(fc_u, Rgb->Textures[0]));
}

// A frame large enough to be converted in bands on several threads gives
// every row as the one-row conversion does, the rows at the band edges and
// the odd last row included.
TEST(DirectYUVImage, LargeFramesConvertedInBandsMatchTheRowConversion) {
  TVideoParams P;
  P.Size = {1283, 1079};
  P.Coding = {vm_BT709, false};
  TRef<TDirectYUVImage> Yuv = MakeRef<TDirectYUVImage>(P);
  for (int32_t Y = 0; Y < P.Size.cy; ++Y)
    for (int32_t X = 0; X < P.Size.cx; ++X) Yuv->Planes[0]->Row8(Y)[X] = uint8_t((X * 7 + Y * 13) & 255);
  for (int I = 1; I < 3; ++I)
    for (int32_t Y = 0; Y < Yuv->Planes[I]->Height; ++Y)
      for (int32_t X = 0; X < Yuv->Planes[I]->Width; ++X)
        Yuv->Planes[I]->Row8(Y)[X] = uint8_t((X * (I + 2) + Y * (5 - I)) & 255);
  TRef<TDirectBitmap> Bmp = TRef<TDirectBitmap>::Adopt(Yuv->GetBmp(true, vcs_BT709));
  ASSERT_EQ(Bmp->Height, P.Size.cy);
  std::vector<TFColorA> Want(size_t(P.Size.cx));
  int32_t Wrong = 0;
  for (int32_t Y = 0; Y < P.Size.cy; ++Y) {
    for (int32_t X = 0; X < P.Size.cx; ++X)
      Want[size_t(X)] = TFColorA{Yuv->Planes[0]->Row8(Y)[X], Yuv->Planes[1]->Row8(Y / 2)[X / 2],
                                 Yuv->Planes[2]->Row8(Y / 2)[X / 2], 255};
    DecodeYUVLine(std::span<TFColorA>(Want), bt_709, false);
    for (int32_t X = 0; X < P.Size.cx; ++X) {
      const TFColorA C = Bmp->Row32(Y)[X], W = Want[size_t(X)];
      if (C.R != W.R || C.G != W.G || C.B != W.B || C.A != 255) ++Wrong;
    }
  }
  EXPECT_EQ(Wrong, 0);
}

// The strip picture as the perforation reads it.
TRef<TSysBitmap> PerforationStripForTest() {
  TRef<TStream> S = TRef<TStream>::Adopt(
      new TStringStream(std::string(reinterpret_cast<const char*>(PERFORATION_BMP), sizeof PERFORATION_BMP)));
  TDirectBitmap* B = LoadBitmap(S.Get(), true);
  return B ? TRef<TSysBitmap>::Adopt(new TSysDirectWrapper(B, true)) : nullptr;
}

struct TPerforationCase {
  int32_t W, H;
  int32_t StripH, Inset;  // expected scaled strip height and rows skipped at its top
};

class VistaPerforationGeometry : public testing::TestWithParam<TPerforationCase> {};

TEST_P(VistaPerforationGeometry, EdgesAreTheScaledStripAndTheMiddleStays) {
  const TPerforationCase C = GetParam();
  TRef<TSysBitmap> Strip = PerforationStripForTest();
  ASSERT_TRUE(Strip);
  EXPECT_EQ(Strip->Width, 58);
  EXPECT_EQ(Strip->Height, 187);
  auto* Picture = new TDirectBitmap(C.W, C.H, PF_BGRA8);
  Picture->FillRect(Rect(0, 0, C.W, C.H), TFColorA{10, 200, 30, 255});
  TRef<TBitmap> Out = TRef<TBitmap>::Adopt(VistaPerforation(Picture, true));
  ASSERT_TRUE(Out);
  ASSERT_EQ(Out->GetSize(), (TSize{C.W, C.H}));
  auto* Sys = static_cast<TSysBitmap*>(Out.Get());
  const int32_t SW = int32_t(std::nearbyint(double(C.StripH) * 58 / 187));
  TRef<TSysBitmap> Scaled = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(SW, C.StripH, PF_BGRA8));
  Bmp32_NearestResize(Strip.Get(), Scaled.Get());
  const int32_t Half = (SW - 2) / 2;
  for (int32_t Y = 0; Y < C.H; Y += 7) {
    for (int32_t X = 0; X < Half - 1; ++X) {
      const TFColorA Want = Scaled->Pixels32(Y + C.Inset)[X + 1];
      const TFColorA Got = Sys->Pixels32(Y)[X];
      ASSERT_TRUE(Got.B == Want.B && Got.G == Want.G && Got.R == Want.R && Got.A == Want.A) << X << "," << Y;
    }
    for (int32_t X = 0; X < Half; ++X) {
      const TFColorA Want = Scaled->Pixels32(Y + C.Inset)[Half + X];
      const TFColorA Got = Sys->Pixels32(Y)[C.W - Half + X];
      ASSERT_TRUE(Got.B == Want.B && Got.G == Want.G && Got.R == Want.R) << X << "," << Y;
    }
    const TFColorA Middle = Sys->Pixels32(Y)[Half];
    EXPECT_EQ(Middle.G, 200);
    EXPECT_EQ(Sys->Pixels32(Y)[C.W - Half - 1].G, 200);
  }
}

// 16:9 exactly keeps the strip at the picture's height; wider pictures take
// the middle of a strip 1.4 times their height (2560 x 1080 scaled down).
INSTANTIATE_TEST_SUITE_P(Sizes, VistaPerforationGeometry,
                         testing::Values(TPerforationCase{384, 216, 216, 0}, TPerforationCase{320, 240, 240, 0},
                                         TPerforationCase{640, 270, 378, 54}));

TEST(VistaPerforation, KeepsTheCallersBitmapUnlessConsumed) {
  TRef<TSysBitmap> Mine = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(64, 36, PF_BGR8));
  Mine->FillRect(Rect(0, 0, 64, 36), TFColorA{1, 2, 3, 255});
  TRef<TBitmap> Out = TRef<TBitmap>::Adopt(VistaPerforation(Mine.Get(), false));
  EXPECT_NE(Out.Get(), Mine.Get());
  EXPECT_EQ(Out->PixelFormat, PF_BGRA8);
  EXPECT_EQ(Mine->Pixels24(0)[0].B, 1);
  EXPECT_EQ(Mine->RefCount(), 1);
}

class VideoPreviewClips : public FrameSourceSuite {
protected:
  static void SetUpTestSuite() {
    SetUpFrameSources();
    InstallVideoPreviews();
  }
  static void TearDownTestSuite() { TearDownFrameSources(); }
  void SetUp() override { SetVideoPreviewPerforation(false); }
  void TearDown() override { SetVideoPreviewPerforation(true); }

  // Frame Index of Path as the ffmpeg tool decodes it (turned by its display
  // matrix), through Filter, as W x H B, G, R, A bytes.
  static std::string ToolFrame(const std::string& Path, int Index, const std::string& Filter, int W, int H) {
    const std::string Raw = Path + "." + std::to_string(Index) + ".raw";
    const std::string Cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + Path + "' -vf 'select=eq(n\\," +
                            std::to_string(Index) + ")" + Filter + "' -frames:v 1 -pix_fmt bgra -f rawvideo '" + Raw +
                            "'";
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
    std::string Bytes = TTestClips::Read(Raw);
    EXPECT_EQ(Bytes.size(), size_t(W) * H * 4) << Cmd;
    return Bytes;
  }

  // Probes the preview at every point of a grid where the tool's frame is
  // flat around the point (so chroma siting and scaling filters do not
  // matter): each channel within 2 of the tool's. Returns the probes made.
  static int ProbeAgainst(TBitmap* Preview, const std::string& Ref, int W, int H) {
    EXPECT_EQ(Preview->Width, W);
    EXPECT_EQ(Preview->Height, H);
    if (Preview->Width != W || Preview->Height != H || Ref.size() != size_t(W) * H * 4) return 0;
    auto At = [&](int X, int Y, int C) { return int(uint8_t(Ref[(size_t(Y) * W + X) * 4 + C])); };
    int Probes = 0;
    std::vector<TFColorA> Row(static_cast<size_t>(W));
    for (int Y = 4; Y < H - 4; Y += 6) {
      Preview->GetPixels32(Row, 0, 0, Y, W);
      for (int X = 4; X < W - 4; X += 6) {
        bool Flat = true;
        for (int DY = -3; DY <= 3 && Flat; ++DY)
          for (int DX = -3; DX <= 3 && Flat; ++DX)
            for (int C = 0; C < 3 && Flat; ++C) Flat = std::abs(At(X + DX, Y + DY, C) - At(X, Y, C)) <= 1;
        if (!Flat) continue;
        ++Probes;
        const uint8_t* Got = Row[size_t(X)].Bytes();
        for (int C = 0; C < 3; ++C) EXPECT_NEAR(Got[C], At(X, Y, C), 2) << "at " << X << "," << Y << " channel " << C;
        EXPECT_EQ(Got[3], 255);
      }
    }
    return Probes;
  }
};

TEST_F(VideoPreviewClips, MiddleFrameMatchesTheToolsFrameStraightTurnedAndAnamorphic) {
  const std::string Plain =
      Clips->Make("plain.mp4", TestSource("320x240", "10", "2") + " -pix_fmt yuv420p -c:v mpeg4 -q:v 2");
  const std::string Turned = Clips->Make("turned.mp4", "-i '" + Plain + "' -c copy -metadata:s:v:0 rotate=90");
  // One encoder thread: the encoder's slices follow the thread count, so the
  // clip (and which of its pixels sit at the tool's saturated-colour rounding
  // error of 3) would differ between a 2-core and an 8-core machine.
  const std::string Wide = Clips->Make(
      "wide.mp4", TestSource("320x240", "10", "2") + " -vf setsar=3/2 -pix_fmt yuv420p -c:v mpeg4 -q:v 2 -threads 1");
  struct Case {
    std::string Path, Filter;
    int W, H;
  } Cases[] = {{Plain, "", 320, 240}, {Turned, "", 240, 320}, {Wide, ",scale=480:240:flags=bilinear", 480, 240}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Path);
    TImage* Image = LoadImageFromFile(SysPathToString(C.Path));
    ASSERT_NE(Image, nullptr);
    EXPECT_EQ(Image->Width(), C.W);
    EXPECT_EQ(Image->Height(), C.H);
    // 2 s at 10 frames a second: the frame at 1 s is frame 10.
    const std::string Ref = ToolFrame(C.Path, 10, C.Filter, C.W, C.H);
    EXPECT_GT(ProbeAgainst(Image->GetOriginalBitmap(), Ref, C.W, C.H), 100);
    FreeImage(Image);
  }
}

TEST_F(VideoPreviewClips, PerforationRunsAlongTheLongEdgesOfTheTurnedPicture) {
  SetVideoPreviewPerforation(true);
  const std::string Plain =
      Clips->Make("perf.mp4", TestSource("320x180", "10", "1") + " -pix_fmt yuv420p -c:v mpeg4 -q:v 2");
  const std::string Turned = Clips->Make("perf-turned.mp4", "-i '" + Plain + "' -c copy -metadata:s:v:0 rotate=90");
  TRef<TImage> Straight = TRef<TImage>::Adopt(LoadImageFromFile(SysPathToString(Plain)));
  TRef<TImage> Upright = TRef<TImage>::Adopt(LoadImageFromFile(SysPathToString(Turned)));
  ASSERT_TRUE(Straight && Upright);
  TBitmap* S = Straight->GetOriginalBitmap();
  TBitmap* U = Upright->GetOriginalBitmap();
  ASSERT_EQ(U->GetSize(), (TSize{180, 320}));
  // The strip's dark film colour at the outer columns of the straight
  // picture and at the outer rows of the turned one.
  auto IsFilm = [](TBitmap* B, int X, int Y) {
    TFColorA C[1];
    B->GetPixels32(C, 0, X, Y, 1);
    return C[0].R < 40 && C[0].G < 40 && C[0].B < 40;
  };
  int FilmEdge = 0, FilmTop = 0, FilmSide = 0;
  for (int I = 0; I < 180; ++I) {
    FilmEdge += IsFilm(S, 0, I) + IsFilm(S, 319, I);
    FilmTop += IsFilm(U, I, 0) + IsFilm(U, I, 319);
    FilmSide += IsFilm(U, 0, I + 70) + IsFilm(U, 179, I + 70);
  }
  EXPECT_GT(FilmEdge, 300);
  EXPECT_GT(FilmTop, 300);
  EXPECT_LT(FilmSide, 100);
}

TEST_F(VideoPreviewClips, RefusedDataKeepsThePositionAndTheLoaderSitsBeforeGif) {
  const auto& Loaders = ImageLoaders();
  size_t Video = Loaders.size(), Gif = Loaders.size();
  for (size_t I = 0; I < Loaders.size(); ++I) {
    if (Loaders[I].Load == &LoadVideoPreviewStore && Video == Loaders.size()) Video = I;
    if (Loaders[I].Load == &LoadGifStore && Gif == Loaders.size()) Gif = I;
  }
  ASSERT_LT(Video, Loaders.size());
  EXPECT_LT(Video, Gif);
  EXPECT_EQ(Loaders[Video].Extensions.size(), 25u);
  EXPECT_EQ(Loaders[Video].Extensions.front(), u".avi");
  EXPECT_EQ(Loaders[Video].Extensions.back(), u".mxf");

  TRef<TStream> Junk = TRef<TStream>::Adopt(new TStringStream(std::string(4000, 'x')));
  Junk->SetPosition(17);
  EXPECT_EQ(LoadVideoPreviewStore(Junk.Get(), u"junk.mp4", false, nullptr), nullptr);
  EXPECT_EQ(Junk->GetPosition(), 17);
  EXPECT_EQ(LoadImageFromFile(u"/nonexistent/clip.mp4"), nullptr);
}

TEST_F(VideoPreviewClips, AStreamNotHandedOverIsReadAtOnce) {
  const std::string Plain =
      Clips->Make("kept.mkv", TestSource("64x48", "10", "1") + " -pix_fmt yuv420p -c:v ffv1");
  TRef<TStream> S = OpenRead(Plain);
  ASSERT_TRUE(S);
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadStore(S.Get(), u"kept.mkv", false, nullptr));
  ASSERT_TRUE(Store);
  auto* Preview = dynamic_cast<TVideoPreviewImage*>(Store.Get());
  ASSERT_NE(Preview, nullptr);
  EXPECT_EQ(Preview->Source, nullptr) << "the frame was taken while the stream was the caller's";
  EXPECT_NE(Preview->YUV, nullptr);
  S = nullptr;  // the caller's stream may go before the picture is asked for
  TBitmap* B = Store->GetBitmap(0, nullptr, nullptr);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetSize(), (TSize{64, 48}));
  EXPECT_NE(Store->GetBitmap(1, nullptr, nullptr), nullptr);
}

TEST_F(VideoPreviewClips, AHandedOverStreamIsDecodedOnlyAtTheMiddleFrame) {
  const std::string Plain =
      Clips->Make("lazy.mp4", TestSource("320x240", "10", "2") + " -pix_fmt yuv420p -c:v mpeg4 -q:v 2");
  TRef<TStream> S = OpenRead(Plain);
  ASSERT_TRUE(S);
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadVideoPreviewStore(S.Detach(), u"lazy.mp4", true, nullptr));
  ASSERT_TRUE(Store);
  auto* Preview = dynamic_cast<TVideoPreviewImage*>(Store.Get());
  ASSERT_NE(Preview, nullptr);
  auto* Source = dynamic_cast<TVideoSource2*>(Preview->Source);
  ASSERT_NE(Source, nullptr);
  // The open read the headers only: the size is known, no frame decoded.
  EXPECT_EQ(Store->Params.Size, (TSize{320, 240}));
  EXPECT_FALSE(Source->FirstFrameDecoded);
  EXPECT_EQ(Source->CurFrame, -1);
  TBitmap* B = Store->GetBitmap(0, nullptr, nullptr);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(Preview->Source, nullptr);
  const std::string Ref = ToolFrame(Plain, 10, "", 320, 240);
  EXPECT_GT(ProbeAgainst(B, Ref, 320, 240), 100);
}

// The peak resident memory of the process since the last reset, and the
// resident memory now, in bytes (0 when unknown).
int64_t PreviewMemoryField(const char* Field) {
  std::ifstream F("/proc/self/status");
  for (std::string Line; std::getline(F, Line);)
    if (Line.rfind(Field, 0) == 0) return std::atoll(Line.c_str() + std::strlen(Field)) * 1024;
  return 0;
}

// Clips whose pixel aspect is 1, 4/3, 100, 32767 and 1/32767 (written into
// the MP4's "pasp" box of a clip made with 2:1): each preview has a bounded
// size, and a thumbnail level of it is made at its own size, never through
// the full display size, in well under 64 MB.
TEST_F(VideoPreviewClips, ExtremePixelAspectsGiveBoundedPreviewsAndSmallThumbnails) {
  const std::string Base = Clips->Make("sar-base.mp4", TestSource("256x192", "10", "1") +
                                                           " -vf setsar=2/1 -pix_fmt yuv420p -c:v mpeg4 -q:v 2");
  ASSERT_FALSE(Base.empty());
  const std::string Bytes = TTestClips::Read(Base);
  const size_t Box = Bytes.find("pasp");
  ASSERT_NE(Box, std::string::npos);
  struct Case {
    const char* Name;
    uint32_t HSpacing, VSpacing;
    int32_t W, H;
  } Cases[] = {{"sar1.mp4", 1, 1, 256, 192},
               {"sar43.mp4", 4, 3, 341, 192},
               {"sar100.mp4", 100, 1, 2048, 192},
               {"sar32767.mp4", 32767, 1, 2048, 192},
               {"sar1of32767.mp4", 1, 32767, 32, 192}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Clip = Bytes;
    for (int I = 0; I < 4; ++I) {
      Clip[Box + 4 + size_t(I)] = char(uint8_t(C.HSpacing >> (24 - 8 * I)));
      Clip[Box + 8 + size_t(I)] = char(uint8_t(C.VSpacing >> (24 - 8 * I)));
    }
    const std::string Path = Base + "." + C.Name;
    std::ofstream(Path, std::ios::binary) << Clip;
    // The peak is measured from here (a kernel that cannot reset it leaves
    // the check to the growth over the peak so far).
    std::ofstream("/proc/self/clear_refs") << "5";
    const int64_t Before = std::max(PreviewMemoryField("VmRSS:"), PreviewMemoryField("VmHWM:"));
    TRef<TImage> Image = TRef<TImage>::Adopt(LoadImageFromFile(SysPathToString(Path)));
    ASSERT_TRUE(Image);
    EXPECT_EQ(Image->Width(), C.W);
    EXPECT_EQ(Image->Height(), C.H);
    // A thumbnail of 100 x 100 at most, as the file lists ask for.
    const int32_t Level = GetMipLevelIndex(Image->Params.Size, 100, 100);
    TBitmap* Thumb = Image->Store->GetBitmap(Level, PF_BGRA8, nullptr);
    ASSERT_NE(Thumb, nullptr);
    TSize Want = Image->Params.Size;
    for (int32_t I = 0; I < Level; ++I) Want = {(Want.cx + 1) / 2, (Want.cy + 1) / 2};
    EXPECT_EQ(Thumb->GetSize(), Want);
    const int64_t Peak = PreviewMemoryField("VmHWM:");
    if (Before > 0 && Peak > 0) {
      EXPECT_LT(Peak - Before, int64_t(64) << 20);
    }
  }
}

}  // namespace
