/*
 * Copies the item to the corner of a pooled target, stretches its clipped edges outward there, and
 * draws the target back where the item was. The two draws use opposite translations, so the item
 * ends up in its old place with the strips around it.
 */
#include "gpu/filters/NormalMapEnlargeFilter.h"

#include "base/ByteString.h"
#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"
#include "gpu/Shader.h"
#include "gpu/textures/RenderTargetPool.h"

void TNormalMapEnlargeFilter::Init() {
  TCommonFilter::Init();
  if (!FPremulShader) FPremulShader = new TShader(FScreen, Data2ByteString(BASEPREM1), bf_Bokeh, 1);
}

void TNormalMapEnlargeFilter::Dispose() {
  TRefObject::Free(std::exchange(FPremulShader, nullptr));
  TCommonFilter::Dispose();
}

void TNormalMapEnlargeFilter::Draw(TCustomTexture* Src, const TScreenState& State) {
  const double R = FAmount / 2;
  const float Dx = float(FRect.Left), Dy = float(FRect.Top);
  const TFloatRect Item{Dx, Dy, float(FRect.Right), float(FRect.Bottom)};
  // The reach is half the enlargement: an amount of 10 repeats the sides whose clip edge lies
  // within 5 pixels of the item's edge.
  const TEdgeSides Sides = EdgeRepeatSides(FClipRect, Item, R);
  TRenderTargetTexture* A = FTargets->GetTarget(FScreen);
  BindTarget(FScreen, A);
  const int32_t Sw = Src->Size.cx, Sh = Src->Size.cy;
  SetFilterState(FScreen, {0, 0, Sw, Sh}, {0, 0, Sw, Sh}, {0, 0, float(Sw), float(Sh)}, {0, 0});
  SetFilterShader(FScreen, FPremulShader);
  // Texel (Dx, Dy) lands at the origin: for an item at (10, 20), texel (15, 25) goes to (5, 5).
  // The strips below take the same shift to join up with it.
  DrawFilterQuad(FScreen, Src, {0, 0, 0}, {Dx, Dy}, {1, 0, 0}, {0, 1, 0}, Item);
  DrawEdgeRepeat(FScreen, Src, FClipRect, Sides, R, {-Dx, -Dy});
  SetFilterShader(FScreen, nullptr);
  RestoreTarget(FScreen);
  const int32_t L = State.ViewRect.Left, T = State.ViewRect.Top, Aw = A->Size.cx, Ah = A->Size.cy;
  SetFilterState(FScreen, {0, 0, Aw, Ah}, {L, T, L + Aw, T + Ah}, {0, 0, float(Aw), float(Ah)},
                 {float(L), float(T)});
  DrawFilterQuad(FScreen, A, {Dx, Dy, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, WholeRect(A));
  FTargets->ReturnTarget(A);
}
