#pragma once
// The track parameters of a project clip: the keys of a video object that a
// shared clip of the project ([Tracks]) holds for every object playing it.

#include <array>

#include "ini/Forward.h"

inline constexpr std::array<const char16_t*, 12> TrackParamList = {
    u"FileName", u"LoadFromDisk", u"Duration", u"StartVideoTime", u"StartKIVTime", u"Mute",
    u"Reverse",  u"FPSMultiplier", u"UseSpeeds", u"Speeds",        u"DoDenoise",    u"DenoiseStrength"};

// Copies the track parameters of Src into Dst: a key that Src leaves empty
// empties a non-empty Dst value; any other differing value is overwritten,
// the key being created when missing. True when Dst changed.
bool CopyVideoParams(TIniList* Dst, TIniList* Src);
