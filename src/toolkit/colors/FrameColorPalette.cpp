/*
 * Draws a flat slice through a colour model, with one component fixed and two running along the
 * axes. Setters that alter the slice go through UpdatePalette, which marks the image stale, and
 * then send a change. BuildPaletteImage runs when GetPaletteImage is next called, as DoPaint does.
 * CMImage is derived from PaletteImage, so it is dropped whenever that goes stale.
 */
#include "toolkit/colors/FrameColorPalette.h"

#include <algorithm>

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/colors/ColorPickerUtils.h"

// Samples at x / W and 1 - y / H, so the far ends are not quite reached: at 128 x 128 the top row
// has V = 1 and the bottom row 1 / 128, while u runs from 0 to 127 / 128.
TImage* BuildPaletteImage(int32_t W, int32_t H, TColorFormat Format, TFixedColorParam Fixed, double Value) {
  if (W < 1 || H < 1) return nullptr;
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  for (int32_t Y = 0; Y < H; ++Y) {
    const double V = 1.0 - double(Y) / H;
    TFColorA* Row = B->Row32(Y);
    for (int32_t X = 0; X < W; ++X)
      Row[X] = FColorToFColorA(GetPaletteRGB(double(X) / W, V, Format, Fixed, Value), 255);
  }
  return ALLOCIMAGEFROMBITMAP(B, true, String());
}

void TFrameColorPalette::Dispose() {
  FreeImage(PaletteImage);
  FreeImage(CMImage);
  TFrameControl::Dispose();
}

void TFrameColorPalette::UpdatePalette() {
  PaletteStale = true;
  FreeImage(CMImage);  // made from the old picture
  Refresh();
}

TImage* TFrameColorPalette::GetPaletteImage() {
  if (PaletteStale) {
    PaletteStale = false;
    FreeImage(PaletteImage);
    PaletteImage = BuildPaletteImage(Width, Height, Format, FixedColor, FixedValue);
  }
  return PaletteImage;
}

void TFrameColorPalette::SetFormat(TColorFormat F) {
  if (F == Format) return;
  Format = F;
  if (!IsColorParamOffered(Format, FixedColor)) FixedColor = DefPaletteFixedColor(Format);
  UpdatePalette();
  DoChange(nullptr);
}

void TFrameColorPalette::SetFixedColor(TFixedColorParam P) {
  if (P == FixedColor || !IsColorParamOffered(Format, P)) return;
  FixedColor = P;
  UpdatePalette();
  DoChange(nullptr);
}

void TFrameColorPalette::SetFixedValue(double V) {
  // An equal value ends here, with no rebuild and no event.
  if (V == FixedValue) return;
  FixedValue = V;
  UpdatePalette();
  DoChange(this);
}

void TFrameColorPalette::SetUseColorManagement(bool B) {
  if (B == UseColorManagement) return;
  UseColorManagement = B;
  // The palette image holds unconverted colours and stays valid; the switch sends no change.
  FreeImage(CMImage);
  Refresh();
}

void TFrameColorPalette::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  if (!PaletteImage || PaletteImage->Width() != Width || PaletteImage->Height() != Height) UpdatePalette();
}

// Width is settled first because height follows it: 200 x 150 becomes 200 x 200, and 100 x 300
// becomes 128 x 300.
void TFrameColorPalette::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameControl::DoAdjustSize(W, H);
  W = std::max(W, 128);
  H = std::max(H, W);
}

int32_t TFrameColorPalette::HitTest(int32_t X, int32_t Y) {
  const int32_t E = ColorScaleTrunc(this, 5);
  // With E = 5 and a width of 128, X from -5 to 132 hits.
  return X >= -E && Y >= -E && X < Width + E && Y < Height + E ? 1 : 0;
}

void TFrameColorPalette::DoPaint(TDrawSurface* Surface) {
  TImage* Image = GetColorPaintImage(GetPaletteImage(), CMImage, UseColorManagement);
  if (Image) Surface->DrawImage(Image, Rect(0, 0, Image->Width(), Image->Height()), 0, 0);
}
