#pragma once
// The sounds of one slide as extra items of its comment mix: audio objects
// and the sound of video clips placed on the slide (and in the source
// sections of a custom transition out of it), with times relative to the
// slide's start.

#include <cstdint>

#include "ini/Forward.h"
#include "media/soundtrack/MusicOptionsReader.h"

class TKIVEffectManager;

// Fills Items with the sounds of slide SlideNumber (from 1) of transition
// track Track. Muted, sped-up and silent objects and ".gif" files are left
// out; a clip sounds only on the first slide that uses it, once per slide.
void Slide2ExtraMusic_(TExtraMusicItems& Items, TIniFile* Ini, TKIVEffectManager* EffectManager, TIniList* Slide,
                       int32_t Track, int32_t SlideNumber);
