#pragma once
// The frame of a push or a slide made on the encoder's planes: two slides'
// frames alone, each moved whole by an offset in pixels (whole or
// fractional), the incoming one over the outgoing one, coded to planar
// 4:2:0 as the planar pass codes a composed frame (each chroma sample from
// its 2 x 2 block's left column, the rounded average of its two rows'
// bytes). A moved picture's pixel is the bilinear sample of its frame alone
// at the pixel's centre less the offset, its edge texels repeated, and it
// covers the pixels whose centre lies inside its moved rectangle: what the
// device draws for a picture moved straight into the frame, when the
// picture's texels lie on the frame alone's pixels one for one. Coding and
// sampling being linear, the coded values of the frames alone are moved
// instead of their colours (within a level of the drawn frame's bytes).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "graphics/geometry/FloatTypes.h"

struct TVideoYUVCoding;

// A slide's frame alone coded at full resolution: Y', Cb and Cr in 1/256 of
// a level (0..65280), each plane (Size.cx + 2) x (Size.cy + 2) with a border
// of one sample repeating its edges, so a bilinear sample needs no clamp.
struct TMovablePlanes {
  TSize Size{0, 0};
  std::vector<uint16_t> Y, Cb, Cr;
};

// Codes an opaque frame alone (Size, premultiplied RGBA floats 0..1, top
// row first) by Coding. False for an empty size or too few pixels.
bool MakeMovablePlanes(const float* Rgba, size_t Count, const TSize& Size, const TVideoYUVCoding& Coding,
                       TMovablePlanes& Out);

// Whether A moved by OffsetA and B moved by OffsetB over it cover every
// pixel of a frame of Size (else the frame shows what lies under them).
bool MovedPlanesCover(const TSize& Size, const TFloatPoint& OffsetA, const TFloatPoint& OffsetB);

// The frame of A moved by OffsetA and B over it moved by OffsetB, as
// planar 4:2:0 into Dest (Planes420Bytes of their size). False when the two
// differ in size or leave a pixel uncovered.
bool MovePlanes(const TMovablePlanes& A, const TFloatPoint& OffsetA, const TMovablePlanes& B,
                const TFloatPoint& OffsetB, uint8_t* Dest);
