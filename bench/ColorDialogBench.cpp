// The colour dialog: its form made with the tab pages, the preset grid,
// samples, edits, pipette and recent colours, laid out, shown and painted on
// the display, then closed and freed, as one opening of the dialog does apart
// from waiting for the user. Needs a display (Xvfb under the test command's
// harness); CPU time is the whole process's, llvmpipe's threads included.
#include "FormBenchTools.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/colors/ColorCache.h"
#include "toolkit/colors/FrameColorDlgPanel.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/tabs/ToolkitTabs.h"

namespace {

void BM_ColorDialogOpenAndFirstPaint(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallToolkitLists();
  InstallToolkitTabs();
  InstallToolkitEditors();
  InstallDrawFormServices();
  // A full row of recent colours, as after some use.
  for (uint8_t I = 0; I < 16; ++I) ColorCache()->AddColor({uint8_t(I * 15), 80, uint8_t(255 - I * 15), 255}, 16);
  for (auto _ : State) {
    TFrameColorDlgPanel* Panel = AllocColorDlg(nullptr, {40, 120, 200, 255}, true);
    TFormServices* S = Panel ? FindFormServices(Panel) : nullptr;
    if (!S) {
      State.SkipWithError("no form services");
      return;
    }
    S->Show();
    App->ProcessMessages();
    S->Update();
    S->CloseForm(true);
    App->ProcessMessages();
    S->Free();
  }
  SetColorCache(nullptr);
}
BENCHMARK(BM_ColorDialogOpenAndFirstPaint)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
