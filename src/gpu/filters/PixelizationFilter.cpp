/*
 * Averages blocks in two box passes, Src to T1 across and T1 to T2 down, then lets the output
 * shader pick one average per block. Both targets stay out of the pool until the output draw has
 * read T2.
 */
#include "gpu/filters/PixelizationFilter.h"

#include <algorithm>
#include <utility>

#include "base/ByteString.h"
#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"
#include "gpu/Shader.h"
#include "gpu/Texture3D.h"
#include "gpu/textures/RenderTargetPool.h"

void TPixelizationFilter::Init() {
  TCommonFilter::Init();
  if (!FBoxBlur) FBoxBlur = new TShader(FScreen, Data2ByteString("BOXBLUR"), bf_One, 2);
  if (!FPixelShader) FPixelShader = new TShader(FScreen, Data2ByteString("PIXELIZE"), bf_One, 1);
}

void TPixelizationFilter::Dispose() {
  TRefObject::Free(std::exchange(FBoxBlur, nullptr));
  TRefObject::Free(std::exchange(FPixelShader, nullptr));
  TCommonFilter::Dispose();
}

void TPixelizationFilter::Draw(TCustomTexture* Src, const TScreenState& State) {
  // A block of 4 averages 4 samples across, then 4 of those results down, so 16 pixels in all.
  const double Block = std::max(1.0, FAmount);
  const int32_t Sw = Src->Size.cx, Sh = Src->Size.cy;
  TRenderTargetTexture* T1 = FTargets->GetTarget(FScreen);
  TRenderTargetTexture* T2 = FTargets->GetTarget(FScreen);
  // One texel of the texture each pass reads (textures are allocated in
  // powers of two, so a texel is not 1 / the picture's size).
  DrawFilterPass(FScreen, FBoxBlur, Src, T1, FScreenRect, FClipRect, {float(Src->InvTexWidth), 0}, Block, Block,
                 State, FRect, false);
  // Steps by T1's texel, since T1 is what this pass reads. With a target given, the rectangles,
  // State and the last flag have no effect on the pass.
  DrawFilterPass(FScreen, FBoxBlur, T1, T2, FScreenRect, FClipRect, {0, float(T1->InvTexHeight)}, Block, Block,
                 State, FRect, false);
  SetFilterShader(FScreen, FPixelShader);
  // Blocks across and down the allocated texture, not the picture: a texture 1024 wide with blocks
  // of 8 gives 128.
  SetFilterUniform(FScreen, 0, float(T2->TexWidth / Block), float(T2->TexHeight / Block));
  DrawFilterOutput(FScreen, T2, Sw, Sh, State);
  FScreen->SetScreenState(State);
  SetFilterShader(FScreen, nullptr);
  FTargets->ReturnTarget(T1);
  FTargets->ReturnTarget(T2);
}
