#pragma once
// Pixel formats and pixel converters.
//
// A pixel format says how one pixel lies in memory. It is named by a layout
// string of channels, each a letter and a bit width, written from the most
// significant bits down: "A8R8G8B8" is a 32-bit pixel with blue in byte 0 and
// alpha in byte 3. Letters: X filler, R G B colour, A alpha, Y grey; a
// lower-case r, g, b or y marks colour premultiplied by alpha. Any other
// character (a lower-case a or x among them), a width of 0 or digits without a
// letter make the string invalid; an invalid string still yields a format, one
// without channels.
//
// There is exactly one format object per layout string for the life of the
// process (case matters), so formats compare by pointer. Converters between
// two formats are made on first request and cached with the source format.
// GetPixelFormat and GetConverter may be called from any thread.

#include <cstdint>
#include <span>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TPixelFormat : public TRefObject {
public:
  // The layout string as passed in; the fields below are fixed at creation.
  TByteString FormatStr;
  bool HasColor = false;       // some channel is R, G or B
  bool HasGray = false;        // a grey channel (Y or y)
  bool HasAlpha = false;       // an alpha channel (A)
  bool Premultiplied = false;  // some letter was a lower-case r, g, b or y
  bool HasBitFields = false;   // some channel width is not a multiple of 8
  int32_t BitsPerPixel = 0;    // all channel widths, fillers included
  int32_t BytesPerPixel = 1;   // (BitsPerPixel - 1) div 8 + 1

  // True when FormatStr is Text exactly; a nil format matches only "".
  static bool IsFormat(const TPixelFormat* F, const String& Text);
  bool IsFormat(const String& Text) const { return IsFormat(this, Text); }
  // The layout string; empty for a nil format.
  static String GetFormatStr(const TPixelFormat* F);
  String GetFormatStr() const { return GetFormatStr(this); }
};

// Converts runs of pixels from one format into another. The checked entry
// points refuse (false, nothing written) when an offset is negative or either
// side lacks room for Count pixels in the formats the converter was made for.
// Destination indexes count elements (2, 3, 4 or 8 bytes); source offsets
// count bytes. Converters hold no per-call state and may run on several
// threads at once.
class TPixelConverter : public TRefObject {
public:
  [[nodiscard]] virtual bool Convert(std::span<uint8_t> Dst, std::span<const uint8_t> Src, int32_t DstOffset,
                                     int32_t SrcOffset, int32_t Count) = 0;
  [[nodiscard]] virtual bool ConvertToWords(std::span<uint16_t> Dst, std::span<const uint8_t> Src,
                                            int32_t DstIndex, int32_t SrcOffset, int32_t Count) = 0;
  [[nodiscard]] virtual bool ConvertToFColor(std::span<TFColor> Dst, std::span<const uint8_t> Src,
                                             int32_t DstIndex, int32_t SrcOffset, int32_t Count) = 0;
  [[nodiscard]] virtual bool ConvertToFColorA(std::span<TFColorA> Dst, std::span<const uint8_t> Src,
                                              int32_t DstIndex, int32_t SrcOffset, int32_t Count) = 0;
  [[nodiscard]] virtual bool ConvertToFColor16(std::span<TFColor16> Dst, std::span<const uint8_t> Src,
                                               int32_t DstIndex, int32_t SrcOffset, int32_t Count) = 0;
};

// The interned format of a layout string; never nil.
using TGetPixelFormatFunc = TPixelFormat* (*)(const String& FormatStr);
extern TGetPixelFormatFunc GetPixelFormat;
// The cached converter from Src to Dest (owned by Src's format, never freed by
// callers); nil when either format is nil.
using TGetConverterFunc = TPixelConverter* (*)(TPixelFormat* Dest, TPixelFormat* Src);
extern TGetConverterFunc GetConverter;

// The built-in formats, set before main runs.
extern TPixelFormat* PF_GRAY8;        // "Y8"
extern TPixelFormat* PF_ALPHA8;       // "A8"
extern TPixelFormat* PF_GRAY16;       // "Y16"
extern TPixelFormat* PF_BGR8;         // "R8G8B8": bytes B, G, R
extern TPixelFormat* PF_BGRA8;        // "A8R8G8B8": bytes B, G, R, A
extern TPixelFormat* PF_BGRA16;       // "A16R16G16B16"
extern TPixelFormat* PF_RGB8;         // "B8G8R8": bytes R, G, B
extern TPixelFormat* PF_RGBA8;        // "A8B8G8R8": bytes R, G, B, A
extern TPixelFormat* PF_RGB565;       // "B5G6R5": red in bits 0-4, blue in 11-15
extern TPixelFormat* PF_RGB555;       // "B5G5R5X1": filler bit 0, red 1-5, blue 11-15
extern TPixelFormat* PF_BGRX8;        // "X8B8G8R8": bytes R, G, B, filler
extern TPixelFormat* PF_PREMULBGRA8;  // "A8r8g8b8"
extern TPixelFormat* PF_PREMULRGBA8;  // "A8b8g8r8"

// The 16-bit layouts of BMP files and of the 565/555 bitmap operations (red in
// the high bits, blue in the low bits). Pixels held in that order are labelled
// with these, never with PF_RGB565 / PF_RGB555, so that no conversion swaps red
// and blue.
extern TPixelFormat* PF_BMP565;  // "R5G6B5"
extern TPixelFormat* PF_BMP555;  // "X1R5G5B5"

// Fills the PF_ globals; idempotent. Runs at start-up.
void InitDefPixelFormats();
