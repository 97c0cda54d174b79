#pragma once
// GIF pictures in the image loader registry.
//
// ".gif" and ".gif_first_frame" load the first frame as a still picture at
// its own size. ".gif|framesatlas" (the GIF's path with "|framesatlas"
// appended) loads the whole animation as one row of cells of the logical
// screen's size, each frame composed as players show it, with a TTilesTag
// on the store: images without a graphic control extension belong to the
// frame before, frames of delay 0 show in the next frame (unless every
// frame has delay 0), and disposal 3 restores the screen as it was before
// the image. The atlas holds at most 52428800 pixels: frames past that are
// dropped, and a screen larger than that gives the first frame alone.
//
// A tiled GIF (IsTiledGif: several images, no graphic control extension, no
// looping block) is one picture on all three: its images composed on the
// logical screen in file order, as viewers show it, without a tag (within
// the atlas's pixels; a larger screen gives the first image alone).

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
