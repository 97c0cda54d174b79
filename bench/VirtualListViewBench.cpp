// The item view over caller controls in a window: 1,000 caller controls
// (swatches of 112 x 76 in themed selection frames, every seventh
// selected) in a 1280 x 720 view. Each iteration lays all items out again
// (the view's width changes by one pixel, which re-runs the layout of every
// item and the scroll bars) and draws the window: update pass, repaint and
// present. The goal: at most 25 ms of CPU per iteration on llvmpipe
// (median of --benchmark_repetitions=5). Needs a display (Xvfb); CPU time
// is the whole process's, llvmpipe's threads included.
#include "FormBenchTools.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/lists/VirtualListView.h"

namespace {

constexpr int32_t VirtualViewBenchCount = 1000;

class TVirtualBenchSwatch : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  TFColorA Color;
  void DoPaint(TDrawSurface* Surface) override {
    TFrameControl::DoPaint(Surface);
    Surface->FillRect({6, 6, Width - 6, Height - 6}, Color);
  }
};

struct TVirtualViewBenchWindow : formbench::TStyledBenchWindow {
  TVirtualListView* View = nullptr;

  TVirtualViewBenchWindow() : TStyledBenchWindow(1280, 720) {
    View = new TVirtualListView(Root->AddFrame());
    View->SetMultiLine(true);
    View->SetMultiSelect(true);
    View->SetBoundsRect({0, 0, 1280, 720});
    View->BeginUpdate();
    for (int32_t I = 0; I < VirtualViewBenchCount; ++I) {
      auto* S = new TVirtualBenchSwatch(View->AddFrame());
      S->Color = {uint8_t(60 + I % 150), uint8_t(200 - I % 120), 90, 255};
      S->SetSize(112, 76);
      View->Insert(I, S);
      View->SetSelected(I, I % 7 == 0);
    }
    View->EndUpdate(0);
    View->SetFocus();
    Show();
  }
};

void BM_VirtualListViewLayoutAndDraw(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallToolkitLists();
  TVirtualViewBenchWindow W;
  int32_t N = 0;
  for (auto _ : State) {
    W.Form->EventEnter(1);
    W.View->SetSize(1280 - (N++ % 2), 720);  // every item laid out anew
    W.Form->EventLeave();                     // update, paint, present
    App->ProcessMessages();
  }
  State.counters["items"] = W.View->GetCount();
}
BENCHMARK(BM_VirtualListViewLayoutAndDraw)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
