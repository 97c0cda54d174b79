#pragma once
// One field of an interlaced 8-bit planar picture (4:2:0, 4:2:2 or 4:4:4)
// made a whole picture on the CPU, by the rules the video programs' field
// reader draws with, so that a 4:2:0 picture deinterlaced here (the direct
// road: the decoded picture scaled into the encoder's planes) is the one
// the drawn road would show, and a 4:2:2 or 4:4:4 one keeps each field's
// own chroma rows by the same rules (the drawn road takes those through
// 4:2:0 first, which mixes the fields' colour):
// - Luma: the field's own rows stay as they are; a row of the other field
//   stays where it lies within about 20 levels of the range of the rows
//   above and below it (a still part), and is the mean of those two rows
//   where it combs (a moving part). A first or last row of the other
//   field is measured against the one row beside it, and where it combs
//   takes that row.
// - Chroma, per block of the chroma plane (2 x 2 luma samples in 4:2:0, as
//   the 4:2:0 picture made from the drawn one keeps it, the mean of the
//   block's two rows; 2 x 1 in 4:2:2; one sample in 4:4:4, whose chroma rows
//   alternate by field as the luma rows do): a block on a chroma row of the
//   field's parity takes that row; a block on a row of the other field
//   takes that row where the picture is still there, and the field's rows
//   above and below it, interpolated along the direction (up to two
//   samples aside each way) in which they match best and corrected by the
//   field's luma of each block (the chroma around it taken as a line of
//   that luma, so that a moving edge the luma shows between the field's
//   chroma rows keeps its place; in 4:2:2 and 4:4:4 the block's own luma
//   row as made whole above), where it moves: where the other field's luma
//   row in the block combs, where the chroma row itself combs hard (80
//   levels), or where its colour (Cb and Cr together, the median over the
//   block and its neighbours on the row) combs against the rows beside it
//   by more than about 16 levels while it continues its own field's rows
//   two away.

#include <cstdint>

#include "base/RefObject.h"

struct AVFrame;

// 8-bit planes: luma Width x Height, chroma of (Width + 1) div 2 columns
// where ChromaHalfWidth (else Width) and (Height + 1) div 2 rows where
// ChromaHalfHeight (else Height); rows Stride bytes apart. 4:2:0 by default.
struct TFieldPlanes {
  uint8_t* Plane[3] = {};
  int32_t Stride[3] = {};
  int32_t Width = 0, Height = 0;
  bool ChromaHalfWidth = true, ChromaHalfHeight = true;
};

// The field of parity Parity (0: rows 0, 2, 4 ...; 1: rows 1, 3, 5 ...) of
// In made whole into Out, of the same size and layout; Out's planes must
// not overlap In's.
void DeinterlaceField(const TFieldPlanes& In, const TFieldPlanes& Out, int32_t Parity);

// Deinterlaces decoded pictures into a picture of its own, kept between
// calls (no allocation while the size and format stay).
class TFieldDeinterlacer : public TRefObject {
public:
  // The field of parity Parity of Frame (of FFmpeg pixel format Format) as
  // a whole picture of the same format, size and colour tags, owned by the
  // deinterlacer and valid until the next call; nil for a format other
  // than 8-bit planar 4:2:0, 4:2:2 or 4:4:4 (either range) or a picture
  // smaller than 2 x 2.
  const AVFrame* Deinterlace(const AVFrame* Frame, int32_t Format, int32_t Parity);

protected:
  void Dispose() override;

private:
  AVFrame* FOut = nullptr;
};
