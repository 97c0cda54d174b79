#include "gpu/formdrawer/Dev3DDrawer.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "base/Threads.h"
#include "gpu/Device3DTypes.h"
#include "gpu/Engine3D.h"
#include "gpu/Screen3D.h"
#include "gpu/formdrawer/ImageTexStore.h"
#include "gpu/textures/TextureManager.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/DrawForm.h"

namespace {
TAllocFormDrawer PrevAllocFormDrawer = nullptr;
bool HardwareDrawerInstalled = false;
}  // namespace

TDrawDevice2::TDrawDevice2(TDrawForm* AForm)
    : TDrawDevice(uint32_t(AForm->Controller->GetHandle())), Form(AForm) {}

TDev3DDrawer::TDev3DDrawer(TDrawDevice* ADevice) : Device(ADevice), Screen(new T3DScreen) {
  Screen->AssignDevice(Device);
}

void TDev3DDrawer::Dispose() {
  // The images' textures made for this window go with it: an image often
  // lives on (styles' pictures for the process) and would keep them, tiles
  // and all, until it is next drawn somewhere else.
  if (TextureManager) {
    std::vector<TImageTex*> Own;
    {
      std::lock_guard<TCriticalSection> G(*TextureManager->Lock);
      for (TMultiTexture6* M : TextureManager->MultiTextures)
        if (auto* T = dynamic_cast<TImageTex*>(M); T && T->Store) Own.push_back(T);
    }
    for (TImageTex* T : Own)
      if (TImageTexStore* S = T->Store) S->ReleaseTex(T);
  }
  TRefObject::Free(std::exchange(TextureManager, nullptr));
  TRefObject::Free(std::exchange(Screen, nullptr));
  TRefObject::Free(std::exchange(Device, nullptr));
  TDevDrawer::Dispose();
}

void TDev3DDrawer::SetDevParams(uint64_t AHandle, const TRect& Rect) {
  TDevDrawer::SetDevParams(AHandle, Rect);
  if (auto* D = dynamic_cast<TDrawDevice2*>(Device)) {
    D->Handle = uint32_t(AHandle);
    const TPoint P = D->Form->ClientToScreen(Rect.TopLeft());
    Device->SetParams(Rect, P, false);
  }
}

TTextureManager6* TDev3DDrawer::GetManager() {
  if (!TextureManager) TextureManager = new TTextureManager6(Screen);
  return TextureManager;
}

bool TDev3DDrawer::SetClip(const TRect& Rect) {
  if (Rect == Clip || (IsRectEmpty(Rect) && IsRectEmpty(Clip))) return true;
  TRect C;
  if (!IntersectRect(C, Rect, SizeToRect(Size))) {
    Clip = EmptyRect;
    return false;
  }
  Clip = C;
  const float W = float(RectWidth(C)), H = float(RectHeight(C));
  TScreenState S;
  S.ViewRect = C;
  S.SceneRect = {0, 0, W, H};
  S.SceneSize = {W, H};
  S.Origin = {0, 0};
  S.ShiftX = S.ShiftY = 0;
  Screen->SetScreenState(S);
  return true;
}

void TDev3DDrawer::BeginUpdate(const TRect& Rect) {
  TDevDrawer::BeginUpdate(Rect);
  Screen->BeginScene();
  Clip = EmptyRect;  // the first clip of a paint is always applied
  ResetClip();
}

TRect TDev3DDrawer::EndUpdate() {
  Screen->EndScene(false);
  return TDevDrawer::EndUpdate();
}

bool TDev3DDrawer::Present(TRefreshParams* Params) {
  const TRect R = Params->Rect;
  LastPresent = R;
  return Screen->Present({&R, 1}, 1);
}

void TDev3DDrawer::FillRect(const TRect& Rect, const TFColorA& Color) {
  if (Color.A == 0) return;
  if (!RectInRect(Clip, Rect)) ResetClip();
  if (Color.A == 255 && Rect.Left <= 0 && Rect.Top <= 0 && Rect.Right >= Size.cx && Rect.Bottom >= Size.cy) {
    Screen->ClearEx(Color, Rect);
    return;
  }
  const auto L = float(Rect.Left), T = float(Rect.Top), R = float(Rect.Right), B = float(Rect.Bottom);
  Screen->Draw2Triangles(Color, Color, Color, Color, {L, T, 0}, {R, T, 0}, {L, B, 0}, {R, B, 0});
}

void TDev3DDrawer::DrawImage(TImage* Image, const TRect& Rect, const TDrawTransform& Transform) {
  SetClip(Rect);
  TImageTexStore* Store = GetImageTexStore(Image);
  if (!Store) return;
  TImageTex* T = Store->GetTex(GetManager(), Image);
  T->Opacity = int32_t(std::nearbyint(Transform.Opacity * 255.0f));
  T->NearestFilter = Transform.Flag;
  T->MipMaps = true;
  T->AntialiasEdges = false;
  T->Colored = false;
  const float W = float(RectWidth(Rect)), H = float(RectHeight(Rect));
  T->DrawQuad(Transform.Origin, {0, 0}, {W * 0.5f, H * 0.5f, -H}, Transform.VX, Transform.VY);
}

bool AllocDev3DFormDrawer(TDrawForm* Form, TDevDrawMode Mode) {
  bool Done = false;
  for (;;) {
    if (Form && Mode == ddm_Hardware && IS3DENABLED && IS3DENABLED()) {
      auto* D = new TDrawDevice2(Form);
      auto* R = new TDev3DDrawer(D);
      Form->SetSurface(new TDevDrawSurface(R));
      Done = true;
    }
    if (PrevAllocFormDrawer) Done = PrevAllocFormDrawer(Form, Mode);
    // There is no software drawer: a software request gets the GPU one.
    if (Done || Mode != ddm_Software) return Done;
    Mode = ddm_Hardware;
  }
}

void InstallHardwareFormDrawer() {
  if (HardwareDrawerInstalled) return;
  HardwareDrawerInstalled = true;
  PrevAllocFormDrawer = ALLOCFORMDRAWER;
  ALLOCFORMDRAWER = &AllocDev3DFormDrawer;
}
