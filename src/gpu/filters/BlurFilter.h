#pragma once
// The Gaussian blur post-filter.
//
// Works on a half-resolution copy of the item with a separable 7-tap kernel
// (GAUSSBLURHOR7, GAUSSBLURVERT7) whose step doubles after each pass pair
// (GaussSchedule); the final vertical pass draws back at full size onto the
// output. Radii below one half-resolution pixel mix the source with the
// half-size copy (GAUSSMIX) instead. With edge repeat the clip edges are
// first stretched outward by the reach, so the blur does not fade there.

#include "gpu/filters/PostFilter.h"

class TBlurFilter : public Dev3DFilters2::TCommonFilter {
public:
  using TCommonFilter::TCommonFilter;

  TShader* FShaders[3] = {};  // horizontal, vertical, mix; owned
  TRenderTargetManager* FHalfTargets = nullptr;
  TScreenState FState;
  bool FRepeatEdges = false;
  bool FClipViewport = false;

  void Init() override;
  // Amount: the radius in full-resolution pixels (kept halved).
  void SetParams(double Amount, const TRect& Rect, const TFloatRect& ClipRect, bool RepeatEdges, bool ClipViewport);
  // Draws the blurred item into the render target current at the call.
  void Draw(TCustomTexture* Src, const TScreenState& State) override;

protected:
  void Dispose() override;

private:
  void GaussBlurPass(TCustomTexture* Src, TRenderTargetTexture* Dst, bool Vertical, double Step, float Mix);
  void GaussBlurMix(TCustomTexture* Full, TCustomTexture* Half, float Mix);
  void PassSchedule(TCustomTexture* Src, TRenderTargetTexture* B, TRenderTargetManager* Pool);
  void DrawWithRepeats(TCustomTexture* Src);
  void DrawNoRepeats(TCustomTexture* Src);
};
