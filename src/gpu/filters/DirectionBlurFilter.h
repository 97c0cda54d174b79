#pragma once
// The direction, rectangle and bokeh blur post-filter.
//
// Works at full resolution on a copy of the item centred in a pooled target
// and builds every shape from one-sided box passes along chosen directions:
// two opposite passes make a line (the rectangle type), three passes 120
// degrees apart a hexagon (bokeh and the fixed types). Long passes are split
// into levels of at most MAX_SAMPLE samples whose steps multiply; the
// optimized bokeh keeps a running average and maximum in two targets at once
// and mixes them by the highlight weight.

#include "gpu/filters/PostFilter.h"

enum TDirectionBlurType : uint8_t { tdt_Rectangle, tdt_Bokeh, tdt_BokehOptimized, tdt_Fixed, tdt_FixedOptim };

class TDirectionBlurFilter : public Dev3DFilters2::TCommonFilter {
public:
  using TCommonFilter::TCommonFilter;

  TScreenState FState;
  TShader* FBoxBlur = nullptr;
  TShader* FBoxBlurMax = nullptr;  // made and released, never drawn with
  TShader* FGaussMix = nullptr;
  TShader* FBlurVert = nullptr;
  TShader* FBlurHor = nullptr;
  TShader* FBlurMix = nullptr;  // made and released, never drawn with
  TShader* FBoxUnited = nullptr;
  TShader* FBokeh2Out = nullptr;
  TShader* FBokeh2In2Out = nullptr;
  TDirectionBlurType FBlurType = tdt_Rectangle;
  double FBokehCoeff = 0;
  double FBokehAngle = 0;
  bool FRepeatEdges = false;
  bool FClipViewport = false;

  void Init() override;
  // Amount: the radius in full-resolution pixels (halved, and halved again
  // for the bokeh types).
  void SetParams(double Amount, const TRect& Rect, TDirectionBlurType BlurType, bool RepeatEdges,
                 const TFloatRect& ClipRect, double BokehCoeff, double BokehAngle, bool ClipViewport);
  void Draw(TCustomTexture* Src, const TScreenState& State) override;

protected:
  void Dispose() override;

private:
  void DrawBlur(TRenderTargetTexture* A, TCustomTexture* Src);
  void SimpleBlurBlock(TCustomTexture* Src, TRenderTargetTexture* Dst, bool Horizontal);
  void BoxPasses(double Angle, TRenderTargetTexture*& Src, TRenderTargetTexture*& Dst);
  void BokehPass(double Angle, TRenderTargetTexture* Src, TRenderTargetTexture* Dst);
  void BokehPassOptimized(double Angle, TRenderTargetTexture* Src, TRenderTargetTexture* Dst);
  // The final draws return the centred item to its place.
  void FinalPlacement(TCustomTexture* Work, T3DPoint& P, TFloatPoint& Center) const;
};
