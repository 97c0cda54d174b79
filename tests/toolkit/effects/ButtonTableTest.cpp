// The button table and the check list on a recording device (no window),
// clicked through the device's mouse dispatch: table sizes at several
// scales, growing and shrinking the grid, icon sheets cut into tiles and
// mapped onto the buttons, the sheet chosen for the scale, multiple and
// single choice with the function button, and the check list's layout and
// change reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameRadioButton.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/effects/ButtonTableConfig.h"
#include "toolkit/effects/EffectIcons.h"
#include "toolkit/effects/FrameButtonTable.h"
#include "toolkit/effects/FrameCheckList.h"

namespace {

using toolkittest::TControlBench;

// A sheet of Cols x Rows tiles of TW x TH pixels; tile n is filled with
// the grey level 10 + n.
TImage* ButtonTableSheet(int32_t Cols, int32_t Rows, int32_t TW, int32_t TH) {
  auto* B = new TDirectBitmap(Cols * TW, Rows * TH, PF_BGRA8);
  for (int32_t R = 0; R < Rows; ++R)
    for (int32_t C = 0; C < Cols; ++C) {
      const uint8_t G = uint8_t(10 + R * Cols + C);
      B->FillRect({C * TW, R * TH, C * TW + TW, R * TH + TH}, FColorA(G, G, G, 255));
    }
  return AllocImageWrapper(B, true, String());
}

// The grey level of an icon's top-left pixel; -1 without an icon.
int32_t ButtonTableIconLevel(TFrameButtonTable* T, int32_t Col, int32_t Row) {
  TImage* I = T->GetIcon(Col, Row);
  if (!I) return -1;
  TFColorA Px[1] = {};
  I->GetOriginalBitmap()->GetPixels32(Px, 0, 0, 0, 1);
  const int32_t Level = Px[0].R;
  I->Free();
  return Level;
}

struct ButtonTableFixture : ::testing::Test {
  void SetUp() override { InstallToolkitControls(); }
  TFrameButtonTable* NewTable(TControlBench& B, int32_t Cols, int32_t Rows) {
    auto* T = new TFrameButtonTable(B.Root->AddFrame());
    T->SetName(u"table");
    T->SetOrigin(10, 10);
    T->SetTableSize(Cols, Rows);
    T->Format(T->GetRequiredWidth());
    return T;
  }
  // Clicks the middle of the button at Col, Row.
  void ClickCell(TControlBench& B, TFrameButtonTable* T, int32_t Col, int32_t Row) {
    TFrameButton* Btn = T->GetButtons(Col, Row);
    ASSERT_NE(Btn, nullptr);
    const TPoint P = Btn->ClientToAbsolute(Btn->Width / 2, Btn->Height / 2);
    const TPoint R = B.Root->ClientToAbsolute(0, 0);
    B.Click(P.X - R.X, P.Y - R.Y);
  }
  std::vector<bool> PressedOf(TFrameButtonTable* T) {
    std::vector<bool> P;
    for (TFrameButton* B : T->Buttons) P.push_back(B->Pressed);
    return P;
  }
};

struct ButtonTableSizeCase {
  double Scale;
  int32_t Cols, Rows;
  int32_t Width, Height;
};

TEST_F(ButtonTableFixture, RequiredSizesFollowButtonsGapsAndScale) {
  const ButtonTableSizeCase Cases[] = {
      {1.0, 3, 3, 116, 116},  // 3 x 32 + 2 x 10
      {1.0, 4, 1, 158, 32},   {1.0, 1, 2, 32, 74},  {1.0, 0, 0, 0, 0},
      {1.5, 3, 3, 174, 174},  // 48-pixel buttons, gaps of 15
      {2.0, 2, 2, 148, 148},
  };
  for (const ButtonTableSizeCase& C : Cases) {
    TControlBench B(C.Scale);
    TFrameButtonTable* T = NewTable(B, C.Cols, C.Rows);
    EXPECT_EQ(T->GetRequiredWidth(), C.Width) << C.Scale << " " << C.Cols << "x" << C.Rows;
    EXPECT_EQ(T->GetRequiredHeight(0), C.Height) << C.Scale << " " << C.Cols << "x" << C.Rows;
    EXPECT_EQ(T->GetBtnCount(), C.Cols * C.Rows);
  }
  // Padding is scaled, the button size is not.
  TControlBench B(2.0);
  TFrameButtonTable* T = NewTable(B, 2, 1);
  T->SetButtonSize({20, 30}, {5, 1});
  EXPECT_EQ(T->GetRequiredWidth(), 2 * 30 + 20);
  EXPECT_EQ(T->GetRequiredHeight(0), 32);
  EXPECT_EQ(T->GetButtons(1, 0)->GetOrigin(), (TPoint{50, 0}));
  EXPECT_EQ(T->GetButtons(1, 0)->Width, 30);
}

TEST_F(ButtonTableFixture, ButtonsAreLaidOutRowByRowAndKeepTheirIndexesOnAResize) {
  TControlBench B;
  TFrameButtonTable* T = NewTable(B, 3, 3);
  EXPECT_EQ(T->GetButtons(2, 1)->GetOrigin(), (TPoint{84, 42}));
  EXPECT_EQ(T->GetButtons(3, 0), nullptr);
  EXPECT_EQ(T->GetButtons(0, -1), nullptr);
  EXPECT_EQ(T->GetButtonEx(9), nullptr);
  EXPECT_FALSE(T->GetButtons(0, 0)->GetTabStop());
  EXPECT_EQ(T->IndexToColRow(7), (TPoint{1, 2}));
  TFrameButton* Third = T->GetButtonEx(3);
  const size_t Before = T->Children.Items.size();
  T->SetTableSize(2, 2);
  EXPECT_EQ(T->Children.Items.size(), Before - 5);
  EXPECT_EQ(T->GetButtons(1, 1), Third);  // was column 0 of row 1
  EXPECT_EQ(Third->GetOrigin(), (TPoint{42, 42}));
  EXPECT_EQ(T->IndexOfButton(Third), 3);
  T->SetTableSize(2, 3);
  EXPECT_EQ(T->GetBtnCount(), 6);
  EXPECT_EQ(T->GetButtonEx(3), Third);
  EXPECT_NE(T->GetButtonEx(5), nullptr);
}

TEST_F(ButtonTableFixture, IconSheetsAreCutIntoTilesThatTheMapPutsOnButtons) {
  TControlBench B;
  TFrameButtonTable* T = NewTable(B, 3, 3);
  T->SetCtrlSpace(3);
  // 160 x 60 pixels, 8 x 3 tiles of 20 x 20.
  T->SetButtonMap({ButtonTableSheet(8, 3, 20, 20)}, 8, 3, {0, 1, 2, 8, -1, 23, 40, 5});
  EXPECT_EQ(T->GetRequiredWidth(), 111);
  EXPECT_EQ(T->GetRequiredHeight(0), 111);
  EXPECT_EQ(T->Width, 111);
  EXPECT_EQ(T->GetButtons(1, 0)->Width, 35);
  EXPECT_EQ(ButtonTableIconLevel(T, 0, 0), 10);
  EXPECT_EQ(ButtonTableIconLevel(T, 2, 0), 12);
  EXPECT_EQ(ButtonTableIconLevel(T, 0, 1), 18);
  EXPECT_EQ(ButtonTableIconLevel(T, 2, 1), 33);
  EXPECT_EQ(ButtonTableIconLevel(T, 1, 2), 15);
  // -1, a tile past the sheet and a place past the map leave no icon.
  EXPECT_EQ(ButtonTableIconLevel(T, 1, 1), -1);
  EXPECT_EQ(ButtonTableIconLevel(T, 0, 2), -1);
  EXPECT_EQ(ButtonTableIconLevel(T, 2, 2), -1);
  // A single icon set by hand stays when a new map leaves that button out.
  TImage* Own = ButtonTableSheet(1, 1, 20, 20);
  T->SetIcon(1, 1, Own);
  Own->Free();  // the table shows its own duplicate
  EXPECT_EQ(ButtonTableIconLevel(T, 1, 1), 10);
  T->SetButtonMap({ButtonTableSheet(8, 3, 20, 20)}, 8, 3, {7, 7, 7, 7, -1});
  EXPECT_EQ(ButtonTableIconLevel(T, 1, 1), 10);
  EXPECT_EQ(ButtonTableIconLevel(T, 1, 0), 17);
  // One icon element per button, named "FrameImage".
  int32_t Named = 0;
  for (TFrameControl* C : T->GetButtons(1, 0)->GetCaption()->Children.Items)
    if (C->GetName() == u"FrameImage") ++Named;
  EXPECT_EQ(Named, 1);
  // The function button never shows an icon.
  T->SetFuncButton(0, 0);
  EXPECT_EQ(ButtonTableIconLevel(T, 0, 0), -1);
  T->SetButtonMap({ButtonTableSheet(8, 3, 20, 20)}, 8, 3, {3, 3});
  EXPECT_EQ(ButtonTableIconLevel(T, 0, 0), -1);
  EXPECT_EQ(ButtonTableIconLevel(T, 1, 0), 13);
}

TEST_F(ButtonTableFixture, TheSheetFollowsTheScaleUpToTheLastOneGiven) {
  const std::tuple<double, int32_t, int32_t> Cases[] = {
      {1.0, 4, 0}, {1.24, 4, 0}, {1.25, 4, 1}, {1.5, 4, 2}, {2.0, 4, 3}, {3.0, 4, 3}, {3.0, 2, 1}, {1.0, 0, -1}};
  for (const auto& [Scale, Sheets, Expected] : Cases) {
    TControlBench B(Scale);
    TFrameButtonTable* T = NewTable(B, 2, 1);
    std::vector<TImage*> Images;
    for (int32_t I = 0; I < Sheets; ++I) Images.push_back(ButtonTableSheet(2, 1, 10 + 2 * I, 10 + 2 * I));
    T->SetButtonMap(Images, 2, 1, {0, 1});
    EXPECT_EQ(T->GetMapIndex(), Expected) << Scale << " " << Sheets;
    if (Expected >= 0) {
      EXPECT_EQ(T->ButtonSize.cx, 10 + 2 * Expected) << Scale;
    }
  }
}

TEST_F(ButtonTableFixture, MultipleChoiceTogglesAndTheFunctionButtonPressesAll) {
  TControlBench B;
  TFrameButtonTable* T = NewTable(B, 3, 1);
  T->SetTableSize(3, 2);
  T->Format(T->GetRequiredWidth());
  T->SetFuncButton(2, 1);
  T->GetButtons(1, 1)->SetVisible(false);
  B.Log->Watch(T, {CTRL_EVENT_CHANGE});
  EXPECT_TRUE(T->FunctionButton()->GetEnabled());

  ClickCell(B, T, 0, 0);
  EXPECT_EQ(PressedOf(T), (std::vector<bool>{true, false, false, false, false, false}));
  ClickCell(B, T, 0, 0);
  EXPECT_EQ(PressedOf(T), (std::vector<bool>(6, false)));
  EXPECT_EQ(B.Log->Take(), (std::vector<std::string>{"table:1", "table:1"}));
  // The function button presses every button, the hidden one too.
  ClickCell(B, T, 2, 1);
  EXPECT_EQ(PressedOf(T), (std::vector<bool>(6, true)));
  ClickCell(B, T, 2, 1);
  EXPECT_EQ(PressedOf(T), (std::vector<bool>(6, false)));
  EXPECT_EQ(B.Log->Take().size(), 2u);
  // Pressing the last released visible button shows the function button
  // pressed; releasing any shows it released.
  for (auto [C, R] : {std::pair{0, 0}, {1, 0}, {2, 0}}) ClickCell(B, T, C, R);
  EXPECT_FALSE(T->FunctionButton()->Pressed);
  ClickCell(B, T, 0, 1);
  EXPECT_TRUE(T->FunctionButton()->Pressed);
  EXPECT_FALSE(T->GetButtons(1, 1)->Pressed);  // hidden: not counted
  ClickCell(B, T, 1, 0);
  EXPECT_FALSE(T->FunctionButton()->Pressed);
}

TEST_F(ButtonTableFixture, SingleChoiceKeepsExactlyTheClickedButtonPressed) {
  TControlBench B;
  TFrameButtonTable* T = NewTable(B, 3, 1);
  T->SetFuncButton(2, 0);
  T->SetMultiSelect(false);
  EXPECT_FALSE(T->FunctionButton()->GetEnabled());
  T->FunctionButton()->SetPressed(true);
  B.Log->Watch(T, {CTRL_EVENT_CHANGE});
  ClickCell(B, T, 1, 0);
  EXPECT_EQ(PressedOf(T), (std::vector<bool>{false, true, false}));
  ClickCell(B, T, 1, 0);
  EXPECT_EQ(PressedOf(T), (std::vector<bool>{false, true, false}));
  ClickCell(B, T, 0, 0);
  EXPECT_EQ(PressedOf(T), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(B.Log->Take().size(), 3u);
  // Back to multiple choice the function button works again; moving it
  // enables the old one.
  T->SetMultiSelect(true);
  EXPECT_TRUE(T->FunctionButton()->GetEnabled());
  T->SetMultiSelect(false);
  T->SetFuncButton(0, 0);
  EXPECT_TRUE(T->GetButtons(2, 0)->GetEnabled());
  EXPECT_FALSE(T->GetButtons(0, 0)->GetEnabled());
  EXPECT_TRUE(T->IsFunctionButton(0, 0));
}

TEST_F(ButtonTableFixture, TheCheckListStacksItemsAndReportsOnlyUserChanges) {
  TControlBench B;
  auto* L = new TFrameCheckList(B.Root->AddFrame());
  L->SetName(u"list");
  L->SetOrigin(10, 10);
  EXPECT_EQ(L->GetCount(), 0);
  EXPECT_EQ(L->GetRequiredWidth(), 0);
  EXPECT_EQ(L->GetRequiredHeight(100), 0);
  EXPECT_FALSE(L->GetChecked(0));
  EXPECT_EQ(L->GetCaptions(0), u"");
  TFrameCheckBox* C = L->AddCheck();
  TFrameRadioButton* R = L->AddRadio();
  L->SetCaptions(0, u"Loop");
  L->SetCaptions(1, u"Reverse direction");
  L->Format(40);
  EXPECT_EQ(L->GetCaptions(1), u"Reverse direction");
  EXPECT_EQ(C->GetOrigin(), (TPoint{0, 0}));
  EXPECT_EQ(R->GetOrigin(), (TPoint{0, C->Height + 10}));
  // Items are as wide as the list or as they need, whichever is larger.
  EXPECT_EQ(C->Width, std::max(40, C->GetRequiredWidth()));
  EXPECT_EQ(L->GetRequiredWidth(), std::max(C->GetRequiredWidth(), R->GetRequiredWidth()));
  EXPECT_EQ(L->GetRequiredHeight(40), 2 * (C->GetRequiredHeight(40) + 10));

  B.Log->Watch(L, {CTRL_EVENT_CHANGE});
  L->SetChecked(0, true);
  L->SetChecked(1, true);
  EXPECT_TRUE(L->GetChecked(0));
  EXPECT_TRUE(L->GetChecked(1));
  EXPECT_TRUE(B.Log->Take().empty());
  const TPoint P = C->ClientToAbsolute(5, C->Height / 2);
  const TPoint Root = B.Root->ClientToAbsolute(0, 0);
  B.Click(P.X - Root.X, P.Y - Root.Y);
  EXPECT_FALSE(L->GetChecked(0));
  EXPECT_EQ(B.Log->Take(), (std::vector<std::string>{"list:1"}));
  // An item freed by someone else leaves the list.
  C->Free();
  EXPECT_EQ(L->GetCount(), 1);
  EXPECT_EQ(L->GetCaptions(0), u"Reverse direction");
}

// The fake transitions library: the four direction sheets at 160 x 60,
// 200 x 75, 240 x 90 and 320 x 120 pixels.
TImage* ButtonTableFakeEffectIcon(const String& Name) {
  const std::pair<const char16_t*, int32_t> Sheets[] = {
      {u"BTNRES100_PNG", 20}, {u"BTNRES125_PNG", 25}, {u"BTNRES150_PNG", 30}, {u"BTNRES200_PNG", 40}};
  for (const auto& [N, Side] : Sheets)
    if (Name == N) return ButtonTableSheet(8, 3, Side, Side);
  return nullptr;
}

std::vector<int32_t> ButtonTableIconLevels(TFrameButtonTable* T) {
  std::vector<int32_t> L;
  for (int32_t I = 0; I < T->GetBtnCount(); ++I) {
    const TPoint CR = T->IndexToColRow(I);
    const int32_t Level = ButtonTableIconLevel(T, CR.X, CR.Y);
    L.push_back(Level < 0 ? -1 : Level - 10);
  }
  return L;
}

std::string ButtonTableShown(TFrameButtonTable* T) {
  std::string S;
  for (TFrameButton* B : T->Buttons) S += T->IndexOfButton(B) == T->FuncButton ? 'F' : B->GetVisible() ? '1' : '0';
  return S;
}

struct ButtonTableConfigCase {
  const char* Name;
  String Text;
  std::string Shown;
  std::vector<int32_t> Icons;
};

class ButtonTableConfigTexts : public ::testing::TestWithParam<ButtonTableConfigCase> {};

TEST_P(ButtonTableConfigTexts, ConfigureGridVisibilityAndIcons) {
  const ButtonTableConfigCase& C = GetParam();
  InstallToolkitControls();
  ALLOCEFFECTICON = ButtonTableFakeEffectIcon;
  TControlBench B;
  auto* T = new TFrameButtonTable(B.Root->AddFrame());
  EXPECT_TRUE(ConfigButtonTable(T, C.Text));
  EXPECT_EQ(ButtonTableShown(T), C.Shown);
  EXPECT_EQ(ButtonTableIconLevels(T), C.Icons);
  EXPECT_EQ(T->GetCtrlSpace(), 3);
  ALLOCEFFECTICON = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ButtonTableConfigTexts,
    ::testing::Values(
        ButtonTableConfigCase{"TwoButtons", u"col:2;row:1", "11", {0, 1}},
        ButtonTableConfigCase{"FirstIconGiven", u"col:2;row:1;icons:5", "11", {5, 1}},
        ButtonTableConfigCase{"IconPastTheSheet", u"col:2;row:1;icons:30", "11", {-1, 1}},
        ButtonTableConfigCase{"KeysIgnoreCaseFirstWins", u"COL:2;Row:1;col:5;icons:x-7", "11", {0, 7}},
        ButtonTableConfigCase{"NoGrid", u"used:111;icons:1", "", {}},
        ButtonTableConfigCase{"Gates", CONFIG_DIR_GATES, "11111111", {8, 9, 10, 11, 12, 13, 14, 15}},
        ButtonTableConfigCase{"Dir8Out", CONFIG_DIR8OUT, "1111F1111", {0, 1, 2, 3, -1, 4, 5, 6, 7}},
        ButtonTableConfigCase{"Dir8In", CONFIG_DIR8IN, "1111F1111", {7, 6, 5, 4, -1, 3, 2, 1, 0}},
        ButtonTableConfigCase{"Dir4", CONFIG_DIR4, "0101F1010", {-1, 1, -1, 3, -1, 4, -1, 6, -1}}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST(ButtonTableConfig, TheFixedTextsAndTheirMaps) {
  EXPECT_EQ(CONFIG_DIR_GATES, u"col:4;row:2;used:11111111;icons:8-9-10-11-12-13-14-15");
  EXPECT_EQ(CONFIG_DIR8OUT, u"col:3;row:3;used:111121111;icons:0-1-2-3--4-5-6-7");
  EXPECT_EQ(CONFIG_DIR8IN, u"col:3;row:3;used:111121111;icons:7-6-5-4--3-2-1-0");
  EXPECT_EQ(CONFIG_DIR4, u"col:3;row:3;used:010121010;icons:-1--3--4--6-");
  InstallToolkitControls();
  TControlBench B;
  auto* T = new TFrameButtonTable(B.Root->AddFrame());
  EXPECT_FALSE(ConfigButtonTable(T, u""));
  EXPECT_EQ(T->GetBtnCount(), 0);
  // Without the transitions library the map is kept and no icon shows.
  ASSERT_TRUE(ConfigButtonTable(T, CONFIG_DIR4));
  EXPECT_EQ(T->ButtonMap, (std::vector<int32_t>{-1, 1, -1, 3, -1, 4, -1, 6, -1}));
  EXPECT_EQ(ButtonTableIconLevel(T, 1, 0), -1);
  EXPECT_EQ(T->FuncButton, 4);
  // At 125 % the 25-pixel icons of the second sheet.
  ALLOCEFFECTICON = ButtonTableFakeEffectIcon;
  TControlBench Wide(1.25);
  auto* W = new TFrameButtonTable(Wide.Root->AddFrame());
  ASSERT_TRUE(ConfigButtonTable(W, CONFIG_DIR8OUT));
  EXPECT_EQ(W->ButtonSize, (TSize{25, 25}));
  EXPECT_EQ(W->GetButtons(0, 0)->Width, 25 + 18);  // padding 15 at 125 %
  ALLOCEFFECTICON = nullptr;
}

}  // namespace
