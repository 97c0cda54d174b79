#pragma once
// The data the application windows carry in the program itself: the two
// project templates of the preview (kept with the project layout they follow,
// CEMPTY_KIV and CVIDEOSAMPLE_KIV); the button pictures of the property
// panel and the encoder options dialog live with them
// (app/convert/JXButtonRes.h). All are read-only for the process's life.

#include <string_view>

#include "app/convert/JXButtonRes.h"
#include "base/ByteString.h"
#include "ini/Forward.h"
#include "project/format/ProjectLayout.h"

// A project template (or any project text) loaded into a new INI tree owned
// by the caller, through a memory stream as a file would be read. Raises
// what the INI reader raises for a broken text.
TIniFile* LoadJXTemplate(const TByteString& Text);
