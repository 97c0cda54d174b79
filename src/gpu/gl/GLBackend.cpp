// The OpenGL back end's engine and offscreen device, and its install
// function: the one place that names the back end's classes to the rest of
// the program.
#include "gpu/gl/GLBackend.h"

#include <cmath>

#include "gpu/DevShader.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/gl/GLRenderer.h"
#include "gpu/gl/GLShader.h"
#include "platform/forms/DumbWindow.h"
#include "platform/forms/Screen.h"

namespace {

// An offscreen device: a hidden window record, so its renderers draw into
// textures only.
class TGLOffscreenDevice : public TRendererDevice {
public:
  TGLOffscreenDevice() : TRendererDevice(0), Window(new TDumbWindow) {}
  TDumbWindow* Window;

  // Unchanged bounds return early, so a repeated call with the same size leaves the handle and
  // parameters as they are. Otherwise the window is sized first, and its handle is fetched before
  // SetParams runs.
  void SetSize(int32_t Width, int32_t Height) override {
    const TRect R = Rect(0, 0, Width, Height);
    if (SameDeviceBounds(R, Bounds)) return;
    Window->SetBoundsRect(R);
    Handle = Window->GetHandle();
    SetParams(R, {0, 0}, false);
  }

protected:
  // The exchange clears the field before Free runs, so the device holds no dangling window pointer
  // while the base class disposes.
  void Dispose() override {
    TRefObject::Free(std::exchange(Window, nullptr));
    TRendererDevice::Dispose();
  }
};

class TGLEngine : public T3DEngine {
public:
  TRendererDevice* AllocOffscreenDevice(int32_t Width, int32_t Height) override {
    auto* D = new TGLOffscreenDevice;
    D->SetSize(Width, Height);
    return D;
  }

  // Returns the DisplayID of the monitor that Rect overlaps most, not its position in the list; 0
  // when there is no screen or no overlap. A 1000x100 rectangle split 600 to 400 across two
  // monitors compares 60000 with 40000 and picks the first. The strict comparison lets the earlier
  // monitor win a tie.
  int32_t GetMonitorIndex(const TRect& Rect) override {
    TScreen* S = Screen();
    if (!S || S->GetMonitorsCount() == 0) return 0;
    int64_t Best = 0;
    uint32_t Id = 0;
    for (int32_t I = 0; I < S->GetMonitorsCount(); ++I) {
      TRect Common;
      if (!IntersectRect(Common, Rect, S->GetMonitor(I)->GetBoundsRect())) continue;
      // Widened before multiplying: a 65536x65536 overlap is 2^32, which does not fit in 32 bits.
      const int64_t Area = int64_t(Common.Right - Common.Left) * (Common.Bottom - Common.Top);
      if (Area > Best) {
        Best = Area;
        Id = S->GetMonitor(I)->DisplayID;
      }
    }
    return int32_t(Id);
  }

  // The adapter argument is ignored, and a name not listed here answers 0.
  uint32_t GetInfoValue(const TByteString& Name, int32_t) override {
    const std::string_view N = Name.View();
    if (N == "MaxTexWidth" || N == "MaxTexHeight") return 4096;
    if (N == "Vendor") return 0xFFFFFFFF;
    return 0;
  }

  String GetInfoChar(const TByteString&, int32_t) override { return {}; }

  // Without a display the mode is 60 Hz over an empty rectangle.
  bool GetDisplayMode(TDisplayMode& Mode, int32_t) override {
    TScreen* S = Screen();
    const int32_t Rate = S ? S->GetVRate() : 0;
    // A screen that reports a rate of zero or less also gets 60.
    Mode.RefreshRate = Rate > 0 ? Rate : 60;
    if (S && S->GetMonitorsCount() > 0) Mode.Bounds = S->GetMonitor(0)->GetBoundsRect();
    return true;
  }

  T3DRenderer* CreateRenderer(TDrawDevice* Device, const TRendererParams&) override { return new TGLRenderer(Device); }
  TDevShader* CreateDevShader(TSrcBlendFactor Blend, int32_t Param) override { return new TGLShader(Blend, Param); }
  TShaderAwaliability CanUseShader(int32_t) override { return sha_Ok; }
  bool HasLuminance(int32_t) override { return true; }
};

T3DEngine* AllocGL() { return new TGLEngine; }
bool Answer3DEnabled() { return true; }

}  // namespace

void InstallGLBackend() {
  // Only the two hooks are set here; no engine exists until ALLOCENGINE is called.
  ALLOCENGINE = AllocGL;
  IS3DENABLED = Answer3DEnabled;
}
