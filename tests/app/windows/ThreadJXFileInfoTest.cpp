// The file parameter reader: real probes of clips made at test time, the
// newest-request rule and abort with a gated probe, and the frame rate text.
#include "app/windows/ThreadJXFileInfo.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../../base/FakeApplication.h"
#include "../../media/ffmpeg/TestClips.h"
#include "../../support/WorkerGate.h"
#include "base/UTF8.h"
#include "media/sources/FrameSourceStartup.h"

namespace {

// Probes the worker asks for, each held until the test lets it finish.
struct TFileInfoProbes : testsupport::TWorkerGate {
  // The probe is handed to the reader as a plain function without an object, so the gate it waits
  // at has to be reachable through one static instance.
  static TFileInfoProbes& Get() {
    static TFileInfoProbes P;
    return P;
  }
  // That instance outlives a single test, so SetUp clears it here; otherwise starts and permits of
  // one test would count in the next.
  void Reset() {
    std::lock_guard<std::mutex> G(M);
    ResetLocked();
  }
  // Enter comes before the failure, so a broken file also waits for a permit and a test must allow
  // it like any other.
  static TVideoParams Probe(const String& FileName) {
    std::unique_lock<std::mutex> G = Get().Enter(StringToSysPath(FileName));
    if (FileName == u"broken") throw TCommonException(u"unreadable");
    TVideoParams R;
    R.Size = {640, 360};
    R.FPS = 25;
    R.FrameCount = 50;
    return R;
  }
};

void NoFileInfoPause(int32_t) {}

class ThreadJXFileInfoTest : public testing::Test {
protected:
  TFakeApp* App = new TFakeApp;
  TThreadJXFileInfo* Reader = nullptr;
  struct TAnswer {
    std::string File;
    bool Inited;
    TVideoParams Params;
  };
  std::vector<TAnswer> Answers;

  // A null Probe makes the reader use its real one. Pause is replaced before the first SetTask, so
  // the worker finds the no-op from its first request on.
  void Start(TThreadJXFileInfo::TProbeProc Probe) {
    Reader = new TThreadJXFileInfo(1, MakeMethod<&ThreadJXFileInfoTest::Receive>(this), Probe);
    Reader->Pause = &NoFileInfoPause;
  }
  void SetUp() override { TFileInfoProbes::Get().Reset(); }
  // The order matters: Abort first, then permits for a probe still held at the gate, since
  // WaitCloseActivity would otherwise wait for a worker that cannot finish. Whatever is still
  // scheduled is run before App is freed.
  void TearDown() override {
    if (Reader) {
      Reader->Abort();
      TFileInfoProbes::Get().Allow(100);
      Reader->WaitCloseActivity();
      Reader->Free();
    }
    App->Deliver();
    App->Free();
  }
  // Copies the answer into plain values, so the tests can compare it later without holding on to
  // Data.
  void Receive(int32_t ID, TRefObject*& Data) {
    EXPECT_EQ(ID, 1);
    auto* D = dynamic_cast<TJXFileData*>(Data);
    ASSERT_TRUE(D);
    Answers.push_back({StringToSysPath(D->FileName), D->IsInited(), D->Params});
  }
  void Deliver(size_t N) {
    App->WaitScheduled(N);
    App->Deliver();
  }
};

TEST_F(ThreadJXFileInfoTest, ProbesAClipForSizeRateAndDuration) {
  InstallFFmpegFrameSource();
  TTestClips Clips;
  const std::string Clip = Clips.Make("ntsc.mp4", TestSource("320x240", "30000/1001", "1") + " -pix_fmt yuv420p");
  ASSERT_FALSE(Clip.empty());
  const std::string Text = Clips.Write("notes.txt", "not a video");
  Start(nullptr);
  Reader->SetTask(SysPathToString(Clip));
  // The first answer is awaited before the second request, which could otherwise replace the first
  // one.
  Deliver(1);
  Reader->SetTask(SysPathToString(Text));
  Deliver(1);
  ASSERT_EQ(Answers.size(), 2u);
  EXPECT_EQ(Answers[0].File, Clip);
  EXPECT_TRUE(Answers[0].Inited);
  EXPECT_EQ(Answers[0].Params.Size.cx, 320);
  EXPECT_EQ(Answers[0].Params.Size.cy, 240);
  EXPECT_EQ(Answers[0].Params.FPSNum, 30000);
  EXPECT_EQ(Answers[0].Params.FPSDen, 1001);
  EXPECT_EQ(JXFrameRateText(Answers[0].Params.FPS), u"29.97");
  // One second at 30000/1001 gives 30 frames, and 30 * 1001 / 30 is 1001 ms; the tolerance of 34
  // is about one frame.
  EXPECT_NEAR(GetDuration(Answers[0].Params), 1001, 34);
  // A file that gives no picture is answered, marked as not probed.
  EXPECT_EQ(Answers[1].File, Text);
  EXPECT_FALSE(Answers[1].Inited);
}

TEST_F(ThreadJXFileInfoTest, RequestsDuringAProbeCollapseIntoTheLast) {
  Start(&TFileInfoProbes::Probe);
  Reader->SetTask(u"first");
  // The first probe must be running before the others are requested, or it could be replaced as
  // well.
  TFileInfoProbes::Get().WaitStarted(1);
  Reader->SetTask(u"second");
  Reader->SetTask(u"third");
  Reader->SetTask(u"fourth");
  TFileInfoProbes::Get().Allow(2);
  TFileInfoProbes::Get().WaitStarted(2);
  Deliver(2);
  EXPECT_EQ(TFileInfoProbes::Get().Started, (std::vector<std::string>{"first", "fourth"}));
  ASSERT_EQ(Answers.size(), 2u);
  EXPECT_EQ(Answers[1].File, "fourth");
  EXPECT_TRUE(Answers[1].Inited);
  EXPECT_EQ(Answers[1].Params.Size.cx, 640);
}

TEST_F(ThreadJXFileInfoTest, AProbeThatRaisesIsAnsweredNotInited) {
  Start(&TFileInfoProbes::Probe);
  Reader->SetTask(u"broken");
  TFileInfoProbes::Get().Allow(1);
  Deliver(1);
  ASSERT_EQ(Answers.size(), 1u);
  EXPECT_FALSE(Answers[0].Inited);
}

TEST_F(ThreadJXFileInfoTest, AfterAbortTheProbeInHandIsNotDelivered) {
  Start(&TFileInfoProbes::Probe);
  Reader->SetTask(u"slow");
  TFileInfoProbes::Get().WaitStarted(1);
  Reader->Abort();
  TFileInfoProbes::Get().Allow(1);
  // With the worker finished before Deliver, an empty list means the answer was dropped, not
  // merely late.
  Reader->WaitCloseActivity();
  App->Deliver();
  EXPECT_TRUE(Answers.empty());
}

TEST(JXFrameRateText, TwoDecimalsAtMostWithoutTrailingZeros) {
  const struct {
    double FPS;
    const char16_t* Want;
  } Cases[] = {{25, u"25"}, {29.97002997, u"29.97"}, {23.976, u"23.98"}, {59.94, u"59.94"},
               {12.5, u"12.5"}, {0, u"0"}, {-1, u"0"}};
  for (const auto& C : Cases) EXPECT_EQ(JXFrameRateText(C.FPS), String(C.Want)) << C.FPS;
}

}  // namespace
