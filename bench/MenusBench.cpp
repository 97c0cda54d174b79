// A drawn menu of 30 items opened from a window's menu services and painted
// on the display, then closed: the menu's popup window made, its rows laid
// out and drawn through the popup's own drawer. Needs a display (Xvfb under
// the test command's harness); CPU time is the whole process's, llvmpipe's
// threads included. The popup's list is the lists library's list box.
#include <string>

#include "FormBenchTools.h"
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

namespace {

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
    P->FormServices->Update();
    Menus->CloseMenus();
    App->ProcessMessages();
  }
  Owner->Free();
  App->ProcessMessages();
  ALLOCPOPUPLISTBOX = nullptr;
}
BENCHMARK(BM_DrawnMenuOf30ItemsOpenPaintClose)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
