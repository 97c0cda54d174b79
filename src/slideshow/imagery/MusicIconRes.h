#pragma once
// The music icon of audio previews: a 256 x 256 RGBA PNG file whose lower
// band (rows 185 to 235) is left free for the label (made by
// tools/imagery/make_music_icon.py).

#include <string_view>

extern const std::string_view MUSICO_PNG;
