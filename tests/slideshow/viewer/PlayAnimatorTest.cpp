// The play animator on a test clock without a window: frame intervals from
// refresh rates, the loop's clock with its resynchronisation after a slow
// frame, the timer mode's frames, and jumps of the time.
#include "slideshow/viewer/PlayAnimator.h"

#include <gtest/gtest.h>

#include <vector>

#include "../../base/FakeApplication.h"

namespace {

struct TAnimatorTestClock {
  double Now = 1000;
  double Read() { return Now; }
};

}  // namespace

TEST(PlayAnimator, FrameIntervalsFollowTheRefreshRate) {
  struct Case {
    int32_t Rate, Interval;
  };
  const Case Cases[] = {{0, 15}, {50, 15}, {60, 15}, {61, 15}, {75, 12}, {120, 7}, {144, 5}, {500, 1}, {1000, 1}};
  for (const Case& C : Cases) EXPECT_EQ(AnimatorFrameInterval(C.Rate), C.Interval) << C.Rate << " Hz";
}

TEST(PlayAnimator, TheLoopResynchronisesAfterASlowFrameInsteadOfJumping) {
  auto* FakeApp = new TFakeApp;
  TAnimatorTestClock Clock;
  auto* A = new TPlayAnimator(nullptr, [&] { return Clock.Read(); });
  EXPECT_TRUE(A->GetPaused());
  EXPECT_EQ(A->GetFrameInterval(), 15);  // no screen here: 15 ms
  // Frames take 10 ms, the fourth 60 ms; the seventh pauses.
  std::vector<double> Times;
  A->OnTimeDraw = [&](double T, bool Paused) {
    EXPECT_FALSE(Paused);
    Times.push_back(T);
    Clock.Now += Times.size() == 4 ? 60 : 10;
    if (Times.size() == 7) A->SetPaused(true);
  };
  int PauseChanges = 0;
  A->OnPauseChange = [&](TPlayAnimator*) { ++PauseChanges; };
  A->SetPaused(false);
  EXPECT_TRUE(A->GetRunning());
  EXPECT_TRUE(Times.empty());  // the loop starts on a later pass
  FakeApp->Deliver();
  EXPECT_FALSE(A->GetRunning());
  // The slow frame's time is drawn again, then the time moves on from it.
  EXPECT_EQ(Times, (std::vector<double>{0, 10, 20, 30, 30, 40, 50}));
  EXPECT_EQ(PauseChanges, 2);
  // Resuming goes on from the time reached, however long the pause.
  Times.clear();
  Clock.Now += 5000;
  A->OnTimeDraw = [&](double T, bool) {
    Times.push_back(T);
    Clock.Now += 10;
    if (Times.size() == 3) A->SetPaused(true);
  };
  A->SetPaused(false);
  FakeApp->Deliver();
  EXPECT_EQ(Times, (std::vector<double>{50, 60, 70}));
  // Pausing before the scheduled run starts ends it at once.
  Times.clear();
  A->SetPaused(false);
  A->SetPaused(true);
  FakeApp->Deliver();
  EXPECT_TRUE(Times.empty());
  EXPECT_FALSE(A->GetRunning());
  A->Free();
  FakeApp->Free();
}

TEST(PlayAnimator, TimerModeFramesAndTimeJumps) {
  auto* FakeApp = new TFakeApp;
  TAnimatorTestClock Clock;
  DefTimerMode = true;
  auto* A = new TPlayAnimator(nullptr, [&] { return Clock.Read(); });
  DefTimerMode = false;
  ASSERT_TRUE(A->GetTimerMode());
  std::vector<double> Times;
  A->OnTimeDraw = [&](double T, bool) { Times.push_back(T); };
  A->SetPaused(false);
  EXPECT_TRUE(A->GetRunning());
  A->DoTimerCallback(nullptr);
  Clock.Now += 40;
  A->DoTimerCallback(nullptr);
  EXPECT_EQ(Times, (std::vector<double>{1000, 1040}));
  // A jump holds the new time for one frame, then the clock is read again.
  int SetTimes = 0;
  A->OnSetTime = [&](TPlayAnimator*) { ++SetTimes; };
  A->SetTime(200);
  EXPECT_EQ(A->GetTime(), 200);
  Times.clear();
  A->DoTimerCallback(nullptr);
  EXPECT_EQ(Times, (std::vector<double>{200}));
  // Negative times are 0; the same time again changes nothing.
  A->SetTime(-5);
  EXPECT_EQ(A->GetTime(), 0);
  A->SetTime(0);
  EXPECT_EQ(SetTimes, 2);
  // A tick after pausing stops the timer and draws nothing.
  A->SetPaused(true);
  Times.clear();
  A->DoTimerCallback(nullptr);
  EXPECT_TRUE(Times.empty());
  EXPECT_FALSE(A->GetRunning());
  A->Free();
  FakeApp->Deliver();
  FinalizeTimers();  // the timers' thread posts to this application
  FakeApp->Free();
}
