// Hints and the drag image in real windows on the test display, driven by
// SDL events through the platform's pump: the hover hint's delay measured
// on the toolkit's clock (a fake one here), its window below the pointer
// and kept on the monitor, presses and leaving ending it, a popup closed
// by its owner's press leaving no entry open; and the drag image window
// placed, moved, hidden and freed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "StateWait.h"
#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "TestPaths.h"
#include "base/StringList.h"
#include "base/Timers.h"
#include "base/UTF8.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/Screen.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DeferredFree.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/services/DragForm.h"
#include "toolkit/services/FrameControlHint.h"

namespace {

uint32_t HwFakeNow = 100000;
uint32_t HwFakeClock() { return HwFakeNow; }

SDL_Window* HwWindow(TFormServices* S) {
  auto* D = dynamic_cast<TDrawFormServices*>(S);
  auto* C = D && D->Form ? dynamic_cast<TSDLFormController*>(D->Form->Controller) : nullptr;
  return C && C->View ? static_cast<SDL_Window*>(C->View->NativeWindow()) : nullptr;
}

TImage* HwPicture(int32_t W, int32_t H, const TFColorA& C) {
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  B->FillRect(Rect(0, 0, W, H), C);
  return AllocImageWrapper(B, true, u"hw picture");
}

struct HintsWindowFixture : testing::Test {
  std::vector<TRefObject*> Owned;
  uint32_t (*SavedClock)() = nullptr;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    sdltest::PrepareFormServicesWindowSuite();
  }
  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawFormServices();
    SavedClock = TOOLKITCLOCK;
    TOOLKITCLOCK = &HwFakeClock;
    SetDefIconsPath(UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/Resources/icons.qzres"));
    SetIconUtils(new TDefIconUtils());
  }
  void TearDown() override {
    TOOLKITCLOCK = SavedClock;
    for (auto It = Owned.rbegin(); It != Owned.rend(); ++It) (*It)->Free();
    sdltest::PumpSDL(3);
    SetIconUtils(nullptr);
    SetDefIconsPath(String());
    TOOLKITCLOCK = SavedClock;
    ALLOCFORMFUNC = nullptr;
    TRefObject::Free(App);
  }

  static void HwActivate(SDL_Window* W) {
    SDL_Event E{};
    E.type = SDL_WINDOWEVENT;
    E.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    E.window.windowID = SDL_GetWindowID(W);
    SDL_PushEvent(&E);
    sdltest::PumpSDL(3);
  }
  // A shown standard window, made the active one.
  TDrawFormServices* ActiveWindow(const TRect& B) {
    auto* S = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
    EXPECT_NE(S, nullptr);
    S->SetBoundsRect(B);
    S->CloseMode = fcm_Hide;  // the test frees it
    Owned.push_back(S);
    S->Show();
    sdltest::PumpSDL(4);
    HwActivate(HwWindow(S));
    EXPECT_TRUE(S->GetActive());
    return S;
  }
  // Pumps long enough for a few animation pulses. A pulse falls due only
  // when the toolkit's clock moved on by half the pulse interval.
  static void Pulses() { sdltest::PumpSDL(8); }
  // Moves the fake clock on to Ms after Start, then pumps.
  static void At(uint32_t Start, uint32_t Ms) {
    HwFakeNow = Start + Ms;
    Pulses();
  }
};

TEST_F(HintsWindowFixture, TheHintOpensAfterTheDelayBelowThePointerAndPressesHideIt) {
  TDrawFormServices* Owner = ActiveWindow(Rect(100, 100, 500, 400));
  TFramePanel* Panel = AllocFramePanel(Owner->Root->AddFrame(), u"panel");
  Panel->SetBoundsRect(Rect(20, 20, 220, 120));
  TFrameControlHint* H = SetFrameControlHint(Panel, u"Converts the chosen files", 2147483647);
  ASSERT_NE(H, nullptr);
  H->Lines->Add(u"one by one");
  const int32_t Before = GetFormServicesCount();
  SDL_Window* W = HwWindow(Owner);
  const uint32_t T0 = HwFakeNow = 100000;
  sdltest::PushMotion(W, 50, 40);
  Pulses();
  ASSERT_EQ(H->State, 1) << "waiting after a plain move";
  EXPECT_EQ(H->StartTime, T0);
  TPoint Client = Owner->Form->ClientToScreen({50, 40});
  EXPECT_EQ(H->HintPos.X, Client.X);
  EXPECT_EQ(H->HintPos.Y, Client.Y + 16);
  At(T0, 500);
  At(T0, 1000);
  EXPECT_EQ(H->State, 1) << "exactly the delay is not enough";
  EXPECT_EQ(H->HintForm, nullptr);
  At(T0, 1001);
  EXPECT_EQ(H->State, 1) << "no pulse falls due 1 ms after the last";
  At(T0, 1020);
  ASSERT_EQ(H->State, 2) << "the first pulse after the delay";
  ASSERT_NE(H->HintForm, nullptr);
  EXPECT_EQ(GetFormServicesCount(), Before + 1);
  // Its window: below the pointer, sized to the two captions.
  SDL_Window* HW = HwWindow(H->HintForm->FormServices);
  ASSERT_NE(HW, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(HW) & SDL_WINDOW_SHOWN);
  int X = 0, Y = 0, WW = 0, WH = 0;
  SDL_GetWindowPosition(HW, &X, &Y);
  SDL_GetWindowSize(HW, &WW, &WH);
  EXPECT_EQ(X, Client.X);
  EXPECT_EQ(Y, Client.Y + 16);
  THintForm* F = H->HintForm;
  ASSERT_EQ(F->InnerPanel->Children.Count(), 2);
  auto* C1 = dynamic_cast<TFrameCaption*>(F->InnerPanel->Children.GetControl(0));
  auto* C2 = dynamic_cast<TFrameCaption*>(F->InnerPanel->Children.GetControl(1));
  ASSERT_TRUE(C1 && C2);
  EXPECT_EQ(WH, 3 + C1->Height + C2->Height + 3 + 2);
  EXPECT_EQ(WW, std::max(C1->Width, C2->Width) + 2 * 5 + 2);
  EXPECT_EQ(C1->GetOrigin().X, 4);
  EXPECT_EQ(C1->GetOrigin().Y, 2);
  EXPECT_EQ(C2->GetOrigin().Y, 2 + C1->Height);
  EXPECT_GT(C1->Width, C2->Width);
  // A move while shown keeps the window where it is.
  sdltest::PushMotion(W, 60, 45);
  Pulses();
  SDL_GetWindowPosition(HW, &X, &Y);
  EXPECT_EQ(X, Client.X);
  EXPECT_EQ(H->HintPos.X, Client.X + 10);
  // The hint window never took the keyboard focus from its owner.
  EXPECT_EQ(SDL_GetKeyboardFocus(), W);
  EXPECT_FALSE(SDL_GetWindowFlags(HW) & SDL_WINDOW_INPUT_FOCUS);
  EXPECT_TRUE(Owner->GetActive());
  // A press hides the hint; its window frees itself.
  sdltest::PushButton(W, true, 60, 45);
  sdltest::PushButton(W, false, 60, 45);
  Pulses();
  EXPECT_TRUE(Owner->GetActive());
  EXPECT_EQ(H->State, 0);
  EXPECT_EQ(H->HintForm, nullptr);
  EXPECT_EQ(GetFormServicesCount(), Before);
  // Each plain move restarts the delay.
  const uint32_t T1 = HwFakeNow;
  sdltest::PushMotion(W, 70, 50);
  Pulses();
  EXPECT_EQ(H->State, 1);
  At(T1, 600);
  sdltest::PushMotion(W, 72, 50);
  Pulses();
  At(T1, 1200);
  EXPECT_EQ(H->State, 1) << "600 ms since the last move";
  At(T1, 1620);
  EXPECT_EQ(H->State, 2);
  // Leaving the control hides it.
  sdltest::PushMotion(W, 300, 250);
  Pulses();
  EXPECT_EQ(H->State, 0);
  EXPECT_EQ(GetFormServicesCount(), Before);
}

TEST_F(HintsWindowFixture, PopupWindowsLeaveTheKeyboardFocusWithTheirOwner) {
  // Hints, the drag image and popups whose keys come through their owner
  // are shown without taking the focus; the owner stays the active window,
  // also for the X server, so typed keys still reach it.
  TDrawFormServices* Owner = ActiveWindow(Rect(100, 100, 500, 400));
  SDL_Window* W = HwWindow(Owner);
  SDL_RaiseWindow(W);
  SDL_SetWindowInputFocus(W);
  ASSERT_TRUE(testwait::WaitFor("the owner's keyboard focus", [&] { return SDL_GetKeyboardFocus() == W; },
                                [] { Pulses(); }));
  TFramePanel* Panel = AllocFramePanel(Owner->Root->AddFrame(), u"panel");
  TFrameControlHint* H = SetFrameControlHint(Panel, u"tip", 2147483647);
  const int32_t Before = GetFormServicesCount();
  enum { Hint, DragImage, Popup };
  for (int Kind : {Hint, DragImage, Popup}) {
    SCOPED_TRACE(Kind == Hint ? "hint" : Kind == DragImage ? "drag image" : "popup");
    TFormServices* P = nullptr;
    TDragForm* D = nullptr;
    if (Kind == Hint) {
      P = AllocHintForm(H, 200, 200, CLA_BLACK, CLA_WHITE, H->Lines)->FormServices;
      P->ShowPopup(Owner);
    } else if (Kind == DragImage) {
      D = new TDragForm(HwPicture(40, 30, TFColorA{20, 40, 220, 255}));
      D->SetParams({300, 300}, true);
      P = D->Form;
    } else {
      P = AllocFrameForm(ffs_Popup, false);
      P->CloseMode = fcm_Free;
      P->SetBoundsRect(Rect(150, 150, 250, 200));
      P->ShowPopup(Owner);
    }
    SDL_Window* PW = HwWindow(P);
    ASSERT_NE(PW, nullptr);
    // Long enough for the X server's focus events to come back.
    for (int I = 0; I < 4; ++I) Pulses();
    EXPECT_TRUE(SDL_GetWindowFlags(PW) & SDL_WINDOW_SHOWN);
    EXPECT_EQ(SDL_GetKeyboardFocus(), W);
    EXPECT_FALSE(SDL_GetWindowFlags(PW) & SDL_WINDOW_INPUT_FOCUS);
    EXPECT_TRUE(SDL_GetWindowFlags(W) & SDL_WINDOW_INPUT_FOCUS);
    EXPECT_TRUE(Owner->GetActive());
    if (D) {
      EXPECT_TRUE(FreeDragForm(D));
    } else {
      P->CloseForm(true);
    }
    for (int I = 0; I < 2; ++I) Pulses();
    EXPECT_EQ(SDL_GetKeyboardFocus(), W) << "after the popup closed";
    EXPECT_EQ(GetFormServicesCount(), Before);
  }
}

TEST_F(HintsWindowFixture, APopupClosedByAPressInItsOwnerLeavesNoEntryOpen) {
  // The popup is freed by a posted close; its form got that post's entry
  // but not its return.
  TDrawFormServices* Owner = ActiveWindow(Rect(100, 100, 500, 400));
  const int32_t Before = GetFormServicesCount();
  TFormServices* P = AllocFrameForm(ffs_Popup, false);
  P->CloseMode = fcm_Free;
  P->SetBoundsRect(Rect(150, 150, 250, 200));
  P->ShowPopup(Owner);
  Pulses();
  sdltest::PushButton(HwWindow(Owner), true, 60, 45);
  sdltest::PushButton(HwWindow(Owner), false, 60, 45);
  Pulses();
  EXPECT_EQ(GetFormServicesCount(), Before);
  EXPECT_EQ(GarbageNesting(), 0);
  EXPECT_EQ(GarbageCount(), 0);
}

TEST_F(HintsWindowFixture, NoHintWhileTheWindowIsInactive) {
  TDrawFormServices* Owner = ActiveWindow(Rect(100, 100, 500, 400));
  TFramePanel* Panel = AllocFramePanel(Owner->Root->AddFrame(), u"panel");
  Panel->SetBoundsRect(Rect(20, 20, 220, 120));
  TFrameControlHint* H = SetFrameControlHint(Panel, u"tip", 2147483647);
  SDL_Window* W = HwWindow(Owner);
  sdltest::PushMotion(W, 50, 40);
  Pulses();
  ASSERT_EQ(H->State, 1);
  SDL_Event E{};
  E.type = SDL_WINDOWEVENT;
  E.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  E.window.windowID = SDL_GetWindowID(W);
  SDL_PushEvent(&E);
  At(HwFakeNow, 5000);
  EXPECT_EQ(H->State, 0) << "the wait ends at the first pulse in an inactive window";
  EXPECT_EQ(H->HintForm, nullptr);
}

TEST_F(HintsWindowFixture, AHintWindowStaysInsideTheWorkArea) {
  TDrawFormServices* Owner = ActiveWindow(Rect(100, 100, 500, 400));
  TFramePanel* Panel = AllocFramePanel(Owner->Root->AddFrame(), u"panel");
  TFrameControlHint* H = SetFrameControlHint(Panel, u"A hint near the corner of the screen", 2147483647);
  const TRect WA = Screen()->GetMonitor(0)->GetWorkAreaRect();
  THintForm* F = AllocHintForm(H, WA.Right - 5, WA.Bottom - 3, CLA_BLACK, CLA_WHITE, H->Lines);
  ASSERT_NE(F, nullptr);
  const TRect R = F->FormServices->GetBoundsRect();
  EXPECT_EQ(R.Right, WA.Right);
  EXPECT_EQ(R.Bottom, WA.Bottom);
  EXPECT_GT(R.Right - R.Left, 20);
  F->FormServices->Free();  // never shown: freed with its window
  sdltest::PumpSDL(3);
}

TEST_F(HintsWindowFixture, TheDragImageWindowFollowsItsCentre) {
  const int32_t Before = GetFormServicesCount();
  TDragForm* D = new TDragForm(HwPicture(101, 51, TFColorA{20, 40, 220, 255}));
  D->SetParams({500, 300}, true);
  sdltest::PumpSDL(4);
  ASSERT_TRUE(D->GetVisible());
  SDL_Window* W = HwWindow(D->Form);
  ASSERT_NE(W, nullptr);
  int X = 0, Y = 0, WW = 0, WH = 0;
  SDL_GetWindowPosition(W, &X, &Y);
  SDL_GetWindowSize(W, &WW, &WH);
  EXPECT_EQ(X, 450);
  EXPECT_EQ(Y, 275);
  EXPECT_EQ(WW, 101);
  EXPECT_EQ(WH, 51);
  float Opacity = 0;
  EXPECT_EQ(SDL_GetWindowOpacity(W, &Opacity), 0);
  EXPECT_NEAR(Opacity, 0.62f, 0.01f);
  EXPECT_TRUE(SDL_GetWindowFlags(W) & SDL_WINDOW_SKIP_TASKBAR) << "outside the task bar";
  D->SetPosition(600, 400);
  sdltest::PumpSDL(3);
  SDL_GetWindowPosition(W, &X, &Y);
  EXPECT_EQ(X, 550);
  EXPECT_EQ(Y, 375);
  D->Hide();
  sdltest::PumpSDL(2);
  EXPECT_FALSE(SDL_GetWindowFlags(W) & SDL_WINDOW_SHOWN);
  D->Show();
  sdltest::PumpSDL(2);
  EXPECT_TRUE(SDL_GetWindowFlags(W) & SDL_WINDOW_SHOWN) << "the same window again";
  EXPECT_EQ(HwWindow(D->Form), W);
  EXPECT_TRUE(FreeDragForm(D));
  sdltest::PumpSDL(4);
  EXPECT_EQ(GetFormServicesCount(), Before);
}

}  // namespace
