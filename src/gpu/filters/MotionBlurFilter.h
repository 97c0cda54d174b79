#pragma once
// The frame-accumulating motion blur post-filter: each draw shows
// FAccum / FAmount + Src over opaque black and keeps that as the next
// draw's FAccum. The first draw (and the first after Init changes the
// size) starts from opaque black. A decay of 0 or less counts as 1.
// Nothing in the program makes this filter yet.

#include "gpu/filters/PostFilter.h"

class TMotionBlurFilter : public Dev3DFilters2::TCommonFilter {
public:
  using TCommonFilter::TCommonFilter;

  TShader* FMotionShader = nullptr;
  TRenderTargetTexture* FAccum = nullptr;  // the last combined frame, from the pool

  void Init() override;
  // SetParams (the base's): Amount is the decay (the accumulation is divided by it).
  void Draw(TCustomTexture* Src, const TScreenState& State) override;

protected:
  void Dispose() override;
};
