/*
 * Draws a show offscreen at one time and copies it into the caller's buffer, with a lazily made
 * frame factory for shows containing video.
 */
#include "ViewerProxyFrame.h"

#include "../ShowProxyRenderer.h"
#include "gpu/compositor/Drawer3D.h"
#include "media/gpu/VideoFrameFactory3D.h"

bool RenderViewerProxyFrame(const std::string& Text, int32_t W, int32_t H, double T, std::vector<uint32_t>& Pixels) {
  // The clips' frames drawn on the proxy's own screen, as the encoder's.
  TRef<TVideoFrameFactory3D> Factory;
  TShowProxyRenderer::TMakeFactory MakeFactory;
  if (Text.find(":Video") != std::string::npos)
    MakeFactory = [&](TShowProxyRenderer& R) -> TVideoFrameFactory* {
      // The result stays null until the proxy has a drawer; later calls reuse the one factory.
      if (!Factory && R.Proxy->Wrapper->Drawer)
        Factory = MakeRef<TVideoFrameFactory3D>(R.Proxy->Wrapper->Drawer->Screen, true);
      return Factory.Get();
    };
  // Declared after Factory, so the proxy is destroyed first.
  TShowProxyRenderer Proxy(Text, {W, H}, MakeFactory);
  if (!Proxy.Render(T)) return false;
  Pixels.resize(size_t(W) * size_t(H));
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const TFColorA C = Proxy.At(X, Y);
      // Alpha is forced opaque whatever C.A holds: pure red gives 0xFFFF0000.
      Pixels[size_t(Y) * size_t(W) + size_t(X)] = 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B;
    }
  return true;
}
