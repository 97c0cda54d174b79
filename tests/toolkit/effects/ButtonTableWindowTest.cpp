// The button table and the check list in a real window on the test display,
// clicked through SDL events and the platform's pump: multiple choice
// toggles buttons and the function button presses all; single choice keeps
// the clicked button alone pressed; check boxes and radio buttons of the
// list change and the list reports each change.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameRadioButton.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/effects/ButtonTableConfig.h"
#include "toolkit/effects/EffectIcons.h"
#include "toolkit/effects/FrameButtonTable.h"
#include "toolkit/effects/FrameCheckList.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/services/PopupListBox.h"

namespace {

// Direction sheets of 8 x 3 icons: a dark arrow-like wedge per tile whose
// tone follows the tile number, so that the capture shows which is which.
TImage* EffectsWinIcon(const String& Name) {
  const std::pair<const char16_t*, int32_t> Sheets[] = {
      {u"BTNRES100_PNG", 20}, {u"BTNRES125_PNG", 25}, {u"BTNRES150_PNG", 30}, {u"BTNRES200_PNG", 40}};
  for (const auto& [N, Side] : Sheets) {
    if (Name != N) continue;
    auto* B = new TDirectBitmap(8 * Side, 3 * Side, PF_BGRA8);
    B->FillRect({0, 0, 8 * Side, 3 * Side}, FColorA(0, 0, 0, 0));
    for (int32_t T = 0; T < 24; ++T) {
      const int32_t X = (T % 8) * Side, Y = (T / 8) * Side;
      const uint8_t G = uint8_t(40 + 8 * T);
      for (int32_t R = 2; R < Side - 2; ++R) B->FillRect({X + 2, Y + R, X + 2 + (R * (Side - 4)) / Side, Y + R + 1}, FColorA(G, 60, 160, 255));
    }
    return AllocImageWrapper(B, true, String());
  }
  return nullptr;
}

// Counts change events of one sender.
class TEffectsWinCounter : public TEventHandler {
public:
  int32_t Count = 0;
  void EventProc(TRefObject*, int32_t, TRefObject*) override { ++Count; }
};

struct EffectsWindowFixture : testing::Test, sdltest::TFormTestWindow {
  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareFormServicesWindowSuite();
    // The first window of the process makes what lives on (fonts, glyphs,
    // styles): one like the tests' opens, is clicked and closes now.
    EffectsWindowFixture Warm;
    Warm.SetUp();
    Warm.ClickCell(0, 0);
    for (TFrameControl* Item : std::vector<TFrameControl*>(Warm.List->Items)) Warm.ClickAt(Item, 6, Item->Height / 2);
    Warm.TearDown();
  }
  void TestBody() override {}
  void SetUp() override {
    ALLOCEFFECTICON = EffectsWinIcon;
    InstallToolkitLists();
    ASSERT_TRUE(OpenFormTestWindow(Rect(80, 80, 480, 330)));
    Body = new TFramePanel(Win->Root->AddFrame());
    Body->SetBoundsRect({0, 0, 400, 250});
    Body->SetColor(FColorA(56, 56, 56, 255));  // the window look is the dark one
    Table = new TFrameButtonTable(Body->AddFrame());
    Table->SetOrigin(20, 20);
    ASSERT_TRUE(ConfigButtonTable(Table, CONFIG_DIR8OUT));
    Table->Format(Table->GetRequiredWidth());
    List = new TFrameCheckList(Body->AddFrame());
    List->SetOrigin(220, 20);
    List->AddCheck();
    List->AddRadio();
    List->AddRadio();
    List->SetCaptions(0, u"Loop");
    List->SetCaptions(1, u"Forward");
    List->SetCaptions(2, u"Backward");
    List->Format(List->GetRequiredWidth());
    TableChanges = MakeRef<TEffectsWinCounter>();
    ListChanges = MakeRef<TEffectsWinCounter>();
    Table->GetEvents()->Add(CTRL_EVENT_CHANGE, TableChanges.Get());
    List->GetEvents()->Add(CTRL_EVENT_CHANGE, ListChanges.Get());
    ASSERT_TRUE(ShowFormTestWindow());
  }
  void TearDown() override {
    CloseFormTestWindow();
    ALLOCEFFECTICON = nullptr;
  }
  void ClickAt(TFrameControl* C, int32_t X, int32_t Y) {
    const TPoint P = C->ClientToAbsolute(X, Y);
    const TPoint R = Win->Root->ClientToAbsolute(0, 0);
    sdltest::PushClick(Window, P.X - R.X, P.Y - R.Y);
    sdltest::PumpSDL(4);
  }
  void ClickCell(int32_t Col, int32_t Row) {
    TFrameButton* B = Table->GetButtons(Col, Row);
    ClickAt(B, B->Width / 2, B->Height / 2);
  }
  std::string Pressed() {
    std::string S;
    for (TFrameButton* B : Table->Buttons) S += B->Pressed ? '1' : '0';
    return S;
  }

  TFramePanel* Body = nullptr;
  TFrameButtonTable* Table = nullptr;
  TFrameCheckList* List = nullptr;
  TRef<TEffectsWinCounter> TableChanges, ListChanges;
};

TEST_F(EffectsWindowFixture, MultipleChoiceTogglesAndTheCentrePressesAll) {
  ASSERT_EQ(Table->FuncButton, 4);
  ClickCell(0, 0);
  ClickCell(2, 2);
  EXPECT_EQ(Pressed(), "100000001");
  ClickCell(0, 0);
  EXPECT_EQ(Pressed(), "000000001");
  ClickCell(1, 1);
  EXPECT_EQ(Pressed(), "111111111");
  ClickCell(2, 0);
  EXPECT_EQ(Pressed(), "110101111") << "releasing one releases the centre";
  ClickCell(2, 0);
  EXPECT_EQ(Pressed(), "111111111");
  ClickCell(1, 1);
  EXPECT_EQ(Pressed(), "000000000");
  EXPECT_EQ(TableChanges->Count, 7);
}

TEST_F(EffectsWindowFixture, SingleChoiceKeepsTheClickedButtonAlone) {
  Table->SetMultiSelect(false);
  ClickCell(0, 1);
  EXPECT_EQ(Pressed(), "000100000");
  ClickCell(2, 2);
  EXPECT_EQ(Pressed(), "000000001");
  ClickCell(2, 2);
  EXPECT_EQ(Pressed(), "000000001");
  // The disabled centre does nothing.
  ClickCell(1, 1);
  EXPECT_EQ(Pressed(), "000000001");
  EXPECT_EQ(TableChanges->Count, 3);
}

TEST_F(EffectsWindowFixture, TheCheckListTakesClicksOnItsItems) {
  auto* Box = dynamic_cast<TFrameCheckBox*>(List->Items[0]);
  auto* Second = dynamic_cast<TFrameRadioButton*>(List->Items[2]);
  ASSERT_NE(Box, nullptr);
  ASSERT_NE(Second, nullptr);
  ClickAt(Box, 6, Box->Height / 2);
  EXPECT_TRUE(List->GetChecked(0));
  ClickAt(List->Items[1], 6, List->Items[1]->Height / 2);
  EXPECT_TRUE(List->GetChecked(1));
  ClickAt(Second, 6, Second->Height / 2);
  EXPECT_FALSE(List->GetChecked(1)) << "radio buttons of one list form a group";
  EXPECT_TRUE(List->GetChecked(2));
  EXPECT_GE(ListChanges->Count, 3);
  const int32_t Before = ListChanges->Count;
  List->SetChecked(0, false);
  EXPECT_EQ(ListChanges->Count, Before);
}

}  // namespace
