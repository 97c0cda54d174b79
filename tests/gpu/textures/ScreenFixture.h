#pragma once
// A scene screen on an offscreen GL device with a transparent target of
// W x H bound, its state mapping scene units to target pixels.

#include <gtest/gtest.h>

#include "../gl/GLTestDevice.h"
#include "gpu/Screen3D.h"

class ScreenTest : public testing::Test {
protected:
  int32_t W = 32, H = 32;
  void OpenScreen(int32_t AW, int32_t AH) {
    W = AW;
    H = AH;
    Device = _3DEngine()->AllocOffscreenDevice(W, H);
    Screen = new T3DScreen;
    Screen->AssignDevice(Device);
    ASSERT_TRUE(Screen->GetInited());
    ASSERT_TRUE(Screen->BeginScene());
    Target = Screen->Renderer->CreateTexture(tt_AlphaRenderTargetTransparent, {W, H}, {W, H}, false);
    Screen->SetRenderTarget(Target, 0, 0, false);
  }
  void SetUp() override { OpenScreen(32, 32); }
  void TearDown() override { CloseScreen(); }
  void CloseScreen() {
    if (!Screen) return;
    Screen->SetRenderTarget(nullptr, 0, 0, true);
    Screen->EndScene(false);
    TRefObject::Free(std::exchange(Target, nullptr));
    TRefObject::Free(std::exchange(Screen, nullptr));
    TRefObject::Free(std::exchange(Device, nullptr));
  }
  TRef<TSysBitmap> Pixels() { return ReadBack(Target->GetSurface(0), W, H); }

  TRendererDevice* Device = nullptr;
  T3DScreen* Screen = nullptr;
  T3DTexture* Target = nullptr;
};
