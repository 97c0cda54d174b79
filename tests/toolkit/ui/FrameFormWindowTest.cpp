// A frame form in a real window: a tree of styled boxes painted by the GPU
// drawer, driven by SDL events through the platform's pump; what the X
// server shows is probed (+-1/255) after every step.
#include "toolkit/core/FrameForm.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SDLTestSupport.h"
#include "StyledTestControls.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/Screen.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"

namespace {

using toolkittest::TStyledTestBox;
using toolkittest::TStyledTestRoot;

void WriteFrameFormPixmap(const std::string& Path, int32_t W, int32_t H, const std::vector<uint32_t>& Pixels) {
  FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) return;
  std::fprintf(F, "P6\n%d %d\n255\n", W, H);
  for (uint32_t P : Pixels) {
    const unsigned char RGB[3] = {uint8_t(P >> 16), uint8_t(P >> 8), uint8_t(P)};
    std::fwrite(RGB, 1, 3, F);
  }
  std::fclose(F);
}

uint32_t Rgb(const TFColorA& C) { return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

// Frees the box it is linked to from inside the box's own click.
class TFreeInClick : public TEventHandler {
public:
  void EventProc(TRefObject* Sender, int32_t, TRefObject*) override {
    auto* C = static_cast<TFrameControl*>(Sender);
    C->Free();
  }
};

struct FrameFormWindowFixture : testing::Test {
  TDrawFrameForm* Form = nullptr;
  TSDLFormController* C = nullptr;
  TStylesStore* Store = nullptr;
  TControlStyles* Styles = nullptr;
  TStyledTestRoot* RootCtl = nullptr;
  std::vector<TStyledTestBox*> Boxes;
  std::vector<std::string> Log;
  std::vector<uint32_t> Shown;
  int32_t ShownW = 0, ShownH = 0;
  uint32_t WinID = 0;

  static void SetUpTestSuite() {
    InstallHardwareFormDrawer();
    // The process-wide timer multiplexer (the mouse watch's) lives for the
    // process: made before the first test counts its objects.
    InstallSDLPlatform();
    sdltest::OpenSDLApplication();
    TTimerEvent* E = CreateTimerEvent(MakeMethod<&FrameFormWindowFixture::NoTick>(static_cast<FrameFormWindowFixture*>(nullptr)), 1000, 0);
    ReleaseTimerEvent(E);
    Screen();
  }
  void NoTick(TTimerEvent*) {}
  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
    Styles = new TControlStyles(Store, 1.0, 1.0);
    Form = new TDrawFrameForm(ddm_Hardware);
    C = dynamic_cast<TSDLFormController*>(Form->Controller);
    ASSERT_NE(C, nullptr);
    ASSERT_NE(Form->Surface, nullptr) << "no GPU drawer";
    Form->SetBkColor(Styles->DefFone);
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
    // Four buttons; the third disabled.
    const TRect Places[] = {Rect(20, 20, 100, 50), Rect(120, 20, 200, 50), Rect(20, 80, 100, 110),
                            Rect(120, 80, 200, 110)};
    const char16_t* Names[] = {u"one", u"two", u"three", u"four"};
    for (int I = 0; I < 4; ++I) {
      auto* B = new TStyledTestBox(RootCtl->AddFrame(), u"btn");
      B->SetName(Names[I]);
      B->SetBoundsRect(Places[I]);
      B->Log = &Log;
      Boxes.push_back(B);
    }
    Boxes[2]->SetEnabled(false);
    Form->SetBoundsRect(Rect(60, 60, 300, 200));
    RootCtl->SetSize(240, 140);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    WinID = C->View->WindowID();
    Log.clear();
  }
  void TearDown() override {
    Form->OnKeyboard = {};
    TRefObject::Free(RootCtl);
    TRefObject::Free(Form);
    sdltest::PumpSDL(2);
    Styles->Free();
    Store->Free();
    TRefObject::Free(App);
  }

  void Push(SDL_Event E) { SDL_PushEvent(&E); }
  // The real pointer follows (the form's mouse watch reads it).
  void Motion(int X, int Y, uint32_t State) {
    SDL_WarpMouseInWindow(static_cast<SDL_Window*>(C->View->NativeWindow()), X, Y);
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = WinID;
    E.motion.x = X;
    E.motion.y = Y;
    E.motion.state = State;
    Push(E);
  }
  void Button(bool Down, int X, int Y) {
    SDL_Event E{};
    E.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    E.button.windowID = WinID;
    E.button.button = SDL_BUTTON_LEFT;
    E.button.state = Down ? SDL_PRESSED : SDL_RELEASED;
    E.button.clicks = 1;
    E.button.x = X;
    E.button.y = Y;
    Push(E);
  }
  void Click(int X, int Y) {
    Motion(X, Y, 0);
    Button(true, X, Y);
    Button(false, X, Y);
  }
  void Key(SDL_Scancode S, uint16_t Mods) {
    SDL_Event E{};
    E.type = SDL_KEYDOWN;
    E.key.windowID = WinID;
    E.key.state = SDL_PRESSED;
    E.key.keysym.scancode = S;
    E.key.keysym.sym = SDL_GetKeyFromScancode(S);
    E.key.keysym.mod = Mods;
    Push(E);
    E.type = SDL_KEYUP;
    E.key.state = SDL_RELEASED;
    Push(E);
  }
  void Wheel(float DY, int X, int Y) {
    SDL_Event E{};
    E.type = SDL_MOUSEWHEEL;
    E.wheel.windowID = WinID;
    E.wheel.preciseY = DY;
    E.wheel.y = int(DY);
    E.wheel.mouseX = X;
    E.wheel.mouseY = Y;
    Push(E);
  }
  void Capture(const char* Name) {
    sdltest::PumpSDL(4);
    ASSERT_TRUE(CaptureViewPixels(C->View, ShownW, ShownH, Shown));
    WriteFrameFormPixmap(testing::TempDir() + Name, ShownW, ShownH, Shown);
  }
  void Expect(int32_t X, int32_t Y, uint32_t Want, const std::string& What) {
    const uint32_t Got = Shown[size_t(Y) * size_t(ShownW) + size_t(X)];
    for (int S = 0; S < 24; S += 8)
      EXPECT_NEAR(int((Got >> S) & 255), int((Want >> S) & 255), 1)
          << What << " at " << X << "," << Y << std::hex << " got " << Got << " want " << Want;
  }
  // The fill at a box's centre and its frame at its top-left pixel.
  void ExpectBox(int I, const char16_t* State, const std::string& What) {
    TStyleState* St = Styles->GetState(u"btn", State);
    const TRect B = Boxes[size_t(I)]->GetBounds();
    Expect((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2, Rgb(St->Fone), What + " fill");
    Expect(B.Left, B.Top, Rgb(St->Color), What + " frame");
  }
};

TEST_F(FrameFormWindowFixture, HoverPressClickTabAndWheelChangeTheStatesShown) {
  Capture("toolkit_form_start.ppm");
  ASSERT_EQ(ShownW, 240);
  Expect(5, 5, Rgb(Styles->DefFone), "background");
  ExpectBox(0, u"def", "one at rest");
  ExpectBox(2, u"disabled", "three disabled");
  // Hover and leave.
  Motion(60, 35, 0);
  Capture("toolkit_form_hover.ppm");
  ExpectBox(0, u"hot", "one hovered");
  ExpectBox(1, u"def", "two not hovered");
  Motion(110, 65, 0);
  Capture("toolkit_form_left.ppm");
  ExpectBox(0, u"def", "one after the leave");
  // Press on two, drag out of the window and release there: two keeps the
  // mouse throughout, and the release outside is no click.
  Log.clear();
  Motion(160, 35, 0);
  Button(true, 160, 35);
  Motion(-40, 300, SDL_BUTTON_LMASK);
  Button(false, -40, 300);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Boxes[1]->Clicks, 0);
  ASSERT_GE(Log.size(), 4u);
  EXPECT_EQ(Log[0], "two:move 40,15");
  EXPECT_EQ(Log[1], "two:down 40,15");
  EXPECT_EQ(Log[2], "two:move -160,280");
  EXPECT_EQ(Log[3], "two:up -160,280");
  // A click focuses and clicks.
  Click(160, 35);
  Motion(110, 65, 0);
  Capture("toolkit_form_focused.ppm");
  EXPECT_EQ(Boxes[1]->Clicks, 1);
  EXPECT_TRUE(Boxes[1]->Focused);
  ExpectBox(1, u"focused", "two focused");
  // Tab skips the disabled box; Shift+Tab comes back.
  Key(SDL_SCANCODE_TAB, 0);
  Capture("toolkit_form_tab.ppm");
  EXPECT_TRUE(Boxes[3]->Focused);
  ExpectBox(3, u"focused", "four focused by Tab");
  ExpectBox(1, u"def", "two after Tab");
  ExpectBox(2, u"disabled", "three skipped");
  Key(SDL_SCANCODE_TAB, KMOD_LSHIFT);
  sdltest::PumpSDL(3);
  EXPECT_TRUE(Boxes[1]->Focused);
  // The wheel goes to the box under the mouse, which claims it.
  Motion(60, 95, 0);
  Wheel(1, 60, 95);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Boxes[2]->Wheels, 0);  // disabled: the box counts nothing
  Motion(160, 95, 0);
  Wheel(1, 160, 95);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Boxes[3]->Wheels, 1);
}

TEST_F(FrameFormWindowFixture, TheMouseWatchGivesTheHoveredBoxItsLeaveWhenThePointerLeavesUnreported) {
  Motion(60, 35, 0);
  sdltest::PumpSDL(2);
  ASSERT_EQ(Boxes[0]->StateName, u"hot");
  // The pointer goes elsewhere on the screen without a motion event for
  // this window: the 50 ms watch notices.
  SDL_WarpMouseGlobal(900, 900);
  for (int I = 0; I < 30 && Boxes[0]->StateName == u"hot"; ++I) sdltest::PumpSDL(1);
  EXPECT_EQ(Boxes[0]->StateName, u"def");
  Capture("toolkit_form_watch.ppm");
  ExpectBox(0, u"def", "one after the watch's leave");
}

TEST_F(FrameFormWindowFixture, AControlFreedInItsOwnClickLeavesTheTreeAndTheScreenConsistent) {
  auto Killer = MakeRef<TFreeInClick>();
  Boxes[0]->GetEvents()->Add(CTRL_EVENT_CLICK, Killer.Get());
  Click(60, 35);
  Motion(110, 65, 0);
  Capture("toolkit_form_freed.ppm");
  Boxes.erase(Boxes.begin());
  ASSERT_EQ(RootCtl->Children.Count(), 3);
  EXPECT_EQ(RootCtl->FirstChild(), Boxes[0]);
  EXPECT_EQ(RootCtl->Frame->ChildCount(), 3);
  EXPECT_EQ(Form->Device->Hover, RootCtl->Frame);
  // The freed box's area shows the background again.
  Expect(60, 35, Rgb(Styles->DefFone), "freed box area");
  Expect(20, 20, Rgb(Styles->DefFone), "freed box frame");
  ExpectBox(0, u"def", "two untouched");
  // The rest still works: Tab from nothing reaches two.
  Key(SDL_SCANCODE_TAB, 0);
  sdltest::PumpSDL(3);
  EXPECT_TRUE(Boxes[0]->Focused);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// SDL's session bus connection keeps memory that libdbus frees only at its
// own shut-down, which SDL never runs; fontconfig loses a few blocks while
// parsing its configuration (the captions' tests use real fonts).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}
#endif
