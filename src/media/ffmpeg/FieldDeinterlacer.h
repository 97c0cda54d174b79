#pragma once
// One field of an interlaced 4:2:0 picture made a whole picture on the CPU,
// by the rules the video programs' field reader draws with, so that a
// picture deinterlaced here (the direct road: the decoded picture scaled
// into the encoder's planes) is the one the drawn road would show:
// - Luma: the field's own rows stay as they are; a row of the other field
//   stays where it lies within about 20 levels of the range of the rows
//   above and below it (a still part), and is the mean of those two rows
//   where it combs (a moving part). A first or last row of the other
//   field is measured against the one row beside it, and where it combs
//   takes that row.
// - Chroma, per 2 x 2 block, as the 4:2:0 picture made from the drawn one
//   keeps it (the mean of the block's two rows): a block on a chroma row of
//   the field's parity takes that row; a block on a row of the other field
//   takes that row where the picture is still there, and the field's rows
//   above and below it, interpolated along the direction (up to two
//   samples aside each way) in which they match best and corrected by the
//   field's luma row of each block (the chroma around it taken as a line
//   of that luma, so that a moving edge the luma shows between the field's
//   chroma rows keeps its place), where it moves: where
//   the other field's luma row in the block combs, where the chroma row
//   itself combs hard (80 levels), or where its colour (Cb and Cr together,
//   the median over the block and its neighbours on the row) combs against
//   the rows beside it by more than about 16 levels while it continues its
//   own field's rows two away.

#include <cstdint>

#include "base/RefObject.h"

struct AVFrame;

// 8-bit 4:2:0 planes: luma Width x Height, chroma (Width + 1) div 2 x
// (Height + 1) div 2, rows Stride bytes apart.
struct TPlanes420 {
  uint8_t* Plane[3] = {};
  int32_t Stride[3] = {};
  int32_t Width = 0, Height = 0;
};

// The field of parity Parity (0: rows 0, 2, 4 ...; 1: rows 1, 3, 5 ...) of
// In made whole into Out, of the same size; Out's planes must not overlap
// In's.
void DeinterlaceField420(const TPlanes420& In, const TPlanes420& Out, int32_t Parity);

// Deinterlaces decoded pictures into a picture of its own, kept between
// calls (no allocation while the size and format stay).
class TFieldDeinterlacer : public TRefObject {
public:
  // The field of parity Parity of Frame (of FFmpeg pixel format Format) as
  // a whole picture of the same format, size and colour tags, owned by the
  // deinterlacer and valid until the next call; nil for a format other
  // than 8-bit planar 4:2:0 or a picture smaller than 2 x 2.
  const AVFrame* Deinterlace(const AVFrame* Frame, int32_t Format, int32_t Parity);

protected:
  void Dispose() override;

private:
  AVFrame* FOut = nullptr;
};
