/*
 * Blurs an item along straight directions and draws it back in its original place. Draw copies the
 * item, centred, into pooled target A, stretching its clip edges if asked, and hands A to
 * DrawBlur, which picks a chain of passes by FBlurType, alternates between A and a second target
 * T, and ends on the output described by FState. SetParams must come before Draw. FAmount is on a
 * smaller scale for the bokeh types, and their passes make up for it with doubled steps.
 */
#include "gpu/filters/DirectionBlurFilter.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "base/ByteString.h"
#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"
#include "gpu/Shader.h"
#include "gpu/Texture3D.h"
#include "gpu/textures/RenderTargetPool.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr T3DVector DirUnitX{1, 0, 0}, DirUnitY{0, 1, 0};

// Fills S only while it is null, so a repeated Init neither replaces nor leaks a shader.
TShader* MakeShader(T3DScreen* Screen, TShader*& S, const char* Name, TSrcBlendFactor Blend, int32_t Param) {
  if (!S) S = new TShader(Screen, Data2ByteString(Name), Blend, Param);
  return S;
}

}  // namespace

void TDirectionBlurFilter::Init() {
  TCommonFilter::Init();
  MakeShader(FScreen, FBoxBlur, "BOXBLUR", bf_One, 2);
  MakeShader(FScreen, FBoxBlurMax, "BOXBLURMAX", bf_One, 2);
  MakeShader(FScreen, FGaussMix, "GAUSSMIX", bf_One, 1);
  MakeShader(FScreen, FBlurVert, "SIMPLEBLURVERT", bf_Bokeh, 1);
  MakeShader(FScreen, FBlurHor, "SIMPLEBLURHOR", bf_One, 1);
  MakeShader(FScreen, FBlurMix, "SIMPLEBLURMIX", bf_One, 1);
  MakeShader(FScreen, FBoxUnited, "BOXUNITED", bf_One, 2);
  MakeShader(FScreen, FBokeh2Out, "BOKEH2OUT", bf_One, 2);
  MakeShader(FScreen, FBokeh2In2Out, "BOKEH2IN2OUT", bf_One, 2);
}

void TDirectionBlurFilter::Dispose() {
  // Each field is emptied before its shader is released, so Init can build it again later.
  for (TShader** S : {&FBoxBlur, &FBoxBlurMax, &FGaussMix, &FBlurVert, &FBlurHor, &FBlurMix, &FBoxUnited,
                      &FBokeh2Out, &FBokeh2In2Out})
    TRefObject::Free(std::exchange(*S, nullptr));
  TCommonFilter::Dispose();
}

void TDirectionBlurFilter::SetParams(double Amount, const TRect& Rect, TDirectionBlurType BlurType, bool RepeatEdges,
                                     const TFloatRect& ClipRect, double BokehCoeff, double BokehAngle,
                                     bool ClipViewport) {
  FAmount = Amount * 0.5;
  // A radius of 40 is kept as 20, but as 10 for bokeh. The bokeh passes double their direction
  // vector, so ten steps of two texels still span 20.
  if (BlurType == tdt_Bokeh || BlurType == tdt_BokehOptimized) FAmount *= 0.5;
  FRect = Rect;
  FBlurType = BlurType;
  FRepeatEdges = RepeatEdges;
  FClipRect = ClipRect;
  FBokehCoeff = BokehCoeff;
  FBokehAngle = BokehAngle;
  FClipViewport = ClipViewport;
}

void TDirectionBlurFilter::Draw(TCustomTexture* Src, const TScreenState& State) {
  FState = State;
  const double R = FAmount;
  const TFloatRect Item{float(FRect.Left), float(FRect.Top), float(FRect.Right), float(FRect.Bottom)};
  // With no side set, the DrawEdgeRepeat call below has no edge to stretch.
  const TEdgeSides Sides = FRepeatEdges ? EdgeRepeatSides(FClipRect, Item, R) : TEdgeSides{};
  TRenderTargetTexture* A = FTargets->GetTarget(FScreen);
  BindTarget(FScreen, A);
  const int32_t Sw = Src->Size.cx, Sh = Src->Size.cy;
  SetFilterState(FScreen, {0, 0, Sw, Sh}, {0, 0, Sw, Sh}, {0, 0, float(Sw), float(Sh)}, {0, 0});
  const int32_t Dw = FRect.Right - FRect.Left, Dh = FRect.Bottom - FRect.Top;
  // Centring leaves room for the blur around the item. In a target 1920 wide, an item from 100 to
  // 500 gets Ox = 760, and the edge strips below are shifted by 760 - 100 = 660.
  const float Ox = std::trunc(float(A->Size.cx - Dw) / 2), Oy = std::trunc(float(A->Size.cy - Dh) / 2);
  // For a bokeh radius above 1 this copy doubles as the vertical half of a small pre-blur, and
  // DrawBlur adds the horizontal half. At 1 or below the copy stays plain, because DrawBlur then
  // runs both halves itself; the two conditions must stay in step.
  const bool Vert = R > 1 && (FBlurType == tdt_Bokeh || FBlurType == tdt_BokehOptimized);
  if (Vert) {
    SetFilterShader(FScreen, FBlurVert);
    SetFilterUniform(FScreen, 0, 1.0f / float(Sw), 1.0f / float(Sh));
  }
  DrawFilterQuad(FScreen, Src, {Ox, Oy, 0}, {float(FRect.Left), float(FRect.Top)}, DirUnitX, DirUnitY, Item);
  // Drawn while the vertical shader is still set, so the strips are filtered like the item they
  // extend.
  DrawEdgeRepeat(FScreen, Src, FClipRect, Sides, R, {Ox - float(FRect.Left), Oy - float(FRect.Top)});
  if (Vert) SetFilterShader(FScreen, nullptr);
  RestoreTarget(FScreen);
  // DrawBlur takes over A and returns it to the pool.
  DrawBlur(A, Src);
}

// Undoes the centring of Draw: the texel Center of Work lands on P, the item's own corner. The
// truncation must match Ox and Oy there, so Work needs the size of the target Draw filled; 1921 -
// 400 halves to 760.5 and both sides use 760.
void TDirectionBlurFilter::FinalPlacement(TCustomTexture* Work, T3DPoint& P, TFloatPoint& Center) const {
  const int32_t Dw = FRect.Right - FRect.Left, Dh = FRect.Bottom - FRect.Top;
  P = {float(FRect.Left), float(FRect.Top), 0};
  Center = {std::trunc(float(Work->Size.cx - Dw) / 2), std::trunc(float(Work->Size.cy - Dh) / 2)};
}

void TDirectionBlurFilter::SimpleBlurBlock(TCustomTexture* Src, TRenderTargetTexture* Dst, bool Horizontal) {
  const int32_t Sw = Src->Size.cx, Sh = Src->Size.cy;
  float Ux = 1.0f / float(Sw), Uy = 1.0f / float(Sh);
  // Below a radius of 1 the sample distance shrinks with it, so the blur fades in smoothly: 0.4 on
  // a Src 1000 wide gives Ux = 0.0004.
  if (FAmount < 1) {
    Ux *= float(FAmount);
    Uy *= float(FAmount);
  }
  BindTarget(FScreen, Dst);
  SetFilterState(FScreen, {0, 0, Sw, Sh}, {0, 0, Sw, Sh}, {0, 0, float(Sw), float(Sh)}, {0, 0});
  SetFilterShader(FScreen, Horizontal ? FBlurHor : FBlurVert);
  SetFilterUniform(FScreen, 0, Ux, Uy);
  DrawFilterQuad(FScreen, Src, {0, 0, 0}, {0, 0}, DirUnitX, DirUnitY, WholeRect(Src));
  SetFilterShader(FScreen, nullptr);
  RestoreTarget(FScreen);
}

void TDirectionBlurFilter::DrawBlur(TRenderTargetTexture* A, TCustomTexture*) {
  TRenderTargetTexture* T = FTargets->GetTarget(FScreen);
  const double R = FAmount;
  const float Aw = float(A->Size.cx), Ah = float(A->Size.cy);
  T3DPoint P;
  TFloatPoint Center;
  FinalPlacement(A, P, Center);
  // N samples lie F texels apart along Angle; dividing by A's size turns F into texture
  // coordinates. A null To sends the pass to the output.
  auto Pass = [&](double N, double Angle, double F, TRenderTargetTexture* From, TRenderTargetTexture* To) {
    DrawFilterPass(FScreen, FBoxBlur, From, To, FScreenRect, FClipRect, DirVector(F / Aw, F / Ah, Angle), N, N,
                   FState, FRect, FClipViewport);
  };
  switch (FBlurType) {
    case tdt_Bokeh:
    case tdt_BokehOptimized:
      if (R <= 1) {
        // For so small a radius these two passes are the whole blur, and the second goes straight
        // to the output.
        SimpleBlurBlock(A, T, false);
        ApplyOutputState(FState, FClipViewport);
        SetFilterShader(FScreen, FBlurHor);
        SetFilterUniform(FScreen, 0, float(R) / Aw, float(R) / Ah, float(R));
        DrawFilterQuad(FScreen, T, P, Center, DirUnitX, DirUnitY, WholeRect(T));
        SetFilterShader(FScreen, nullptr);
      } else {
        SimpleBlurBlock(A, T, true);
        // Splitting into levels pays only when one pass cannot hold the samples. The test also
        // guarantees BokehPassOptimized a radius that yields at least one level.
        const bool Opt = FBlurType == tdt_BokehOptimized && R > MAX_SAMPLE;
        // With FBokehAngle 0 these are 90, -30 and -150 degrees.
        const double A1 = FBokehAngle + Pi / 2, A2 = FBokehAngle - Pi / 6, A3 = FBokehAngle - 5 * Pi / 6;
        auto Bokeh = [&](double Angle, TRenderTargetTexture* From, TRenderTargetTexture* To) {
          Opt ? BokehPassOptimized(Angle, From, To) : BokehPass(Angle, From, To);
        };
        // The order matters: each pass reads what the one before wrote, and the optimized variant
        // may also overwrite its source, so no input can be read twice.
        Bokeh(A1, T, A);
        Bokeh(A2, A, T);
        Bokeh(A3, T, nullptr);
      }
      break;
    case tdt_Rectangle:
      if (R <= MAX_SAMPLE) {
        // Radii under one texel shorten the step instead of vanishing: R = 0.4 samples 0.4 texels
        // away.
        const double S = std::min(R, 1.0);
        DrawFilterPass(FScreen, FBoxBlur, A, T, FScreenRect, FClipRect, DirVector(S / Aw, S / Ah, FBokehAngle), R, R,
                       FState, FRect, FClipViewport);
        DrawFilterPass(FScreen, FBoxBlur, T, nullptr, FScreenRect, FClipRect,
                       DirVector(S / Aw, S / Ah, FBokehAngle + Pi), R, R, FState, FRect, FClipViewport);
      } else {
        // BoxPasses may exchange the caller's pointers, but on return its third argument names the
        // result: T after the first call, A after the second.
        BoxPasses(FBokehAngle, A, T);
        BoxPasses(FBokehAngle + Pi, T, A);
        ApplyOutputState(FState, FClipViewport);
        DrawFilterQuad(FScreen, A, P, Center, DirUnitX, DirUnitY, WholeRect(A));
      }
      break;
    case tdt_FixedOptim: {
      // Two passes of five samples stand in for one of 25: for R = 50 the steps are 2 and 10
      // texels, and together they reach 25 positions 2 texels apart. The angles are constant, so
      // FBokehAngle plays no part.
      const std::pair<double, double> Steps[6] = {{R / 25, Pi / 2},      {R / 5, Pi / 2},
                                                   {R / 25, -Pi / 6},     {R / 5, -Pi / 6},
                                                   {R / 25, -5 * Pi / 6}, {R / 5, -5 * Pi / 6}};
      for (int I = 0; I < 6; ++I) {
        // Even passes read A and odd ones T, so the sixth reads T and draws to the output.
        TRenderTargetTexture* From = I % 2 ? T : A;
        TRenderTargetTexture* To = I == 5 ? nullptr : (I % 2 ? A : T);
        Pass(5, Steps[I].second, Steps[I].first, From, To);
      }
      break;
    }
    case tdt_Fixed:
      // The same three directions in single passes: for R = 45, 15 samples 3 texels apart.
      Pass(15, Pi / 2, R / 15, A, T);
      Pass(15, -Pi / 6, R / 15, T, A);
      Pass(15, -5 * Pi / 6, R / 15, A, nullptr);
      break;
  }
  FTargets->ReturnTarget(T);
  FTargets->ReturnTarget(A);
}

// Runs a one-sided box blur level by level, swapping the two targets after each. Both contents are
// overwritten once there are two levels.
void TDirectionBlurFilter::BoxPasses(double Angle, TRenderTargetTexture*& Src, TRenderTargetTexture*& Dst) {
  for (const TBoxLevel& L : BoxPassLevels(FAmount)) {
    const float W = float(Src->Size.cx), H = float(Src->Size.cy);
    DrawFilterPass(FScreen, FBoxBlur, Src, Dst, FScreenRect, FClipRect, DirVector(L.Step / (W - 1), L.Step / (H - 1), Angle),
                   L.N, L.M, FState, FRect, FClipViewport);
    std::swap(Src, Dst);
  }
  // Dst holds the last result.
  std::swap(Src, Dst);
}

// One side of the hexagon in a single pass, with FAmount and the highlight weight handed to the
// shader. A null Dst draws the item to its final place instead of keeping it centred.
void TDirectionBlurFilter::BokehPass(double Angle, TRenderTargetTexture* Src, TRenderTargetTexture* Dst) {
  const float W = float(Src->Size.cx), H = float(Src->Size.cy);
  const TFlatVector V = DirVector(1 / (W - 1), 1 / (H - 1), Angle);
  T3DPoint P{0, 0, 0};
  TFloatPoint Center{0, 0};
  if (!Dst) {
    ApplyOutputState(FState, FClipViewport);
    FinalPlacement(Src, P, Center);
  } else {
    BindTarget(FScreen, Dst);
    SetFilterState(FScreen, {0, 0, Src->Size.cx, Src->Size.cy}, {0, 0, Src->Size.cx, Src->Size.cy}, WholeRect(Src),
                   {0, 0});
  }
  SetFilterShader(FScreen, FBoxUnited);
  // Doubled to make up for the second halving of the radius in SetParams.
  SetFilterUniform(FScreen, 0, 2 * V.X, 2 * V.Y);
  SetFilterUniform(FScreen, 1, float(FAmount), float(FBokehCoeff));
  DrawFilterQuad(FScreen, Src, P, Center, DirUnitX, DirUnitY, WholeRect(Src));
  SetFilterShader(FScreen, nullptr);
  if (Dst) RestoreTarget(FScreen);
}

// Does the work of BokehPass for long radii. Every level writes an average and a maximum together,
// and a last draw mixes them by FBokehCoeff. Needs at least one level, since MaxIn holds nothing
// before the first.
void TDirectionBlurFilter::BokehPassOptimized(double Angle, TRenderTargetTexture* Src, TRenderTargetTexture* Dst) {
  TRenderTargetTexture* T1 = FTargets->GetTarget(FScreen);
  TRenderTargetTexture* T2 = FTargets->GetTarget(FScreen);
  TRenderTargetTexture* T3 = FTargets->GetTarget(FScreen);
  // Src joins the rotation: after the first swap it becomes AvgOut, so a second level overwrites
  // it and the caller must not read it again.
  TRenderTargetTexture *AvgIn = Src, *MaxIn = T1, *AvgOut = T2, *MaxOut = T3;
  const int32_t Ww = Src->Size.cx, Wh = Src->Size.cy;
  bool First = true;
  for (const TBoxLevel& L : BokehPassLevels(FAmount)) {
    T3DSurface* const Outs[2] = {AvgOut->GetTexture()->GetSurface(0), MaxOut->GetTexture()->GetSurface(0)};
    FScreen->SetRenderTargets(Outs, 2);
    FScreen->Clear({0, 0, 0, 0}, false);
    SetFilterState(FScreen, {0, 0, Ww, Wh}, {0, 0, Ww, Wh}, {0, 0, float(Ww), float(Wh)}, {0, 0});
    // The first level has only the one picture to read; later ones need both the average and the
    // maximum of the level before.
    SetFilterShader(FScreen, First ? FBokeh2Out : FBokeh2In2Out);
    const TFlatVector V = DirVector(L.Step / (float(AvgIn->Size.cx) - 1), L.Step / (float(AvgIn->Size.cy) - 1), Angle);
    SetFilterUniform(FScreen, 0, 2 * V.X, 2 * V.Y);
    SetFilterUniform(FScreen, 1, float(L.N), float(L.M));
    const TFloatRect Whole{0, 0, float(Ww), float(Wh)};
    if (First) {
      DrawFilterQuad(FScreen, AvgIn, {0, 0, 0}, {0, 0}, DirUnitX, DirUnitY, WholeRect(AvgIn));
    } else {
      TCustomTexture* const Tx[] = {AvgIn, MaxIn};
      const TFloatRect Rs[] = {Whole, Whole};
      const TFColorA White{255, 255, 255, 255};
      FScreen->DrawColoredQuad(Tx, 2, {0, 0, 0}, {0, 0}, DirUnitX, DirUnitY, Rs, White, White, White, White);
    }
    SetFilterShader(FScreen, nullptr);
    RestoreTarget(FScreen);
    // After the swap the In pair names the newest results, which is what the closing mix reads
    // whatever the number of levels.
    std::swap(AvgIn, AvgOut);
    std::swap(MaxIn, MaxOut);
    First = false;
  }
  T3DPoint P{0, 0, 0};
  TFloatPoint Center{0, 0};
  if (!Dst) {
    ApplyOutputState(FState, FClipViewport);
    FinalPlacement(MaxIn, P, Center);
  } else {
    BindTarget(FScreen, Dst);
    SetFilterState(FScreen, {0, 0, Ww, Wh}, {0, 0, Ww, Wh}, {0, 0, float(Ww), float(Wh)}, {0, 0});
  }
  SetFilterShader(FScreen, FGaussMix);
  SetFilterUniform(FScreen, 0, float(FBokehCoeff));
  TCustomTexture* const Tx[] = {AvgIn, MaxIn};
  const TFloatRect M = WholeRect(MaxIn);
  const TFloatRect Rs[] = {M, M};
  const TFColorA White{255, 255, 255, 255};
  FScreen->DrawColoredQuad(Tx, 2, P, Center, DirUnitX, DirUnitY, Rs, White, White, White, White);
  SetFilterShader(FScreen, nullptr);
  if (Dst) RestoreTarget(FScreen);
  // The swaps moved only the working names, so T1 to T3 still name the borrowed targets and Src
  // stays with the caller.
  for (TRenderTargetTexture* T : {T1, T2, T3}) FTargets->ReturnTarget(T);
}
