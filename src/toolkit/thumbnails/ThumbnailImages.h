#pragma once
// The pictures the thumbnail loaders make: pictures scaled to fit a box,
// composed folder pictures, the grey placeholder, and the built-in folder
// pictures. Every function answers nil instead of raising; any thread.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"

class TImage;
class TSysBitmap;

// The most pixels a thumbnail's picture may be decoded at (at the smallest
// size its decoder makes: JPEG pictures at 1/8 of theirs): 2^25, an 8K
// video frame. Pictures above it get no thumbnail of their own.
inline constexpr int64_t ThumbnailPixelBudget = int64_t(1) << 25;

// W x H fitted into BoxW x BoxH keeping the ratio, enlarging small pictures
// as well; each side at least 1.
TSize FitImageSize(int32_t W, int32_t H, int32_t BoxW, int32_t BoxH);
// A new image of Image scaled to fit Size, from the mip level the fit
// selects, colour-managed to the default profile; premultiplied BGRA for
// pictures with alpha, else BGR. Nil for nil input or on failure.
TImage* GetResizedImage(TImage* Image, const TSize& Size);
// A new Size picture of opaque grey 128.
TImage* AllocSolidImage(const TSize& Size);
// A premultiplied copy of the level the box selects with a transparent
// margin (1 pixel left and top, 3 right and bottom); nil on failure.
TImage* AllocPaddedImage(TImage* Image, const TSize& Box);
// Image fitted into Rect and centred there, drawn with the axes (scaled to
// the fit) starting at the fitted picture's top-left corner.
bool DrawImageAffine(TSysBitmap* Target, TImage* Image, const TRect& Rect, const TFlatVector& XAxis,
                     const TFlatVector& YAxis);
// The folder picture of Folder for a box of Size: the folder back, up to two
// of the folder's pictures tilted over it (the largest first; pictures above
// ThumbnailPixelBudget left out) and the folder front; nil when the folder
// pictures are missing.
TImage* GetFolderPreview(const String& Folder, const TSize& Size);
// The pictures FileName is previewed by: its extension in the image or the
// video list (CanLoadPreviewName), or in those or the audio list
// (CheckPreviewName).
bool CanLoadPreviewName(const String& FileName);
bool CheckPreviewName(const String& FileName);

// Loads the default folder icon; start-up (main, test environments), once.
void InstallThumbnailPictures();
// The default folder icon (the shared object, not a copy); nil before
// InstallThumbnailPictures.
TImage* GetDefIcon();
// The unit variable the folder tree reads: 5.
extern int32_t Space;
