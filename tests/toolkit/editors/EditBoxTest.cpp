// The edit box on a recording device: its layout for each button mode, the
// sizes that follow the font, the part pictures and their keys, the
// disabled look, clicks on the parts and the repeat of a held button on a
// fake clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/RepeatHelper.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/services/InputField.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/toolbars/FrameToolComment.h"
#include "toolkit/toolbars/ToolBarEditors.h"
#include "toolkit/toolbars/ToolBarHelper.h"
#include "toolkit/toolbars/ToolBarItems.h"

namespace {

using toolkittest::TControlBench;

uint32_t GEditBoxClockNow = 0;
uint32_t EditBoxTestClock() { return GEditBoxClockNow; }

struct EditLayoutCase {
  const char* Name;
  int32_t W, H, Mode;
  TRect Content, Part1, Part2;
  int32_t Count;
};

class EditBoxLayout : public ::testing::TestWithParam<EditLayoutCase> {};

TEST_P(EditBoxLayout, PlacesTextAndButtons) {
  const EditLayoutCase& C = GetParam();
  TEditThemeInfo I;
  GetEditThemeInfo(I, C.W, C.H, C.Mode);
  EXPECT_EQ(I.Count, C.Count);
  EXPECT_EQ(I.Parts[0].Rect, (TRect{0, 0, C.W, C.H}));
  EXPECT_EQ(I.ContentRect, C.Content);
  if (C.Count > 1) {
    EXPECT_EQ(I.Parts[1].Rect, C.Part1);
  }
  if (C.Count > 2) {
    EXPECT_EQ(I.Parts[2].Rect, C.Part2);
  }
  for (int32_t P = 0; P < 3; ++P) {
    EXPECT_EQ(I.Parts[P].Times[0], 30u);
    EXPECT_EQ(I.Parts[P].Times[1], 50u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, EditBoxLayout,
    ::testing::Values(
        EditLayoutCase{"Plain", 100, 24, 0, {5, 4, 95, 20}, {}, {}, 1},
        // Spin buttons of a 24-high box: from W - 20 to W - 2, the lower half part 1.
        EditLayoutCase{"Spin", 100, 24, 2, {5, 4, 77, 20}, {80, 12, 98, 22}, {80, 2, 98, 12}, 3},
        EditLayoutCase{"DropDown", 100, 24, 1, {5, 4, 77, 20}, {80, 2, 98, 22}, {}, 2},
        EditLayoutCase{"OddSpin", 60, 23, 2, {5, 4, 38, 19}, {41, 12, 58, 21}, {41, 2, 58, 11}, 3},
        EditLayoutCase{"NarrowButtonsStayInside", 10, 24, 1, {5, 4, -13, 20}, {2, 2, 8, 22}, {}, 2},
        EditLayoutCase{"ModeThreeIsPlain", 100, 24, 3, {5, 4, 95, 20}, {}, {}, 1},
        EditLayoutCase{"NegativeModeIsPlain", 100, 24, -1, {5, 4, 95, 20}, {}, {}, 1}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST(EditBoxSizes, TheContentIsExactlyTheAskedSize) {
  for (int32_t Mode : {0, 1, 2})
    for (int32_t H : {11, 14, 20}) {
      const TSize S = GetEditBoxSize(80, H, Mode);
      TEditThemeInfo I;
      GetEditThemeInfo(I, S.cx, S.cy, Mode);
      EXPECT_EQ(I.ContentRect.Right - I.ContentRect.Left, 80) << Mode << " " << H;
      EXPECT_EQ(I.ContentRect.Bottom - I.ContentRect.Top, H) << Mode << " " << H;
      EXPECT_EQ(S.cy, H + 8);
    }
  EXPECT_EQ(EditPartKey(18, 10, 256, true, false), u"DefEditTh:18,10,256,TF");
}

class EditBoxFixture : public ::testing::Test {
protected:
  void SetUp() override {
    GEditBoxClockNow = 100000;
    TOOLKITCLOCK = &EditBoxTestClock;
    Box = AllocFrameEdit(Bench.Root->AddFrame(), u"");
    Box->SetName(u"box");
    Box->SetBoundsRect({20, 20, 120, 44});
    Bench.Log->Watch(Box, {CTRL_EVENT_CHANGE, CTRL_EVENT_CLICK});
  }
  void TearDown() override { TOOLKITCLOCK = nullptr; }
  // Pulses until the clock reaches T, one millisecond at a time; the times
  // at which the box clicked.
  std::vector<uint32_t> PulseUntil(uint32_t T) {
    std::vector<uint32_t> Clicks;
    while (GEditBoxClockNow < T) {
      ++GEditBoxClockNow;
      Bench.Device->PerformAnimate();
      for (const std::string& L : Bench.Log->Take())
        if (L == "box:13") Clicks.push_back(GEditBoxClockNow - 100000);
    }
    return Clicks;
  }
  TControlBench Bench;
  TFrameEdit* Box = nullptr;
};

TEST_F(EditBoxFixture, HeightFollowsTheFontAndTheInnerEditFillsTheContent) {
  // The bench's font: line height 9 plus descent 2.
  EXPECT_EQ(Box->Height, 11 + 8);
  EXPECT_EQ(Box->Edit->GetBounds(), (TRect{5, 4, 95, 15}));
  TFontParams Big = Box->Font;
  Big.Size = 20;
  Bench.Device->FontScale = 2;  // the bench measures 18 + 4 now
  Box->SetFont(Big);
  EXPECT_EQ(Box->Height, 22 + 8);
  Box->SetAutoHeight(false);
  Box->SetSize(100, 40);
  EXPECT_EQ(Box->Height, 40);
  Box->SetBtnMode(2);
  EXPECT_EQ(Box->Edit->GetBounds(), (TRect{5, 4, 100 - 5 - 34, 36}));
}

TEST_F(EditBoxFixture, TextChangesReachTheBoxListeners) {
  Box->SetText(u"abc");
  EXPECT_EQ(Box->GetText(), u"abc");
  EXPECT_EQ(Bench.Log->Take(), (std::vector<std::string>{"box:1"}));
  TFrameEdit* Found = nullptr;
  EXPECT_TRUE(IsEditText(Box->Edit, Found));
  EXPECT_EQ(Found, Box);
  EXPECT_FALSE(IsEditText(Box, Found));
}

TEST_F(EditBoxFixture, DisablingMakesTheEditReadOnlyAndGrey) {
  Box->SetText(u"abc");
  TControlStyles* S = Bench.Styles;
  const TFColor Normal = Box->Edit->GetControlFont().Colors.Color;
  Box->SetEnabled(false);
  EXPECT_TRUE(Box->Edit->ReadOnly);
  EXPECT_EQ(Box->Edit->GetControlFont().Colors.Color, S->Shadow3D.Color());
  Box->SetEnabled(true);
  EXPECT_FALSE(Box->Edit->ReadOnly);
  EXPECT_EQ(Box->Edit->GetControlFont().Colors.Color, Normal);
}

TEST_F(EditBoxFixture, PartPicturesAreCachedByKeyAndDrawTheArrows) {
  Box->SetAutoHeight(false);
  Box->SetSize(100, 24);
  Box->SetBtnMode(2);
  ASSERT_NE(Box->PartStates[0].Image, nullptr);
  ASSERT_NE(Box->PartStates[1].Image, nullptr);
  ASSERT_NE(Box->PartStates[2].Image, nullptr);
  EXPECT_EQ(Box->PartStates[1].Key, u"DefEditTh:18,10,0,FT");
  TImage* Before = Box->PartStates[1].Image;
  Box->UpdateTheme();
  EXPECT_EQ(Box->PartStates[1].Image, Before);  // no change: nothing rebuilt
  // The down arrow of part 1 (18 x 10, inset 1 twice to 2..16 x 2..8):
  // N = 2, rows at y 4..6 5, 3 and 1 pixels wide from x 6, 7 and 8.
  TDirectBitmap* B = GetDirectBitmap(Box->PartStates[1].Image);  // the image's own
  ASSERT_NE(B, nullptr);
  auto Dark = [&](int32_t X, int32_t Y) { return !(B->Row24(Y)[X] == B->Row24(2)[2]); };
  EXPECT_TRUE(Dark(6, 4) && Dark(10, 4) && !Dark(5, 4) && !Dark(11, 4));
  EXPECT_TRUE(Dark(7, 5) && Dark(9, 5) && !Dark(6, 5) && !Dark(10, 5));
  EXPECT_TRUE(Dark(8, 6) && !Dark(7, 6) && !Dark(9, 6));
  EXPECT_FALSE(Dark(8, 3) || Dark(8, 7));
  // The box is filled with the text field's background inside a frame of
  // its frame colour.
  TDirectBitmap* Whole = GetDirectBitmap(Box->PartStates[0].Image);
  ASSERT_NE(Whole, nullptr);
  EXPECT_EQ(Whole->Row24(5)[5], Bench.Styles->TxtFone.Color());
  EXPECT_EQ(Whole->Row24(0)[5], Bench.Styles->TxtColor.Color());
  EXPECT_EQ(Whole->Row24(23)[99], Bench.Styles->TxtColor.Color());
  Box->SetBtnMode(0);
  EXPECT_EQ(Box->PartStates[1].Image, nullptr);
  EXPECT_EQ(Box->PartStates[2].Image, nullptr);
}

TEST_F(EditBoxFixture, AHeldButtonRepeatsAfterTheDelayThenAtTheSpeed) {
  Box->SetAutoHeight(false);
  Box->SetSize(100, 24);
  Box->SetBtnMode(2);
  SetRepeatTimes(Box, 0, 0);
  // The up button (part 2): box x 20 + 80 .. 20 + 98, y 20 + 2 .. 20 + 12.
  Bench.Mouse(mMove, 110, 26);
  Bench.Mouse(mDown, 110, 26, MOUSE_LEFT);
  EXPECT_EQ(Box->PressedPart, 2);
  EXPECT_EQ(Box->HotPart, 2);
  EXPECT_EQ(Bench.Log->Take(), (std::vector<std::string>{"box:13"}));
  EXPECT_EQ(PulseUntil(100000 + 760), (std::vector<uint32_t>{500, 600, 700}));
  // Off the button the repeats pause, back on it they go on.
  Bench.Mouse(mMove, 40, 30);
  EXPECT_TRUE(PulseUntil(100000 + 1000).empty());
  Bench.Mouse(mMove, 110, 26);
  EXPECT_EQ(PulseUntil(100000 + 1010), (std::vector<uint32_t>{1001}));
  Bench.Mouse(mUp, 110, 26, MOUSE_LEFT);
  EXPECT_EQ(Box->PressedPart, -1);
  EXPECT_TRUE(PulseUntil(100000 + 1500).empty());
}

TEST_F(EditBoxFixture, TheHotFadeRunsFiftyMillisecondsInAndThirtyOut) {
  Bench.Mouse(mMove, 30, 25);
  EXPECT_TRUE(Box->PartStates[0].Ani.Target);
  PulseUntil(100000 + 25);
  const String Half = Box->PartStates[0].Key;
  EXPECT_NE(Half.find(u",128,"), String::npos) << std::string(Half.begin(), Half.end());
  PulseUntil(100000 + 60);
  EXPECT_NE(Box->PartStates[0].Key.find(u",256,"), String::npos);
  Bench.Mouse(mMove, 300, 300);
  PulseUntil(100000 + 100);
  EXPECT_NE(Box->PartStates[0].Key.find(u",0,"), String::npos);
}

}  // namespace

// The tool bars' text comment holds a real edit box once the editors are
// installed: a drop-down box of the comment's width whose typed text the
// comment reports and reads back.
TEST(EditBoxOnToolBars, ATextCommentHoldsADropDownEditBoxWhoseEditsItReports) {
  TControlBench Bench;
  InstallToolkitEditors();
  TFramePanel* Panel = AllocFramePanel(Bench.Root->AddFrame(), u"panel");
  Panel->SetBoundsRect({0, 0, 400, 40});
  TToolBarHelper* Bar = AllocToolBar(Panel, u"ToolBarHelper", true);
  auto* C = dynamic_cast<TFrameToolComment*>(Bar->InsertItem(0, AllocTextComment, u"textcomment", u""));
  ASSERT_NE(C, nullptr);
  auto* Box = dynamic_cast<TFrameEdit*>(C->Edit);
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->BtnMode, 1);
  EXPECT_EQ(Box->Width, 120);
  EXPECT_GT(Box->Height, 0);

  Bench.Log->Watch(C, {CTRL_EVENT_CHANGE});
  C->SetText(u"note");
  EXPECT_EQ(Box->GetText(), u"note");
  EXPECT_EQ(C->GetText(), u"note");
  Bench.Log->Take();
  Box->Edit->SetText(u"typed");  // as the user's edits change the inner text
  EXPECT_EQ(C->GetText(), u"typed");
  EXPECT_FALSE(Bench.Log->Take().empty());
  ALLOCTOOLBAREDIT = nullptr;
  TOOLBAREDITTEXTCONTROL = nullptr;
  GETTOOLBAREDITTEXT = nullptr;
  SETTOOLBAREDITTEXT = nullptr;
  ALLOCINPUTFIELD = nullptr;
}
