/*
 * Builds the two-coloured checkerboard bitmap pixel by pixel and wraps it in an image.
 */
#include "toolkit/colors/ColorDlgUtils.h"

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/ControlStyles.h"

TImage* MakeCheckerImage(TControlStyles* Styles, int32_t W, int32_t H, int32_t Cell) {
  if (W <= 0 || H <= 0 || Cell <= 0 || !ALLOCIMAGEFROMBITMAP) return nullptr;
  const TFColorA Dark = Styles ? Styles->DefFone : CLA_GRAY;
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  for (int32_t Y = 0; Y < H; ++Y) {
    TFColorA* Row = B->Row32(Y);
    const bool EvenRow = (Y / Cell) % 2 == 0;
    // With Cell = 8, the pixel X = 9, Y = 0 lies in column 1 of an even row and is dark; X = 9, Y
    // = 9 is odd in both and white.
    for (int32_t X = 0; X < W; ++X) Row[X] = ((X / Cell) % 2 == 0) == EvenRow ? CLA_WHITE : Dark;
  }
  return ALLOCIMAGEFROMBITMAP(B, true, u"");
}
