// The toolkit core in a window: a 1280 x 720 frame form of 200 styled boxes
// laid out and drawn in full (the whole tree moved by a pixel each time, so
// the update pass redoes every frame and the paint pass every box), and a
// hover change in an 800 x 600 form that repaints one box and presents it
// (compare with BM_FormPartialUpdate of SDLFormBench.cpp, the same window
// size). Needs a display (Xvfb under the
// test command's harness); CPU time is the whole process's, llvmpipe's
// threads included. Last, a small progress bar (120 x 30 in an 800 x 600
// form, the size of that partial update) advanced by one step each time:
// its text and boundary change, the bar repaints and the window presents
// that rectangle; compare with BM_FormPartialUpdate of the same argument
// (0: frames back to back; 1: paced as a window's screen paces them).
#include "FormBenchTools.h"
#include "gpu/Screen3D.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/forms/DevDrawSurface.h"
#include "toolkit/controls/FrameSmallProgress.h"
#include "toolkit/core/DrawFrame.h"

namespace {

using formbench::OpenFormBenchApp;
using toolkittest::TStyledTestBox;

// The window with its 200 boxes (20 x 10 of 56 x 28 at a 64 x 72 pitch;
// those past a smaller window's edge are clipped away).
struct TToolkitBenchWindow : formbench::TStyledBenchWindow {
  TToolkitBenchWindow(int32_t AW, int32_t AH) : TStyledBenchWindow(AW, AH) {
    for (int32_t I = 0; I < 200; ++I) {
      auto* B = new TStyledTestBox(Root->AddFrame(), I % 3 == 0 ? u"radiobtn" : u"btn");
      const int32_t X = 8 + (I % 20) * 64, Y = 8 + (I / 20) * 72;
      B->SetBoundsRect({X, Y, X + 56, Y + 28});
    }
    Show();
  }
};

void BM_FrameFormLayoutAndDraw200Controls(benchmark::State& State) {
  if (!OpenFormBenchApp(State)) return;
  TToolkitBenchWindow W(1280, 720);
  int32_t N = 0;
  for (auto _ : State) {
    W.Form->EventEnter(1);
    W.Root->SetOrigin(0, ++N & 1);
    W.Form->EventLeave();  // update pass, paint of the whole window, present
    App->ProcessMessages();
  }
}
BENCHMARK(BM_FrameFormLayoutAndDraw200Controls)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_FrameFormHoverChange(benchmark::State& State) {
  if (!OpenFormBenchApp(State)) return;
  // The window of the partial-update bench (800 x 600): a present costs the
  // same there, so the two compare like with like.
  TToolkitBenchWindow W(800, 600);
  int32_t N = 0;
  for (auto _ : State) {
    // On and off the second box: one box repainted each time.
    const bool On = (++N & 1) != 0;
    W.Form->Mouse({}, On ? 100 : 68, On ? 20 : 50, 0, mMove);
    App->ProcessMessages();
  }
}
BENCHMARK(BM_FrameFormHoverChange)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_SmallProgressStep(benchmark::State& State) {
  if (!OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  formbench::TStyledBenchWindow W(800, 600);
  TFrameSmallProgress* Bar = AllocFrameSmallProgress(W.Root->AddFrame());
  Bar->SetBoundsRect({100, 100, 220, 130});
  W.Show();
  T3DScreen* Screen = static_cast<TDev3DDrawer*>(W.Form->Surface->Drawer)->Screen;
  if (!State.range(0)) Screen->FrameInterval = 0;
  int32_t Step = 0;
  for (auto _ : State) {
    // One tenth of a percent: a new text and, every few steps, a new
    // boundary; the bar repaints on each.
    W.Form->EventEnter(1);
    Bar->SetPerMil(++Step % 1000);
    W.Form->EventLeave();
    App->ProcessMessages();
  }
}
BENCHMARK(BM_SmallProgressStep)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
