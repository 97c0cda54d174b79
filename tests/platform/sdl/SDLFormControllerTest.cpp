#include "platform/sdl/SDLFormController.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "SDLTestSupport.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/MouseCursor.h"
#include "platform/forms/QzForm.h"
#include "platform/forms/Screen.h"
#include "platform/forms/TextInputClient.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/sdl/SDLPlatform.h"

namespace {

// What reached the form, one line per event.
class TRecordingForm : public TQzForm {
public:
  std::vector<std::string> Log;
  bool* Gone = nullptr;
  TQzCloseAction CloseAction = caHide;
  uint16_t SwallowKey = 0;            // kDown of this key is consumed
  TTextInputClient* Translate = nullptr;  // offered every key down
  bool Translated = false;

  void KeyPress(TShiftState Shift, uint16_t& Key, TKeyAction Action) override {
    Log.push_back(std::string(Action == kDown ? "down " : Action == kUp ? "up " : "press ") + std::to_string(Key) +
                  " s" + std::to_string(Shift.Bits));
    if (Action == kDown && Translate) Translated = Translate->TranslateKeyboard(Key, Shift);
    if (Action == kDown && Key == SwallowKey) Key = 0;
    TQzForm::KeyPress(Shift, Key, Action);
  }
  bool Mouse(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Action) override {
    static const char* Names[] = {"move", "down", "up", "dbl", "wheel"};
    Log.push_back(std::string("mouse ") + Names[Action] + " b" + std::to_string(Button) + " " + std::to_string(X) +
                  "," + std::to_string(Y) + " s" + std::to_string(Shift.Bits));
    return TQzForm::Mouse(Shift, X, Y, Button, Action);
  }
  bool WheelEx(TShiftState Shift, int32_t X, int32_t Y, TWheelParams& Params) override {
    Log.push_back("wheel " + std::to_string(Params.WheelDelta) + "," + std::to_string(Params.WheelDeltaX) + " at " +
                  std::to_string(X) + "," + std::to_string(Y));
    return TQzForm::WheelEx(Shift, X, Y, Params);
  }
  void CloseQuery(TQzCloseAction& Action) override {
    Log.push_back("closequery");
    Action = CloseAction;
  }

protected:
  void Dispose() override {
    if (Gone) *Gone = true;
    TQzForm::Dispose();
  }
};

// A plain text for the input-method path.
class TRecordingTextClient : public TTextInputClient {
public:
  String Text;
  bool ReplaceTextRange(const String& T, int32_t Start, int32_t Len) override {
    if (Start < 0 || Start + Len > int32_t(Text.size())) return false;
    Text.replace(size_t(Start), size_t(Len), T);
    return true;
  }
  String GetSubstring(int32_t Start, int32_t Len) override { return Text.substr(size_t(Start), size_t(Len)); }
  int32_t GetTextLength() override { return int32_t(Text.size()); }
};

struct SDLFormControllerFixture : testing::Test {
  TRecordingForm* Form = nullptr;
  TSDLFormController* C = nullptr;
  uint32_t WinID = 0;

  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    Form = new TRecordingForm;
    C = dynamic_cast<TSDLFormController*>(Form->Controller);
    ASSERT_NE(C, nullptr);
    Form->SetBoundsRect(Rect(50, 60, 290, 240));
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    WinID = C->View->WindowID();
    Form->Log.clear();
  }
  void TearDown() override {
    TRefObject::Free(Form);
    sdltest::PumpSDL(2);
    TRefObject::Free(App);
  }

  void Push(SDL_Event E) { SDL_PushEvent(&E); }
  void Button(bool Down, uint8_t B, int X, int Y, uint8_t Clicks = 1) {
    SDL_Event E{};
    E.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    E.button.windowID = WinID;
    E.button.button = B;
    E.button.state = Down ? SDL_PRESSED : SDL_RELEASED;
    E.button.clicks = Clicks;
    E.button.x = X;
    E.button.y = Y;
    Push(E);
  }
  void Motion(int X, int Y, uint32_t State) {
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = WinID;
    E.motion.x = X;
    E.motion.y = Y;
    E.motion.state = State;
    Push(E);
  }
  void Wheel(float DY, float DX, int X, int Y) {
    SDL_Event E{};
    E.type = SDL_MOUSEWHEEL;
    E.wheel.windowID = WinID;
    E.wheel.preciseY = DY;
    E.wheel.preciseX = DX;
    E.wheel.y = int(DY);
    E.wheel.x = int(DX);
    E.wheel.mouseX = X;
    E.wheel.mouseY = Y;
    Push(E);
  }
  void Key(bool Down, SDL_Scancode S, uint16_t Mods) {
    SDL_Event E{};
    E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
    E.key.windowID = WinID;
    E.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
    E.key.keysym.scancode = S;
    E.key.keysym.sym = SDL_GetKeyFromScancode(S);
    E.key.keysym.mod = Mods;
    Push(E);
  }
  void Text(const char* T, bool Editing) {
    SDL_Event E{};
    if (Editing) {
      E.type = SDL_TEXTEDITING;
      E.edit.windowID = WinID;
      std::strncpy(E.edit.text, T, sizeof(E.edit.text) - 1);
    } else {
      E.type = SDL_TEXTINPUT;
      E.text.windowID = WinID;
      std::strncpy(E.text.text, T, sizeof(E.text.text) - 1);
    }
    Push(E);
  }
  std::vector<std::string> Take() {
    sdltest::PumpSDL(2);
    // A window that takes the focus hears a move to where the pointer rests
    // (the tests leave the real pointer alone, so it stays put).
    const TPoint P = Screen()->GetPointerPos();
    const TRect B = C->GetDefaultBoundsRect();
    const std::string FocusMove =
        "mouse move b0 " + std::to_string(P.X - B.Left) + "," + std::to_string(P.Y - B.Top) + " ";
    std::vector<std::string> L;
    for (auto& S : Form->Log)
      if (S.rfind(FocusMove, 0) != 0) L.push_back(S);
    Form->Log.clear();
    return L;
  }
};

using Lines = std::vector<std::string>;
constexpr int SLeft = 1 << ssLeft, SRight = 1 << ssRight, SShift = 1 << ssShift, SCtrl = 1 << ssCtrl,
              SCmd = 1 << ssCmd;

TEST_F(SDLFormControllerFixture, ClicksDoubleClicksAndDragsArriveInClientPixels) {
  Button(true, SDL_BUTTON_LEFT, 10, 20);
  Button(false, SDL_BUTTON_LEFT, 10, 20);
  Button(true, SDL_BUTTON_LEFT, 10, 20, 2);
  Button(false, SDL_BUTTON_LEFT, 10, 20, 2);
  Button(true, SDL_BUTTON_LEFT, 10, 20, 3);  // a triple click is a plain down
  Motion(30, 40, SDL_BUTTON_LMASK);          // dragging
  Button(false, SDL_BUTTON_LEFT, 30, 40, 3);
  Motion(31, 41, 0);
  EXPECT_EQ(Take(), (Lines{"mouse down b1 10,20 s" + std::to_string(SLeft), "mouse up b1 10,20 s0",
                           "mouse dbl b1 10,20 s" + std::to_string(SLeft), "mouse up b1 10,20 s0",
                           "mouse down b1 10,20 s" + std::to_string(SLeft),
                           "mouse move b1 30,40 s" + std::to_string(SLeft), "mouse up b1 30,40 s0",
                           "mouse move b0 31,41 s0"}));
  Button(true, SDL_BUTTON_RIGHT, 5, 6);
  Motion(7, 8, SDL_BUTTON_RMASK);
  Button(false, SDL_BUTTON_RIGHT, 7, 8);
  Button(true, SDL_BUTTON_MIDDLE, 1, 2);
  Button(false, SDL_BUTTON_MIDDLE, 1, 2);
  EXPECT_EQ(Take(), (Lines{"mouse down b4 5,6 s" + std::to_string(SRight), "mouse move b4 7,8 s" + std::to_string(SRight),
                           "mouse up b4 7,8 s0", "mouse down b5 1,2 s" + std::to_string(1 << ssMiddle),
                           "mouse up b5 1,2 s0"}));
}

TEST_F(SDLFormControllerFixture, WheelNotchesStepAtLeastOnceAndShiftScrollsSideways) {
  Wheel(1, 0, 12, 13);    // one notch: one step
  Wheel(10, 0, 12, 13);   // a fast spin: 2.5 steps, two now
  Wheel(-1, 0, 12, 13);   // -0.25 + the kept 0.5: still moves one step down
  Wheel(0, 0.0f, 12, 13); // nothing moved: dropped
  EXPECT_EQ(Take(), (Lines{"wheel 1,0 at 12,13", "wheel 2,0 at 12,13", "wheel -1,0 at 12,13"}));
  Key(true, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
  Wheel(1, 0, 3, 4);
  Key(false, SDL_SCANCODE_LSHIFT, 0);
  const Lines L = Take();
  ASSERT_EQ(L.size(), 3u);
  EXPECT_EQ(L[1], "wheel 0,1 at 3,4");
}

TEST_F(SDLFormControllerFixture, KeysMapToKeyCodesAndTypedTextArrivesAsPresses) {
  Key(true, SDL_SCANCODE_A, 0);
  Text("a", false);
  Key(false, SDL_SCANCODE_A, 0);
  EXPECT_EQ(Take(), (Lines{"down 65 s0", "press 97 s0", "up 65 s0"}));
  // Ctrl gives ssCtrl, Super ssCmd; neither types.
  Key(true, SDL_SCANCODE_A, KMOD_LCTRL);
  Key(true, SDL_SCANCODE_A, KMOD_LGUI);
  Key(true, SDL_SCANCODE_LEFT, KMOD_LSHIFT);
  Key(true, SDL_SCANCODE_BACKSPACE, 0);
  EXPECT_EQ(Take(), (Lines{"down 65 s" + std::to_string(SCtrl), "down 65 s" + std::to_string(SCmd),
                           "down 37 s" + std::to_string(SShift), "down 8 s0"}));
  // Tab, Enter and Escape get presses of their own; a consumed key none.
  Key(true, SDL_SCANCODE_TAB, 0);
  Key(true, SDL_SCANCODE_RETURN, 0);
  Form->SwallowKey = 27;
  Key(true, SDL_SCANCODE_ESCAPE, 0);
  Key(true, SDL_SCANCODE_F5, 0);
  EXPECT_EQ(Take(), (Lines{"down 9 s0", "press 9 s0", "down 13 s0", "press 13 s0", "down 27 s0", "down 116 s0"}));
  // A consumed key down types nothing.
  Form->SwallowKey = 66;
  Key(true, SDL_SCANCODE_B, 0);
  Text("b", false);
  Key(true, SDL_SCANCODE_C, 0);
  Text("c", false);
  EXPECT_EQ(Take(), (Lines{"down 66 s0", "down 67 s0", "press 99 s0"}));
  // Text of several characters: one press each, surrogates apart.
  Text("\xC3\xA9\xF0\x9F\x98\x80", false);
  EXPECT_EQ(Take(), (Lines{"press 233 s0", "press 55357 s0", "press 56832 s0"}));
}

// Typed characters reach a window without a text client only while SDL's
// text input is on (they come as text, not as keys): a dialog that took the
// focus and gave it back must leave it on (Space plays the converter's preview).
TEST_F(SDLFormControllerFixture, TextInputIsOnAgainWhenTheFocusComesBack) {
  auto Focus = [this](Uint8 What) {
    SDL_Event E{};
    E.type = SDL_WINDOWEVENT;
    E.window.windowID = WinID;
    E.window.event = What;
    Push(E);
    sdltest::PumpSDL(2);
  };
  Focus(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_FALSE(SDL_IsTextInputActive());
  Focus(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_TRUE(SDL_IsTextInputActive());
}

TEST_F(SDLFormControllerFixture, CtrlQClosesTheWindowAndF11TogglesFullScreen) {
  Key(true, SDL_SCANCODE_F11, 0);
  sdltest::PumpSDL(5);
  EXPECT_TRUE(Form->GetFullScreen());
  Key(true, SDL_SCANCODE_F11, 0);
  sdltest::PumpSDL(5);
  EXPECT_FALSE(Form->GetFullScreen());
  // The window was narrower than 256 pixels: it comes back at the monitor
  // (1280 x 1024 on the test display) less 128 pixels on every side.
  EXPECT_EQ(Form->BoundsRect, Rect(128, 128, 1152, 896));
  Form->Log.clear();
  Key(true, SDL_SCANCODE_Q, KMOD_LCTRL);
  sdltest::PumpSDL(3);
  EXPECT_EQ(std::count(Form->Log.begin(), Form->Log.end(), "closequery"), 1);
  EXPECT_FALSE(Form->Visible);
}

TEST_F(SDLFormControllerFixture, MarkedTextIsReplacedAndCommittedIntoTheClient) {
  auto Client = MakeRef<TRecordingTextClient>();
  Client->Text = u"ab";
  Client->Selection = TextSelection(1, 1);
  C->SetInputClient(Client.Get());
  EXPECT_TRUE(SDL_IsTextInputActive());
  Text("\xE3\x81\x8B", true);  // か, composing
  sdltest::PumpSDL(2);
  EXPECT_EQ(Client->Text, u"a\u304Bb");
  EXPECT_EQ(Client->Selection.Caret, 2);
  EXPECT_TRUE(C->EditView.HasMarkedText());
  Text("\xE3\x81\x8B\xE3\x81\xAA", true);  // かな replaces it
  sdltest::PumpSDL(2);
  EXPECT_EQ(Client->Text, u"a\u304B\u306Ab");
  EXPECT_EQ(C->EditView.MarkedStart, 1);
  EXPECT_EQ(C->EditView.MarkedLength, 2);
  Text("\xE4\xBB\xAE\xE5\x90\x8D", false);  // 仮名 commits over the marked text
  sdltest::PumpSDL(2);
  EXPECT_EQ(Client->Text, u"a\u4EEE\u540Db");
  EXPECT_EQ(Client->Selection.Caret, 3);
  EXPECT_EQ(Client->Selection.Start, 3);
  EXPECT_FALSE(C->EditView.HasMarkedText());
  // Empty marked text ends a composition and removes what it marked.
  Text("x", true);
  Text("", true);
  sdltest::PumpSDL(2);
  EXPECT_EQ(Client->Text, u"a\u4EEE\u540Db");
  EXPECT_FALSE(C->EditView.HasMarkedText());
  // A printable key is answered at once as text to come; an arrow is not.
  Form->Translate = Client.Get();
  Key(true, SDL_SCANCODE_X, 0);
  sdltest::PumpSDL(2);
  EXPECT_TRUE(Form->Translated);
  Key(true, SDL_SCANCODE_X, KMOD_LCTRL);
  sdltest::PumpSDL(2);
  EXPECT_FALSE(Form->Translated);
  Key(true, SDL_SCANCODE_RIGHT, 0);
  sdltest::PumpSDL(2);
  EXPECT_FALSE(Form->Translated);
  Form->Translate = nullptr;
  C->SetInputClient(nullptr);
  EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(SDLFormControllerFixture, TheCloseButtonFreesTheFormFromAPostAfterHidingIt) {
  bool Gone = false;
  Form->Gone = &Gone;
  Form->CloseAction = caFree;
  SDL_Event E{};
  E.type = SDL_WINDOWEVENT;
  E.window.event = SDL_WINDOWEVENT_CLOSE;
  E.window.windowID = WinID;
  // Handle the close event alone: the form is hidden but still there.
  ASSERT_TRUE(DispatchSDLWindowEvent(E));
  EXPECT_FALSE(Form->Visible);
  EXPECT_FALSE(Gone);
  const int32_t Handle = int32_t(C->GetHandle());
  sdltest::PumpSDL(2);  // the post runs
  EXPECT_TRUE(Gone);
  Form = nullptr;
  // The record (and so the handle) stays; the native window is gone.
  ASSERT_NE(GetViewWrapper(Handle), nullptr);
  EXPECT_EQ(ViewOf(GetViewWrapper(Handle))->NativeWindow(), nullptr);
}

TEST_F(SDLFormControllerFixture, BoundsFollowTheWindowAndAStyleChangeKeepsThem) {
  EXPECT_EQ(Form->BoundsRect, Rect(50, 60, 290, 240));
  EXPECT_EQ(C->GetClientRect(), Rect(0, 0, 240, 180));
  EXPECT_EQ(C->ClientToScreen({5, 6}), (TPoint{55, 66}));
  EXPECT_FALSE(C->SetBoundsRect(Form->BoundsRect));  // no change
  Form->SetBoundsRect(Rect(70, 80, 370, 330));
  sdltest::PumpSDL(5);
  int W = 0, H = 0;
  SDL_GetWindowSize(static_cast<SDL_Window*>(C->View->NativeWindow()), &W, &H);
  EXPECT_EQ(W, 300);
  EXPECT_EQ(H, 250);
  EXPECT_EQ(Form->BoundsRect, Rect(70, 80, 370, 330));
  void* Before = C->View->NativeWindow();
  Form->SetFormStyle(fsPopup);
  sdltest::PumpSDL(5);
  EXPECT_NE(C->View->NativeWindow(), nullptr);
  EXPECT_NE(C->View->NativeWindow(), Before);
  EXPECT_TRUE(SDL_GetWindowFlags(static_cast<SDL_Window*>(C->View->NativeWindow())) & SDL_WINDOW_BORDERLESS);
  EXPECT_EQ(Form->BoundsRect, Rect(70, 80, 370, 330));
  EXPECT_TRUE(C->SetStayOnTop(true));
  EXPECT_FALSE(C->SetStayOnTop(true));
}

TEST_F(SDLFormControllerFixture, RegisteredCursorsAreShownByIdAndOthersShowTheArrow) {
  TSysBitmap* B = AllocSysBitmap(8, 8, PF_BGRA8);
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X) B->Pixels32(Y)[X] = {0, 0, 255, 255};
  auto Img = TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"cursor"));
  const int32_t First = CREATECURSOR(Img.Get(), {1, 1});
  const int32_t Second = CREATECURSOR(Img.Get(), {2, 2});
  ASSERT_GE(First, 10);
  EXPECT_EQ(Second, First + 1);
  Form->SetCursor(0);
  SDL_Cursor* Arrow = SDL_GetCursor();
  Form->SetCursor(Second);
  EXPECT_NE(SDL_GetCursor(), Arrow);
  EXPECT_EQ(Form->Cursor, Second);
  Form->SetCursor(Second + 1);  // not registered: the arrow
  EXPECT_EQ(SDL_GetCursor(), Arrow);
  Form->SetCursor(3);  // the text beam
  EXPECT_NE(SDL_GetCursor(), Arrow);
  Form->SetCursor(0);
}

// A program in dark mode asks the window manager for a dark frame on every
// native window it makes; a light one asks for nothing.
TEST_F(SDLFormControllerFixture, DarkModeGivesNewNativeWindowsTheDarkVariant) {
  EXPECT_EQ(GetViewThemeVariant(C->View), "");  // made before the program chose
  // Away from the windows other test processes read back.
  Form->SetBoundsRect(Rect(900, 600, 1000, 680));
  SetDarkMode(true);
  Form->SetFormStyle(fsPopup);  // a new native window
  sdltest::PumpSDL(2);
  EXPECT_EQ(GetViewThemeVariant(C->View), "dark");
  SetDarkMode(false);
  Form->SetFormStyle(fsNormal);
  sdltest::PumpSDL(2);
  EXPECT_EQ(GetViewThemeVariant(C->View), "");
}

// A layered picture: the window shows its pixels at its top-left corner, is
// cut to its opaque pixels (the desktop shows where the picture is
// transparent) and keeps it when the native window is made again.
TEST_F(SDLFormControllerFixture, ALayeredPictureShowsItsOpaquePixelsAndCutsTheRest) {
  constexpr int32_t W = 64, H = 48, L = 600, T = 400;
  EXPECT_FALSE(C->SetLayeredBitmap(nullptr, 255));
  Form->SetBoundsRect(Rect(L, T, L + W, T + H));
  Form->SetFormStyle(fsClear);
  TSysBitmap* B = AllocSysBitmap(W, H, PF_BGRA8);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      TFColorA P{0, 0, 255, 255};                   // red left half
      if (X < 8 && Y < 8) P = {255, 0, 0, 255};     // blue top-left corner
      if (X >= W / 2) P = {0, 255, 0, 0};           // transparent right half
      if (X >= W / 2 && Y >= H - 4) P = {0, 255, 0, 100};  // too faint to keep
      B->Pixels32(Y)[X] = P;
    }
  auto Picture = TRef<TSysBitmap>::Adopt(B);
  ASSERT_TRUE(C->SetLayeredBitmap(Picture.Get(), 160));
  sdltest::PumpSDL(5);
  float Opacity = 0;
  SDL_GetWindowOpacity(static_cast<SDL_Window*>(C->View->NativeWindow()), &Opacity);
  EXPECT_NEAR(Opacity, 0.62f, 0.01f);
  auto Check = [&](const char* When) {
    SCOPED_TRACE(When);
    int32_t CW = 0, CH = 0;
    std::vector<uint32_t> Shown;
    ASSERT_TRUE(CaptureViewPixels(C->View, CW, CH, Shown));
    ASSERT_EQ(CW, W);
    EXPECT_EQ(Shown[size_t(2 * CW + 2)] & 0xFFFFFF, 0x0000FFu);          // blue
    EXPECT_EQ(Shown[size_t(30 * CW + 20)] & 0xFFFFFF, 0xFF0000u);        // red
    // What the display shows: the picture where it is opaque, the desktop
    // (as far from any window) where it is not.
    TFColor Desk, Kept, Cut, Faint;
    ASSERT_TRUE(Screen()->SampleColor({1270, 1010}, Desk));
    ASSERT_TRUE(Screen()->SampleColor({L + 20, T + 30}, Kept));
    ASSERT_TRUE(Screen()->SampleColor({L + 50, T + 20}, Cut));
    ASSERT_TRUE(Screen()->SampleColor({L + 50, T + H - 2}, Faint));
    EXPECT_EQ(Kept.R, 255);
    EXPECT_EQ(Kept.G, 0);
    EXPECT_EQ(std::tie(Cut.R, Cut.G, Cut.B), std::tie(Desk.R, Desk.G, Desk.B));
    EXPECT_EQ(std::tie(Faint.R, Faint.G, Faint.B), std::tie(Desk.R, Desk.G, Desk.B));
  };
  Check("first picture");
  Form->SetFormStyle(fsPopup);  // a new native window shows the picture again
  sdltest::PumpSDL(5);
  Check("window made again");
}

TEST_F(SDLFormControllerFixture, AWindowUnderAModalOneTakesNoInputUntilTheRunEnds) {
  auto* Dlg = new TRecordingForm;
  auto* DC = dynamic_cast<TSDLFormController*>(Dlg->Controller);
  Dlg->SetBoundsRect(Rect(100, 100, 300, 200));
  Dlg->Show();  // the native window (and its id) exists from here on
  sdltest::PumpSDL(5);
  Dlg->Hide();
  sdltest::PumpSDL(2);
  const uint32_t DlgID = DC->View->WindowID();
  // Queued before the run: input to the owner, then Escape for the dialog,
  // which closes it.
  Button(true, 1, 10, 10);
  Button(false, 1, 10, 10);
  Key(true, SDL_SCANCODE_A, 0);
  Wheel(1, 0, 10, 10);
  SDL_Event E{};
  E.type = SDL_KEYDOWN;
  E.key.windowID = DlgID;
  E.key.state = SDL_PRESSED;
  E.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  E.key.keysym.sym = SDLK_ESCAPE;
  Push(E);
  struct TEscCloser : TEventHandler {
    TQzForm* Form;
    void EventProc(TRefObject*, int32_t, TRefObject* Data) override {
      if (static_cast<TKeybordData*>(Data)->Key == 27 && static_cast<TKeybordData*>(Data)->Action == kDown) Form->Close();
    }
  };
  auto* Closer = new TEscCloser;
  Closer->Form = Dlg;
  Dlg->Events->Add(FORM_EVENT_KEY, Closer);
  Dlg->ShowModal(Form);
  EXPECT_FALSE(Dlg->Visible);
  EXPECT_EQ(C->ModalChild, nullptr);
  EXPECT_TRUE(Take().empty());
  EXPECT_NE(std::find(Dlg->Log.begin(), Dlg->Log.end(), "down 27 s0"), Dlg->Log.end());
  // The run is over: the owner takes input again.
  Button(true, 1, 12, 14);
  EXPECT_EQ(Take(), (Lines{"mouse down b1 12,14 s" + std::to_string(SLeft)}));
  Closer->Free();
  Dlg->Free();
}

TEST_F(SDLFormControllerFixture, APopupOpensInsideTheUsableAreaOfItsMonitor) {
  const TRect WA = Screen()->GetMonitor(0)->GetWorkAreaRect();
  auto* Pop = new TRecordingForm;
  Pop->SetBoundsRect(Rect(WA.Right - 50, WA.Bottom - 20, WA.Right + 150, WA.Bottom + 80));
  Pop->ShowPopup(Form);
  sdltest::PumpSDL(5);
  EXPECT_TRUE(Pop->Visible);
  EXPECT_EQ(Pop->BoundsRect, Rect(WA.Right - 200, WA.Bottom - 100, WA.Right, WA.Bottom));
  auto* W = static_cast<SDL_Window*>(dynamic_cast<TSDLFormController*>(Pop->Controller)->View->NativeWindow());
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(W) & SDL_WINDOW_BORDERLESS);
  EXPECT_TRUE(SDL_GetWindowFlags(W) & SDL_WINDOW_POPUP_MENU);
  Pop->Free();
}

}  // namespace
