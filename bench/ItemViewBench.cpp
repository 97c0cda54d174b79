// The item view in a window: 1,000 thumbnails (pictures of the asked size,
// themed selection frames, drop shadows) in a 1280 x 720 view, scrolled by
// one page back and forth as a smooth scroll does it, in ItemViewBenchPulses
// steps; each iteration is one pulse's work: one step of the scroll, the
// update pass, the repaint and the present. The goal: at most 12 ms of CPU
// per pulse on llvmpipe (median of --benchmark_repetitions=5).
// BM_ItemViewPageStep times the whole page in one step for comparison.
// Needs a display (Xvfb); CPU time is the whole process's, llvmpipe's
// threads included.
#include <vector>

#include "FormBenchTools.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/lists/ToolkitLists.h"

namespace {

constexpr int32_t ItemViewBenchCount = 1000;
// The pulses of one page of smooth scrolling.
constexpr int32_t ItemViewBenchPulses = 8;

// Answers every thumbnail request at once with a flat picture.
class TItemViewBenchHost {
public:
  void Add(TFrameControl* C, const String&, const TSize& S) {
    auto* I = dynamic_cast<TFrameSlideItem*>(C);
    if (!I || S.cx < 1 || S.cy < 1) return;
    const TSize F = GetFitIntoSize(16, 9, S.cx, S.cy);
    auto* B = new TDirectBitmap(F.cx, F.cy, PF_BGR8);
    B->FillRect({0, 0, F.cx, F.cy}, {120, 90, 60, 255});
    TImage* Img = ALLOCIMAGEFROMBITMAP(B, true, u"thumb");
    Img->Params.PixelFormat = PF_BGR8;
    if (!I->ReceiveImage(Img, S, {1920, 1080}, false)) Img->Free();
  }
};

struct TItemViewBenchWindow : formbench::TStyledBenchWindow {
  TFrameListView* View = nullptr;
  TItemViewBenchHost Host;

  TItemViewBenchWindow() : TStyledBenchWindow(1280, 720) {
    View = new TFrameListView(Root->AddFrame());
    View->SetMultiline(true);
    View->SetMultiselect(true);
    View->SetBoundsRect({0, 0, 1280, 720});
    View->BeginUpdate();
    for (int32_t I = 0; I < ItemViewBenchCount; ++I) {
      auto* T = new TFrameSlideItem(View, View->InsertItem(I), nullptr);
      T->OnAddTask = MakeMethod<&TItemViewBenchHost::Add>(&Host);
      T->SetItemName(u"clip" + IntToStr(I));
      T->SetCaption(u"clip" + IntToStr(I) + u".mp4");
      T->SetSize(112, 76);
      View->GetItems(I)->SetControl(T);
      if (I % 7 == 0) View->SetSelected(I, true);
    }
    View->EndUpdate();
    View->SetFocus();
    View->VBar->SetParams(0.5f, View->VBar->PageSize, true);
    Show();
  }
};

// Steps pages of scrolling Pulses at a time, back and forth.
void RunItemViewScroll(benchmark::State& State, int32_t Pulses) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallToolkitLists();
  TItemViewBenchWindow W;
  TFrameScrollBar* Bar = W.View->VBar;
  int32_t N = 0;
  for (auto _ : State) {
    W.Form->EventEnter(1);
    const float Page = Bar->PageSize;
    const bool Down = (N++ / Pulses) % 2 == 0;
    Bar->SetParams(Bar->Pos + (Down ? Page : -Page) / float(Pulses), Page, true);
    W.Form->EventLeave();  // update, paint, present
    App->ProcessMessages();
  }
}

void BM_ItemViewPageScroll(benchmark::State& State) { RunItemViewScroll(State, ItemViewBenchPulses); }
BENCHMARK(BM_ItemViewPageScroll)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_ItemViewPageStep(benchmark::State& State) { RunItemViewScroll(State, 1); }
BENCHMARK(BM_ItemViewPageStep)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
