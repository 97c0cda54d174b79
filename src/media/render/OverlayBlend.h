#pragma once
// The overlays of a frame (a logo, pictures, boxes) blended into its planar
// 4:2:0 Y'CbCr planes on the CPU: the frame's video is scaled without the
// GPU and only the overlays are drawn there, into a transparent target whose
// drawn rectangle comes back as premultiplied RGBA. Each output byte follows
// the rule of the GPU's planar pass: luma per pixel; a chroma byte from its
// 2 x 2 block's left column, each of the two rows coded and rounded to a
// byte, then their rounded average (the bottom row repeated past an odd
// height).

#include <cstdint>

#include "base/BasicTypes.h"

struct TOverlayCoding;

// Blends Pixels, the premultiplied RGBA floats of Rect (rows top-down,
// tightly packed; Rect within Size), over the planes of a Size picture laid
// out as the planar reads give them (Y, then Cb and Cr of (W + 1) / 2 x
// (H + 1) / 2), coded by Coding. Bytes outside Rect are left as they are.
void BlendOverlay420(uint8_t* Planes, const TSize& Size, const TRect& Rect, const float* Pixels,
                     const TOverlayCoding& Coding);
