// The slider pop-up's logic on a recording device (no window): the value
// texts with their padded decimals, the decimal layout of typed numbers,
// clamping of values, the Up and Down keys, the layout put in place when the
// box loses the focus, the number checker's last valid text and the tool
// bars' list-size icon built through the hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "base/Localization.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/SliderPopupHelper.h"
#include "toolkit/editors/ToolScrollHelper.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/services/InputField.h"
#include "toolkit/toolbars/ToolBarEditors.h"
#include "toolkit/toolbars/ToolBarHelper.h"
#include "toolkit/toolbars/ToolBarItems.h"

namespace {

using toolkittest::TControlBench;

struct SliderTextCase {
  double Value;
  int32_t Decimal;
  char16_t Separator;
  const char16_t* Expected;
};

TEST(SliderPopupTexts, TheValueTextCarriesExactlyDecimalDigitsAfterAPoint) {
  const SliderTextCase Cases[] = {
      {0, 2, u'.', u"0.00"},     {7, 2, u'.', u"7.00"},   {1.5, 2, u'.', u"1.50"},   {0.125, 3, u'.', u"0.125"},
      {0.1, 3, u'.', u"0.100"},  {-2.5, 1, u'.', u"-2.5"}, {3.7, 0, u'.', u"4"},     {100, 0, u'.', u"100"},
      {40, 1, u'.', u"40.0"},    {1.5, 2, u',', u"1.50"}, {0, 2, u',', u"0.00"},    {12.25, 2, u'.', u"12.25"},
  };
  TControlBench Bench;
  for (const SliderTextCase& C : Cases) {
    auto* H = new TSliderPopupHelper(Bench.Root);
    H->DecimalSeparator = C.Separator;
    H->Value = C.Value;
    H->SetDecimal(C.Decimal);
    EXPECT_EQ(H->GetStringValue(), String(C.Expected)) << C.Value << " / " << C.Decimal;
    H->Free();
  }
}

struct SliderLayoutCase {
  const char16_t* Text;
  int32_t Decimal;
  char16_t Separator;
  const char16_t* Expected;
};

TEST(SliderPopupTexts, TypedNumbersArePutIntoTheDecimalLayoutWithoutRounding) {
  const SliderLayoutCase Cases[] = {
      {u"7", 2, u'.', u"7.00"},     {u"1.5", 2, u'.', u"1.50"}, {u"12.50", 2, u'.', u"12.50"},
      {u".5", 2, u'.', u"0.50"},    {u"1.239", 2, u'.', u"1.23"}, {u"", 2, u'.', u"0.00"},
      {u"3.7", 0, u'.', u"3"},      {u".5", 0, u'.', u"0"},     {u"12", 0, u'.', u"12"},
      {u"", 0, u'.', u"0"},         {u"1,5", 2, u',', u"1,50"}, {u"1.5", 2, u',', u"1,50"},
      {u"abc", 1, u'.', u"abc.0"},  // the layout only, not whether it is a number
  };
  TControlBench Bench;
  auto* H = new TSliderPopupHelper(Bench.Root);
  for (const SliderLayoutCase& C : Cases) {
    H->DecimalSeparator = C.Separator;
    H->SetDecimal(C.Decimal);
    String S = C.Text;
    EXPECT_EQ(H->CheckValue(S), String(C.Text) == String(C.Expected)) << std::string(S.begin(), S.end());
    EXPECT_EQ(S, String(C.Expected));
  }
  H->Free();
}

TEST(SliderPopupTexts, ValuesAreClampedToTheRange) {
  TControlBench Bench;
  auto* H = new TSliderPopupHelper(Bench.Root);
  EXPECT_EQ(H->Min, 0);
  EXPECT_EQ(H->Max, 100);
  EXPECT_EQ(H->Step, 1);
  EXPECT_FALSE(H->LiveUpdate);
  H->SetValue(250);
  EXPECT_EQ(H->Value, 100);
  H->SetValue(-3);
  EXPECT_EQ(H->Value, 0);
  H->SetValue(42.5);
  EXPECT_EQ(H->Value, 42.5);
  // Without an attached control the value is the stored one.
  EXPECT_EQ(H->GetValue(), 42.5);
  EXPECT_FALSE(H->IsTracking());
  H->Free();
}

class SliderEditFixture : public ::testing::Test {
public:
  void SetUp() override {
    InstallToolkitControls();
    Box = AllocFrameEdit(Bench.Root->AddFrame(), u"");
    Box->SetName(u"box");
    Box->SetBoundsRect({20, 20, 160, 44});
    Other = AllocFrameEdit(Bench.Root->AddFrame(), u"");
    Other->SetBoundsRect({20, 60, 160, 84});
    Helper = GetScrollEditButtonEx(nullptr, Box);
    Box->Edit->SetFocus();
  }
  // Types S into the focused box, then moves the focus away.
  void TypeAndLeave(const String& S) {
    Box->Edit->SetFocus();
    Box->Edit->SetText(S);
    Other->Edit->SetFocus();
  }
  TControlBench Bench;
  TFrameEdit* Box = nullptr;
  TFrameEdit* Other = nullptr;
  TSliderPopupHelper* Helper = nullptr;
};

TEST_F(SliderEditFixture, TheAttachmentIsMadeOnceWithADropDownButtonAndANumberChecker) {
  EXPECT_EQ(Box->BtnMode, 1);
  EXPECT_EQ(GetScrollEditButtonEx(nullptr, Box), Helper);
  EXPECT_EQ(FindScrollHelper(Box), Helper);
  EXPECT_EQ(FindScrollHelper(nullptr), nullptr);
  EXPECT_NE(Box->FindTag<TEditNumChecker>(), nullptr);
  ASSERT_EQ(Helper->Controls.size(), 1u);
  EXPECT_EQ(Helper->Controls[0]->Provider, Box->Edit);
}

TEST_F(SliderEditFixture, TypedTextIsLaidOutWhenTheBoxLosesTheFocus) {
  Helper->SetDecimal(2);
  Helper->CheckInput = true;
  const std::pair<const char16_t*, const char16_t*> Cases[] = {
      {u"7", u"7.00"}, {u"1.5", u"1.50"}, {u"12.50", u"12.50"}, {u"150", u"100.00"}};
  for (const auto& [Typed, Shown] : Cases) {
    TypeAndLeave(Typed);
    EXPECT_EQ(Box->GetText(), String(Shown)) << std::string(Typed, Typed + std::char_traits<char16_t>::length(Typed));
  }
  // While the box keeps the focus the text stays as typed.
  Box->Edit->SetFocus();
  Box->Edit->SetText(u"3");
  EXPECT_EQ(Box->GetText(), u"3");
  // With no decimals the number is written again, rounded.
  Helper->SetDecimal(0);
  TypeAndLeave(u"3.7");
  EXPECT_EQ(Box->GetText(), u"4");
  // Without CheckInput nothing is rewritten.
  Helper->CheckInput = false;
  TypeAndLeave(u"5.5");
  EXPECT_EQ(Box->GetText(), u"5.5");
}

TEST_F(SliderEditFixture, UpAndDownStepTheNumberWithinTheRange) {
  Box->SetText(u"150");
  EXPECT_TRUE(Bench.Key(38, kDown));
  EXPECT_EQ(Box->GetText(), u"100");
  Box->SetText(u"0");
  EXPECT_TRUE(Bench.Key(40, kDown));
  EXPECT_EQ(Box->GetText(), u"0");
  Box->SetText(u"41");
  EXPECT_TRUE(Bench.Key(40, kDown));
  EXPECT_EQ(Box->GetText(), u"40");
  // The key up is taken as well, but steps nothing.
  EXPECT_TRUE(Bench.Key(40, kUp));
  EXPECT_EQ(Box->GetText(), u"40");
  // Keys write with the separator and without trailing zeros.
  Helper->DecimalSeparator = u',';
  Helper->SetDecimal(2);
  Helper->Step = 0.25;
  Box->SetText(u"1,5");
  EXPECT_DOUBLE_EQ(Helper->GetValue(), 1.5);
  EXPECT_TRUE(Bench.Key(38, kDown));
  EXPECT_EQ(Box->GetText(), u"1,75");
  // With a modifier the arrows pass on to the box.
  Bench.Key(38, kDown, {ssShift});
  EXPECT_EQ(Box->GetText(), u"1,75");
}

TEST_F(SliderEditFixture, RoundValueReadsNumbersAtDecimalDigits) {
  Helper->SetDecimal(1);
  Box->SetText(u"2.26");
  EXPECT_DOUBLE_EQ(Helper->GetValue(), 2.26);
  Helper->RoundValue = true;
  EXPECT_DOUBLE_EQ(Helper->GetValue(), 2.3);
  Box->SetText(u"abc");
  EXPECT_EQ(Helper->GetValue(), 0);
  Helper->Min = 10;
  EXPECT_EQ(Helper->GetValue(), 10);
}

TEST_F(SliderEditFixture, TheNumberCheckerPutsBackTheLastNumberOnAFocusChange) {
  auto* Fresh = AllocFrameEdit(Bench.Root->AddFrame(), u"abc");
  GetScrollEditButtonEx(nullptr, Fresh);
  auto* Checker = Fresh->FindTag<TEditNumChecker>();
  ASSERT_NE(Checker, nullptr);
  EXPECT_EQ(Checker->LastValid, u"0");
  Fresh->Edit->SetFocus();
  Fresh->Edit->SetText(u"12");
  Fresh->Edit->SetText(u"12x");
  EXPECT_EQ(Checker->LastValid, u"12");
  Other->Edit->SetFocus();
  EXPECT_EQ(Fresh->GetText(), u"12");

  const std::pair<const char16_t*, bool> Numbers[] = {{u"1,5", true}, {u"-3", true}, {u"", false},
                                                     {u"1.2.3", false}, {u"2e3", true}, {u"x1", false}};
  for (const auto& [S, Ok] : Numbers) EXPECT_EQ(TEditNumChecker::CheckValue(S), Ok);
}

// The tool bars' list-size icon is a speed button with the slider pop-up
// once the editors are installed.
TEST(SliderOnToolBars, TheListSizeIconGetsASliderFrom40To300) {
  TControlBench Bench;
  InstallToolkitControls();
  InstallToolkitEditors();
  ASSERT_NE(ATTACHTOOLBARSLIDER, nullptr);
  TFramePanel* Panel = AllocFramePanel(Bench.Root->AddFrame(), u"panel");
  Panel->SetBoundsRect({0, 0, 400, 40});
  TToolBarHelper* Bar = AllocToolBar(Panel, u"ToolBarHelper", true);
  auto* B = dynamic_cast<TFrameSpeedButton*>(Bar->InsertItem(0, AllocListSizeIcon, u"filelistsize", u",,30"));
  ASSERT_NE(B, nullptr);
  auto* H = dynamic_cast<TToolScrollHelper*>(FindScrollHelper(B));
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->Min, 40);
  EXPECT_EQ(H->Max, 300);
  EXPECT_EQ(H->Decimal, 0);
  EXPECT_TRUE(H->LiveUpdate);
  EXPECT_TRUE(bool(H->OnChange));
  EXPECT_EQ(H->Events, nullptr);
  ASSERT_EQ(H->Controls.size(), 1u);
  EXPECT_EQ(H->Controls[0]->ReadData, nullptr);
  EXPECT_EQ(H->Controls[0]->WriteData, nullptr);
  TFrameCaption* Cap = B->GetCaption();
  EXPECT_EQ(Cap->ControlsAlign, cca_AfterText);
  // The gap of 7 pixels, then the arrow image.
  ASSERT_GE(Cap->Children.Items.size(), 2u);
  EXPECT_EQ(Cap->Children.Items[0]->Width, 7);
  // A change while sliding goes to an event list when one is given.
  auto* Log = new toolkittest::TControlBenchLog;
  auto* Events = new TEvents(nullptr, 4);
  Events->Add(CTRL_EVENT_CHANGE, Log);
  H->Events = Events;
  H->PerformEventChange(H, B, u"50", false);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"filelistsize:1"}));
  H->Events = nullptr;
  Events->Free();
  Log->Free();
  ATTACHTOOLBARSLIDER = nullptr;
  ATTACHTOOLBARCOMBO = nullptr;
  ALLOCTOOLBAREDIT = nullptr;
  TOOLBAREDITTEXTCONTROL = nullptr;
  GETTOOLBAREDITTEXT = nullptr;
  SETTOOLBAREDITTEXT = nullptr;
  ALLOCINPUTFIELD = nullptr;
}

}  // namespace
