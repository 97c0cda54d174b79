#pragma once
// The layout of a thumbnail item: free space around the image area and the
// caption (design pixels, scaled by the item's style scale), the caption
// font and whether a caption shows. A theme is a size-less control on a
// child frame of its item, so it measures with the item's scale.

#include <cstdint>

#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TControlStyles;

inline constexpr TRect CBASEBOUNDS{6, 8, 6, 8};

class TSlideTheme : public TFrameControl {
public:
  using TFrameControl::TFrameControl;

  int32_t BoundLeft = 0, BoundTop = 0, BoundRight = 0, BoundBottom = 0;
  TFontParams Font;
  bool ShowCaption = true;

  void SetBounds(int32_t L, int32_t T, int32_t R, int32_t B);
  void SetFont(const TFontParams& F) { Font = F; }
  const TFontParams& GetFont() const { return Font; }
  TFontParams GetControlFont() override { return Font; }
  int32_t HitTest(int32_t, int32_t) override { return 0; }
  void DoRefresh(TPaintRgn&) override {}

  double StyleScale();
  int32_t LineHeight();
  TSize GetCaptionSize(const TSize& ItemSize);
  TRect GetCaptionRect(const TSize& ItemSize);
  TRect GetImageRect(const TSize& ItemSize);
  TSize GetItemSizeByImageSize(const TSize& ImageSize);
};

using TAllocSlideTheme = TSlideTheme* (*)(TControlStyles* AStyles, TDrawFrame* AFrame);
// The default theme: the styles' text font and CBASEBOUNDS.
TSlideTheme* AllocDefSlideTheme(TControlStyles* AStyles, TDrawFrame* AFrame);
extern TAllocSlideTheme DEFALLOCSLIDETHEME;
