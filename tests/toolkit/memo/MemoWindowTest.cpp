// The memo in a real window on the test display, driven by SDL events
// through the platform's pump: typed and composed text through the input
// client, undo and paste shortcuts on the desktop clipboard, selection drags,
// double and triple clicks on the toolkit's (fake) clock, the wheel, and the
// context menu with its items enabled by the memo's state.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecordingMenuServices.h"
#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/Clipbrd.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/menus/MenuDesc.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/FrameScrollBox.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/memo/FrameMemo.h"
#include "toolkit/memo/FrameMemoCaret.h"
#include "toolkit/memo/FrameMultiline.h"
#include "toolkit/memo/MemoUndo.h"

namespace {

uint32_t MwFakeNow = 200000;
uint32_t MwFakeClock() { return MwFakeNow; }

SDL_Window* MwWindow(TFormServices* S) {
  auto* D = dynamic_cast<TDrawFormServices*>(S);
  auto* C = D && D->Form ? dynamic_cast<TSDLFormController*>(D->Form->Controller) : nullptr;
  return C && C->View ? static_cast<SDL_Window*>(C->View->NativeWindow()) : nullptr;
}

struct MemoWindowFixture : testing::Test {
  TDrawFormServices* Win = nullptr;
  TFrameMemo* Memo = nullptr;
  SDL_Window* W = nullptr;
  uint32_t (*SavedClock)() = nullptr;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    sdltest::PrepareFormServicesWindowSuite();
    DefMemoPopupMenu();
    // What the first scrolling memo of the process makes for the process's
    // life (the styled scroll bar's looks) is made now as well.
    InstallSDLPlatform();
    sdltest::OpenSDLApplication();
    InstallDrawFormServices();
    if (TFormServices* S = AllocFrameForm(ffs_Standard, false)) {
      S->SetBoundsRect(Rect(0, 0, 200, 100));
      TFrameMemo* M = AllocFrameMemo(S->Root->AddFrame(), u"");
      M->SetBoundsRect(Rect(0, 0, 100, 60));
      String Many;
      for (int32_t I = 0; I < 30; ++I) Many += u"a long line of text\r\n";
      M->InDel(Many);
      S->Show();
      sdltest::PumpSDL(3);
      // And what the first wheel event over a window keeps.
      M->SetFocus();
      MwWheel(MwWindow(S), {20, 20});
      sdltest::PumpSDL(3);
      S->Free();
      sdltest::PumpSDL(2);
    }
  }
  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawFormServices();
    SavedClock = TOOLKITCLOCK;
    TOOLKITCLOCK = &MwFakeClock;
    Win = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
    ASSERT_NE(Win, nullptr);
    Win->SetBoundsRect(Rect(100, 100, 420, 340));
    Win->CloseMode = fcm_Hide;
    Memo = AllocFrameMemo(Win->Root->AddFrame(), u"memo");
    Memo->SetBoundsRect(Rect(10, 10, 310, 230));
    Win->Show();
    sdltest::PumpSDL(4);
    W = MwWindow(Win);
    ASSERT_NE(W, nullptr);
    SDL_Event E{};
    E.type = SDL_WINDOWEVENT;
    E.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    E.window.windowID = SDL_GetWindowID(W);
    SDL_PushEvent(&E);
    sdltest::PumpSDL(3);
  }
  void TearDown() override {
    // Pending pulses and fades run out before the window goes.
    MwFakeNow += 10000;
    sdltest::PumpSDL(4);
    TOOLKITCLOCK = SavedClock;
    if (Win) Win->Free();
    sdltest::PumpSDL(3);
    // The clipboard's pending check would keep it (and what it holds) past
    // the next set-up, which installs a new one.
    for (int32_t I = 0; I < 4 && CLIPBOARD && CLIPBOARD->TimerEnabled(); ++I) CLIPBOARD->OnTimer(nullptr);
    ALLOCFORMFUNC = nullptr;
    TRefObject::Free(App);
  }

  void Text(const char* T, bool Editing) {
    SDL_Event E{};
    if (Editing) {
      E.type = SDL_TEXTEDITING;
      E.edit.windowID = SDL_GetWindowID(W);
      std::strncpy(E.edit.text, T, sizeof(E.edit.text) - 1);
      E.edit.length = int(std::strlen(T));
    } else {
      E.type = SDL_TEXTINPUT;
      E.text.windowID = SDL_GetWindowID(W);
      std::strncpy(E.text.text, T, sizeof(E.text.text) - 1);
    }
    SDL_PushEvent(&E);
    sdltest::PumpSDL(2);
  }
  void Key(SDL_Scancode S, uint16_t Mods = 0) {
    sdltest::PushKey(W, S, Mods);
    sdltest::PumpSDL(2);
  }
  // A window point of the memo's paragraph Line at character offset X (7
  // pixels a character is not assumed: the paragraph's own caret slots).
  TPoint PointAt(int32_t Line, int32_t X) {
    TFrameMultiline* L = Memo->GetMemoLine(Line);
    const TRect R = L->CharRect(X + 1);
    return AbsoluteToClient(Win->Root, L->ClientToAbsolute(R.Left + 1, R.Top + (R.Bottom - R.Top) / 2));
  }
  // Queues a button event; Pump false leaves it for a later pump (a drag is
  // pushed in one batch: between pumps the window's mouse watch would see
  // the real pointer's button up).
  void Press(const TPoint& P, bool Down, uint8_t Button = SDL_BUTTON_LEFT, uint8_t Clicks = 1, bool Pump = true) {
    SDL_Event E{};
    E.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    E.button.windowID = SDL_GetWindowID(W);
    E.button.button = Button;
    E.button.state = Down ? SDL_PRESSED : SDL_RELEASED;
    E.button.clicks = Clicks;
    E.button.x = P.X;
    E.button.y = P.Y;
    SDL_PushEvent(&E);
    if (Pump) sdltest::PumpSDL(2);
  }
  static void MwWheel(SDL_Window* Win, const TPoint& P) {
    SDL_Event E{};
    E.type = SDL_MOUSEWHEEL;
    E.wheel.windowID = SDL_GetWindowID(Win);
    E.wheel.y = -1;
    E.wheel.preciseY = -1;
    E.wheel.mouseX = P.X;
    E.wheel.mouseY = P.Y;
    SDL_PushEvent(&E);
  }
  void ClickAt(const TPoint& P, uint8_t Clicks = 1) {
    sdltest::PushMotion(W, P.X, P.Y);
    sdltest::PumpSDL(1);
    Press(P, true, SDL_BUTTON_LEFT, Clicks);
    Press(P, false, SDL_BUTTON_LEFT, Clicks);
  }
  void Focus() {
    ClickAt(AbsoluteToClient(Win->Root, Memo->ClientToAbsolute(20, 20)));
    ASSERT_TRUE(Memo->Focused);
  }
};

TEST_F(MemoWindowFixture, TheWheelScrollsByTheLargeStep) {
  Focus();
  String Many;
  for (int32_t I = 0; I < 60; ++I) Many += u"line\r\n";
  Memo->InDel(Many);
  Memo->GotoBegining();
  sdltest::PumpSDL(2);
  TFramePanel* CP = Memo->ScrollBox->ContentPanel;
  EXPECT_EQ(CP->GetOrigin().Y, 0);
  const TPoint P = AbsoluteToClient(Win->Root, Memo->ClientToAbsolute(50, 50));
  sdltest::PushMotion(W, P.X, P.Y);
  MwWheel(W, P);
  sdltest::PumpSDL(3);
  EXPECT_EQ(CP->GetOrigin().Y, -Memo->ScrollBox->VParams.LargeChange);
  // The bars' fades end before the window goes.
  MwFakeNow += 5000;
  sdltest::PumpSDL(8);
}

TEST_F(MemoWindowFixture, TypingComposingUndoAndPasteThroughThePlatform) {
  Focus();
  Text("ab", false);
  EXPECT_EQ(Memo->GetText(), u"ab");
  // The caret bar stands after the b, a line high.
  EXPECT_TRUE(Memo->CaretCtrl->GetVisible());
  EXPECT_EQ(Memo->CaretCtrl->Height, Memo->Lines[0]->GetLineHeight());
  EXPECT_GT(Memo->CaretCtrl->Height, 0);
  // A composition shows its marked text, then the committed text replaces it.
  Text("c", true);
  Text("\xC3\xA7", false);
  EXPECT_EQ(Memo->GetText(), u"ab\u00E7");
  Key(SDL_SCANCODE_RETURN);
  Text("\xF0\x9F\x98\x80 \xD7\xA9\xD7\x9C", false);
  EXPECT_EQ(Memo->GetText(), u"ab\u00E7\r\n\U0001F600 \u05E9\u05DC");
  EXPECT_EQ(Memo->SelLast, (TPoint{5, 1}));
  // Backspace takes the Hebrew letter; Left passes back over the emoji whole.
  Key(SDL_SCANCODE_BACKSPACE);
  Key(SDL_SCANCODE_LEFT);
  Key(SDL_SCANCODE_LEFT);
  Key(SDL_SCANCODE_LEFT);
  EXPECT_EQ(Memo->SelLast, (TPoint{0, 1}));
  Key(SDL_SCANCODE_Z, KMOD_CTRL);
  EXPECT_EQ(Memo->GetText(), u"ab\u00E7\r\n\U0001F600 \u05E9\u05DC");
  ASSERT_NE(CLIPBOARD, nullptr);
  CLIPBOARD->SetText(u"x\r\ny");
  sdltest::PumpSDL(2);
  Key(SDL_SCANCODE_END);
  Key(SDL_SCANCODE_V, KMOD_CTRL);
  EXPECT_EQ(Memo->GetText(), u"ab\u00E7\r\n\U0001F600 \u05E9\u05DCx\r\ny");
  EXPECT_EQ(Memo->SelLast, (TPoint{1, 2}));
  // Select all and copy puts the whole text on the desktop's clipboard.
  Key(SDL_SCANCODE_A, KMOD_CTRL);
  Key(SDL_SCANCODE_C, KMOD_CTRL);
  EXPECT_EQ(CLIPBOARD->GetAsWideText(), Memo->GetText());
}

TEST_F(MemoWindowFixture, DragsDoubleAndTripleClicks) {
  Focus();
  Memo->InDel(u"hello world\r\nsecond");
  sdltest::PumpSDL(2);
  // A drag from the start of "world" into "second" selects across paragraphs.
  const TPoint From = PointAt(0, 6), To = PointAt(1, 3);
  sdltest::PushMotion(W, From.X, From.Y);
  Press(From, true, SDL_BUTTON_LEFT, 1, false);
  sdltest::PushMotion(W, (From.X + To.X) / 2, (From.Y + To.Y) / 2, SDL_BUTTON_LMASK);
  sdltest::PushMotion(W, To.X, To.Y, SDL_BUTTON_LMASK);
  Press(To, false);
  EXPECT_EQ(Memo->GetSelectedText(), u"world\r\nsec");
  // A double click selects the word; a third press at the same point within
  // 500 ms selects everything.
  MwFakeNow += 2000;
  const TPoint Word = PointAt(0, 8);
  ClickAt(Word, 1);
  ClickAt(Word, 2);
  EXPECT_EQ(Memo->GetSelectedText(), u"world");
  MwFakeNow += 100;
  ClickAt(Word, 1);
  EXPECT_EQ(Memo->GetSelectedText(), Memo->GetText());
  // Later, a plain click places the caret.
  MwFakeNow += 2000;
  ClickAt(PointAt(1, 2));
  EXPECT_EQ(Memo->SelStart, (TPoint{2, 1}));
  EXPECT_EQ(Memo->SelLast, (TPoint{2, 1}));
}

TEST_F(MemoWindowFixture, TheContextMenuFollowsTheMemosState) {
  TInstallRecordingMenuServices Menus;
  Focus();
  Memo->InDel(u"abc");
  CLIPBOARD->SetText(String());
  sdltest::PumpSDL(2);
  std::vector<bool> Disabled;
  TMenuDesc* Shown = nullptr;
  auto Record = [&](TMenuDesc* M) {
    Shown = M;
    Disabled.clear();
    for (int32_t I = 0; I < M->GetCount(); ++I) Disabled.push_back(M->GetItem(I).Disabled);
  };
  const TPoint P = PointAt(0, 1);
  sdltest::PushMotion(W, P.X, P.Y);
  Press(P, true, SDL_BUTTON_RIGHT);
  Press(P, false, SDL_BUTTON_RIGHT);
  sdltest::PumpSDL(3);
  // The window's menu services come with its first popup.
  ASSERT_NE(LastMenuServices(), nullptr);
  ASSERT_EQ(LastMenuServices()->Tracked.size(), 1u);
  EXPECT_EQ(LastMenuServices()->Tracked[0].MenuCaption, u"EditContextMenu");
  LastMenuServices()->OnTrack = Record;
  Press(P, true, SDL_BUTTON_RIGHT);
  Press(P, false, SDL_BUTTON_RIGHT);
  sdltest::PumpSDL(3);
  ASSERT_EQ(LastMenuServices()->Tracked.size(), 2u);
  // Undo (one typed step), no redo, no selection: cut, copy and delete off;
  // an empty clipboard: paste off; select all on.
  EXPECT_EQ(Disabled, (std::vector<bool>{false, true, false, true, true, true, true, false, false}));
  (void)Shown;
  // Choosing "Select All" through the menu selects the text.
  LastMenuServices()->ChooseOnTrack = 8;
  Press(P, true, SDL_BUTTON_RIGHT);
  Press(P, false, SDL_BUTTON_RIGHT);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Memo->GetSelectedText(), u"abc");
  // Read-only: every editing item is off, copy and select all stay.
  Memo->ReadOnly = true;
  LastMenuServices()->ChooseOnTrack = -1;
  Press(P, true, SDL_BUTTON_RIGHT);
  Press(P, false, SDL_BUTTON_RIGHT);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Disabled, (std::vector<bool>{true, true, false, true, false, true, true, false, false}));
}

}  // namespace

namespace {

// The window's pixels as the X server shows them.
std::vector<uint32_t> MwCapture(TServiceForm* F) {
  sdltest::PumpSDL(3);
  auto* C = dynamic_cast<TSDLFormController*>(F->Controller);
  std::vector<uint32_t> P;
  int32_t W = 0, H = 0;
  if (!C || !CaptureViewPixels(C->View, W, H, P)) P.clear();
  return P;
}

}  // namespace

// Edits repaint the lines they change (and the lines whose selection
// changes), and what the window then shows is what a repaint of the whole
// window shows.
TEST_F(MemoWindowFixture, EditsRepaintTheirLinesAsAWholeRepaintWould) {
  Focus();
  TServiceForm* F = Win->Form;
  auto* D = dynamic_cast<TDev3DDrawer*>(F->Surface->Drawer);
  ASSERT_NE(D, nullptr);
  Memo->SetWordWrap(true);
  String Para;
  while (Para.size() < 420) Para += u"Words wrap at spaces in this paragraph, \u05E9\u05DC\u05D5\u05DD and more. ";
  Memo->InDel(Para);
  sdltest::PumpSDL(3);
  ASSERT_GT(Memo->GetMemoLine(0)->LineCount(), 6);
  const int32_t LineH = Memo->GetMemoLine(0)->GetLineHeight();
  struct TMwEditCase {
    const char* What;
    int32_t Start, Length;
    const char16_t* Typed;
    bool OneOrTwoLines;  // the present covers at most two lines
  };
  const TMwEditCase Cases[] = {
      {"a letter inside a word", 60, 0, u"x", true},
      {"the letter taken out again", 60, 1, u"", true},
      {"a long word pushing words down", 61, 0, u"wwwwwwwwwwwwwwwwwwww ", false},
      {"a selection over lines replaced", 20, 150, u"y", false},
      {"a letter at the end", -1, 0, u"z", true},
  };
  for (const TMwEditCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const int32_t Start = C.Start < 0 ? int32_t(Memo->GetText().size()) : C.Start;
    F->EventEnter(1);
    Memo->SetSelected({Start, 0}, {Start + C.Length, 0});
    F->EventLeave();
    sdltest::PumpSDL(2);
    D->LastPresent = NullRect;
    F->EventEnter(1);
    Memo->InDel(C.Typed);
    F->EventLeave();
    const std::vector<uint32_t> Partial = MwCapture(F);
    ASSERT_FALSE(Partial.empty());
    // Only the edit's lines were painted and presented.
    EXPECT_FALSE(IsRectEmpty(D->LastPresent));
    if (C.OneOrTwoLines) {
      EXPECT_LE(RectHeight(D->LastPresent), 2 * LineH + 2);
    }
    F->Surface->Refresh(Rect(0, 0, F->GetWidth(), F->GetHeight()));
    const std::vector<uint32_t> Whole = MwCapture(F);
    ASSERT_EQ(Partial.size(), Whole.size());
    size_t Differ = 0;
    for (size_t I = 0; I < Whole.size(); ++I) Differ += (Partial[I] & 0xFFFFFFu) != (Whole[I] & 0xFFFFFFu);
    EXPECT_EQ(Differ, 0u);
  }
}
