#pragma once
// The icons of the task list and the about box: complete PNG files, 8 bits a
// channel with alpha, made by tools/windows/make_window_pictures.py. The
// number in a name is the display scale in percent: the delete and edit
// buttons of a task list item are 16, 20, 24 and 32 pixels square, the task
// list's show/hide arrow 24, 30, 36 and 48, the program's icon 256.

#include <string_view>

extern const std::string_view DELICON_100_PNG;
extern const std::string_view DELICON_125_PNG;
extern const std::string_view DELICON_150_PNG;
extern const std::string_view DELICON_200_PNG;
extern const std::string_view EDITICON_100_PNG;
extern const std::string_view EDITICON_125_PNG;
extern const std::string_view EDITICON_150_PNG;
extern const std::string_view EDITICON_200_PNG;
extern const std::string_view ARROW_100_PNG;
extern const std::string_view ARROW_125_PNG;
extern const std::string_view ARROW_150_PNG;
extern const std::string_view ARROW_200_PNG;
extern const std::string_view ICON_256X256_PNG;
