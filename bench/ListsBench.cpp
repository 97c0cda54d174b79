// The frame list in a window: 10,000 text items filled under one
// Lock/Unlock into a list box of a 640 x 720 form and painted for the first
// time (update pass, paint, present). The goal: at most 40 ms CPU (median
// of --benchmark_repetitions=5). Needs a display (Xvfb); CPU time is the
// whole process's, llvmpipe's threads included. The font utilities keep the
// measures of the texts they laid out, so every run after the first finds
// its captions measured; the first run's time is the cold figure.
#include <vector>

#include "FormBenchTools.h"
#include "base/BasicTypes.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/ToolkitLists.h"

namespace {

void BM_ListFill10000AndFirstPaint(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallToolkitLists();
  formbench::TStyledBenchWindow W(640, 720);
  W.Show();
  std::vector<String> Texts;
  for (int32_t I = 0; I < 10000; ++I) Texts.push_back(u"Item " + IntToStr(I));
  for (auto _ : State) {
    W.Form->EventEnter(1);
    TFrameListBox* Box = AllocFrameListBox(W.Root->AddFrame(), u"box");
    Box->SetBoundsRect({20, 20, 620, 700});
    TFrameList* L = Box->List;
    L->Lock();
    for (const String& T : Texts) L->AddString(T);
    L->Unlock();
    L->SetActiveChild(L->GetItem(0));
    W.Form->EventLeave();  // update pass, first paint, present
    App->ProcessMessages();
    State.PauseTiming();
    W.Form->EventEnter(1);
    Box->Free();
    W.Form->EventLeave();
    App->ProcessMessages();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_ListFill10000AndFirstPaint)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
