// The controls in a window: a small progress bar (120 x 30 in an 800 x 600
// frame form, the size of the partial update of SDLFormBench.cpp) advanced
// by one step each time: its text and boundary change, the bar repaints
// and the window presents that rectangle. Compare with BM_FormPartialUpdate
// of the same argument (0: frames back to back; 1: paced as a window's
// screen paces them). Needs a display (Xvfb under the test command's
// harness); CPU time is the whole process's, llvmpipe's threads included.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "StyledTestControls.h"
#include "base/Application.h"
#include "gpu/Screen3D.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLVideo.h"
#include "toolkit/controls/FrameSmallProgress.h"
#include "toolkit/core/FrameForm.h"

namespace {

bool OpenControlsBenchApp(benchmark::State& State) {
  setenv("VC_HEADLESS", "0", 1);
  InstallSDLPlatform();
  if (!StartSDLVideo()) {
    State.SkipWithError("no display");
    return false;
  }
  if (!dynamic_cast<TSDLApplication*>(App)) {
    TRefObject::Free(App);
    CreateSDLApplication();
  }
  InstallHardwareFormDrawer();
  InstallImageUnits();
  InstallFontServices();
  return true;
}

void BM_SmallProgressStep(benchmark::State& State) {
  if (!OpenControlsBenchApp(State)) return;
  auto* Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
  auto* Styles = new TControlStyles(Store, 1.0, 1.0);
  auto* Form = new TDrawFrameForm(ddm_Hardware);
  Form->SetBkColor(Styles->DefFone);
  auto* Root = new toolkittest::TStyledTestRoot(Form->Root);
  Root->Styles = Styles;
  Root->SetSize(800, 600);
  TFrameSmallProgress* Bar = AllocFrameSmallProgress(Root->AddFrame());
  Bar->SetBoundsRect({100, 100, 220, 130});
  Form->SetBoundsRect({0, 0, 800, 600});
  Form->Show();
  for (int I = 0; I < 5; ++I) App->ProcessMessages();
  T3DScreen* Screen = static_cast<TDev3DDrawer*>(Form->Surface->Drawer)->Screen;
  if (!State.range(0)) Screen->FrameInterval = 0;
  int32_t Step = 0;
  for (auto _ : State) {
    // One tenth of a percent: a new text and, every few steps, a new
    // boundary; the bar repaints on each.
    Form->EventEnter(1);
    Bar->SetPerMil(++Step % 1000);
    Form->EventLeave();
    App->ProcessMessages();
  }
  TRefObject::Free(Root);
  TRefObject::Free(Form);
  App->ProcessMessages();
  Styles->Free();
  Store->Free();
}
BENCHMARK(BM_SmallProgressStep)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
