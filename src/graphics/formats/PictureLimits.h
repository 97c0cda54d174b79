#pragma once
// The picture sizes the loaders of this library accept, and the expansion
// bounds that decide whether compressed data can hold a declared picture
// before anything is allocated for it.

#include <cstdint>
#include <string>

#include "base/Types.h"
#include "graphics/images/ImageLoaders.h"

// The longest side any loader accepts.
inline constexpr int64_t MaxPictureSide = 65535;

// The last picture size the checks below refused on this thread (0 x 0:
// none since it was cleared): a loader that refuses a picture by its size
// returns nil, and the caller names the size from here.
struct TRefusedPictureSize {
  int64_t W = 0, H = 0;
};
inline thread_local TRefusedPictureSize RefusedPictureSize;
// The reason the last loader on this thread gave for refusing a file it
// recognised (UTF-8; empty: none since it was cleared), for the caller that
// shows the file's placeholder.
inline thread_local std::string RefusedPictureReason;
inline bool NotePictureSize(bool Allowed, int64_t W, int64_t H) {
  if (!Allowed) RefusedPictureSize = {W, H};
  return Allowed;
}

// True when a loader may allocate a W x H picture: both sides from 1 to
// MaxPictureSide and the area within the system's pixel cap and the
// thread's budget (ImagePixelBudget).
inline bool IsPictureSizeAllowed(int64_t W, int64_t H) {
  return NotePictureSize(W >= 1 && H >= 1 && W <= MaxPictureSide && H <= MaxPictureSide && IsImageSizeAllowed(W, H),
                         W, H);
}
// The same without the thread's budget: a picture the file may declare,
// for a decoder that can make it at a reduced size.
inline bool IsPictureSizeWithinCap(int64_t W, int64_t H) {
  return NotePictureSize(
      W >= 1 && H >= 1 && W <= MaxPictureSide && H <= MaxPictureSide && IsImageSizeWithinCap(W, H), W, H);
}

// Deflate (zlib) cannot expand its input by more than 1032 to 1.
inline constexpr int64_t MaxDeflateRatio = 1032;
// One LZW code of at least 12 bits at the table's full size stands for at
// most 4096 indexes: under 2731 per byte of code data.
inline constexpr int64_t MaxLzwRatio = 2731;

// True when CompressedBytes of data expanding at most Ratio to 1 can make
// Needed bytes (a little slack covers stream headers and short tails).
inline bool CanExpandTo(int64_t CompressedBytes, int64_t Ratio, int64_t Needed) {
  return Needed <= (CompressedBytes + 16) * Ratio;
}
