/*
 * Computes a one-way colour gradient, caches it as an image and paints it. A setter that alters
 * the gradient stores its value, calls UpdateImage to mark the image stale and drop the
 * colour-managed copy, then sends a change. Nothing is computed at that point: the next
 * GetLineImage, usually from DoPaint, samples GetRGB along the line and keeps the result. Several
 * setter calls between two paints therefore cost one build.
 */
#include "toolkit/colors/FrameColorLineEx.h"

#include <algorithm>

#include "graphics/core/Bitmap.h"
#include "graphics/core/ColorUtils.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/colors/ColorPickerUtils.h"

void TFrameColorLineEx::Dispose() {
  FreeImage(LineImage);
  FreeImage(CMImage);
  TFrameControl::Dispose();
}

TColorComponents TFrameColorLineEx::GetValues(int32_t X, int32_t Y) {
  double T = 0;
  if (Orientation == orHorizontal)
    T = Width > 0 ? double(X) / Width : 0;
  else
    T = Height > 0 ? 1.0 - double(Y) / Height : 0;
  return GetColorComponents(ChangedColor, FixedColor1, FixedColor2, T, true);
}

bool TFrameColorLineEx::GetRGB(int32_t X, int32_t Y, TFColor& C) {
  const TColorComponents V = GetValues(X, Y);
  switch (Format) {
    case cf_RGB: C = FColor(uint8_t(V.A), uint8_t(V.B), uint8_t(V.C)); return true;
    case cf_HSB: HSB2RGB(V.A, V.B, V.C, C); break;
    case cf_HSL: HSL2RGB(V.A, V.B, V.C, C); break;
  }
  return false;
}

bool TFrameColorLineEx::GetHSL(int32_t X, int32_t Y, double& H, double& S, double& L) {
  if (Format == cf_HSL) {
    const TColorComponents V = GetValues(X, Y);
    H = V.A;
    S = V.B;
    L = V.C;
    return true;
  }
  TFColor C;
  // The result is ignored because it tells which format is set, not whether C was filled.
  GetRGB(X, Y, C);
  RGB2HSL(C, H, S, L);
  return false;
}

void TFrameColorLineEx::UpdateImage() {
  LineStale = true;
  FreeImage(CMImage);  // made from the old picture
  Refresh();
}

TImage* TFrameColorLineEx::GetLineImage() {
  if (!LineStale) return LineImage;
  // Cleared before the size check, so a line without area is tried once and then not again until
  // UpdateImage marks it stale.
  LineStale = false;
  FreeImage(LineImage);
  if (Width < 1 || Height < 1) return nullptr;
  auto* B = new TDirectBitmap(Width, Height, PF_BGRA8);
  TFColor C;
  if (Orientation == orHorizontal) {
    TFColorA* Row0 = B->Row32(0);
    for (int32_t X = 0; X < Width; ++X) {
      GetRGB(X, 0, C);
      Row0[X] = FColorToFColorA(C, 255);
    }
    for (int32_t Y = 1; Y < Height; ++Y) std::copy(Row0, Row0 + Width, B->Row32(Y));
  } else {
    for (int32_t Y = 0; Y < Height; ++Y) {
      GetRGB(0, Y, C);
      std::fill(B->Row32(Y), B->Row32(Y) + Width, FColorToFColorA(C, 255));
    }
  }
  LineImage = ALLOCIMAGEFROMBITMAP(B, true, String());
  return LineImage;
}

void TFrameColorLineEx::SetFormat(TColorFormat F) {
  if (F == Format) return;
  Format = F;
  if (!IsColorParamOffered(Format, ChangedColor)) ChangedColor = DefLineChangedColor(Format);
  UpdateImage();
  DoChange(nullptr);
}

void TFrameColorLineEx::SetChangedColor(TFixedColorParam P) {
  if (P == ChangedColor || !IsColorParamOffered(Format, P)) return;
  ChangedColor = P;
  UpdateImage();
  DoChange(nullptr);
}

// Has no test for an equal value, so setting the same number again still marks the image stale and
// sends a change.
void TFrameColorLineEx::SetFixedColor1(double V) {
  FixedColor1 = V;
  UpdateImage();
  DoChange(nullptr);
}

void TFrameColorLineEx::SetFixedColor2(double V) {
  FixedColor2 = V;
  UpdateImage();
  DoChange(nullptr);
}

void TFrameColorLineEx::SetOrientation(TOrientation O) {
  if (O == Orientation) return;
  Orientation = O;
  UpdateImage();
  DoChange(nullptr);
}

void TFrameColorLineEx::SetUseColorManagement(bool B) {
  if (B == UseColorManagement) return;
  UseColorManagement = B;
  // The gradient itself does not depend on the switch, so LineImage stays valid and just the
  // converted copy goes.
  FreeImage(CMImage);
  Refresh();
}

int32_t TFrameColorLineEx::GetRequiredWidth() {
  return ColorScaleTrunc(this, Orientation == orHorizontal ? 128 : CMINCOLORLINESIZE.cx);
}

int32_t TFrameColorLineEx::GetRequiredHeight(int32_t) {
  return ColorScaleTrunc(this, Orientation == orHorizontal ? CMINCOLORLINESIZE.cy : 128);
}

void TFrameColorLineEx::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameControl::DoAdjustSize(W, H);
  W = std::max(W, GetRequiredWidth());
  H = std::max(H, GetRequiredHeight(W));
}

void TFrameColorLineEx::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  // A line that has no image yet counts as changed, which also covers one that was asked for its
  // image while a side was 0.
  if (!LineImage || LineImage->Width() != Width || LineImage->Height() != Height) UpdateImage();
}

void TFrameColorLineEx::DoPaint(TDrawSurface* Surface) {
  TImage* Image = GetColorPaintImage(GetLineImage(), CMImage, UseColorManagement);
  if (Image) Surface->DrawImage(Image, Rect(0, 0, Width, Height), 0, 0);
}
