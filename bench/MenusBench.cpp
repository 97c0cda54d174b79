// A drawn menu of 30 items opened from a window's menu services and painted
// on the display, then closed: the menu's popup window made, its rows laid
// out and drawn through the popup's own drawer. Needs a display (Xvfb under
// the test command's harness); CPU time is the whole process's, llvmpipe's
// threads included. The popup's list is the lists library's list box.
//
// Wall time: each window's screen paces its presents (at most one per frame
// interval, 15 ms at 60 Hz; T3DScreen::Present sleeps for the rest). The
// counter paced_ms is the time the screens of the owner and of the popup
// slept for that per open, paint and close: wall time less paced_ms is what
// the menu itself takes.
//
// Measured (Release, 6 cores, Xvfb, median of 3, load 6-7): 24.1 ms wall,
// 9.57 ms CPU, paced_ms 11.1: 13.0 ms wall without the pacing's sleeps
// (goal 15). perf of the CPU: llvmpipe about 21 %, pixel copies (memmove)
// 11 %, the drawer's composition on the CPU 8 %, the X connection 6 %, text
// shaping and rendering 7 %, allocation 8 %.
#include <algorithm>
#include <atomic>
#include <string>

#include "FormBenchTools.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/menus/DrawnMenuServices.h"
#include "toolkit/menus/MenuPopup.h"
#include "toolkit/services/PopupListBox.h"
#include "gpu/Screen3D.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/formservices/ServiceForm.h"

namespace {

std::atomic<int64_t> MenuBenchPacedMs{0};

void MenuBenchPacedSleep(int32_t Ms) {
  MenuBenchPacedMs += Ms;
  Sleep(Ms);
}

// The pacing sleeps of the form services' screen counted from now on.
void CountPacing(TFormServices* S) {
  auto* D = dynamic_cast<TDrawFormServices*>(S);
  if (!D || !D->Form || !D->Form->Surface) return;
  if (auto* Drawer = dynamic_cast<TDev3DDrawer*>(D->Form->Surface->Drawer); Drawer && Drawer->Screen)
    Drawer->Screen->SleepFor = MenuBenchPacedSleep;
}

void BM_DrawnMenuOf30ItemsOpenPaintClose(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallDrawFormServices();
  InstallDrawnMenus();
  InstallToolkitLists();
  auto* Owner = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
  if (!Owner || !Owner->GetMenu()) {
    State.SkipWithError("no drawn menu services");
    return;
  }
  Owner->SetBoundsRect(Rect(40, 40, 640, 520));
  Owner->Show();
  App->ProcessMessages();
  auto* Menus = dynamic_cast<TDrawnMenuServices*>(Owner->GetMenu());
  CountPacing(Owner);
  MenuBenchPacedMs = 0;
  for (auto _ : State) {
    auto* M = new TMenuDesc(u"Bench");
    for (int32_t I = 0; I < 30; ++I) {
      if (I % 10 == 9) M->AddDiv();
      M->AddItem(u"Menu item number " + UTF8ToWideString(std::to_string(I)), u"i");
      if (I % 3 == 0) M->SetShortcutStr(u"Ctrl+Shift+F" + UTF8ToWideString(std::to_string(I % 12 + 1)), LAST_MENU_ITEM);
    }
    Owner->GetMenu()->ShowPopup(60, 60, M, true);
    App->ProcessMessages();  // the request is shown on this pass
    TMenuPopup* P = Menus->GetOpenPopup();
    if (!P) {
      State.SkipWithError("the menu did not open");
      break;
    }
    CountPacing(P->FormServices);  // its first present never waits: the screen is new
    P->FormServices->Update();
    Menus->CloseMenus();
    App->ProcessMessages();
  }
  State.counters["paced_ms"] = double(MenuBenchPacedMs.load()) / double(std::max<int64_t>(State.iterations(), 1));
  Owner->Free();
  App->ProcessMessages();
  ALLOCPOPUPLISTBOX = nullptr;
}
BENCHMARK(BM_DrawnMenuOf30ItemsOpenPaintClose)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
