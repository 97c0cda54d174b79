#pragma once
// The delete button of list items in three states: complete BMP files (40-
// byte information header, 32 bits with alpha, rows bottom-up) drawn by
// tools/lists/make_pictures.py. Normal and hot are 11 x 11, pressed 13 x 13.
#include <string_view>

extern const std::string_view DEL_NORMAL;
extern const std::string_view DEL_HOT;
extern const std::string_view DEL_PRESSED;
