// The time cell of an option list in a real window on the test display,
// driven by SDL events through the platform's pump: text typed through the
// window's text input is refused character by character while it stops
// reading as a time, Return rewrites it in normal form and the cell's value
// follows; Home, the Up key and the up button step the minutes; leaving the
// field with Tab confirms a typed text clamped to the range.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "OptionsListWindowKit.h"
#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/FrameTimeEdit.h"
#include "toolkit/options/OptionCellKinds.h"
#include "toolkit/options/OptionsLine.h"
#include "toolkit/options/TimeEditOptionsProp.h"
#include "toolkit/tabs/ToolkitTabs.h"

namespace {

struct TimeEditWindowFixture : testing::Test, sdltest::TFormTestWindow {
  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    InstallToolkitTabs();
    sdltest::PrepareFormServicesWindowSuite();
    InstallToolkitEditors();
  }
  void SetUp() override {
    InstallToolkitLists();
    ASSERT_TRUE(OpenFormTestWindow(Rect(40, 40, 440, 240)));
    List = sdltest::OpenOptionsListBody(Win, 400, 200, Body);
    TOptionsLineFormat* F = List->GetFormat(1);
    F->Add(List->IScaleX(12));
    F->Add(List->IScaleX(140));
    TOptionsLine* L = List->NewLine(1);
    L->Add(AllocPropCaption, u"Start", u"");
    Start = static_cast<TTimeEditOptionsProp*>(L->Add(AllocTimeEditProp, u"", u"")->SetID(u":Trim:start"));
    L = List->NewLine(1);
    L->Add(AllocPropCaption, u"Length", u"");
    Length = static_cast<TTimeEditOptionsProp*>(L->Add(AllocTimeEditProp, u"", u"")->SetID(u":Trim:length"));
    Length->GetTimeEdit()->SetMinMax(0, 10000);
    ASSERT_TRUE(ShowFormTestWindow());
  }
  void TearDown() override { CloseFormTestWindow(); }

  void ClickAt(TFrameControl* C, int32_t X, int32_t Y) {
    const TPoint P = sdltest::FormPoint(Win, C, X, Y);
    sdltest::PushMotion(Window, P.X, P.Y);
    sdltest::PumpSDL(4);
    sdltest::PushButton(Window, true, P.X, P.Y);
    sdltest::PushButton(Window, false, P.X, P.Y);
    sdltest::PumpSDL(4);
  }
  void Key(SDL_Scancode S, uint16_t Mods = 0) {
    sdltest::PushKey(Window, S, Mods);
    sdltest::PumpSDL(3);
  }
  // One text input event per character, as a keyboard gives them.
  void TypeChars(const char* T) {
    for (const char* C = T; *C; ++C) {
      SDL_Event E{};
      E.type = SDL_TEXTINPUT;
      E.text.windowID = SDL_GetWindowID(Window);
      E.text.text[0] = *C;
      SDL_PushEvent(&E);
      sdltest::PumpSDL(2);
    }
  }
  std::string Text(TTimeEditOptionsProp* P) {
    const String S = P->GetTimeEdit()->GetText();
    return std::string(S.begin(), S.end());
  }
  // Focuses the cell's edit and selects its text.
  void FocusAll(TTimeEditOptionsProp* P) {
    TFrameTimeEdit* E = P->GetTimeEdit();
    ClickAt(E->Edit, 5, E->Edit->Height / 2);
    Key(SDL_SCANCODE_A, KMOD_LCTRL);
  }

  TFramePanel* Body = nullptr;
  TFrameOptionsList* List = nullptr;
  TTimeEditOptionsProp* Start = nullptr;
  TTimeEditOptionsProp* Length = nullptr;
};

TEST_F(TimeEditWindowFixture, TypedTimesAreCheckedConfirmedAndSteppedThroughTheWindow) {
  EXPECT_EQ(Text(Start), "0.0");
  FocusAll(Start);
  ASSERT_TRUE(Start->GetTimeEdit()->Edit->Focused);
  TypeChars("1:2x");
  EXPECT_EQ(Text(Start), "1:2");
  EXPECT_EQ(Start->GetValue(), u"62000");
  Key(SDL_SCANCODE_RETURN);
  EXPECT_EQ(Text(Start), "1:02.0");
  // Home puts the caret in the minutes; Up steps them and selects them.
  Key(SDL_SCANCODE_HOME);
  Key(SDL_SCANCODE_UP);
  EXPECT_EQ(Text(Start), "2:02.0");
  EXPECT_EQ(Start->GetTimeEdit()->Edit->GetSelText(), u"2");
  // The up button steps the selected field again.
  TFrameTimeEdit* E = Start->GetTimeEdit();
  const TRect& Up = E->ThemeInfo.Parts[2].Rect;
  ClickAt(E, (Up.Left + Up.Right) / 2, (Up.Top + Up.Bottom) / 2);
  EXPECT_EQ(Text(Start), "3:02.0");
  EXPECT_EQ(Start->GetValue(), u"182000");
  // Typed past the range and left with Tab: the maximum.
  FocusAll(Length);
  TypeChars("20");
  EXPECT_EQ(Text(Length), "20");
  Key(SDL_SCANCODE_TAB);
  EXPECT_EQ(Text(Length), "10.0");
  EXPECT_EQ(Length->GetValue(), u"10000");
  sdltest::PumpSDL(4);
}

}  // namespace
