#pragma once
// The track list's pictures, drawn by tools/lists/make_pictures.py: a blank
// slide (PNG 64 x 64), the left crop mark (BMP of 32 bits, 8 x 15), mute
// (PNG 16 x 16), lock (12 x 14), link (14 x 11, the music link image), the
// event dot (7 x 7) and the margin tracker (9 x 8). The drag and drop
// "remove" picture (PNG 32 x 32) is REMOVE_PNG of the toolkit services.
#include <string_view>

#include "toolkit/services/FrameIconRes.h"  // REMOVE_PNG

extern const std::string_view SLIDE_BLANK_PNG;
extern const std::string_view CROP_LEFT_BMP;
extern const std::string_view MUTE_PNG;
extern const std::string_view LOCK_PNG;
extern const std::string_view LINK_PNG;
extern const std::string_view EVN_DOT_PNG;
extern const std::string_view MARG_TRACKER_PNG;
