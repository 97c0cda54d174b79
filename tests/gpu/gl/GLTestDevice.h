#pragma once
// One offscreen GL device and renderer for a test suite, with helpers that
// draw and read back tiny targets. The GL back end runs on whatever EGL the
// system has (Mesa llvmpipe in CI); without one the renderer raises "fatal"
// after printing "no gpu device found.", and the suite fails.

#include <gtest/gtest.h>

#include <vector>

#include "gpu/DevShader.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/Renderer3D.h"
#include "gpu/Texture3D.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

struct TGLTestDevice {
  TRendererDevice* Device = nullptr;
  T3DRenderer* Renderer = nullptr;

  void Open(int32_t W, int32_t H) {
    T3DEngine* E = _3DEngine();
    ASSERT_NE(E, nullptr) << "no GPU back end installed";
    Device = E->AllocOffscreenDevice(W, H);
    Renderer = E->CreateRenderer(Device, {});
    ASSERT_NE(Renderer, nullptr);
  }
  void Close() {
    TRefObject::Free(Renderer);
    TRefObject::Free(Device);
    Renderer = nullptr;
    Device = nullptr;
  }
};

// A new texture filled from rows of BGRA pixels (top row first).
inline T3DTexture* MakeTexture(T3DRenderer* R, TTextureType Type, int32_t W, int32_t H,
                               const std::vector<TFColorA>& Pixels) {
  T3DTexture* T = R->CreateTexture(Type, {W, H}, {W, H}, false);
  TSysBitmap* B = T->GetSurface(0)->Lock(Rect(0, 0, W, H), false);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) B->Pixels32(Y)[X] = Pixels[size_t(Y * W + X)];
  T->GetSurface(0)->Unlock(B);
  return T;
}

// Reads level 0 of Surface into a PF_PREMULBGRA8 bitmap (no conversion of
// premultiplied texels).
inline TRef<TSysBitmap> ReadBack(T3DSurface* Surface, int32_t W, int32_t H, TPixelFormat* PF = PF_PREMULBGRA8) {
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, H, PF));
  EXPECT_TRUE(Surface->GetData(B.Get()));
  return B;
}

inline void ExpectPixel(const TFColorA& Got, const TFColorA& Want, int Tol, const char* What) {
  EXPECT_NEAR(Got.B, Want.B, Tol) << What;
  EXPECT_NEAR(Got.G, Want.G, Tol) << What;
  EXPECT_NEAR(Got.R, Want.R, Tol) << What;
  EXPECT_NEAR(Got.A, Want.A, Tol) << What;
}
