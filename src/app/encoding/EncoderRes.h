#pragma once
// The picture the encoding window carries in the program itself: the ready
// check shown over the preview of a finished job, a 64 x 64 BMP file with
// 32 bits a pixel and alpha (made by tools/encoding/make_encoder_pictures.py).

#include <string_view>

extern const std::string_view CHECK_64X64_BMP;
