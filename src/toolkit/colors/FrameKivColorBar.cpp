/*
 * Builds the two-arrow caret of a vertical colour bar from a single picture, which the constructor
 * loads and sizes the borders by; without it the base class's caret is used.
 */
#include "toolkit/colors/FrameKivColorBar.h"

#include <algorithm>

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/colors/ColorPickerUtils.h"
#include "toolkit/lists/ColorDlgPicturesRes.h"

TFrameKivColorBar::TFrameKivColorBar(TDrawFrame* AFrame) : TFrameColorBar(AFrame) {
  SetOrientation(orVertical);
  ArrowImage = LoadColorPicture(ColorControlScale(this), COLORBAR_ARROW100_PNG, COLORBAR_ARROW125_PNG,
                                COLORBAR_ARROW150_PNG, COLORBAR_ARROW200_PNG);
  if (ArrowImage) SetBorders({ArrowImage->Width() + 3, ArrowImage->Height() / 2});
}

void TFrameKivColorBar::Dispose() {
  FreeImage(ArrowImage);
  TFrameColorBar::Dispose();
}

TImage* TFrameKivColorBar::AllocCaret(const TSize& Size) {
  if (!ArrowImage) return TFrameColorBar::AllocCaret(Size);
  if (Size.cx < 1 || Size.cy < 1) return nullptr;
  auto* B = new TDirectBitmap(Size.cx, Size.cy, PF_BGRA8);
  TDirectBitmap* Arrow = GetDirectBitmap(ArrowImage);
  const int32_t AW = ArrowImage->Width(), AH = ArrowImage->Height();
  const int32_t Top = std::max((Size.cy - AH) / 2, 0);
  const int32_t Bottom = std::min(Size.cy, Top + AH);
  // An arrow taller than the caret is cut evenly: arrow height 11 in caret height 7 gives Top 0,
  // Bottom 7, SrcTop 2. In height 15 it is centred whole, with 2, 13 and 0.
  const int32_t SrcTop = AH > Size.cy ? (AH - Size.cy) / 2 : 0;
  B->AssignPixels(Rect(0, Top, std::min(Size.cx, AW), Bottom), Arrow, {0, SrcTop});
  // The right half mirrors the left one.
  for (int32_t Y = 0; Y < Size.cy; ++Y) {
    TFColorA* Row = B->Row32(Y);
    // In an odd width the middle column copies itself: of 7 columns, 3 takes 3 and 4 takes 2.
    for (int32_t X = Size.cx / 2; X < Size.cx; ++X) Row[X] = Row[Size.cx - 1 - X];
  }
  return ALLOCIMAGEFROMBITMAP(B, true, String());
}
