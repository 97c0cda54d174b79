#pragma once
// A compositor on an offscreen GL device of W x H in bitmap mode, items that
// draw through a callback, and frames drawn into a transparent target of
// W x H read back as their texels (premultiplied BGRA).

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "../gl/GLTestDevice.h"
#include "gpu/Screen3D.h"
#include "gpu/compositor/Drawer3D.h"
#include "gpu/filters/DrawItem.h"

// An item whose DrawTo runs a callback; its answers are fields.
class TFnItem : public TDrawItem {
public:
  std::function<void(T3DDrawer*)> Fn;
  float Blur = 0, Opacity = 100;
  bool OpacityInheritable = false, ColorisationInheritable = false;
  float GetBlur() override { return Blur; }
  float GetOpacity() override { return Opacity; }
  bool IsOpacityInheritable() override { return OpacityInheritable; }
  bool IsColorisationInheritable() override { return ColorisationInheritable; }
  void DrawTo(T3DDrawer* D) override {
    if (Fn) Fn(D);
  }
};

class CompositorTest : public testing::Test {
protected:
  int32_t W = 32, H = 32;
  TRendererDevice* Device = nullptr;
  T3DScreen* Screen = nullptr;
  T3DDrawer* Drawer = nullptr;
  TScreenState State;
  T3DTexture* Target = nullptr;

  void Open(int32_t AW, int32_t AH) {
    W = AW;
    H = AH;
    Device = _3DEngine()->AllocOffscreenDevice(W, H);
    Screen = new T3DScreen;
    Screen->AssignDevice(Device);
    ASSERT_TRUE(Screen->GetInited());
    Drawer = new T3DDrawer(Screen);
    Drawer->Init();
    Drawer->RenderMode = rm_Bitmap;
    State.ViewRect = {0, 0, W, H};
    State.SceneRect = {0, 0, float(W), float(H)};
    State.SceneSize = {float(W), float(H)};
    Target = Screen->Renderer->CreateTexture(tt_AlphaRenderTargetTransparent, {W, H}, {W, H}, false);
  }
  void SetUp() override { Open(32, 32); }
  void TearDown() override {
    TRefObject::Free(std::exchange(Target, nullptr));
    TRefObject::Free(std::exchange(Drawer, nullptr));
    TRefObject::Free(std::exchange(Screen, nullptr));
    TRefObject::Free(std::exchange(Device, nullptr));
  }
  // Draws a frame into Target (bound cleared to transparent), filled with
  // Back unless that is transparent, then runs Fn.
  bool Frame(const std::function<void(T3DDrawer*)>& Fn, TFColorA Back = CLA_BLACK) {
    TFnItem Root;
    Root.Fn = [&](T3DDrawer* D) {
      D->Screen->SetRenderTarget(Target, 0, 0, false);
      if (Back.A) D->Clear(Back, false);
      Fn(D);
      D->Screen->SetRenderTarget(nullptr, 0, 0, false);
    };
    return Drawer->DrawItem(&Root, State);
  }
  TRef<TSysBitmap> Pixels() { return ReadBack(Target->GetSurface(0), W, H); }
  TFColorA At(int32_t X, int32_t Y) { return Pixels()->Pixels32(Y)[X]; }
  // A box over the whole scene.
  static void FullBox(T3DDrawer* D, TFColorA C, float Opacity = 100) {
    TBoxExtParams P = DEFBOXEXTPARAMS;
    P.Color1 = C;
    P.Opacity = Opacity;
    P.Size = {float(D->BufRect.Right), float(D->BufRect.Bottom)};
    D->DrawBox(ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, P);
  }
};
