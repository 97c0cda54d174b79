#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "FakeFrameSource.h"
#include "base/RefObject.h"
#include "base/Threads.h"
#include "media/sources/VideoFrameExtractor.h"

namespace {

// A factory with one extractor over a fake source of 100 frames at 25 fps
// (4000 ms); the extractor is closed and collected at the end.
struct TExtractorFixture {
  explicit TExtractorFixture(double StartTime = 0, std::vector<int32_t> Failing = {},
                             std::vector<int32_t> Throwing = {}) {
    auto* Source = new TFakeFrameSource(8, 6, 25, 100);
    Source->Failing = std::move(Failing);
    Source->Throwing = std::move(Throwing);
    E = Factory->Open(Source, StartTime);
  }
  explicit TExtractorFixture(TVideoSource* Source) { E = Factory->Open(Source, 0); }
  ~TExtractorFixture() {
    if (E) E->Close();
  }
  TRef<TVideoFrameFactory> Factory = MakeRef<TVideoFrameFactory>();
  TVideoFrameExtractor* E = nullptr;
};

TEST(VideoFrameExtractor, SequenceNumbersWrapToOne) {
  EXPECT_EQ(TVideoFrameExtractor::NextId(0), 1);
  EXPECT_EQ(TVideoFrameExtractor::NextId(41), 42);
  EXPECT_EQ(TVideoFrameExtractor::NextId(2147483647), 1);
}

// Each clip counts its frames' Ids from 1, so a frame of a clip opened after
// another was closed can stand at the same address with the same Id as one
// of the first clip's: what is kept per picture is kept by its serial,
// which no two pictures of the process share.
TEST(VideoFrameExtractor, EveryPictureHasASerialOfItsOwn) {
  std::set<uint64_t> Serials;
  std::vector<int32_t> Ids[2];
  for (int32_t Clip = 0; Clip < 2; ++Clip) {
    TExtractorFixture F;
    ASSERT_NE(F.E, nullptr);
    // A frame every 40 ms: ten frames, each shown once.
    for (double T = 0; T < 400; T += 40) {
      F.E->SetPlayTime(T);
      ASSERT_TRUE(F.E->WaitPlayReady()) << T;
      const TVideoFrame* V = F.E->GetFrame(0);
      ASSERT_NE(V, nullptr);
      Ids[Clip].push_back(V->Id);
      Serials.insert(V->Serial);
    }
  }
  EXPECT_EQ(Ids[0], Ids[1]);
  EXPECT_EQ(Serials.size(), 10u * 2);
}

TEST(VideoFrameExtractor, NilSourceGivesNoExtractor) {
  auto Factory = MakeRef<TVideoFrameFactory>();
  EXPECT_EQ(Factory->Open(nullptr, 0), nullptr);
  EXPECT_EQ(Factory->OpenStream(nullptr, u"x.mp4", 0), nullptr);
}

TEST(VideoFrameExtractor, PlaysFramesInOrderCoveringTheClock) {
  TExtractorFixture F;
  ASSERT_NE(F.E, nullptr);
  int32_t LastStart = -1;
  for (double T = 0; T < 4000; T += 33) {
    F.E->SetPlayTime(T);
    ASSERT_TRUE(F.E->WaitPlayReady()) << T;
    TVideoFrame* V = F.E->GetFrame(0);
    ASSERT_NE(V, nullptr);
    EXPECT_LE(V->Info.StartTime, T);
    // Ready means the visible frame shows past the clock: at a frame
    // boundary the next frame shows, however far the decoder has got.
    EXPECT_GT(V->Info.EndTime, T) << "frame at " << V->Info.StartTime << " for " << T;
    EXPECT_GE(int32_t(V->Info.StartTime), LastStart);
    LastStart = int32_t(V->Info.StartTime);
    ASSERT_NE(V->GetImage(), nullptr);
    EXPECT_EQ(F.E->GetFrame(-1), nullptr);
    EXPECT_EQ(F.E->GetFrame(int32_t(F.E->CurrentFrames.size())), nullptr);
  }
  // After the last frame the clip stays ready, even beyond its end.
  F.E->SetPlayTime(1e9);
  EXPECT_DOUBLE_EQ(F.E->PlayTime, 4000);
  EXPECT_TRUE(F.E->WaitPlayReady());
  EXPECT_TRUE(F.E->IsPlayReady());
  F.E->SetPlayTime(-5);
  EXPECT_DOUBLE_EQ(F.E->PlayTime, 0);
}

TEST(VideoFrameExtractor, SeekShowsTheLastFrameStartingAtOrBeforeTheTarget) {
  for (double Target : {2000.0, 2010.0, 2039.0}) {
    TExtractorFixture F;
    F.E->Seek(Target);
    ASSERT_TRUE(F.E->WaitPlayReady()) << Target;
    TVideoFrame* V = F.E->GetFrame(0);
    ASSERT_NE(V, nullptr);
    EXPECT_DOUBLE_EQ(V->Info.StartTime, 2000) << Target;
    EXPECT_TRUE(V->SeekFlag);
    EXPECT_EQ(V->Generation, F.E->SeekGeneration);
  }
}

TEST(VideoFrameExtractor, StartTimeSeeksAndCoveredSeeksKeepDecoding) {
  TExtractorFixture F(1000);
  ASSERT_TRUE(F.E->WaitPlayReady());
  EXPECT_DOUBLE_EQ(F.E->GetFrame(0)->Info.StartTime, 1000);
  const int32_t Generation = F.E->SeekGeneration;
  // A time inside the frames already there: no new seek.
  F.E->Seek(1010);
  EXPECT_EQ(F.E->SeekGeneration, Generation);
  EXPECT_FALSE(F.E->SeekPending);
  // Back before them: a new seek.
  F.E->Seek(500);
  EXPECT_EQ(F.E->SeekGeneration, Generation + 1);
  ASSERT_TRUE(F.E->WaitPlayReady());
  EXPECT_DOUBLE_EQ(F.E->GetFrame(0)->Info.StartTime, 480);
}

// Frames back in the pool let go of their decoded pictures at once, so the
// decoder has its buffers back while they wait to be filled again: only
// frames on show, queued or being decoded hold one.
TEST(VideoFrameExtractor, FramesBackInThePoolHoldNoPicture) {
  auto Factory = MakeRef<TVideoFrameFactory>();
  Factory->KeepPictures = true;
  auto* Source = new TFakeFrameSource(8, 6, 25, 100);
  Source->KeepsPictures = true;
  const auto Held = Source->HeldPictures;
  TVideoFrameExtractor* E = Factory->Open(Source, 0);
  ASSERT_NE(E, nullptr);
  for (double T = 0; T < 2000; T += 40) {
    E->SetPlayTime(T);
    ASSERT_TRUE(E->WaitPlayReady()) << T;
    TVideoFrame* V = E->GetFrame(0);
    ASSERT_TRUE(V && V->Picture && V->Picture->Holds()) << T;
    E->Lock();
    for (TVideoFrame* F : E->FreeFrames) EXPECT_FALSE(F->Picture && F->Picture->Holds()) << T;
    EXPECT_LE(Held->load(), TVideoFrameExtractor::PoolSize - int32_t(E->FreeFrames.size())) << T;
    E->Unlock();
  }
  E->Close();
  Factory.Reset();
  EXPECT_EQ(Held->load(), 0);
}

TEST(VideoFrameExtractor, InterpolationBlendsBetweenVisibleAndNextFrame) {
  TExtractorFixture F;
  F.E->SetInterp(true);
  F.E->SetPlayTime(500);
  ASSERT_TRUE(F.E->WaitPlayReady());
  // Wait for the next frame to join the window.
  while (F.E->CurrentFrames.size() < 2) {
    F.E->SetPlayTime(500);
    F.E->WaitPlayReady();
  }
  const float L = F.E->SetPlayTime(510);
  EXPECT_NEAR(L, 0.75f, 1e-6);  // frame 480..520
  const int32_t Changes = F.E->ChangeCounter;
  F.E->SetPlayTime(510);
  EXPECT_EQ(F.E->ChangeCounter, Changes);
  F.E->Seek(3000);
  EXPECT_FALSE(F.E->CurrentFrames.empty());  // something stays on screen
  ASSERT_TRUE(F.E->WaitPlayReady());
  EXPECT_DOUBLE_EQ(F.E->GetFrame(0)->Info.StartTime, 3000);
}

TEST(VideoFrameExtractor, FailedDecodeEndsTheFramesWithoutWaiting) {
  TExtractorFixture F(0, {3});
  for (double T = 0; T < 400; T += 40) {
    F.E->SetPlayTime(T);
    F.E->WaitPlayReady();  // must return: the clip ends at the failure
  }
  EXPECT_TRUE(F.E->EndReached);
  EXPECT_LT(F.E->GetFrame(0)->Info.StartTime, 120);
}

TEST(VideoFrameExtractor, APictureThatThrowsEndsTheClipAndIsTold) {
  // The activity outlives the throw: the consumer's wait returns (it used to
  // wait for ever on an activity that had ended) and the fault is known.
  for (const int32_t Throwing : {0, 3}) {
    SCOPED_TRACE(Throwing);
    TExtractorFixture F(0, {}, {Throwing});
    for (double T = 0; T < 400; T += 40) {
      F.E->SetPlayTime(T);
      F.E->WaitPlayReady();
    }
    EXPECT_TRUE(F.E->EndReached);
    EXPECT_TRUE(F.E->Faulted());
  }
  TExtractorFixture Sound;
  Sound.E->SetPlayTime(200);
  ASSERT_TRUE(Sound.E->WaitPlayReady());
  EXPECT_FALSE(Sound.E->Faulted());
}

// Decodes of the frames from Gate on wait until the test raises it.
struct TDecodeGate {
  std::mutex Mutex;
  std::condition_variable Changed;
  int32_t Gate = 0;
  int32_t Waiting = -1;  // the index of the decode waiting at the gate
  void Raise(int32_t To) {
    {
      std::lock_guard<std::mutex> L(Mutex);
      Gate = To;
    }
    Changed.notify_all();
  }
  void Pass(int32_t Index) {
    std::unique_lock<std::mutex> L(Mutex);
    Waiting = Index;
    Changed.notify_all();
    Changed.wait(L, [&] { return Index < Gate; });
    Waiting = -1;
  }
  // Until the decode of Index waits at the gate: the frames before it are
  // queued by then.
  void AwaitWaiting(int32_t Index) {
    std::unique_lock<std::mutex> L(Mutex);
    Changed.wait(L, [&] { return Waiting == Index; });
  }
};

// A source that tells its frames as a file decoder does: each frame's end a
// 30th of a second after its start, whatever the rate, no frame marked last,
// and no frame past the last; its decodes pass a gate when it has one.
class TGuessingFrameSource : public TFakeFrameSource {
public:
  TGuessingFrameSource(double FPS, std::shared_ptr<TDecodeGate> AGate, int32_t Frames = 100)
      : TFakeFrameSource(8, 6, FPS, Frames), Gate(std::move(AGate)) {}
  std::shared_ptr<TDecodeGate> Gate;
  bool DecodeFrame(int32_t Index) override {
    if (Gate) Gate->Pass(Index);
    return TFakeFrameSource::DecodeFrame(Index);
  }
  bool Decode(TFrameInfo& Info) override {
    if (CurrentIndex >= Params.FrameCount) return false;
    const bool Ok = TFakeFrameSource::Decode(Info);
    Info.EndTime = Info.StartTime + 1000.0 / 30;
    Info.IsLast = false;
    return Ok;
  }
};

// A guessed end tells nothing of the clip's end: above 30 fps the frame
// before the last "ends" at the clip's end, and taking that for the last
// frame lost the clip's final picture.
TEST(VideoFrameExtractor, AClipOfGuessedEndsShowsItsLastFrameAtItsEnd) {
  for (double FPS : {25.0, 30.0, 50.0, 60.0, 120.0}) {
    const int32_t Frames = int32_t(FPS) * 2;  // 2000 ms
    TExtractorFixture F(new TGuessingFrameSource(FPS, nullptr, Frames));
    for (double T = 0; T <= 2000; T += 500 / FPS) {
      F.E->SetPlayTime(T);
      ASSERT_TRUE(F.E->WaitPlayReady()) << FPS << " fps at " << T;
    }
    F.E->SetPlayTime(2000);
    ASSERT_TRUE(F.E->WaitPlayReady()) << FPS;
    ASSERT_NE(F.E->GetFrame(0), nullptr);
    EXPECT_NEAR(F.E->GetFrame(0)->Info.StartTime, (Frames - 1) * 1000 / FPS, 1e-6) << FPS << " fps";
    EXPECT_TRUE(F.E->EndReached) << FPS;
  }
}

// A frame's told end is a guess until the next frame arrives: a frame of a
// 50 fps clip would pass as ready for the next one's time (its guessed end
// lies past it) while that one is still being decoded, and the consumer
// (an interlaced encode's field) would show the picture before.
TEST(VideoFrameExtractor, AFrameWhoseNextIsNotDecodedIsReadyOnlyForItsOwnTime) {
  auto Gate = std::make_shared<TDecodeGate>();
  Gate->Raise(4);
  TExtractorFixture F(new TGuessingFrameSource(50, Gate));
  // Opened before the clip is closed, whatever the outcome: no decode
  // outlives the test.
  struct TOpenAtEnd {
    TDecodeGate& G;
    ~TOpenAtEnd() { G.Raise(INT32_MAX); }
  } OpenAtEnd{*Gate};
  // Frames 0 to 3 (20 ms each, told 33.3) are decoded; frame 4 waits at
  // the gate.
  F.E->SetPlayTime(0);
  ASSERT_TRUE(F.E->WaitPlayReady());
  F.E->SetPlayTime(50);
  Gate->AwaitWaiting(4);
  // Frame 4's time (80..100 ms): the window is left with frame 3 (60..80,
  // told 60..93.3), which is not ready for it, however far it says it goes.
  F.E->SetPlayTime(90);
  EXPECT_FALSE(F.E->IsPlayReady());
  EXPECT_DOUBLE_EQ(F.E->GetFrame(0)->Info.StartTime, 60);
  Gate->Raise(INT32_MAX);
  ASSERT_TRUE(F.E->WaitPlayReady());
  EXPECT_DOUBLE_EQ(F.E->GetFrame(0)->Info.StartTime, 80);
  // The last frame is ready up to its told end and beyond: no frame follows.
  F.E->SetPlayTime(1990);
  ASSERT_TRUE(F.E->WaitPlayReady());
  EXPECT_DOUBLE_EQ(F.E->GetFrame(0)->Info.StartTime, 1980);
}

TEST(VideoFrameExtractor, AnEndFoundByAFailedDecodeLeavesTheClipReady) {
  // Frames 0 to 2 decode, 3 fails: the clip ends on frame 2 without a frame
  // marked last. Whether the consumer took the frames before or after the
  // failure, it is ready once the end is known.
  for (int I = 0; I < 40; ++I) {
    TExtractorFixture F(0, {3});
    F.E->SetPlayTime(100);
    ASSERT_TRUE(F.E->WaitPlayReady()) << I;
    ASSERT_NE(F.E->GetFrame(0), nullptr);
    EXPECT_EQ(F.E->GetFrame(0)->Info.StartTime, 80);
  }
}

TEST(VideoFrameExtractor, CloseWhileDecodingFreesEverything) {
  auto Factory = MakeRef<TVideoFrameFactory>();
  for (int I = 0; I < 4; ++I) {
    TVideoFrameExtractor* E = Factory->Open(new TFakeFrameSource(8, 6, 25, 100), I * 500);
    E->SetPlayTime(I * 500);
    E->Close();
  }
  // The factory collects the rest when it goes; the leak check counts.
}

// Frames that count themselves, made by a factory that notes how many were
// still alive when it had gone: frames may point back at their factory.
std::atomic<int> LifetimeLiveFrames{0};

class TLifetimeCountedFrame : public TVideoFrame {
public:
  explicit TLifetimeCountedFrame(TVideoSource* Source) : TVideoFrame(Source) { ++LifetimeLiveFrames; }

protected:
  void Dispose() override {
    --LifetimeLiveFrames;
    TVideoFrame::Dispose();
  }
};

class TLifetimeCountingFactory : public TVideoFrameFactory {
public:
  explicit TLifetimeCountingFactory(std::atomic<int>* AFramesLeft) : FFramesLeft(AFramesLeft) {}
  TVideoFrame* AllocVideoFrame(TVideoSource* Source) override { return new TLifetimeCountedFrame(Source); }

protected:
  void Dispose() override {
    TVideoFrameFactory::Dispose();
    FFramesLeft->store(LifetimeLiveFrames.load());
  }

private:
  std::atomic<int>* FFramesLeft;
};

TEST(VideoFrameFactoryLifetime, AFactoryGoingFirstLeavesOpenClipsToTheirCreators) {
  // The clips' creators outlive the factory (as a slide loader left running
  // does): the factory stops the clips and frees their frames, and each
  // creator still closes its own clip afterwards.
  for (int Round = 0; Round < 20; ++Round) {
    std::atomic<int> FramesLeft{-1};
    auto* Factory = new TLifetimeCountingFactory(&FramesLeft);
    std::vector<TVideoFrameExtractor*> Clips;
    for (int I = 0; I < 6; ++I) Clips.push_back(Factory->Open(new TFakeFrameSource(8, 6, 25, 100), I * 300));
    Clips[0]->Close();  // one handed over already, the others still open
    Factory->Free();
    EXPECT_EQ(FramesLeft.load(), 0);
    for (size_t I = 1; I < Clips.size(); ++I) {
      TVideoFrameExtractor* E = Clips[I];
      EXPECT_TRUE(E->GetAborted());
      EXPECT_EQ(E->Factory, nullptr);
      E->SetPlayTime(100);
      EXPECT_EQ(E->GetFrame(0), nullptr);
      EXPECT_FALSE(E->WaitPlayReady());  // returns: nothing decodes any more
      E->Close();
    }
  }
  // The leak check of every test sees the clips, their threads and sources go.
}

TEST(VideoFrameFactoryLifetime, ClosesRacingTheFactorysEndFreeEveryClipOnce) {
  // Creators close their clips on their own threads while the factory goes
  // and while the clips' activities end: each clip is freed exactly once,
  // by the factory or by its creator, never while its activity still runs.
  for (int Round = 0; Round < 40; ++Round) {
    std::atomic<int> FramesLeft{-1};
    auto* Factory = new TLifetimeCountingFactory(&FramesLeft);
    std::vector<TVideoFrameExtractor*> Clips;
    for (int I = 0; I < 4; ++I) Clips.push_back(Factory->Open(new TFakeFrameSource(8, 6, 25, 20), (I % 2) * 200));
    std::atomic<bool> Go{false};
    std::vector<std::thread> Closers;
    for (size_t I = 0; I < Clips.size(); ++I)
      Closers.emplace_back([&, I] {
        while (!Go.load()) std::this_thread::yield();
        if ((Round + int(I)) % 3 == 0) Sleep(1);
        Clips[I]->SetPlayTime(40.0 * double(I));
        Clips[I]->Close();
      });
    Go = true;
    if (Round % 2) Sleep(1);
    Factory->Free();
    for (auto& T : Closers) T.join();
    EXPECT_EQ(FramesLeft.load(), 0) << "round " << Round;
  }
}

}  // namespace
