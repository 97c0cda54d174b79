/*
 * Ties renderers to their device's list, builds draw operators from shader source, and records
 * where draws land. A recording starts from an empty capture; Add and AddRect widen its bounds,
 * and PixelBounds turns them into a whole-pixel rectangle inside the target. The bounds count as
 * empty while left lies above right.
 */
#include "gpu/Renderer3D.h"

#include <algorithm>
#include <cmath>

#include "gpu/DevShader.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"

T3DRenderer::T3DRenderer(TDrawDevice* ADevice) : Device(ADevice) {
  if (Device) Device->Renderers->Add(this);
}

void T3DRenderer::Dispose() {
  if (Device && Device->Renderers) Device->Renderers->Remove(this);
  Device = nullptr;
  TRefObject::Dispose();
}

TDrawOperator* T3DRenderer::CreateDrawOperator(T3DRenderer* Renderer, const TByteString& Source,
                                               TSrcBlendFactor Blend, int32_t Param) {
  T3DEngine* Engine = _3DEngine();
  if (!Renderer || !Engine) return nullptr;
  TRef<TDevShader> Shader = TRef<TDevShader>::Adopt(Engine->CreateDevShader(Blend, Param));
  if (!Shader) return nullptr;
  Shader->SetCodeStr(Source);
  return Shader->GetOperator(Renderer);
}

void TDrawCapture::Add(float X, float Y, float U, float V) {
  // Only the first four vertices are stored, while Vertices goes on counting, so a count above 4
  // tells that more were drawn.
  if (Vertices < 4) {
    Pixel[Vertices][0] = X;
    Pixel[Vertices][1] = Y;
    Tex[Vertices][0] = U;
    Tex[Vertices][1] = V;
  }
  ++Vertices;
  if (Bounds[0] > Bounds[2]) {
    Bounds[0] = Bounds[2] = X;
    Bounds[1] = Bounds[3] = Y;
    return;
  }
  Bounds[0] = std::min(Bounds[0], X);
  Bounds[1] = std::min(Bounds[1], Y);
  Bounds[2] = std::max(Bounds[2], X);
  Bounds[3] = std::max(Bounds[3], Y);
}

void TDrawCapture::AddRect(const TRect& R) {
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  // Corners only: the first vertices stay those of draws.
  const int32_t Kept = Vertices;
  // A count of 4 makes Add skip its vertex storage and only widen the bounds.
  Vertices = 4;
  Add(float(R.Left), float(R.Top), 0, 0);
  Add(float(R.Right), float(R.Bottom), 0, 0);
  Vertices = Kept;
}

TRect TDrawCapture::PixelBounds(const TSize& Size, int32_t Margin) const {
  if (Bounds[0] > Bounds[2] || Size.cx <= 0 || Size.cy <= 0) return {0, 0, 0, 0};
  // Far-off or non-finite corners (a vertex behind the eye) give the whole target.
  auto Clamp = [](float V, int32_t Hi) {
    return V >= float(Hi) ? Hi : V > 0 ? int32_t(V) : 0;
  };
  // Rounding goes outwards before the margin: left 2.3 and right 5.6 with Margin 1 give 1 and 7 in
  // a target 100 wide.
  const TRect R{Clamp(std::floor(Bounds[0]) - float(Margin), Size.cx), Clamp(std::floor(Bounds[1]) - float(Margin), Size.cy),
                Clamp(std::ceil(Bounds[2]) + float(Margin), Size.cx), Clamp(std::ceil(Bounds[3]) + float(Margin), Size.cy)};
  if (R.Right <= R.Left || R.Bottom <= R.Top) return {0, 0, 0, 0};
  return R;
}
