// The standard controls in a window: a 1280 x 720 frame form of 200
// controls (50 each of push buttons and check boxes with captions,
// horizontal scroll bars and small progress bars) laid out and drawn in
// full (every control resized by a pixel each time, so captions, thumbs and
// bars lay out again and faces are made for the new size, and the whole
// window is painted and presented; or the window moved by a pixel); the
// progress bar's step is in ToolkitBench.cpp. Needs a display (Xvfb under the
// test command's harness); CPU time is the whole process's, llvmpipe's
// threads included.
#include <vector>

#include "FormBenchTools.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/controls/FrameSmallProgress.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameCaption.h"

namespace {

bool OpenControlsBenchApp(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return false;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  return true;
}

// 20 columns of 10 rows at a 64 x 72 pitch: buttons, check boxes, scroll
// bars and progress bars by turns.
struct TControlsBenchWindow : formbench::TStyledBenchWindow {
  std::vector<TFrameControl*> Controls;
  std::vector<TRect> Places;

  TControlsBenchWindow(int32_t AW, int32_t AH) : TStyledBenchWindow(AW, AH) {
    for (int32_t I = 0; I < 200; ++I) {
      const int32_t X = 8 + (I % 20) * 64, Y = 8 + (I / 20) * 72;
      TFrameControl* C = nullptr;
      switch (I % 4) {
        case 0: {
          TFrameButton* B = ALLOCFRAMEBUTTON(Root->AddFrame(), u"b");
          B->SetHSizeMode(CSM_USER);
          B->GetCaption()->SetText(u"&Go");
          C = B;
          break;
        }
        case 1: {
          TFrameCheckBox* B = ALLOCFRAMECHECKBOX(Root->AddFrame(), u"c");
          B->AutoWidth = false;
          B->GetCaption()->SetText(u"Keep");
          B->SetChecked(I % 8 == 1);
          C = B;
          break;
        }
        case 2: {
          TFrameScrollBar* S = AllocFrameHScrollBar(Root->AddFrame(), u"s");
          S->SetParams(float(I % 10) / 10, 0.3f, false);
          C = S;
          break;
        }
        default: {
          TFrameSmallProgress* P = AllocFrameSmallProgress(Root->AddFrame());
          P->SetRate(float(I % 100));
          C = P;
          break;
        }
      }
      Controls.push_back(C);
      Places.push_back({X, Y, X + 56, Y + 24});
      C->SetBoundsRect(Places.back());
    }
    Show();
  }
};

void BM_StandardControlsLayoutAndDraw200(benchmark::State& State) {
  if (!OpenControlsBenchApp(State)) return;
  TControlsBenchWindow W(1280, 720);
  int32_t N = 0;
  for (auto _ : State) {
    const int32_t D = ++N & 1;
    W.Form->EventEnter(1);
    for (size_t I = 0; I < W.Controls.size(); ++I) {
      TRect R = W.Places[I];
      R.Right -= D;
      W.Controls[I]->SetBoundsRect(R);
    }
    W.Root->SetOrigin(0, D);
    W.Form->EventLeave();  // update pass, paint of the whole window, present
    App->ProcessMessages();
  }
}
BENCHMARK(BM_StandardControlsLayoutAndDraw200)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same window moved by a pixel (as BM_FrameFormLayoutAndDraw200Controls
// does with plain boxes): the update pass lays out every frame again and
// every control paints, but no control changes size.
void BM_StandardControlsDraw200(benchmark::State& State) {
  if (!OpenControlsBenchApp(State)) return;
  TControlsBenchWindow W(1280, 720);
  int32_t N = 0;
  for (auto _ : State) {
    W.Form->EventEnter(1);
    W.Root->SetOrigin(0, ++N & 1);
    W.Form->EventLeave();
    App->ProcessMessages();
  }
}
BENCHMARK(BM_StandardControlsDraw200)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
