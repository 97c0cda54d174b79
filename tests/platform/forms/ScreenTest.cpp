// The portable placement rules of the screen services over a fake screen.
#include <gtest/gtest.h>

#include <vector>

#include <algorithm>

#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/Screen.h"

namespace {

// A fake screen with a list of monitors stands in for the system, so the portable rules can be
// checked with fixed numbers. Tests add monitors with their bounds and work areas, then ask the
// base class to choose a monitor, centre or move a rectangle, or take a screen shot. The fake also
// counts refreshes and power save calls, which shows when the base class passes a request on.
// Screen shots need the global image allocator as well, which that test sets and restores.
class TFakeMonitor : public TScreenMonitor {
public:
  TRect Bounds, Work;
  TRect GetBoundsRect() const override { return Bounds; }
  TRect GetWorkAreaRect() const override { return Work; }
};

class TFakeScreen : public TScreen {
public:
  // Monitors are stored by value and GetMonitor hands out pointers into the vector. Adding another
  // may move them, so all are added before a pointer is used.
  std::vector<TFakeMonitor> Monitors;
  int32_t Blocks = 0, Unblocks = 0, Updates = 0;
  bool HasColour = false;
  void Add(const TRect& B, const TRect& W) {
    TFakeMonitor M;
    M.Bounds = B;
    M.Work = W;
    M.Index = int32_t(Monitors.size());
    Monitors.push_back(M);
  }
  int32_t GetVRate() override { return 60; }
  int32_t GetMonitorsCount() override { return int32_t(Monitors.size()); }
  TScreenMonitor* GetMonitor(int32_t I) override { return &Monitors[size_t(I)]; }
  void UpdateInfo() override { ++Updates; }
  TSize GetScreenSize() override { return {1920, 1080}; }
  // The colour is written either way; only the answer tells the caller whether it may be used.
  bool SampleColor(const TPoint&, TFColor& C) override {
    C = {1, 2, 3};
    return HasColour;
  }

protected:
  void DoBlockPowerSave(bool B) override { ++(B ? Blocks : Unblocks); }
};

}  // namespace

TEST(ScreenPlacement, SuperiorMonitorAndDesktop) {
  auto S = MakeRef<TFakeScreen>();
  EXPECT_EQ(S->FindSuperiorMonitor(Rect(0, 0, 10, 10)), nullptr);
  EXPECT_EQ(S->GetDesktopWindowRect(), NullRect);
  S->Add(Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040));
  S->Add(Rect(1920, 0, 3840, 1080), Rect(1920, 0, 3840, 1080));
  // Each monitor covers 100 by 100 of this rectangle, and the lower index wins the tie. In the
  // next check the split is 20 to 100 columns, so the second monitor wins.
  EXPECT_EQ(S->FindSuperiorMonitorIndex(Rect(1820, 0, 2020, 100)), 0);  // equal halves: the first
  EXPECT_EQ(S->FindSuperiorMonitorIndex(Rect(1900, 0, 2020, 100)), 1);
  EXPECT_EQ(S->FindSuperiorMonitorIndex(Rect(5, 5, 5, 10)), -1);
  EXPECT_EQ(S->FindSuperiorMonitorIndex(Rect(5000, 0, 5100, 10)), -1);
  // Where the index search answers -1, this variant falls back to the first monitor; it is null
  // only when there are no monitors.
  EXPECT_EQ(S->FindSuperiorMonitor(Rect(5000, 0, 5100, 10)), S->GetMonitor(0));
  EXPECT_EQ(S->GetDesktopWindowRect(), Rect(0, 0, 3840, 1080));
  // This is the size from GetScreenSize, not the work area of the first monitor, which ends at
  // 1040.
  EXPECT_EQ(S->GetWorkArea(), Rect(0, 0, 1920, 1080));
  // Half of 1920 - 801 is 559.5, rounded down to 559, and the right edge is 559 + 801 = 1360.
  // Vertically, (1080 - 600) / 2 gives 240.
  EXPECT_EQ(S->GetCenteredWindowPlacement(801, 600), Rect(559, 240, 1360, 840));
  // The last argument asks for UpdateInfo before the search, as the counter in the next line
  // shows.
  EXPECT_EQ(GetMonitorIndexByRect(S.Get(), Rect(3000, 10, 3100, 20), true), 1);
  EXPECT_EQ(S->Updates, 1);
  EXPECT_EQ(GetMonitorIndexByRect(S.Get(), Rect(0, 1050, 10, 1060), false), 0);  // below the work area: none
  EXPECT_EQ(GetMonitorIndexByPos(S.Get(), {1920, 5}), 1);
  EXPECT_EQ(GetMonitorIndexByPos(S.Get(), {100, 1050}), 0);
  EXPECT_EQ(GetMonitorIndexByRect(nullptr, Rect(0, 0, 1, 1), true), 0);
  // Headless the screen is nil and the placement answers its defaults.
  TRect R = Rect(-50, 10, 150, 110);
  EXPECT_FALSE(MoveRect2Monitor(nullptr, 0, R, false));
}

TEST(ScreenPlacement, MoveRectIntoAWorkArea) {
  auto S = MakeRef<TFakeScreen>();
  S->Add(Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040));
  TRect R = Rect(-50, 10, 150, 110);
  EXPECT_TRUE(MoveRect2Monitor(S.Get(), -1, R, false));  // out of range: the main work area
  EXPECT_EQ(R, Rect(0, 10, 200, 110));
  // The answer tells whether the rectangle changed; it already fits, so a second call does
  // nothing.
  EXPECT_FALSE(MoveRect2Monitor(S.Get(), -1, R, false));
  R = Rect(1800, 1000, 2000, 1100);
  EXPECT_TRUE(MoveRect2Monitor(S.Get(), 0, R, false));
  // The rectangle is shifted, not cut: 80 to the left and 60 up, with its 200 by 100 size kept.
  EXPECT_EQ(R, Rect(1720, 940, 1920, 1040));
  R = Rect(100, 100, 2100, 1200);  // larger than the area: left and top on the area's
  EXPECT_TRUE(MoveRect2Monitor(S.Get(), 0, R, false));
  EXPECT_EQ(R.TopLeft(), (TPoint{0, 0}));
}

TEST(ScreenPlacement, SleepBlockChangesOnlyOnChange) {
  auto S = MakeRef<TFakeScreen>();
  S->SetBlockPowerSave(true);
  S->SetBlockPowerSave(true);
  // The repeated request is swallowed by the base class, so the system call behind it is made once
  // per change.
  EXPECT_EQ(S->Blocks, 1);
  S->SetBlockPowerSave(false);
  EXPECT_EQ(S->Unblocks, 1);
  EXPECT_FALSE(S->BlockPowerSave);
  // Without windows the scale is 1 and the pixels per inch the default.
  EXPECT_EQ(S->GetPPI(), DEFAULTPPI);
}

TEST(ScreenPlacement, ScreenShotIsTheSampledColourAtLeastTwoPixelsWide) {
  auto S = MakeRef<TFakeScreen>();
  EXPECT_EQ(GetScreenShot(S.Get(), Rect(0, 0, 1, 1)), nullptr);  // nothing can be read
  EXPECT_EQ(GetScreenShot(nullptr, Rect(0, 0, 1, 1)), nullptr);
  const TAllocImageFromBitmapFunc Prev = ALLOCIMAGEFROMBITMAP;
  // The image is built through this global function, so it must be set before a shot can succeed.
  ALLOCIMAGEFROMBITMAP = &AllocImageWrapper;
  S->HasColour = true;
  // The first rectangle is 1 by 1 and grows to 2 by 2; the second is large enough and stays 7 by
  // 3.
  for (const TRect& R : {Rect(5, 5, 6, 6), Rect(0, 0, 7, 3)}) {
    auto Shot = TRef<TImage>::Adopt(GetScreenShot(S.Get(), R));
    ASSERT_NE(Shot.Get(), nullptr);
    EXPECT_EQ(Shot->Width(), std::max(RectWidth(R), 2));
    EXPECT_EQ(Shot->Height(), std::max(RectHeight(R), 2));
    auto* B = dynamic_cast<TSysBitmap*>(Shot->GetOriginalBitmap());
    ASSERT_NE(B, nullptr);
    // The last pixel of the last row shows that the fill reaches the far corner, the widened part
    // included.
    EXPECT_EQ(B->Pixels24(B->Height - 1)[B->Width - 1], (TFColor{1, 2, 3}));
  }
  ALLOCIMAGEFROMBITMAP = Prev;
}
