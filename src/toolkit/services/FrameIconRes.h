#pragma once
// Pictures compiled into the program: complete PNG files (8-bit RGBA) from
// resources/toolkit/icons, drawn by tools/icons/make_icons.py.
//
// The question mark in a circle of the info-icon hints at 16, 20, 24 and
// 32 pixels (scales 100, 125, 150 and 200 %): normal (black at about 78 %
// opacity), hot (opaque, bolder) and pressed (blue #0000DE); and the drag
// image's stock "remove" picture, a 32 x 32 red cross.
#include <string_view>

extern const std::string_view CQUEST100_PNG;
extern const std::string_view CQUEST125_PNG;
extern const std::string_view CQUEST150_PNG;
extern const std::string_view CQUEST200_PNG;
extern const std::string_view CQUESTHOT100_PNG;
extern const std::string_view CQUESTHOT125_PNG;
extern const std::string_view CQUESTHOT150_PNG;
extern const std::string_view CQUESTHOT200_PNG;
extern const std::string_view CQUESTPRESSED100_PNG;
extern const std::string_view CQUESTPRESSED125_PNG;
extern const std::string_view CQUESTPRESSED150_PNG;
extern const std::string_view CQUESTPRESSED200_PNG;
extern const std::string_view REMOVE_PNG;
