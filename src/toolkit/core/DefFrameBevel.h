#pragma once
// The bevel ALLOCFRAMEBEVELCONTROL makes by default: it draws nothing, its
// child fills it exactly and it keeps its sides for descendants.

#include "toolkit/core/FrameBevel.h"

class TDefFrameBevel : public TFrameBevel {
public:
  using TFrameBevel::TFrameBevel;

  TBevelSides Sides = 0;

  TBevelSides GetSides() override { return Sides; }
  void SetSides(TBevelSides ASides) override { Sides = ASides; }
  TRect GetChildBounds(const TSize& Size) override { return {0, 0, Size.cx, Size.cy}; }
  void GetBevelBounds(const TSize& ChildSize, TPoint& Origin, TSize& Size) override {
    Origin = {0, 0};
    Size = ChildSize;
  }
  TRect GetClientRect() override { return {0, 0, Width, Height}; }
  void DoRefresh(TPaintRgn&) override {}
};

TFrameBevel* AllocDefFrameBevel(TDrawFrame* Frame);
