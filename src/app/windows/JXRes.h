#pragma once
// The data the application windows carry in the program itself: the two
// project templates of the preview (kept with the project layout they follow,
// CEMPTY_KIV and CVIDEOSAMPLE_KIV) and the property panel's open-file button,
// a 16 x 16 BMP file with 32 bits a pixel and alpha (1078 bytes, made by
// tools/windows/make_window_pictures.py). All are read-only for the
// process's life.

#include <string_view>

#include "base/ByteString.h"
#include "ini/Forward.h"
#include "project/format/ProjectLayout.h"

extern const std::string_view BTNOPEN_BMP;

// A project template (or any project text) loaded into a new INI tree owned
// by the caller, through a memory stream as a file would be read. Raises
// what the INI reader raises for a broken text.
TIniFile* LoadJXTemplate(const TByteString& Text);
