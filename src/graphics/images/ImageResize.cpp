/*
 * Computes target sizes and resamples images bilinearly into new or given bitmaps. There are two
 * routes: ResizeImageBilinearEx uses the local Sample loop, while ResizeImage and the
 * direct-bitmap functions pass a level to the shared bilinear resizers. The preview functions
 * first fit the picture into a box, then take one of these routes. Where a release flag is set,
 * the source is freed only after sampling, because the level's pixels come from its store.
 */
#include "graphics/images/ImageResize.h"

#include <cmath>

#include "graphics/core/Bitmap.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/geometry/FixedTypes.h"
#include "graphics/ops/BilinearResize.h"
#include "graphics/images/SysImage.h"

namespace {
int32_t RoundEven(double V) { return int32_t(std::nearbyint(V)); }

// The 24- and 32-bit samplers: 16.16 positions from FloatToFixed, 16-bit
// weights, edge columns and rows repeated.
void Sample(TDirectBitmap* Src, TDirectBitmap* Dst, int32_t Channels) {
  const int32_t SW = Src->Width, SH = Src->Height, DW = Dst->Width, DH = Dst->Height;
  // Maps first pixel to first and last to last: 5 source columns onto 3 give a step of 2 and
  // positions 0, 2 and 4. A target one pixel wide would divide by zero, so its step is 0 and it
  // takes column 0.
  const double RX = DW >= 2 ? double(SW - 1) / double(DW - 1) : 0.0;
  const double RY = DH >= 2 ? double(SH - 1) / double(DH - 1) : 0.0;
  for (int32_t Y = 0; Y < DH; ++Y) {
    const int32_t FY = FloatToFixed(float(Y * RY)).Value;
    // Rounds to the nearest source row; a negative result wraps to a huge unsigned number. Rows
    // outside the source are skipped, which for an empty source means every row, so nothing is
    // read from it.
    if (uint32_t(int64_t(FY) + 32768) >> 16 >= uint32_t(SH)) continue;
    int32_t Y0 = FY >> 16, Y1;
    if (Y0 < 0) Y0 = Y1 = 0;
    else if (Y0 >= SH - 1) Y0 = Y1 = SH - 1;
    else Y1 = Y0 + 1;
    const uint32_t FYf = uint32_t(FY) & 0xFFFF;
    uint8_t* Out = Dst->Row(Y);
    for (int32_t X = 0; X < DW; ++X) {
      const int32_t FX = FloatToFixed(float(X * RX)).Value;
      if (uint32_t(int64_t(FX) + 32768) >> 16 >= uint32_t(SW)) continue;
      int32_t X0 = FX >> 16, X1;
      if (X0 < 0) X0 = X1 = 0;
      else if (X0 >= SW - 1) X0 = X1 = SW - 1;
      else X1 = X0 + 1;
      const uint32_t FXf = uint32_t(FX) & 0xFFFF;
      // The four weights always add up to 65536, because W00 takes the remainder. Halfway in both
      // directions (32768 each) every weight is 16384. The weighted sum is at most 255 * 65536,
      // which fits in 32 bits.
      const uint32_t W11 = (FXf * FYf) >> 16, W10 = FXf - W11, W01 = FYf - W11;
      const uint32_t W00 = 65536 - FXf - FYf + W11;
      const uint8_t *P00 = Src->Row(Y0) + X0 * Channels, *P10 = Src->Row(Y0) + X1 * Channels;
      const uint8_t *P01 = Src->Row(Y1) + X0 * Channels, *P11 = Src->Row(Y1) + X1 * Channels;
      for (int32_t C = 0; C < Channels; ++C)
        Out[X * Channels + C] = uint8_t((P00[C] * W00 + P10[C] * W10 + P01[C] * W01 + P11[C] * W11) >> 16);
    }
  }
}
}  // namespace

TSize FitSizeIntoBox(const TSize& Size, const TSize& Box) {
  const double KX = double(Box.cx) / Size.cx, KY = double(Box.cy) / Size.cy;
  // The smaller factor decides which side fills the box: 400 x 300 into 100 x 100 has KX 0.25 and
  // KY 0.33, giving 100 x 75. Both sides of Size must be nonzero, as they are divisors.
  if (KY > KX) return {Box.cx, std::min(RoundEven(Size.cy * KX), Box.cy)};
  return {std::min(RoundEven(Size.cx * KY), Box.cx), Box.cy};
}

bool IsCorrectPreviewSize(const TSize& Size, const TSize& Box) {
  return Box.cx >= Size.cx && Box.cy >= Size.cy && (Box.cx == Size.cx || Box.cy == Size.cy);
}

TSize ScaledImageSize(const TSize& Size, float Scale) {
  return {int32_t(std::nearbyint(float(Size.cx) * Scale)), int32_t(std::nearbyint(float(Size.cy) * Scale))};
}

TImage* ResizeImageBilinearEx(TImage* Image, int32_t Level, int32_t Width, int32_t Height, bool Frame) {
  if (!Image || !Image->Store) return nullptr;
  const bool Alpha = Image->Params.PixelFormat && Image->Params.PixelFormat->HasAlpha;
  TPixelFormat* PF = Alpha ? PF_BGRA8 : PF_BGR8;
  auto* Src = dynamic_cast<TDirectBitmap*>(Image->Store->GetBitmap(Level, PF, TDirectBitmap::Class()));
  auto* Dst = new TDirectBitmap(Width, Height, PF);
  if (Src) {
    Sample(Src, Dst, PF->BytesPerPixel);
    Image->Store->ReleaseBitmap(Level, Src);
  }
  if (Frame) {
    // The ring needs an alpha channel, so a 24-bit result is first copied into a 32-bit bitmap and
    // then freed.
    if (!Alpha) {
      auto* D32 = new TDirectBitmap(Width, Height, PF_BGRA8);
      D32->Assign(Dst);
      TRefObject::Free(std::exchange(Dst, D32));
    }
    const int32_t W = Dst->Width, H = Dst->Height;
    Dst->FillAlpha(Rect(0, 0, W, 1), 0);
    Dst->FillAlpha(Rect(0, H - 1, W, H), 0);
    Dst->FillAlpha(Rect(0, 0, 1, H), 0);
    Dst->FillAlpha(Rect(W - 1, 0, W, H), 0);
  }
  return ALLOCIMAGEFROMBITMAP(Dst, true, Image->Params.FileName);
}

TImage* ResizeImageBilinear(TImage* Image, int32_t Width, int32_t Height, bool Frame) {
  return ResizeImageBilinearEx(Image, 0, Width, Height, Frame);
}

TImage* GetPreviewImage(TImage* Image, int32_t Width, int32_t Height, bool KeepSmall, bool Frame) {
  if (!Image) return nullptr;
  TSize S = Image->Params.Size;
  int32_t Count = 0;
  // Counts halvings until a side no longer exceeds the box; the level before that is the last one
  // larger on both sides. For 1000 x 800 and a 200 x 200 box, S goes to 500 x 400, then 250 x 200,
  // so Count is 2 and level 1 is used. With a box of at least 1 x 1 the loop ends by the time S is
  // 1 x 1.
  while (Width < S.cx && Height < S.cy) {
    S = {(S.cx + 1) / 2, (S.cy + 1) / 2};
    ++Count;
  }
  const int32_t Level = std::max(Count - 1, 0);
  TSize Size = FitSizeIntoBox(Image->Params.Size, {Width, Height});
  // The width test matters when rounding hides the growth: 1000 x 1 fitted into 1001 x 100 gives
  // 1001 x 1, no taller than the source, so only KeepSmall restores the original size.
  if (Size.cy > Image->Params.Size.cy || (KeepSmall && Size.cx > Image->Params.Size.cx)) Size = Image->Params.Size;
  return ResizeImageBilinearEx(Image, Level, Size.cx, Size.cy, Frame);
}

TImage* ResizeImage(TImage* Image, int32_t Width, int32_t Height, bool Release) {
  if (!Image || !Image->Store) return nullptr;
  if (Release && Image->Params.Size == TSize{Width, Height}) return Image;
  const int32_t Level = GetMipLevelIndex(Image->Params.Size, Width, Height);
  auto* Dst = new TDirectBitmap(Width, Height, Image->Params.PixelFormat);
  if (TBitmap* Src = Image->Store->GetBitmap(Level, Image->Params.PixelFormat, TSysBitmap::Class()))
    (void)BilinearResizeAuto(Dst, Src);  // a refusal leaves the zero pixels
  if (Release) TRefObject::Free(Image);
  return ALLOCIMAGEFROMBITMAP(Dst, true, String());
}

TImage* ScaleImage(TImage* Image, float Scale, bool Release) {
  if (!Image) return nullptr;
  if (Release && std::fabs(Scale) <= 0.0001f) return Image;
  const TSize S = ScaledImageSize(Image->Params.Size, Scale);
  // Release is passed on, so ResizeImage settles the caller's reference and nothing is freed here.
  return ResizeImage(Image, S.cx, S.cy, Release);
}

namespace {
void ResizeToDirect(TDirectBitmap* Bitmap, TImage* Image, const TRect& DstRect, const TRect& SrcRect, bool UseMips,
                    bool Is32) {
  if (!Bitmap || !Image || !Image->Store) return;
  int32_t Level = 0;
  TSize S{SrcRect.Right - SrcRect.Left, SrcRect.Bottom - SrcRect.Top};
  const int32_t DW = DstRect.Right - DstRect.Left, DH = DstRect.Bottom - DstRect.Top;
  // A level is taken only while its halved size still covers the target: 1000 x 800 down to 200 x
  // 160 passes 500 x 400 and stops at 250 x 200, level 2. The tests for a positive target keep the
  // loop finite, since a zero target would go on matching once S reached zero.
  if (UseMips)
    while (DW > 0 && DH > 0 && 2 * DW <= S.cx && 2 * DH <= S.cy) {
      S = {S.cx / 2, S.cy / 2};
      ++Level;
    }
  auto* Src = dynamic_cast<TSysBitmap*>(Image->Store->GetBitmap(Level, Bitmap->PixelFormat, TSysBitmap::Class()));
  if (!Src) return;
  const TBitmapParams SP = SysBitmap2BitmapParamsEx(Src, SrcRect);
  const TBitmapParams DP = DirectBitmap2BitmapParamsEx(Bitmap, DstRect);
  // Is32 comes from the entry point called, not from the bitmap's format, so callers must choose
  // the one that matches Bitmap.
  if (Is32) BilinearResize32(DP, SP);
  else BilinearResize24(DP, SP);
}
}  // namespace

void ImageBilinearResizeToDirectBitmap32(TDirectBitmap* Bitmap, TImage* Image, const TRect& DstRect,
                                         const TRect& SrcRect, bool UseMips) {
  ResizeToDirect(Bitmap, Image, DstRect, SrcRect, UseMips, true);
}

void ImageBilinearResizeToDirectBitmap24(TDirectBitmap* Bitmap, TImage* Image, const TRect& DstRect,
                                         const TRect& SrcRect, bool UseMips) {
  ResizeToDirect(Bitmap, Image, DstRect, SrcRect, UseMips, false);
}

TImage* GetImagePreview(TImage* Image, bool Release, int32_t Width, int32_t Height, bool NoEnlarge,
                        const String& Name) {
  if (!Image || Width < 1 || Height < 1) return nullptr;
  const TSize IS = Image->Params.Size;
  if (IsCorrectPreviewSize(IS, {Width, Height})) return Release ? Image : Image->Duplicate();
  TSize S = FitSizeIntoBox(IS, {Width, Height});
  // Both sides must have grown: 50 x 40 in a 100 x 100 box fits as 100 x 80 and goes back to 50 x
  // 40.
  if (NoEnlarge && S.cx > IS.cx && S.cy > IS.cy) S = IS;
  const bool Alpha = Image->Params.PixelFormat && Image->Params.PixelFormat->HasAlpha;
  auto* B = new TDirectBitmap(S.cx, S.cy, Alpha ? PF_BGRA8 : PF_BGR8);
  if (Alpha)
    ImageBilinearResizeToDirectBitmap32(B, Image, Rect(0, 0, S.cx, S.cy), Rect(0, 0, IS.cx, IS.cy), true);
  else
    ImageBilinearResizeToDirectBitmap24(B, Image, Rect(0, 0, S.cx, S.cy), Rect(0, 0, IS.cx, IS.cy), true);
  if (Release) TRefObject::Free(Image);
  return ALLOCIMAGEFROMBITMAP(B, true, Name);
}
