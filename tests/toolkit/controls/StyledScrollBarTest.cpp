// The styled scroll bar: sizes and icon sizes per scale, the thumb layout
// (halves to even), hit parts, stepping and its repetition on the toolkit
// clock, thumb drags and what is painted.
#include "graphics/images/BitmapStore.h"
#include "toolkit/controls/StyledScrollBar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ControlsTestSupport.h"
#include "toolkit/controls/StyledThumb.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/ToolkitClock.h"

namespace {

uint32_t GScrollClockNow = 0;
uint32_t ScrollTestClock() { return GScrollClockNow; }

struct StyledScrollBarFixture : testing::Test, controlstest::TControlsFixture {
  void SetUp() override {
    GScrollClockNow = 100000;
    TOOLKITCLOCK = &ScrollTestClock;
  }
  void TearDown() override {
    TOOLKITCLOCK = nullptr;
    Close();
  }
  TStyledScrollBar* NewBar(TSide Side, const char16_t* Name = u"sb") {
    auto* B = dynamic_cast<TStyledScrollBar*>(ALLOCFRAMESCROLLBAR(Root->AddFrame(), Side, Name));
    EXPECT_NE(B, nullptr);
    return B;
  }
  // Pulses until the clock reaches T, one millisecond at a time; the Pos
  // after each pulse where it changed.
  std::vector<std::pair<uint32_t, float>> PulseUntil(TStyledScrollBar* B, uint32_t T) {
    std::vector<std::pair<uint32_t, float>> Steps;
    while (GScrollClockNow < T) {
      ++GScrollClockNow;
      const float Before = B->Pos;
      Device->PerformAnimate();
      if (B->Pos != Before) Steps.push_back({GScrollClockNow, B->Pos});
    }
    return Steps;
  }
};

TEST_F(StyledScrollBarFixture, TheAllocatorsGiveStyledBarsOfArrowThickness) {
  struct Case {
    double Scale;
    int32_t Arrow, Icon;
  } Cases[] = {{1.0, 16, 8},     {2.0, 32, 16},   {1.25, 20, 10},  {1.5, 24, 12},
               {1.125, 18, 10},  // 9 has the wrong parity
               {1.1875, 19, 11}, // 9.5 to the even 10, then odd like 19
               {1.3125, 21, 11}};
  for (const Case& C : Cases) {
    Open(C.Scale);
    TFrameScrollBar* H = AllocFrameHScrollBar(Root->AddFrame(), u"h");
    TFrameScrollBar* V = AllocFrameVScrollBar(Root->AddFrame(), u"v");
    EXPECT_EQ(H->GetName(), u"h");
    EXPECT_EQ(V->Side, sRight);
    H->SetSize(300, 100);
    V->SetSize(100, 300);
    EXPECT_EQ(H->Height, C.Arrow) << C.Scale;
    EXPECT_EQ(H->Width, 300);
    EXPECT_EQ(V->Width, C.Arrow) << C.Scale;
    auto* S = static_cast<TStyledScrollBar*>(H)->Style;
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S, static_cast<TStyledScrollBar*>(V)->Style);
    EXPECT_EQ(S->IconSize(), C.Icon) << C.Scale;
    TImage* I = S->GetIcon(0, is_Disabled);
    ASSERT_NE(I, nullptr);
    // The arrow keeps its proportions inside the square it is fitted to.
    EXPECT_EQ(std::max(I->Width(), I->Height()), C.Icon);
    EXPECT_FALSE(H->AcceptWheel);
    EXPECT_FALSE(static_cast<TStyledScrollBar*>(H)->Thumb->AcceptWheel);
    Close();
  }
}

TEST_F(StyledScrollBarFixture, ThumbLayoutRoundsHalvesToEvenAndKeepsAnArrowsLength) {
  Open(1.0);
  TStyledScrollBar* B = NewBar(sBottom);
  B->SetSize(132, 16);  // track of 100
  struct Case {
    float Page, Pos;
    int32_t Len, Off;
  } Cases[] = {
      {0.375f, 0, 38, 16},     // 37.5 -> 38
      {0.625f, 0, 62, 16},     // 62.5 -> 62
      {0.625f, 0.25f, 62, 26}, // 9.5 -> 10
      {0.625f, 0.75f, 62, 44}, // 28.5 -> 28
      {1, 0.5f, 100, 16},      {0, 0, 16, 16}, {0, 1, 16, 100}, {0.1f, 1, 16, 100},
  };
  for (const Case& C : Cases) {
    B->SetParams(C.Pos, C.Page, false);
    EXPECT_EQ(B->Thumb->Width, C.Len) << C.Page << " " << C.Pos;
    EXPECT_EQ(B->Thumb->Height, 16);
    EXPECT_EQ(B->Thumb->GetOrigin(), (TPoint{C.Off, 0})) << C.Page << " " << C.Pos;
  }
  // Vertical the same way down.
  TStyledScrollBar* V = NewBar(sRight, u"v");
  V->SetSize(40, 132);
  V->SetParams(0.75f, 0.625f, false);
  EXPECT_EQ(V->Width, 16);
  EXPECT_EQ(V->Thumb->Height, 62);
  EXPECT_EQ(V->Thumb->GetOrigin(), (TPoint{0, 44}));
}

TEST_F(StyledScrollBarFixture, ParametersClampAndNotifyOncePerChange) {
  Open(1.0);
  TStyledScrollBar* B = NewBar(sBottom);
  B->SetSize(132, 16);
  Log->Watch(B, {CTRL_EVENT_CHANGE});
  B->SetParams(1.5f, -0.2f, true);
  EXPECT_EQ(B->Pos, 1.0f);
  EXPECT_EQ(B->PageSize, 0.0f);
  B->SetParams(1.5f, -0.2f, true);
  EXPECT_EQ(Log->Take().size(), 1u);
  EXPECT_EQ(B->Thumb->GetOrigin().X, 132 - 32);
}

TEST_F(StyledScrollBarFixture, PartsHitArrowsFirstAndLeaveTheThumbToItself) {
  Open(1.0);
  TStyledScrollBar* B = NewBar(sBottom);
  B->SetSize(132, 16);
  B->SetParams(0.5f, 0.25f, false);  // thumb 25 long at 16 + 38 = 54..79
  ASSERT_EQ(B->Thumb->GetBounds(), Rect(54, 0, 79, 16));
  EXPECT_EQ(B->GetPartRect(3), Rect(8, 0, 62, 16));
  EXPECT_EQ(B->GetPartRect(4), Rect(71, 0, 124, 16));
  const std::pair<int32_t, int32_t> Cases[] = {{0, 1},  {15, 1}, {16, 3}, {53, 3},  {66, 0},
                                               {80, 4}, {116, 2}, {131, 2}, {132, 0}, {-1, 0}};
  for (auto [X, Part] : Cases) EXPECT_EQ(B->HitTest(X, 8), Part) << X;
}

TEST_F(StyledScrollBarFixture, AHeldArrowStepsAtOnceThenAfter450MsThenEvery51Ms) {
  Open(1.0);
  TStyledScrollBar* B = NewBar(sBottom);
  B->SetOrigin(10, 10);
  B->SetSize(132, 16);
  B->SetParams(0, 0.25f, false);
  Log->Watch(B, {CTRL_EVENT_CHANGE});
  const TShiftState L{ssLeft};
  const uint32_t T0 = GScrollClockNow;
  Mouse(mMove, 135, 18);  // the second arrow
  Mouse(mDown, 135, 18, 1, L);
  EXPECT_FLOAT_EQ(B->Pos, 0.01f);
  EXPECT_EQ(B->HitPart, 2);
  auto Steps = PulseUntil(B, T0 + 560);
  ASSERT_EQ(Steps.size(), 3u);
  EXPECT_EQ(Steps[0].first, T0 + 451);
  EXPECT_EQ(Steps[1].first, T0 + 502);
  EXPECT_EQ(Steps[2].first, T0 + 553);
  EXPECT_FLOAT_EQ(B->Pos, 0.04f);
  // Off the arrow (still held) the stepping pauses; back on, it resumes
  // with a step at once.
  Mouse(mMove, 100, 18, 0, L);
  EXPECT_EQ(B->HitPart, 0);
  EXPECT_TRUE(PulseUntil(B, T0 + 800).empty());
  Mouse(mMove, 136, 18, 0, L);
  EXPECT_FLOAT_EQ(B->Pos, 0.05f);
  // The repetition counts from its last step, long past: the next pulse
  // steps, then every 51 ms again.
  Steps = PulseUntil(B, T0 + 900);
  ASSERT_EQ(Steps.size(), 2u);
  EXPECT_EQ(Steps[0].first, T0 + 801);
  EXPECT_EQ(Steps[1].first, T0 + 852);
  // The release stops it for good.
  Mouse(mUp, 136, 18, 1);
  EXPECT_EQ(B->HitPart, 0);
  EXPECT_TRUE(PulseUntil(B, T0 + 1500).empty());
  EXPECT_EQ(Log->Take().size(), 7u);
  // At 0 the first arrow still steps, without an event.
  B->SetParams(0, 0.25f, false);
  Mouse(mMove, 12, 18);
  Mouse(mDown, 12, 18, 1, L);
  EXPECT_EQ(B->HitPart, 1);
  Mouse(mUp, 12, 18, 1);
  EXPECT_TRUE(Log->Take().empty());
}

TEST_F(StyledScrollBarFixture, APagePressPagesUntilTheThumbReachesTheMouse) {
  Open(1.0);
  TStyledScrollBar* B = NewBar(sBottom);
  B->SetSize(132, 16);
  B->SetParams(0, 0.25f, false);  // thumb 25 long, track of 75
  const TShiftState L{ssLeft};
  Mouse(mMove, 110, 8);
  Mouse(mDown, 110, 8, 1, L);
  EXPECT_FLOAT_EQ(B->Pos, 0.1f);
  PulseUntil(B, GScrollClockNow + 3000);
  // The thumb covers x = 110 now and the paging stopped.
  const TRect T = B->Thumb->GetBounds();
  EXPECT_TRUE(T.Left <= 110 && 110 < T.Right) << T.Left << " " << T.Right;
  EXPECT_EQ(B->HitPart, 0);
  const float Stopped = B->Pos;
  PulseUntil(B, GScrollClockNow + 500);
  EXPECT_EQ(B->Pos, Stopped);
  Mouse(mUp, 110, 8, 1);
}

TEST_F(StyledScrollBarFixture, DraggingTheThumbFarOutsideKeepsTheCaptureAndEndsAtOne) {
  Open(1.0);
  TStyledScrollBar* B = NewBar(sBottom);
  B->SetOrigin(10, 10);
  B->SetSize(132, 16);
  B->SetParams(0, 0.25f, false);
  Log->Watch(B, {CTRL_EVENT_CHANGE});
  const TShiftState L{ssLeft};
  Mouse(mMove, 30, 18);  // on the thumb (26..51 in the root)
  Mouse(mDown, 30, 18, 1, L);
  EXPECT_TRUE(B->Thumb->IsPressed());
  std::vector<float> Seen;
  for (int32_t X = 31; X <= 60; ++X) {
    Mouse(mMove, X, 18, 0, L);
    Seen.push_back(B->Pos);
  }
  // One event per change of Pos.
  std::vector<float> Changes;
  for (size_t I = 0; I < Seen.size(); ++I)
    if (Changes.empty() ? Seen[I] != 0 : Seen[I] != Changes.back()) Changes.push_back(Seen[I]);
  EXPECT_EQ(Log->Take().size(), Changes.size());
  EXPECT_FLOAT_EQ(B->Pos, 30.0f / 75.0f);
  Mouse(mMove, 2000, 900, 0, L);  // far outside the window
  EXPECT_EQ(B->Pos, 1.0f);
  EXPECT_EQ(B->Thumb->GetOrigin(), (TPoint{132 - 16 - 25, 0}));
  Mouse(mMove, -500, 18, 0, L);
  EXPECT_EQ(B->Pos, 0.0f);
  Mouse(mMove, 2000, 18, 0, L);
  Mouse(mUp, 2000, 18, 1);
  EXPECT_EQ(B->Pos, 1.0f);
  EXPECT_FALSE(B->Thumb->IsPressed());
  EXPECT_EQ(Log->Take().size(), 3u);
}

TEST_F(StyledScrollBarFixture, ArrowsPaintTheirViewsAndIconsAtHalfStrengthUnlessHovered) {
  Open(1.0);
  TStyledScrollBar* B = NewBar(sBottom);
  B->SetOrigin(10, 10);
  B->SetSize(132, 16);
  B->SetParams(0.5f, 0.25f, false);
  auto Icons = [&] {
    controlstest::TLimitSurface S;
    Paint(S);
    std::vector<controlstest::TLimitOp> L;
    for (auto& Op : S.Calls)
      if (Op.Kind == "image" && (Op.Object == B->Style->GetIcon(0, is_Disabled) ||
                                 Op.Object == B->Style->GetIcon(2, is_Disabled) ||
                                 Op.Object == B->Style->GetIcon(0, is_Normal) ||
                                 Op.Object == B->Style->GetIcon(2, is_Normal)))
        L.push_back(Op);
    return L;
  };
  auto I = Icons();
  ASSERT_EQ(I.size(), 2u);
  EXPECT_EQ(I[0].Object, B->Style->GetIcon(0, is_Disabled));
  EXPECT_EQ(I[1].Object, B->Style->GetIcon(2, is_Disabled));
  // Centred in the 16 x 16 arrow, moved one pixel outward.
  TImage* Icon = B->Style->GetIcon(0, is_Disabled);
  const int32_t CX = (16 - Icon->Width()) / 2, CY = (16 - Icon->Height()) / 2;
  EXPECT_EQ(I[0].At, (TPoint{10 + CX - 1, 10 + CY}));
  EXPECT_EQ(I[1].At, (TPoint{10 + 116 + CX + 1, 10 + CY}));
  Mouse(mMove, 14, 18);
  EXPECT_TRUE(B->Hot);
  I = Icons();
  EXPECT_EQ(I[0].Object, B->Style->GetIcon(0, is_Normal));
  // Pressed: one pixel right and down.
  Mouse(mDown, 14, 18, 1, TShiftState{ssLeft});
  I = Icons();
  EXPECT_EQ(I[0].At, (TPoint{10 + CX - 1 + 1, 10 + CY + 1}));
  Mouse(mUp, 14, 18, 1);
  Mouse(mMove, 300, 200);
  EXPECT_FALSE(B->Hot);
  // Disabled: no press, no hot.
  B->SetEnabled(false);
  Mouse(mMove, 14, 18);
  EXPECT_FALSE(B->Hot);
  Mouse(mDown, 14, 18, 1, TShiftState{ssLeft});
  EXPECT_EQ(B->HitPart, 0);
  Mouse(mUp, 14, 18, 1);
}

}  // namespace
