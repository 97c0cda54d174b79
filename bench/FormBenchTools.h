#pragma once
// Shared set-up of the window benchmarks: the windowed application on the
// display (Xvfb under the test command's harness) with the GPU form drawer,
// and a frame form whose root control supplies the control styles of the
// light store at scale 1.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "StyledTestControls.h"
#include "base/Application.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLVideo.h"
#include "toolkit/core/FrameForm.h"

namespace formbench {

// False (and the bench skipped) without a display.
inline bool OpenFormBenchApp(benchmark::State& State) {
  setenv("VC_HEADLESS", "0", 1);
  InstallSDLPlatform();
  if (!StartSDLVideo()) {
    State.SkipWithError("no display");
    return false;
  }
  // Closing the last window of an earlier run (the harness runs a bench
  // function more than once) ended the application, which then refuses
  // posts: such a one is made anew.
  if (!dynamic_cast<TSDLApplication*>(App) || App->GetTerminated()) {
    TRefObject::Free(App);
    CreateSDLApplication();
  }
  InstallHardwareFormDrawer();
  return true;
}

// A W x H frame form; the caller fills Root, then calls Show.
struct TStyledBenchWindow {
  TStylesStore* Store = nullptr;
  TControlStyles* Styles = nullptr;
  TDrawFrameForm* Form = nullptr;
  toolkittest::TStyledTestRoot* Root = nullptr;
  int32_t W = 0, H = 0;

  TStyledBenchWindow(int32_t AW, int32_t AH) : W(AW), H(AH) {
    Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
    Styles = new TControlStyles(Store, 1.0, 1.0);
    Form = new TDrawFrameForm(ddm_Hardware);
    Form->SetBkColor(Styles->DefFone);
    Root = new toolkittest::TStyledTestRoot(Form->Root);
    Root->Styles = Styles;
    Root->SetSize(W, H);
  }
  void Show() {
    Form->SetBoundsRect({0, 0, W, H});
    Form->Show();
    for (int I = 0; I < 5; ++I) App->ProcessMessages();
  }
  ~TStyledBenchWindow() {
    TRefObject::Free(Root);
    TRefObject::Free(Form);
    App->ProcessMessages();
    Styles->Free();
    Store->Free();
  }
  TStyledBenchWindow(const TStyledBenchWindow&) = delete;
  TStyledBenchWindow& operator=(const TStyledBenchWindow&) = delete;
};

}  // namespace formbench
