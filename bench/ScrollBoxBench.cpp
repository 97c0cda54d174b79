// The scroll box in a window: a box of 500 panels (each with a line of
// text) inside a 640 x 720 form, the styled scroll bars of the standard
// controls. Scrolled by one page back and forth and repainted, against the
// same panels repainted where they stand (the whole box marked each
// time). The goal: a page scroll costs at most 1.2 times the unscrolled
// repaint (compare the medians of --benchmark_repetitions=5). Needs a
// display (Xvfb); CPU time is the whole process's, llvmpipe's threads
// included.
#include "FormBenchTools.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/FrameScrollBox.h"

namespace {

constexpr int32_t ScrollBenchPanels = 500;
constexpr int32_t ScrollBenchPitch = 40;

struct TScrollBoxBenchWindow : formbench::TStyledBenchWindow {
  TFrameScrollBox* Box = nullptr;

  TScrollBoxBenchWindow() : TStyledBenchWindow(640, 720) {
    Box = AllocFrameScrollBox(Root->AddFrame(), u"box");
    Box->SetBoundsRect({20, 20, 620, 700});
    for (int32_t I = 0; I < ScrollBenchPanels; ++I) {
      TFramePanel* P = AllocFramePanel(Box->AddFrame(), u"item");
      P->SetBoundsRect({4, I * ScrollBenchPitch, 560, I * ScrollBenchPitch + 36});
      P->SetColor(I % 2 ? TFColorA{230, 210, 190, 255} : TFColorA{190, 220, 235, 255});
      P->SetCaptionHAlign(ha_Left);
      P->SetCaption(u"Item " + IntToStr(I));
    }
    Box->ContentPanel->SetSize(564, ScrollBenchPanels * ScrollBenchPitch);
    // Start in the middle, so pages up and down both have content.
    Box->ContentPanel->SetOrigin(0, -ScrollBenchPanels * ScrollBenchPitch / 2);
    Show();
  }
};

bool OpenScrollBoxBenchApp(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return false;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  return true;
}

void BM_ScrollBoxRepaintUnscrolled(benchmark::State& State) {
  if (!OpenScrollBoxBenchApp(State)) return;
  TScrollBoxBenchWindow W;
  for (auto _ : State) {
    W.Form->EventEnter(1);
    W.Box->Refresh();
    W.Form->EventLeave();  // update pass, paint of the box, present
    App->ProcessMessages();
  }
}
BENCHMARK(BM_ScrollBoxRepaintUnscrolled)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_ScrollBoxPageScroll(benchmark::State& State) {
  if (!OpenScrollBoxBenchApp(State)) return;
  TScrollBoxBenchWindow W;
  const int32_t Page = W.Box->ViewPanel->Height;
  int32_t N = 0;
  for (auto _ : State) {
    W.Form->EventEnter(1);
    const TPoint O = W.Box->ContentPanel->GetOrigin();
    W.Box->ContentPanel->SetOrigin(0, O.Y + ((++N & 1) ? -Page : Page));
    W.Form->EventLeave();  // the bar follows; update, paint, present
    App->ProcessMessages();
  }
}
BENCHMARK(BM_ScrollBoxPageScroll)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
