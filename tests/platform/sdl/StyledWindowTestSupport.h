#pragma once
// The window that the UI tests of styled controls share: a frame form drawn
// by the GPU drawer in a real SDL window, with the built-in light styles at
// scale 1. A fixture derives from TStyledTestWindow, calls
// PrepareStyledWindowSuite from its SetUpTestSuite, OpenStyledWindow from
// SetUp (then adds its root control) and CloseStyledWindow from TearDown
// after freeing its root.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SDLTestSupport.h"
#include "base/Timers.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/forms/Screen.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FrameForm.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/services/PopupListBox.h"

namespace sdltest {

// The SDL window id of a window of the drawn form services, 0 when it has
// none (not shown yet, or another kind of services).
inline uint32_t FormWindowID(TFormServices* S) {
  auto* D = dynamic_cast<TDrawFormServices*>(S);
  auto* C = D && D->Form ? dynamic_cast<TSDLFormController*>(D->Form->Controller) : nullptr;
  return C && C->View ? C->View->WindowID() : 0;
}

// A control's point (X, Y) in the pixels of its window S.
inline TPoint FormPoint(TFormServices* S, TFrameControl* C, int32_t X, int32_t Y) {
  const TPoint P = C->ClientToAbsolute(X, Y);
  const TPoint R = S->Root->ClientToAbsolute(0, 0);
  return {P.X - R.X, P.Y - R.Y};
}

// Receives the tick of the timer that PrepareStyledWindowSuite makes.
struct TStyledWindowTimerSink {
  void NoTick(TTimerEvent*) {}
};

// What lives for the process is made before the first case counts its
// objects: the windowed application, the process-wide timer multiplexer (the
// mouse watch's) and the screen list.
inline void PrepareStyledWindowSuite() {
  InstallHardwareFormDrawer();
  InstallSDLPlatform();
  OpenSDLApplication();
  TTimerEvent* E =
      CreateTimerEvent(MakeMethod<&TStyledWindowTimerSink::NoTick>(static_cast<TStyledWindowTimerSink*>(nullptr)),
                       1000, 0);
  ReleaseTimerEvent(E);
  Screen();
}

// The same for tests of windows made through the form services: the draw
// form services installed, and what the first window of the process makes
// for the process's life (drawer and style caches) made now.
inline void PrepareFormServicesWindowSuite() {
  PrepareStyledWindowSuite();
  InstallDrawFormServices();
  if (TFormServices* S = AllocFrameForm(ffs_Standard, false)) {
    S->SetBoundsRect(Rect(0, 0, 50, 50));
    S->Show();
    S->Root->GetControlStyles();
    PumpSDL(3);
    S->Free();
    PumpSDL(2);
  }
}

struct TStyledTestWindow {
  TStylesStore* Store = nullptr;
  TControlStyles* Styles = nullptr;
  TDrawFrameForm* Form = nullptr;
  TSDLFormController* C = nullptr;
  // The window's picture as the X server shows it, after Capture.
  std::vector<uint32_t> Shown;
  int32_t ShownW = 0, ShownH = 0;

  // The application, the styles and the form with the styles' background;
  // the form is not shown yet.
  testing::AssertionResult OpenStyledWindow() {
    InstallSDLPlatform();
    if (!OpenSDLApplication()) return testing::AssertionFailure() << "no windowed application";
    Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
    Styles = new TControlStyles(Store, 1.0, 1.0);
    Form = new TDrawFrameForm(ddm_Hardware);
    C = dynamic_cast<TSDLFormController*>(Form->Controller);
    if (!C) return testing::AssertionFailure() << "the form has no SDL controller";
    if (!Form->Surface) return testing::AssertionFailure() << "no GPU drawer";
    Form->SetBkColor(Styles->DefFone);
    return testing::AssertionSuccess();
  }
  // Takes the window's picture into Shown and keeps a copy as Name in the
  // test's temporary folder.
  void Capture(const char* Name) {
    PumpSDL(4);
    ASSERT_TRUE(CaptureViewPixels(C->View, ShownW, ShownH, Shown));
    WritePortablePixmap(testing::TempDir() + Name, ShownW, ShownH, Shown);
  }
  // The captured pixel at (X, Y) matches Want (ExpectPixelNear).
  void Expect(int32_t X, int32_t Y, uint32_t Want, const std::string& What) {
    ExpectPixelNear(Shown, ShownW, X, Y, Want, What);
  }
  // The form, the SDL events still queued for it, and the styles.
  void CloseStyledWindow() {
    TRefObject::Free(Form);
    PumpSDL(2);
    TRefObject::Free(Styles);
    TRefObject::Free(Store);
  }
};

// A window of the drawn form services for cases whose controls need them
// (popups, menus, modal runs). A fixture derives from TFormTestWindow,
// installs its own hooks and calls OpenFormTestWindow from SetUp (the
// application, the form services and the window at Bounds, not shown yet),
// adds its controls, calls ShowFormTestWindow, and calls CloseFormTestWindow
// from TearDown (then resets the hooks it installed beyond these).
struct TFormTestWindow {
  TDrawFormServices* Win = nullptr;
  SDL_Window* Window = nullptr;

  testing::AssertionResult OpenFormTestWindow(const TRect& Bounds) {
    InstallSDLPlatform();
    if (!OpenSDLApplication()) return testing::AssertionFailure() << "no windowed application";
    InstallDrawFormServices();
    Win = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
    if (!Win) return testing::AssertionFailure() << "no drawn form services";
    Win->SetBoundsRect(Bounds);
    return testing::AssertionSuccess();
  }
  testing::AssertionResult ShowFormTestWindow() {
    Win->Show();
    PumpSDL(6);
    Window = SDL_GetWindowFromID(FormWindowID(Win));
    if (!Window) return testing::AssertionFailure() << "the window has no SDL window";
    return testing::AssertionSuccess();
  }
  // What is still queued (a menu's posts) runs while the window is there;
  // then the window, the popup and form hooks and the application go.
  void CloseFormTestWindow() {
    PumpSDL(3);
    TRefObject::Free(Win);
    PumpSDL(4);
    ALLOCPOPUPLISTBOX = nullptr;
    ALLOCFORMFUNC = nullptr;
    TSDLApplication::OnSDLEvent = nullptr;
    TRefObject::Free(App);
  }
};

}  // namespace sdltest
