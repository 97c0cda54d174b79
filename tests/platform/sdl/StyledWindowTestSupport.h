#pragma once
// The window that the UI tests of styled controls share: a frame form drawn
// by the GPU drawer in a real SDL window, with the built-in light styles at
// scale 1. A fixture derives from TStyledTestWindow, calls
// PrepareStyledWindowSuite from its SetUpTestSuite, OpenStyledWindow from
// SetUp (then adds its root control) and CloseStyledWindow from TearDown
// after freeing its root.

#include <gtest/gtest.h>

#include "SDLTestSupport.h"
#include "base/Timers.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "platform/forms/Screen.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameForm.h"
#include "toolkit/core/StylesStore.h"

namespace sdltest {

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

struct TStyledTestWindow {
  TStylesStore* Store = nullptr;
  TControlStyles* Styles = nullptr;
  TDrawFrameForm* Form = nullptr;
  TSDLFormController* C = nullptr;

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
  // The form, the SDL events still queued for it, and the styles.
  void CloseStyledWindow() {
    TRefObject::Free(Form);
    PumpSDL(2);
    TRefObject::Free(Styles);
    TRefObject::Free(Store);
  }
};

}  // namespace sdltest
