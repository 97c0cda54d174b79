#pragma once
// GIF pictures in the image loader registry.
//
// ".gif" and ".gif_first_frame" load the first frame as a still picture at
// its own size. ".gif|framesatlas" (the GIF's path with "|framesatlas"
// appended) loads the whole animation as one row of cells of the logical
// screen's size, each frame composed as it shows on screen, with a TTilesTag
// on the store. The atlas holds at most 52428800 pixels: frames past that
// are dropped. A frame is drawn only inside its own cell.

#include "graphics/images/SysImage.h"

class TStream;

inline constexpr int32_t GifDefaultFrameDelay = 50;  // milliseconds, for a delay of 0
inline constexpr int32_t GifFrameDelayUnit = 10;     // milliseconds per GIF delay unit
inline constexpr int64_t GifAtlasLimit = 52428800;   // pixels

// The shared load function; Atlas asks for the frame atlas.
TBitmapStore* LoadGifStoreEx(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter,
                             bool Atlas);
// The registered load functions.
TBitmapStore* LoadGifStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);
TBitmapStore* LoadGifFirstFrameStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);
TBitmapStore* LoadGifAtlasStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);
