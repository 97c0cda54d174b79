#include "gpu/formdrawer/Dev3DDrawer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "base/Threads.h"
#include "gpu/Device3DTypes.h"
#include "gpu/Engine3D.h"
#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/formdrawer/ImageTexStore.h"
#include "gpu/textures/PictureTexture.h"
#include "gpu/textures/TextureManager.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/DrawForm.h"

namespace {
TAllocFormDrawer PrevAllocFormDrawer = nullptr;
bool HardwareDrawerInstalled = false;

// More held fills than this are drawn at once: cutting is quadratic.
constexpr size_t MaxHeldFills = 32;

// The pixels whose centres an axis-aligned W x H picture placed by
// Transform covers, within Clip; empty when it is turned or slanted. As the
// device decides a centre on an edge: the left and the bottom edge take it
// (GL's rule on rows that run bottom-up), the right and the top do not.
TRect CoveredPixels(const TDrawTransform& Transform, int32_t W, int32_t H, const TRect& Clip) {
  if (Transform.VX.Y != 0 || Transform.VY.X != 0) return EmptyRect;
  const float X0 = Transform.Origin.X, X1 = X0 + Transform.VX.X * float(W);
  const float Y0 = Transform.Origin.Y, Y1 = Y0 + Transform.VY.Y * float(H);
  TRect R;
  // Column P when its centre P + 0.5 lies in [min, max).
  R.Left = int32_t(std::ceil(std::min(X0, X1) - 0.5f));
  R.Right = int32_t(std::ceil(std::max(X0, X1) - 0.5f));
  // Row P when its centre lies in (min, max].
  R.Top = int32_t(std::floor(std::min(Y0, Y1) - 0.5f)) + 1;
  R.Bottom = int32_t(std::floor(std::max(Y0, Y1) - 0.5f)) + 1;
  TRect C;
  return IntersectRect(C, R, Clip) ? C : EmptyRect;
}

// Draws of an opaque source replace the target's pixels while it lives.
class TOpaqueDrawing {
public:
  TOpaqueDrawing(T3DScreen* Screen, bool Opaque) : FRenderer(Opaque && Screen ? Screen->Renderer : nullptr) {
    if (FRenderer) FRenderer->OpaqueDrawing = true;
  }
  ~TOpaqueDrawing() {
    if (FRenderer) FRenderer->OpaqueDrawing = false;
  }
  TOpaqueDrawing(const TOpaqueDrawing&) = delete;
  TOpaqueDrawing& operator=(const TOpaqueDrawing&) = delete;

private:
  T3DRenderer* FRenderer;
};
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
  FlushFills();
  Screen->EndScene(false);
  return TDevDrawer::EndUpdate();
}

bool TDev3DDrawer::Present(TRefreshParams* Params) {
  const TRect R = Params->Rect;
  LastPresent = R;
  return Screen->Present({&R, 1}, 1);
}

void TDev3DDrawer::FillRect(const TRect& Rect, const TFColorA& Color) {
  if (Color.A == 0 || IsRectEmpty(Rect)) return;
  if (Color.A < 255) {
    FlushFills();
    DrawFill(Rect, Color);
    return;
  }
  HideUnder(Rect);
  if (FHeld.size() >= MaxHeldFills) FlushFills();
  FHeld.push_back({Rect, Color});
}

void TDev3DDrawer::HideUnder(const TRect& R) {
  if (IsRectEmpty(R)) return;
  std::vector<THeldFill> Kept;
  Kept.reserve(FHeld.size() + 4);
  for (const THeldFill& F : FHeld) {
    const TRect& H = F.Rect;
    TRect I;
    if (!IntersectRect(I, H, R)) {
      Kept.push_back(F);
      continue;
    }
    // What is left of H: the bands above and below R, then the pieces
    // left and right of it.
    if (I.Top > H.Top) Kept.push_back({{H.Left, H.Top, H.Right, I.Top}, F.Color});
    if (I.Left > H.Left) Kept.push_back({{H.Left, I.Top, I.Left, I.Bottom}, F.Color});
    if (I.Right < H.Right) Kept.push_back({{I.Right, I.Top, H.Right, I.Bottom}, F.Color});
    if (I.Bottom < H.Bottom) Kept.push_back({{H.Left, I.Bottom, H.Right, H.Bottom}, F.Color});
  }
  FHeld.swap(Kept);
}

void TDev3DDrawer::FlushFills() {
  if (FHeld.empty()) return;
  std::vector<THeldFill> Held;
  Held.swap(FHeld);
  for (const THeldFill& F : Held) DrawFill(F.Rect, F.Color);
}

void TDev3DDrawer::DrawFill(const TRect& Rect, const TFColorA& Color) {
  FilledPixels += int64_t(RectWidth(Rect)) * RectHeight(Rect);
  if (!RectInRect(Clip, Rect)) ResetClip();
  if (Color.A == 255 && Rect.Left <= 0 && Rect.Top <= 0 && Rect.Right >= Size.cx && Rect.Bottom >= Size.cy) {
    Screen->ClearEx(Color, Rect);
    return;
  }
  const auto L = float(Rect.Left), T = float(Rect.Top), R = float(Rect.Right), B = float(Rect.Bottom);
  TOpaqueDrawing Opaque(Screen, Color.A == 255);
  Screen->Draw2Triangles(Color, Color, Color, Color, {L, T, 0}, {R, T, 0}, {L, B, 0}, {R, B, 0});
}

void TDev3DDrawer::DrawImage(TImage* Image, const TRect& Rect, const TDrawTransform& Transform) {
  TImageTexStore* Store = GetImageTexStore(Image);
  if (!Store) {
    SetClip(Rect);
    return;
  }
  TImageTex* T = Store->GetTex(GetManager(), Image);
  T->Opacity = int32_t(std::nearbyint(Transform.Opacity * 255.0f));
  const bool Opaque = T->Opaque && T->Opacity >= 255;
  if (Opaque) HideUnder(CoveredPixels(Transform, Image->Width(), Image->Height(), Rect));
  FlushFills();
  SetClip(Rect);
  T->NearestFilter = Transform.Flag;
  const auto Len = [](const TFlatVector& V) { return std::sqrt(V.X * V.X + V.Y * V.Y); };
  constexpr float Half = 0.5f - 1e-3f;
  T->MipMaps = Len(Transform.VX) < Half || Len(Transform.VY) < Half;
  T->AntialiasEdges = false;
  T->Colored = false;
  if (TPictureTexture* P = T->Whole) {
    P->Opacity = uint8_t(std::clamp(T->Opacity, 0, 255));
    P->NearestFilter = T->NearestFilter;
    const bool OnCPU = Opaque && !T->NearestFilter && TPictureTexture::ReducesOnCPU(Transform.VX, Transform.VY);
    P->SetAnisotropic(T->MipMaps && !OnCPU);
    TOpaqueDrawing Replace(Screen, Opaque);
    if (OnCPU)
      P->DrawReduced(Transform.Origin, Transform.VX.X, Transform.VY.Y,
                     CoveredPixels(Transform, Image->Width(), Image->Height(), SizeToRect(Size)));
    else
      P->DrawQuad(Transform.Origin, Transform.VX, Transform.VY, Opaque);
    return;
  }
  const float W = float(RectWidth(Rect)), H = float(RectHeight(Rect));
  TOpaqueDrawing Replace(Screen, Opaque);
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
