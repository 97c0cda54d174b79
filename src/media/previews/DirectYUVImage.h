#pragma once
// A decoded video frame whose planes are ordinary bitmaps in memory: the
// picture the video previews take from a frame source and turn into colour
// on the CPU.

#include <cstdint>

#include "base/BasicTypes.h"
#include "media/frames/VideoSource.h"

class TDirectBitmap;
class TSysDirectWrapper;

class TDirectYUVImage : public TYUVImage {
public:
  // Planes of the frame size, zero-filled: one PF_BGRA8 plane for frames
  // that come as colour (Params.HasAlpha), else Y of W x H and U and V of
  // (W + 1) div 2 x (H + 1) div 2 in one byte per sample.
  explicit TDirectYUVImage(const TVideoParams& Params);

  TDirectBitmap* Planes[3] = {};
  TSysDirectWrapper* Textures[3] = {};  // one view over each existing plane, owning it
  TSize DisplaySize;                    // the frame size corrected for the video's aspect, not turned
  int32_t Rotation = 0;                 // 0..359
  TVideoYUVCoding Coding;               // how the planes' samples are coded

  // fc_y, fc_u, fc_v (and fc_alpha for the single plane of a colour frame).
  TSysBitmap* LockTexture(TFrameComponent Component) override;
  bool UnLockTexture(TFrameComponent Component, TSysBitmap* Bitmap) override;
  void Preload() override {}

  // A new PF_BGRA8 bitmap of Size, DisplaySize when Size is empty (new
  // reference): the planes decoded by their coding, scaled straight to that
  // size, and for BT.2020 video converted from the BT.2020 primaries to
  // sRGB. Alpha false gives the same picture in PF_BGR8.
  TDirectBitmap* GetBmp(bool Alpha, TVideoColorSpace ColorSpace, const TSize& Size = TSize{});

protected:
  void Dispose() override;
};

// Any angle into 0..359 (-90 gives 270).
int32_t NormalizeRotation(int32_t Angle);
// The pixel aspects a display size follows; others are taken as the
// nearest of them.
inline constexpr double MinPixelAspect = 1.0 / 8;
inline constexpr double MaxPixelAspect = 8;
// Size, or the largest size of its ratio within the picture loaders' limits
// (each side at most MaxPictureSide, the area within MAX_IMAGE_PIXELS and
// the thread's ImagePixelBudget).
TSize FitPictureLimits(const TSize& Size);
// The frame size corrected for the video's aspect: 4:3 and 16:9 videos by
// their height; other videos with non-square pixels by their pixel aspect
// (clamped to MinPixelAspect..MaxPixelAspect); then fitted to the picture
// loaders' limits (FitPictureLimits). With Turned, width and height
// exchanged for rotations of 90 and 270.
TSize VideoDisplaySize(const TVideoParams& Params, bool Turned);
