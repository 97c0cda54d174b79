// The numeric attachments in a real window on the test display, driven by
// SDL events through the platform's pump: a spin box stepped by its buttons
// (held for auto-repeat on a fake clock), the Up and Down keys and the
// wheel, and a float edit changed by a drag over its caption area and by
// its pop-up slider's arrow.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "graphics/core/Bitmap.h"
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
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/FloatEditHelper.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/RepeatClickHelper.h"
#include "toolkit/editors/SpinEditHelper.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/menus/DrawnMenuServices.h"
#include "toolkit/services/PopupListBox.h"

namespace {

uint32_t GNumWinClock = 0;
uint32_t NumericWindowTestClock() { return GNumWinClock; }

std::string NumWinUtf8(const String& S) { return std::string(S.begin(), S.end()); }

struct NumericEditWindowFixture : testing::Test, sdltest::TFormTestWindow {
  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareFormServicesWindowSuite();
    InstallDrawnMenus();
    InstallToolkitEditors();
  }
  void SetUp() override {
    GNumWinClock = 1000000;
    TOOLKITCLOCK = &NumericWindowTestClock;
    InstallDrawnMenus();
    InstallToolkitLists();
    ASSERT_TRUE(OpenFormTestWindow(Rect(80, 80, 480, 330)));
    Body = AllocFramePanel(Win->Root->AddFrame(), u"body");
    Body->SetBoundsRect({0, 0, 400, 250});
    Body->SetColor(FColorA(240, 240, 240, 255));
    SpinBox = AllocFrameEdit(Body->AddFrame(), u"");
    SpinBox->SetBoundsRect({20, 20, 140, 20});
    SpinBox->SetText(u"10");
    Spin = GetSpinEditHelper(SpinBox);
    Spin->SetMinMax(0, 1000);
    Caption = AllocFramePanel(Body->AddFrame(), u"caption");
    Caption->SetBoundsRect({20, 80, 60, 100});
    Caption->SetColor(FColorA(200, 200, 230, 255));
    FloatBox = AllocFrameEdit(Body->AddFrame(), u"");
    FloatBox->SetBoundsRect({70, 78, 190, 78});
    FloatBox->SetText(u"10");
    Float = GetFloatEditHelper2(FloatBox, Caption, 0, 0, true);
    PopupBox = AllocFrameEdit(Body->AddFrame(), u"");
    PopupBox->SetBoundsRect({220, 78, 340, 78});
    PopupBox->SetText(u"50");
    Popup = GetFloatEditHelper(PopupBox, true, Body);
    Popup->SetRange(0, 100, RM_ALL);
    ASSERT_TRUE(ShowFormTestWindow());
  }
  void TearDown() override {
    CloseFormTestWindow();
    ALLOCMENUSERVICES = nullptr;
    TOOLKITCLOCK = nullptr;
  }
  uint32_t WindowID() {
    auto* C = Win->Form ? dynamic_cast<TSDLFormController*>(Win->Form->Controller) : nullptr;
    return C && C->View ? C->View->WindowID() : 0;
  }
  // A point of control C in window pixels.
  TPoint At(TFrameControl* C, int32_t X, int32_t Y) {
    const TPoint P = C->ClientToAbsolute(X, Y);
    const TPoint R = Win->Root->ClientToAbsolute(0, 0);
    return {P.X - R.X, P.Y - R.Y};
  }
  // The middle of part I of the spin box (1 down, 2 up) in window pixels.
  TPoint SpinPart(int32_t I) {
    const TRect& R = SpinBox->ThemeInfo.Parts[I].Rect;
    return At(SpinBox, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  // Puts the real pointer on P and lets its own motion events pass, so
  // that none of them, without buttons, ends a later press.
  void MoveTo(const TPoint& P) {
    sdltest::PushMotion(Window, P.X, P.Y);
    sdltest::PumpSDL(4);
  }
  // A motion with the left button held, as the platform reports one during
  // a drag (the real pointer stays where the press was).
  void HeldMotion(const TPoint& P) { sdltest::PushHeldMotion(Window, P.X, P.Y); }
  void Press(const TPoint& P, bool Down) {
    sdltest::PushButton(Window, Down, P.X, P.Y);
    sdltest::PumpSDL(3);
  }
  // Moves the fake clock on and lets pulses run.
  void Wait(uint32_t Ms) {
    GNumWinClock += Ms;
    sdltest::PumpSDL(4);
  }
  std::string SpinText() { return NumWinUtf8(SpinBox->GetText()); }

  TFramePanel* Body = nullptr;
  TFrameEdit* SpinBox = nullptr;
  TSpinEditHelper* Spin = nullptr;
  TFramePanel* Caption = nullptr;
  TFrameEdit* FloatBox = nullptr;
  TFloatEditHelper* Float = nullptr;
  TFrameEdit* PopupBox = nullptr;
  TFloatEditHelper* Popup = nullptr;
};

TEST_F(NumericEditWindowFixture, SpinButtonsStepAndRepeatWhileHeld) {
  ASSERT_EQ(SpinBox->BtnMode, 2);
  const TPoint Up = SpinPart(2);
  MoveTo(Up);
  Press(Up, true);
  EXPECT_EQ(SpinText(), "11");
  EXPECT_TRUE(SpinBox->Edit->Focused);  // a button click focuses the edit
  Wait(200);
  EXPECT_EQ(SpinText(), "11");
  Wait(110);  // 310 ms after the press
  EXPECT_EQ(SpinText(), "12");
  Wait(50);
  EXPECT_EQ(SpinText(), "13");
  Press(Up, false);
  Wait(500);
  EXPECT_EQ(SpinText(), "13");
  const TPoint Down = SpinPart(1);
  MoveTo(Down);
  Press(Down, true);
  Press(Down, false);
  EXPECT_EQ(SpinText(), "12");
  // Each of quick clicks steps: the second, told as a double click, on the
  // same button and on the other one.
  const struct {
    TPoint At;
    const char* Want;
  } Quick[] = {{Down, "11"}, {Down, "10"}, {Up, "11"}};
  for (const auto& Q : Quick) {
    MoveTo(Q.At);
    SDL_Event E{};
    E.type = SDL_MOUSEBUTTONDOWN;
    E.button.windowID = SDL_GetWindowID(Window);
    E.button.button = SDL_BUTTON_LEFT;
    E.button.state = SDL_PRESSED;
    E.button.clicks = 2;
    E.button.x = Q.At.X;
    E.button.y = Q.At.Y;
    SDL_PushEvent(&E);
    sdltest::PumpSDL(3);
    Press(Q.At, false);
    EXPECT_EQ(SpinText(), Q.Want);
  }
}

TEST_F(NumericEditWindowFixture, KeysAndTheWheelStepAFocusedSpinBox) {
  const TPoint Text = At(SpinBox->Edit, 5, SpinBox->Edit->Height / 2);
  sdltest::TSDLEventScript Script{Window, SDL_GetWindowID(Window)};
  sdltest::PushMotion(Window, Text.X, Text.Y);
  Script.Wheel(1, Text.X, Text.Y);  // not focused yet: nothing
  sdltest::PumpSDL(3);
  EXPECT_EQ(SpinText(), "10");
  sdltest::PushClick(Window, Text.X, Text.Y);
  sdltest::PumpSDL(3);
  ASSERT_TRUE(SpinBox->Edit->Focused);
  sdltest::PushKey(Window, SDL_SCANCODE_UP);
  sdltest::PushKey(Window, SDL_SCANCODE_UP);
  sdltest::PumpSDL(3);
  EXPECT_EQ(SpinText(), "12");
  sdltest::PushKey(Window, SDL_SCANCODE_DOWN);
  sdltest::PumpSDL(3);
  EXPECT_EQ(SpinText(), "11");
  Script.Wheel(1, Text.X, Text.Y);
  sdltest::PumpSDL(3);
  EXPECT_EQ(SpinText(), "12");
  Script.Wheel(-1, Text.X, Text.Y);
  Script.Wheel(-1, Text.X, Text.Y);
  sdltest::PumpSDL(3);
  EXPECT_EQ(SpinText(), "10");
}

TEST_F(NumericEditWindowFixture, DraggingOverTheCaptionChangesTheFloatValue) {
  const TPoint From = At(Caption, 10, 10);
  MoveTo(From);
  sdltest::PushButton(Window, true, From.X, From.Y);
  HeldMotion({From.X + 12, From.Y});
  HeldMotion({From.X + 30, From.Y + 3});
  sdltest::PumpSDL(3);
  EXPECT_TRUE(Float->GetDragging());
  EXPECT_EQ(NumWinUtf8(FloatBox->GetText()), "40");
  HeldMotion({From.X - 5, From.Y});
  sdltest::PushButton(Window, false, From.X - 5, From.Y);
  sdltest::PumpSDL(3);
  EXPECT_FALSE(Float->GetDragging());
  EXPECT_EQ(NumWinUtf8(FloatBox->GetText()), "5");
}

TEST_F(NumericEditWindowFixture, ThePopupSliderArrowStepsAlthoughItLooksInactive) {
  const TPoint Text = At(PopupBox->Edit, 5, PopupBox->Edit->Height / 2);
  sdltest::PushClick(Window, Text.X, Text.Y);
  sdltest::PumpSDL(3);
  ASSERT_NE(Popup->Tracker, nullptr);
  TRepeatClickImage* Right = Popup->Buttons[1];
  ASSERT_NE(Right, nullptr);
  // Each button's arrow: a triangle of black columns, the left one from
  // x = 3 (one pixel high) widening to the right, the right one mirrored.
  for (int32_t I = 0; I < 2; ++I) {
    auto* Arrow = dynamic_cast<TFrameImage*>(Popup->Buttons[I]->FirstChild());
    ASSERT_NE(Arrow, nullptr);
    TDirectBitmap* B = GetDirectBitmap(Arrow->Image);
    ASSERT_NE(B, nullptr);
    const int32_t AW = B->Width, AH = B->Height, Mid = AH / 2;
    ASSERT_GE(std::min(AW, AH), 9);
    auto Black = [&](int32_t X, int32_t Y) { return B->Row32(Y)[I == 0 ? X : AW - 1 - X].A == 255; };
    EXPECT_TRUE(Black(3, Mid));
    EXPECT_FALSE(Black(2, Mid));
    EXPECT_FALSE(Black(3, Mid - 1) || Black(3, Mid + 1));
    EXPECT_TRUE(Black(4, Mid - 1) && Black(4, Mid + 1));
    EXPECT_FALSE(Black(4, Mid - 2));
    const int32_t N = std::min(AW, AH) - 7;
    EXPECT_TRUE(Black(3 + N, Mid - N) && Black(3 + N, Mid + N));
    EXPECT_FALSE(Black(4 + N, Mid));
  }
  EXPECT_TRUE(Right->InactiveLook);
  // The arrow's middle, where the thumb picture is opaque.
  const TPoint P = At(Right, Right->Width / 2, Right->Height / 2);
  MoveTo(P);
  Press(P, true);
  EXPECT_EQ(NumWinUtf8(PopupBox->GetText()), "51");
  EXPECT_FALSE(Right->InactiveLook);
  Wait(260);
  EXPECT_EQ(NumWinUtf8(PopupBox->GetText()), "52");
  Press(P, false);
  EXPECT_TRUE(Right->InactiveLook);
  EXPECT_FLOAT_EQ(Popup->Tracker->Pos, 0.52f);
  // A press on the slider itself sets the value from its position and
  // keeps the slider up.
  TFrameMediaTracker* T = Popup->Tracker;
  const TPoint Q = At(T, int32_t(T->Pos2X(0.75f)), T->Height / 2);
  MoveTo(Q);
  Press(Q, true);
  Press(Q, false);
  EXPECT_EQ(Popup->Tracker, T);
  EXPECT_TRUE(PopupBox->Edit->Focused);
  EXPECT_NEAR(Popup->GetValue(), 75.0, 1.5);
}

}  // namespace
