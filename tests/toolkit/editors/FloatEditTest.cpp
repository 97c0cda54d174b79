// The float edit attachment and repeat clicks on a recording device: value
// reading and ranges as tables, dragging over a drag area, resets, the
// bounds menu, keys, the pop-up slider with its arrow buttons, and the
// repeat-click timing with catch-up counts on a fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/FloatEditHelper.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/RepeatClickHelper.h"

namespace {

using toolkittest::TControlBench;

// Fake time in milliseconds, shared by the tests below. They set it by hand and it never moves on
// its own, so the repeat counts come out exact. Code that asks TOOLKITCLOCK for the time reaches
// it through FloatEditTestClock.
uint32_t GFloatEditClockNow = 0;
uint32_t FloatEditTestClock() { return GFloatEditClockNow; }

// Copies unit by unit with no real encoding, so it holds only for ASCII, which is enough for the
// numbers, signs and short words used here.
std::string FloatEditUtf8(const String& S) { return std::string(S.begin(), S.end()); }
String FloatEditWide(const std::string& S) { return String(S.begin(), S.end()); }

// Builds a 50 by 20 drag area and a box holding "10", joined by one helper with drag margins of 2.
// No container is given, so this fixture covers dragging, keys and the bounds menu, while the
// slider has its own fixture further down.
class FloatEditFixture : public ::testing::Test {
protected:
  void SetUp() override {
    GFloatEditClockNow = 70000;
    TOOLKITCLOCK = &FloatEditTestClock;
    Area = AllocFramePanel(Bench.Root->AddFrame(), u"area");
    Area->SetBoundsRect({10, 100, 60, 120});
    Box = AllocFrameEdit(Bench.Root->AddFrame(), u"");
    Box->SetName(u"float");
    Box->SetAutoHeight(false);
    Box->SetBoundsRect({100, 100, 200, 124});
    Box->SetText(u"10");
    Float = GetFloatEditHelper2(Box, Area, 2, 2, true);
  }
  // TOOLKITCLOCK is global to the process, so it is cleared here to keep later tests off the fake
  // time.
  void TearDown() override { TOOLKITCLOCK = nullptr; }
  std::string Text() { return FloatEditUtf8(Box->GetText()); }

  TControlBench Bench;
  TFramePanel* Area = nullptr;
  TFrameEdit* Box = nullptr;
  // A plain pointer that nothing in the fixture frees. A test that needs the helper after the box
  // is freed must hold its own reference, as the last test does.
  TFloatEditHelper* Float = nullptr;
};

// The helper is found again through its box: both getters answer the one made in SetUp, even when
// asked with other arguments or without permission to create.
TEST_F(FloatEditFixture, IsMadeOnceAndNormalisesTheText) {
  EXPECT_EQ(GetFloatEditHelper2(Box, Area, 2, 2, true), Float);
  EXPECT_EQ(GetFloatEditHelper(Box, false, nullptr), Float);
  EXPECT_EQ(Text(), "10");
  EXPECT_EQ(Float->RangeMode, RM_NONE);
  EXPECT_EQ(Float->RangeMin, 0.0);
  EXPECT_EQ(Float->RangeMax, 100.0);
  EXPECT_EQ(Float->Decimals, 3);
  EXPECT_EQ(Float->Container, nullptr);
  auto* Hook = dynamic_cast<TMouseHook*>(Float->DragArea);
  ASSERT_NE(Hook, nullptr);
  EXPECT_EQ(Hook->Area, Area);
  // Inside the margins of 2 only.
  EXPECT_EQ(Hook->HitTest(2, 2), 1);
  // The far margins are exclusive: with a width of 50 and a height of 20, hits run from 2 up to 47
  // across (50 - 2 = 48 is out) and up to 17 down.
  EXPECT_EQ(Hook->HitTest(47, 17), 1);
  EXPECT_EQ(Hook->HitTest(1, 10), 0);
  EXPECT_EQ(Hook->HitTest(48, 10), 0);
  // The hook keeps the area's size.
  EXPECT_EQ(Hook->GetBounds(), (TRect{0, 0, 50, 20}));
  Area->SetSize(80, 30);
  EXPECT_EQ(Hook->GetBounds(), (TRect{0, 0, 80, 30}));
  // After the resize the limits are 78 and 28, so a point that lay outside the old 50 by 20 area
  // now hits.
  EXPECT_EQ(Hook->HitTest(70, 25), 1);
  // Without Create nothing is made for another box.
  TFrameEdit* Other = AllocFrameEdit(Bench.Root->AddFrame(), u"");
  EXPECT_EQ(GetFloatEditHelper2(Other, Area, 0, 0, false), nullptr);
  EXPECT_EQ(GetFloatEditHelper(Other, false, nullptr), nullptr);
}

// One row of the reading table: the text, the range and its mode, and the number GetValue must
// answer. Name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores.
struct FloatReadCase {
  const char* Name;
  const char* Text;
  double Min, Max;
  TRangeMode Mode;
  double Want;
};

class FloatEditRead : public FloatEditFixture, public ::testing::WithParamInterface<FloatReadCase> {};

TEST_P(FloatEditRead, ReadsTheText) {
  const FloatReadCase& C = GetParam();
  // Value is the default used when the text can't be read. 255 lies outside 0..100, so the rows
  // can tell a plain fallback (255) from one that was clamped afterwards (100).
  Float->Value = 255;
  Float->SetRange(C.Min, C.Max, C.Mode);
  Box->SetText(FloatEditWide(C.Text));
  EXPECT_EQ(Float->GetValue(), C.Want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatEditRead,
    ::testing::Values(FloatReadCase{"Plain", "12.5", 0, 100, RM_NONE, 12.5},
                      FloatReadCase{"Comma", "1,25", 0, 100, RM_NONE, 1.25},
                      FloatReadCase{"Blanks", " \t7.5 ", 0, 100, RM_NONE, 7.5},
                      FloatReadCase{"LettersTakeTheDefault", "abc", 0, 100, RM_NONE, 255},
                      FloatReadCase{"EmptyTakesTheDefault", "", 0, 100, RM_NONE, 255},
                      FloatReadCase{"NotFinite", "inf", 0, 1000, RM_NONE, 255},
                      FloatReadCase{"ClampedUnderValue", "500", 0, 100, RM_VALUE, 100},
                      FloatReadCase{"DefaultClampedToo", "x", 0, 100, RM_ALL, 100},
                      FloatReadCase{"TrackDoesNotClampReading", "500", 0, 100, RM_TRACK, 500}),
    [](const auto& I) { return std::string(I.param.Name); });

// SetRange falls back to RM_NONE unless Max is truly above Min. Equal bounds, swapped bounds and a
// NaN on either side all end there, whatever mode was asked for.
TEST_F(FloatEditFixture, RangesNeedAMaxAboveTheMin) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  struct {
    double Min, Max;
    TRangeMode Want;
  } const Cases[] = {{0, 40, RM_ALL}, {5, 5, RM_NONE}, {9, 1, RM_NONE}, {NaN, 5, RM_NONE}, {0, NaN, RM_NONE}};
  for (const auto& C : Cases) {
    // SetRange answers the helper itself, so calls can be chained.
    EXPECT_EQ(Float->SetRange(C.Min, C.Max, RM_ALL), Float);
    EXPECT_EQ(Float->RangeMode, C.Want) << C.Min << ".." << C.Max;
  }
}

// The drag adds the pointer's horizontal travel to the value: from x 20 to 57 is 37 pixels, so 10
// becomes 47.
TEST_F(FloatEditFixture, DraggingChangesOneUnitPerPixelAndStopsAtTheRange) {
  Bench.Mouse(mMove, 20, 110);
  Bench.Mouse(mDown, 20, 110, MOUSE_LEFT);
  EXPECT_TRUE(Float->GetDragging());
  Bench.Mouse(mMove, 57, 110);
  EXPECT_EQ(Text(), "47");
  Bench.Mouse(mUp, 57, 110, MOUSE_LEFT);
  EXPECT_FALSE(Float->GetDragging());
  EXPECT_EQ(Text(), "47");
  // Within 0..40 the drag stops at 40 and moving back counts from there.
  Box->SetText(u"10");
  Float->SetRange(0, 40, RM_ALL);
  // Here 10 + 37 = 47 is cut to 40. Going back 5 pixels gives 35 and not 42, so the travel beyond
  // the limit is dropped. The 52 pixels to x 0 would then give -17, which stops at 0.
  Bench.Mouse(mDown, 20, 110, MOUSE_LEFT);
  Bench.Mouse(mMove, 57, 110);
  EXPECT_EQ(Text(), "40");
  Bench.Mouse(mMove, 52, 110);
  EXPECT_EQ(Text(), "35");
  Bench.Mouse(mMove, 0, 110);  // leaving the area keeps the drag going
  EXPECT_EQ(Text(), "0");
  Bench.Mouse(mUp, 0, 110, MOUSE_LEFT);
  // A disabled box is not dragged.
  Box->SetEnabled(false);
  Bench.Mouse(mMove, 20, 110);
  Bench.Mouse(mDown, 20, 110, MOUSE_LEFT);
  Bench.Mouse(mMove, 40, 110);
  Bench.Mouse(mUp, 40, 110, MOUSE_LEFT);
  EXPECT_EQ(Text(), "0");
}

TEST_F(FloatEditFixture, DoubleClickAndMiddleButtonRestoreTheDefault) {
  Float->Value = 255;
  Bench.Mouse(mMove, 20, 110);
  Bench.Mouse(mDown, 20, 110, MOUSE_LEFT);
  Bench.Mouse(mUp, 20, 110, MOUSE_LEFT);
  Box->SetText(u"3.5");
  // The text is changed between the clicks so that the 255 can only come from the double click
  // restoring Value, which must not start a drag either.
  Bench.Mouse(mDblClick, 20, 110, MOUSE_LEFT);
  EXPECT_EQ(Text(), "255");
  EXPECT_FALSE(Float->GetDragging());
  Bench.Mouse(mUp, 20, 110, MOUSE_LEFT);
  Box->SetText(u"3.5");
  Bench.Mouse(mDown, 20, 110, MOUSE_MIDDLE);
  Bench.Mouse(mUp, 20, 110, MOUSE_MIDDLE);
  EXPECT_EQ(Text(), "255");
}

// Bounds are rounded to whole numbers (10.4 to "10", 20.6 to "21"). A Value equal to a bound is
// listed once, one between them goes in the middle, and a 0 below the range is left out. Bounds of
// plus and minus 2147483647 are not offered, which leaves only the 5.
TEST_F(FloatEditFixture, TheBoundsMenuListsAscendingBoundsAndSetsTheChoice) {
  struct {
    double Min, Max, Value;
    std::vector<std::string> Want;
  } const Cases[] = {{0, 255, 255, {"0", "255"}},
                     {0, 255, 100, {"0", "100", "255"}},
                     {-2147483647.0, 2147483647.0, 5, {"5"}},
                     {10.4, 20.6, 0, {"10", "21"}}};
  for (const auto& C : Cases) {
    Float->SetRange(C.Min, C.Max, RM_ALL);
    Float->Value = C.Value;
    TMenuDesc* M = Float->NewBoundsMenu();
    std::vector<std::string> Got;
    for (int32_t I = 0; I < M->GetCount(); ++I) Got.push_back(FloatEditUtf8(M->GetItem(I).Caption));
    EXPECT_EQ(Got, C.Want);
    if (M->GetCount() > 0) {
      M->PerformClick(0);
      EXPECT_EQ(Text(), C.Want[0]);
    }
    // The caller owns the menu that NewBoundsMenu makes and has to free it.
    M->Free();
  }
}

// Keys 38 and 40 step by 1, keys 33 and 34 by 10. The rows build on each other from 10: 21 + 10 is
// cut to 30, and 9 - 10 to 0. Reordering them changes the expected texts.
TEST_F(FloatEditFixture, KeysStepWithinTheRange) {
  Float->SetRange(0, 30, RM_VALUE);
  Box->Edit->SetFocus();
  struct {
    uint16_t Key;
    const char* Want;
  } const Cases[] = {{38, "11"}, {33, "21"}, {33, "30"}, {40, "29"}, {34, "19"}, {34, "9"}, {34, "0"}};
  for (const auto& C : Cases) {
    EXPECT_TRUE(Bench.Key(C.Key, kDown)) << C.Key;
    EXPECT_EQ(Text(), C.Want) << C.Key;
  }
  // An upward key is used because the value rests at 0: a downward one would leave "0" even if the
  // disabled box still stepped.
  Box->SetEnabled(false);
  Bench.Key(38, kDown);
  EXPECT_EQ(Text(), "0");
}

// Repeats fall due 250 ms after the press and then every 25 ms. Those that came due between two
// animation ticks are reported in one OnClick call with their number.
TEST(FloatEditRepeatClick, CatchesUpMissedClicksAsOneCount) {
  GFloatEditClockNow = 1000;
  TOOLKITCLOCK = &FloatEditTestClock;
  {
    TControlBench Bench;
    auto* Btn = new TRepeatClickImage(Bench.Root->AddFrame());
    Btn->SetName(u"btn");
    Btn->SetBoundsRect({10, 10, 30, 30});
    Btn->SetAlphaHitLevel(0);  // no picture: the whole rectangle
    auto* R = new TRepeatClickHelper(Btn, 250, 25);
    Bench.Log->Watch(Btn, {CTRL_EVENT_CLICK});
    EXPECT_TRUE(Btn->InactiveLook);
    EXPECT_TRUE(Btn->GetEnabled());  // takes the press although it looks inactive
    Bench.Mouse(mMove, 15, 15);
    Bench.Mouse(mDown, 15, 15, MOUSE_LEFT);
    EXPECT_TRUE(R->Pressed);
    EXPECT_FALSE(Btn->InactiveLook);
    // The press itself clicks at once. OnClick is set only afterwards, so Counts holds nothing but
    // repeats.
    EXPECT_EQ(Bench.Log->Take(), (std::vector<std::string>{"btn:13"}));
    std::vector<int32_t> Counts;
    R->OnClick = TRepeatClickEvent{&Counts, [](void* D, TRepeatClickHelper*, int32_t N) {
                                     static_cast<std::vector<int32_t>*>(D)->push_back(N);
                                   }};
    for (uint32_t T : {100u, 200u, 300u}) {
      GFloatEditClockNow = 1000 + T;
      Bench.Device->PerformAnimate();
      if (T < 300) {
        EXPECT_TRUE(Counts.empty()) << T;
      }
    }
    // By 1300 the repeats of 1250, 1275 and 1300 are due, hence one call with 3. At 1330 only that
    // of 1325 is new, hence 1.
    EXPECT_EQ(Counts, (std::vector<int32_t>{3}));
    GFloatEditClockNow = 1330;
    Bench.Device->PerformAnimate();
    EXPECT_EQ(Counts, (std::vector<int32_t>{3, 1}));
    // Off the button the repeats pause.
    Bench.Mouse(mMove, 50, 50);
    EXPECT_FALSE(R->Pressed);
    EXPECT_TRUE(Btn->InactiveLook);
    GFloatEditClockNow = 1500;
    Bench.Device->PerformAnimate();
    EXPECT_EQ(Counts.size(), 2u);
    Bench.Mouse(mUp, 50, 50, MOUSE_LEFT);
  }
  TOOLKITCLOCK = nullptr;
}

// Like the first fixture, but the helper is made for the pop-up slider, with no drag area. The
// value starts at 50 in 0..200, a quarter of the way along.
class FloatEditPopupFixture : public ::testing::Test {
protected:
  void SetUp() override {
    GFloatEditClockNow = 90000;
    TOOLKITCLOCK = &FloatEditTestClock;
    Box = AllocFrameEdit(Bench.Root->AddFrame(), u"");
    Box->SetName(u"float");
    // The height must stay at 24, since the slider is expected right under the box at y 124.
    Box->SetAutoHeight(false);
    Box->SetBoundsRect({100, 100, 260, 124});
    Box->SetText(u"50");
    Float = GetFloatEditHelper(Box, true, nullptr);
    Float->SetRange(0, 200, RM_ALL);
  }
  void TearDown() override { TOOLKITCLOCK = nullptr; }
  std::string Text() { return FloatEditUtf8(Box->GetText()); }

  TControlBench Bench;
  TFrameEdit* Box = nullptr;
  TFloatEditHelper* Float = nullptr;
};

TEST_F(FloatEditPopupFixture, TheSliderShowsUnderTheFocusedBoxAndFollowsTheValue) {
  // Passing no container made the helper choose the root. The slider itself is made only once the
  // edit has the focus.
  EXPECT_EQ(Float->Container, Bench.Root);
  EXPECT_EQ(Float->Tracker, nullptr);
  Box->Edit->SetFocus();
  ASSERT_NE(Float->Tracker, nullptr);
  EXPECT_EQ(Float->Tracker->Parent, Bench.Root);
  EXPECT_EQ(Float->Tracker->GetOrigin(), (TPoint{100, 124}));
  EXPECT_EQ(Float->Tracker->Width, 160);
  // Pos is the value's share of the range: 50 / 200 = 0.25, then 150 / 200 = 0.75. In the other
  // direction, 0.5 writes 100 into the box.
  EXPECT_FLOAT_EQ(Float->Tracker->Pos, 0.25f);
  Box->SetText(u"150");
  EXPECT_FLOAT_EQ(Float->Tracker->Pos, 0.75f);
  // The slider writes the value back.
  Float->Tracker->SetPos(0.5f, false);
  EXPECT_EQ(Text(), "100");
  ASSERT_NE(Float->Buttons[0], nullptr);
  ASSERT_NE(Float->Buttons[1], nullptr);
  const int32_t W = Float->Tracker->ThumbWidth();
  // Both buttons overlap the slider's ends by a pixel: the right one starts at 160 - 1 = 159.
  EXPECT_EQ(Float->Buttons[0]->GetOrigin(), (TPoint{1 - W, 0}));
  EXPECT_EQ(Float->Buttons[1]->GetOrigin(), (TPoint{159, 0}));
  // Losing the focus frees it.
  TFrameEditText* Other = AllocFrameEditText(Bench.Root->AddFrame(), u"other");
  Other->SetFocus();
  EXPECT_EQ(Float->Tracker, nullptr);
  EXPECT_EQ(Float->Buttons[0], nullptr);
}

TEST_F(FloatEditPopupFixture, ArrowButtonsLookInactiveYetStepWhenHeld) {
  Box->Edit->SetFocus();
  ASSERT_NE(Float->Tracker, nullptr);
  TRepeatClickImage* Right = Float->Buttons[1];
  ASSERT_NE(Right, nullptr);
  EXPECT_TRUE(Right->InactiveLook);
  EXPECT_TRUE(Right->GetEnabled());
  auto* Repeat = Right->FindTag<TRepeatClickHelper>();
  ASSERT_NE(Repeat, nullptr);
  EXPECT_EQ(Repeat->Delay, 250u);
  EXPECT_EQ(Repeat->Interval, 25u);
  // A press through the helper, as the button's own mouse event would bring.
  auto Press = MakeRef<TMouseData>();
  Press->Action = mDown;
  Press->Button = MOUSE_LEFT;
  Right->PerformEvent(CTRL_EVENT_MOUSE, Press.Get());
  EXPECT_EQ(Text(), "51");
  GFloatEditClockNow += 300;
  Bench.Device->PerformAnimate();
  // The press gave 51. After 300 ms three repeats are due (250, 275 and 300), and their count is
  // added in one go: 51 + 3 = 54.
  EXPECT_EQ(Text(), "54");
  auto Release = MakeRef<TMouseData>();
  Release->Action = mUp;
  Release->Button = MOUSE_LEFT;
  Right->PerformEvent(CTRL_EVENT_MOUSE, Release.Get());
  EXPECT_TRUE(Right->InactiveLook);
  Float->Buttons[0]->PerformEvent(CTRL_EVENT_MOUSE, Press.Get());
  EXPECT_EQ(Text(), "53");
  Float->Buttons[0]->PerformEvent(CTRL_EVENT_MOUSE, Release.Get());
}

TEST_F(FloatEditPopupFixture, TheWheelStepsWhileTheSliderIsShown) {
  // The pointer rests over the box, so the first wheel turn shows that hovering without the focus
  // changes nothing.
  Bench.Mouse(mMove, 150, 110);
  TWheelParams Before = WheelParams(1, 0, nullptr);
  Bench.Device->PerformWheel(Bench.RootFrame, {}, Before);
  EXPECT_EQ(Text(), "50");
  Box->Edit->SetFocus();
  TWheelParams Up = WheelParams(1, 0, nullptr);
  Bench.Device->PerformWheel(Bench.RootFrame, {}, Up);
  EXPECT_EQ(Text(), "51");
  // A turn of -3 still moves the value by one step, from 51 to 50: only the direction counts.
  TWheelParams Down = WheelParams(-3, 0, nullptr);
  Bench.Device->PerformWheel(Bench.RootFrame, {}, Down);
  EXPECT_EQ(Text(), "50");
}

TEST_F(FloatEditPopupFixture, EventsAfterTheBoxIsGoneDoNothing) {
  Box->Edit->SetFocus();
  // The extra reference keeps the helper alive past its box, so the calls below reach a valid
  // object whose Box is null. SetValue(3) is then dropped, and GetValue answers 0.
  TRef<TRefObject> Keep = TRef<TRefObject>::Share(Float);
  Box->Free();
  EXPECT_EQ(Float->Box, nullptr);
  EXPECT_EQ(Float->Tracker, nullptr);
  Float->SetValue(3);
  EXPECT_EQ(Float->GetValue(), 0.0);
}

}  // namespace
