#pragma once
// The picture the property panel carries in the program: the open-file
// button of its file-name rows, a 16 x 16 BMP file with 32 bits a pixel and
// alpha (1078 bytes, made by tools/windows/make_window_pictures.py).
// Read-only for the process's life.

#include <string_view>

extern const std::string_view BTNOPEN_BMP;
