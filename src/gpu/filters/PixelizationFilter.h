#pragma once
// The block pixelization post-filter: two one-sided box passes (right, then
// down) leave in every pixel the average of the FAmount x FAmount block
// whose top-left corner it is, and the output pass shows, for each pixel,
// that average at the top-left corner of its block on the grid. A block
// size below 1 counts as 1. Nothing in the program makes this filter yet.

#include "gpu/filters/PostFilter.h"

class TPixelizationFilter : public Dev3DFilters2::TCommonFilter {
public:
  using TCommonFilter::TCommonFilter;

  TShader* FBoxBlur = nullptr;
  TShader* FPixelShader = nullptr;

  void Init() override;
  // SetParams (the base's): Amount is the block size in pixels.
  void Draw(TCustomTexture* Src, const TScreenState& State) override;

protected:
  void Dispose() override;
};
