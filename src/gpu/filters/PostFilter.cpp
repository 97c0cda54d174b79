/*
 * Supplies the drawing steps the post-filters share and the base class that holds their pool and
 * parameters. A pass binds a target, sets a state that maps texels 1:1, sets shader and constants,
 * draws one quad, and then undoes the shader and the target. The screen state is not undone, so a
 * caller that needs its own must set it again. Binding and restoring work as a stack and have to
 * be paired.
 */
#include "gpu/filters/PostFilter.h"

#include <cmath>

#include "gpu/CustomTexture.h"
#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Shader.h"
#include "gpu/textures/RenderTargetPool.h"

namespace {

constexpr T3DVector PostUnitX{1, 0, 0}, PostUnitY{0, 1, 0};

// Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundEven(double X) { return int32_t(std::nearbyint(X)); }

}  // namespace

// SizeRect counts by its extent alone; its position is ignored.
void SetFilterState(T3DScreen* Screen, const TRect& SizeRect, const TRect& Viewport, const TFloatRect& Scene,
                    const TFloatPoint& Offset) {
  TScreenState S;
  S.ViewRect = Viewport;
  S.SceneRect = Scene;
  S.SceneSize = {float(SizeRect.Right - SizeRect.Left), float(SizeRect.Bottom - SizeRect.Top)};
  S.Origin = Offset;
  Screen->SetScreenState(S);
}

// Corner and size are rounded separately, so the view keeps its size wherever R is moved. A left
// edge of 10.5 with width 20.5 gives a view from 10 to 30, while rounding the right edge, 31,
// would make it 21 wide.
void SetClipState(T3DScreen* Screen, const TFloatRect& R, const TFloatPoint& P) {
  const double W = R.Right - R.Left, H = R.Bottom - R.Top;
  const int32_t L = RoundEven(R.Left + P.X), T = RoundEven(R.Top + P.Y);
  TScreenState S;
  S.ViewRect = {L, T, L + RoundEven(W), T + RoundEven(H)};
  S.SceneRect = {0, 0, float(W), float(H)};
  S.SceneSize = {float(W), float(H)};
  S.Origin = P;
  Screen->SetScreenState(S);
}

void BindTarget(T3DScreen* Screen, TCustomTexture* Target) {
  Screen->SetRenderTarget(Target ? Target->GetTexture() : nullptr, 0, 0, false);
  Screen->Clear({0, 0, 0, 0}, false);
}

void RestoreTarget(T3DScreen* Screen) { Screen->SetRenderTarget(nullptr, 0, 0, false); }

// Does nothing while the screen has no renderer; the uniform upload below behaves the same way.
void SetFilterShader(T3DScreen* Screen, TShader* Shader) {
  if (Screen->Renderer) Screen->Renderer->SetShader(Shader ? Shader->GetOperator() : nullptr);
}

void SetFilterUniform(T3DScreen* Screen, int32_t Index, float X, float Y, float Z, float W) {
  const float V[4] = {X, Y, Z, W};
  if (Screen->Renderer) Screen->Renderer->SetShaderConstantF(Index, V, 4, false);
}

void DrawFilterQuad(T3DScreen* Screen, TCustomTexture* Texture, const T3DPoint& P, const TFloatPoint& Center,
                    const T3DVector& XAxis, const T3DVector& YAxis, const TFloatRect& R) {
  TCustomTexture* const T[] = {Texture};
  const TFloatRect Rs[] = {R};
  const TFColorA White{255, 255, 255, 255};
  Screen->DrawColoredQuad(T, 1, P, Center, XAxis, YAxis, Rs, White, White, White, White);
}

TFloatRect WholeRect(TCustomTexture* Texture) { return {0, 0, float(Texture->Size.cx), float(Texture->Size.cy)}; }

// Into a target, the view takes Src's size and the quad sits at the origin. Onto the output, the
// view comes from State's corner and either Clip or SizeRect, and the quad is shifted so that the
// item inside Src lands on ItemRect.
void DrawFilterPass(T3DScreen* Screen, TShader* Shader, TCustomTexture* Src, TRenderTargetTexture* Target,
                    const TRect& SizeRect, const TFloatRect& Clip, const TFlatVector& Step, double N, double M,
                    const TScreenState& State, const TRect& ItemRect, bool ClipViewport) {
  const int32_t W = Src->Size.cx, H = Src->Size.cy;
  T3DPoint P{0, 0, 0};
  TFloatPoint Center{0, 0};
  if (Target) {
    BindTarget(Screen, Target);
    SetFilterState(Screen, {0, 0, W, H}, {0, 0, W, H}, {0, 0, float(W), float(H)}, {0, 0});
  } else {
    const int32_t L = State.ViewRect.Left, T = State.ViewRect.Top;
    const int32_t VW = SizeRect.Right - SizeRect.Left, VH = SizeRect.Bottom - SizeRect.Top;
    if (ClipViewport)
      SetClipState(Screen, Clip, {float(L), float(T)});
    else
      SetFilterState(Screen, SizeRect, {L, T, L + VW, T + VH},
                     {float(SizeRect.Left), float(SizeRect.Top), float(SizeRect.Right), float(SizeRect.Bottom)},
                     {float(L), float(T)});
    const int32_t IW = ItemRect.Right - ItemRect.Left, IH = ItemRect.Bottom - ItemRect.Top;
    P = {float(ItemRect.Left), float(ItemRect.Top), 0};
    // Src may be larger than the item, with an equal margin on both sides: 110 against 100 makes
    // texel 5 the one placed at the item's corner. An odd difference such as 7 gives 3, because a
    // half texel would blur the 1:1 copy.
    Center = {std::trunc(float(W - IW) / 2), std::trunc(float(H - IH) / 2)};
  }
  SetFilterShader(Screen, Shader);
  SetFilterUniform(Screen, 0, Step.X, Step.Y);
  SetFilterUniform(Screen, 1, float(N), float(M));
  DrawFilterQuad(Screen, Src, P, Center, PostUnitX, PostUnitY, WholeRect(Src));
  SetFilterShader(Screen, nullptr);
  if (Target) RestoreTarget(Screen);
}

// Uses the shader, target and state already set. Each strip is anchored at its own top-left texel,
// so scaling extends it right and down from At.
void DrawEdgeRepeat(T3DScreen* Screen, TCustomTexture* Src, const TFloatRect& Clip, const TEdgeSides& Sides,
                    double Reach, const TFloatPoint& E) {
  for (const TEdgeStrip& S : EdgeRepeatStrips(Clip, Sides, Reach, E))
    DrawFilterQuad(Screen, Src, {S.At.X, S.At.Y, 0}, S.Texels.TopLeft(), {S.ScaleX, 0, 0}, {0, S.ScaleY, 0},
                   S.Texels);
}

namespace Dev3DFilters2 {

TCommonFilter::TCommonFilter(T3DScreen* Screen) : FScreen(Screen) {}

// Can be called again after a size change: the pool object is kept and given the new size.
void TCommonFilter::Init() {
  TScreenState S;
  FScreen->StoreState(S);
  FScreenRect = {0, 0, S.ViewRect.Right - S.ViewRect.Left, S.ViewRect.Bottom - S.ViewRect.Top};
  if (!FTargets) FTargets = new TRenderTargetManager(true, false, true);
  FTargets->SetSize({FScreenRect.Right, FScreenRect.Bottom});
}

void TCommonFilter::SetParams(double Amount, const TRect& Rect, const TFloatRect& ClipRect) {
  FAmount = Amount;
  FRect = Rect;
  FClipRect = ClipRect;
}

// Derived filters must hand back targets they hold before calling this, since the pool is gone
// afterwards.
void TCommonFilter::Dispose() {
  TRefObject::Free(std::exchange(FTargets, nullptr));
  TRefObject::Dispose();
}

void TCommonFilter::ApplyOutputState(const TScreenState& State, bool ClipViewport) {
  const float L = float(State.ViewRect.Left), T = float(State.ViewRect.Top);
  if (ClipViewport) {
    SetClipState(FScreen, FClipRect, {L, T});
  } else {
    // FScreenRect starts at (0, 0), so its right and bottom are the width and height.
    const int32_t W = FScreenRect.Right, H = FScreenRect.Bottom;
    SetFilterState(FScreen, FScreenRect, {int32_t(L), int32_t(T), int32_t(L) + W, int32_t(T) + H},
                   {0, 0, float(W), float(H)}, {L, T});
  }
}

}  // namespace Dev3DFilters2

// Draws into whatever target is bound, so a filter has to restore the output first. The state set
// here stays in force.
void DrawFilterOutput(T3DScreen* Screen, TCustomTexture* Texture, int32_t Sw, int32_t Sh, const TScreenState& State) {
  const int32_t L = State.ViewRect.Left, T = State.ViewRect.Top;
  SetFilterState(Screen, {0, 0, Sw, Sh}, {L, T, L + Sw, T + Sh}, {0, 0, float(Sw), float(Sh)}, {float(L), float(T)});
  DrawFilterQuad(Screen, Texture, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, float(Sw), float(Sh)});
}
