// The animated GIF frame source against ImageMagick's -coalesce on GIFs it
// writes at test time: disposals 0 to 3, frames inside and past the screen,
// transparent pixels; timing, loops, key pictures and the hook chain.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/Log.h"
#include "files/MemoryStream.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/ImageLoaders.h"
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


// A frame of a GIF written byte by byte: one colour of the palette black,
// red, green, blue over its rectangle.
struct TGifSpec {
  int Left, Top, Width, Height, Color;
  int Delay = 10;  // hundredths
  int Disposal = 1;
  int DataBytes = -1;  // of its code data; -1: as many as the pixels need
  int64_t CodedPixels = -1;  // pixels coded before the end code; -1: all
};

// A GIF with a four-colour table and, for Loop >= 0, a looping block. The
// code data of a frame spends a clear code every two pixels, so the code
// size stays at 3 bits and no decoder's table grows.
std::vector<uint8_t> GifBytes(int ScreenW, int ScreenH, const std::vector<TGifSpec>& Frames, int Loop = 0) {
  std::vector<uint8_t> B = {'G', 'I', 'F', '8', '9', 'a'};
  auto U16 = [&](int V) { B.insert(B.end(), {uint8_t(V & 255), uint8_t((V >> 8) & 255)}); };
  U16(ScreenW);
  U16(ScreenH);
  B.insert(B.end(), {0x81, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  if (Loop >= 0) {
    B.insert(B.end(), {0x21, 0xFF, 11});
    for (char C : std::string("NETSCAPE2.0")) B.push_back(uint8_t(C));
    B.insert(B.end(), {3, 1});
    U16(Loop);
    B.push_back(0);
  }
  for (const TGifSpec& F : Frames) {
    B.insert(B.end(), {0x21, 0xF9, 4, uint8_t(F.Disposal << 2)});
    U16(F.Delay);
    B.insert(B.end(), {0, 0, 0x2C});
    U16(F.Left);
    U16(F.Top);
    U16(F.Width);
    U16(F.Height);
    B.insert(B.end(), {0, 2});
    std::vector<uint8_t> Data;
    uint32_t Acc = 0;
    int Bits = 0;
    auto Code = [&](int C) {
      Acc |= uint32_t(C) << Bits;
      for (Bits += 3; Bits >= 8; Bits -= 8, Acc >>= 8) Data.push_back(uint8_t(Acc & 255));
    };
    if (F.DataBytes >= 0) {
      Data.assign(size_t(F.DataBytes), 0);
    } else {
      const int64_t Pixels = F.CodedPixels >= 0 ? F.CodedPixels : int64_t(F.Width) * F.Height;
      for (int64_t I = 0; I < Pixels; ++I) {
        if (I % 2 == 0) Code(4);
        Code(F.Color);
      }
      Code(5);
      if (Bits > 0) Data.push_back(uint8_t(Acc & 255));
    }
    for (size_t At = 0; At < Data.size(); At += 255) {
      const size_t N = std::min<size_t>(255, Data.size() - At);
      B.push_back(uint8_t(N));
      B.insert(B.end(), Data.begin() + long(At), Data.begin() + long(At + N));
    }
    B.push_back(0);
  }
  B.push_back(0x3B);
  return B;
}

// Runs Body in a child process whose address space may grow by at most
// Bytes over what it holds at the start (the sanitizers reserve far more
// than a plain process); the child's exit code: Body's result, or 99 when
// it died.
int GifRunBounded(int64_t Bytes, const std::function<int()>& Body) {
  const pid_t Pid = fork();
  if (Pid == 0) {
    int64_t Held = 0;
    std::ifstream Status("/proc/self/status");
    for (std::string Line; std::getline(Status, Line);)
      if (Line.rfind("VmSize:", 0) == 0) Held = std::atoll(Line.c_str() + 7) * 1024;
    const rlimit L{rlim_t(Held + Bytes), rlim_t(Held + Bytes)};
    setrlimit(RLIMIT_AS, &L);
    int Rc = 98;
    try {
      Rc = Body();
    } catch (...) {
      Rc = 97;
    }
    _exit(Rc);
  }
  int Status = 0;
  if (Pid < 0 || waitpid(Pid, &Status, 0) != Pid) return -1;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 99;
}

// The RGB of a canvas pixel, or -1 when transparent.
int GifPixel(TSysBitmap* B, int X, int Y) {
  const uint8_t* P = B->Pixels8(Y) + X * 4;
  return P[3] == 0 ? -1 : (P[2] << 16 | P[1] << 8 | P[0]);
}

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

// A covered part past the clip budget (2000 x 1500) is composed smaller,
// by one factor for both sides: every canvas pixel is ImageMagick's
// coalesced pixel under its centre, forward and backward, through every
// disposal; a frame with no pixel on the smaller canvas changes nothing.
TEST_F(GifSource, PicturesPastTheClipBudgetAreComposedSmaller) {
  const std::string Gif = P("large.gif");
  ASSERT_TRUE(GifRun("convert -dispose none -delay 10 -size 2000x1500 xc:red -page 2000x1500+0+0 "
                     "-dispose previous -delay 10 '(' -size 501x333 xc:blue -set page +101+99 ')' "
                     "-dispose background -delay 10 '(' -size 300x301 xc:lime -set page +1500+1000 ')' "
                     "-dispose none -delay 10 '(' -size 1x1 xc:white -set page +1+1 ')' "
                     "-dispose none -delay 10 '(' -size 7x5 xc:yellow -set page +1990+1495 ')' "
                     "-loop 0 '" + Gif + "'"));
  const int SW = 2000, SH = 1500;
  const auto Want = Coalesced(Gif, SW, SH);
  ASSERT_EQ(Want.size(), 5u);
  TRef<TGifVideoSource> Forward = Open(Gif), Backward = Open(Gif);
  ASSERT_TRUE(Forward && Backward);
  const int W = Forward->CanvasWidth(), H = Forward->CanvasHeight();
  EXPECT_EQ(Forward->CanvasRect, Rect(0, 0, SW, SH));
  EXPECT_EQ(Forward->Params.Size, (TSize{W, H}));
  EXPECT_LE(int64_t(W) * H, GifClipPixelBudget);
  EXPECT_GT(int64_t(W) * H, GifClipPixelBudget * 99 / 100);
  EXPECT_LE(std::abs(W * SH - H * SW), SW);  // the same factor for both sides
  auto Check = [&](TGifVideoSource* G, int I) {
    ASSERT_TRUE(G->Compose(I));
    TSysBitmap* C = G->GetCanvas();
    ASSERT_EQ((TSize{C->Width, C->Height}), (TSize{W, H}));
    int Bad = 0;
    for (int Y = 0; Y < H; Y += (Y % 97 == 0 ? 1 : 13))
      for (int X = 0; X < W; X += (X % 89 == 0 ? 1 : 11)) {
        const int SX = int((2 * int64_t(X) + 1) * SW / (2 * W)), SY = int((2 * int64_t(Y) + 1) * SH / (2 * H));
        const uint8_t* Got = C->Pixels8(Y) + size_t(X) * 4;
        const uint8_t* Ref = Want[size_t(I)].data() + (size_t(SY) * SW + size_t(SX)) * 4;
        const bool Same = (Got[3] == 0 && Ref[3] == 0) ||
                          (Got[2] == Ref[0] && Got[1] == Ref[1] && Got[0] == Ref[2] && Got[3] == Ref[3]);
        if (!Same && ++Bad <= 3) ADD_FAILURE() << "frame " << I << " at " << X << "," << Y;
      }
    EXPECT_EQ(Bad, 0) << "frame " << I;
  };
  for (int I = 0; I < 5; ++I) Check(Forward.Get(), I);
  for (int I = 4; I >= 0; --I) Check(Backward.Get(), I);
}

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
  EXPECT_EQ(Twice->Params.FrameCount, 40);  // two loops of 600 / 30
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
  // Every frame played is kept composed (1 KB each): going back gives it
  // again, and playing on from it composes the next ones as before.
  EXPECT_EQ(Played->KeptComposedCount(), 251);
  for (int I : {35, 36, 37, 120, 121, 0, 1, 250, 251, 252, 299}) {
    ASSERT_TRUE(Played->Compose(I));
    ASSERT_TRUE(SameGifPicture(GifCanvasRGBA(Played->GetCanvas()), Want[size_t(I)])) << I;
  }
  ASSERT_TRUE(Played->Compose(250));
  // Two key pictures at most, no composed frames kept: older ones are
  // dropped and made again when needed, which the log tells.
  Direct->KeyBudgetBytes = 2 * 16 * 16 * 4;
  Direct->ComposedBudgetBytes = 0;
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
  // A screen past the pixel cap: the part the frames cover plays (the
  // frames past the old screen's edges included).
  std::vector<uint8_t> Huge = GifReadAll(Gif);
  Huge[6] = Huge[7] = Huge[8] = Huge[9] = 0xFF;
  const std::string HugeGif = P("huge.gif");
  std::ofstream(HugeGif, std::ios::binary).write(reinterpret_cast<const char*>(Huge.data()), long(Huge.size()));
  TRef<TGifVideoSource> Covered = Open(HugeGif);
  ASSERT_TRUE(Covered);
  EXPECT_EQ(Covered->CanvasRect, Rect(0, 0, 50, 40));
  EXPECT_EQ(Covered->Params.Size, (TSize{50, 40}));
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

// Pictures hold the part of the screen the frames cover: a file declaring
// a huge screen costs what its frames cover, within a bounded address
// space; a covered part past the limits is refused; frames outside the
// canvas or reaching past it are clipped to it.
TEST_F(GifSource, CanvasIsWhatTheFramesCoverWithinTheLimits) {
  constexpr int Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, None = -1;
  struct TProbe {
    int Frame, X, Y, Rgb;  // on the canvas, after composing Frame
  };
  struct TCase {
    std::string Name;
    int ScreenW, ScreenH;
    std::vector<TGifSpec> Frames;
    bool Opens;
    TRect Canvas;
    size_t FrameCount;
    std::vector<TProbe> Probes;
  };
  const std::vector<TCase> Cases = {
      {"small frames on a 16384 x 16384 screen", 16384, 16384,
       {{100, 200, 8, 8, 1}, {108, 200, 8, 8, 2}, {104, 204, 4, 4, 3}}, true, Rect(100, 200, 116, 208), 3,
       {{0, 0, 0, Red}, {0, 8, 0, None}, {1, 8, 0, Green}, {1, 0, 0, Red}, {2, 5, 5, Blue}, {2, 12, 3, Green}}},
      {"frames in the corners of a 16384 x 16384 screen", 16384, 16384,
       {{0, 0, 4, 4, 1}, {16380, 16380, 4, 4, 2}}, false, {}, 0, {}},
      {"frames in the corners of an 8192 x 8192 screen", 8192, 8192,
       {{0, 0, 4, 4, 1}, {8188, 8188, 4, 4, 2}}, false, {}, 0, {}},
      {"frames outside the screen and past its edges", 40, 30,
       {{0, 0, 40, 30, 1}, {50, 50, 8, 8, 2}, {36, 26, 8, 8, 3}, {38, 0, 8, 200, 2}}, true, Rect(0, 0, 40, 30), 4,
       {{1, 39, 29, Red}, {2, 39, 29, Blue}, {2, 35, 25, Red}, {3, 39, 0, Green}, {3, 37, 0, Red}}},
      {"no frame on the screen", 40, 30, {{40, 0, 8, 8, 1}, {0, 30, 8, 8, 2}}, false, {}, 0, {}},
      {"a frame larger than its data can hold", 40, 30,
       {{0, 0, 40, 30, 1}, {0, 0, 60000, 60000, 2, 10, 1, 20}, {0, 0, 4, 4, 3}}, true, Rect(0, 0, 40, 30), 1,
       {{0, 20, 20, Red}}},
  };
  for (size_t I = 0; I < Cases.size(); ++I) {
    const TCase& C = Cases[I];
    SCOPED_TRACE(C.Name);
    const std::string Path = P("bound" + std::to_string(I) + ".gif");
    const std::vector<uint8_t> Bytes = GifBytes(C.ScreenW, C.ScreenH, C.Frames);
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), long(Bytes.size()));
    // Each check failing gives its own exit code.
    const int Rc = GifRunBounded(int64_t(256) << 20, [&]() -> int {
      TRef<TGifVideoSource> G = Open(Path);
      if (bool(G) != C.Opens) return 1;
      if (!G) return 0;
      if (!(G->CanvasRect == C.Canvas) || G->Frames.size() != C.FrameCount) return 2;
      if (!(G->Params.Size == TSize{C.Canvas.Right - C.Canvas.Left, C.Canvas.Bottom - C.Canvas.Top})) return 3;
      for (size_t K = 0; K < C.Probes.size(); ++K) {
        const TProbe& Pr = C.Probes[K];
        if (!G->Compose(Pr.Frame)) return 4;
        if (GifPixel(G->GetCanvas(), Pr.X, Pr.Y) != Pr.Rgb) return 10 + int(K);
      }
      for (int32_t F = int32_t(G->Frames.size()) - 1; F >= 0; --F)
        if (!G->Compose(F)) return 5;
      return 0;
    });
    EXPECT_EQ(Rc, 0);
  }
}

// A 7240 x 7240 first frame on a 1 x 1 screen, then a 1 x 1 frame, 10 ms
// each, looping: only the pixel on the screen is kept of the large frame
// (its 52 million indexes decoded, not stored: the whole frame would take
// 250 MB), and each frame is composed once, however many loops play.
TEST_F(GifSource, AFrameFarLargerThanTheScreenCostsItsDecodeOnce) {
  const std::string Path = std::string(TestDataDir()) + "/../../fuzz/corpus/gif_source/large-frame-small-screen.gif";
  EXPECT_EQ(GifRunBounded(int64_t(64) << 20, [&]() -> int {
              TRef<TGifVideoSource> G = Open(Path);
              if (!G || G->Frames.size() != 2 || !(G->CanvasRect == Rect(0, 0, 1, 1))) return 1;
              for (int Loop = 0; Loop < 50; ++Loop) {
                if (!G->Compose(0) || GifPixel(G->GetCanvas(), 0, 0) != 0x0000FF) return 2;
                if (!G->Compose(1) || GifPixel(G->GetCanvas(), 0, 0) != 0xFF0000) return 3;
              }
              return G->KeptComposedCount() == 2 ? 0 : 4;
            }),
            0);
}

// A frame reaching far below a 2 x 1 screen is decoded only down to the
// screen's row: codes for that row alone (then the end code) make the
// frame, where decoding its 20000 rows would find them missing and fail
// (a few bytes of codes may stand for that many pixels).
TEST_F(GifSource, AFramePastTheScreenIsDecodedDownToItsLastRowOnIt) {
  const std::string Path = P("past-screen.gif");
  const std::vector<uint8_t> Bytes =
      GifBytes(2, 1, {{0, 0, 2, 20000, 1, 10, 1, -1, 2}, {0, 0, 2, 1, 2, 10, 1, -1, 2}});
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), long(Bytes.size()));
  TRef<TGifVideoSource> G = Open(Path);
  ASSERT_TRUE(G);
  ASSERT_EQ(G->Frames.size(), 2u);
  EXPECT_EQ(G->CanvasRect, Rect(0, 0, 2, 1));
  ASSERT_TRUE(G->Compose(0));
  EXPECT_EQ(GifPixel(G->GetCanvas(), 0, 0), 0xFF0000);
  EXPECT_EQ(GifPixel(G->GetCanvas(), 1, 0), 0xFF0000);
  ASSERT_TRUE(G->Compose(1));
  EXPECT_EQ(GifPixel(G->GetCanvas(), 1, 0), 0x00FF00);
}

// Opening indexes the file without decoding a frame: a first frame of
// 5000 x 5000 (125 MB decoded with its indices) opens within 64 MB more
// address space and is decoded once, when it is first composed.
TEST_F(GifSource, OpeningDecodesNoFrame) {
  const std::string Path = P("big-first.gif");
  const std::vector<uint8_t> Bytes = GifBytes(5000, 5000, {{0, 0, 5000, 5000, 1, 10, 1, 10000}, {0, 0, 4, 4, 2}});
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), long(Bytes.size()));
  EXPECT_EQ(GifRunBounded(int64_t(64) << 20, [&]() -> int {
              TRef<TGifVideoSource> G = Open(Path);
              if (!G) return 1;
              return G->Frames.size() == 2 && G->CanvasRect == Rect(0, 0, 5000, 5000) ? 0 : 2;
            }),
            0);
  TRef<TGifVideoSource> G = Open(Path);
  ASSERT_TRUE(G);
  ASSERT_TRUE(G->Compose(1));
  EXPECT_EQ(GifPixel(G->GetCanvas(), 0, 0), 0x00FF00);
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
