#pragma once
// Project options that old projects stored once for every slide's main
// picture (size in percent of the screen, a shadow, a fit mode, a zoom),
// copied onto the main picture of one slide, where the current layout keeps
// them. The main picture is the slide's main object with the lowest index
// (in a slide the pre-5.0 reader has just rebuilt, the "Image1" the slide
// converter put first).
// Every operation but the zoom changes only a picture with exactly one key
// point (one that does not move); a nil slide or a slide without a main
// picture is left as it is.

#include <cstdint>

#include "ini/Forward.h"

// "FitMode" "Cover" for mode 1, "PlaceInto" for any other.
void SetMainImageMode(TIniList* Slide, int32_t Mode);
// The key point's "ScaleX" and "ScaleY".
void SetMainImagePercents(TIniList* Slide, int32_t Percent);
// The seven "opt_global_Shadow" keys of Main copied as stored (empty when
// missing) to the picture's "Shadow" keys.
void SetMainImageShadow(TIniList* Slide, TIniList* Main);
// The shadow of projects older than the "opt_global_Shadow" keys, which said
// only that main pictures cast one: "ShadowEnable" on, the other shadow keys
// left to the picture's defaults (an empty one is removed).
void SetMainImageDefaultShadow(TIniList* Slide);
void SetMainImageCoverMode(TIniList* Slide);
// Every key point below the picture, at any depth, replaced by a zoom from
// the start scales ("KeyPoint1", slide begin) to the end scales ("KeyPoint2",
// slide end).
void SetMainImageZoomEffect(TIniList* Slide, int32_t StartScaleX, int32_t StartScaleY, int32_t EndScaleX,
                            int32_t EndScaleY);
