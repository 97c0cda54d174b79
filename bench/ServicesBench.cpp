// The toolkit's message box: a box with a 400-character text, an icon and
// two buttons made, laid out (the text broken into lines), shown and
// painted on the display, then closed and freed, as one run of the box
// does apart from waiting for the user. Needs a display (Xvfb under the
// test command's harness); CPU time is the whole process's, llvmpipe's
// threads included.
#include "FormBenchTools.h"
#include "ServicesTestFakes.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/formservices/DrawFormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/services/FrameMessageBox.h"

namespace {

void BM_MessageBoxOpenLayoutPaintClose(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallDrawFormServices();
  const String Text = servicestest::LongMessageText();
  for (auto _ : State) {
    TFrameMessageBox* Box = AllocFrameMessageBox();
    if (!Box) {
      State.SkipWithError("no form services");
      return;
    }
    TFormServices* S = Box->FormServices;
    S->SetCaption(u"Conversion");
    S->CloseMode = fcm_Hide;
    SetIconImageToFrameImage(Box->Image, GetDlgIcon(dit_Error), true);
    Box->AddBtn(u"&Retry")->SetDefaulted(true);
    Box->AddBtn(u"Cancel")->SetCancel(true);
    Box->AddCaptionEx(Text, String(1, char16_t(13)), MAXTEXTWIDTH);
    S->ToScreenCenter();
    S->Show();
    App->ProcessMessages();
    S->Update();
    S->CloseForm(true);
    App->ProcessMessages();
    S->Free();
  }
}
BENCHMARK(BM_MessageBoxOpenLayoutPaintClose)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
