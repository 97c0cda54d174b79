// The cell kinds' value rules without a window (a table per kind: the
// value written and what the control shows and the cell reads back), the
// parameter texts of number edits and track bars, the decimal separator,
// drop-down and list-box items, memo escaping, and the angle dial.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ControlTestHost.h"
#include "base/Localization.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "base/StringList.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/memo/FrameMemo.h"
#include "toolkit/options/ComboProp.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/FrameRoundAngle.h"
#include "toolkit/options/OptionCellKinds.h"
#include "toolkit/colors/ColorDlgHelper.h"
#include "toolkit/options/OptionsPropColor.h"
#include "toolkit/options/OptionsPropFloatEdit.h"
#include "toolkit/options/OptionsPropListBox.h"
#include "toolkit/options/OptionsPropTrackBar.h"

namespace {

using toolkittest::TControlTestHost;
using toolkittest::TDrawOp;

// Gives each test an option list inside the test host, with a fixed size of 360 by 280 so that
// layout does not depend on a window.
struct CellKindsFixture : testing::Test {
  TControlTestHost Host;
  TFrameOptionsList* List = nullptr;
  void SetUp() override {
    List = AllocFrameOptionsList(Host.Root);
    List->SetBoundsRect({0, 0, 360, 280});
  }
  // Puts one cell of the given kind on a line of its own. What Text means depends on the kind: a
  // caption for boxes and buttons, parameters for numbers and track bars, items split by bars for
  // lists.
  TOptionsProp* Cell(TOptionsValueAllocFunc Alloc, const String& Text) {
    return List->NewLine(-1)->Add(Alloc, Text, u"");
  }
};

// One row of the value table. Read differs from Written where the kind normalises, clamps or
// rejects the text, so a new rule is best added as a new row.
struct CellValueCase {
  const char* Name;
  TOptionsValueAllocFunc Alloc;
  const char16_t* Text;     // given with the cell
  const char16_t* Written;  // the value written
  const char16_t* Read;     // the value read back
};

class CellValueTable : public CellKindsFixture, public testing::WithParamInterface<CellValueCase> {};

TEST_P(CellValueTable, WriteThenRead) {
  const CellValueCase& C = GetParam();
  TOptionsProp* P = Cell(C.Alloc, C.Text);
  ASSERT_NE(P, nullptr);
  // Each kind in the table must report a value. The angle dial further down is the counterexample
  // and reports none.
  EXPECT_TRUE(P->HasValue());
  P->SetValue(C.Written);
  EXPECT_EQ(P->GetValue(), C.Read);
  // Reading again changes nothing.
  EXPECT_EQ(P->GetValue(), C.Read);
}

// With min 0, max 1000 and one decimal, 2000 is clamped to 1000, 2.46 rounds to 2.5, and text that
// is no number gives the default 15. Equal limits switch the range off for a number edit, so -7
// passes, but leave a track bar without a span, so it reads empty. Combo values are indices from
// zero: 7 is beyond three items and reads empty, while the word High is no number and counts as 0.
// In the memo rows the doubled backslashes are C++ escapes, so the value holds a backslash and the
// letter n.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CellValueTable,
    testing::Values(
        CellValueCase{"CheckBoxChecked", AllocPropCheckBox, u"Box", u"1", u"1"},
        CellValueCase{"CheckBoxNeutral", AllocPropCheckBox, u"Box", u"2", u"2"},
        CellValueCase{"CheckBoxOtherTextUnchecks", AllocPropCheckBox, u"Box", u"yes", u"0"},
        CellValueCase{"RadioChecked", AllocPropRadioBtn, u"R", u"1", u"1"},
        CellValueCase{"RadioOther", AllocPropRadioBtn, u"R", u"2", u"0"},
        CellValueCase{"SpeedButton", AllocPropSpeedButton, u"S", u"1", u"1"},
        CellValueCase{"Edit", AllocPropEdit, u"", u"some text", u"some text"},
        CellValueCase{"EditText", AllocPropEditText, u"", u"bare", u"bare"},
        CellValueCase{"Label", AllocPropText, u"", u"shown", u"shown"},
        CellValueCase{"Multiline", AllocPropTextEx, u"", u"two words", u"two words"},
        CellValueCase{"MemoTwoLines", AllocPropMemoText, u"", u"one\\ntwo", u"one\\ntwo"},
        CellValueCase{"MemoBackslash", AllocPropMemoText, u"", u"a\\\\b", u"a\\\\b"},
        CellValueCase{"Button", AllocPropButton, u"Caption", u"Other", u"Other"},
        CellValueCase{"NumberClamped", AllocPropEditFloat, u"min:0;max:1000;dec:1;def:15", u"2000", u"1000"},
        CellValueCase{"NumberDecimals", AllocPropEditFloat, u"min:0;max:1000;dec:1;def:15", u"2.5", u"2.5"},
        CellValueCase{"NumberRounds", AllocPropEditFloat, u"min:0;max:1000;dec:1;def:15", u"2.46", u"2.5"},
        CellValueCase{"NumberNotANumber", AllocPropEditFloat, u"min:0;max:1000;dec:1;def:15", u"abc", u"15"},
        CellValueCase{"NumberEmpty", AllocPropEditFloat, u"min:0;max:1000;dec:1;def:15", u"", u""},
        CellValueCase{"NumberNoRangeWhenMinNotBelowMax", AllocPropEditFloat, u"min:5;max:5;dec:0", u"-7", u"-7"},
        CellValueCase{"NumberFreeText", AllocPropEditFloat, u"", u"12 px", u"12 px"},
        CellValueCase{"TrackBarQuarter", AllocPropTrackBar, u"max:100;dec:1", u"25", u"25"},
        CellValueCase{"TrackBarHalfDecimal", AllocPropTrackBar, u"min:0;max:10;dec:1", u"2.5", u"2.5"},
        CellValueCase{"TrackBarCommaDecimal", AllocPropTrackBar, u"min:0;max:10;dec:1", u"2,5", u"2.5"},
        CellValueCase{"TrackBarEmpty", AllocPropTrackBar, u"max:100", u"", u""},
        CellValueCase{"TrackBarNotANumber", AllocPropTrackBar, u"max:100", u"x", u""},
        CellValueCase{"TrackBarNoRange", AllocPropTrackBar, u"min:5;max:5", u"5", u""},
        CellValueCase{"ComboIndex", AllocPropComboBox, u"Low|Medium|High", u"2", u"2"},
        CellValueCase{"ComboOutOfRange", AllocPropComboBox, u"Low|Medium|High", u"7", u""},
        CellValueCase{"ComboNotAnIndex", AllocPropComboBox, u"Low|Medium|High", u"High", u"0"},
        CellValueCase{"ListBoxIndex", AllocPropListBox, u"a|b|c", u"1", u"1"},
        CellValueCase{"ListBoxNone", AllocPropListBox, u"a|b|c", u"", u""}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(CellKindsFixture, CheckBoxStatesShowInTheControl) {
  TOptionsProp* P = Cell(AllocPropCheckBox, u"&Box");
  auto* B = dynamic_cast<TFrameCheckBox*>(P->Ctrl);
  ASSERT_NE(B, nullptr);
  // The cell switches automatic width off, so the box does not size itself to its caption.
  EXPECT_FALSE(B->AutoWidth);
  // The ampersand marks the access key and is not part of the caption text.
  EXPECT_EQ(B->GetCaption()->GetText(), u"Box");
  P->SetValue(u"2");
  EXPECT_EQ(B->State, cbs_Neutral);
  P->SetValue(u"yes");
  EXPECT_EQ(B->State, cbs_Unchecked);
  // Changes the control directly, as a click would, without going through the cell. GetValue must
  // therefore read the control's state and not a copy of the last value written.
  B->SetState(cbs_Checked);
  EXPECT_EQ(P->GetValue(), u"1");
  EXPECT_TRUE(P->GetBoolValue());
}

TEST_F(CellKindsFixture, NumberEditTextAndNormalisation) {
  auto* P = dynamic_cast<TOptionsPropFloatEdit*>(Cell(AllocPropEditFloat, u"min:0;max:1000;dec:1;def:15"));
  ASSERT_NE(P, nullptr);
  // The parameters are parsed when the cell is created, so the limits and decimals are in place
  // before the first value arrives.
  EXPECT_EQ(P->Max, 1000);
  EXPECT_EQ(P->Decimals, 1);
  P->SetValue(u"2000");
  // The clamped number appears in the edit at once, not only when the value is read back.
  EXPECT_EQ(P->Edit->GetText(), u"1000");
  P->SetValue(u"abc");
  EXPECT_EQ(P->Edit->GetText(), u"15");
  // Empty: an empty edit, read back empty until the user types.
  P->SetValue(u"");
  EXPECT_EQ(P->Edit->GetText(), u"");
  EXPECT_EQ(P->GetValue(), u"");
  // Setting the text on the edit itself stands for typing. It must set HasNumber, or the value
  // would go on reading empty after the empty write above. The text stays unclamped until GetValue
  // brings 1234.56 down to 1000.
  P->Edit->SetText(u"1234.56");
  EXPECT_TRUE(P->HasNumber);
  EXPECT_EQ(P->GetValue(), u"1000");
  // Every parameter text starts from zeros.
  P->SetText(u"max:100;dec:1;def:59");
  EXPECT_EQ(P->Default, 59);
  P->SetText(u"max:100");
  // Without a dec field the decimals are -1, which tells a missing setting from dec:0. The default
  // from the previous text is gone as well.
  EXPECT_EQ(P->Decimals, -1);
  EXPECT_EQ(P->Default, 0);
  String V;
  EXPECT_FALSE(P->GetParamByName(u"max", V));  // no kind answers GetParam
  // An unknown name stops the parsing; the fields before it keep their values.
  P->SetText(u"min:1;bogus:2;max:9");
  // Parsing runs left to right and stops at the unknown name, so min is taken. The max field
  // behind it is not reached and Max keeps the zero of the reset, not the 100 set before.
  EXPECT_EQ(P->Min, 1);
  EXPECT_EQ(P->Max, 0);
}

TEST_F(CellKindsFixture, NumberEditFollowsTheDecimalSeparator) {
  // The separator is a global variable, so it is saved here and put back in the last line.
  // Otherwise later tests would read and write numbers with a comma.
  const char16_t Saved = DecimalSeparator;
  DecimalSeparator = u',';
  TOptionsProp* Free = Cell(AllocPropEditFloat, u"");
  auto* FreeEdit = dynamic_cast<TOptionsPropFloatEdit*>(Free)->Edit;
  FreeEdit->SetText(u"3,5");
  // Values always use a point, whatever the separator is, while the edit shows the separator. The
  // conversion also applies to a cell without parameters: 3,5 reads as 3.5, and 2.25 is shown as
  // 2,25.
  EXPECT_EQ(Free->GetValue(), u"3.5");
  Free->SetValue(u"2.25");
  EXPECT_EQ(FreeEdit->GetText(), u"2,25");
  auto* Num = dynamic_cast<TOptionsPropFloatEdit*>(Cell(AllocPropEditFloat, u"max:10;dec:2"));
  Num->SetValue(u"1.5");
  EXPECT_EQ(Num->Edit->GetText(), u"1,5");
  EXPECT_EQ(Num->GetValue(), u"1.5");
  DecimalSeparator = Saved;
}

TEST_F(CellKindsFixture, TrackBarPositionAndParameters) {
  auto* P = dynamic_cast<TOptionsPropTrackBar*>(Cell(AllocPropTrackBar, u"max:100;dec:1"));
  ASSERT_NE(P, nullptr);
  P->SetValue(u"25");
  // The tracker works in fractions of the range: (25 - 0) / (100 - 0) = 0.25.
  EXPECT_FLOAT_EQ(P->Tracker()->Pos, 0.25f);
  EXPECT_TRUE(P->HasPos);
  // Unnamed fields keep their values.
  P->SetText(u"min:50");
  // Unlike the number edit, a new parameter text does not reset the fields here, so max 100 and
  // one decimal survive a text that names only min.
  EXPECT_EQ(P->Max, 100);
  EXPECT_EQ(P->Decimals, 1);
  // The track bar takes no default.
  P->SetText(u"def:3;max:7");
  // The def field is unknown to this kind and ends the parsing, so the max:7 behind it is not
  // applied.
  EXPECT_EQ(P->Max, 100);
  // The slider at 0 with no value reads empty; moved by the user, a value.
  P->SetValue(u"");
  EXPECT_FLOAT_EQ(P->Tracker()->Pos, 0);
  // Position 0 alone would mean the minimum, which is 50 by now. The cell has to remember that no
  // value was set in order to read empty.
  EXPECT_EQ(P->GetValue(), u"");
  P->Tracker()->SetPos(0.5f, false);
  // The min of 50 set earlier still holds: 50 + 0.5 x (100 - 50) = 75.
  EXPECT_EQ(P->GetValue(), u"75");
}

TEST_F(CellKindsFixture, ComboItemsAndCaption) {
  auto* P = dynamic_cast<TComboProp*>(Cell(AllocPropComboBox, u"Low|Medium|High"));
  ASSERT_NE(P, nullptr);
  // Before any value is written the button shows the first item.
  EXPECT_EQ(P->Button->GetCaption()->GetText(), u"Low");
  // The item text can be read back in the form it was given, joined by bars.
  EXPECT_EQ(P->GetText(), u"Low|Medium|High");
  ASSERT_NE(P->Combo, nullptr);
  ASSERT_EQ(P->Combo->Items->GetCount(), 3);
  EXPECT_EQ(P->Combo->Items->GetString(2), u"High");
  P->SetValue(u"2");
  EXPECT_EQ(P->Button->GetCaption()->GetText(), u"High");
  P->SetValue(u"7");
  // An index past the end clears the caption and does not keep High from the write before.
  EXPECT_EQ(P->Button->GetCaption()->GetText(), u"");
  // Equal items: the last one; case counts.
  P->SetText(u"a|b|a");
  P->Button->GetCaption()->SetText(u"a");
  // The value is found by comparing the button's caption with the items. In a|b|a both 0 and 2
  // match and the later one wins. The capital B below matches nothing, so it reads empty.
  EXPECT_EQ(P->GetValue(), u"2");
  P->Button->GetCaption()->SetText(u"B");
  EXPECT_EQ(P->GetValue(), u"");
}

TEST_F(CellKindsFixture, ListBoxItemsAndSelection) {
  auto* P = dynamic_cast<TOptionsProp_ListBox*>(Cell(AllocPropListBox, u"a|b|c"));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->ListBox->List->GetCount(), 3);
  EXPECT_EQ(P->GetText(), u"a|b|c");
  P->SetValue(u"2");
  EXPECT_EQ(P->ListBox->List->GetItemIndex(), 2);
  // New items replace the old ones. Appending them would give five here, not two.
  P->SetText(u"x|y");
  EXPECT_EQ(P->ListBox->List->GetCount(), 2);
}

TEST_F(CellKindsFixture, MemoStoresOneLine) {
  TOptionsProp* P = Cell(AllocPropMemoText, u"");
  auto* M = dynamic_cast<TFrameMemo*>(P->Ctrl);
  ASSERT_NE(M, nullptr);
  // The value holds a backslash followed by n, and the memo turns that pair into a real line
  // break.
  P->SetValue(u"first\\nsecond");
  EXPECT_EQ(M->GetText(), u"first\r\nsecond");
  M->SelectAll();
  // Replaces the whole text as typing over a selection does. On reading, the line break becomes
  // backslash n and the single backslash is doubled. Without the doubling, a typed backslash
  // before an n would come back as a line break.
  M->InDel(u"x\r\ny\\z");
  EXPECT_EQ(P->GetValue(), u"x\\ny\\\\z");
  // The memo keeps the mouse wheel for itself, unlike the edit cells in the next test.
  EXPECT_TRUE(M->AcceptWheel);
}

TEST_F(CellKindsFixture, ControlsInCellsLeaveTheWheelToTheList) {
  TOptionsProp* P = Cell(AllocPropEdit, u"");
  EXPECT_FALSE(P->Ctrl->AcceptWheel);
  // The edit control consists of an outer frame and an inner edit, and both must refuse the wheel.
  // Either one accepting it would keep the list from scrolling under the pointer.
  EXPECT_FALSE(dynamic_cast<TFrameEdit*>(P->Ctrl)->Edit->AcceptWheel);
}

TEST_F(CellKindsFixture, ButtonCaptionsAndSpeedButtons) {
  TOptionsProp* B = Cell(AllocPropButton, u"&Open");
  // A button cell's value is its caption, without the access key mark.
  EXPECT_EQ(B->GetValue(), u"Open");
  TOptionsProp* S = Cell(AllocPropSpeedButton, u"Toggle");
  auto* SB = dynamic_cast<TFrameSpeedButton*>(S->Ctrl);
  ASSERT_NE(SB, nullptr);
  // The click below reads back as 1 because AutoCheck lets the button switch its own state.
  EXPECT_TRUE(SB->AutoCheck);
  SB->Click();
  EXPECT_EQ(S->GetValue(), u"1");
}

// Format is the text given with the cell, Color the colour set through the helper, and Read the
// text the cell must give for it.
struct ColorCellCase {
  const char* Name;
  const char16_t* Format;
  TFColorA Color;
  const char16_t* Read;
};

class ColorCellTable : public CellKindsFixture, public testing::WithParamInterface<ColorCellCase> {};

TEST_P(ColorCellTable, ColourWrittenInTheCellsFormat) {
  auto* P = dynamic_cast<TOptionsProp_Color*>(Cell(AllocPropColorDlg, GetParam().Format));
  ASSERT_NE(P, nullptr);
  ASSERT_NE(P->ColorHelper, nullptr);
  // Sets the colour on the helper, past the cell's own parser, so the first check covers writing
  // alone. Feeding the result back through SetValue then shows that the parser and the writer
  // agree.
  P->ColorHelper->SetColorProp(GetParam().Color);
  EXPECT_EQ(P->GetValue(), GetParam().Read);
  // Written back, the value shows the same colour.
  P->SetValue(GetParam().Read);
  EXPECT_EQ(P->GetValue(), GetParam().Read);
}

// Alpha is written only with usealpha and only when it is not 255: 128 adds a fourth number, full
// opacity leaves three. In the integer form red is the lowest byte, so red is 255 and blue is 255
// x 65536 = 16711680. A missing or unknown format name means hexadecimal.
INSTANTIATE_TEST_SUITE_P(
    Formats, ColorCellTable,
    testing::Values(ColorCellCase{"RgbOpaque", u"Color_RGB,usealpha", FColorA(255, 0, 0, 255), u"255,0,0"},
                    ColorCellCase{"RgbAlpha", u"Color_RGB,usealpha", FColorA(255, 0, 0, 128), u"255,0,0,128"},
                    ColorCellCase{"RgbWithoutAlpha", u"Color_RGB", FColorA(255, 0, 0, 128), u"255,0,0"},
                    ColorCellCase{"Hex", u"Color_HEX", FColorA(255, 0, 0, 255), u"#FF0000"},
                    ColorCellCase{"HexUpperCase", u"Color_HEX", FColorA(0xAB, 0xCD, 0xEF, 255), u"#ABCDEF"},
                    ColorCellCase{"IntRed", u"Color_INT", FColorA(255, 0, 0, 255), u"255"},
                    ColorCellCase{"IntBlue", u"Color_INT", FColorA(0, 0, 255, 255), u"16711680"},
                    ColorCellCase{"DefaultIsHex", u"", FColorA(0, 128, 0, 255), u"#008000"},
                    ColorCellCase{"UnknownKeepsHex", u"Color_XYZ", FColorA(1, 2, 3, 255), u"#010203"}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(CellKindsFixture, ColorCellEmptyAndUnreadableValues) {
  auto* P = dynamic_cast<TOptionsProp_Color*>(Cell(AllocPropColorDlg, u"Color_HEX"));
  ASSERT_NE(P, nullptr);
  // Empty: an undefined colour that reads back empty.
  P->SetValue(u"");
  // Empty is a state of its own, marked by NotDefine. It must not turn into black or the default
  // colour.
  EXPECT_TRUE(P->ColorHelper->NotDefine);
  EXPECT_EQ(P->GetValue(), u"");
  // Every written form is read, whatever the cell's own format.
  P->SetValue(u"0,0,255");
  EXPECT_EQ(P->GetValue(), u"#0000FF");
  P->SetValue(u"65280");
  // 65280 is 255 x 256, which is full green in the second byte.
  EXPECT_EQ(P->GetValue(), u"#00FF00");
  // Unreadable text gives the helper's default colour.
  P->ColorHelper->DefColor = FColorA(0x12, 0x34, 0x56, 255);
  P->SetValue(u"abc");
  // Unreadable text counts as a defined colour, in contrast to empty text, so the default is shown
  // and read back.
  EXPECT_FALSE(P->ColorHelper->NotDefine);
  EXPECT_EQ(P->GetValue(), u"#123456");
  P->SetValue(u"1,2,x");
  // One bad component spoils the whole text. The readable 1 and 2 are not used.
  EXPECT_EQ(P->GetValue(), u"#123456");
}

// ---- Angle dial --------------------------------------------------------------------------

struct DialFixture : CellKindsFixture {
  TFrameRoundAngle* Dial = nullptr;
  TOptionsProp* DialCell = nullptr;
  std::vector<double> Changes;
  void OnDialChange(double V) { Changes.push_back(V); }
  void SetUp() override {
    // The base has to run first, because it creates the list that the lines below use.
    CellKindsFixture::SetUp();
    // A fixed column, so the dial keeps its size.
    TOptionsLineFormat* F = List->GetFormat(1);
    F->Add(10);
    F->Add(10 + 6 + 40);
    DialCell = List->NewLine(1)->Add(AllocRoundAngle, u"", u"");
    DialCell->SetID(u":dial:angle");
    Dial = dynamic_cast<TFrameRoundAngle*>(DialCell->Ctrl);
    ASSERT_NE(Dial, nullptr);
    Dial->OnChange = MakeMethod<&DialFixture::OnDialChange>(this);
  }
  // A mouse event at (X, Y) of the dial.
  void DialMouse(int32_t X, int32_t Y, TMouseAction A, int32_t Button, bool Held = false) {
    const TPoint P = Dial->ClientToAbsolute(X, Y);
    Host.Mouse(P.X, P.Y, A, Button, A == mDown || Held ? TShiftState{ssLeft} : TShiftState{});
  }
};

TEST_F(DialFixture, SizesAtScaleOne) {
  EXPECT_EQ(Dial->GetRequiredWidth(), 40);
  EXPECT_EQ(Dial->Height, 40);
  EXPECT_EQ(Dial->Circle->Width(), 40);
  EXPECT_EQ(Dial->Needle->Width(), 20);
  EXPECT_EQ(Dial->Needle->Height(), 4);
  // The dial reports its angle through OnChange and does not take part in the cells' reading and
  // writing of values.
  EXPECT_FALSE(DialCell->HasValue());
}

struct DialPointCase {
  int32_t X, Y;
  double Angle;
};

class DialPoints : public DialFixture, public testing::WithParamInterface<DialPointCase> {};

// The dial is 40 wide, so its centre is (20, 20). Y grows downwards, so angles grow clockwise on
// screen: the point (20, 35) below the centre is a quarter turn.
TEST_P(DialPoints, AngleOfAPoint) {
  EXPECT_NEAR(Dial->PointAngle(GetParam().X, GetParam().Y), GetParam().Angle, 1e-9);
}

// Angles lie above zero and up to a full turn. Straight right gives 2 pi and not 0, and so does
// the centre itself, which has no direction. The point (30, 10) is 10 right and 10 up, so it gives
// 2 pi less pi / 4.
INSTANTIATE_TEST_SUITE_P(Dial, DialPoints,
                         testing::Values(DialPointCase{35, 20, 2 * std::numbers::pi},
                                         DialPointCase{20, 35, std::numbers::pi / 2},
                                         DialPointCase{5, 20, std::numbers::pi},
                                         DialPointCase{20, 5, 3 * std::numbers::pi / 2},
                                         DialPointCase{20, 20, 2 * std::numbers::pi},
                                         DialPointCase{30, 30, std::numbers::pi / 4},
                                         DialPointCase{30, 10, 2 * std::numbers::pi - std::numbers::pi / 4}));

TEST_F(DialFixture, PressDragAndRelease) {
  // Moving over the dial without a button held must not change the angle.
  DialMouse(20, 35, mMove, 0);
  EXPECT_TRUE(Changes.empty());
  // The press alone already sets the angle, with no movement needed, and starts the drag.
  DialMouse(20, 35, mDown, 1);
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_NEAR(Changes[0], std::numbers::pi / 2, 1e-9);
  EXPECT_TRUE(Dial->Dragging);
  // While dragging, each move reports a new angle: the point left of the centre is half a turn.
  DialMouse(5, 20, mMove, 0, true);
  ASSERT_EQ(Changes.size(), 2u);
  EXPECT_NEAR(Dial->Angle, std::numbers::pi, 1e-9);
  // The release elsewhere changes nothing.
  DialMouse(35, 20, mUp, 1);
  EXPECT_EQ(Changes.size(), 2u);
  EXPECT_NEAR(Dial->Angle, std::numbers::pi, 1e-9);
  EXPECT_FALSE(Dial->Dragging);
}

TEST_F(DialFixture, SetAngleKeepsTheValueAndPaintsTheBarThere) {
  // 7.0 is more than a full turn (about 6.283) and is kept as given, not wrapped. Setting the
  // angle from code raises no change event.
  Dial->SetAngle(7.0);
  EXPECT_EQ(Dial->Angle, 7.0);
  EXPECT_TRUE(Changes.empty());
  const std::vector<TDrawOp> Ops = Host.PaintAll();
  int32_t Images = 0;
  // Counts only the drawing of the circle and the needle, as the host also records what the rest
  // of the list paints.
  for (const TDrawOp& O : Ops) Images += O.Kind == "image" && (O.Object == Dial->Circle || O.Object == Dial->Needle);
  EXPECT_EQ(Images, 2);
  EXPECT_FLOAT_EQ(Dial->Transform.VX.X, float(std::cos(7.0)));
  EXPECT_FLOAT_EQ(Dial->Transform.VX.Y, float(std::sin(7.0)));
  EXPECT_FLOAT_EQ(Dial->Transform.VY.X, float(-std::sin(7.0)));
  // The needle is 4 high and turns about the middle of its left edge, the local point (0, 2). That
  // point must land on the centre (20, 20), so the origin is the centre less twice VY. With VY =
  // (-sin, cos) this gives 20 + 2 sin and 20 - 2 cos, about (21.31, 18.49) here.
  EXPECT_FLOAT_EQ(Dial->Transform.Origin.X, float(20 + 2 * std::sin(7.0)));
  EXPECT_FLOAT_EQ(Dial->Transform.Origin.Y, float(20 - 2 * std::cos(7.0)));
}

}  // namespace
