#pragma once
// The BMP writer: any bitmap of 16, 24, 32 or 64 bits per pixel as an
// uncompressed BMP file (54-byte header, bottom-up rows padded to four bytes,
// pixel bytes as the bitmap holds them, except that 64-bit pixels are
// written as BMP readers take them: sRGB-encoded 16-bit samples become linear
// light in signed 2.13 fixed point). Also a row-by-row writer and a byte
// run-length encoder.

#include <cstdint>
#include <span>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TBitmap;
class TStream;

// False, with nothing written, for a nil argument or another bit count.
[[nodiscard]] bool WriteBmpToStream(TBitmap* Bitmap, TStream* Stream);
// False when the file cannot be created; write errors raise.
[[nodiscard]] bool WriteBmpToFile(TBitmap* Bitmap, const String& FileName);

// Count pixels of Row from Offset; the 1- to 3-byte forms pad to four bytes
// when Pad.
void WritePixels8(std::span<const uint8_t> Row, int32_t Offset, int32_t Count, TStream* Stream, bool Pad);
void WritePixels16(std::span<const uint16_t> Row, int32_t Offset, int32_t Count, TStream* Stream, bool Pad);
void WritePixels24(std::span<const TFColor> Row, int32_t Offset, int32_t Count, TStream* Stream, bool Pad);
void WritePixels32(std::span<const TFColorA> Row, int32_t Offset, int32_t Count, TStream* Stream, bool Pad);
void WritePixels64(std::span<const TFColor16> Row, int32_t Offset, int32_t Count, TStream* Stream, bool Pad);

class TBitmapSaveHelper : public TRefObject {
public:
  TStream* Stream = nullptr;
  TSize Size;
  int32_t RowSize = 0;
  int32_t RowsWritten = 0;
  std::vector<uint8_t> RowBuffer;
  int32_t XPelsPerMeter = 0;
  int32_t YPelsPerMeter = 0;

  void Open(TStream* AStream, const TSize& ASize, int32_t BitCount, bool WithFileHeader);
  void WriteFColorsA(std::span<const TFColorA> Row);
  void WriteFColors(std::span<const TFColor> Row);
  void WriteWords(std::span<const uint16_t> Row);
  void WriteBytes(std::span<const uint8_t> Row);
  // Returns the stream and forgets it.
  TStream* Close();

private:
  void Put(const void* Src, int32_t PixelBytes, int32_t Count);
};

// Packs Src[Start .. Start + Count - 1] into literal and repeat records;
// returns the bytes written to Dst from DstStart (Dst must have room:
// Count + Count / 128 + 1 bytes).
int32_t EncodeTiffRLE(std::span<const uint8_t> Src, int32_t Start, int32_t Count, std::span<uint8_t> Dst,
                      int32_t DstStart);
