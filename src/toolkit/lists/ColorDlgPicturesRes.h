#pragma once
// The colour dialog's pictures at the scales 100, 125, 150 and 200 % (the
// number in the name): complete PNG files (8-bit RGBA) drawn by
// tools/lists/make_pictures.py. The colour bar's arrow is 8 x 9, 10 x 11,
// 12 x 14 and 16 x 18; the colour box's caret circle 9, 11, 14 and 18
// square; the pipette 20, 25, 30 and 40 square.
#include <string_view>

extern const std::string_view COLORBAR_ARROW100_PNG;
extern const std::string_view COLORBAR_ARROW125_PNG;
extern const std::string_view COLORBAR_ARROW150_PNG;
extern const std::string_view COLORBAR_ARROW200_PNG;
extern const std::string_view COLORDLG_CIRCLE100_PNG;
extern const std::string_view COLORDLG_CIRCLE125_PNG;
extern const std::string_view COLORDLG_CIRCLE150_PNG;
extern const std::string_view COLORDLG_CIRCLE200_PNG;
extern const std::string_view PIPETTE100_PNG;
extern const std::string_view PIPETTE125_PNG;
extern const std::string_view PIPETTE150_PNG;
extern const std::string_view PIPETTE200_PNG;
