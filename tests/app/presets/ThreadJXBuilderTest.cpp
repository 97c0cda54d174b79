/*
 * Runs the background builder against a fake build function, clock and pause, so that the order of
 * events is set by the test and not by timing. A request goes in through Add, the worker enters
 * Build and is held at the gate until Allow, and the finished tree reaches Receive when the fake
 * application delivers its scheduled wake-ups. TBuilds is shared by the worker and the test
 * thread, so its state is reset before each test.
 */
#include "app/presets/ThreadJXBuilder.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "../../base/FakeApplication.h"
#include "../../support/WorkerGate.h"
#include "PresetTestTools.h"
#include "base/Exception.h"
#include "base/StringList.h"
#include "files/Log.h"
#include "ini/IniFile.h"

namespace {

// The builds the worker asks for, gated by the test.
// Started holds the first file of each build.
struct TBuilds : testsupport::TWorkerGate {
  // Works once: Build clears it before throwing, so the build after the failed one succeeds.
  bool ThrowNext = false;
  std::vector<int32_t> Pauses;
  std::vector<uint32_t> Clock;  // tick values handed out in order
  size_t ClockAt = 0;

  // One shared instance, because Build, Tick and Pause are handed over as plain functions and
  // carry no object.
  static TBuilds& Get() {
    static TBuilds B;
    return B;
  }
  void Reset() {
    std::lock_guard<std::mutex> G(M);
    ResetLocked();
    ThrowNext = false;
    Pauses.clear();
    Clock.clear();
    ClockAt = 0;
  }
  static TIniFile* Build(TKIVVideoPreset* Preset, TStringList* Files) {
    TBuilds& B = Get();
    std::unique_lock<std::mutex> G = B.Enter(S(Files->GetString(0)));
    if (B.ThrowNext) {
      B.ThrowNext = false;
      throw TCommonException(u"broken template");
    }
    EXPECT_NE(Preset, nullptr);
    return new TIniFile();
  }
  // Once the scripted values run out, time stands still at 100000.
  static uint32_t Tick() {
    TBuilds& B = Get();
    std::lock_guard<std::mutex> G(B.M);
    return B.ClockAt < B.Clock.size() ? B.Clock[B.ClockAt++] : 100000;
  }
  // Records the length without sleeping.
  static void Pause(int32_t Ms) {
    TBuilds& B = Get();
    std::lock_guard<std::mutex> G(B.M);
    B.Pauses.push_back(Ms);
  }
};

const char* CXML = "<template name='P'><body><properties><prop guid='A' default='1'/></properties></body></template>";

class ThreadJXBuilderTest : public ::testing::Test {
protected:
  TFakeApp* App = new TFakeApp;
  TTempFolder Tmp;
  TRef<TKIVVideoPreset> Preset;
  std::vector<std::string> Names;  // names of the delivered trees
  TThreadJXBuilder* Builder = nullptr;

  void SetUp() override {
    TBuilds::Get().Reset();
    ZipPreset(Tmp, "P", {{"preset.xml", CXML}});
    Preset = Load(Tmp, u"P");
    ASSERT_TRUE(Preset);
    Builder = new TThreadJXBuilder(CEVENT_BUILDERDATA, MakeMethod<&ThreadJXBuilderTest::Receive>(this),
                                   &TBuilds::Build);
    Builder->Clock = &TBuilds::Tick;
    Builder->Pause = &TBuilds::Pause;
  }
  // The order matters: Abort first, then enough permits to let a worker held at the gate leave, or
  // the wait would not end. Wake-ups still scheduled are delivered before the application goes.
  void TearDown() override {
    Builder->Abort();
    TBuilds::Get().Allow(100);
    Builder->WaitCloseActivity();
    Builder->Free();
    App->Deliver();
    App->Free();
  }
  // Build never sees the request's ID, yet tests expect it as the tree's name, so the builder has
  // to set it in between.
  void Receive(int32_t ID, TRefObject*& Data) {
    EXPECT_EQ(ID, CEVENT_BUILDERDATA);
    Names.push_back(S(static_cast<TIniFile*>(Data)->GetName()));
  }
  String Add(const char16_t* File, TKIVVideoPreset* Own = nullptr) {
    TRef<TStringList> L = MakeRef<TStringList>();
    L->AddEx(File, Own);
    return Builder->AddTask(Preset.Get(), L.Get());
  }
  // Waits for N new wake-ups and performs them.
  void Deliver(size_t N) {
    App->WaitScheduled(N);
    App->Deliver();
  }
};

TEST_F(ThreadJXBuilderTest, OnlyTheNewestWaitingRequestIsBuilt) {
  const String First = Add(u"first");
  // Without this wait "first" might still be queued and be replaced by a later request too.
  TBuilds::Get().WaitStarted(1);
  Add(u"second");
  Add(u"third");
  const String Fourth = Add(u"fourth");
  TBuilds::Get().Allow(2);
  TBuilds::Get().WaitStarted(2);
  Deliver(2);
  EXPECT_EQ(TBuilds::Get().Started, (std::vector<std::string>{"first", "fourth"}));
  EXPECT_EQ(Names, (std::vector<std::string>{S(First), S(Fourth)}));
}

TEST_F(ThreadJXBuilderTest, AbortDuringABuildPostsNothing) {
  Add(u"one");
  TBuilds::Get().WaitStarted(1);
  Builder->Abort();
  TBuilds::Get().Allow(1);
  Builder->WaitCloseActivity();
  App->Deliver();
  EXPECT_TRUE(Names.empty());
}

TEST_F(ThreadJXBuilderTest, AFailedBuildIsLoggedAndTheWorkerGoesOn) {
  std::vector<String> Lines;
  // Static, so the lambda below can reach it without a capture.
  static std::vector<String>* Sink;
  Sink = &Lines;
  auto Saved = LogOutProc;
  LogOutProc = [](const String& L) { Sink->push_back(L); };
  TBuilds::Get().ThrowNext = true;
  Add(u"bad");
  TBuilds::Get().Allow(1);
  // "bad" must have left the queue before "good" is added, or it could be replaced and never fail.
  TBuilds::Get().WaitStarted(1);
  const String Good = Add(u"good");
  TBuilds::Get().Allow(1);
  // One wake-up for two requests: the failed build posts nothing.
  Deliver(1);
  LogOutProc = Saved;
  EXPECT_EQ(Names, (std::vector<std::string>{S(Good)}));
  ASSERT_FALSE(Lines.empty());
  EXPECT_NE(S(Lines[0]).find("broken template"), std::string::npos);
}

TEST_F(ThreadJXBuilderTest, PacingPausesAfterThePost) {
  // Post 1 after a long idle time: no pause; its pause ends at 1000. Post 2
  // 30 ms later: posted at once, then 70 ms of pause.
  TBuilds::Get().Clock = {1000, 1000, 1030, 1100};
  Add(u"a");
  TBuilds::Get().Allow(1);
  Deliver(1);
  Add(u"b");
  TBuilds::Get().Allow(1);
  Deliver(1);
  // The pause comes after the post, so Deliver may return before it; waiting for the worker makes
  // Pauses and LastPostTime final.
  Builder->Abort();
  Builder->WaitCloseActivity();
  // 100 - (1030 - 1000) = 70; the single entry also shows that the first post did not pause.
  EXPECT_EQ(TBuilds::Get().Pauses, (std::vector<int32_t>{70}));
  EXPECT_EQ(Builder->LastPostTime, 1100u);
}

TEST_F(ThreadJXBuilderTest, PerFilePresetsLiveWhileTheRequestWaits) {
  // Keeps the worker occupied, so the next request is still waiting when Own is freed.
  Add(u"busy");
  TBuilds::Get().WaitStarted(1);
  TKIVVideoPreset* Own = Preset->Duplicate();
  const String ID = Add(u"own", Own);
  Own->Free();  // the window lets go; the request keeps its reference
  TBuilds::Get().Allow(2);
  Deliver(2);
  EXPECT_EQ(Names.back(), S(ID));
}

}  // namespace
