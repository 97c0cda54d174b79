// The spin helper on a recording device: stepping in both modes (the 32-bit
// range ends included), the decimal layout and the number check as tables,
// reformatting on Return, focus loss and every change, the buttons' repeat
// on a fake clock and the wheel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "base/Events.h"
#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameDevice.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/RepeatHelper.h"
#include "toolkit/editors/SpinEditHelper.h"

namespace {

using toolkittest::TControlBench;

// The tests build a spin box on a bench, feed it text, keys, mouse and wheel events, and compare
// the text it ends up with. The fixture attaches the helper to a box that already holds 7, and
// this number comes back wherever a text cannot be used. Two parameterized suites reuse the
// fixture for tables of steps and layouts, while the other tests play through longer sequences.
// Time is the global below: a test moves it forward first and then calls PerformAnimate, which
// lets a held button repeat without real waiting.
uint32_t GSpinClockNow = 0;
uint32_t SpinEditTestClock() { return GSpinClockNow; }

// Copies unit by unit without any encoding, so it holds for ASCII texts such as digits, separators
// and plain letters.
std::string SpinUtf8(const String& S) { return std::string(S.begin(), S.end()); }
String SpinWide(const std::string& S) { return String(S.begin(), S.end()); }

class SpinEditFixture : public ::testing::Test {
protected:
  void SetUp() override {
    GSpinClockNow = 50000;
    // The hook is global, so TearDown has to clear it or later tests in the same program would go
    // on reading this stopped clock.
    TOOLKITCLOCK = &SpinEditTestClock;
    Box = AllocFrameEdit(Bench.Root->AddFrame(), u"");
    Box->SetName(u"spin");
    Box->SetAutoHeight(false);
    Box->SetBoundsRect({20, 20, 120, 44});
    Box->SetText(u"7");
    // Has to come after SetText: the helper takes its fall-back Value from the text present at
    // this moment, here 7.
    Spin = GetSpinEditHelper(Box);
  }
  void TearDown() override { TOOLKITCLOCK = nullptr; }
  std::string Text() { return SpinUtf8(Box->GetText()); }
  // Moves the focus to another control.
  void FocusElsewhere() {
    if (!Other) Other = AllocFrameEditText(Bench.Root->AddFrame(), u"other");
    Other->SetFocus();
  }
  // Sends characters as kPress events; Return and the arrow keys are tested with kDown instead.
  void Type(const std::string& Chars) {
    for (char C : Chars) Bench.Key(uint16_t(C), kPress);
  }

  TControlBench Bench;
  TFrameEdit* Box = nullptr;
  TSpinEditHelper* Spin = nullptr;
  TFrameEditText* Other = nullptr;
};

TEST_F(SpinEditFixture, IsMadeOnceWithSpinButtonsAndTheTextAsFallBack) {
  EXPECT_EQ(Box->BtnMode, 2);
  EXPECT_EQ(GetSpinEditHelper(Box), Spin);
  // Equal pointers alone would not rule out a second helper hung on the box, so the tags are
  // counted after both calls.
  int32_t Count = 0;
  for (int32_t I = 0; I < Box->GetTags()->GetCount(); ++I)
    if (dynamic_cast<TSpinEditHelper*>(Box->GetTags()->GetItems(I))) ++Count;
  EXPECT_EQ(Count, 1);
  EXPECT_EQ(Spin->Value, 7.0);
  EXPECT_EQ(Spin->Mode, semInt);
  // The default low end is one above the smallest 32-bit integer, which the step case
  // DefaultRangeLowEnd relies on.
  EXPECT_EQ(Spin->Min, -2147483647.0);
  EXPECT_EQ(Spin->Max, 2147483647.0);
  EXPECT_EQ(Spin->Decimals, 2);
  EXPECT_EQ(Spin->MaxDecimals, 3);
  ASSERT_NE(Box->FindTag<TRepeatHelper>(), nullptr);
  // The held-button tests below get their expected times from these two numbers: 300, then 350,
  // 400 and so on.
  EXPECT_EQ(Box->FindTag<TRepeatHelper>()->Delay, 300u);
  EXPECT_EQ(Box->FindTag<TRepeatHelper>()->Speed, 50u);
  // SetMinMax hands back the helper itself, so calls can be chained.
  EXPECT_EQ(Spin->SetMinMax(1, 9), Spin);
  EXPECT_EQ(Spin->Min, 1.0);
  EXPECT_EQ(Spin->Max, 9.0);
}

struct SpinStepCase {
  const char* Name;
  TSpinEditMode Mode;
  // Doubles in both modes. Integer mode drops the fraction of Step, and a step that comes to 0
  // counts as 1.
  double Min, Max, Step;
  int32_t Decimals;
  char16_t Sep;
  const char* Text;
  // 1 steps down, 2 steps up and 0 does nothing; the up button reports the same 2 in HotPart.
  int32_t Part;
  // Compared as text, so the number of decimals and the separator must match as well as the value.
  const char* Want;
};

class SpinEditStep : public SpinEditFixture, public ::testing::WithParamInterface<SpinStepCase> {};

TEST_P(SpinEditStep, StepsAndClamps) {
  const SpinStepCase& C = GetParam();
  // Writes the field directly, because SetMode would also rewrite or clear the text and leaves
  // Decimals at 0 in integer mode.
  Spin->Mode = C.Mode;
  Spin->SetMinMax(C.Min, C.Max);
  Spin->Step = C.Step;
  Spin->Decimals = C.Decimals;
  Spin->DecimalSeparator = C.Sep;
  Box->SetText(SpinWide(C.Text));
  Spin->PressUpDown(C.Part);
  EXPECT_EQ(Text(), C.Want);
}

// A double holds each 32-bit integer exactly, so both range ends compare without rounding.
constexpr double SpinI32Min = -2147483648.0;
constexpr double SpinI32Max = 2147483647.0;

// A result outside the range lands on its nearer end: 2147483645 + 5 gives 2147483647, and -20 + 1
// = -19 gives the minimum 5. In HugeStepFromZero the step itself is limited to 2147483647 before
// it is subtracted, so 0 ends at -2147483647 although Min is one lower. A text that is no number
// in the current mode stays as typed, even 2147483648, which is just one too large. Float results
// are laid out with Decimals places, so 2 - 1 reads 1.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpinEditStep,
    ::testing::Values(
        SpinStepCase{"UpStopsAtMax", semInt, 0, 10, 1, 0, u'.', "10", 2, "10"},
        SpinStepCase{"DownFromMax", semInt, 0, 10, 1, 0, u'.', "10", 1, "9"},
        SpinStepCase{"LettersAreNotStepped", semInt, 0, 10, 1, 0, u'.', "abc", 2, "abc"},
        SpinStepCase{"DecimalIsNoInteger", semInt, 0, 10, 1, 0, u'.', "1.5", 2, "1.5"},
        // An empty text is a number but steps from the fall-back value (7).
        SpinStepCase{"EmptyStepsFromTheFallBack", semInt, 0, 100, 1, 0, u'.', "", 1, "6"},
        SpinStepCase{"PartZeroDoesNothing", semInt, 0, 10, 1, 0, u'.', "4", 0, "4"},
        SpinStepCase{"StepIsTruncated", semInt, 0, 100, 2.9, 0, u'.', "4", 2, "6"},
        SpinStepCase{"ZeroStepIsOne", semInt, 0, 100, 0.4, 0, u'.', "4", 1, "3"},
        SpinStepCase{"BelowMinComesToMin", semInt, 5, 10, 1, 0, u'.', "-20", 2, "5"},
        // The 32-bit ends: no wrap round.
        SpinStepCase{"UpAtInt32Max", semInt, SpinI32Min, SpinI32Max, 1, 0, u'.', "2147483647", 2, "2147483647"},
        SpinStepCase{"DownAtInt32Min", semInt, SpinI32Min, SpinI32Max, 1, 0, u'.', "-2147483648", 1, "-2147483648"},
        SpinStepCase{"BigStepNearInt32Max", semInt, SpinI32Min, SpinI32Max, 5, 0, u'.', "2147483645", 2,
                     "2147483647"},
        SpinStepCase{"HugeStepFromZero", semInt, SpinI32Min, SpinI32Max, 1e12, 0, u'.', "0", 1, "-2147483647"},
        SpinStepCase{"DefaultRangeLowEnd", semInt, -2147483647.0, SpinI32Max, 1, 0, u'.', "-2147483648", 1,
                     "-2147483647"},
        SpinStepCase{"UnboundedRangeStaysInt32", semInt, -1e300, 1e300, 1, 0, u'.', "2147483647", 2, "2147483647"},
        SpinStepCase{"Int32OverflowIsNoNumber", semInt, SpinI32Min, SpinI32Max, 1, 0, u'.', "2147483648", 1,
                     "2147483648"},
        SpinStepCase{"FloatWithComma", semFloat, 0, 10, 1, 1, u',', "0,5", 2, "1,5"},
        SpinStepCase{"FloatQuarterSteps", semFloat, 0, 10, 0.25, 2, u'.', "1.00", 2, "1.25"},
        SpinStepCase{"FloatClampsToMin", semFloat, 0, 10, 1, 2, u'.', "0.5", 1, "0.00"},
        SpinStepCase{"FloatZeroStepIsOne", semFloat, 0, 10, 0, 1, u'.', "2", 1, "1.0"},
        SpinStepCase{"FloatLettersAreNotStepped", semFloat, 0, 10, 1, 1, u'.', "x1", 2, "x1"}),
    [](const auto& I) { return std::string(I.param.Name); });

struct SpinLayoutCase {
  const char* Name;
  int32_t Decimals;
  char16_t Sep;
  const char* In;
  const char* Want;
};

class SpinEditLayout : public SpinEditFixture, public ::testing::WithParamInterface<SpinLayoutCase> {};

TEST_P(SpinEditLayout, LaysOutDecimals) {
  const SpinLayoutCase& C = GetParam();
  Spin->Decimals = C.Decimals;
  Spin->DecimalSeparator = C.Sep;
  // Differs from the fixture's 7, so 3.00 in the empty case can come from nothing but this Value.
  Spin->Value = 3;
  EXPECT_EQ(SpinUtf8(Spin->ModifyValue(SpinWide(C.In))), C.Want);
}

// Decimals is the least number of places and MaxDecimals, 3 by default, the most, unless Decimals
// is larger: 5 places turn 1.2 into 1.20000. Surplus digits are cut, not rounded, and 2.25 keeps
// both of its digits with Decimals 1. With Decimals 0 the separator and what follows it go, so
// 12.7 becomes 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpinEditLayout,
    ::testing::Values(SpinLayoutCase{"Whole", 2, u'.', "5", "5.00"},
                      SpinLayoutCase{"OneDecimal", 2, u'.', "1.5", "1.50"},
                      SpinLayoutCase{"CutAfterThree", 2, u'.', "1.2345", "1.234"},
                      SpinLayoutCase{"LeadingPoint", 2, u'.', ".5", "0.50"},
                      SpinLayoutCase{"CommaBecomesPoint", 2, u'.', "1,5", "1.50"},
                      SpinLayoutCase{"PointBecomesComma", 1, u',', "2.25", "2,25"},
                      SpinLayoutCase{"ManyDecimalsKeepThemAll", 5, u'.', "1.2", "1.20000"},
                      SpinLayoutCase{"EmptyTakesTheFallBack", 2, u'.', "", "3.00"},
                      SpinLayoutCase{"IntegerPart", 0, u'.', "12.7", "12"},
                      SpinLayoutCase{"IntegerOfLeadingPoint", 0, u'.', ".7", "0"},
                      SpinLayoutCase{"IntegerWithoutPoint", 0, u'.', "12", "12"}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(SpinEditFixture, ChecksNumbersOfEachMode) {
  // An empty text passes in both modes. The 32-bit limit applies to integers alone, and float mode
  // takes point and comma alike, whichever DecimalSeparator is set. The words inf and nan must
  // fail, although common C parsers read them as numbers.
  struct {
    const char* Text;
    bool Int, Float;
  } const Cases[] = {{"12", true, true},           {"", true, true},        {"-3", true, true},
                     {"1.5", false, true},         {",5", false, true},     {"1,5", false, true},
                     {"2147483647", true, true},   {"2147483648", false, true},
                     {"-2147483648", true, true},  {"abc", false, false},   {"1.2.3", false, false},
                     {"inf", false, false},        {"nan", false, false}};
  for (const auto& C : Cases) {
    Spin->Mode = semInt;
    EXPECT_EQ(Spin->CheckValue(SpinWide(C.Text)), C.Int) << C.Text;
    Spin->Mode = semFloat;
    EXPECT_EQ(Spin->CheckValue(SpinWide(C.Text)), C.Float) << C.Text;
  }
}

TEST_F(SpinEditFixture, ReadsValuesWithItsSeparatorOrTheFallBack) {
  Spin->DecimalSeparator = u',';
  Box->SetText(u"2,5");
  EXPECT_EQ(Spin->GetFloatValue(), 2.5);
  EXPECT_EQ(Spin->GetIntValue(), 7);  // not an integer: trunc(Value)
  Box->SetText(u"letters");
  // Still 7 after 2.5 was read above: reading does not replace the fall-back Value.
  EXPECT_EQ(Spin->GetFloatValue(), 7.0);
  Box->SetText(u"-12");
  EXPECT_EQ(Spin->GetIntValue(), -12);
}

TEST_F(SpinEditFixture, SwitchingModesRewritesOrClearsTheText) {
  Box->SetText(u"3");
  Spin->DecimalSeparator = u',';
  Spin->SetMode(semFloat);
  EXPECT_EQ(Text(), "3");  // FloatToStrEx drops trailing zeros
  Box->SetText(u"2,75");
  Spin->SetMode(semInt);  // not an integer text
  // The text is cleared, not cut down to 2.
  EXPECT_EQ(Text(), "");
  Box->SetText(u"42");
  Spin->SetMode(semInt);
  EXPECT_EQ(Text(), "42");
  EXPECT_EQ(Spin->Decimals, 0);
}

TEST_F(SpinEditFixture, ReturnFocusLossAndReadOnlyFollowTheRules) {
  Spin->Mode = semFloat;
  Spin->Decimals = 1;
  Spin->DecimalSeparator = u',';
  Spin->SetMinMax(0, 10);
  // The key events go to the focused control, so the inner edit needs the focus before Return is
  // sent.
  Box->Edit->SetFocus();
  Box->SetText(u"2.25");
  EXPECT_TRUE(Box->Focused);
  Bench.Key(13, kDown);
  EXPECT_EQ(Text(), "2,25");
  EXPECT_EQ(Box->Edit->GetSelText(), u"2,25");  // selected while focused
  Box->SetText(u"99");
  Bench.Key(13, kDown);
  // 99 is brought down to Max and then laid out with one decimal.
  EXPECT_EQ(Text(), "10,0");
  // Up and Down keys step and are used up.
  EXPECT_TRUE(Bench.Key(40, kDown));
  EXPECT_EQ(Text(), "9,0");
  EXPECT_TRUE(Bench.Key(38, kDown));
  EXPECT_EQ(Text(), "10,0");
  // Losing the focus with an empty integer text writes the fall-back.
  Box->SetText(u"10");
  Spin->SetMode(semInt);
  EXPECT_EQ(Text(), "10");
  Box->SetText(u"");
  FocusElsewhere();
  EXPECT_FALSE(Box->Focused);
  EXPECT_EQ(Text(), "7");
  // A read-only edit is never stepped.
  Box->Edit->SetReadOnly(true);
  // A step up would give 8, which lies within 0 to 10, so only the read-only state explains the
  // unchanged 7.
  Spin->PressUpDown(2);
  EXPECT_EQ(Text(), "7");
}

TEST_F(SpinEditFixture, AnEqualRangeIsNotApplied) {
  Spin->SetMode(semInt);
  // Min equal to Max means no range at all, so 40 is not pulled to 5.
  Spin->SetMinMax(5, 5);
  Box->Edit->SetFocus();
  Box->SetText(u"40");
  Bench.Key(13, kDown);
  EXPECT_EQ(Text(), "40");
}

TEST_F(SpinEditFixture, FormatOnChangeClampsEveryKeystroke) {
  Spin->SetMode(semInt);
  Spin->SetMinMax(0, 100);
  Spin->FormatOnChange = true;
  Box->Edit->SetFocus();
  // With the old 7 selected, the first typed character replaces it.
  Box->Edit->SelectAll();
  Type("12.");
  EXPECT_EQ(Text(), "12");
  // Puts the caret behind 12 with nothing selected, so the 5 is appended. That makes 125, which is
  // over Max and becomes 100.
  Box->Edit->SetSelLen(2, 0);
  Type("5");
  EXPECT_EQ(Text(), "100");
  EXPECT_EQ(Box->Edit->GetSelText(), u"100");
  // Without the focus typing is left alone.
  FocusElsewhere();
  Spin->FormatOnChange = true;
  Box->SetText(u"1x");
  EXPECT_EQ(Text(), "1x");
}

TEST_F(SpinEditFixture, AHeldButtonStepsAtThePressThenAfter300ThenEvery50) {
  // A wide range keeps the clamping from hiding a step.
  Spin->SetMinMax(0, 1000);
  Box->SetText(u"10");
  // The up button: the box's right 20 pixels, upper half.
  Bench.Mouse(mMove, 110, 25);
  // The box spans 20 to 120 across and 20 to 44 down, so x 110 is on the buttons and y 25 lies
  // above the middle at 32. The move before it lets the box find the part under the pointer.
  Bench.Mouse(mDown, 110, 25, MOUSE_LEFT);
  ASSERT_EQ(Box->HotPart, 2);
  EXPECT_EQ(Text(), "11");
  EXPECT_TRUE(Box->Edit->Focused);
  std::vector<uint32_t> Steps;
  std::string Last = Text();
  // Goes on one tick at a time to record the exact moment of each step, and ends before the next
  // one due at 450.
  for (uint32_t T = 1; T <= 420; ++T) {
    GSpinClockNow = 50000 + T;
    Bench.Device->PerformAnimate();
    if (Text() != Last) {
      Steps.push_back(T);
      Last = Text();
    }
  }
  EXPECT_EQ(Steps, (std::vector<uint32_t>{300, 350, 400}));
  EXPECT_EQ(Text(), "14");
  Bench.Mouse(mUp, 110, 25, MOUSE_LEFT);
  // The down button (lower half) steps the other way.
  Bench.Mouse(mMove, 110, 40);
  Bench.Mouse(mDown, 110, 40, MOUSE_LEFT);
  Bench.Mouse(mUp, 110, 40, MOUSE_LEFT);
  // No time passes between press and release, so 14 drops by just one.
  EXPECT_EQ(Text(), "13");
}

// What a window does on every change of its box: it lays itself out again
// and the pointer, which did not move, is dispatched afresh as a move.
class TRelayoutOnChange : public TEventHandler {
public:
  TRelayoutOnChange(TFrameDevice* ADevice, TDrawFrame* ARoot) : Device(ADevice), Root(ARoot) {}
  TFrameDevice* Device;
  TDrawFrame* Root;
  int32_t Changes = 0;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override {
    TEventHandler::EventProc(Sender, EventID, Data);
    if (EventID != CTRL_EVENT_CHANGE) return;
    ++Changes;
    // Runs inside the change report, so the box gets a fresh mouse move before the step that
    // caused it has returned.
    Device->UpdateMouse(Root);
  }
};

// In a window with a drawn menu bar (its root moved down by the bar) whose
// answer to each step lays it out again, the held button goes on stepping
// as specified: the box still sees the pointer on its button.
TEST_F(SpinEditFixture, AHeldButtonRepeatsThroughAWindowThatAnswersEachStep) {
  Spin->SetMinMax(0, 1000);
  Box->SetText(u"10");
  constexpr int32_t Bar = 23;
  // Mouse positions are given from the window's top, so each y below has Bar added: 25 becomes 48.
  Bench.RootFrame->SetOrigin(0, Bar);
  auto Window = MakeRef<TRelayoutOnChange>(Bench.Device, Bench.RootFrame);
  Box->GetEvents()->Add(CTRL_EVENT_CHANGE, Window.Get());
  Bench.Mouse(mMove, 110, 25 + Bar);
  Bench.Mouse(mDown, 110, 25 + Bar, MOUSE_LEFT);
  ASSERT_EQ(Box->HotPart, 2);
  EXPECT_EQ(Text(), "11");
  // A hand is never quite still: the pointer moves a pixel on the button.
  Bench.Mouse(mMove, 111, 25 + Bar);
  std::vector<uint32_t> Steps;
  std::string Last = Text();
  for (uint32_t T = 1; T <= 1500; ++T) {
    GSpinClockNow = 50000 + T;
    Bench.Device->PerformAnimate();
    if (Text() != Last) {
      Steps.push_back(T);
      Last = Text();
    }
  }
  // From 300 to 1500 every 50 makes 1200 / 50 + 1 = 25 repeats. With the step at the press, 10
  // becomes 36.
  ASSERT_EQ(Steps.size(), 25u);
  EXPECT_EQ(Steps.front(), 300u);
  EXPECT_EQ(Steps.back(), 1500u);
  EXPECT_EQ(Text(), "36");
  // One change for the press and 25 for the repeats; more than one report per step would be
  // accepted too.
  EXPECT_GE(Window->Changes, 26);
  // Let go: nothing more.
  Bench.Mouse(mUp, 111, 25 + Bar, MOUSE_LEFT);
  // Long enough for ten more repeats if the button still counted as held.
  GSpinClockNow += 500;
  Bench.Device->PerformAnimate();
  EXPECT_EQ(Text(), "36");
  // Takes the handler off the box before Window gives up its reference at the end of the test.
  Box->GetEvents()->Remove(CTRL_EVENT_CHANGE, Window.Get());
}

TEST_F(SpinEditFixture, TheWheelStepsOnlyAFocusedBox) {
  Box->SetText(u"10");
  Bench.Mouse(mMove, 50, 30);
  TWheelParams Up = WheelParams(1, 0, nullptr);
  Bench.Device->PerformWheel(Bench.RootFrame, {}, Up);
  // The pointer is over the box, but without the focus the wheel changes nothing.
  EXPECT_EQ(Text(), "10");
  Box->Edit->SetFocus();
  TWheelParams Up2 = WheelParams(1, 0, nullptr);
  Bench.Device->PerformWheel(Bench.RootFrame, {}, Up2);
  EXPECT_EQ(Text(), "11");
  TWheelParams Down = WheelParams(-2, 0, nullptr);
  Bench.Device->PerformWheel(Bench.RootFrame, {}, Down);
  // A turn of -2 still makes a single step, from 11 to 10.
  EXPECT_EQ(Text(), "10");
}

}  // namespace
