// The converter's source row with 1,000 queued files in a 1280 x 720 window
// (the row a 1280 x 160 band at the bottom).
// BM_SourceRowScroll: the row scrolled by one page back and forth as a
// smooth scroll does it, SourceRowBenchPulses steps a page; each iteration
// is one pulse's work: one step of the scroll, the update pass, the repaint
// and the present. The goal: at most 14 ms of CPU per pulse on llvmpipe
// (median of --benchmark_repetitions=5).
// BM_SourceRowAddFiles: the row's share of adding 1,000 files before the
// first paint: the items made from the file list, their thumbnail controls
// and the loader's requests queued (the pool paused, so no picture loads
// in the time). The window's share (preset copies) is the window's bench.
// Needs a display (Xvfb); CPU time is the whole process's, llvmpipe's
// threads included.
#include <vector>

#include "FormBenchTools.h"
#include "app/windows/FrameFileListView.h"
#include "app/windows/JXListViewHelper.h"
#include "base/StringList.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/thumbnails/ImageTaskPool.h"

namespace {

constexpr int32_t SourceRowBenchCount = 1000;
constexpr int32_t SourceRowBenchPulses = 8;

TStringList* SourceRowBenchFiles() {
  auto* L = new TStringList();
  for (int32_t I = 0; I < SourceRowBenchCount; ++I) L->Add(u"/media/queue/clip" + IntToStr(I) + u".mp4");
  return L;
}

struct TSourceRowBenchWindow : formbench::TStyledBenchWindow {
  TFrameControl* Host = nullptr;
  TJXListViewHelper* Row = nullptr;

  TSourceRowBenchWindow() : TStyledBenchWindow(1280, 720) {
    Host = new TFrameControl(Root->AddFrame());
    Host->SetBoundsRect({0, 560, 1280, 720});
    Row = new TJXListViewHelper(Host);
    Row->ThumbPool->SetPaused(true);
  }
  ~TSourceRowBenchWindow() { TRefObject::Free(Row); }
  // Every item gets a flat picture of the size it asks for.
  void GiveThumbnails() {
    for (int32_t I = 0; I < Row->ListView->GetCount(); ++I) {
      auto* T = dynamic_cast<TFrameSlideItem*>(Row->ListView->GetItems(I)->Content);
      if (!T) continue;
      const TRect R = T->GetImageBounds();
      const TSize S{R.Right - R.Left, R.Bottom - R.Top};
      if (S.cx < 1 || S.cy < 1) continue;
      const TSize F = GetFitIntoSize(16, 9, S.cx, S.cy);
      auto* B = new TDirectBitmap(F.cx, F.cy, PF_BGR8);
      B->FillRect({0, 0, F.cx, F.cy}, {120, 90, 60, 255});
      TImage* Img = ALLOCIMAGEFROMBITMAP(B, true, u"thumb");
      Img->Params.PixelFormat = PF_BGR8;
      if (!T->ReceiveImage(Img, S, {1920, 1080}, false)) Img->Free();
    }
  }
};

void InstallSourceRowBenchUnits() {
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallToolkitLists();
}

void BM_SourceRowScroll(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallSourceRowBenchUnits();
  TSourceRowBenchWindow W;
  TRef<TStringList> Files = TRef<TStringList>::Adopt(SourceRowBenchFiles());
  W.Row->SetFileList(Files.Get());
  W.Row->ListView->ItemMoveTime = 0;
  W.GiveThumbnails();
  W.Show();
  TFrameScrollBar* Bar = W.Row->ListView->HBar;
  if (!Bar) {
    State.SkipWithError("the row has no scroll bar");
    return;
  }
  Bar->SetParams(0.5f, Bar->PageSize, true);
  int32_t N = 0;
  for (auto _ : State) {
    W.Form->EventEnter(1);
    const float Page = Bar->PageSize;
    const bool Right = (N++ / SourceRowBenchPulses) % 2 == 0;
    Bar->SetParams(Bar->Pos + (Right ? Page : -Page) / float(SourceRowBenchPulses), Page, true);
    W.Form->EventLeave();  // update, paint, present
    App->ProcessMessages();
  }
}
BENCHMARK(BM_SourceRowScroll)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_SourceRowAddFiles(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallSourceRowBenchUnits();
  TSourceRowBenchWindow W;
  W.Show();
  TRef<TStringList> Files = TRef<TStringList>::Adopt(SourceRowBenchFiles());
  TRef<TStringList> None = MakeRef<TStringList>();
  for (auto _ : State) {
    W.Form->EventEnter(1);
    W.Row->SetFileList(Files.Get());
    W.Row->ThumbPool->GetCount();
    State.PauseTiming();
    W.Form->EventLeave();
    W.Row->SetFileList(None.Get());
    W.Row->ThumbPool->Clear();
    App->ProcessMessages();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_SourceRowAddFiles)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
