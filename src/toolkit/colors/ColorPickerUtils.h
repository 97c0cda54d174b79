#pragma once
// Helpers the colour pickers share: lengths scaled with truncation, the
// picture set chosen by scale, and colour-managed copies of their images.

#include <cstdint>
#include <string_view>

class TFrameControl;
class TImage;

// The horizontal scale of Control's styles (device PPI / 96); 1 outside a
// window.
double ColorControlScale(TFrameControl* Control);
// trunc(V x scale): the pickers truncate design lengths, they do not round.
int32_t ColorScaleTrunc(TFrameControl* Control, double V);
// Index 0..3 of the picture set for a scale: below 1.25 the 100 % set,
// below 1.5 the 125 % set, below 2.0 the 150 % set, else the 200 % set.
int32_t ColorPictureIndex(double Scale);
// A new image decoded from one of four PNG files, chosen by scale; nil
// when it does not decode.
TImage* LoadColorPicture(double Scale, std::string_view P100, std::string_view P125, std::string_view P150,
                         std::string_view P200);
// Image as the display shows sRGB: a new reference to an image converted
// from sRGB to the default colour profile, or one more reference to Image
// itself when no transform is needed (nil for nil).
TImage* AllocColorManagedImage(TImage* Image);
