#pragma once
// Image resizing and preview sizing over whole images: pick a mip level of
// the image's store, resample it bilinearly into a new TDirectBitmap and wrap
// that through ALLOCIMAGEFROMBITMAP. Every path starts from a mip level, so
// the bilinear step never shrinks by much more than half.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"

class TImage;
class TDirectBitmap;

// A release flag hands the caller's reference to Image over: the function
// returns that same image or frees it.
TImage* ScaleImage(TImage* Image, float Scale, bool Release);
// Width x Height in the image's format from the deepest level larger than
// that (zero pixels when the bilinear maps refuse the level); unnamed.
TImage* ResizeImage(TImage* Image, int32_t Width, int32_t Height, bool Release);
// Image fitted into the box (NoEnlarge keeps a smaller image's size), named
// Name; Image itself (Release) or a duplicate when it already fits; nil for
// nil or an empty box.
TImage* GetImagePreview(TImage* Image, bool Release, int32_t Width, int32_t Height, bool NoEnlarge,
                        const String& Name);
// SrcRect of Image (from the smallest level at least as large as DstRect when
// UseMips) resized into DstRect of Bitmap.
void ImageBilinearResizeToDirectBitmap32(TDirectBitmap* Bitmap, TImage* Image, const TRect& DstRect,
                                         const TRect& SrcRect, bool UseMips);
void ImageBilinearResizeToDirectBitmap24(TDirectBitmap* Bitmap, TImage* Image, const TRect& DstRect,
                                         const TRect& SrcRect, bool UseMips);

// (w, h) fitted into (W, H) keeping the aspect ratio; rounding to nearest,
// halves to even.
TSize FitSizeIntoBox(const TSize& Size, const TSize& Box);
// True when Size already is the fitted size for Box.
bool IsCorrectPreviewSize(const TSize& Size, const TSize& Box);
// The requested width and height ScaleImage asks for (products in single
// precision, rounded to nearest).
TSize ScaledImageSize(const TSize& Size, float Scale);

// Level Level of Image resampled to Width x Height (PF_BGRA8 with alpha,
// else PF_BGR8); Frame gives a transparent one-pixel ring (and 32 bits). A
// new image carrying Image's name; Image is not freed.
TImage* ResizeImageBilinearEx(TImage* Image, int32_t Level, int32_t Width, int32_t Height, bool Frame);
TImage* ResizeImageBilinear(TImage* Image, int32_t Width, int32_t Height, bool Frame);
// Image fitted into Width x Height from the smallest level still larger than
// the box; its own size when the fit would be taller (or, with KeepSmall,
// wider) than the image. nil for nil.
TImage* GetPreviewImage(TImage* Image, int32_t Width, int32_t Height, bool KeepSmall, bool Frame);
