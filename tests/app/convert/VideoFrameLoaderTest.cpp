// The trim row's frame loader: gated fake frame sources show that only the
// newest request is decoded, that a new file replaces the source on the
// worker and never under a decode, that the loader outlives the trim
// controller's short wait until its worker has returned, and that a file
// that cannot be read leaves the worker serving; turning 24-bit frames; and
// real clips made at test time, a turned one giving a portrait frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "../../base/FakeApplication.h"
#include "../../media/ffmpeg/TestClips.h"
#include "ControlTestBench.h"
#include "app/convert/FrameTrimControl.h"
#include "app/convert/TrimHelper.h"
#include "app/convert/TrimVideoFrame.h"
#include "app/convert/VideoFrameLoader.h"
#include "base/StrUtils.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "media/sources/FrameSourceStartup.h"

using toolkittest::TControlBench;

namespace {

// The decodes of the fake sources, each held until the test lets it go.
struct TFakeFrameGate {
  std::mutex M;
  std::condition_variable C;
  bool Gated = false;
  int Allowed = 0;
  std::vector<std::string> Decoded;  // "<file>#<index>"
  std::vector<std::string> Opened;
  int Decoding = 0;
  int Disposed = 0;
  bool DisposedWhileDecoding = false;

  static TFakeFrameGate& Get() {
    static TFakeFrameGate G;
    return G;
  }
  void Reset(bool AGated) {
    std::lock_guard<std::mutex> L(M);
    Gated = AGated;
    Allowed = 0;
    Decoded.clear();
    Opened.clear();
    Decoding = 0;
    Disposed = 0;
    DisposedWhileDecoding = false;
  }
  void Allow(int N) {
    std::lock_guard<std::mutex> L(M);
    Allowed += N;
    C.notify_all();
  }
  // Waits until a decode is held at the gate.
  void WaitDecoding() {
    std::unique_lock<std::mutex> L(M);
    C.wait(L, [&] { return Decoding > 0; });
  }
  // False when 10 s passed first.
  bool WaitDecoded(size_t N) {
    std::unique_lock<std::mutex> L(M);
    return C.wait_for(L, std::chrono::seconds(10), [&] { return Decoded.size() >= N; });
  }
  void WaitDisposed(int N) {
    std::unique_lock<std::mutex> L(M);
    C.wait(L, [&] { return Disposed >= N; });
  }
};

// Files named "*.fake": 8 by 4 pixels, 10 frames a second, 100 frames;
// "turned" in the name gives a rotation of 90. Frame k is grey k, with a
// red top-left pixel.
class TFakeTrimSource : public TFrameSource {
public:
  explicit TFakeTrimSource(const std::string& AName) : Name(AName) {
    Params.Size = {8, 4};
    Params.FPS = 10;
    Params.FPSNum = 10;
    Params.FrameCount = 100;
    if (Name.find("turned") != std::string::npos) Params.Rotation = 90;
  }
  std::string Name;
  int32_t Frame = -1;
  bool InDecode = false;
  bool DecodeFrame(int32_t Index) override {
    TFakeFrameGate& G = TFakeFrameGate::Get();
    std::unique_lock<std::mutex> L(G.M);
    InDecode = true;
    ++G.Decoding;
    G.C.notify_all();
    if (G.Gated) G.C.wait(L, [&] { return G.Allowed > 0; });
    if (G.Gated) --G.Allowed;
    --G.Decoding;
    InDecode = false;
    G.Decoded.push_back(Name + "#" + std::to_string(Index));
    G.C.notify_all();
    Frame = Index;
    return true;
  }
  bool GetFrameYUV(TYUVImage*) override { return false; }
  bool GetFrameRGB(TSysBitmap* Bitmap) override {
    const uint8_t V = uint8_t(Frame);
    Bitmap->FillRect({0, 0, Bitmap->Width, Bitmap->Height}, FColorA(V, V, V, 255));
    Bitmap->FillRect({0, 0, 1, 1}, FColorA(255, 0, 0, 255));
    return true;
  }

protected:
  void Dispose() override {
    TFakeFrameGate& G = TFakeFrameGate::Get();
    {
      std::lock_guard<std::mutex> L(G.M);
      // A decode of this source still running would be a source freed in
      // use. Sources that never decoded (probes) are not counted.
      if (InDecode) G.DisposedWhileDecoding = true;
      if (Frame >= 0) ++G.Disposed;
      G.C.notify_all();
    }
    TFrameSource::Dispose();
  }
};

TOpenVideoFunc GPrevTrimOpen = nullptr;

TFrameSource* OpenFakeTrimSource(TStream* Stream, bool OwnStream, const String& FileName, const TVideoExtParams& Ext) {
  const std::string Name = StringToSysPath(FileName);
  if (Name.size() < 5 || Name.substr(Name.size() - 5) != ".fake")
    return GPrevTrimOpen ? GPrevTrimOpen(Stream, OwnStream, FileName, Ext) : nullptr;
  if (OwnStream) TRefObject::Free(Stream);
  {
    TFakeFrameGate& G = TFakeFrameGate::Get();
    std::lock_guard<std::mutex> L(G.M);
    G.Opened.push_back(Name.substr(Name.rfind('/') + 1));
  }
  return new TFakeTrimSource(Name.substr(Name.rfind('/') + 1));
}

class VideoFrameLoaderTest : public testing::Test {
protected:
  TFakeApp* App = new TFakeApp;
  TTestClips Clips;
  TVideoFrameLoader* Loader = nullptr;
  std::vector<int32_t> Notices;

  static void SetUpTestSuite() {
    InstallFFmpegFrameSource();
    GPrevTrimOpen = OpenVideoFunc;
    OpenVideoFunc = &OpenFakeTrimSource;
  }
  static void TearDownTestSuite() { OpenVideoFunc = GPrevTrimOpen; }
  void SetUp() override { TFakeFrameGate::Get().Reset(true); }
  void TearDown() override {
    if (Loader) {
      Loader->Abort();
      TFakeFrameGate::Get().Allow(1000);
      Loader->WaitCloseActivity();
      Loader->Free();
    }
    App->Deliver();
    App->Free();
  }
  void Start() { Loader = new TVideoFrameLoader(7, MakeMethod<&VideoFrameLoaderTest::Receive>(this)); }
  void Receive(int32_t ID, TRefObject*& Data) {
    EXPECT_EQ(Data, nullptr);
    Notices.push_back(ID);
  }
  String Fake(const std::string& Name) { return SysPathToString(Clips.Write(Name, "fake frames")); }
  // A trim row of 10 s without time edits on Bench, for the fake file Name.
  TTrimHelper* MakeRow(TControlBench& Bench, const std::string& Name) {
    auto* Host = new TFrameControl(Bench.Root->AddFrame());
    Host->SetBoundsRect({10, 300, 510, 325});
    auto* Helper = new TTrimHelper(nullptr, Host, nullptr, nullptr, nullptr, nullptr, 0, 10000, 10000);
    Helper->SetFilename(Fake(Name));
    return Helper;
  }
};

TEST_F(VideoFrameLoaderTest, WithoutAFileNothingIsAskedOrDecoded) {
  Start();
  EXPECT_EQ(Loader->AddTask(500), u"");
  EXPECT_EQ(Loader->PendingTime, -1);
  EXPECT_EQ(Loader->GetTaskData(), nullptr);
  Loader->SetFileName(Fake("a.fake"));
  const String Task = Loader->AddTask(500);
  TGUID G{};
  EXPECT_TRUE(Str2GUID(Task, G));
  TFakeFrameGate::Get().Allow(1);
  TFakeFrameGate::Get().WaitDecoded(1);
}

TEST_F(VideoFrameLoaderTest, OnlyTheNewestRequestIsDecodedAndOnlyTheNewestResultKept) {
  Start();
  Loader->SetFileName(Fake("a.fake"));
  Loader->AddTask(100);
  TFakeFrameGate::Get().WaitDecoding();
  Loader->AddTask(200);
  Loader->AddTask(300);
  const String Last = Loader->AddTask(900);
  TFakeFrameGate::Get().Allow(2);
  TFakeFrameGate::Get().WaitDecoded(2);
  App->WaitScheduled(2);
  App->Deliver();
  EXPECT_EQ(TFakeFrameGate::Get().Decoded, (std::vector<std::string>{"a.fake#1", "a.fake#9"}));
  EXPECT_EQ(Notices, (std::vector<int32_t>{7, 7}));
  TVideoFrameData* D = Loader->GetTaskData();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->FrameIndex, 9);
  EXPECT_EQ(D->Time, 900);
  EXPECT_EQ(D->TaskID, Last);
  ASSERT_NE(D->Image, nullptr);
  EXPECT_EQ(D->Image->Width(), 8);
  EXPECT_EQ(D->Image->Height(), 4);
  D->Free();
  // Taken out: a later notice finds nothing.
  EXPECT_EQ(Loader->GetTaskData(), nullptr);
}

TEST_F(VideoFrameLoaderTest, ANewFileReplacesTheSourceOnTheWorkerNeverUnderADecode) {
  Start();
  Loader->SetFileName(Fake("a.fake"));
  Loader->AddTask(0);
  TFakeFrameGate::Get().WaitDecoding();
  // The main thread changes the file while the worker decodes from a.
  Loader->SetFileName(Fake("b-turned.fake"));
  Loader->AddTask(500);
  EXPECT_EQ(TFakeFrameGate::Get().Disposed, 0);
  TFakeFrameGate::Get().Allow(2);
  TFakeFrameGate::Get().WaitDecoded(2);
  TFakeFrameGate::Get().WaitDisposed(1);
  App->WaitScheduled(2);
  EXPECT_FALSE(TFakeFrameGate::Get().DisposedWhileDecoding);
  EXPECT_EQ(TFakeFrameGate::Get().Decoded, (std::vector<std::string>{"a.fake#0", "b-turned.fake#5"}));
  EXPECT_EQ(TFakeFrameGate::Get().Opened, (std::vector<std::string>{"a.fake", "b-turned.fake"}));
  // The turned file's frame stands upright: 4 by 8.
  TVideoFrameData* D = Loader->GetTaskData();
  ASSERT_NE(D, nullptr);
  ASSERT_NE(D->Image, nullptr);
  EXPECT_EQ(D->Image->Width(), 4);
  EXPECT_EQ(D->Image->Height(), 8);
  D->Free();
}

TEST_F(VideoFrameLoaderTest, AFileThatCannotBeReadLeavesTheWorkerServing) {
  TFakeFrameGate::Get().Reset(false);
  Start();
  Loader->SetFileName(u"/nonexistent/folder/clip.fake");
  Loader->AddTask(100);
  // Wait until the worker has taken the request (its open then raises).
  for (int I = 0; I < 1000; ++I) {
    Loader->Lock();
    const bool Taken = Loader->PendingTime < 0;
    Loader->Unlock();
    if (Taken) break;
    Sleep(5);
  }
  Loader->SetFileName(Fake("later.fake"));
  Loader->AddTask(200);
  ASSERT_TRUE(TFakeFrameGate::Get().WaitDecoded(1));
  App->WaitScheduled(1);
  EXPECT_EQ(TFakeFrameGate::Get().Decoded, (std::vector<std::string>{"later.fake#2"}));
}

TEST_F(VideoFrameLoaderTest, TheLoaderOutlivesTheControllersWaitUntilItsWorkerReturns) {
  TControlBench Bench;
  TTrimHelper* Helper = MakeRow(Bench, "slow.fake");
  Helper->ShowVideoFrame(3000, nullptr);
  ASSERT_NE(Helper->FramePicture, nullptr);
  // The fake's size: 8 by 4 fitted 250 wide.
  EXPECT_EQ(Helper->FramePicture->Width, 250);
  EXPECT_EQ(Helper->FramePicture->Height, 125);
  TFakeFrameGate::Get().WaitDecoding();
  // The controller waits 100 ms, gives up and lets its reference go while
  // the worker still decodes.
  Helper->Free();
  EXPECT_EQ(TFakeFrameGate::Get().Disposed, 0);
  TFakeFrameGate::Get().Allow(1);
  // The worker returns, and only then the loader goes, with its source.
  TFakeFrameGate::Get().WaitDisposed(1);
  EXPECT_FALSE(TFakeFrameGate::Get().DisposedWhileDecoding);
  EXPECT_EQ(TFakeFrameGate::Get().Decoded, (std::vector<std::string>{"slow.fake#30"}));
  // Nothing is delivered to the freed controller.
  WaitActivities(5000);
  App->Deliver();
}

TEST_F(VideoFrameLoaderTest, AFrameReachesThePictureWithItsTime) {
  TFakeFrameGate::Get().Reset(false);
  TControlBench Bench;
  TTrimHelper* Helper = MakeRow(Bench, "shown.fake");
  Helper->ShowVideoFrame(65005, nullptr);
  App->WaitScheduled(1);
  App->Deliver();
  ASSERT_NE(Helper->FramePicture, nullptr);
  EXPECT_EQ(Helper->LastFrame, 650);
  EXPECT_NE(Helper->FramePicture->Image, nullptr);
  EXPECT_NE(Helper->FramePicture->FittedImage, nullptr);
  EXPECT_EQ(Helper->FramePicture->LabelText, u"1:05:5");
  Helper->CloseVideoFrame();
  EXPECT_EQ(Helper->FramePicture, nullptr);
  Helper->Free();
}

TEST(TurnTrimFrame, QuarterTurnsClockwiseAndHalfTurnsOver) {
  const struct {
    int32_t Rotation;
    int32_t W, H;   // after the turn
    int32_t RedX, RedY;  // where the top-left pixel went
  } Cases[] = {{0, 3, 2, 0, 0}, {90, 2, 3, 1, 0}, {180, 3, 2, 2, 1}, {270, 2, 3, 0, 2}};
  for (const auto& C : Cases) {
    TSysBitmap* B = AllocSysBitmap(3, 2, PF_BGR8);
    B->FillRect({0, 0, 3, 2}, FColorA(0, 0, 0, 255));
    B->FillRect({0, 0, 1, 1}, FColorA(255, 0, 0, 255));
    ASSERT_TRUE(TurnTrimFrame(B, C.Rotation));
    EXPECT_EQ(B->Width, C.W) << C.Rotation;
    EXPECT_EQ(B->Height, C.H) << C.Rotation;
    TFColorA P[1];
    B->GetPixels32(P, 0, C.RedX, C.RedY, 1);
    EXPECT_EQ(P[0].R, 255) << C.Rotation;
    B->Free();
  }
}

TEST_F(VideoFrameLoaderTest, ATurnedClipGivesAPortraitFrameAsTheToolShowsIt) {
  TFakeFrameGate::Get().Reset(false);
  // Black with a white block in the top-left corner.
  const std::string Plain = Clips.Make(
      "plain.mp4", "-f lavfi -i color=c=black:s=64x32:r=10:d=2 -vf drawbox=x=0:y=0:w=16:h=8:color=white:t=fill "
                   "-pix_fmt yuv420p");
  ASSERT_FALSE(Plain.empty());
  const std::string Turned = Clips.Make("turned.mp4", "-i '" + Plain + "' -c copy -metadata:s:v:0 rotate=90");
  ASSERT_FALSE(Turned.empty());
  // The tool's own frame 10, turned as it shows the clip.
  const std::string Ref = Clips.Make("ref.bgr", "-i '" + Turned + "' -vf \"select=eq(n\\,10)\" -frames:v 1 "
                                                 "-f rawvideo -pix_fmt bgr24");
  ASSERT_FALSE(Ref.empty());
  const std::string RefBytes = TTestClips::Read(Ref);
  ASSERT_EQ(RefBytes.size(), size_t(32 * 64 * 3));
  Start();
  Loader->SetFileName(SysPathToString(Turned));
  Loader->AddTask(1000);
  App->WaitScheduled(1);
  TVideoFrameData* D = Loader->GetTaskData();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->FrameIndex, 10);
  ASSERT_NE(D->Image, nullptr);
  ASSERT_EQ(D->Image->Width(), 32);
  ASSERT_EQ(D->Image->Height(), 64);
  // The image's own bitmap (no new reference).
  TSysBitmap* B = GetImageSysBitmap(D->Image, false, false, false);
  ASSERT_NE(B, nullptr);
  int32_t Far = 0;
  for (int32_t Y = 0; Y < 64; ++Y)
    for (int32_t X = 0; X < 32; ++X) {
      TFColorA P[1];
      B->GetPixels32(P, 0, X, Y, 1);
      const int32_t Tool = uint8_t(RefBytes[size_t((Y * 32 + X) * 3 + 1)]);
      if (std::abs(int32_t(P[0].G) - Tool) > 60) ++Far;
    }
  // Only the block's soft edges may differ.
  EXPECT_LT(Far, 40);
  D->Free();
  EXPECT_EQ(Loader->VideoParams.Rotation % 180, 90);
}

}  // namespace
