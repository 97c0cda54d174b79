/*
 * Blurs one item on the GPU and draws the result into the current target. SetParams must come
 * before Draw, since both paths read the stored rectangle and the halved radius. Draw first makes
 * a half-size copy in a pooled target B, centred by DrawNoRepeats or padded by the radius in
 * DrawWithRepeats; PassSchedule then bounces B through a second target and lets the last vertical
 * pass land on the output. The code that places the item in B and the code that reads it back
 * derive its position separately from FRepeatEdges, FRect and FAmount, so they must change
 * together.
 */
#include "gpu/filters/BlurFilter.h"

#include <algorithm>
#include <cmath>

#include "base/ByteString.h"
#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"
#include "gpu/Shader.h"
#include "gpu/textures/RenderTargetPool.h"

namespace {

constexpr T3DVector UnitX{1, 0, 0}, UnitY{0, 1, 0};

}  // namespace

// Can run again: the pool and shaders are made only while null, but SetSize follows FScreenRect
// every time. The integer halving drops an odd pixel, so 1081 rows give 540.
void TBlurFilter::Init() {
  TCommonFilter::Init();
  if (!FHalfTargets) FHalfTargets = new TRenderTargetManager(true, false, true);
  FHalfTargets->SetSize({FScreenRect.Right / 2, FScreenRect.Bottom / 2});
  const char* Names[3] = {"GAUSSBLURHOR7", "GAUSSBLURVERT7", "GAUSSMIX"};
  // The last argument matches the uniform slots the draws fill: weights and texel step for the
  // blurs, the factor alone for the mix.
  for (int I = 0; I < 3; ++I)
    if (!FShaders[I]) FShaders[I] = new TShader(FScreen, Data2ByteString(Names[I]), bf_One, I < 2 ? 2 : 1);
}

void TBlurFilter::Dispose() {
  // The exchange empties the field before the release, so no stale pointer remains and a later
  // Init builds a new object.
  for (TShader*& S : FShaders) TRefObject::Free(std::exchange(S, nullptr));
  TRefObject::Free(std::exchange(FHalfTargets, nullptr));
  TCommonFilter::Dispose();
}

void TBlurFilter::SetParams(double Amount, const TRect& Rect, const TFloatRect& ClipRect, bool RepeatEdges,
                            bool ClipViewport) {
  // Radii are counted in texels of the half-size copy from here on: 40 is kept as 20.
  FAmount = Amount * 0.5;
  FRect = Rect;
  FClipRect = ClipRect;
  FRepeatEdges = RepeatEdges;
  FClipViewport = ClipViewport;
}

void TBlurFilter::Draw(TCustomTexture* Src, const TScreenState& State) {
  FState = State;
  if (FRepeatEdges)
    DrawWithRepeats(Src);
  else
    DrawNoRepeats(Src);
}

// Runs one direction of the kernel. With a Dst it filters all of Src at 1:1 for the next pass; a
// null Dst marks the last pass, which doubles the size and draws to the output.
void TBlurFilter::GaussBlurPass(TCustomTexture* Src, TRenderTargetTexture* Dst, bool Vertical, double Step,
                                float Mix) {
  if (Dst) {
    BindTarget(FScreen, Dst);
    SetFilterState(FScreen, FScreenRect, FScreenRect, {0, 0, float(FScreenRect.Right), float(FScreenRect.Bottom)},
                   {0, 0});
  } else {
    ApplyOutputState(FState, FClipViewport);
  }
  SetFilterShader(FScreen, FShaders[Vertical ? 1 : 0]);
  // The tap distance in texture coordinates: a Step of 2 on a 512 texel wide texture is 2 / 512 =
  // 0.0039.
  const double Pixel = Step / double(Vertical ? Src->TexHeight : Src->TexWidth);
  const auto Wt = GaussWeights(Mix);
  SetFilterUniform(FScreen, 0, Wt[0], Wt[1], Wt[2], Wt[3]);
  SetFilterUniform(FScreen, 1, float(Pixel));
  const int32_t W = Src->Size.cx, H = Src->Size.cy;
  if (Dst) {
    DrawFilterQuad(FScreen, Src, {0, 0, 0}, {0, 0}, UnitX, UnitY, WholeRect(Src));
  } else {
    const float HW = float(FRect.Right - FRect.Left) / 2, HH = float(FRect.Bottom - FRect.Top) / 2;
    // The texel of Src that lands on FRect's corner; it must equal the spot where the item was
    // placed. Without repeats, a Src 960 wide and an FRect 200 wide give HW = 100 and C.X = 430.
    const TFloatPoint C = FRepeatEdges ? TFloatPoint{float(FAmount), float(FAmount)}
                                       : TFloatPoint{std::trunc((float(W) - HW) / 2), std::trunc((float(H) - HH) / 2)};
    // Room for the spread of all passes so far, not just this one: three taps a side at steps 1, 2
    // and 4 add up to 3 + 6 + 12 = 21 texels, within the 28 allowed here.
    const float Fringe = float(7 * Step);
    const TFloatRect R{std::max(0.0f, C.X - Fringe), std::max(0.0f, C.Y - Fringe),
                       std::min(float(W), C.X + HW + Fringe), std::min(float(H), C.Y + HH + Fringe)};
    DrawFilterQuad(FScreen, Src, {float(FRect.Left), float(FRect.Top), 0}, C, {2, 0, 0}, {0, 2, 0}, R);
  }
  SetFilterShader(FScreen, nullptr);
  if (Dst) RestoreTarget(FScreen);
}

// Blends in one draw with both textures bound. The two rectangles cover the same item, at full
// size in Full and half size in Half, so matching corners meet; Q follows the placing rule of C in
// GaussBlurPass.
void TBlurFilter::GaussBlurMix(TCustomTexture* Full, TCustomTexture* Half, float Mix) {
  SetFilterShader(FScreen, FShaders[2]);
  SetFilterUniform(FScreen, 0, Mix);
  const float HW = float(FRect.Right - FRect.Left) / 2, HH = float(FRect.Bottom - FRect.Top) / 2;
  const TFloatPoint Q = FRepeatEdges ? TFloatPoint{float(FAmount), float(FAmount)}
                                     : TFloatPoint{std::trunc((float(Half->Size.cx) - HW) / 2),
                                                   std::trunc((float(Half->Size.cy) - HH) / 2)};
  TCustomTexture* const T[] = {Full, Half};
  const TFloatRect Rs[] = {{float(FRect.Left), float(FRect.Top), float(FRect.Right), float(FRect.Bottom)},
                           {Q.X, Q.Y, Q.X + HW, Q.Y + HH}};
  const TFColorA White{255, 255, 255, 255};
  FScreen->DrawColoredQuad(T, 2, {0, 0, 0}, {0, 0}, UnitX, UnitY, Rs, White, White, White, White);
  SetFilterShader(FScreen, nullptr);
}

// Overwrites B when it blurs. For FAmount 20, log2(20 / 7) is about 1.51, so two full pairs run at
// steps 1 and 2, then a closing pair at step 4 with a LastMix of 0.51.
void TBlurFilter::PassSchedule(TCustomTexture* Src, TRenderTargetTexture* B, TRenderTargetManager* Pool) {
  const TGaussSchedule S = GaussSchedule(FAmount);
  if (S.MixOnly) {
    // The mix does not go through ApplyOutputState: the view keeps the full screen size and only
    // moves to ViewRect's corner, so FClipViewport has no effect on this path.
    const int32_t L = FState.ViewRect.Left, T = FState.ViewRect.Top;
    SetFilterState(FScreen, FScreenRect, {L, T, L + FScreenRect.Right, T + FScreenRect.Bottom},
                   {0, 0, float(FScreenRect.Right), float(FScreenRect.Bottom)}, {float(L), float(T)});
    GaussBlurMix(Src, B, float(S.MixFactor));
    return;
  }
  TRenderTargetTexture* T = Pool->GetTarget(FScreen);
  double Step = 1;
  for (int32_t I = 0; I < S.Doublings; ++I) {
    GaussBlurPass(B, T, false, Step, 1);
    GaussBlurPass(T, B, true, Step, 1);
    Step *= 2;
  }
  // Both closing passes take the same LastMix, which keeps the blur equally strong across and
  // down.
  GaussBlurPass(B, T, false, Step, float(S.LastMix));
  GaussBlurPass(T, nullptr, true, Step, float(S.LastMix));
  Pool->ReturnTarget(T);
}

void TBlurFilter::DrawNoRepeats(TCustomTexture* Src) {
  TRenderTargetTexture* B = FHalfTargets->GetTarget(FScreen);
  BindTarget(FScreen, B);
  SetFilterState(FScreen, FScreenRect, FScreenRect, {0, 0, float(FScreenRect.Right), float(FScreenRect.Bottom)},
                 {0, 0});
  const float HW = float(FRect.Right - FRect.Left) / 2, HH = float(FRect.Bottom - FRect.Top) / 2;
  // Centred so that the blur can spread to all sides; trunc keeps the corner on a whole texel, and
  // GaussBlurPass and GaussBlurMix repeat this formula to find it.
  DrawFilterQuad(FScreen, Src, {std::trunc((float(B->Size.cx) - HW) / 2), std::trunc((float(B->Size.cy) - HH) / 2), 0},
                 {float(FRect.Left), float(FRect.Top)}, {0.5f, 0, 0}, {0, 0.5f, 0},
                 {float(FRect.Left), float(FRect.Top), float(FRect.Right), float(FRect.Bottom)});
  RestoreTarget(FScreen);
  PassSchedule(Src, B, FHalfTargets);
  FHalfTargets->ReturnTarget(B);
}

void TBlurFilter::DrawWithRepeats(TCustomTexture* Src) {
  const float Ix = float(FRect.Left) / 2, Iy = float(FRect.Top) / 2;
  const float HW = float(FRect.Right - FRect.Left) / 2, HH = float(FRect.Bottom - FRect.Top) / 2;
  const float Cx = FClipRect.Left / 2, Cy = FClipRect.Top / 2;
  const float Cw = (FClipRect.Right - FClipRect.Left) / 2, Ch = (FClipRect.Bottom - FClipRect.Top) / 2;
  const double R = FAmount;
  const TFloatRect C{Cx, Cy, Cx + Cw, Cy + Ch}, I{Ix, Iy, Ix + HW, Iy + HH};
  // Clip, item and radius are all in half-size units here, so they can be compared directly.
  const TEdgeSides Sides = EdgeRepeatSides(C, I, R);

  TRenderTargetTexture* A = FTargets->GetTarget(FScreen);
  TRenderTargetTexture* B = FTargets->GetTarget(FScreen);
  const TFloatRect Screen{0, 0, float(FScreenRect.Right), float(FScreenRect.Bottom)};
  // The whole source at half size in B's corner.
  BindTarget(FScreen, B);
  SetFilterState(FScreen, FScreenRect, FScreenRect, Screen, {0, 0});
  DrawFilterQuad(FScreen, Src, {0, 0, 0}, {0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, WholeRect(Src));
  RestoreTarget(FScreen);

  // The half-size item at (r, r) in A with its edges repeated.
  const float W2 = std::ceil(Cw) + 2 * std::ceil(float(R)), H2 = std::ceil(Ch) + 2 * std::ceil(float(R));
  BindTarget(FScreen, A);
  const float Aw = float(A->Size.cx), Ah = float(A->Size.cy);
  TScreenState St;
  St.ViewRect = {0, 0, A->Size.cx, A->Size.cy};
  St.SceneRect = {(Aw - W2) / 2, (Ah - H2) / 2, (Aw - W2) / 2 + W2, (Ah - H2) / 2 + H2};
  St.SceneSize = {W2, H2};
  FScreen->SetScreenState(St);
  DrawFilterQuad(FScreen, B, {float(R), float(R), 0}, {Ix, Iy}, {1, 0, 0}, {0, 1, 0}, I);
  // The offset carries B's coordinates over to A's: the item corner (Ix, Iy) goes to (R, R), and
  // the stretched strips move with it.
  DrawEdgeRepeat(FScreen, B, C, Sides, R, {float(R) - Ix, float(R) - Iy});
  RestoreTarget(FScreen);

  // Back into B: the padded item with its corner at (r, r).
  BindTarget(FScreen, B);
  // The plain copy in B is spent once A is drawn, so B can take the result. The detour through A
  // is needed because a target cannot be read while it is being drawn into.
  const float W = float(FScreenRect.Right), H = float(FScreenRect.Bottom);
  St.ViewRect = FScreenRect;
  St.SceneRect = {(W - W2) / 2, (H - H2) / 2, (W - W2) / 2 + W2, (H - H2) / 2 + H2};
  St.SceneSize = {W2, H2};
  FScreen->SetScreenState(St);
  DrawFilterQuad(FScreen, A, {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, WholeRect(A));
  RestoreTarget(FScreen);

  PassSchedule(Src, B, FTargets);
  FTargets->ReturnTarget(B);
  FTargets->ReturnTarget(A);
}
