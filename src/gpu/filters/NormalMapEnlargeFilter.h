#pragma once
// The normal-map enlarge post-filter of enlarged view ports: copies the item
// into a pooled target (through BASEPREM1, replacing the target), extends
// its visible part at each clip edge by stretched copies of the outermost two
// pixels reaching half the enlargement factor, and draws the result back at
// the item's place. No blur is involved.

#include "gpu/filters/PostFilter.h"

class TNormalMapEnlargeFilter : public Dev3DFilters2::TCommonFilter {
public:
  using TCommonFilter::TCommonFilter;

  TShader* FPremulShader = nullptr;

  void Init() override;
  // SetParams (the base's): Amount is the enlargement factor.
  // Leaves the screen state it last set.
  void Draw(TCustomTexture* Src, const TScreenState& State) override;

protected:
  void Dispose() override;
};
