#pragma once
// Whether a picture's two fields comb: an interlaced stream may carry
// progressive pictures (film coded as fields, a camera's progressive mode
// in an interlaced stream, a still part of a recording), whose fields
// belong to one moment and need no deinterlace. A sample combs against a
// field where it lies well outside the range of that field's two rows
// beside it (the other field's rows next to it, its own field's rows two
// away). A part woven of two moments combs far more often against the other
// field alone than against its own alone; a picture of one moment does not
// anywhere. A plane combs where such parts hold more than one sample in
// 4000, and the picture combs where its luma or either chroma plane does:
// the rows of an interlaced picture's chroma alternate by field as its luma
// rows do (in 4:2:0 too), and two moments may differ in colour alone.

#include <cstdint>

struct AVFrame;

// The plane (Width x Height samples of Bytes bytes, 1 or 2, Depth bits,
// little-endian, Step samples apart from Plane on, rows Stride bytes apart)
// combs.
bool PlaneFieldsCombed(const uint8_t* Plane, int32_t Stride, int32_t Width, int32_t Height, int32_t Bytes,
                       int32_t Depth, int32_t Step = 1);
// The decoded picture (of FFmpeg pixel format Format) combs; a format whose
// luma or chroma cannot be read as samples of their own (packed, RGB,
// hardware, shifted) is taken as combed.
bool PictureFieldsCombed(const AVFrame* Frame, int32_t Format);
