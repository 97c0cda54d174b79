// The effect parameter cells in an option list without a window: the value
// rules of every kind (a table: the value written, what the control shows
// and what the cell reads back), the button-table cells' sizes with the
// transitions library's icons (a fake), single choice from the cell text,
// the direction tables and the drop-down list counted from one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestHost.h"
#include "base/StringList.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/SysImage.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/SliderPopupHelper.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/effects/EffectIcons.h"
#include "toolkit/effects/EffectProps.h"
#include "toolkit/effects/FrameButtonTable.h"
#include "toolkit/effects/FrameCheckList.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionsLine.h"

namespace {

using toolkittest::TControlTestHost;

// The transitions library's pictures at 100 %, blank.
TImage* EffectPropsFakeIcon(const String& Name) {
  // A width of 0 marks a name that matches no family. Names are matched by prefix, so whatever
  // follows the prefix gets the same 100 % size.
  TSize S{0, 0};
  if (Name.rfind(u"CCLOCKWISE", 0) == 0 || Name.rfind(u"CCOUNTERCLOCKWISE", 0) == 0) S = {19, 22};
  if (Name.rfind(u"CHOURHAND", 0) == 0) S = {27, 27};
  if (Name.rfind(u"CCIRCLE_", 0) == 0 || Name.rfind(u"CDIAMOND_", 0) == 0 || Name.rfind(u"CSQUARE_", 0) == 0) S = {21, 21};
  if (Name.rfind(u"BTNRES100", 0) == 0) S = {160, 60};
  // An unmatched name answers null, which a table has to take as "no picture".
  if (S.cx == 0) return nullptr;
  auto* B = new TDirectBitmap(S.cx, S.cy, PF_BGRA8);
  return AllocImageWrapper(B, true, String());
}

// The first cells of the process make what lives on (the kinds' shared
// parameter names, the edit box's pictures): one of each is made now.
class TEffectPropsEnvironment : public testing::Environment {
  void SetUp() override {
    InstallToolkitControls();
    InstallToolkitLists();
    InstallToolkitEditors();
    TControlTestHost Host;
    TFrameOptionsList* L = AllocFrameOptionsList(Host.Root);
    // One cell per kind of control is enough here, since what is warmed up is shared between
    // cells.
    for (TOptionsValueAllocFunc A : {AllocPropTimeEdit, AllocPropSpinIntEdit, AllocPropSliderEdit, AllocPropSmoothEdit,
                                     AllocPropDir4, AllocPropComboList, AllocPropCheckList}) {
      TOptionsProp* P = L->NewLine(-1)->Add(A, u"", u"");
      // Kinds whose control is an edit also get a text, so that their text path has run once. The
      // cast gives null for the button table and the lists, which are skipped.
      if (auto* E = dynamic_cast<TFrameEdit*>(P->Ctrl)) E->SetText(u"1");
    }
    // The list goes while the host that holds its root is still alive.
    L->Free();
  }
};

// The initializer runs before main, so the environment is registered before the tests start.
// googletest owns the object from then on and deletes it, so nothing here may free it.
testing::Environment* const EffectPropsEnvironment = testing::AddGlobalTestEnvironment(new TEffectPropsEnvironment);

// Host is a member, so its root exists before SetUp hangs the option list on it.
struct EffectPropsFixture : testing::Test {
  TControlTestHost Host;
  TFrameOptionsList* List = nullptr;
  void SetUp() override {
    InstallToolkitControls();
    InstallToolkitLists();
    InstallToolkitEditors();
    // The hook is global to the process and is read when a cell is made, so it must be set before
    // the first Cell call. TearDown clears it again for the suites that follow.
    ALLOCEFFECTICON = EffectPropsFakeIcon;
    List = AllocFrameOptionsList(Host.Root);
    List->SetBoundsRect({0, 0, 360, 400});
  }
  void TearDown() override { ALLOCEFFECTICON = nullptr; }
  // Puts the new cell on a line of its own, so the cells of one test stay independent. Text is the
  // cell text; for the button tables "1" asks for single choice.
  TOptionsProp* Cell(TOptionsValueAllocFunc Alloc, const String& Text) {
    return List->NewLine(-1)->Add(Alloc, Text, u"");
  }
  static TFrameButtonTable* TableOf(TOptionsProp* P) { return dynamic_cast<TFrameButtonTable*>(P->Ctrl); }
  // Gives one character per button, row by row, hidden ones and the centre included. In a 3 x 3
  // table "010100000" means (1, 0) and (0, 1) are pressed.
  static std::string PressedOf(TFrameButtonTable* T) {
    std::string S;
    for (TFrameButton* B : T->Buttons) S += B->Pressed ? '1' : '0';
    return S;
  }
};

// One row of the value table. Name becomes part of the test's name, so it must be unique and made
// of letters and digits.
struct EffectValueCase {
  const char* Name;
  TOptionsValueAllocFunc Alloc;
  const char16_t* Written;
  const char16_t* Shown;  // the edit's text
  const char16_t* Read;
};

class EffectValueTable : public EffectPropsFixture, public testing::WithParamInterface<EffectValueCase> {};

// Checks both directions of the conversion: the stored value becomes display text in the edit, and
// reading the cell turns that text back. 1500 is shown as 1.5 and read as 1500 again.
TEST_P(EffectValueTable, WriteShowRead) {
  const EffectValueCase& C = GetParam();
  TOptionsProp* P = Cell(C.Alloc, u"");
  ASSERT_TRUE(P->HasValue());
  P->SetValue(C.Written);
  auto* E = dynamic_cast<TFrameEdit*>(P->Ctrl);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->GetText(), String(C.Shown));
  EXPECT_EQ(P->GetValue(), String(C.Read));
}

// Times are stored in thousandths of the unit shown, percentages and smoothness in hundredths. A
// comma is accepted as the decimal sign but read back as a point: "0,125" shows 12.5 and reads
// 0.125. Text that is not a number becomes 0, and so does "1.5" in the integer cell, while the
// slider without decimals rounds 42.7 to 43.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EffectValueTable,
    testing::Values(EffectValueCase{"TimeInSeconds", AllocPropTimeEdit, u"1500", u"1.5", u"1500"},
                    EffectValueCase{"TimeWhole", AllocPropTimeEdit, u"2000", u"2", u"2000"},
                    EffectValueCase{"TimeNotANumber", AllocPropTimeEdit, u"abc", u"0", u"0"},
                    EffectValueCase{"TimeEmpty", AllocPropTimeEdit, u"", u"0", u"0"},
                    EffectValueCase{"IntFraction", AllocPropSpinIntEdit, u"1.5", u"0", u"0"},
                    EffectValueCase{"IntLeadingZeros", AllocPropSpinIntEdit, u"007", u"7", u"7"},
                    EffectValueCase{"Percent", AllocPropSliderEdit_Percent, u"0.5", u"50", u"0.5"},
                    EffectValueCase{"PercentComma", AllocPropSliderEdit_Percent, u"0,125", u"12.5", u"0.125"},
                    EffectValueCase{"Smooth", AllocPropSmoothEdit, u"1.5", u"150", u"1.5"},
                    EffectValueCase{"SliderRounds", AllocPropSliderEdit, u"42.7", u"43", u"43"},
                    EffectValueCase{"SliderNotANumber", AllocPropSliderEdit, u"x", u"0", u"0"}),
    [](const auto& I) { return std::string(I.param.Name); });

// Sets the edit's text directly, as typing would, so only the way back to stored units is tested.
// 33.3333 percent is 0.333333 and reads as 0.333, which shows the cut to three decimals.
TEST_F(EffectPropsFixture, TypedTextsReadBackInStoredUnits) {
  const std::tuple<TOptionsValueAllocFunc, const char16_t*, const char16_t*> Cases[] = {
      {AllocPropTimeEdit, u"2.25", u"2250"},
      {AllocPropSliderEdit_Percent, u"12,5", u"0.125"},
      {AllocPropSliderEdit_Percent, u"33.3333", u"0.333"},
  };
  for (const auto& [Alloc, Typed, Read] : Cases) {
    TOptionsProp* P = Cell(Alloc, u"");
    static_cast<TFrameEdit*>(P->Ctrl)->SetText(Typed);
    EXPECT_EQ(P->GetValue(), String(Read));
  }
  // The slider cells: 0 .. 100 without decimals, the smoothness 0.1 .. 200
  // with one; the plain slider edit is 75 design pixels wide.
  TOptionsProp* Slider = Cell(AllocPropSliderEdit, u"");
  TSliderPopupHelper* H = FindScrollHelper(Slider->Ctrl);
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->Min, 0);
  EXPECT_EQ(H->Max, 100);
  EXPECT_EQ(H->Decimal, 0);
  EXPECT_TRUE(H->LiveUpdate);
  TSliderPopupHelper* S = FindScrollHelper(Cell(AllocPropSmoothEdit, u"")->Ctrl);
  ASSERT_NE(S, nullptr);
  // 0.1 has no exact binary form, so this bound is compared with a small tolerance, unlike the
  // whole numbers around it.
  EXPECT_DOUBLE_EQ(S->Min, 0.1);
  EXPECT_EQ(S->Max, 200);
  EXPECT_EQ(S->Decimal, 1);
}

TEST_F(EffectPropsFixture, IconTablesTakeTheirSizesFromTheFirstIcon) {
  // The sizes follow from square buttons 3 apart. The clockwise icon is 19 x 22, its longer side
  // plus 20 gives 42, and two buttons make 2 * 42 + 3 = 87. Variants: 27 + 10 = 37, and 3 * 37 + 2
  // * 3 = 117 both ways. Shapes: 21 + 20 = 41, and 3 * 41 + 2 * 3 = 129 in one row.
  const std::tuple<TOptionsValueAllocFunc, int32_t, int32_t> Cases[] = {
      {AllocPropClockWice, 87, 42}, {AllocPropVariants, 117, 117}, {AllocPropShapes, 129, 41}};
  for (const auto& [Alloc, W, H] : Cases) {
    TFrameButtonTable* T = TableOf(Cell(Alloc, u""));
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->GetRequiredWidth(), W);
    EXPECT_EQ(T->GetRequiredHeight(0), H);
    EXPECT_EQ(T->GetCtrlSpace(), 3);
    TImage* I = T->GetIcon(0, 0);
    EXPECT_NE(I, nullptr);
    // GetIcon hands the caller a reference to release. The check above does not stop the test,
    // hence the guard against null.
    if (I) I->Free();
  }
  // Without the transitions library the buttons keep the table's size.
  ALLOCEFFECTICON = nullptr;
  // A new cell is needed, because the sizes are taken while the table is being set up.
  TFrameButtonTable* T = TableOf(Cell(AllocPropShapes, u""));
  EXPECT_EQ(T->GetButtons(0, 0)->Width, 32 + 20);
  EXPECT_EQ(T->GetIcon(0, 0), nullptr);
}

// With "1" the second click releases the first button, giving "01"; with "2" both stay pressed,
// giving "11".
TEST_F(EffectPropsFixture, TheCellTextOneSelectsSingleChoice) {
  TOptionsProp* Single = Cell(AllocPropClockWice, u"1");
  TFrameButtonTable* T = TableOf(Single);
  EXPECT_FALSE(T->MultiSelect);
  T->GetButtons(0, 0)->Click();
  T->GetButtons(1, 0)->Click();
  EXPECT_EQ(Single->GetValue(), u"01");
  TOptionsProp* Multi = Cell(AllocPropClockWice, u"2");
  TFrameButtonTable* M = TableOf(Multi);
  EXPECT_TRUE(M->MultiSelect);
  M->GetButtons(0, 0)->Click();
  M->GetButtons(1, 0)->Click();
  EXPECT_EQ(Multi->GetValue(), u"11");
}

// A direction value has one digit per visible button in row order and leaves out the centre
// function button, so four directions give four digits although the table holds nine buttons.
TEST_F(EffectPropsFixture, DirectionTablesWalkTheirVisibleButtons) {
  TOptionsProp* P = Cell(AllocPropDir4, u"");
  TFrameButtonTable* T = TableOf(P);
  ASSERT_EQ(T->GetBtnCount(), 9);
  T->GetButtons(1, 0)->SetPressed(true);
  T->GetButtons(1, 2)->SetPressed(true);
  EXPECT_EQ(P->GetValue(), u"1001");  // top, left, right, bottom
  // A value shorter than the table clears the buttons it has no digit for: the bottom one, pressed
  // above, is released. The centre follows only when all four directions are pressed.
  P->SetValue(u"11");
  EXPECT_EQ(PressedOf(T), "010100000");
  EXPECT_FALSE(T->FunctionButton()->Pressed);
  P->SetValue(u"1111");
  EXPECT_TRUE(T->FunctionButton()->Pressed);
  EXPECT_EQ(P->GetValue(), u"1111");
  EXPECT_EQ(Cell(AllocPropDir8Out, u"")->GetValue(), u"00000000");
  EXPECT_EQ(Cell(AllocPropDir8In, u"")->GetValue(), u"00000000");
  EXPECT_EQ(Cell(AllocPropDir_Gates, u"")->GetValue(), u"00000000");
  // The variants table counts all nine buttons, the middle one included, while the eight-way
  // tables leave theirs out.
  EXPECT_EQ(Cell(AllocPropVariants, u"")->GetValue(), u"000000000");
  // The sheet's icons at 100 %: 20-pixel buttons plus 15 padding.
  EXPECT_EQ(T->GetButtons(1, 0)->Width, 35);

  // The unused members of the family: the walk backwards and the four
  // directions of a 3 x 3 table.
  P->SetValue(u"1000");
  // Only the top button is pressed. The forward walk reads "1000", the backward walk gives its
  // mirror image. The last argument chooses between reading (false) and writing (true).
  EXPECT_EQ(EffectButtonTableBackGetSet(T, u"", false), u"0001");
  EXPECT_EQ(EffectDir4GetSet(T, u"", false), u"0100");  // left, top, right, bottom
  EffectDir4GetSet(T, u"1111", true);
  EXPECT_TRUE(T->GetButtons(1, 1)->Pressed);
  // Writing an empty text changes nothing, so the four directions pressed before are still read.
  EffectDir4GetSet(T, u"", true);
  EXPECT_EQ(EffectDir4GetSet(T, u"", false), u"1111");
}

TEST_F(EffectPropsFixture, CheckListAndListFromOne) {
  TOptionsProp* C = Cell(AllocPropCheckList, u"");
  auto* L = dynamic_cast<TFrameCheckList*>(C->Ctrl);
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->GetCount(), 0);
  for (int32_t I = 0; I < 3; ++I) L->AddCheck();
  C->SetValue(u"101");
  EXPECT_EQ(C->GetValue(), u"101");
  // Missing digits clear their boxes: the third box, checked by "101", is off after "1".
  C->SetValue(u"1");
  EXPECT_EQ(C->GetValue(), u"100");

  TOptionsProp* P = Cell(AllocPropComboList, u"");
  auto* B = dynamic_cast<TFrameButton*>(P->Ctrl);
  ASSERT_NE(B, nullptr);
  TComboHelper* H = FindComboHelper(B);
  ASSERT_NE(H, nullptr);
  H->AddItems({u"Slow", u"Medium", u"Fast"}, -1);
  // The rows run in order on one cell, and the empty values depend on the row before. After "7",
  // which lies past the three items and selects nothing, an empty value falls back to the first
  // item; after "2" it leaves Medium selected. "0" and "x" also end at the first item.
  const std::tuple<const char16_t*, const char16_t*, const char16_t*> Cases[] = {
      {u"3", u"Fast", u"3"}, {u"0", u"Slow", u"1"}, {u"x", u"Slow", u"1"}, {u"7", u"", u""}, {u"", u"Slow", u"1"},
      {u"2", u"Medium", u"2"}, {u"", u"Medium", u"2"}};
  for (const auto& [V, Shown, Read] : Cases) {
    P->SetValue(V);
    EXPECT_EQ(B->GetCaption()->GetText(), String(Shown));
    EXPECT_EQ(P->GetValue(), String(Read));
  }
}

}  // namespace
