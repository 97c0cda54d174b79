#pragma once
// The button pictures the conversion options carry in the program, each a
// 16 x 16 BMP file with 32 bits a pixel and alpha (1078 bytes, made by
// tools/windows/make_window_pictures.py): the open-file button of the
// property panel's file-name rows, and the save button (output browse) and
// size lock of the encoder options dialog. Read-only for the process's life.

#include <string_view>

extern const std::string_view BTNOPEN_BMP;
extern const std::string_view BTNSAVE_BMP;
extern const std::string_view LOCK_BMP;
