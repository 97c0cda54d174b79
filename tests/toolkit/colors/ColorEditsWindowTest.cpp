// The colour component edits in a real window: the panel drawn with text,
// a colour typed into the hexadecimal field as SDL key and text events
// through the platform's pump, and a component slider dragged; every field
// follows.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "SDLTestSupport.h"
#include "StyledTestControls.h"
#include "StyledWindowTestSupport.h"
#include "graphics/core/ColorUtils.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/colors/ColorComponentEdit.h"
#include "toolkit/colors/FrameColorPanel_Edits.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"

namespace {

using toolkittest::TStyledTestRoot;

std::string EditsWinUtf8(const String& S) { return std::string(S.begin(), S.end()); }

struct ColorEditsWindowFixture : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* RootCtl = nullptr;
  TFrameColorPanel_Edits* Panel = nullptr;
  sdltest::TSDLEventScript Script;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    sdltest::PrepareStyledWindowSuite();
  }
  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
    Panel = new TFrameColorPanel_Edits(RootCtl->AddFrame());
    // As in the dialog, the panel sits a margin in: the rows' captions reach
    // a few pixels left of it.
    Panel->SetOrigin(20, 0);
    Panel->SetCtrlSpace(7);
    Panel->SetSize(220, 10);
    Panel->SetShowAlpha(true);
    Panel->SetSize(Panel->Width, Panel->DoRealign().cy);
    Panel->SetRGBColor(FColor(255, 128, 0));
    Form->SetBoundsRect(Rect(60, 60, 60 + 280, 60 + Panel->Height + 10));
    RootCtl->SetSize(280, Panel->Height + 10);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
  }
  void TearDown() override {
    Form->OnKeyboard = {};
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    TRefObject::Free(App);
  }
  TPoint WinPoint(TFrameControl* Ctl, int32_t X, int32_t Y) {
    const TPoint P = Ctl->ClientToAbsolute(X, Y);
    const TPoint R = RootCtl->ClientToAbsolute(0, 0);
    return {P.X - R.X, P.Y - R.Y};
  }
  void TypeText(const char* Text) {
    SDL_Event E{};
    E.type = SDL_TEXTINPUT;
    E.text.windowID = Script.WindowID;
    SDL_strlcpy(E.text.text, Text, sizeof(E.text.text));
    SDL_PushEvent(&E);
  }
};

TEST_F(ColorEditsWindowFixture, TypedHexAndADraggedSliderUpdateEveryField) {
  Capture("coloredits.ppm");
  EXPECT_EQ(EditsWinUtf8(Panel->EditH->Edit->GetText()), "30");
  // A click into the hexadecimal field, all of it selected, a new colour typed.
  const TPoint Hex = WinPoint(Panel->EditHex, 10, Panel->EditHex->Height / 2);
  Script.Click(Hex.X, Hex.Y);
  sdltest::PumpSDL(3);
  ASSERT_TRUE(Panel->EditHex->Edit->Focused);
  Panel->EditHex->Edit->SelectAll();
  TypeText("808080");
  sdltest::PumpSDL(4);
  EXPECT_EQ(Panel->GetRGBColor(), FColor(128, 128, 128));
  EXPECT_EQ(EditsWinUtf8(Panel->EditH->Edit->GetText()), "-1");
  EXPECT_EQ(EditsWinUtf8(Panel->EditS->Edit->GetText()), "0");
  EXPECT_EQ(EditsWinUtf8(Panel->EditV->Edit->GetText()), "50");
  // The brightness slider dragged to its end (one batch: the window's mouse
  // watch would otherwise see the real pointer's button up).
  TFrameMediaTracker* T = Panel->EditV->Tracker;
  const TPoint A = WinPoint(T, T->Width / 2, T->Height / 2);
  const TPoint Z = WinPoint(T, T->Width + 40, T->Height / 2);
  Script.Motion(A.X, A.Y, 0);
  Script.Button(true, A.X, A.Y);
  SDL_Event E{};
  E.type = SDL_MOUSEMOTION;
  E.motion.windowID = Script.WindowID;
  E.motion.x = Z.X;
  E.motion.y = Z.Y;
  E.motion.state = SDL_BUTTON_LMASK;
  SDL_PushEvent(&E);
  Script.Button(false, Z.X, Z.Y);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Panel->EditV->GetValue(), 100);
  EXPECT_EQ(Panel->GetRGBColor(), FColor(255, 255, 255));
  EXPECT_EQ(EditsWinUtf8(Panel->EditHex->GetText()), "FFFFFF");
  Capture("coloredits-after.ppm");
}

}  // namespace
