/*
 * Packs a frame server's settings into one text and reads it back, starts the program again with
 * that text, and in the started process opens a render monitor inside a window. Fields are told
 * apart by position alone, so writer and reader must keep the same order and count. The panel ties
 * two lifetimes together: the monitor's end closes the window, and disposing the panel stops and
 * frees the monitor.
 */
#include "app/encoder/FrameServer.h"

#include "base/ProcessStart.h"
#include "media/encode/EncoderParams.h"
#include "media/render/RenderMonitor.h"
#include "platform/formservices/FormServices.h"

namespace {

constexpr int32_t FrameServerFieldCount = 10;

// The index is tested first, so a short text never reads past the vector.
int32_t FrameServerNumber(const std::vector<String>& Fields, size_t Index) {
  int32_t N = 0;
  return Index < Fields.size() && ParamNumber(Fields[Index], N) ? N : 0;
}

}  // namespace

String FrameServerParamText(const TFrameServerParams& P) {
  const int32_t Numbers[] = {P.Width,  P.Height,  P.SourceWidth,    P.SourceHeight,
                             P.RateNum, P.RateDen, P.PreviewSeconds, P.Flags};
  // 640 x 480, no source size, rate 30/1, no preview and flags 5 give
  // name|640|480|0|0|30|1|0|5|file. The name must hold no separator, or every later field shifts.
  String Text = P.Name;
  for (const int32_t N : Numbers) Text += u"|" + IntToStr(N);
  return Text + u"|" + P.ProjectFile;
}

TFrameServerParams ParseFrameServerParams(const String& Text) {
  // The first nine separators split; the project file keeps whatever follows.
  std::vector<String> Fields;
  size_t Start = 0;
  while (Fields.size() + 1 < size_t(FrameServerFieldCount)) {
    const size_t Bar = Text.find(u'|', Start);
    if (Bar == String::npos) break;
    Fields.push_back(Text.substr(Start, Bar - Start));
    Start = Bar + 1;
  }
  // Runs for an empty text too, so Fields[0] below exists in every case.
  Fields.push_back(Text.substr(Start));
  TFrameServerParams P;
  P.Name = Fields[0];
  P.Width = FrameServerNumber(Fields, 1);
  P.Height = FrameServerNumber(Fields, 2);
  P.SourceWidth = FrameServerNumber(Fields, 3);
  P.SourceHeight = FrameServerNumber(Fields, 4);
  P.RateNum = FrameServerNumber(Fields, 5);
  P.RateDen = FrameServerNumber(Fields, 6);
  P.PreviewSeconds = FrameServerNumber(Fields, 7);
  P.Flags = FrameServerNumber(Fields, 8);
  // With fewer than ten fields the last piece is a number or the name; the project file then stays
  // empty, which CreateFrameServer refuses.
  if (Fields.size() == size_t(FrameServerFieldCount)) P.ProjectFile = Fields[9];
  return P;
}

TFrameProducerParams FrameServerProducerParams(const TFrameServerParams& P) {
  TFrameProducerParams R;
  R.ProjectFile = P.ProjectFile;
  R.FrameSize = TSize{P.Width, P.Height};
  R.SourceSize = TSize{P.SourceWidth, P.SourceHeight};
  R.PreviewSeconds = P.PreviewSeconds;
  R.Interlaced = P.Flags & FrameServerInterlaced;
  // The cast keeps the fraction: 30000 / 1001 gives about 29.97 where whole numbers would give 29.
  R.FrameRate = P.RateDen != 0 ? double(P.RateNum) / P.RateDen : 0;
  R.MotionBlur = P.Flags & FrameServerMotionBlur;
  R.SwapFields = P.Flags & FrameServerSwapFields;
  R.CorrectRGB = P.Flags & FrameServerCorrectRGB;
  R.FillFrame = P.Flags & FrameServerFillFrame;
  R.FrameServer = false;
  return R;
}

// Each flag has a bit of its own, so interlaced with motion blur gives 1 + 4 = 5.
int32_t FrameServerFlagsOf(const TFrameProducerParams& P) {
  return (P.Interlaced ? FrameServerInterlaced : 0) | (P.SwapFields ? FrameServerSwapFields : 0) |
         (P.MotionBlur ? FrameServerMotionBlur : 0) | (P.FillFrame ? FrameServerFillFrame : 0) |
         (P.CorrectRGB ? FrameServerCorrectRGB : 0);
}

std::vector<String> FrameServerArgs(const TFrameServerParams& P) {
  return {u"-frameserver", FrameServerParamText(P)};
}

bool LaunchFrameServer(const TFrameServerParams& P) {
  if (!StartProcess || !SelfExecutable) return false;
  return StartProcess(SelfExecutable(), FrameServerArgs(P));
}

TServerPanel::TServerPanel(TFrameControl* Parent, TFormServices* Services, TRenderMonitor* Monitor)
    : TFrameControl(Parent->AddFrame()), FMonitor(Monitor), FServices(Services) {
  if (FMonitor) FMonitor->OnFinish = MakeMethod<&TServerPanel::DoClose>(this);
}

void TServerPanel::DoClose(TRefObject*) {
  if (FServices) FServices->CloseForm(true);
}

void TServerPanel::Dispose() {
  // The handler is cleared first, so the ending render loop cannot call a panel that is going
  // away. The abort must precede the wait, which would otherwise last as long as the render.
  if (TRenderMonitor* M = FMonitor) {
    FMonitor = nullptr;
    M->OnFinish = {};
    M->Abort();
    M->WaitCloseActivity();
    M->Close();
    M->Free();
  }
  TFrameControl::Dispose();
}

TRenderMonitor* CreateFrameServer(const String& Params) {
  const TFrameServerParams P = ParseFrameServerParams(Params);
  if (P.ProjectFile.empty()) return nullptr;
  auto* Monitor = new TRenderMonitor;
  if (!Monitor->Open(FrameServerProducerParams(P))) {
    Monitor->Free();
    return nullptr;
  }
  TFormServices* Form = AllocFrameForm(ffs_Standard, true);
  if (!Form || !Form->Root) {
    // The monitor is already open here, so it needs the full stop sequence and not just Free.
    Monitor->Abort();
    Monitor->WaitCloseActivity();
    Monitor->Close();
    Monitor->Free();
    return nullptr;
  }
  // The root control owns the panel, the panel the render thread.
  new TServerPanel(Form->Root, Form, Monitor);
  return Monitor;
}
