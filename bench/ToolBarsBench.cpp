// Tool bars and the trim editor in a window. A right-aligned tool bar of 40
// items (push buttons with captions, separators and labels) on a 1480 x 40
// panel whose width changes by 20 pixels each time: the bar moves every item
// and the window repaints and presents the row (goal: at most 5 ms CPU on
// llvmpipe). Then one
// step of a handle drag on a 300 x 24 segment editor in an 800 x 600 form:
// the move re-clamps the end time, the editor recomposes its buffer and the
// window presents that rectangle; compare with BM_FormPartialUpdate of
// SDLFormBench.cpp at the same argument (0: frames back to back; 1: paced
// as a window's screen paces them; goal: at most 1.2 times it). Needs a
// display (Xvfb under the test command's harness); CPU time is the whole
// process's, llvmpipe's threads included.
//
// Measured (Release, 6 cores, Xvfb, interleaved with the reference, load
// 2-10): paced, the step 326 us CPU against BM_FormPartialUpdate's 293 us
// (medians of 11 runs: 1.11x; pairs 0.90-1.23x, median 1.07x; goal met),
// was 370 us (1.26x); back to back 17-48 us against 22-42 us (at most
// about 1.1x). Each step composes 54 x 24 pixels (composed_px) by copying
// rows made once (background, track, selection) and drawing the handle and
// the marker; the editor's one picture keeps its texture, and the frame is
// put together on the CPU without writing any texture. What is left over
// the reference, by perf: the mouse event's dispatch (about 3 %: the
// device's dispatch, the window's place, the cursor; the reference has
// none) and the editor's paint
// (about 4 %: the composition, the picture's refresh); the X server's
// present and the window rows cost both alike.
#include <SDL.h>

#include <string>

#include "FormBenchTools.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "gpu/Screen3D.h"
#include "platform/forms/DevDrawSurface.h"
#include "toolkit/controls/FrameSegmentEditor.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/toolbars/ToolBarHelper.h"
#include "toolkit/toolbars/ToolBarItems.h"

namespace {

using formbench::OpenFormBenchApp;

void BM_ToolBar40ItemsResize(benchmark::State& State) {
  if (!OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  // Right-aligned in a window wide enough for the whole row: each resize
  // moves every item, so the whole bar repaints.
  formbench::TStyledBenchWindow W(1500, 200);
  TFrameControl* Panel = AllocFramePanel(W.Root->AddFrame(), u"panel");
  Panel->SetBoundsRect({0, 0, 1480, 40});
  TToolBarHelper* Bar = AllocToolBar(Panel, u"ToolBarHelper", true);
  Bar->BeginUpdate();
  for (int32_t I = 0; I < 40; ++I) {
    const std::string N = std::to_string(I);
    const String Id(N.begin(), N.end());
    if (I % 5 == 4) {
      Bar->AddDivControl();
    } else if (I % 5 == 3) {
      auto* L = static_cast<TFrameCaption*>(Bar->InsertItem(I, AllocToolLabel, u"l" + Id, u"30"));
      L->SetText(u"L" + Id);
    } else {
      auto* B = Bar->InsertItem(I, AllocToolButton, u"b" + Id, u",,-1");
      if (TFrameCaption* C = GetToolItemCaption(B)) C->SetText(u"B" + Id);
    }
  }
  Bar->SetCtrlSpace(2);
  Bar->SetAlignRight(tbaRight);
  Bar->EndUpdate();
  W.Show();
  int32_t N = 0;
  for (auto _ : State) {
    W.Form->EventEnter(1);
    Panel->SetSize((++N & 1) ? 1460 : 1480, 40);  // the bar re-lays its row out
    W.Form->EventLeave();
    App->ProcessMessages();
  }
  State.counters["items"] = double(Bar->GetCount());
  State.counters["row_end"] = double(Bar->GetItems(Bar->GetCount() - 1)->GetBounds().Right);
}
BENCHMARK(BM_ToolBar40ItemsResize)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_SegmentEditorHandleDragStep(benchmark::State& State) {
  if (!OpenFormBenchApp(State)) return;
  InstallImageUnits();
  formbench::TStyledBenchWindow W(800, 600);
  TFrameSegmentEditor* E = AllocSegmentEditor(W.Root->AddFrame(), {300, 24}, u"trim");
  E->SetOrigin(100, 100);
  W.Show();
  T3DScreen* Screen = static_cast<TDev3DDrawer*>(W.Form->Surface->Drawer)->Screen;
  if (!State.range(0)) Screen->FrameInterval = 0;
  // Press on the end handle, then move it back and forth. The window's
  // place on the screen may still be on its way from the X server: the
  // press is tried again until it grips the handle.
  const TRect R = E->GetRect(TFrameSegmentEditor::PartEnd);
  const int32_t X0 = 100 + R.Left + 3, Y0 = 100 + R.Top + 3;
  for (int32_t Try = 0; Try < 400 && E->DragPart != TFrameSegmentEditor::PartEnd; ++Try) {
    if (Try) SDL_Delay(5);
    App->ProcessMessages();
    W.Form->Mouse({}, X0, Y0, 0, mMove);
    W.Form->Mouse({ssLeft}, X0, Y0, 1, mDown);
    App->ProcessMessages();
    if (E->DragPart != TFrameSegmentEditor::PartEnd) W.Form->Mouse({}, X0, Y0, 1, mUp);
  }
  if (E->DragPart != TFrameSegmentEditor::PartEnd) {
    State.SkipWithError("the press never reached the end handle");
    return;
  }
  const int32_t Composed0 = E->ComposeCount;
  int32_t N = 0;
  for (auto _ : State) {
    W.Form->Mouse({ssLeft}, X0 + ((++N & 1) ? 40 : 0), Y0, 0, mMove);
    App->ProcessMessages();
  }
  W.Form->Mouse({}, X0, Y0, 1, mUp);
  // One composition per step, each of the columns the handle and the
  // selection's end covered before or cover now.
  State.counters["composed"] = double(E->ComposeCount - Composed0) / double(State.iterations());
  State.counters["composed_px"] = double(RectWidth(E->LastComposed) * RectHeight(E->LastComposed));
}
BENCHMARK(BM_SegmentEditorHandleDragStep)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
