/*
 * Blends a running accumulation of past frames with the new picture and shows the sum. Draw
 * renders the old accumulation and Src together into a fresh pooled target, which then becomes the
 * accumulation and is also drawn to the output. The accumulation thus stays out of the pool
 * between draws, until Init finds a new size or Dispose runs.
 */
#include "gpu/filters/MotionBlurFilter.h"

#include <algorithm>
#include <utility>

#include "base/ByteString.h"
#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"
#include "gpu/Shader.h"
#include "gpu/Texture3D.h"
#include "gpu/textures/RenderTargetPool.h"

namespace {
constexpr T3DVector MotionUnitX{1, 0, 0}, MotionUnitY{0, 1, 0};
}  // namespace

void TMotionBlurFilter::Init() {
  // Copied before the base Init, which overwrites FScreenRect.
  const TRect Old = FScreenRect;
  TCommonFilter::Init();
  // An accumulation of another size is no picture to continue from.
  if (FAccum && FScreenRect != Old) {
    FTargets->ReturnTarget(FAccum);
    FAccum = nullptr;
  }
  if (!FMotionShader) FMotionShader = new TShader(FScreen, Data2ByteString("MOTIONBLUR"), bf_Alpha, 1);
}

void TMotionBlurFilter::Dispose() {
  // The target goes back first, because the base Dispose frees the pool.
  if (FAccum && FTargets) FTargets->ReturnTarget(FAccum);
  FAccum = nullptr;
  TRefObject::Free(std::exchange(FMotionShader, nullptr));
  TCommonFilter::Dispose();
}

void TMotionBlurFilter::Draw(TCustomTexture* Src, const TScreenState& State) {
  // With FAmount 4 the shader gets 4 and 0.25, so the old accumulation counts for a quarter.
  const double Decay = FAmount > 0 ? FAmount : 1;
  const int32_t Sw = Src->Size.cx, Sh = Src->Size.cy;
  const TFColorA Black{0, 0, 0, 255};
  // Taken while FAccum is still held, so the pass never reads the texture it writes.
  TRenderTargetTexture* N = FTargets->GetTarget(FScreen);
  FScreen->SetRenderTarget(N->GetTexture(), 0, 0, false);
  FScreen->ClearEx(Black, {0, 0, N->TexWidth, N->TexHeight});
  if (!FAccum) {
    FAccum = FTargets->GetTarget(FScreen);
    FScreen->SetRenderTarget(FAccum->GetTexture(), 0, 0, false);
    FScreen->ClearEx(Black, {0, 0, FAccum->TexWidth, FAccum->TexHeight});
    // Goes back to N, bound just before, not to the output.
    RestoreTarget(FScreen);
  }
  SetFilterUniform(FScreen, 0, float(Decay), float(1 / Decay));
  SetFilterShader(FScreen, FMotionShader);
  SetFilterState(FScreen, {0, 0, Sw, Sh}, {0, 0, Sw, Sh}, {0, 0, float(Sw), float(Sh)}, {0, 0});
  TCustomTexture* const Tx[] = {FAccum, Src};
  const TFloatRect Rs[] = {{0, 0, float(Sw), float(Sh)}, {0, 0, float(Sw), float(Sh)}};
  const TFColorA White{255, 255, 255, 255};
  FScreen->DrawColoredQuad(Tx, 2, {0, 0, 0}, {0, 0}, MotionUnitX, MotionUnitY, Rs, White, White, White, White);
  SetFilterShader(FScreen, nullptr);
  RestoreTarget(FScreen);
  FTargets->ReturnTarget(FAccum);
  FAccum = N;
  DrawFilterOutput(FScreen, FAccum, Sw, Sh, State);
  FScreen->SetScreenState(State);
}
