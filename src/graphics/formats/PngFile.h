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
// Deliberate departures from a strict reader: CRCs are read but compared
// only for the IHDR chunk, whose damage would make every field untrustworthy; 16-bit samples keep only their high byte; decoded colour samples
// (not grey samples, whose palette is corrected instead) pass through the
// gamma table of a gAMA chunk read before them; cHRM chunks are dropped.
// Declared sizes are checked against the system's pixel cap, and the image
// buffer is allocated only when the IDAT data could inflate to fill it
// (deflate expands at most 1032 to 1); no chunk allocates more than the
// stream holds.
//
// The object also writes itself back as a PNG stream (the image as IDAT
// chunks of at most MaxIdatSize bytes, rows filtered by a choice among
// Filters) and offers small editing operations; the rest of the system only
// reads.

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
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
extern const char16_t* const UnknownFilter;  // a row filter type above 4
extern const char16_t* const InvalidPalette;
extern const char16_t* const UnknownCriticalChunk;
extern const char16_t* const NoImageData;
extern const char16_t* const MissingMultipleIDAT;
extern const char16_t* const ZLIBError;  // zlib's description follows it
extern const char16_t* const HeaderNotPresent;
extern const char16_t* const CannotChangeTransparent;
extern const char16_t* const NoSuchPaletteEntry;
extern const char16_t* const CannotResize;
extern const char16_t* const ExistentCriticalChunk;
extern const char16_t* const InvalidImageForAdd;
extern const char16_t* const ChunksNotCompatible;
}  // namespace PngMessages

enum class TInterlaceMethod : uint8_t { imNone, imAdam7 };
enum class TFilter : uint8_t { pfNone, pfSub, pfUp, pfAverage, pfPaeth };
// A set of TFilter: bit (1 << filter).
using TFilters = uint8_t;
inline constexpr TFilters FilterBit(TFilter F) { return TFilters(1u << uint8_t(F)); }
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

// Bytes whose storage comes zero-filled from calloc: the large blocks of a
// picture come straight from the system already zeroed, so growing a buffer
// with resize writes nothing before the decoder does.
template <class T>
struct TZeroedAllocator {
  using value_type = T;
  TZeroedAllocator() = default;
  template <class U>
  TZeroedAllocator(const TZeroedAllocator<U>&) noexcept {}
  T* allocate(size_t N) {
    if (void* P = std::calloc(N, sizeof(T))) return static_cast<T*>(P);
    throw std::bad_alloc();
  }
  void deallocate(T* P, size_t) noexcept { std::free(P); }
  // Default initialisation leaves the calloc zeros as they are.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... A>
  void construct(U* P, A&&... Args) {
    ::new (static_cast<void*>(P)) U(std::forward<A>(Args)...);
  }
  template <class U>
  bool operator==(const TZeroedAllocator<U>&) const noexcept {
    return true;
  }
};
using TPngBytes = std::vector<uint8_t, TZeroedAllocator<uint8_t>>;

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
  // Reads Size data bytes and the CRC (compared only by the header chunk);
  // false ends the chunk loop. A size beyond the stream's end raises EStreamReadError
  // before anything is allocated.
  virtual bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size);
  // Writes the chunk; false when it cannot be written.
  virtual bool SaveToStream(TStream* Stream);
  // Copies Source's state; the kinds with an image or palette raise
  // EPngError for a source of another kind.
  virtual void Assign(const TChunk* Source);

  // The CRC as the file gives it (after LoadFromStream).
  uint32_t FileCrc = 0;
  // True when FileCrc is the CRC of Name and Data.
  bool CrcMatches() const;

  void ResizeData(uint32_t N);
  // Length, type, data and the CRC over type and data.
  void SaveData(TStream* Stream);
  int32_t Index() const;
  TChunkIHDR* Header() const;
  std::string ChunkName() const { return std::string(Name, 4); }
};

class TChunkIHDR : public TChunk {
public:
  using TChunk::TChunk;
  std::string GetName() const override { return "IHDR"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
  bool SaveToStream(TStream* Stream) override;
  void Assign(const TChunk* Source) override;

  TIHDRData IHDRData;
  // The image buffer.
  bool HasPalette = false;
  uint16_t BitCount = 0;            // bits per buffer pixel, 0 for an unknown layout
  TPngPaletteEntry Palette[256] = {};
  uint32_t BytesPerRow = 0;
  TPngBytes ImageData;   // bottom-up rows
  TPngBytes ImageAlpha;  // Width x Height, top-down; empty without alpha

  // Builds a zeroed buffer for IHDRData; raises EPNGSizeExceeds past the
  // pixel cap.
  void PrepareImageData();
  // The buffer's layout (bit count, palette kind, row size) without its
  // memory, and the allocation that follows it: reading a file allocates
  // only once the image data has shown it can fill the buffer.
  void PrepareLayout();
  void AllocateImageData();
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
  bool SaveToStream(TStream* Stream) override;
  void Assign(const TChunk* Source) override;
  uint32_t Count = 0;
};

class TChunktRNS : public TChunk {
public:
  using TChunk::TChunk;
  std::string GetName() const override { return "tRNS"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
  bool SaveToStream(TStream* Stream) override;
  void Assign(const TChunk* Source) override;
  bool BitTransparency = false;
  uint8_t PaletteValues[256] = {};
};

class TChunkgAMA : public TChunk {
public:
  explicit TChunkgAMA(TPngFile* AOwner);
  std::string GetName() const override { return "gAMA"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
  void Assign(const TChunk* Source) override;
  uint32_t Gamma() const;
};

class TChunkIDAT : public TChunk {
public:
  using TChunk::TChunk;
  std::string GetName() const override { return "IDAT"; }
  // Decodes the whole image data (PngImageData.cpp).
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
  // Encodes the whole image as one or more IDAT chunks (PngImageData.cpp).
  bool SaveToStream(TStream* Stream) override;
};

class TChunktIME : public TChunk {
public:
  using TChunk::TChunk;
  std::string GetName() const override { return "tIME"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
  bool SaveToStream(TStream* Stream) override;
  uint16_t Year = 0;
  uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

class TChunktEXt : public TChunk {
public:
  using TChunk::TChunk;
  std::string GetName() const override { return "tEXt"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
  bool SaveToStream(TStream* Stream) override;
  void Assign(const TChunk* Source) override;
  std::string Keyword;
  std::string Text;
};

class TChunkzTXt : public TChunktEXt {
public:
  using TChunktEXt::TChunktEXt;
  std::string GetName() const override { return "zTXt"; }
  bool LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) override;
  bool SaveToStream(TStream* Stream) override;
};

// The chunk-class registry, in lookup order: IEND, IHDR, IDAT, PLTE, gAMA,
// tRNS, tIME, tEXt, zTXt.
struct TPngChunkClass {
  char Name[5];
  TChunk* (*Create)(TPngFile* Owner);
};
const std::vector<TPngChunkClass>& PngChunkClasses();

// Takes a true-colour picture's decoded rows as BGRA pixels in place of the
// image buffer, for readers that only want the bitmap. The decoder asks
// Accept once, at the image data; when it agrees, Row(Y) gives row Y's Width
// x 4 bytes, which the decoder fills whole (rows the data does not reach get
// zeros), and the image buffer stays empty.
class TPngBgraTarget {
public:
  virtual ~TPngBgraTarget() = default;
  virtual bool Accept(TPngFile* Png) = 0;
  virtual uint8_t* Row(uint32_t Y) = 0;
};

// Takes every picture's decoded rows one at a time, in the image buffer's
// layout, in place of the image buffer, for readers that convert or reduce
// them as they arrive and hold no whole picture. The decoder asks Accept once,
// at the image data (Adam7 pictures are never offered: their rows come in
// passes); when it agrees, Row(Y, Data, Alpha) is called for every row in
// order, Data holding BytesPerRow bytes as Row(Y) of the buffer would and
// Alpha the row's Width alpha bytes (nil for a picture without alpha).
// Rows the data does not reach come as the buffer would hold them (zero
// samples; alpha 255 under a colour key, else 0). The image buffer stays
// empty. A target that wants no rows once it has accepted (WantsRows false)
// gets none: the data is only inflated and unfiltered, for its checks.
class TPngRowTarget {
public:
  virtual ~TPngRowTarget() = default;
  virtual bool Accept(TPngFile* Png) = 0;
  virtual bool WantsRows() const { return true; }
  virtual void Row(uint32_t Y, const uint8_t* Data, const uint8_t* Alpha) = 0;
};

class TPngFile {
public:
  TPngFile();
  ~TPngFile();
  TPngFile(const TPngFile&) = delete;
  TPngFile& operator=(const TPngFile&) = delete;

  uint8_t InverseGamma[256] = {};
  TFilters Filters = FilterBit(TFilter::pfSub);
  int32_t CompressionLevel = 7;  // 0 to 9
  TInterlaceMethod InterlaceMethod = TInterlaceMethod::imNone;
  std::vector<std::unique_ptr<TChunk>> Chunks;  // file order
  uint8_t GammaTable[256] = {};
  // Where RGBA (colour type 6) pictures decode to, when set; see
  // TPngBgraTarget. Not owned.
  TPngBgraTarget* BgraTarget = nullptr;
  // Where every picture's rows go, when set and it accepts (asked before
  // BgraTarget); see TPngRowTarget. Not owned.
  TPngRowTarget* RowTarget = nullptr;

  // Reads a whole PNG stream from its position, replacing the chunks; raises
  // the codec's errors and stream errors. On an exception the chunks read so
  // far stay.
  void LoadFromStream(TStream* Stream);

  // The signature and every chunk.
  void SaveToStream(TStream* Stream);
  // The data length of each IDAT chunk written; values below 65535 store 65535.
  int32_t MaxIdatSize() const { return FMaxIdatSize; }
  void SetMaxIdatSize(int32_t Value) { FMaxIdatSize = std::max(Value, 65535); }

  // Creates and inserts an optional chunk by its registered type ("gAMA"
  // after IHDR; "tRNS" after PLTE, else before the first IDAT, else after
  // IHDR; others before IEND); EPngError for the critical kinds, an
  // existing gAMA or tRNS, or an object without IHDR or IEND.
  TChunk* AddChunk(const std::string& Type);
  void AddtEXt(const std::string& Keyword, const std::string& Text);
  void AddzTXt(const std::string& Keyword, const std::string& Text);
  void RemoveTransparency();
  void CreateAlpha();
  // The tRNS colour, red in the low byte; 0 without tRNS.
  uint32_t GetTransparentColor() const;
  void SetTransparentColor(uint32_t Color);
  // Chunks and settings copied from Source (a null source clears).
  void AssignPNG(const TPngFile& Source);
  void Clear() { ClearChunks(); }
  // A pixel, red in the low byte; 0 outside the picture. Grey and palette
  // pictures go through the gamma table.
  uint32_t GetPixels(int32_t X, int32_t Y) const;
  void SetPixels(int32_t X, int32_t Y, uint32_t Color);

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
  int32_t FMaxIdatSize = 65535;
};

// The inflated ICC profile of the stream's iCCP chunk (reading from the
// stream's position), empty when there is none or it does not inflate.
TByteArray GetPngIcc(TStream* Stream);

// Inflates a whole zlib stream; false (Error set) on corrupt data or output
// past Limit bytes.
bool PngInflateWhole(const uint8_t* Data, size_t Size, TByteArray& Out, String& Error, size_t Limit);
