// Drop-down lists in a real window on the test display, driven by SDL events
// through the platform's pump: a click on the edit box's drop-down button
// (not on its text) opens the list under the box with the entry matching
// the text highlighted, typing moves the highlight, choosing an entry writes
// it, Escape puts back the text of the opening, Alt+Down opens and closes,
// a second click on a button closes without reopening, only the press that
// closed a list keeps it closed (on a clock that stands still), the wheel, Up and Down step the text without opening, a
// kept list forgets the row an earlier opening chose, and a button's list in
// a modal window opens again and again without ending the window's run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SDLInputSupport.h"
#include "SDLModalScript.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "base/StringList.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/services/InputField.h"
#include "toolkit/services/PopupListBox.h"
#include "toolkit/services/PopupMenu.h"

namespace {

uint32_t GComboWinNow = 100000;
uint32_t ComboWinClock() { return GComboWinNow; }

struct ComboWindowFixture : testing::Test, sdltest::TFormTestWindow {
  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareFormServicesWindowSuite();
    InstallToolkitEditors();
    // The first popup window of the process makes what lives on (fonts,
    // list themes): one opens and closes now, in a window like the tests'.
    ComboWindowFixture Warm;
    Warm.SetUp();
    Warm.ClickDropDownButton();
    Warm.Key(SDL_SCANCODE_ESCAPE);
    Warm.TearDown();
  }
  void TestBody() override {}
  void SetUp() override {
    GComboWinNow = 100000;
    TOOLKITCLOCK = &ComboWinClock;
    InstallToolkitLists();
    ASSERT_TRUE(OpenFormTestWindow(Rect(80, 80, 480, 330)));
    Body = new TFramePanel(Win->Root->AddFrame());
    Body->SetBoundsRect({0, 0, 400, 250});
    Body->SetColor(FColorA(240, 240, 240, 255));
    Box = AllocFrameEdit(Body->AddFrame(), u"");
    Box->SetBoundsRect({20, 20, 220, 20});
    Box->Edit->SetName(u"combo");
    Helper = GetComboEdit(Win, Box, true);
    Helper->AddItems({u"Apple", u"ABC", u"abd", u"-", u"Pear"}, -1);
    Button = ALLOCFRAMEBUTTON(Body->AddFrame(), u"");
    Button->SetBoundsRect({20, 80, 160, 108});
    Button->GetCaption()->SetText(u"Low");
    ButtonHelper = GetComboButton(Win, Button, true);
    ButtonHelper->AddItems({u"Low", u"High"}, -1);
    ASSERT_TRUE(ShowFormTestWindow());
  }
  void TearDown() override {
    CloseFormTestWindow();
    TOOLKITCLOCK = nullptr;
  }

  void ClickAt(TFrameControl* C, int32_t X, int32_t Y) {
    const TPoint P = sdltest::FormPoint(Win, C, X, Y);
    sdltest::PushClick(Window, P.X, P.Y);
    sdltest::PumpSDL(4);
  }
  void ClickDropDownButton() { ClickAt(Box, Box->Width - 8, Box->Height / 2); }
  void ClickText() { ClickAt(Box->Edit, 5, Box->Edit->Height / 2); }
  void Key(SDL_Scancode S, uint16_t Mods = 0) {
    sdltest::PushKey(Window, S, Mods);
    sdltest::PumpSDL(3);
  }
  void TypeText(const char* T) {
    SDL_Event E{};
    E.type = SDL_TEXTINPUT;
    E.text.windowID = SDL_GetWindowID(Window);
    SDL_strlcpy(E.text.text, T, sizeof(E.text.text));
    SDL_PushEvent(&E);
    sdltest::PumpSDL(3);
  }
  TPopupMenu* Menu(TComboHelper* H) { return dynamic_cast<TPopupMenu*>(H->PopupForm); }
  bool MenuShown(TComboHelper* H) {
    TPopupMenu* M = Menu(H);
    return M && M->FormServices && M->FormServices->GetVisible();
  }
  TFrameList* MenuList(TComboHelper* H) {
    auto* B = Menu(H) ? dynamic_cast<TFramePopupListBox*>(Menu(H)->ListBox) : nullptr;
    return B ? B->List : nullptr;
  }
  // Clicks entry I of the open list in its window.
  void ChooseEntry(TComboHelper* H, int32_t I) {
    TFrameList* L = MenuList(H);
    ASSERT_NE(L, nullptr);
    TFrameControl* Row = L->GetItem(I);
    ASSERT_NE(Row, nullptr);
    SDL_Window* MenuWin = SDL_GetWindowFromID(sdltest::FormWindowID(Menu(H)->FormServices));
    ASSERT_NE(MenuWin, nullptr);
    const TPoint P = sdltest::FormPoint(Menu(H)->FormServices, Row, Row->Width / 2, Row->Height / 2);
    sdltest::PushMotion(MenuWin, P.X, P.Y);
    sdltest::PushClick(MenuWin, P.X, P.Y);
    sdltest::PumpSDL(5);
  }

  TFramePanel* Body = nullptr;
  TFrameEdit* Box = nullptr;
  TComboHelper* Helper = nullptr;
  TFrameButton* Button = nullptr;
  TComboHelper* ButtonHelper = nullptr;
};

TEST_F(ComboWindowFixture, TheDropDownButtonOpensTheListAndAChosenEntryIsWritten) {
  Box->SetText(u"ab");
  ClickText();
  EXPECT_TRUE(Box->Edit->Focused);
  EXPECT_EQ(Helper->ActiveControl, nullptr) << "a click into the text opens nothing";
  EXPECT_FALSE(MenuShown(Helper));

  ClickDropDownButton();
  ASSERT_EQ(Helper->ActiveControl, Box);
  ASSERT_TRUE(MenuShown(Helper));
  // The first entry that begins with the text, ignoring case.
  EXPECT_EQ(Menu(Helper)->GetSelIndex(), 1);
  EXPECT_EQ(MenuList(Helper)->GetCount(), 5);
  EXPECT_EQ(Helper->GetData(Box)->InitialText, u"ab");
  // The list drops below the box, at least as wide as it.
  const TRect MB = Menu(Helper)->FormServices->GetBoundsRect();
  const TPoint BoxBottom = Box->ClientToAbsolute(0, Box->Height);
  EXPECT_GE(MB.Top, BoxBottom.Y - 1);
  EXPECT_GE(RectWidth(MB), Box->Width);

  GComboWinNow += 1000;
  ChooseEntry(Helper, 4);
  EXPECT_EQ(Helper->ActiveControl, nullptr);
  EXPECT_FALSE(MenuShown(Helper));
  EXPECT_EQ(Box->GetText(), u"Pear");
  EXPECT_EQ(Helper->LastCloseTime, GComboWinNow);
}

TEST_F(ComboWindowFixture, TypingMovesTheHighlightAndEscapePutsBackTheOpeningText) {
  ClickText();
  Box->SetText(u"");
  Key(SDL_SCANCODE_DOWN, KMOD_LALT);
  ASSERT_EQ(Helper->ActiveControl, Box);
  EXPECT_EQ(Helper->GetData(Box)->InitialText, u"");
  TypeText("ab");
  EXPECT_EQ(Box->GetText(), u"ab");
  EXPECT_EQ(Menu(Helper)->GetSelIndex(), 1);
  TypeText("d");
  EXPECT_EQ(Menu(Helper)->GetSelIndex(), 2);
  Key(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(Helper->ActiveControl, nullptr);
  EXPECT_FALSE(MenuShown(Helper));
  EXPECT_EQ(Box->GetText(), u"");

  // Alt+Down closes an open list as a cancel too.
  GComboWinNow += 1000;
  Box->SetText(u"Pe");
  Key(SDL_SCANCODE_DOWN, KMOD_LALT);
  ASSERT_EQ(Helper->ActiveControl, Box);
  EXPECT_EQ(Menu(Helper)->GetSelIndex(), 4);
  TypeText("x");
  EXPECT_EQ(Box->GetText(), u"Pex");
  // Backspace still edits the text while the list is shown.
  Key(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(Box->GetText(), u"Pe");
  TypeText("n");
  Key(SDL_SCANCODE_DOWN, KMOD_LALT);
  EXPECT_EQ(Helper->ActiveControl, nullptr);
  EXPECT_EQ(Box->GetText(), u"Pe");
  EXPECT_FALSE(MenuShown(Helper));
}

// Only the click of the press that closed the list is kept from opening it
// again; every later click opens it, however soon (the clock stands still
// here): a click that comes right after a choice, or after a close by a key,
// is never lost.
TEST_F(ComboWindowFixture, OnlyThePressThatClosedTheListKeepsItClosed) {
  ClickDropDownButton();
  ASSERT_EQ(Helper->ActiveControl, Box);
  Key(SDL_SCANCODE_ESCAPE);
  ASSERT_EQ(Helper->ActiveControl, nullptr);
  EXPECT_EQ(Helper->LastCloseTime, GComboWinNow);
  ClickDropDownButton();
  ASSERT_EQ(Helper->ActiveControl, Box) << "the click after a close by Escape";
  EXPECT_TRUE(MenuShown(Helper));
  ChooseEntry(Helper, 4);
  ASSERT_EQ(Box->GetText(), u"Pear");
  ClickDropDownButton();
  ASSERT_EQ(Helper->ActiveControl, Box) << "the click right after a choice";
  EXPECT_TRUE(MenuShown(Helper));
  // The press on the drop-down button closes the open list; its click does
  // not open it again, also long after the opening.
  GComboWinNow += 5000;
  ClickDropDownButton();
  EXPECT_EQ(Helper->ActiveControl, nullptr);
  EXPECT_FALSE(MenuShown(Helper));
  ClickDropDownButton();
  EXPECT_EQ(Helper->ActiveControl, Box);
  EXPECT_TRUE(MenuShown(Helper));
  Key(SDL_SCANCODE_ESCAPE);
}

TEST_F(ComboWindowFixture, AButtonOpensOnEveryClickAndASecondClickOnlyCloses) {
  ClickAt(Button, 10, Button->Height / 2);
  ASSERT_EQ(ButtonHelper->ActiveControl, Button);
  EXPECT_TRUE(MenuShown(ButtonHelper));
  EXPECT_TRUE(Button->Pressed) << "the button shows its open look";
  ClickAt(Button, 10, Button->Height / 2);
  EXPECT_EQ(ButtonHelper->ActiveControl, nullptr);
  EXPECT_FALSE(MenuShown(ButtonHelper));
  EXPECT_FALSE(Button->Pressed);
  EXPECT_EQ(Button->GetCaption()->GetText(), u"Low");

  GComboWinNow += 1000;
  ClickAt(Button, 10, Button->Height / 2);
  ASSERT_EQ(ButtonHelper->ActiveControl, Button);
  ChooseEntry(ButtonHelper, 1);
  EXPECT_EQ(Button->GetCaption()->GetText(), u"High");
}

TEST_F(ComboWindowFixture, TheWheelAndTheArrowKeysStepWithoutOpening) {
  Box->SetText(u"ABC");
  const TPoint P = sdltest::FormPoint(Win, Box->Edit, 10, Box->Edit->Height / 2);
  sdltest::PushMotion(Window, P.X, P.Y);
  sdltest::TSDLEventScript Script{Window, SDL_GetWindowID(Window)};
  // Unfocused: the wheel changes nothing.
  Script.Wheel(-1, P.X, P.Y);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Box->GetText(), u"ABC");
  ClickText();
  ASSERT_TRUE(Box->Edit->Focused);
  Script.Wheel(-1, P.X, P.Y);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Box->GetText(), u"Apple");
  Script.Wheel(1, P.X, P.Y);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Box->GetText(), u"ABC");
  Key(SDL_SCANCODE_DOWN);
  EXPECT_EQ(Box->GetText(), u"abd");
  Key(SDL_SCANCODE_UP);
  EXPECT_EQ(Box->GetText(), u"ABC");
  Key(SDL_SCANCODE_PAGEDOWN);
  EXPECT_EQ(Box->GetText(), u"Pear");
  EXPECT_EQ(Helper->ActiveControl, nullptr);
  EXPECT_FALSE(MenuShown(Helper));
}

TEST_F(ComboWindowFixture, TheInputBoxChoiceOpensItsListAndReportsTheChoice) {
  ASSERT_NE(ALLOCINPUTFIELD, nullptr);
  TInputField* F = ALLOCINPUTFIELD(Body->AddFrame(), {u"H.264", u"H.265", u"VP9"}, false);
  F->SetBoundsRect({20, 150, 220, 150 + F->GetRequiredHeight(200)});
  sdltest::PumpSDL(2);
  auto* FBox = dynamic_cast<TFrameEdit*>(F->FirstChild());
  ASSERT_NE(FBox, nullptr);
  EXPECT_EQ(FBox->BtnMode, 1);
  TComboHelper* H = FindComboHelper(FBox);
  ASSERT_NE(H, nullptr);
  int32_t Changes = 0;
  struct TCountChanges : TEventHandler {
    int32_t* N = nullptr;
    void EventProc(TRefObject*, int32_t, TRefObject*) override { ++*N; }
  };
  auto* Counter = new TCountChanges;
  Counter->N = &Changes;
  F->GetEvents()->Add(CTRL_EVENT_CHANGE, Counter);
  ClickAt(FBox, FBox->Width - 8, FBox->Height / 2);
  ASSERT_EQ(H->ActiveControl, FBox);
  EXPECT_EQ(Menu(H)->GetSelIndex(), 0);
  ChooseEntry(H, 2);
  EXPECT_EQ(H->ActiveControl, nullptr);
  EXPECT_EQ(F->GetText(), u"VP9");
  EXPECT_GT(Changes, 0);
  Counter->Free();
}

// A list built once and kept: each opening's close stands on its own, so
// Escape on a later opening puts back that opening's text, not the row an
// earlier opening chose.
TEST_F(ComboWindowFixture, AKeptListForgetsTheRowChosenAtAnEarlierOpening) {
  Helper->RefillOnPopup = false;
  ClickDropDownButton();
  ASSERT_EQ(Helper->ActiveControl, Box);
  ChooseEntry(Helper, 4);
  ASSERT_EQ(Box->GetText(), u"Pear");
  GComboWinNow += 1000;
  Box->SetText(u"ab");
  ClickDropDownButton();
  ASSERT_EQ(Helper->ActiveControl, Box);
  EXPECT_EQ(Menu(Helper)->GetSelIndex(), 1);
  Key(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(Helper->ActiveControl, nullptr);
  EXPECT_TRUE(Menu(Helper)->Cancelled);
  EXPECT_EQ(Box->GetText(), u"ab");
  // A click elsewhere in the window cancels as well.
  GComboWinNow += 1000;
  ClickDropDownButton();
  ASSERT_EQ(Helper->ActiveControl, Box);
  ClickAt(Body, 300, 200);
  EXPECT_EQ(Helper->ActiveControl, nullptr);
  EXPECT_EQ(Box->GetText(), u"ab");
}

// A drop-down in a modal window opens again and again, each opening's list
// shown over the window, and ends by a chosen row, Escape or a second click
// on the button; the modal run goes on until the window itself closes.
TEST_F(ComboWindowFixture, ADropDownInAModalWindowOpensAgainWithoutEndingTheRun) {
  TRef<TFormServices> Dlg = TRef<TFormServices>::Adopt(AllocFrameForm(ffs_Dialog, false));
  ASSERT_TRUE(Dlg);
  Dlg->CloseMode = fcm_Hide;
  Dlg->SetBoundsRect(Rect(140, 140, 440, 340));
  TFrameButton* Combo = ALLOCFRAMEBUTTON(Dlg->Root->AddFrame(), u"");
  Combo->SetBoundsRect({20, 20, 180, 48});
  Combo->GetCaption()->SetText(u"Low");
  TComboHelper* H = GetComboButton(Dlg.Get(), Combo, true);
  H->AddItems({u"Low", u"Medium", u"High"}, -1);
  SDL_Window* DlgWin = nullptr;
  std::vector<String> Seen;
  const auto ClickCombo = [&] {
    const TPoint P = sdltest::FormPoint(Dlg.Get(), Combo, 10, Combo->Height / 2);
    sdltest::PushMotion(DlgWin, P.X, P.Y);
    sdltest::PushClick(DlgWin, P.X, P.Y);
  };
  const auto Shown = [&] { return H->ActiveControl == Combo && MenuShown(H); };
  // Clicks row I of the open list; false while it is not open yet.
  const auto Pick = [&](int32_t I) {
    if (!Shown()) return false;
    TFrameControl* Row = MenuList(H)->GetItem(I);
    SDL_Window* MenuWin = SDL_GetWindowFromID(sdltest::FormWindowID(Menu(H)->FormServices));
    const TPoint P = sdltest::FormPoint(Menu(H)->FormServices, Row, Row->Width / 2, Row->Height / 2);
    sdltest::PushMotion(MenuWin, P.X, P.Y);
    sdltest::PushClick(MenuWin, P.X, P.Y);
    return true;
  };
  // Once a list has closed: what the button shows, the clock past the guard,
  // and the next opening.
  const auto Reopen = [&] {
    if (H->ActiveControl || MenuShown(H)) return false;
    Seen.push_back(Combo->GetCaption()->GetText());
    GComboWinNow += 1000;
    ClickCombo();
    return true;
  };
  sdltest::TModalScript Script;
  Script.Steps = {
      [&] {
        DlgWin = SDL_GetWindowFromID(sdltest::FormWindowID(Dlg.Get()));
        if (!DlgWin || !(SDL_GetWindowFlags(DlgWin) & SDL_WINDOW_SHOWN)) return false;
        ClickCombo();
        return true;
      },
      [&] { return Pick(1); },
      Reopen,
      [&] {
        if (!Shown()) return false;
        sdltest::PushKey(DlgWin, SDL_SCANCODE_ESCAPE);
        return true;
      },
      Reopen,
      [&] {
        if (!Shown()) return false;
        ClickCombo();
        return true;
      },
      Reopen,
      [&] { return Pick(2); },
      [&] {
        if (H->ActiveControl || MenuShown(H)) return false;
        Seen.push_back(Combo->GetCaption()->GetText());
        Dlg->CloseForm(true);
        return true;
      },
  };
  Script.Start();
  EXPECT_TRUE(Dlg->ShowModal(Win));
  EXPECT_TRUE(Script.Done()) << "the run ended after step " << Script.Next;
  EXPECT_EQ(Seen, (std::vector<String>{u"Medium", u"Medium", u"Medium", u"High"}));
}

}  // namespace
