/*
 * Works out the layout of a thumbnail item in both directions: image and caption areas from the
 * item size, and the item size from the image size. From top to bottom an item holds the top
 * margin, the image, a gap of 8, one caption line and the bottom margin. Margins are kept unscaled
 * and scaled on each call, so a new style scale needs no update here.
 */
#include "toolkit/lists/SlideTheme.h"

#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"

TAllocSlideTheme DEFALLOCSLIDETHEME = AllocDefSlideTheme;

TSlideTheme* AllocDefSlideTheme(TControlStyles* AStyles, TDrawFrame* AFrame) {
  auto* T = new TSlideTheme(AFrame);
  if (AStyles) T->SetFont(AStyles->TxtFont);
  // The rectangle serves as four margins, not as an area.
  T->SetBounds(CBASEBOUNDS.Left, CBASEBOUNDS.Top, CBASEBOUNDS.Right, CBASEBOUNDS.Bottom);
  return T;
}

void TSlideTheme::SetBounds(int32_t L, int32_t T, int32_t R, int32_t B) {
  BoundLeft = L, BoundTop = T, BoundRight = R, BoundBottom = B;
}

double TSlideTheme::StyleScale() {
  TControlStyles* S = GetControlStyles();
  return S ? S->ScaleX : 1.0;
}

int32_t TSlideTheme::LineHeight() { return Frame ? Frame->GetFontSize(Font).Height : 0; }

TSize TSlideTheme::GetCaptionSize(const TSize& ItemSize) {
  if (!ShowCaption) return {0, 0};
  const double S = StyleScale();
  // Each margin is cut to whole pixels by itself: 6 at scale 1.25 gives 7 per side, 14 in all and
  // not 15.
  return {ItemSize.cx - int32_t(BoundLeft * S) - int32_t(BoundRight * S), LineHeight()};
}

TRect TSlideTheme::GetCaptionRect(const TSize& ItemSize) {
  const TSize C = GetCaptionSize(ItemSize);
  const double S = StyleScale();
  const int32_t L = int32_t(BoundLeft * S);
  // Measured up from the bottom: at scale 1 with margins of 8, an item 150 high with a 16 pixel
  // line has its caption from 126 to 142.
  const int32_t T = ItemSize.cy - int32_t(BoundBottom * S) - C.cy;
  return {L, T, L + C.cx, T + C.cy};
}

TRect TSlideTheme::GetImageRect(const TSize& ItemSize) {
  const int32_t L = IScaleX(BoundLeft), R = IScaleX(BoundRight), T = IScaleY(BoundTop), B = IScaleY(BoundBottom);
  int32_t H = ItemSize.cy - T - B;
  if (ShowCaption) H -= GetCaptionSize(ItemSize).cy + IScaleY(8);
  return {L, T, ItemSize.cx - R, T + H};
}

TSize TSlideTheme::GetItemSizeByImageSize(const TSize& ImageSize) {
  const double S = StyleScale();
  TSize R{ImageSize.cx + int32_t(BoundLeft * S) + int32_t(BoundRight * S),
          ImageSize.cy + int32_t(BoundTop * S) + int32_t(BoundBottom * S)};
  // Adds the gap and line that GetImageRect takes off: with the default margins at scale 1 and a
  // 16 pixel line, a 100 x 110 image needs an item of 112 x 150.
  if (ShowCaption) R.cy += int32_t(8 * S) + LineHeight();
  return R;
}
