#pragma once
// Image resizing and preview sizing over whole images: pick a mip level of
// the image's store, resample it bilinearly into a new TDirectBitmap and wrap
// that through ALLOCIMAGEFROMBITMAP.
//
// The functions that resample through the precomputed bilinear maps
// (ResizeImage, ScaleImage, GetImagePreview and the DirectBitmap forms) come
// with those maps; here are the preview sizing rules and the samplers of
// ResizeImageBilinearEx, which stand on their own.

#include <cstdint>

#include "base/BasicTypes.h"

class TImage;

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
