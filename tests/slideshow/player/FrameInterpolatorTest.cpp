#include <gtest/gtest.h>

#include <vector>

#include "base/RefObject.h"
#include "slideshow/player/FrameInterpolator.h"

namespace {

// Feeds readings 0, Step, 2 Step, ... (Count of them) and answers the last
// result.
double FeedEvenSteps(TFrameInterpolator* F, double Step, int Count, double Start = 0) {
  double R = 0;
  for (int I = 0; I < Count; ++I) R = F->Pulse(Start + Step * I);
  return R;
}

}  // namespace

TEST(FrameInterpolator, EvenStepsPassUnchangedThroughEveryPhase) {
  auto F = MakeRef<TFrameInterpolator>();
  for (int I = 0; I < 200; ++I) ASSERT_DOUBLE_EQ(F->Pulse(40.0 * I), 40.0 * I) << "reading " << I;
  EXPECT_TRUE(F->IsWorking());
}

TEST(FrameInterpolator, WarmUpAndFillingPassReadingsUnchanged) {
  auto F = MakeRef<TFrameInterpolator>();
  // 16 readings of warm-up and 32 sampled ones come back as they are, even
  // uneven ones.
  const std::vector<double> Odd = {0, 17, 90, 91, 140};
  for (int I = 0; I < 48; ++I) {
    const double M = I * 40 + Odd[size_t(I) % Odd.size()];
    ASSERT_DOUBLE_EQ(F->Pulse(M), M) << "reading " << I;
    ASSERT_FALSE(F->IsWorking());
  }
  // The 49th is smoothed.
  EXPECT_NE(F->Pulse(48 * 40 + 300), 48 * 40 + 300);
}

TEST(FrameInterpolator, AJumpOf100MsMovesTheResult51Point5625Ms) {
  auto F = MakeRef<TFrameInterpolator>();
  const double Last = FeedEvenSteps(F.Get(), 40, 60);
  // Average step (32 x 40 - 40 + 100) / 32 = 41.875, then one sixth of the
  // remaining 58.125.
  EXPECT_DOUBLE_EQ(F->Pulse(Last + 100) - Last, 51.5625);
}

TEST(FrameInterpolator, PausingPassesReadingsAndResumesAfterOneAnchor) {
  auto F = MakeRef<TFrameInterpolator>();
  double Last = FeedEvenSteps(F.Get(), 40, 60);
  F->SetPaused(true);
  EXPECT_DOUBLE_EQ(F->Pulse(Last + 500), Last + 500);  // no step taken
  EXPECT_DOUBLE_EQ(F->Pulse(Last + 777), Last + 777);
  F->SetPaused(false);
  // The first reading after resuming still anchors unchanged...
  EXPECT_DOUBLE_EQ(F->Pulse(Last + 1000), Last + 1000);
  EXPECT_FALSE(F->GetPaused());
  // ...the next is sampled again: the ring still holds 40 ms steps, so a
  // 40 ms step passes exactly and a 100 ms one is smoothed.
  EXPECT_DOUBLE_EQ(F->Pulse(Last + 1040), Last + 1040);
  EXPECT_DOUBLE_EQ(F->Pulse(Last + 1140), Last + 1040 + 51.5625);
}

TEST(FrameInterpolator, PausedDuringWarmUpDoesNotCountDown) {
  auto F = MakeRef<TFrameInterpolator>();
  F->SetPaused(true);
  for (int I = 0; I < 100; ++I) F->Pulse(I * 40);
  F->SetPaused(false);
  F->Pulse(0);  // anchors and resumes
  // Still the whole warm-up and filling ahead: 48 readings unchanged.
  for (int I = 1; I <= 47; ++I) ASSERT_DOUBLE_EQ(F->Pulse(I * 13.0 + (I % 3) * 7), I * 13.0 + (I % 3) * 7);
  EXPECT_FALSE(F->IsWorking());
}

TEST(FrameInterpolator, ResumingARunningSmootherChangesNothing) {
  auto F = MakeRef<TFrameInterpolator>();
  const double Last = FeedEvenSteps(F.Get(), 40, 60);
  F->SetPaused(false);
  EXPECT_DOUBLE_EQ(F->Pulse(Last + 100) - Last, 51.5625);
}
