#pragma once
// A view of the rows of a 32-bit bitmap (bytes blue, green, red, alpha), as
// the colour filters and colour adjustment work on them. The view does not
// own the pixels.

#include <cstddef>
#include <cstdint>

class TPixelFormat;

struct TPixelRows {
  uint8_t* Bits = nullptr;  // first byte of row 0
  ptrdiff_t Stride = 0;     // bytes from a row to the next (negative for bottom-up memory)
  int32_t Width = 0;
  int32_t Height = 0;
  const TPixelFormat* Format = nullptr;  // the layout of the pixels, when known

  uint8_t* Row(int32_t Y) const { return Bits + ptrdiff_t(Y) * Stride; }
};
