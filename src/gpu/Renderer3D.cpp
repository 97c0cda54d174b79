#include "gpu/Renderer3D.h"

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
