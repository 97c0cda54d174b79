#pragma once
// The tab list's pictures, drawn by tools/tabs/make_pictures.py: a plain and
// a hot tab background (PNG 40 x 23, RGB) and the selected and hot tab
// frames (PNG 14 x 30, RGBA).
#include <string_view>

extern const std::string_view TABBKGND1_PNG;
extern const std::string_view TABBKGND2_PNG;
extern const std::string_view SELECTEDTAB1_PNG;
extern const std::string_view SELECTEDTAB2_PNG;
