#pragma once
// The frame of a wipe made on the encoder's planes: one slide's frame alone
// under, the other's shown over it through a transition's transparency
// triangles (a wipe's band, a growing shape, a clock hand's sector), coded
// to planar 4:2:0 as the planar pass codes a composed frame. Each triangle
// covers the pixels the device fills for it (its corners snapped to 1/256 of
// a pixel, a pixel taken when its centre lies inside, or on a top or a left
// edge), with the opacity its corners' bytes give at the pixel's centre,
// rounded to a byte as the device blends; triangles over one another blend
// in their order. Coding being linear, the coded values of the frames alone
// are mixed by that opacity instead of their colours.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"

struct TMaskTriangle;
struct TMovablePlanes;

// Whether every corner lies within a million pixels of the origin (and is
// a number): the triangles a frame's mask is made of.
bool MaskTrianglesFit(const std::vector<TMaskTriangle>& Triangles);

// The opacity of each pixel of a frame of Size through Triangles, 0..1, top
// row first, into Mask (Size.cx x Size.cy; all 0 when a triangle does not
// fit).
void RasterMaskTriangles(const TSize& Size, const std::vector<TMaskTriangle>& Triangles, std::vector<float>& Mask);

// The frame of Over shown through Triangles over Under, as planar 4:2:0
// into Dest (Planes420Bytes of their size); Mask is room for the opacities.
// False when the two differ in size or a triangle does not fit.
bool MaskPlanes(const TMovablePlanes& Under, const TMovablePlanes& Over, const std::vector<TMaskTriangle>& Triangles,
                std::vector<float>& Mask, uint8_t* Dest);
