/*
 * Builds the classic 3-D look from one-pixel rectangle fills. StrokeFrame is the base: the raised,
 * sunken and button routines nest two of its rings and fill what is left inside. Arrows come in
 * two kinds, solid ones filled row by row into the caller's bitmap, and smooth ones that
 * GetScrollArrow rasterizes and keeps in a cache of eight entries. The cache and its raster helper
 * are made on first use and stay until ReleaseScrollArrows, after which a new request builds them
 * again.
 */
#include "toolkit/tabs/ThemedControlUtils.h"

#include <array>

#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/RasterHelper.h"
#include "toolkit/core/ColorStyles.h"

// The order decides the shared corners: in a 10 x 10 frame the pixels (9, 0) and (0, 9) end up in
// BottomRight.
void StrokeFrame(TDirectBitmap* B, const TRect& R, const TFColorA& TopLeft, const TFColorA& BottomRight) {
  B->FillRect({R.Left, R.Top, R.Right, R.Top + 1}, TopLeft);
  B->FillRect({R.Left, R.Top, R.Left + 1, R.Bottom}, TopLeft);
  B->FillRect({R.Left, R.Bottom - 1, R.Right, R.Bottom}, BottomRight);
  B->FillRect({R.Right - 1, R.Top, R.Right, R.Bottom}, BottomRight);
}

void StrokeFrame(TDirectBitmap* B, const TRect& R, const TFColorA& TopLeft, const TFColorA& BottomRight,
                 int32_t Width) {
  TRect F = R;
  for (int32_t I = 0; I < Width; ++I) {
    StrokeFrame(B, F, TopLeft, BottomRight);
    InflateRect(F, -1, -1);
  }
}

void StrokeRect(TDirectBitmap* B, const TRect& R, const TFColorA& Color) { StrokeFrame(B, R, Color, Color); }

void FillFrame(TDirectBitmap* B, const TRect& R, const TFColorA& TopLeft, const TFColorA& BottomRight,
               const TFColorA& Fill, int32_t Width) {
  StrokeFrame(B, R, TopLeft, BottomRight, Width);
  // A negative Width strokes nothing, and the Max keeps it from growing the fill beyond R.
  B->FillRect(ExpandRect(R, -Max(Width, 0), -Max(Width, 0)), Fill);
}

void DrawClassicRaisedFrame(TColorStyles* S, TDirectBitmap* B, const TRect& R, const TFColorA& Fill) {
  StrokeFrame(B, R, S->DefFone, S->DkShadow3D);
  FillFrame(B, ExpandRect(R, -1, -1), S->HiLight3D, S->Shadow3D, Fill, 1);
}

void DrawClassicSunkenFrame(TColorStyles* S, TDirectBitmap* B, const TRect& R, const TFColorA& Fill) {
  StrokeFrame(B, R, S->DkShadow3D, S->DefFone);
  FillFrame(B, ExpandRect(R, -1, -1), S->Shadow3D, S->HiLight3D, Fill, 1);
}

void DrawClassicButton(TColorStyles* S, TDirectBitmap* B, const TRect& R, bool Down) {
  if (!Down) {
    DrawClassicRaisedFrame(S, B, R, S->DefFone);
    return;
  }
  // A pressed button is not the sunken frame: its outer ring is dark shadow on all four sides.
  StrokeFrame(B, R, S->DkShadow3D, S->DkShadow3D);
  FillFrame(B, ExpandRect(R, -1, -1), S->Shadow3D, S->DkShadow3D, S->DefFone, 1);
}

void DrawArrowButton(TDirectBitmap* B, const TFColorA& C1, const TFColorA& C2, const TFColorA& C3,
                     const TFColorA& C4, const TFColorA& C5) {
  const int32_t W = B->Width, H = B->Height;
  B->FillRect({0, 0, W, 1}, C1);
  B->FillRect({0, 1, 1, H}, C1);
  B->FillRect({1, 1, W - 1, 2}, C2);
  B->FillRect({1, 2, 2, H - 1}, C2);
  B->FillRect({0, H - 1, W, H}, C3);
  B->FillRect({W - 1, 0, W, H}, C3);
  B->FillRect({W - 2, 1, W - 1, H - 2}, C4);
  B->FillRect({1, H - 2, W - 1, H - 1}, C4);
  B->FillRect({2, 2, W - 2, H - 2}, C5);
}

// Works from the top and bottom rows toward the middle. Size 7 gives rows of 1, 2, 3, 3, 3, 2 and
// 1 pixels; the fill after the loop is the middle row, which an odd Size would otherwise lack.
void DrawHorzArrow(TDirectBitmap* B, int32_t X, int32_t Y, int32_t Size, const TFColorA& Color, bool PointRight) {
  const int32_t Half = Size / 2;
  for (int32_t I = 1; I <= Half; ++I) {
    if (PointRight) {
      B->FillRect({X, Y + I - 1, X + I, Y + I}, Color);
      B->FillRect({X, Y + Size - I, X + I, Y + Size - I + 1}, Color);
    } else {
      B->FillRect({X + Half - I, Y + I - 1, X + Half, Y + I}, Color);
      B->FillRect({X + Half - I, Y + Size - I, X + Half, Y + Size - I + 1}, Color);
    }
  }
  B->FillRect({X, Y + Half, X + Half, Y + Half + 1}, Color);
}

// Size 7 pointing down gives rows of 7, 5, 3 and 1 pixels; with an even Size the last row is
// empty.
void DrawVertArrow(TDirectBitmap* B, int32_t X, int32_t Y, int32_t Size, const TFColorA& Color, bool PointDown) {
  const int32_t Half = Size / 2;
  for (int32_t I = 0; I <= Half; ++I) {
    if (PointDown)
      B->FillRect({X + I, Y + I, X + Size - I, Y + I + 1}, Color);
    else
      B->FillRect({X + I, Y + Half - I, X + Size - I, Y + Half - I + 1}, Color);
  }
}

namespace {

struct TArrowItem {
  TImage* Image = nullptr;  // owned
  TFColorA Color;
};

// Directions 0 and 4 have the same shape but separate entries, so two sizes or colours of one
// arrow can be kept side by side.
std::array<TArrowItem, 8>* ArrowCache = nullptr;
TRasterHelper* ArrowRaster = nullptr;

}  // namespace

TImage* GetScrollArrow(int32_t W, int32_t H, const TFColorA& Color, int32_t Direction) {
  if (Direction < 0 || Direction > 7) return nullptr;
  if (!ArrowCache) ArrowCache = new std::array<TArrowItem, 8>;
  TArrowItem& E = (*ArrowCache)[size_t(Direction)];
  if (E.Image && E.Image->Width() == W && E.Image->Height() == H && IsEqualColorsA(E.Color, Color, false))
    return E.Image->Duplicate();
  if (!ArrowRaster) ArrowRaster = new TRasterHelper;
  ArrowRaster->Color = Color;
  ArrowRaster->BeginPaint(W, H);
  const float CX = float(W) * 0.5f, CY = float(H) * 0.5f;
  const float FW = float(W), FH = float(H);
  TFloatPoint P[3];
  switch (Direction % 4) {
    // The height and half the base are both FH - 9, so the sides slope at 45 degrees: 16 x 16
    // gives (8, 4), (15, 11) and (1, 11).
    case 0: P[0] = {CX, 4}; P[1] = {CX + (FH - 9), FH - 5}; P[2] = {CX - (FH - 9), FH - 5}; break;
    case 1: P[0] = {CX, FH - 4}; P[1] = {CX - (FH - 9), 5}; P[2] = {CX + (FH - 9), 5}; break;
    case 2: P[0] = {4, CY}; P[1] = {FW - 5, CY - (FW - 9)}; P[2] = {FW - 5, CY + (FW - 9)}; break;
    default: P[0] = {FW - 4, CY}; P[1] = {5, CY + (FW - 9)}; P[2] = {5, CY - (FW - 9)}; break;
  }
  ArrowRaster->AddPoligon(P, 3, false);
  TDirectBitmap* B = ArrowRaster->EndPaint();
  if (!B) return nullptr;
  TImage* Image = ALLOCIMAGEFROMBITMAP(B, true, String());
  // The old image goes only now, so a failed EndPaint leaves the entry as it was. The cache keeps
  // its own reference and the caller gets a duplicate.
  FreeImage(E.Image);
  E.Image = Image;
  E.Color = Color;
  return Image ? Image->Duplicate() : nullptr;
}

void ReleaseScrollArrows() {
  if (ArrowCache) {
    for (TArrowItem& E : *ArrowCache) FreeImage(E.Image);
    delete ArrowCache;
    ArrowCache = nullptr;
  }
  TRefObject::Free(ArrowRaster);
  ArrowRaster = nullptr;
}
