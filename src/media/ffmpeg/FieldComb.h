#pragma once
// Whether a picture's two fields comb: an interlaced stream may carry
// progressive pictures (film coded as fields, a camera's progressive mode
// in an interlaced stream, a still part of a recording), whose fields
// belong to one moment and need no deinterlace. A luma sample combs against
// a field where it lies well outside the range of that field's two rows
// beside it (the other field's rows next to it, its own field's rows two
// away). A part woven of two moments combs far more often against the other
// field alone than against its own alone; a picture of one moment does not
// anywhere. The picture combs where such parts hold more than one sample
// in 4000.

#include <cstdint>

struct AVFrame;

// The luma plane (Width x Height samples of Bytes bytes, 1 or 2, Depth bits,
// little-endian, rows Stride bytes apart) combs.
bool LumaFieldsCombed(const uint8_t* Plane, int32_t Stride, int32_t Width, int32_t Height, int32_t Bytes,
                      int32_t Depth);
// The decoded picture (of FFmpeg pixel format Format) combs; a format whose
// luma cannot be read as one plane of samples (packed, RGB, hardware) is
// taken as combed.
bool PictureFieldsCombed(const AVFrame* Frame, int32_t Format);
