#pragma once
// Fills ALLOCEFFECTICON (EffectIcons.h) with the built-in effect icons
// (EffectIconsRes.h), decoded by the PNG loader. Called by the program's
// start and by the tests of the effect editors.

void InstallEffectIcons();
