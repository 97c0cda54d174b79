/*
 * Parses path text, measures the result and paints it through a TRasterHelper with a matrix that
 * maps the path's box onto the target rectangle. Every check that can return false comes before
 * painting begins, so a failed DrawSvgPath leaves the bitmap as it was. SvgPath2Image runs the
 * same steps on a new bitmap and ignores the outcome.
 */
#include "graphics/vector/SvgDraw.h"

#include <cmath>

#include "graphics/core/Bitmap.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/RasterHelper.h"
#include "graphics/vector/SvgPath.h"

bool DrawSvgPath(TDirectBitmap* Bitmap, const String& Data, const TRect& R, const TFColorA& Color, int32_t Flags) {
  if (!Bitmap || !Bitmap->PixelFormat || Bitmap->PixelFormat->BytesPerPixel != 4) return false;
  if (R.Right <= R.Left || R.Bottom <= R.Top || R.Left < 0 || R.Top < 0 || R.Right > Bitmap->Width ||
      R.Bottom > Bitmap->Height)
    return false;
  TPath Path;
  if (ParseSvgPath(Data, Path, Flags) > 0) return false;
  const TFloatRect Box = GetPathAroundBox(Path);
  // A box reaching past the float range (a number that overflowed to
  // infinity) has no stretch that maps it into R.
  if (!std::isfinite(Box.Left) || !std::isfinite(Box.Top) || !std::isfinite(Box.Right) || !std::isfinite(Box.Bottom))
    return false;
  const double BW = double(Box.Right) - double(Box.Left);
  const double BH = double(Box.Bottom) - double(Box.Top);
  // A purely horizontal or vertical line has a box without height or width, and the scale below
  // would divide by zero.
  if (!(BW > 0) || !(BH > 0)) return false;
  // The box's corner goes to the origin first, so that scaling leaves it in place, and the shift
  // to R comes last. A box from 10 to 34 drawn into columns 5 to 17 is moved to 0..24, scaled by
  // 0.5 to 0..12 and shifted by 5.
  const TMatrix M1 = Translate(-Box.Left, -Box.Top);
  TMatrix M2 = Scale(float(double(R.Right - R.Left) / BW), float(double(R.Bottom - R.Top) / BH));
  if (R.Left > 0 || R.Top > 0) M2 = MulMatrix(M2, Translate(float(R.Left), float(R.Top)));
  TRef<TRasterHelper> Drawer = MakeRef<TRasterHelper>();
  Drawer->Color = Color;
  // Rounding in the stretch must not spill a sliver of coverage past R.
  Drawer->ClipRect = R;
  Drawer->BeginPaintTo(Bitmap);
  Drawer->SetMatrixTransform(MulMatrix(M1, M2));
  Drawer->AddPath(Path, false);
  Drawer->EndPaint();
  return true;
}

TImage* SvgPath2Image(const String& Data, int32_t W, int32_t H, const TFColorA& Color, int32_t Flags) {
  if (W < 1 || H < 1) return nullptr;
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  (void)DrawSvgPath(B, Data, Rect(0, 0, W, H), Color, Flags);
  return ALLOCIMAGEFROMBITMAP(B, true, String());
}
