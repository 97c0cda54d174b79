#pragma once
// The pixel size of a picture file, read from as few bytes as its kind
// allows: PNG, GIF and BMP from their headers, the own ".qzgfx" container
// from its header fields, every other kind (JPEG included) as the image
// loader delivers it. The lower-cased extension chooses the reader, never
// the content: a ".png" holding a JPEG answers 0 x 0.
//
// Sizes beyond 65,535 keep their low 16 bits (the old project formats store
// them so). Every failure - a missing file, one that cannot be opened, a
// short or damaged header - answers 0 x 0 and raises nothing.

#include <cstdint>

#include "base/Types.h"

class TStream;

void GetAnyImageSize(const String& FileName, uint16_t& Width, uint16_t& Height);

// The header readers on a stream at its start; false (and 0 x 0) when the
// header is short or not of their kind. They read only the bytes they need
// and raise nothing. A GIF answers its screen's size, as it is loaded (its
// first image's, its extension blocks skipped by their lengths, when the
// screen is past GifAtlasLimit); a BMP stored top-down (a negative
// height) answers its height as one stored bottom-up.
bool GetPngImageSize(TStream* S, uint16_t& Width, uint16_t& Height);
bool GetGifImageSize(TStream* S, uint16_t& Width, uint16_t& Height);
bool GetBmpImageSize(TStream* S, uint16_t& Width, uint16_t& Height);

// Whether the stream starts like a JFIF JPEG (the APP0 length's low byte 16
// and "JFI" at byte 5).
bool IsJfifStream(TStream* S);
