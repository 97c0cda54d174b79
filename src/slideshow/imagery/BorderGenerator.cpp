/*
 * Works out which part of a picture is visible once aspect fitting, zoom, offset and crop are
 * applied, and how thick its border is. GetFoolproofRect works in units where the picture width is
 * multiplied by PixelScale, so that proportions match the screen, and divides the x values back
 * near the end. Each later step builds on the rectangle of the one before, so their order matters.
 */
#include "slideshow/imagery/BorderGenerator.h"

#include <algorithm>

const TBorderParams DEF_BORDERPARAMS{};

bool IsEqualBorderParams(const TBorderParams& A, const TBorderParams& B) {
  return A.BorderWidth == B.BorderWidth && IsEqualColorsA(A.BorderColor, B.BorderColor, false) &&
         A.CropRect.Left == B.CropRect.Left && A.CropRect.Top == B.CropRect.Top &&
         A.CropRect.Right == B.CropRect.Right && A.CropRect.Bottom == B.CropRect.Bottom &&
         A.EnableBorder == B.EnableBorder && A.EnableCrop == B.EnableCrop && A.EnableAspect == B.EnableAspect &&
         A.Aspect == B.Aspect && A.Zoom == B.Zoom && IsEqualFloatPoints(A.Offset, B.Offset);
}

TFloatRect GetFoolproofRect(const TBorderParams& Params, const TSize& ImageSize, float PixelScale, float& BorderSize) {
  const float Cx = float(ImageSize.cx);
  const float Cy = float(ImageSize.cy);
  if (double(PixelScale) <= 0.001) PixelScale = 1.0f;
  const float W = Cx * PixelScale;
  TFloatRect R{0, 0, W, Cy};
  float Dw = W;
  float Dh = Cy;
  if (Params.EnableAspect) {
    const float Ratio = W / Cy;
    float Aspect = Params.Aspect;
    if (double(Aspect) <= 0.001) Aspect = Ratio;
    // The largest box of the wanted aspect, centred in the picture: 400 x 300 with aspect 1 gives
    // {50, 0, 350, 300}.
    TFloatRect A;
    if (Ratio < Aspect)
      A = {0, (Cy - W / Aspect) / 2, W, (Cy + W / Aspect) / 2};
    else
      A = {(W - Cy * Aspect) / 2, 0, (W + Cy * Aspect) / 2, Cy};
    float Zoom = Params.Zoom;
    if (double(Zoom) < 0.001 || Zoom > 100) Zoom = 100;
    Dw = (A.Right - A.Left) * Zoom / 100;
    Dh = (A.Bottom - A.Top) * Zoom / 100;
    const float Mx = (A.Left + A.Right) / 2;
    const float My = (A.Top + A.Bottom) / 2;
    const float OffX = std::clamp(Params.Offset.X, -100.0f, 100.0f);
    const float OffY = std::clamp(Params.Offset.Y, -100.0f, 100.0f);
    // Offset 100 moves the box exactly to the edge. With Zoom 50 the box above is 150 wide, Ox is
    // (400 - 150) / 2 = 125, and R spans 250 to 400.
    const float Ox = (W - Dw) * 0.5f * OffX / 100;
    const float Oy = (Cy - Dh) * 0.5f * OffY / 100;
    R = {Mx - Dw / 2 + Ox, My - Dh / 2 + Oy, Mx + Dw / 2 + Ox, My + Dh / 2 + Oy};
  }
  // Taken from R before the crop, so cropping does not change the thickness.
  BorderSize = Params.EnableBorder ? (R.Bottom - R.Top) * Params.BorderWidth / 100 : 0;
  TFloatRect C = R;
  if (Params.EnableCrop) {
    C = {R.Left + Params.CropRect.Left / 100 * Dw, R.Top + Params.CropRect.Top / 100 * Dh,
         R.Right - Params.CropRect.Right / 100 * Dw, R.Bottom - Params.CropRect.Bottom / 100 * Dh};
  }
  TFloatRect Result{C.Left / PixelScale, C.Top, C.Right / PixelScale, C.Bottom};
  const TFloatRect P{0, 0, Cx, Cy};
  // A side cropped down to nothing gets one pixel, grown leftwards when it sits at the right edge
  // so that it stays within the picture.
  if (double(std::abs(Result.Right - Result.Left)) < 0.001) {
    if (double(P.Right - Result.Right) < 1.01)
      Result.Left = Result.Right - 1;
    else
      Result.Right = Result.Left + 1;
  }
  if (double(std::abs(Result.Bottom - Result.Top)) < 0.001) {
    if (double(P.Bottom - Result.Bottom) < 1.01)
      Result.Top = Result.Bottom - 1;
    else
      Result.Bottom = Result.Top + 1;
  }
  // A crop that turns the sides around, or a result wholly outside the picture, falls through to
  // the full picture.
  if (Result.Right > Result.Left && Result.Bottom > Result.Top) {
    const TFloatRect I{std::max(Result.Left, P.Left), std::max(Result.Top, P.Top), std::min(Result.Right, P.Right),
                       std::min(Result.Bottom, P.Bottom)};
    if (I.Right > I.Left && I.Bottom > I.Top) return I;
  }
  return P;
}
