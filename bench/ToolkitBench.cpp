// The toolkit core in a window: a 1280 x 720 frame form of 200 styled boxes
// laid out and drawn in full (the whole tree moved by a pixel each time, so
// the update pass redoes every frame and the paint pass every box), and a
// hover change in an 800 x 600 form that repaints one box and presents it
// (compare with BM_FormPartialUpdate of SDLFormBench.cpp, the same window
// size). Then captions: a form of 50 captions in mixed scripts and 20 images
// opened, laid out and painted for the first time; and the 50 captions laid
// out again after a resize (shortened with their ellipsis, or whole again)
// beside raw HarfBuzz shaping the same texts' runs. Last, a small progress
// bar (120 x 30 in an 800 x 600 form, the size of that partial update)
// advanced by one step each time: its text and boundary change, the bar
// repaints and the window presents that rectangle; compare with
// BM_FormPartialUpdate of the same argument (0: frames back to back; 1: paced
// as a window's screen paces them). Needs a display (Xvfb under the test
// command's harness); CPU time is the whole process's, llvmpipe's threads
// included.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "FormBenchTools.h"
#include "RawHarfBuzz.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FTFontUtils.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/SysImage.h"
#include "gpu/Screen3D.h"
#include "platform/forms/DevDrawSurface.h"
#include "toolkit/controls/FrameSmallProgress.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"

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


// Ten texts in Latin, Hebrew, Arabic, Cyrillic and Greek, some mixed; the
// captions take them in turn.
const char16_t* const CaptionBenchTexts[] = {
    u"Convert the selected files",
    u"\u05D4\u05DE\u05E8\u05EA \u05D4\u05E7\u05D1\u05E6\u05D9\u05DD \u05E9\u05E0\u05D1\u05D7\u05E8\u05D5",
    u"\u062A\u062D\u0648\u064A\u0644 \u0627\u0644\u0645\u0644\u0641\u0627\u062A \u0627\u0644\u0645\u062D\u062F\u062F\u0629",
    u"\u041F\u0440\u0435\u043E\u0431\u0440\u0430\u0437\u043E\u0432\u0430\u0442\u044C \u0432\u044B\u0431\u0440\u0430\u043D\u043D\u044B\u0435 \u0444\u0430\u0439\u043B\u044B",
    u"\u039C\u03B5\u03C4\u03B1\u03C4\u03C1\u03BF\u03C0\u03AE \u03B1\u03C1\u03C7\u03B5\u03AF\u03C9\u03BD",
    u"Output: 1920 x 1080, 29.97 fps, H.264",
    u"File \u05E9\u05DC\u05D5\u05DD.mp4 is ready",
    u"\u0627\u0644\u0645\u0644\u0641 video_01.mov \u062C\u0627\u0647\u0632",
    u"Remaining time: 00:03:15 of 00:10:00",
    u"/home/user/Movies/Holidays/clip-0042.mp4",
};

// A form of 50 captions (two columns of 25) and 20 images of 16 x 16
// pixels, shown and painted once.
struct TCaptionBenchWindow : formbench::TStyledBenchWindow {
  std::vector<TFrameCaption*> Captions;

  // Without Controls the form stays empty (what opening a window costs).
  TCaptionBenchWindow(const std::vector<TImage*>& Pictures, bool Controls = true) : TStyledBenchWindow(640, 540) {
    for (int32_t I = 0; I < (Controls ? 50 : 0); ++I) {
      TFrameCaption* C = AllocFrameCaption(Root->AddFrame(), u"c");
      const int32_t X = 8 + (I / 25) * 316, Y = 8 + (I % 25) * 20;
      C->SetBoundsRect({X, Y, X + 300, Y + 18});
      C->SetText(CaptionBenchTexts[I % 10]);
      Captions.push_back(C);
    }
    for (int32_t I = 0; I < (Controls ? 20 : 0); ++I) {
      TFrameImage* Img = AllocFrameImage(Root->AddFrame());
      Img->SetImage(Pictures[size_t(I)], false, ism_ResetTransformAndAutoSize);
      Img->SetOrigin(8 + I * 20, 516);
    }
    Form->SetBoundsRect({0, 0, W, H});
    Form->Show();
    App->ProcessMessages();
  }
};

std::vector<TImage*> MakeCaptionBenchPictures() {
  std::vector<TImage*> R;
  for (int32_t I = 0; I < 20; ++I) {
    auto* B = new TDirectBitmap(16, 16, PF_BGRA8);
    B->FillRect({0, 0, 16, 16}, FColorA(uint8_t(I * 12), 90, uint8_t(255 - I * 12), uint8_t(128 + I * 6)));
    R.push_back(AllocImageWrapper(B, true, u"bench picture"));
  }
  return R;
}

void BM_CaptionFormOpenLayoutAndFirstPaint(benchmark::State& State) {
  if (!OpenFormBenchApp(State)) return;
  InstallFontServices();
  std::vector<TImage*> Pictures = MakeCaptionBenchPictures();
  { TCaptionBenchWindow Warm(Pictures); }  // fonts and programs loaded once
  for (auto _ : State) {
    auto W = std::make_unique<TCaptionBenchWindow>(Pictures, State.range(0) != 0);
    State.PauseTiming();
    W.reset();
    State.ResumeTiming();
  }
  FreeImages(Pictures, int32_t(Pictures.size()));
}
// Argument 0: the empty form alone; 1: with the captions and images.
BENCHMARK(BM_CaptionFormOpenLayoutAndFirstPaint)
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_CaptionsRelayoutAfterResize(benchmark::State& State) {
  if (!OpenFormBenchApp(State)) return;
  InstallFontServices();
  std::vector<TImage*> Pictures = MakeCaptionBenchPictures();
  TCaptionBenchWindow W(Pictures);
  // Widths from whole texts down to short heads, a different one each time.
  const int32_t Widths[] = {300, 140, 220, 90, 180, 60, 260, 120};
  int32_t N = 0;
  for (auto _ : State) {
    const int32_t Width = Widths[N++ % 8];
    for (TFrameCaption* C : W.Captions) C->SetSize(Width, 18);
  }
  FreeImages(Pictures, int32_t(Pictures.size()));
}
BENCHMARK(BM_CaptionsRelayoutAfterResize)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same with every width measured anew: the texts' cached widths are
// dropped before each resize, as for a width never seen before.
void BM_CaptionsRelayoutAfterResizeUncached(benchmark::State& State) {
  if (!OpenFormBenchApp(State)) return;
  InstallFontServices();
  std::vector<TImage*> Pictures = MakeCaptionBenchPictures();
  TCaptionBenchWindow W(Pictures);
  const int32_t Widths[] = {300, 140, 220, 90, 180, 60, 260, 120};
  int32_t N = 0;
  for (auto _ : State) {
    const int32_t Width = Widths[N++ % 8];
    for (TFrameCaption* C : W.Captions) {
      if (C->TextElem) std::fill(C->TextElem->PrefixWidths.begin(), C->TextElem->PrefixWidths.end(), -1);
      C->SetSize(Width, 18);
    }
  }
  FreeImages(Pictures, int32_t(Pictures.size()));
}
BENCHMARK(BM_CaptionsRelayoutAfterResizeUncached)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same 50 texts' runs shaped with raw HarfBuzz on the faces the layout
// chose.
void BM_CaptionTextsRawHarfBuzz(benchmark::State& State) {
  InstallFontServices();
  TStylesStore* Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
  TControlStyles* Styles = new TControlStyles(Store, 1.0, 1.0);
  float Size = 0;
  TFontFace* Face = TFTFontUtils::FaceOf(Styles->DefFont, Size);
  std::vector<String> Texts;
  std::vector<TTextLayout> Layouts(10);
  std::map<TFontFace*, std::unique_ptr<TRawHarfBuzzFont>> Fonts;
  std::vector<std::vector<hb_font_t*>> RunFonts(10);
  for (int32_t I = 0; I < 10; ++I) {
    Texts.push_back(CaptionBenchTexts[I]);
    Layouts[size_t(I)].Layout(Face, Size, Texts.back(), rdoNone);
    for (const TLayoutRun& R : Layouts[size_t(I)].Runs) {
      auto& F = Fonts[R.Face];
      if (!F) F = std::make_unique<TRawHarfBuzzFont>(R.Face, Size);
      RunFonts[size_t(I)].push_back(F->Font);
    }
  }
  hb_buffer_t* B = hb_buffer_create();
  for (auto _ : State) {
    float W = 0;
    for (int32_t I = 0; I < 50; ++I) {
      const std::vector<TLayoutRun>& Runs = Layouts[size_t(I % 10)].Runs;
      for (size_t R = 0; R < Runs.size(); ++R)
        W += ShapeRunRaw(RunFonts[size_t(I % 10)][R], B, Texts[size_t(I % 10)], Runs[R]);
    }
    benchmark::DoNotOptimize(W);
  }
  hb_buffer_destroy(B);
  Styles->Free();
  Store->Free();
}
BENCHMARK(BM_CaptionTextsRawHarfBuzz)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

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
