#pragma once
// Sprite-sheet animation of image objects: which cell of the grid shows at a
// time, and the animation keys of an object.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/formats/ImageAnimation.h"

class TKivObjectProps;

// The cell shown at Time (milliseconds from the slide's begin). Delays count
// as at least 1 ms, so a sequence of zero delays still ends; a time exactly
// at a cell's end still shows that cell; a repeat count n > 0 plays the
// sequence n times and then holds the last cell. The grid and the frame
// count are bounded by the cells a Picture-sized picture can have (one pixel
// each); no picture shows the first cell.
int32_t GetSpriteFrame(const TImageAnimationParams& Params, double Time, const TSize& Picture);

// "AnimEnable", "AnimColumns", "AnimRows", "AnimRepCount", "AnimOffset",
// "AnimCount" and "AnimInterval" of a property node.
TImageAnimationParams ReadAnimationParams(const TKivObjectProps* Props);
