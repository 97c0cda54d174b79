// The animated GIF frame source against ImageMagick's -coalesce on GIFs it
// writes at test time: disposals 0 to 3, frames inside and past the screen,
// transparent pixels; timing, loops, key pictures and the hook chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/Log.h"
#include "files/MemoryStream.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "media/sources/FrameSourceStartup.h"
#include "media/sources/GifVideoSource.h"

namespace {

bool GifRun(const std::string& Cmd) { return std::system((Cmd + " >/dev/null 2>&1").c_str()) == 0; }

std::vector<uint8_t> GifReadAll(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}

// The canvas as RGBA bytes.
std::vector<uint8_t> GifCanvasRGBA(TSysBitmap* B) {
  std::vector<uint8_t> Out;
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    const uint8_t* P = B->Pixels8(Y);
    for (int32_t X = 0; X < B->Width; ++X, P += 4) Out.insert(Out.end(), {P[2], P[1], P[0], P[3]});
  }
  return Out;
}

// Fully transparent pixels compare equal whatever their colour.
bool SameGifPicture(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); I += 4) {
    if (A[I + 3] == 0 && B[I + 3] == 0) continue;
    if (std::memcmp(&A[I], &B[I], 4) != 0) return false;
  }
  return true;
}

// A four-channel picture held in one bitmap.
class TGifRgbaImage : public TYUVImage {
public:
  // The plane may be allocated with a margin (PW x PH).
  TGifRgbaImage(int32_t W, int32_t H, int32_t PW = 0, int32_t PH = 0)
      : TYUVImage(W, H), Plane(AllocSysBitmap(PW ? PW : W, PH ? PH : H, PF_BGRA8)) {
    IsRGBA = true;
  }
  TSysBitmap* Plane;
  TSysBitmap* LockTexture(TFrameComponent C) override { return C == fc_alpha ? Plane : nullptr; }
  bool UnLockTexture(TFrameComponent, TSysBitmap*) override { return true; }
  void Preload() override {}

protected:
  void Dispose() override {
    TRefObject::Free(std::exchange(Plane, nullptr));
    TYUVImage::Dispose();
  }
};

// Hooks standing in for the FFmpeg source.
int PredecessorOpens = 0;
TFrameSource* PredecessorOpen(TStream*, bool, const String&, const TVideoExtParams&) {
  ++PredecessorOpens;
  return nullptr;
}
bool PredecessorCheck(const String& FileName) { return FileName == u"yes.mp4"; }

class GifSource : public testing::Test {
protected:
  // The GIF hooks chained in front of stand-ins for the FFmpeg source's;
  // the hooks found are back after the suite.
  static void SetUpTestSuite() {
    InstallFileStreams();
    SavedOpen = OpenVideoFunc;
    SavedCheck = CheckVideoFunc;
    OpenVideoFunc = &PredecessorOpen;
    CheckVideoFunc = &PredecessorCheck;
    InstallGifFrameSource();
  }
  static void TearDownTestSuite() {
    OpenVideoFunc = SavedOpen;
    CheckVideoFunc = SavedCheck;
  }
  static inline TOpenVideoFunc SavedOpen = nullptr;
  static inline TCheckVideoFunc SavedCheck = nullptr;
  TTempFolder T;
  std::string P(const std::string& Name) { return T.SysPath() + "/" + Name; }

  // Seven frames on a 40 x 30 screen: a full first frame, then frames of
  // every disposal, one with transparent pixels and one reaching past the
  // screen's right and bottom edges.
  std::string Mixed(const std::string& Loop) {
    const std::string Out = P("mixed" + Loop + ".gif");
    EXPECT_TRUE(GifRun(
        "convert -dispose none -delay 10 -size 40x30 xc:red -page 40x30+0+0 "
        "-dispose background -delay 20 '(' -size 10x10 xc:blue -set page +5+5 ')' "
        "-dispose previous -delay 0 '(' -size 15x15 xc:green -set page +20+10 ')' "
        "-dispose none -delay 10 '(' -size 12x12 xc:none -fill magenta -draw 'circle 6,6 6,1' -set page +2+2 ')' "
        "-dispose previous -delay 7 '(' -size 20x20 xc:yellow -set page +30+20 ')' "
        "-dispose background -delay 5 '(' -size 8x8 xc:cyan -set page +1+1 ')' "
        "-dispose none -delay 3 '(' -size 6x6 xc:white -set page +34+24 ')' "
        "-loop " + Loop + " '" + Out + "'"));
    return Out;
  }
  // ImageMagick's coalesced frames, each W x H RGBA.
  std::vector<std::vector<uint8_t>> Coalesced(const std::string& Gif, int W, int H) {
    const std::string Raw = Gif + ".coalesced.rgba";
    EXPECT_TRUE(GifRun("convert '" + Gif + "' -coalesce -depth 8 rgba:'" + Raw + "'"));
    const std::vector<uint8_t> All = GifReadAll(Raw);
    std::vector<std::vector<uint8_t>> Frames;
    const size_t N = size_t(W) * size_t(H) * 4;
    for (size_t At = 0; At + N <= All.size(); At += N) Frames.emplace_back(All.begin() + long(At), All.begin() + long(At + N));
    return Frames;
  }
  static TRef<TGifVideoSource> Open(const std::string& Path) {
    TStream* S = FileStreamReadFile(SysPathToString(Path));
    TFrameSource* F = S ? OpenVideo(S, true, SysPathToString(Path)) : nullptr;
    auto* G = dynamic_cast<TGifVideoSource*>(F);
    if (!G) TRefObject::Free(F);
    return TRef<TGifVideoSource>::Adopt(G);
  }
};

TEST_F(GifSource, EveryFrameEqualsCoalesceForwardAndBackward) {
  const std::string Gif = Mixed("0");
  const auto Want = Coalesced(Gif, 40, 30);
  ASSERT_EQ(Want.size(), 7u);
  TRef<TGifVideoSource> Forward = Open(Gif), Backward = Open(Gif);
  ASSERT_TRUE(Forward && Backward);
  ASSERT_EQ(Forward->Frames.size(), 7u);
  for (int I = 0; I < 7; ++I) {
    ASSERT_TRUE(Forward->Compose(I));
    EXPECT_TRUE(SameGifPicture(GifCanvasRGBA(Forward->GetCanvas()), Want[size_t(I)])) << "forward " << I;
  }
  for (int I = 6; I >= 0; --I) {
    ASSERT_TRUE(Backward->Compose(I));
    EXPECT_TRUE(SameGifPicture(GifCanvasRGBA(Backward->GetCanvas()), Want[size_t(I)])) << "backward " << I;
  }
  // Through the frame source interface: ticks of MinDelay mapped by time.
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(40, 30, PF_BGRA8));
  ASSERT_TRUE(Forward->DecodeFrame(3));  // 90 ms: frame 0 (100 ms)
  ASSERT_TRUE(Forward->GetFrameRGB(B.Get()));
  EXPECT_TRUE(SameGifPicture(GifCanvasRGBA(B.Get()), Want[0]));
  ASSERT_TRUE(Forward->DecodeFrame(10));  // 300 ms: frame 2 (300..350)
  ASSERT_TRUE(Forward->GetFrameRGB(B.Get()));
  EXPECT_TRUE(SameGifPicture(GifCanvasRGBA(B.Get()), Want[2]));
  TRef<TSysBitmap> Wrong = TRef<TSysBitmap>::Adopt(AllocSysBitmap(41, 30, PF_BGRA8));
  EXPECT_FALSE(Forward->GetFrameRGB(Wrong.Get()));
  // Into the one plane of a four-channel image of the screen's size only.
  TRef<TGifRgbaImage> Image = TRef<TGifRgbaImage>::Adopt(new TGifRgbaImage(40, 30));
  ASSERT_TRUE(Forward->DecodeFrame(14));  // 420 ms: frame 3
  ASSERT_TRUE(Forward->GetFrameYUV(Image.Get()));
  EXPECT_TRUE(SameGifPicture(GifCanvasRGBA(Image->Plane), Want[3]));
  TRef<TGifRgbaImage> Small = TRef<TGifRgbaImage>::Adopt(new TGifRgbaImage(20, 30));
  EXPECT_FALSE(Forward->GetFrameYUV(Small.Get()));
  TRef<TGifRgbaImage> Short = TRef<TGifRgbaImage>::Adopt(new TGifRgbaImage(40, 30, 40, 29));
  EXPECT_FALSE(Forward->GetFrameYUV(Short.Get()));
  TRef<TGifRgbaImage> Margin = TRef<TGifRgbaImage>::Adopt(new TGifRgbaImage(40, 30, 48, 32));
  for (int32_t Y = 0; Y < 32; ++Y) std::memset(Margin->Plane->Pixels8(Y), 0x5A, 48 * 4);
  ASSERT_TRUE(Forward->GetFrameYUV(Margin.Get()));
  EXPECT_EQ(Margin->Plane->Pixels8(31)[47 * 4], 0x5A);  // the margin is left alone
  EXPECT_EQ(Margin->Plane->Pixels8(0)[40 * 4], 0x5A);
  EXPECT_EQ(std::memcmp(Margin->Plane->Pixels8(0), Image->Plane->Pixels8(0), 40 * 4), 0);
}

TEST_F(GifSource, TimingAndLoops) {
  // Delays 10, 20, 0, 10, 7, 5, 3 hundredths: 100, 200, 50, 100, 70, 50, 30 ms.
  TRef<TGifVideoSource> Endless = Open(Mixed("0"));
  ASSERT_TRUE(Endless);
  std::vector<int32_t> Delays;
  for (const TGifFrameData& F : Endless->Frames) Delays.push_back(F.DelayMs);
  EXPECT_EQ(Delays, (std::vector<int32_t>{100, 200, 50, 100, 70, 50, 30}));
  EXPECT_EQ(Endless->MinDelay, 30);
  EXPECT_DOUBLE_EQ(Endless->Params.FPS, 1000.0 / 30);
  EXPECT_EQ(Endless->Params.LoopTime, 600);
  EXPECT_EQ(Endless->Params.FrameCount, 1000000);
  EXPECT_EQ(Endless->Params.Codec, u"GIF");
  EXPECT_TRUE(Endless->Params.HasAlpha);
  EXPECT_EQ(Endless->Params.Size, (TSize{40, 30}));
  EXPECT_EQ(Endless->FrameAtTime(599), 6);
  EXPECT_EQ(Endless->FrameAtTime(600), 0);  // the next loop begins
  EXPECT_EQ(Endless->FrameAtTime(6000 + 120), 1);

  // A stored loop count of 2 (ImageMagick writes its -loop less one).
  const std::string TwiceGif = Mixed("2");
  std::vector<uint8_t> Bytes = GifReadAll(TwiceGif);
  const std::string Id = "NETSCAPE2.0";
  auto It = std::search(Bytes.begin(), Bytes.end(), Id.begin(), Id.end());
  ASSERT_NE(It, Bytes.end());
  It[13] = 2;
  It[14] = 0;
  std::ofstream(TwiceGif, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), long(Bytes.size()));
  TRef<TGifVideoSource> Twice = Open(TwiceGif);
  ASSERT_TRUE(Twice);
  EXPECT_EQ(Twice->LoopCount, 2);
  EXPECT_EQ(Twice->Params.FrameCount, 20);  // 600 / 30
  EXPECT_EQ(Twice->FrameAtTime(700), 1);   // second loop
  EXPECT_EQ(Twice->FrameAtTime(1200), 6);  // stopped on the last frame
  EXPECT_EQ(Twice->FrameAtTime(100000), 6);
}

TEST_F(GifSource, RandomAccessEqualsPlayingAndKeyPicturesStayInBudget) {
  // 300 frames of 16 x 16: a black first frame, then small squares of
  // every disposal moving over it.
  std::string Cmd = "convert -dispose none -delay 4 -size 16x16 xc:black -page 16x16+0+0";
  const char* Disposals[] = {"none", "background", "previous"};
  for (int K = 1; K < 300; ++K)
    Cmd += std::string(" -dispose ") + Disposals[K % 3] + " '(' -size 4x4 xc:'rgb(" + std::to_string(K * 37 % 256) +
           "," + std::to_string(K * 91 % 256) + "," + std::to_string(K * 13 % 256) + ")' -set page +" +
           std::to_string(K % 13) + "+" + std::to_string(K % 11) + " ')'";
  const std::string Gif = P("long.gif");
  ASSERT_TRUE(GifRun(Cmd + " -loop 0 '" + Gif + "'"));
  const auto Want = Coalesced(Gif, 16, 16);
  ASSERT_EQ(Want.size(), 300u);
  TRef<TGifVideoSource> Played = Open(Gif), Direct = Open(Gif);
  ASSERT_TRUE(Played && Direct);
  for (int I = 0; I <= 250; ++I) {
    ASSERT_TRUE(Played->Compose(I));
    ASSERT_TRUE(SameGifPicture(GifCanvasRGBA(Played->GetCanvas()), Want[size_t(I)])) << I;
  }
  // Two key pictures at most: older ones are dropped and made again when
  // needed, which the log tells.
  Direct->KeyBudgetBytes = 2 * 16 * 16 * 4;
  std::vector<String> Lines;
  auto* SavedOut = LogOutProc;
  static std::vector<String>* Sink = nullptr;
  Sink = &Lines;
  LogOutProc = [](const String& S) { Sink->push_back(S); };
  ASSERT_TRUE(Direct->Compose(250));
  EXPECT_EQ(GifCanvasRGBA(Direct->GetCanvas()), GifCanvasRGBA(Played->GetCanvas()));
  EXPECT_LE(Direct->KeptKeyCount(), 2);
  EXPECT_TRUE(Lines.empty());
  ASSERT_TRUE(Direct->Compose(35));
  EXPECT_TRUE(SameGifPicture(GifCanvasRGBA(Direct->GetCanvas()), Want[35]));
  LogOutProc = SavedOut;
  ASSERT_FALSE(Lines.empty());
  EXPECT_EQ(Lines[0], u"Twice Extracting KeyFrame#10 at " + SysPathToString(Gif));
  for (int I : {299, 7, 120, 121, 0})
    ASSERT_TRUE(Direct->Compose(I) && SameGifPicture(GifCanvasRGBA(Direct->GetCanvas()), Want[size_t(I)])) << I;
}

TEST_F(GifSource, StillAndBrokenGifsAreRefused) {
  const std::string Still = P("still.gif");
  ASSERT_TRUE(GifRun("convert -size 8x8 xc:red '" + Still + "'"));
  EXPECT_FALSE(Open(Still));
  EXPECT_FALSE(IsAnimatedGif(SysPathToString(Still)));
  const std::string Gif = Mixed("0");
  int64_t Size = -1;
  EXPECT_TRUE(IsAnimatedGifEx(SysPathToString(Gif), Size));
  EXPECT_EQ(Size, int64_t(GifReadAll(Gif).size()));
  // A screen past the pixel cap.
  std::vector<uint8_t> Huge = GifReadAll(Gif);
  Huge[6] = Huge[7] = Huge[8] = Huge[9] = 0xFF;
  const std::string HugeGif = P("huge.gif");
  std::ofstream(HugeGif, std::ios::binary).write(reinterpret_cast<const char*>(Huge.data()), long(Huge.size()));
  EXPECT_FALSE(Open(HugeGif));
  // Cut inside the second frame: the frames before it play.
  std::vector<uint8_t> Cut = GifReadAll(Gif);
  TRef<TGifVideoSource> Whole = Open(Gif);
  ASSERT_TRUE(Whole);
  Cut.resize(size_t(Whole->Frames[1].NextPos) - 3);
  const std::string CutGif = P("cut.gif");
  std::ofstream(CutGif, std::ios::binary).write(reinterpret_cast<const char*>(Cut.data()), long(Cut.size()));
  TRef<TGifVideoSource> Short = Open(CutGif);
  ASSERT_TRUE(Short);
  EXPECT_EQ(Short->Frames.size(), 1u);
  EXPECT_TRUE(Short->Compose(0));
}

TEST_F(GifSource, ProbedLikeAVideoFile) {
  // What the project builder learns of a looping GIF before any project
  // exists: through the hooks and the probe cache.
  const TVideoParams P = GetVideoFileParams(SysPathToString(Mixed("0")));
  EXPECT_EQ(P.Codec, u"GIF");
  EXPECT_EQ(P.Size, (TSize{40, 30}));
  EXPECT_EQ(P.FrameCount, 1000000);
  EXPECT_EQ(P.LoopTime, 600);
  EXPECT_NEAR(P.FPS, 1000.0 / 30, 1e-9);
}

TEST_F(GifSource, HookChain) {
  EXPECT_TRUE(CheckVideoFunc(u"A.GIF"));
  EXPECT_TRUE(CheckVideoFunc(u"yes.mp4"));
  EXPECT_FALSE(CheckVideoFunc(u"no.mp4"));
  const int Before = PredecessorOpens;
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(new TMemoryStream());
  TFrameSource* F = OpenVideoFunc(S.Get(), false, u"clip.mp4", DefVideoExtParams);
  EXPECT_EQ(F, nullptr);
  EXPECT_EQ(PredecessorOpens, Before + 1);
  EXPECT_EQ(OpenVideoFunc(nullptr, false, u"a.gif", DefVideoExtParams), nullptr);
}

}  // namespace
