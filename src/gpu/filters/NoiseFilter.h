#pragma once
// The noise post-filter: the source with a grain of FAmount pixels added
// (a new pattern on every draw, seeded from the process-wide generator),
// alpha kept. A grain below 1 counts as 1. Nothing in the program makes
// this filter yet.

#include "gpu/filters/PostFilter.h"

class TNoiseFilter : public Dev3DFilters2::TCommonFilter {
public:
  using TCommonFilter::TCommonFilter;

  TShader* FNoiseShader = nullptr;

  void Init() override;
  // SetParams (the base's): Amount is the grain size in pixels.
  void Draw(TCustomTexture* Src, const TScreenState& State) override;

protected:
  void Dispose() override;
};
