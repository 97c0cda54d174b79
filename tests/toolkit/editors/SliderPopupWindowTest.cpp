// The slider pop-up in a real window on the test display, driven by SDL
// events through the platform's pump: a click on the edit box's drop-down
// button (not on its text) opens a window holding the slider under the box,
// right edges met, with the slider at the box's number; dragging the thumb
// writes the numbers live while the slider tracks; Escape and a second
// click close it; a speed button shows its open look while its pop-up is
// shown.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "base/Localization.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/SliderPopupHelper.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/services/PopupForm.h"

namespace {

uint32_t GSliderWinNow = 100000;
uint32_t SliderWinClock() { return GSliderWinNow; }

struct SliderWindowFixture : testing::Test, sdltest::TFormTestWindow {
  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareFormServicesWindowSuite();
    InstallToolkitEditors();
    // The first popup window of the process makes what lives on (fonts,
    // themes): one opens and closes now, in a window like the tests'.
    SliderWindowFixture Warm;
    Warm.SetUp();
    Warm.ClickDropDownButton();
    Warm.ClickDropDownButton();
    Warm.TearDown();
  }
  void TestBody() override {}
  void SetUp() override {
    GSliderWinNow = 100000;
    TOOLKITCLOCK = &SliderWinClock;
    InstallToolkitLists();
    ASSERT_TRUE(OpenFormTestWindow(Rect(80, 80, 480, 330)));
    Body = new TFramePanel(Win->Root->AddFrame());
    Body->SetBoundsRect({0, 0, 400, 250});
    Body->SetColor(FColorA(240, 240, 240, 255));
    Box = AllocFrameEdit(Body->AddFrame(), u"");
    Box->SetBoundsRect({20, 20, 220, 20});
    Helper = GetScrollEditButton(Win, Box);
    Helper->Min = 0;
    Helper->Max = 10;
    Helper->SetDecimal(2);
    Helper->LiveUpdate = true;
    Button = ALLOCFRAMESPEEDBUTTON(Body->AddFrame(), u"");
    Button->SetBoundsRect({20, 80, 140, 108});
    Button->GetCaption()->SetText(u"50");
    ButtonHelper = GetScrollSpeedButton(Win, Button);
    ASSERT_TRUE(ShowFormTestWindow());
  }
  void TearDown() override {
    CloseFormTestWindow();
    TOOLKITCLOCK = nullptr;
  }

  // A click well after the last one: the reopen guard is over.
  void ClickAt(TFrameControl* C, int32_t X, int32_t Y) {
    GSliderWinNow += 1000;
    const TPoint P = sdltest::FormPoint(Win, C, X, Y);
    sdltest::PushClick(Window, P.X, P.Y);
    sdltest::PumpSDL(4);
  }
  void ClickDropDownButton() { ClickAt(Box, Box->Width - 8, Box->Height / 2); }
  bool PopupShown(TSliderPopupHelper* H) {
    return H->PopupForm && H->PopupForm->FormServices && H->PopupForm->FormServices->GetVisible();
  }
  SDL_Window* PopupWindow(TSliderPopupHelper* H) {
    return H->PopupForm ? SDL_GetWindowFromID(sdltest::FormWindowID(H->PopupForm->FormServices)) : nullptr;
  }
  // Drags the pop-up slider's thumb from its place to the slider's X.
  void DragThumbTo(TSliderPopupHelper* H, int32_t ToX, bool Release) {
    TFrameMediaTracker* S = H->GetSlider();
    SDL_Window* PW = PopupWindow(H);
    ASSERT_NE(PW, nullptr);
    TFormServices* F = H->PopupForm->FormServices;
    const TPoint From = sdltest::FormPoint(F, S, int32_t(S->Pos2X(S->Pos)), S->Height / 2);
    const TPoint To = sdltest::FormPoint(F, S, ToX, S->Height / 2);
    // The real pointer goes to the thumb first and its own motions pass;
    // during the drag the platform reports motions with the button held.
    sdltest::PushMotion(PW, From.X, From.Y);
    sdltest::PumpSDL(4);
    sdltest::PushButton(PW, true, From.X, From.Y);
    SliderHeldMotion(PW, (From.X + To.X) / 2, To.Y);
    SliderHeldMotion(PW, To.X, To.Y);
    sdltest::PumpSDL(3);
    if (Release) {
      sdltest::PushButton(PW, false, To.X, To.Y);
      sdltest::PumpSDL(3);
    }
  }
  static void SliderHeldMotion(SDL_Window* W, int32_t X, int32_t Y) {
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = SDL_GetWindowID(W);
    E.motion.x = X;
    E.motion.y = Y;
    E.motion.state = SDL_BUTTON_LMASK;
    SDL_PushEvent(&E);
  }

  TFramePanel* Body = nullptr;
  TFrameEdit* Box = nullptr;
  TSliderPopupHelper* Helper = nullptr;
  TFrameSpeedButton* Button = nullptr;
  TSliderPopupHelper* ButtonHelper = nullptr;
};

TEST_F(SliderWindowFixture, TheDropDownButtonOpensTheSliderUnderTheBoxAtItsNumber) {
  Box->SetText(u"2.5");
  ClickAt(Box->Edit, 5, Box->Edit->Height / 2);
  EXPECT_TRUE(Box->Edit->Focused);
  EXPECT_FALSE(Helper->PoppedUp) << "a click into the text opens nothing";

  ClickDropDownButton();
  ASSERT_TRUE(Helper->PoppedUp);
  EXPECT_EQ(Helper->PopupCtrl, Box);
  ASSERT_TRUE(PopupShown(Helper));
  TFrameMediaTracker* S = Helper->GetSlider();
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetName(), u"ID_Scroller");
  EXPECT_FLOAT_EQ(S->Pos, 0.25f);
  EXPECT_EQ(Helper->Value, 2.5);
  // 125 pixels wide with a margin of 5 all round; under the box, right
  // edges met.
  EXPECT_EQ(S->Width, 125);
  EXPECT_EQ(S->GetOrigin(), (TPoint{5, 5}));
  const TRect PB = Helper->PopupForm->FormServices->GetBoundsRect();
  EXPECT_EQ(RectWidth(PB), 135);
  EXPECT_EQ(RectHeight(PB), S->Height + 10);
  const TPoint BoxBottomRight = Box->ClientToAbsolute(Box->Width, Box->Height);
  EXPECT_EQ(PB.Right, BoxBottomRight.X);
  EXPECT_EQ(PB.Top, BoxBottomRight.Y);
  // The text is not rewritten by opening.
  EXPECT_EQ(Box->GetText(), u"2.5");

  // A second click on the button closes.
  ClickDropDownButton();
  EXPECT_FALSE(Helper->PoppedUp);
  EXPECT_EQ(Helper->PopupCtrl, nullptr);
  EXPECT_FALSE(PopupShown(Helper));

  // A text that is not a number opens at Min, one beyond the range at Max.
  Box->SetText(u"abc");
  ClickDropDownButton();
  ASSERT_TRUE(Helper->PoppedUp);
  EXPECT_FLOAT_EQ(Helper->GetSlider()->Pos, 0.0f);
  ClickDropDownButton();
  Box->SetText(u"250");
  ClickDropDownButton();
  ASSERT_TRUE(Helper->PoppedUp);
  EXPECT_FLOAT_EQ(Helper->GetSlider()->Pos, 1.0f);
  ClickDropDownButton();
}

TEST_F(SliderWindowFixture, DraggingTheThumbWritesTheNumberLiveAndEscapeCloses) {
  Box->SetText(u"0");
  ClickDropDownButton();
  ASSERT_TRUE(PopupShown(Helper));
  TFrameMediaTracker* S = Helper->GetSlider();
  DragThumbTo(Helper, S->Width + 20, false);
  EXPECT_TRUE(Helper->IsTracking());
  EXPECT_FLOAT_EQ(S->Pos, 1.0f);
  EXPECT_EQ(Box->GetText(), u"10.00") << "written while the slider moves";
  sdltest::PushButton(PopupWindow(Helper), false, 0, 0);
  sdltest::PumpSDL(3);
  EXPECT_FALSE(Helper->IsTracking());

  // Half way: the value maps linearly and the text carries two decimals.
  DragThumbTo(Helper, int32_t(S->Pos2X(0.5f)), true);
  EXPECT_NEAR(Helper->Value, 5.0, 0.2);
  const String T = Box->GetText();
  ASSERT_GE(T.size(), 4u);
  EXPECT_EQ(T[T.size() - 3], u'.');
  double Read = 0;
  ASSERT_TRUE(StrToFloatEx(T, Read));
  EXPECT_NEAR(Read, Helper->Value, 0.005);

  sdltest::PushKey(PopupWindow(Helper), SDL_SCANCODE_ESCAPE);
  sdltest::PumpSDL(4);
  EXPECT_FALSE(Helper->PoppedUp);
  EXPECT_EQ(Helper->PopupCtrl, nullptr);
  EXPECT_FALSE(PopupShown(Helper));
  EXPECT_EQ(Box->GetText(), T) << "closing writes nothing";
}

TEST_F(SliderWindowFixture, WithoutLiveUpdateOnlyTheValueFollowsTheSlider) {
  Helper->LiveUpdate = false;
  Box->SetText(u"1");
  ClickDropDownButton();
  ASSERT_TRUE(PopupShown(Helper));
  DragThumbTo(Helper, Helper->GetSlider()->Width + 20, true);
  EXPECT_EQ(Helper->Value, 10);
  EXPECT_EQ(Box->GetText(), u"1");
}

TEST_F(SliderWindowFixture, ASpeedButtonShowsItsOpenLookWhileThePopupShows) {
  ClickAt(Button, 10, Button->Height / 2);
  ASSERT_TRUE(ButtonHelper->PoppedUp);
  EXPECT_TRUE(Button->Checked);
  EXPECT_FLOAT_EQ(ButtonHelper->GetSlider()->Pos, 0.5f);
  ButtonHelper->LiveUpdate = true;
  DragThumbTo(ButtonHelper, -20, true);
  EXPECT_EQ(Button->GetCaption()->GetText(), u"0");
  ClickAt(Button, 10, Button->Height / 2);
  EXPECT_FALSE(ButtonHelper->PoppedUp);
  EXPECT_FALSE(Button->Checked);
}

}  // namespace
