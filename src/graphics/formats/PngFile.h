#pragma once
// PNG files read by the system's own codec.
//
// A TPngFile holds one PNG image as the ordered list of its chunks, one chunk
// object per chunk of the file; the IHDR chunk owns the decoded image buffer
// (palette indices or BGR bytes in bottom-up rows padded to 4 bytes, a
// 256-entry palette, and a separate top-down alpha plane for the colour types
// with alpha). The first IDAT chunk decodes the whole image data, following
// it across further IDAT chunks; later IDAT chunks are skipped.
//
// Deliberate departures from a strict reader: CRCs are read but never
// compared; 16-bit samples keep only their high byte; decoded colour samples
// (not grey samples, whose palette is corrected instead) pass through the
// gamma table of a gAMA chunk read before them; cHRM chunks are dropped.
// Declared sizes are checked against the system's pixel cap before the image
// buffer is allocated, and no chunk allocates more than the stream holds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Types.h"

class TStream;
class TPngFile;
class TChunkIHDR;

// The codec's errors; all derive directly from Exception.
VC_DECLARE_EXCEPTION(EPngError, Exception);
VC_DECLARE_EXCEPTION(EPNGOutMemory, Exception);
VC_DECLARE_EXCEPTION(EPngInvalidCRC, Exception);
VC_DECLARE_EXCEPTION(EPNGNotExists, Exception);
VC_DECLARE_EXCEPTION(EPNGMissingPalette, Exception);
VC_DECLARE_EXCEPTION(EPNGCouldNotLoadResource, Exception);
VC_DECLARE_EXCEPTION(EPNGInvalidFileHeader, Exception);
VC_DECLARE_EXCEPTION(EPngUnexpectedEnd, Exception);
VC_DECLARE_EXCEPTION(EPNGIHDRNotFirst, Exception);
VC_DECLARE_EXCEPTION(EPngInvalidIHDR, Exception);
VC_DECLARE_EXCEPTION(EPNGSizeExceeds, Exception);
VC_DECLARE_EXCEPTION(EPNGUnknownCompression, Exception);
VC_DECLARE_EXCEPTION(EPNGUnknownInterlace, Exception);
VC_DECLARE_EXCEPTION(EPNGInvalidPalette, Exception);
VC_DECLARE_EXCEPTION(EPNGUnknownCriticalChunk, Exception);
VC_DECLARE_EXCEPTION(EPNGNoImageData, Exception);
VC_DECLARE_EXCEPTION(EPNGMissingMultipleIDAT, Exception);
VC_DECLARE_EXCEPTION(EPNGZLIBError, Exception);
VC_DECLARE_EXCEPTION(EPNGHeaderNotPresent, Exception);
VC_DECLARE_EXCEPTION(EPNGCannotChangeTransparent, Exception);

// The messages of the errors, as the codec raises them.
namespace PngMessages {
extern const char16_t* const InvalidFileHeader;
extern const char16_t* const UnexpectedEnd;
extern const char16_t* const IHDRNotFirst;
extern const char16_t* const InvalidIHDR;
extern const char16_t* const SizeExceeds;
extern const char16_t* const UnknownCompression;
extern const char16_t* const UnknownInterlace;
extern const char16_t* const InvalidPalette;
extern const char16_t* const UnknownCriticalChunk;
extern const char16_t* const NoImageData;
extern const char16_t* const MissingMultipleIDAT;
extern const char16_t* const ZLIBError;  // zlib's description follows it
extern const char16_t* const HeaderNotPresent;
extern const char16_t* const CannotChangeTransparent;
extern const char16_t* const NoSuchPaletteEntry;
extern const char16_t* const CannotResize;
}  // namespace PngMessages

enum class TInterlaceMethod : uint8_t { imNone, imAdam7 };
enum class TPNGTransparencyMode : uint8_t { ptmNone, ptmBit, ptmPartial };

#pragma pack(push, 1)
struct TIHDRData {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint8_t BitDepth = 0;
  uint8_t ColorType = 0;
  uint8_t CompressionMethod = 0;
  uint8_t FilterMethod = 0;
  uint8_t InterlaceMethod = 0;
};
#pragma pack(pop)
static_assert(sizeof(TIHDRData) == 13);

// One palette entry of the image buffer: blue, green, red, a zero byte.
struct TPngPaletteEntry {
  uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
};

// CRC-32 of the PNG standard; the table is built at compile time.
uint32_t UpdatePngCrc(uint32_t Crc, const uint8_t* Buffer, size_t Length);

class TChunk {
public:
  explicit TChunk(TPngFile* AOwner);
  virtual ~TChunk() = default;
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  std::vector<uint8_t> Data;  // DataSize + 1 bytes
  uint32_t DataSize = 0;
  TPngFile* Owner = nullptr;
  char Name[4] = {};

  // The chunk type the class stands for; empty for the plain chunk.
  virtual std::string GetName() const { return {}; }
  // Reads Size data bytes and the CRC (never compared); false ends the
  // chunk loop. A size beyond the stream's end raises EStreamReadError
  // before anything is allocated.
  virtual bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size);

  void ResizeData(uint32_t N);
  int32_t Index() const;
  TChunkIHDR* Header() const;
  std::string ChunkName() const { return std::string(Name, 4); }
};

class TChunkIHDR : public TChunk {
public:
  using TChunk::TChunk;
  std::string GetName() const override { return "IHDR"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;

  TIHDRData IHDRData;
  // The image buffer.
  bool HasPalette = false;
  uint16_t BitCount = 0;            // bits per buffer pixel, 0 for an unknown layout
  TPngPaletteEntry Palette[256] = {};
  uint32_t BytesPerRow = 0;
  std::vector<uint8_t> ImageData;   // bottom-up rows
  std::vector<uint8_t> ImageAlpha;  // Width x Height, top-down; empty without alpha

  // Builds a zeroed buffer for IHDRData; raises EPNGSizeExceeds past the
  // pixel cap.
  void PrepareImageData();
  void FreeImageData();
  uint8_t* Row(uint32_t Y) { return ImageData.data() + size_t(IHDRData.Height - 1 - Y) * BytesPerRow; }
};

class TChunkIEND : public TChunk {
public:
  using TChunk::TChunk;
  std::string GetName() const override { return "IEND"; }
};

class TChunkPLTE : public TChunk {
public:
  using TChunk::TChunk;
  std::string GetName() const override { return "PLTE"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
  uint32_t Count = 0;
};

class TChunktRNS : public TChunk {
public:
  using TChunk::TChunk;
  std::string GetName() const override { return "tRNS"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
  bool BitTransparency = false;
  uint8_t PaletteValues[256] = {};
};

class TChunkgAMA : public TChunk {
public:
  explicit TChunkgAMA(TPngFile* AOwner);
  std::string GetName() const override { return "gAMA"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
  uint32_t Gamma() const;
};

class TChunkIDAT : public TChunk {
public:
  using TChunk::TChunk;
  std::string GetName() const override { return "IDAT"; }
  // Decodes the whole image data (PngImageData.cpp).
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
};

class TChunktIME : public TChunk {
public:
  using TChunk::TChunk;
  std::string GetName() const override { return "tIME"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
  uint16_t Year = 0;
  uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

class TChunktEXt : public TChunk {
public:
  using TChunk::TChunk;
  std::string GetName() const override { return "tEXt"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
  std::string Keyword;
  std::string Text;
};

class TChunkzTXt : public TChunktEXt {
public:
  using TChunktEXt::TChunktEXt;
  std::string GetName() const override { return "zTXt"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
};

// The chunk-class registry, in lookup order: IEND, IHDR, IDAT, PLTE, gAMA,
// tRNS, tIME, tEXt, zTXt.
struct TPngChunkClass {
  char Name[5];
  TChunk* (*Create)(TPngFile* Owner);
};
const std::vector<TPngChunkClass>& PngChunkClasses();

class TPngFile {
public:
  TPngFile();
  ~TPngFile();
  TPngFile(const TPngFile&) = delete;
  TPngFile& operator=(const TPngFile&) = delete;

  uint8_t InverseGamma[256] = {};
  TInterlaceMethod InterlaceMethod = TInterlaceMethod::imNone;
  std::vector<std::unique_ptr<TChunk>> Chunks;  // file order
  uint8_t GammaTable[256] = {};

  // Reads a whole PNG stream from its position, replacing the chunks; raises
  // the codec's errors and stream errors. On an exception the chunks read so
  // far stay.
  void LoadFromStream(TStream* Stream);

  // Raises EPNGHeaderNotPresent without an IHDR first chunk.
  TChunkIHDR* Header() const;
  bool HeaderPresent() const;
  uint32_t Width() const;
  uint32_t Height() const;
  bool Empty() const { return Chunks.empty(); }
  TPNGTransparencyMode TransparencyMode() const;

  // The first chunk of class T or derived; nil when none.
  template <class T>
  T* ItemFromClass() const {
    for (const auto& C : Chunks)
      if (auto* P = dynamic_cast<T*>(C.get())) return P;
    return nullptr;
  }

  // Bytes of a filtered row of Width pixels and bytes of one complete pixel
  // (both 0 without a header).
  void GetPixelInfo(uint32_t& LineSize, uint32_t& Offset) const;
  uint8_t* GetScanline(uint32_t Y) const;
  uint8_t* GetAlphaScanline(uint32_t Y) const;
  // Entry Index of the image buffer's palette; EPngError at or beyond the
  // PLTE chunk's count.
  TPngPaletteEntry GetPaletteItem(uint32_t Index) const;

private:
  void ClearChunks();
};

// The inflated ICC profile of the stream's iCCP chunk (reading from the
// stream's position), empty when there is none or it does not inflate.
TByteArray GetPngIcc(TStream* Stream);

// Inflates a whole zlib stream; false (Error set) on corrupt data or output
// past Limit bytes.
bool PngInflateWhole(const uint8_t* Data, size_t Size, TByteArray& Out, String& Error, size_t Limit);
