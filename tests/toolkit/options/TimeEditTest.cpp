// The time edit and its option cell on a recording device: the texts of
// values and the values of texts as tables, typing refused or accepted and
// confirmed by Return and focus changes, the range, stepping the field under
// the caret with the keys, the buttons and the wheel, and the cell's value.
#include <gtest/gtest.h>

#include <string>

#include "ControlTestBench.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/RepeatHelper.h"
#include "toolkit/options/FrameTimeEdit.h"
#include "toolkit/options/TimeEditOptionsProp.h"

namespace {

using toolkittest::TControlBench;

// Each code unit is narrowed to one char with no encoding step, which is enough because the time
// texts compared here are plain ASCII: digits, colons, a dot and a minus sign.
std::string TimeEditUtf8(const String& S) { return std::string(S.begin(), S.end()); }
String TimeEditWide(const std::string& S) { return String(S.begin(), S.end()); }

// Each unit folds into the next smaller one, so (1, 2, 3, 4) gives 3723 seconds and then 3723004
// ms. The 64-bit type matters: the 70000 hours used below are 252000000000 ms, too many for 32
// bits.
constexpr int64_t TimeEditHms(int64_t H, int64_t M, int64_t S, int64_t Ms) {
  return ((H * 60 + M) * 60 + S) * 1000 + Ms;
}

struct TimeTextCase {
  const char* Name;
  int64_t Ms;
  // The flags name the fields shown even at zero; larger fields appear by themselves once the
  // value reaches them. With 12, zero reads "0.0" while 65500 still reads "1:05.5"; with 14, zero
  // already shows its minutes as "0:00.000".
  uint8_t Flags;
  // Trimming drops trailing zeros of the fraction but keeps one digit: 1500 gives "1.5" instead of
  // "1.500", and zero gives "0.0".
  bool Trim;
  const char* Text;
};

class TimeTextTable : public testing::TestWithParam<TimeTextCase> {};

TEST_P(TimeTextTable, FormatsTheValue) {
  const TimeTextCase& C = GetParam();
  // The sign travels separately from the fields, because MsToTimeComponents turns a negative input
  // into zero. For -1500 the fields come from 1500 and the minus from the flag.
  const int64_t A = C.Ms < 0 ? -C.Ms : C.Ms;
  EXPECT_EQ(TimeEditUtf8(FormatTimeText(MsToTimeComponents(A), C.Ms < 0, C.Flags, C.Trim)), C.Text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, TimeTextTable,
    testing::Values(TimeTextCase{"ZeroInACell", 0, 12, true, "0.0"},
                    TimeTextCase{"ZeroInAPlainEdit", 0, 14, false, "0:00.000"},
                    TimeTextCase{"MinutesAndHalfASecond", 65500, 12, true, "1:05.5"},
                    TimeTextCase{"AllFields", TimeEditHms(1, 2, 3, 4), 12, true, "1:02:03.004"},
                    TimeTextCase{"NinetySeconds", 90000, 12, true, "1:30.0"},
                    TimeTextCase{"HoursWithoutMilliseconds", TimeEditHms(2, 15, 0, 0), 12, true, "2:15:00.0"},
                    TimeTextCase{"NoTrimKeepsThreeDigits", 1500, 12, false, "1.500"},
                    TimeTextCase{"Negative", -1500, 12, true, "-1.5"},
                    TimeTextCase{"SecondsOnly", 7000, 4, false, "7"},
                    TimeTextCase{"MillisecondsComeAfterTheSeconds", 5, 8, true, "0.005"},
                    TimeTextCase{"NoFieldsAtZero", 0, 0, false, "0"}),
    [](const testing::TestParamInfo<TimeTextCase>& I) { return std::string(I.param.Name); });

struct TimeParseCase {
  const char* Name;
  const char* Text;
  // A fault is given as a position counted from 1, with the sign included. In "1.2x" it is 4, the
  // letter itself; in "1:2:3:4" it is 2, the colon that puts a fourth field in front of the three
  // allowed.
  int32_t Error;  // 0: valid
  int64_t Ms;     // signed
};

class TimeParseTable : public testing::TestWithParam<TimeParseCase> {};

TEST_P(TimeParseTable, ReadsTheText) {
  const TimeParseCase& C = GetParam();
  TTimeComponents T;
  bool Neg = false;
  ASSERT_EQ(ParseTimeText(TimeEditWide(C.Text), T, Neg), C.Error);
  // A refused text has no value to compare, so Ms is just a filler in those rows.
  if (C.Error != 0) return;
  // The components hold the magnitude and Neg the sign, so "-1.5" is read as 1500 and negated
  // here.
  EXPECT_EQ(Neg ? -TimeComponentsToMs(T) : TimeComponentsToMs(T), C.Ms);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TimeParseTable,
    testing::Values(TimeParseCase{"MinutesCarryIntoHours", "1:75:00", 0, TimeEditHms(2, 15, 0, 0)},
                    TimeParseCase{"OneDigitFractionIsTenths", "0.5", 0, 500},
                    TimeParseCase{"TwoDigitFractionIsHundredths", "0.05", 0, 50},
                    TimeParseCase{"SecondsCarryIntoMinutes", "90", 0, 90000},
                    TimeParseCase{"UnpaddedFields", "1:2", 0, 62000},
                    TimeParseCase{"AllFields", "1:02:03.004", 0, TimeEditHms(1, 2, 3, 4)},
                    TimeParseCase{"EmptyFieldsCountZero", ":.", 0, 0},
                    TimeParseCase{"EmptyText", "", 0, 0},
                    TimeParseCase{"Negative", "-1.5", 0, -1500},
                    TimeParseCase{"TwoMinusSignsArePositive", "--3", 0, 3000},
                    TimeParseCase{"FourDecimalsRefusedAtTheDot", "1.2345", 2, 0},
                    TimeParseCase{"FourFieldsRefusedAtTheLastColon", "1:2:3:4", 2, 0},
                    TimeParseCase{"LetterRefusedWhereItStands", "1a", 2, 0},
                    TimeParseCase{"LetterInTheFraction", "1.2x", 4, 0},
                    TimeParseCase{"FaultAfterTheSignMovesRight", "-x", 2, 0},
                    TimeParseCase{"SecondDotRefused", "1.2.3", 4, 0},
                    TimeParseCase{"HoursBeyondTheirStore", "70000:00:00", 1, 0}),
    [](const testing::TestParamInfo<TimeParseCase>& I) { return std::string(I.param.Name); });

TEST(TimeComponents, MillisecondsSplitIntoFieldsAndHoursStopAtTheirStore) {
  const TTimeComponents T = MsToTimeComponents(TimeEditHms(1, 2, 3, 4));
  EXPECT_EQ(T.Hour, 1);
  EXPECT_EQ(T.Minute, 2);
  EXPECT_EQ(T.Second, 3);
  EXPECT_EQ(T.Milliseconds, 4);
  // Hours that do not fit are held at the largest time instead of wrapping round to a small one.
  EXPECT_EQ(TimeComponentsToMs(MsToTimeComponents(TimeEditHms(70000, 0, 0, 0))), MAXTIMEEDITMS);
  EXPECT_EQ(TimeComponentsToMs(MsToTimeComponents(-5)), 0);
}

class TimeEditFixture : public testing::Test {
protected:
  void SetUp() override {
    Cell = static_cast<TTimeEditOptionsProp*>(AllocTimeEditProp(Bench.Root->AddFrame()));
    Edit = Cell->GetTimeEdit();
    // These bounds fix the geometry the mouse test depends on: the edit covers x 20 to 140 and y
    // 20 to 44 of the root, with its middle at y 32.
    Cell->SetBoundsRect({20, 20, 140, 44});
    // With automatic height on, the edit could leave the 24 units set next, and the button
    // coordinates would no longer match.
    Edit->SetAutoHeight(false);
    Edit->SetBoundsRect({0, 0, 120, 24});
    // The name is what the event log puts before each entry, as in "time:1".
    Edit->SetName(u"time");
    Bench.Log->Watch(Edit, {CTRL_EVENT_CHANGE});
  }
  std::string Text() { return TimeEditUtf8(Edit->GetText()); }
  void Type(const std::string& Chars) {
    // Every character is sent even if an earlier one was refused, so a test sees the text that
    // remains after all of them.
    for (char C : Chars) Bench.Key(uint16_t(C), kPress);
  }
  // Focuses the edit and selects its whole text.
  void FocusAll() {
    Edit->Edit->SetFocus();
    // With everything selected, the first accepted character replaces the old text instead of
    // being inserted into it.
    Edit->Edit->SelectAll();
  }
  void FocusElsewhere() {
    // The second edit is made on first use and then kept, so a test can leave the field several
    // times.
    if (!Other) Other = AllocFrameEditText(Bench.Root->AddFrame(), u"other");
    Other->SetFocus();
  }
  void Caret(int32_t Pos) { Edit->Edit->SetSel(Pos, Pos); }

  TControlBench Bench;
  TTimeEditOptionsProp* Cell = nullptr;
  TFrameTimeEdit* Edit = nullptr;
  TFrameEditText* Other = nullptr;
};

TEST_F(TimeEditFixture, IsMadeWithSpinButtonsCentredTextAndTheStandardRepeat) {
  TFrameTimeEdit* Plain = AllocFrameTimeEdit(Bench.Root->AddFrame(), u"plain");
  EXPECT_EQ(Plain->GetName(), u"plain");
  EXPECT_EQ(Plain->BtnMode, 2);
  EXPECT_EQ(Plain->Edit->Align, hta_Center);
  EXPECT_EQ(Plain->FormatFlags, 14);
  EXPECT_FALSE(Plain->TrimZeros);
  EXPECT_EQ(TimeEditUtf8(Plain->GetText()), "0:00.000");
  ASSERT_NE(Plain->FindTag<TRepeatHelper>(), nullptr);
  EXPECT_EQ(Plain->FindTag<TRepeatHelper>()->Delay, 500u);
  EXPECT_EQ(Plain->FindTag<TRepeatHelper>()->Speed, 100u);
  // The cell: seconds and milliseconds, trimmed.
  EXPECT_EQ(Edit->FormatFlags, 12);
  EXPECT_TRUE(Edit->TrimZeros);
  EXPECT_EQ(Text(), "0.0");
  EXPECT_TRUE(Cell->HasValue());
}

TEST_F(TimeEditFixture, TheCellValueIsWholeMillisecondsAndEmptyMeansNoText) {
  Cell->SetValue(u"65500");
  EXPECT_EQ(Text(), "1:05.5");
  EXPECT_EQ(Cell->GetValue(), u"65500");
  // Values that are no whole number are ignored.
  Cell->SetValue(u"1.5");
  Cell->SetValue(u"abc");
  EXPECT_EQ(Cell->GetValue(), u"65500");
  // An empty value clears the text, whereas "0" below shows "0.0"; the cell keeps the two apart.
  Cell->SetValue(u"");
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(Cell->GetValue(), u"");
  Cell->SetValue(u"0");
  EXPECT_EQ(Text(), "0.0");
  EXPECT_EQ(Cell->GetValue(), u"0");
}

TEST_F(TimeEditFixture, TypedTextIsKeptWhileValidAndReformattedOnReturn) {
  FocusAll();
  // Emptying the log first makes the count below cover the typing alone.
  Bench.Log->Take();
  Type("1:2");
  EXPECT_EQ(Text(), "1:2");
  EXPECT_EQ(Edit->GetMsTime(), 62000);
  // One change per accepted character. The halfway text "1:" passes too, since an empty field
  // counts as zero.
  EXPECT_EQ(Bench.Log->Take().size(), 3u);
  // A letter is refused: text and caret stay, and nobody hears of it.
  Type("x");
  EXPECT_EQ(Text(), "1:2");
  EXPECT_EQ(Edit->Edit->SelCaret, 3);
  EXPECT_EQ(Edit->Edit->SelAnchor, 3);
  EXPECT_TRUE(Bench.Log->Take().empty());
  Bench.Key(13, kDown);
  EXPECT_EQ(Text(), "1:02.0");
  EXPECT_EQ(Cell->GetValue(), u"62000");
  // A fourth decimal is refused.
  FocusAll();
  Type("0.123");
  Type("4");
  EXPECT_EQ(Text(), "0.123");
  EXPECT_EQ(Edit->GetMsTime(), 123);
}

TEST_F(TimeEditFixture, LeavingTheFieldConfirmsTheTypedText) {
  FocusAll();
  Type("90");
  EXPECT_EQ(Text(), "90");
  FocusElsewhere();
  EXPECT_EQ(Text(), "1:30.0");
  FocusAll();
  Type("1:75:00");
  FocusElsewhere();
  EXPECT_EQ(Text(), "2:15:00.0");
  EXPECT_EQ(Edit->GetMsTime(), TimeEditHms(2, 15, 0, 0));
  FocusAll();
  Type("0.5");
  FocusElsewhere();
  EXPECT_EQ(Text(), "0.5");
  EXPECT_EQ(Edit->GetMsTime(), 500);
}

TEST_F(TimeEditFixture, TheRangeHoldsConfirmedValuesAndNegativeNeedsIt) {
  Edit->SetMinMax(0, 10000);
  FocusAll();
  // While typing, the range is not applied: -3000 is reported as it stands, and Return then raises
  // it to the minimum.
  Type("-3");
  EXPECT_EQ(Edit->GetMsTime(), -3000);
  Bench.Key(13, kDown);
  EXPECT_EQ(Text(), "0.0");
  FocusAll();
  Type("20");
  Bench.Key(13, kDown);
  EXPECT_EQ(Text(), "10.0");
  EXPECT_EQ(Edit->GetMsTime(), 10000);
  // Without a range no time is negative.
  Edit->SetMinMax(5, 5);
  EXPECT_EQ(Edit->MinTime, 0);
  EXPECT_EQ(Edit->MaxTime, 0);
  Edit->SetMsTime(-1500);
  EXPECT_EQ(Text(), "0.0");
  Edit->SetMinMax(-5000, 5000);
  Edit->SetMsTime(-1500);
  EXPECT_EQ(Text(), "-1.5");
  EXPECT_EQ(Cell->GetValue(), u"-1500");
  Edit->SetMsTime(-9000);
  EXPECT_EQ(Text(), "-5.0");
  // Setting the range does not clamp what is shown.
  Edit->SetMinMax(0, 1000);
  EXPECT_EQ(Text(), "-5.0");
  // UpdateTime applies the current range to the shown value, lifting -5000 to the minimum of 0.
  Edit->UpdateTime();
  EXPECT_EQ(Text(), "0.0");
}

TEST_F(TimeEditFixture, UpAndDownStepTheFieldUnderTheCaretAndSelectIt) {
  Edit->SetMsTime(TimeEditHms(0, 59, 59, 0));
  ASSERT_EQ(Text(), "59:59.0");
  Edit->Edit->SetFocus();
  Caret(1);  // in the minutes
  // Stepping carries: one minute more than 59:59 is 1:00:59, and the selection follows the minutes
  // to offsets 2 to 4.
  EXPECT_TRUE(Bench.Key(38, kDown));
  EXPECT_EQ(Text(), "1:00:59.0");
  EXPECT_EQ(Edit->Edit->GetSelText(), u"00");
  EXPECT_EQ(Edit->Edit->SelCaret, 4);
  // The caret after the ":" of a selection ending there counts as before it.
  Edit->Edit->SetSel(5, 2);  // "00:" selected
  Bench.Key(40, kDown);
  EXPECT_EQ(Text(), "59:59.0");
  EXPECT_EQ(Edit->Edit->GetSelText(), u"59");
  EXPECT_EQ(Edit->Edit->SelAnchor, 0);
  // Seconds, then the milliseconds by 100.
  Caret(4);
  Bench.Key(38, kDown);
  EXPECT_EQ(Text(), "1:00:00.0");
  Caret(int32_t(Text().size()));
  Bench.Key(38, kDown);
  EXPECT_EQ(Text(), "1:00:00.1");
  EXPECT_EQ(Edit->Edit->GetSelText(), u"1");
  // The hours.
  Caret(0);
  Bench.Key(40, kDown);
  // The hours stay visible at zero after being stepped, although the value alone would read "0.1".
  EXPECT_EQ(Text(), "0:00:00.1");
  // Below zero without a range stays at zero.
  Edit->SetMsTime(300);
  Caret(0);
  // The caret is in the seconds of "0.3", so the step would give -700 ms.
  Bench.Key(40, kDown);
  EXPECT_EQ(Text(), "0.0");
  // A read-only edit does not step.
  Edit->Edit->SetReadOnly(true);
  Bench.Key(38, kDown);
  EXPECT_EQ(Text(), "0.0");
}

TEST_F(TimeEditFixture, TheButtonsStepByHalfSecondsAndTheWheelOnlyWhenFocused) {
  Edit->SetMsTime(1000);
  Bench.Device->Update(Bench.RootFrame, {0, 0}, {0, 0, 800, 600});
  // The point x 132 lies at the right end of the edit; y 25 falls above its middle at 32 and y 40
  // below it.
  auto PressButton = [this](int32_t Y) {
    Bench.Mouse(mMove, 132, Y);
    Bench.Mouse(mDown, 132, Y, MOUSE_LEFT);
    Bench.Mouse(mUp, 132, Y, MOUSE_LEFT);
  };
  // A press on a button gives the edit the focus.
  PressButton(25);
  EXPECT_TRUE(Edit->Edit->Focused);
  // The up button (the right end, upper half) with the caret in the seconds.
  Edit->SetMsTime(1000);
  Caret(0);
  PressButton(25);
  EXPECT_EQ(Text(), "2.0");
  // The down button steps the milliseconds by 500.
  Caret(int32_t(Text().size()));
  // With the caret in the fraction a button takes 500 ms, so 2000 becomes 1500; the Up and Down
  // keys move the same field by 100.
  PressButton(40);
  EXPECT_EQ(Text(), "1.5");
  // The wheel steps the focused edit only.
  Bench.Mouse(mMove, 60, 30);
  Caret(0);
  TWheelParams Up = WheelParams(1, 0, nullptr);
  Bench.Device->PerformWheel(Bench.RootFrame, {}, Up);
  EXPECT_EQ(Text(), "2.5");
  FocusElsewhere();
  TWheelParams Down = WheelParams(-1, 0, nullptr);
  Bench.Device->PerformWheel(Bench.RootFrame, {}, Down);
  EXPECT_EQ(Text(), "2.5");
}

TEST_F(TimeEditFixture, SettingAValueTellsTheListenersOnce) {
  Bench.Log->Take();
  Edit->SetMsTime(4000);
  EXPECT_EQ(Bench.Log->Take(), std::vector<std::string>{"time:1"});
  // Setting the value already held is no change, so nothing is logged.
  Edit->SetMsTime(4000);
  EXPECT_TRUE(Bench.Log->Take().empty());
}

TEST(TimeEditGapUndo, KeepsNothingAndRefusesNothing) {
  TControlBench Bench;
  TFrameEditText* E = AllocFrameEditText(Bench.Root->AddFrame(), u"gap");
  auto* U = new TGapUndo(E);
  // Accepting the edit while reporting nothing to undo lets text changes go ahead without a
  // history.
  EXPECT_TRUE(U->InDel(u"x"));
  EXPECT_FALSE(U->CanUndo(false));
  EXPECT_FALSE(U->Undo(false));
  E->SetText(u"abc");
  // The same answer is asked for through the edit itself, after a real change of its text.
  EXPECT_FALSE(E->GetUndo()->CanUndo(false));
}

}  // namespace
