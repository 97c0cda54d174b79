// Option list speed, in a window on the display (Xvfb under the test
// command's harness); CPU time is the whole process's, llvmpipe's threads
// included. One round: an option list of 100 rows of mixed cells (header
// rows, check boxes, text and number edits, drop-downs, track bars, labels)
// made in a 420 x 600 window, filled from an option store on an INI tree,
// laid out, and the window updated, painted and presented; then freed.
#include <benchmark/benchmark.h>

#include "FormBenchTools.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "ini/IniFile.h"
#include "ini/options/OptionsStore.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionCellKinds.h"

namespace {

struct TOptionsBenchStore : TIniOptionsStore {
  TOptionsBenchStore() {
    IniFile = new TIniFile;
    for (int32_t I = 0; I < 100; ++I) {
      const String K = IntToStr(I);
      SetString(u":Bench:check" + K, I % 3 ? u"1" : u"0");
      SetString(u":Bench:text" + K, u"value " + K);
      SetString(u":Bench:number" + K, IntToStr(I * 7 % 100));
      SetString(u":Bench:choice" + K, IntToStr(I % 3));
    }
  }
  ~TOptionsBenchStore() override { IniFile->Free(); }
};

// Row I of the sheet: every tenth a group header, then a mix of kinds.
void AddOptionsBenchRow(TFrameOptionsList* L, int32_t I) {
  const String K = IntToStr(I);
  if (I % 10 == 0) {
    L->NewGroup(u"Group " + K, 0);
    return;
  }
  TOptionsLine* R = L->NewLine(1);
  switch (I % 5) {
    case 0: R->Add(AllocPropCheckBox, u"Check box " + K, u"")->SetID(u":Bench:check" + K); break;
    case 1:
      R->Add(AllocPropCaption, u"Text " + K, u"");
      R->Add(AllocPropEdit, u"", u"")->SetID(u":Bench:text" + K);
      break;
    case 2:
      R->Add(AllocPropCaption, u"Number " + K, u"");
      R->Add(AllocPropEditFloat, u"min:0;max:100;dec:1;def:50", u"")->SetID(u":Bench:number" + K);
      break;
    case 3:
      R->Add(AllocPropCaption, u"Choice " + K, u"");
      R->Add(AllocPropComboBox, u"Low|Medium|High", u"")->SetID(u":Bench:choice" + K);
      break;
    default:
      R->Add(AllocPropCaption, u"Level " + K, u"");
      R->Add(AllocPropTrackBar, u"max:100", u"")->SetID(u":Bench:number" + K);
      break;
  }
}

void BM_OptionsList100RowsFillLayoutDraw(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallToolkitLists();
  formbench::TStyledBenchWindow W(420, 600);
  W.Show();
  TRef<TOptionsBenchStore> Store = TRef<TOptionsBenchStore>::Adopt(new TOptionsBenchStore);
  for (auto _ : State) {
    W.Form->EventEnter(1);
    TFrameOptionsList* L = AllocFrameOptionsList(W.Root);
    L->SetBoundsRect({0, 0, 420, 600});
    TOptionsLineFormat* F = L->GetFormat(1);
    F->Add(12);
    F->Add(160);
    for (int32_t I = 0; I < 100; ++I) AddOptionsBenchRow(L, I);
    Store->CopyPropsToList(L);
    L->Realign(0);
    W.Form->EventLeave();  // update pass, paint, present
    App->ProcessMessages();
    State.PauseTiming();
    L->Free();
    App->ProcessMessages();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_OptionsList100RowsFillLayoutDraw)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
