/*
 * Reads a PNG stream into a list of chunk objects, gives access to pixels, palette, transparency
 * and texts through them, and writes the list back. TPngFile owns the chunks, and they reach one
 * another through it; the IHDR chunk must stay first, because it holds the picture buffers and the
 * palette the others use. On load a chunk takes its raw payload through TChunk and then parses it;
 * on save, chunks such as tEXt rebuild the payload from their fields first. The gamma tables are
 * shared on the owner and applied while PLTE loads, so gAMA has to precede it. GetPngIcc scans a
 * stream on its own, without building chunks.
 */
#include "graphics/formats/PngFile.h"

#include <array>
#include <cmath>
#include <cstring>

#include "files/Stream.h"
#include "files/ZLib.h"
#include "graphics/formats/PictureLimits.h"

namespace PngMessages {
const char16_t* const InvalidFileHeader =
    u"The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid "
    u"header. This file may be corruped, try obtaining it again.";
const char16_t* const UnexpectedEnd =
    u"This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file.";
const char16_t* const IHDRNotFirst =
    u"This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not the "
    u"first)";
const char16_t* const InvalidIHDR =
    u"The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) "
    u"might be corrupted";
// Also thrown when IsPictureSizeAllowed refuses the area, so both sides can be under 65535 when
// this text appears; RefusedPictureSize then holds the actual size.
const char16_t* const SizeExceeds =
    u"This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the "
    u"maximum size, which is 65535 pixels length.";
const char16_t* const UnknownCompression =
    u"This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be "
    u"decoded.";
const char16_t* const UnknownInterlace =
    u"This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.";
const char16_t* const UnknownFilter =
    u"This \"Portable Network Graphics\" image uses an unknown row filter which could not be decoded.";
const char16_t* const InvalidPalette = u"The \"Portable Network Graphics\" image contains an invalid palette.";
const char16_t* const UnknownCriticalChunk =
    u"This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.";
const char16_t* const NoImageData = u"This \"Portable Network Graphics\" image contains no data.";
const char16_t* const MissingMultipleIDAT =
    u"This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
// Ends with a label, so that the description of the particular error can follow it.
const char16_t* const ZLIBError =
    u"Could not decompress the image because it contains invalid compressed data.\r\n Description: ";
const char16_t* const HeaderNotPresent =
    u"This operation is not valid because the current image contains no valid header.";
const char16_t* const CannotChangeTransparent =
    u"Setting bit transparency color is not allowed for png images containing alpha value for each pixel "
    u"(COLOR_RGBALPHA and COLOR_GRAYSCALEALPHA)";
const char16_t* const NoSuchPaletteEntry = u"There is no such palette entry.";
const char16_t* const CannotResize =
    u"The \"Portable Network Graphics\" image can not be resize by changing width and height properties. Try "
    u"assigning the image from a bitmap.";
const char16_t* const ExistentCriticalChunk =
    u"The program tried to add a existent critical chunk to the current image which is not allowed.";
const char16_t* const InvalidImageForAdd =
    u"It's not allowed to add a new chunk because the current image is invalid.";
const char16_t* const ChunksNotCompatible = u"The chunks must be compatible to be assigned.";
}  // namespace PngMessages

namespace {
// Both LoadFromStream and GetPngIcc compare the first eight bytes of a stream with these, and
// SaveToStream writes them before the first chunk.
const uint8_t Signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// Decompressed texts and profiles are refused past this size.
constexpr size_t MaxInflatedText = 104857600;

// Builds the table for the reflected CRC-32, which handles the low bit first. Each entry is the
// effect of eight single-bit steps on one byte value: 128 shifts down to 1 in seven steps, and the
// eighth gives T[128] = 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> T{};
  for (uint32_t N = 0; N < 256; ++N) {
    uint32_t C = N;
    for (int K = 0; K < 8; ++K) C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
    T[N] = C;
  }
  return T;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

// PNG integers are big-endian, so the bytes are split by shifts and the result does not depend on
// the machine: 320 (0x140) becomes 0, 0, 1, 0x40.
void PutBE32(uint8_t* P, uint32_t V) {
  P[0] = uint8_t(V >> 24);
  P[1] = uint8_t(V >> 16);
  P[2] = uint8_t(V >> 8);
  P[3] = uint8_t(V);
}

uint32_t ReadBE32(const uint8_t* P) { return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]; }

// Gives every chunk class a plain function with the same signature, which the class table can
// hold. The caller owns the returned object and has to hand it to the chunk list.
template <class T>
TChunk* Make(TPngFile* Owner) {
  return new T(Owner);
}

// The chunk type as text, up to a zero byte.
std::string TypeText(const char* Type) {
  size_t N = 0;
  while (N < 4 && Type[N]) ++N;
  return std::string(Type, N);
}
}  // namespace

// Advances a running CRC without the initial and final inversion, so that calls can be chained
// over separate buffers. Callers start with 0xFFFFFFFF and invert the last result.
uint32_t UpdatePngCrc(uint32_t Crc, const uint8_t* Buffer, size_t Length) {
  for (size_t I = 0; I < Length; ++I) Crc = CrcTable[(Crc ^ Buffer[I]) & 0xFF] ^ (Crc >> 8);
  return Crc;
}

// Maps a chunk type to the function that creates its object. A type not listed here gets a plain
// TChunk, which keeps the payload as raw bytes. A new chunk class has to be listed to be used by
// loading, AddChunk and AssignPNG.
const std::vector<TPngChunkClass>& PngChunkClasses() {
  static const std::vector<TPngChunkClass> Classes = {
      {"IEND", &Make<TChunkIEND>}, {"IHDR", &Make<TChunkIHDR>}, {"IDAT", &Make<TChunkIDAT>},
      {"PLTE", &Make<TChunkPLTE>}, {"gAMA", &Make<TChunkgAMA>}, {"tRNS", &Make<TChunktRNS>},
      {"tIME", &Make<TChunktIME>}, {"tEXt", &Make<TChunktEXt>}, {"zTXt", &Make<TChunkzTXt>},
  };
  return Classes;
}

// Inflates a complete zlib stream in 16 KB steps, appending each step to Out. Success requires the
// end of the stream to be reached; bytes after that end are ignored. On failure Out is empty and
// Error holds the reason. Size is narrowed to 32 bits, so it must fit in them.
bool PngInflateWhole(const uint8_t* Data, size_t Size, TByteArray& Out, String& Error, size_t Limit) {
  Out.clear();
  Error.clear();
  TZStreamRec Z;
  if (InflateInit(Z) != kZOk) {
    Error = u"cannot start inflating";
    return false;
  }
  Z.next_in = Data;
  Z.avail_in = uint32_t(Size);
  uint8_t Work[16384];
  bool Ok = false;
  for (;;) {
    Z.next_out = Work;
    Z.avail_out = sizeof(Work);
    const int32_t R = Inflate(Z, kZNoFlush);
    // No preset dictionary is ever supplied, so a stream that asks for one fails like any other
    // error.
    if (R < 0 || R == kZNeedDict) {
      // The library's message is narrow text; constructing the String from its two ends widens it
      // character by character.
      Error = Z.msg ? String(Z.msg, Z.msg + std::strlen(Z.msg)) : ZErrorText(R);
      break;
    }
    const size_t Made = sizeof(Work) - Z.avail_out;
    // Tested before the append, so Out cannot grow past Limit however strongly the data expands.
    if (Out.size() + Made > Limit) {
      Error = u"inflated data too large";
      break;
    }
    Out.insert(Out.end(), Work, Work + Made);
    if (R == kZStreamEnd) {
      Ok = true;
      break;
    }
    // Neither output nor input is left although the end was not reached: the stream is cut short,
    // and further rounds could not finish it.
    if (Made == 0 && Z.avail_in == 0) {
      Error = ZErrorText(kZBufError);
      break;
    }
  }
  InflateEnd(Z);
  // The part inflated before an error is dropped, so that no caller takes it for the whole.
  if (!Ok) Out.clear();
  return Ok;
}

// ---- Chunks ------------------------------------------------------------------------

TChunk::TChunk(TPngFile* AOwner) : Data(1), Owner(AOwner) {}

// Keeps one byte more than the payload, so that Data.data() is a valid pointer even for an empty
// chunk. DataSize, not Data.size(), is the length to read, check and write. Bytes already present
// survive a resize.
void TChunk::ResizeData(uint32_t N) {
  DataSize = N;
  Data.resize(size_t(N) + 1);
}

// Searches the owner's list for this very object and returns -1 when it is not there. The result
// is a position in the list and goes stale once a chunk is inserted or erased before it.
int32_t TChunk::Index() const {
  for (size_t I = 0; I < Owner->Chunks.size(); ++I)
    if (Owner->Chunks[I].get() == this) return int32_t(I);
  return -1;
}

TChunkIHDR* TChunk::Header() const { return Owner->Header(); }

// Reads the payload and the CRC behind it, which leaves the stream at the next chunk's length
// field. Overrides call this first and then parse Data. The CRC is only stored here; comparing it
// is left to CrcMatches.
bool TChunk::LoadFromStream(TStream* Stream, const char*, uint32_t Size) {
  // A length past the stream's end would fail at the CRC read anyway; fail
  // before allocating for it.
  if (int64_t(Size) > Stream->GetCount()) throw EStreamReadError(u"PNG chunk data runs past the end of the stream");
  ResizeData(Size);
  if (Size > 0) Stream->ReadBuffer(Data.data(), int32_t(Size));
  FileCrc = Stream->ReadDWordBE();
  return true;
}

// The CRC covers the four type bytes and the payload, but not the length field, so the two are
// chained in that order.
bool TChunk::CrcMatches() const {
  const uint32_t Crc = UpdatePngCrc(UpdatePngCrc(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(Name), 4), Data.data(),
                                    DataSize);
  return (Crc ^ 0xFFFFFFFFu) == FileCrc;
}

// Writes length, type, payload and CRC. The CRC is computed afresh from Data, so changed payloads
// need no update of FileCrc. Overrides of SaveToStream must have Data and DataSize ready before
// they get here.
void TChunk::SaveData(TStream* Stream) {
  Stream->WriteDWordBE(DataSize);
  Stream->WriteBuffer(Name, 4);
  if (DataSize) Stream->WriteBuffer(Data.data(), int32_t(DataSize));
  uint32_t Crc = UpdatePngCrc(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(Name), 4);
  Crc = UpdatePngCrc(Crc, Data.data(), DataSize);
  Stream->WriteDWordBE(Crc ^ 0xFFFFFFFFu);
}

bool TChunk::SaveToStream(TStream* Stream) {
  SaveData(Stream);
  return true;
}

// Copies type and payload but not Owner, so the copy goes on belonging to its own file. Classes
// that keep their values in fields override this.
void TChunk::Assign(const TChunk* Source) {
  std::memcpy(Name, Source->Name, 4);
  ResizeData(Source->DataSize);
  std::memcpy(Data.data(), Source->Data.data(), Source->DataSize);
}

// Rebuilds the 13 bytes from the fields: two 32-bit sides and five single bytes.
bool TChunkIHDR::SaveToStream(TStream* Stream) {
  ResizeData(13);
  PutBE32(Data.data(), IHDRData.Width);
  PutBE32(Data.data() + 4, IHDRData.Height);
  Data[8] = IHDRData.BitDepth;
  Data[9] = IHDRData.ColorType;
  Data[10] = IHDRData.CompressionMethod;
  Data[11] = IHDRData.FilterMethod;
  // The interlace byte comes from the owner's setting, not from IHDRData, so changing
  // InterlaceMethod on the file is enough to change what is saved.
  Data[12] = uint8_t(Owner->InterlaceMethod);
  return TChunk::SaveToStream(Stream);
}

void TChunkIHDR::Assign(const TChunk* Source) {
  auto* S = dynamic_cast<const TChunkIHDR*>(Source);
  if (!S) throw EPngError(PngMessages::ChunksNotCompatible);
  IHDRData = S->IHDRData;
  // This clears the palette and both buffers, so the copies from the source must come after it.
  PrepareImageData();
  ImageData = S->ImageData;
  ImageAlpha = S->ImageAlpha;
  std::copy(std::begin(S->Palette), std::end(S->Palette), std::begin(Palette));
}

// The header's palette holds gamma-mapped colours, so they go back through InverseGamma before
// being written. Three bytes are stored per entry, red first.
bool TChunkPLTE::SaveToStream(TStream* Stream) {
  ResizeData(Count * 3);
  const TChunkIHDR* H = Header();
  for (uint32_t I = 0; I < Count; ++I) {
    const TPngPaletteEntry& E = H->Palette[I];
    Data[I * 3] = Owner->InverseGamma[E.Red];
    Data[I * 3 + 1] = Owner->InverseGamma[E.Green];
    Data[I * 3 + 2] = Owner->InverseGamma[E.Blue];
  }
  return TChunk::SaveToStream(Stream);
}

// Only the count belongs to this chunk; the colours live in the header's palette and are copied by
// TChunkIHDR::Assign.
void TChunkPLTE::Assign(const TChunk* Source) {
  auto* S = dynamic_cast<const TChunkPLTE*>(Source);
  if (!S) throw EPngError(PngMessages::ChunksNotCompatible);
  Count = S->Count;
}

bool TChunktRNS::SaveToStream(TStream* Stream) {
  if (DataSize <= 256) std::memcpy(Data.data(), PaletteValues, DataSize);
  return TChunk::SaveToStream(Stream);
}

void TChunktRNS::Assign(const TChunk* Source) {
  TChunk::Assign(Source);
  if (auto* S = dynamic_cast<const TChunktRNS*>(Source)) {
    std::memcpy(PaletteValues, S->PaletteValues, sizeof(PaletteValues));
    BitTransparency = S->BitTransparency;
  }
}

void TChunkgAMA::Assign(const TChunk* Source) {
  if (!dynamic_cast<const TChunkgAMA*>(Source)) throw EPngError(PngMessages::ChunksNotCompatible);
  ResizeData(4);
  PutBE32(Data.data(), static_cast<const TChunkgAMA*>(Source)->Gamma());
}

bool TChunktIME::SaveToStream(TStream* Stream) {
  ResizeData(7);
  const uint8_t D[7] = {uint8_t(Year >> 8), uint8_t(Year), Month, Day, Hour, Minute, Second};
  std::memcpy(Data.data(), D, 7);
  return TChunk::SaveToStream(Stream);
}

// Lays out the keyword, a zero byte and the text, which has no terminator of its own. "Title" with
// "Cat" takes 5 + 1 + 3 = 9 bytes, with the zero at index 5.
bool TChunktEXt::SaveToStream(TStream* Stream) {
  ResizeData(uint32_t(Keyword.size() + 1 + Text.size()));
  std::memcpy(Data.data(), Keyword.data(), Keyword.size());
  Data[Keyword.size()] = 0;
  std::memcpy(Data.data() + Keyword.size() + 1, Text.data(), Text.size());
  return TChunk::SaveToStream(Stream);
}

void TChunktEXt::Assign(const TChunk* Source) {
  if (auto* S = dynamic_cast<const TChunktEXt*>(Source)) {
    Keyword = S->Keyword;
    Text = S->Text;
  }
}

// Compresses Text at the owner's level and stores the keyword, a zero byte, the method byte 0 and
// the zlib data. A false result makes TPngFile::SaveToStream throw.
bool TChunkzTXt::SaveToStream(TStream* Stream) {
  // An empty text is replaced by one space, and the change stays in the field after saving.
  if (Text.empty()) Text = " ";
  TZStreamRec Z;
  if (DeflateInit(Z, Owner->CompressionLevel) != kZOk) return false;
  // The buffer has room for the worst case, so a single Deflate call with kZFinish can complete
  // the stream; any result other than the stream's end counts as failure.
  std::vector<uint8_t> Packed(size_t(ZCompressBound(int64_t(Text.size()))) + 16);
  Z.next_in = reinterpret_cast<const uint8_t*>(Text.data());
  Z.avail_in = uint32_t(Text.size());
  Z.next_out = Packed.data();
  Z.avail_out = uint32_t(Packed.size());
  const int32_t R = Deflate(Z, kZFinish);
  const size_t Made = Packed.size() - Z.avail_out;
  DeflateEnd(Z);
  if (R != kZStreamEnd) return false;
  ResizeData(uint32_t(Keyword.size() + 2 + Made));
  std::memcpy(Data.data(), Keyword.data(), Keyword.size());
  Data[Keyword.size()] = 0;
  Data[Keyword.size() + 1] = 0;
  std::memcpy(Data.data() + Keyword.size() + 2, Packed.data(), Made);
  return TChunk::SaveToStream(Stream);
}

// clear() alone would keep the memory, so shrink_to_fit() asks for its release; a large picture
// should not linger while the next one is laid out.
void TChunkIHDR::FreeImageData() {
  ImageData.clear();
  ImageData.shrink_to_fit();
  ImageAlpha.clear();
  ImageAlpha.shrink_to_fit();
}

// Derives the buffer format from the header fields without allocating pixels, and resets the
// palette and old buffers. Throws when the size is refused.
void TChunkIHDR::PrepareLayout() {
  FreeImageData();
  for (TPngPaletteEntry& E : Palette) E = {};
  BitCount = 0;
  HasPalette = false;
  const uint8_t CT = IHDRData.ColorType, D = IHDRData.BitDepth;
  if (CT == 0 || CT == 3 || CT == 4) {
    if (D == 1 || D == 2 || D == 4 || D == 8) BitCount = D;
    // 16-bit samples are kept in memory as 8 bits, which is why the pixel methods below cap the
    // depth at 8.
    if (D == 16) BitCount = 8;
    HasPalette = BitCount != 0;
  } else if (CT == 2 || CT == 6) {
    BitCount = 24;
  }
  // A refused size is noted, so that the refusal names it.
  if (!IsPictureSizeAllowed(IHDRData.Width, IHDRData.Height)) throw EPNGSizeExceeds(PngMessages::SizeExceeds);
  // Rows are padded to a multiple of four bytes. At 24 bits and a width of 5, 120 bits round up to
  // 128, giving 16 bytes. With the sides already limited to 65535, the 32-bit product cannot
  // overflow.
  BytesPerRow = ((uint32_t(BitCount) * IHDRData.Width + 31) & ~31u) / 8;
}

// Needs BytesPerRow, so PrepareLayout must have run. The alpha plane is separate from the colours,
// one byte per pixel without row padding, and exists just for the two colour types with alpha.
void TChunkIHDR::AllocateImageData() {
  const uint8_t CT = IHDRData.ColorType;
  // Both buffers are empty here, so resizing gives fresh zeroed storage.
  if (CT == 4 || CT == 6) ImageAlpha.resize(size_t(IHDRData.Width) * IHDRData.Height);
  ImageData.resize(size_t(BytesPerRow) * IHDRData.Height);
}

void TChunkIHDR::PrepareImageData() {
  PrepareLayout();
  AllocateImageData();
}

bool TChunkIHDR::LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) {
  if (!TChunk::LoadFromStream(Stream, ChunkName, Size)) return false;
  if (DataSize < 13) throw EPngInvalidIHDR(PngMessages::InvalidIHDR);
  // Fills the five single-byte fields in one go; this relies on IHDRData having the file's field
  // order without gaps. The sides arrive big-endian, so the next two lines read them again.
  std::memcpy(&IHDRData, Data.data(), 13);
  IHDRData.Width = ReadBE32(Data.data());
  IHDRData.Height = ReadBE32(Data.data() + 4);
  // Other chunks' CRCs are not compared, but the header's fields decide
  // every allocation and layout: a damaged header is not trusted.
  if (!CrcMatches() || IHDRData.Width == 0 || IHDRData.Height == 0) throw EPngInvalidIHDR(PngMessages::InvalidIHDR);
  // Tests the sides alone and notes a refused size; the area and the thread's budget are tested
  // later in PrepareLayout.
  if (!NotePictureSize(IHDRData.Width <= MaxPictureSide && IHDRData.Height <= MaxPictureSide, IHDRData.Width,
                       IHDRData.Height))
    throw EPNGSizeExceeds(PngMessages::SizeExceeds);
  if (IHDRData.CompressionMethod != 0) throw EPNGUnknownCompression(PngMessages::UnknownCompression);
  // Checked before the cast below, so the owner only receives 0 or 1.
  if (IHDRData.InterlaceMethod > 1) throw EPNGUnknownInterlace(PngMessages::UnknownInterlace);
  Owner->InterlaceMethod = TInterlaceMethod(IHDRData.InterlaceMethod);
  // The buffer is allocated by the image data, once it is known to be able
  // to fill it.
  PrepareLayout();
  return true;
}

bool TChunkPLTE::LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) {
  if (!TChunk::LoadFromStream(Stream, ChunkName, Size)) return false;
  // An entry takes three bytes and the header's palette has room for 256, hence 768 at most. A
  // size of 9 gives 3 entries, while 10 is refused.
  if (Size % 3 != 0 || Size > 768) throw EPNGInvalidPalette(PngMessages::InvalidPalette);
  Count = Size / 3;
  TChunkIHDR* H = Header();
  const uint8_t* G = Owner->GammaTable;
  for (uint32_t I = 0; I < Count; ++I) {
    const uint8_t* E = Data.data() + I * 3;
    // The file stores red, green, blue, and the entry's fields run the other way round, so the
    // indexes are reversed. The colours are gamma-mapped here, once, with the table as it stands
    // at this moment.
    H->Palette[I] = {G[E[2]], G[E[1]], G[E[0]], 0};
  }
  return true;
}

bool TChunktRNS::LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) {
  if (!TChunk::LoadFromStream(Stream, ChunkName, Size)) return false;
  if (Size > 256) throw EPNGInvalidPalette(PngMessages::InvalidPalette);
  // A palette may have more entries than the chunk has values; those without a value count as
  // fully opaque.
  std::memset(PaletteValues, 255, sizeof(PaletteValues));
  if (Size) std::memcpy(PaletteValues, Data.data(), Size);
  switch (Header()->IHDRData.ColorType) {
    case 0:
    case 2:
      BitTransparency = true;
      break;
    // Exactly one entry below 255 is treated as a single transparent colour. Values 255, 0, 255
    // give bit transparency, while 0, 128 give two such entries and TransparencyMode reports
    // partial.
    case 3: {
      uint32_t Below = 0;
      for (uint32_t I = 0; I < Size; ++I) Below += PaletteValues[I] < 255;
      BitTransparency = Below == 1;
      break;
    }
    default:
      break;
  }
  return true;
}

// Starts with a four-byte payload, so that a chunk made by AddChunk already has the size Gamma()
// expects.
TChunkgAMA::TChunkgAMA(TPngFile* AOwner) : TChunk(AOwner) { ResizeData(4); }

uint32_t TChunkgAMA::Gamma() const { return DataSize == 4 ? ReadBE32(Data.data()) : 1; }

bool TChunkgAMA::LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) {
  if (!TChunk::LoadFromStream(Stream, ChunkName, Size)) return false;
  uint32_t Value = 1;
  if (DataSize == 4)
    Value = ReadBE32(Data.data());
  else
    ResizeData(4);
  // Zero would divide by zero in the exponent, so it leaves the tables unchanged.
  if (Value != 0) {
    // The file's value is gamma times 100000, and 2.2 is the display gamma it is corrected for. A
    // value of 100000 gives an exponent of 1 / 2.2, and level 64 then maps to 136; about 45455
    // leaves the levels as they are.
    const double E = 1.0 / (Value / 100000.0 * 2.2);
    for (int I = 0; I < 256; ++I) {
      const double G = I == 0 ? 0.0 : std::pow(I / 255.0, E) * 255.0;
      const int V = int(std::nearbyint(std::min(G, 255.0)));
      Owner->GammaTable[I] = uint8_t(V);
      // Several levels can map to the same V; the highest of them is the one that remains here, so
      // the inverse is not exact for all levels.
      Owner->InverseGamma[uint8_t(V)] = uint8_t(I);
    }
  }
  return true;
}

// The fields are set only from a payload of exactly 7 bytes; with another size they keep their
// values and loading goes on. The year is big-endian: bytes 7 and 0xE8 make 2024.
bool TChunktIME::LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) {
  if (!TChunk::LoadFromStream(Stream, ChunkName, Size)) return false;
  if (Size == 7) {
    const uint8_t* D = Data.data();
    Year = uint16_t(D[0] << 8 | D[1]);
    Month = D[2];
    Day = D[3];
    Hour = D[4];
    Minute = D[5];
    Second = D[6];
  }
  return true;
}

// Splits the payload at its first zero byte. With 9 bytes and the zero at 5, the text gets 9 - 5 -
// 1 = 3 bytes. Without a zero byte the whole payload is the keyword, N is -1 and the text is
// empty. Payloads under 3 bytes leave both fields alone.
bool TChunktEXt::LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) {
  if (!TChunk::LoadFromStream(Stream, ChunkName, Size)) return false;
  if (Size >= 3) {
    const char* D = reinterpret_cast<const char*>(Data.data());
    const size_t K = strnlen(D, DataSize);
    Keyword.assign(D, K);
    const int64_t N = int64_t(DataSize) - int64_t(K) - 1;
    Text = N > 0 ? std::string(D + K + 1, size_t(N)) : std::string();
  }
  return true;
}

// The base class finds the keyword but also puts the compressed bytes into Text, so Text is
// cleared and filled again with the inflated data. An unknown method or damaged data leaves Text
// empty without failing the whole picture.
bool TChunkzTXt::LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) {
  if (!TChunktEXt::LoadFromStream(Stream, ChunkName, Size)) return false;
  if (Size >= 4) {
    Text.clear();
    const size_t MethodAt = Keyword.size() + 1;
    if (MethodAt < DataSize && Data[MethodAt] == 0) {
      TByteArray Out;
      String Err;
      if (PngInflateWhole(Data.data() + MethodAt + 1, DataSize - MethodAt - 1, Out, Err, MaxInflatedText))
        Text.assign(Out.begin(), Out.end());
    }
  }
  return true;
}

// ---- The file ----------------------------------------------------------------------

TPngFile::TPngFile() {
  // Identity tables: without a gAMA chunk the colours pass through unchanged.
  for (int I = 0; I < 256; ++I) GammaTable[I] = InverseGamma[I] = uint8_t(I);
}

TPngFile::~TPngFile() = default;

// Resets the gamma tables as well, so that the gAMA of an earlier picture does not alter the next
// one.
void TPngFile::ClearChunks() {
  Chunks.clear();
  for (int I = 0; I < 256; ++I) GammaTable[I] = InverseGamma[I] = uint8_t(I);
}

// Replaces the current content by the stream's chunks, up to and including IEND. The old chunks
// are gone before the signature is checked, and after an exception the list holds the chunks read
// so far.
void TPngFile::LoadFromStream(TStream* Stream) {
  ClearChunks();
  uint8_t Sig[8] = {};
  if (Stream->ReadBuffer(Sig, 8) != 8 || std::memcmp(Sig, Signature, 8) != 0)
    throw EPNGInvalidFileHeader(PngMessages::InvalidFileHeader);
  bool HasIdat = false;
  size_t N = 0;
  for (;;) {
    ++N;
    uint8_t LenBytes[4];
    if (Stream->GetCount() < 4) throw EPngUnexpectedEnd(PngMessages::UnexpectedEnd);
    Stream->ReadBuffer(LenBytes, 4);
    const uint32_t Length = ReadBE32(LenBytes);
    char Type[4] = {};
    if (Stream->ReadBuffer(Type, 4) != 4) throw EPngUnexpectedEnd(PngMessages::UnexpectedEnd);
    const std::string Name = TypeText(Type);
    if (N == 1 && Name != "IHDR") throw EPNGIHDRNotFirst(PngMessages::IHDRNotFirst);
    // Only the first IDAT gets a chunk object; later ones, like cHRM, are stepped over together
    // with their 4 CRC bytes. N goes back so that it counts just the chunks that are kept.
    if ((HasIdat && Name == "IDAT") || Name == "cHRM") {
      --N;
      Stream->SetPosition(Stream->GetPosition() + int64_t(Length) + 4);
      continue;
    }
    if (Name == "IDAT") HasIdat = true;
    TChunk* C = nullptr;
    for (const TPngChunkClass& K : PngChunkClasses())
      if (Name == K.Name) {
        C = K.Create(this);
        break;
      }
    const bool Plain = C == nullptr;
    if (Plain) C = new TChunk(this);
    std::memcpy(C->Name, Type, 4);
    // The list takes ownership before the chunk loads, so an exception from loading cannot leak
    // it, and the chunk can already be found through the owner.
    Chunks.emplace_back(C);
    // Bit 0x20 in the first letter is the difference between upper and lower case, and PNG marks
    // critical chunks with upper case. An unlisted type beginning with P (0x50) is refused, one
    // beginning with t (0x74) is kept as raw data.
    if (Plain && (uint8_t(Type[0]) & 0x20) == 0 && Type[0] != 0)
      throw EPNGUnknownCriticalChunk(PngMessages::UnknownCriticalChunk);
    if (!C->LoadFromStream(Stream, Type, Length)) break;
    if (Name == "IEND") break;
  }
  if (!HasIdat) throw EPNGNoImageData(PngMessages::NoImageData);
}

// Chunks are written in list order, so the list has to be kept in a valid file order. A failure
// throws after the earlier chunks have already gone to the stream.
void TPngFile::SaveToStream(TStream* Stream) {
  Stream->WriteBuffer(Signature, 8);
  for (const auto& C : Chunks)
    if (!C->SaveToStream(Stream)) throw EPngError(u"A chunk could not be written");
}

// Creates a chunk, inserts it at the place its type needs and returns it; the list keeps
// ownership. The main chunks cannot be added, gAMA and tRNS only once, while text chunks may
// repeat.
TChunk* TPngFile::AddChunk(const std::string& Type) {
  if (Type == "IHDR" || Type == "IDAT" || Type == "PLTE" || Type == "IEND" ||
      (Type == "gAMA" && ItemFromClass<TChunkgAMA>()) || (Type == "tRNS" && ItemFromClass<TChunktRNS>()))
    throw EPngError(PngMessages::ExistentCriticalChunk);
  // IHDR and IEND serve as anchors for the positions below, so both must be in the list.
  if (!ItemFromClass<TChunkIEND>() || !ItemFromClass<TChunkIHDR>()) throw EPngError(PngMessages::InvalidImageForAdd);
  TChunk* C = nullptr;
  for (const TPngChunkClass& K : PngChunkClasses())
    if (Type == K.Name) C = K.Create(this);
  if (!C) C = new TChunk(this);
  std::memcpy(C->Name, Type.data(), std::min<size_t>(4, Type.size()));
  auto At = [&](const TChunk* P) { return Chunks.begin() + (P ? P->Index() : 0); };
  std::vector<std::unique_ptr<TChunk>>::iterator Pos;
  // gAMA goes right behind IHDR, ahead of any palette, because its table is applied as the palette
  // is read.
  if (Type == "gAMA") {
    Pos = At(ItemFromClass<TChunkIHDR>()) + 1;
  } else if (Type == "tRNS") {
    // tRNS refers to palette entries and must be known before the pixels, so it goes behind PLTE,
    // or before IDAT when there is no palette.
    if (auto* P = ItemFromClass<TChunkPLTE>())
      Pos = At(P) + 1;
    else if (auto* D = ItemFromClass<TChunkIDAT>())
      Pos = At(D);
    else
      Pos = At(ItemFromClass<TChunkIHDR>()) + 1;
  } else {
    Pos = At(ItemFromClass<TChunkIEND>());
  }
  Chunks.emplace(Pos, C);
  return C;
}

// The cast relies on the class table creating a TChunktEXt for this type. The payload is not built
// until the chunk is saved.
void TPngFile::AddtEXt(const std::string& Keyword, const std::string& Text) {
  auto* C = static_cast<TChunktEXt*>(AddChunk("tEXt"));
  C->Keyword = Keyword;
  C->Text = Text;
}

// The text stays uncompressed in memory; SaveToStream of the chunk packs it.
void TPngFile::AddzTXt(const std::string& Keyword, const std::string& Text) {
  auto* C = static_cast<TChunkzTXt*>(AddChunk("zTXt"));
  C->Keyword = Keyword;
  C->Text = Text;
}

// Removes just the tRNS chunk; the alpha plane of the colour types with alpha stays. Without such
// a chunk nothing happens.
void TPngFile::RemoveTransparency() {
  if (auto* T = ItemFromClass<TChunktRNS>()) Chunks.erase(Chunks.begin() + T->Index());
}

// Makes the picture able to carry transparency, starting fully opaque. Types 0 and 2 become 4 and
// 6 and get an alpha plane of 255s; a palette picture gets a tRNS chunk instead. Types 4 and 6
// already have alpha and are left alone.
void TPngFile::CreateAlpha() {
  TChunkIHDR* H = Header();
  switch (H->IHDRData.ColorType) {
    case 0:
    case 2:
      H->IHDRData.ColorType = H->IHDRData.ColorType == 0 ? 4 : 6;
      H->ImageAlpha.assign(size_t(H->IHDRData.Width) * H->IHDRData.Height, 255);
      break;
    case 3: {
      auto* T = ItemFromClass<TChunktRNS>();
      if (!T) T = static_cast<TChunktRNS*>(AddChunk("tRNS"));
      std::memset(T->PaletteValues, 255, sizeof(T->PaletteValues));
      // One value per colour the depth can address: depth 4 gives 16.
      T->ResizeData(1u << std::min<uint8_t>(H->IHDRData.BitDepth, 8));
      T->BitTransparency = false;
      break;
    }
    default:
      break;
  }
}

// Returns the colour with red in the low byte, then green and blue. Zero means no such colour but
// is also black; TransparencyMode tells whether the picture has transparency at all.
uint32_t TPngFile::GetTransparentColor() const {
  auto* T = ItemFromClass<TChunktRNS>();
  if (!T) return 0;
  const uint8_t* D = T->Data.data();
  switch (Header()->IHDRData.ColorType) {
    case 0:
      // Samples in this chunk are 16-bit big-endian, and byte 1 is the low half. A grey of 0x80 is
      // repeated into all three channels as 0x808080.
      return T->DataSize >= 2 ? uint32_t(D[1]) * 0x010101u : 0;
    case 2:
      return T->DataSize >= 6 ? uint32_t(D[1]) | uint32_t(D[3]) << 8 | uint32_t(D[5]) << 16 : 0;
    case 3: {
      auto* P = ItemFromClass<TChunkPLTE>();
      // Looks for the first fully transparent entry, staying within both the transparency values
      // and the palette's count.
      for (uint32_t I = 0; I < T->DataSize && P && I < P->Count; ++I)
        if (T->PaletteValues[I] == 0) {
          const TPngPaletteEntry& E = Header()->Palette[I];
          return uint32_t(E.Red) | uint32_t(E.Green) << 8 | uint32_t(E.Blue) << 16;
        }
      return 0;
    }
    default:
      return 0;
  }
}

void TPngFile::SetTransparentColor(uint32_t Color) {
  if (!HeaderPresent()) return;
  TChunkIHDR* H = Header();
  const uint8_t CT = H->IHDRData.ColorType;
  if (CT == 4 || CT == 6) throw EPNGCannotChangeTransparent(PngMessages::CannotChangeTransparent);
  auto* T = ItemFromClass<TChunktRNS>();
  if (!T) T = static_cast<TChunktRNS*>(AddChunk("tRNS"));
  std::memset(T->PaletteValues, 0, sizeof(T->PaletteValues));
  T->BitTransparency = true;
  const uint8_t R = uint8_t(Color), G = uint8_t(Color >> 8), B = uint8_t(Color >> 16);
  if (CT == 0) {
    T->ResizeData(2);
    T->Data[0] = 0;
    T->Data[1] = R;
  } else if (CT == 2) {
    T->ResizeData(6);
    // The 8-bit channels go into the low bytes of three 16-bit samples, at 1, 3 and 5, where
    // GetTransparentColor reads them.
    const uint8_t V[6] = {0, R, 0, G, 0, B};
    std::memcpy(T->Data.data(), V, 6);
  } else if (CT == 3) {
    uint32_t Index = 255;
    for (uint32_t I = 0; I < 256; ++I)
      if (H->Palette[I].Blue == B && H->Palette[I].Green == G && H->Palette[I].Red == R) {
        Index = I;
        break;
      }
    // Entries before the match stay opaque. With the colour at index 3 the values are 255, 255,
    // 255, 0 and DataSize is 4; entries past the end of the chunk are opaque again when it is
    // loaded.
    std::memset(T->PaletteValues, 255, Index);
    T->PaletteValues[Index] = 0;
    T->ResizeData(Index + 1);
  }
}

// Makes a deep copy of settings and chunks. Source must be another object, because the own chunks
// are cleared before the source's are read.
void TPngFile::AssignPNG(const TPngFile& Source) {
  InterlaceMethod = Source.InterlaceMethod;
  SetMaxIdatSize(Source.MaxIdatSize());
  CompressionLevel = Source.CompressionLevel;
  Filters = Source.Filters;
  ClearChunks();
  // Copied after ClearChunks, which resets both tables.
  std::copy(std::begin(Source.GammaTable), std::end(Source.GammaTable), std::begin(GammaTable));
  std::copy(std::begin(Source.InverseGamma), std::end(Source.InverseGamma), std::begin(InverseGamma));
  for (const auto& SC : Source.Chunks) {
    TChunk* C = nullptr;
    for (const TPngChunkClass& K : PngChunkClasses())
      if (SC->GetName() == K.Name) C = K.Create(this);
    if (!C) C = new TChunk(this);
    // Added before Assign, and in the source's order, so IHDR is first and Header() works for the
    // chunks that follow.
    Chunks.emplace_back(C);
    std::memcpy(C->Name, SC->Name, 4);
    C->Assign(SC.get());
  }
}

// Returns the colour with red in the low byte, and 0 without a header or outside the picture. For
// palette pictures it can throw, since GetPaletteItem refuses an index beyond the palette's count.
uint32_t TPngFile::GetPixels(int32_t X, int32_t Y) const {
  if (!HeaderPresent()) return 0;
  TChunkIHDR* H = Header();
  if (X < 0 || Y < 0 || uint32_t(X) >= H->IHDRData.Width || uint32_t(Y) >= H->IHDRData.Height) return 0;
  const uint8_t* Row = H->Row(uint32_t(Y));
  switch (H->IHDRData.ColorType) {
    case 0:
    case 3: {
      const uint32_t D = std::min<uint32_t>(H->IHDRData.BitDepth, 8), Bit = uint32_t(X) * D;
      // Pixels are packed from the high bits down. At depth 2, X = 5 starts at bit 10, so it lies
      // in byte 1 and is shifted right by 8 - 2 - 2 = 4.
      const uint32_t S = (Row[Bit / 8] >> (8 - D - Bit % 8)) & ((1u << D) - 1);
      // Stretches the sample to the full 0 to 255 range before the gamma lookup: at depth 2 a
      // sample of 2 gives 2 * 255 / 3 = 170.
      if (H->IHDRData.ColorType == 0) return uint32_t(GammaTable[S * 255 / ((1u << D) - 1)]) * 0x010101u;
      const TPngPaletteEntry E = GetPaletteItem(S);
      return uint32_t(GammaTable[E.Red]) | uint32_t(GammaTable[E.Green]) << 8 | uint32_t(GammaTable[E.Blue]) << 16;
    }
    case 4:
      return uint32_t(Row[X]) * 0x010101u;
    case 2:
    case 6: {
      const uint8_t* P = Row + X * 3;
      // The buffer stores blue, green, red, while the result has red lowest.
      return uint32_t(P[2]) | uint32_t(P[1]) << 8 | uint32_t(P[0]) << 16;
    }
    default:
      return 0;
  }
}

// Changes colour only and leaves the alpha plane alone; positions outside the picture are ignored.
void TPngFile::SetPixels(int32_t X, int32_t Y, uint32_t Color) {
  if (!HeaderPresent()) return;
  TChunkIHDR* H = Header();
  if (X < 0 || Y < 0 || uint32_t(X) >= H->IHDRData.Width || uint32_t(Y) >= H->IHDRData.Height) return;
  uint8_t* Row = H->Row(uint32_t(Y));
  const int R = uint8_t(Color), G = uint8_t(Color >> 8), B = uint8_t(Color >> 16);
  switch (H->IHDRData.ColorType) {
    case 0:
    case 3: {
      // The nearest entry of the buffer palette; the first wins on ties.
      int Best = 0, BestD = INT32_MAX;
      for (int I = 0; I < 256; ++I) {
        const TPngPaletteEntry& E = H->Palette[I];
        const int D = (E.Red - R) * (E.Red - R) + (E.Green - G) * (E.Green - G) + (E.Blue - B) * (E.Blue - B);
        if (D < BestD) Best = I, BestD = D;
      }
      const uint32_t D = std::min<uint32_t>(H->IHDRData.BitDepth, 8), Bit = uint32_t(X) * D;
      // Only the bits of this pixel may change, as its neighbours share the byte. At depth 4, X =
      // 3 starts at bit 12: byte 1, shift 0, mask 0x0F.
      const uint32_t Shift = 8 - D - Bit % 8, Mask = ((1u << D) - 1) << Shift;
      Row[Bit / 8] = uint8_t((Row[Bit / 8] & ~Mask) | ((uint32_t(Best) << Shift) & Mask));
      break;
    }
    case 4:
      // Grey is the plain average of the channels: 30, 60 and 90 give 60.
      Row[X] = uint8_t((R + G + B) / 3);
      break;
    case 2:
    case 6:
      Row[X * 3] = uint8_t(B);
      Row[X * 3 + 1] = uint8_t(G);
      Row[X * 3 + 2] = uint8_t(R);
      break;
    default:
      break;
  }
}

// Looks at the first chunk only, so a header anywhere else does not count. The test to use where a
// missing header is no error; Header() throws instead.
bool TPngFile::HeaderPresent() const {
  return !Chunks.empty() && dynamic_cast<TChunkIHDR*>(Chunks.front().get()) != nullptr;
}

TChunkIHDR* TPngFile::Header() const {
  auto* H = Chunks.empty() ? nullptr : dynamic_cast<TChunkIHDR*>(Chunks.front().get());
  if (!H) throw EPNGHeaderNotPresent(PngMessages::HeaderNotPresent);
  return H;
}

uint32_t TPngFile::Width() const { return HeaderPresent() ? Header()->IHDRData.Width : 0; }
uint32_t TPngFile::Height() const { return HeaderPresent() ? Header()->IHDRData.Height : 0; }

// Throws without a header, unlike Width and Height. Bit means one colour is transparent, partial
// means varying alpha; for types 0 and 2 the presence of tRNS alone decides.
TPNGTransparencyMode TPngFile::TransparencyMode() const {
  auto* T = ItemFromClass<TChunktRNS>();
  switch (Header()->IHDRData.ColorType) {
    case 0:
    case 2:
      return T ? TPNGTransparencyMode::ptmBit : TPNGTransparencyMode::ptmNone;
    case 3:
      if (!T) return TPNGTransparencyMode::ptmNone;
      return T->BitTransparency ? TPNGTransparencyMode::ptmBit : TPNGTransparencyMode::ptmPartial;
    case 4:
    case 6:
      return TPNGTransparencyMode::ptmPartial;
    default:
      return TPNGTransparencyMode::ptmNone;
  }
}

// Describes a row as the file stores it: LineSize is its bytes without the filter byte, Offset the
// distance in bytes to the same sample of the previous pixel. This differs from BytesPerRow, which
// is padded and holds 8-bit samples. Both are 0 without a header or for an unknown colour type.
void TPngFile::GetPixelInfo(uint32_t& LineSize, uint32_t& Offset) const {
  LineSize = Offset = 0;
  if (!HeaderPresent()) return;
  const TIHDRData& H = Header()->IHDRData;
  const uint64_t W = H.Width, D = H.BitDepth;
  switch (H.ColorType) {
    case 0:
      // Rounds up to whole bytes: 10 pixels at depth 1 need 2. Offset stays at 1 for pixels
      // smaller than a byte, as filters work on bytes.
      LineSize = uint32_t((W * D + 7) / 8);
      Offset = D == 16 ? 2 : 1;
      break;
    case 3:
      LineSize = uint32_t((W * D + 7) / 8);
      Offset = 1;
      break;
    case 2:
      LineSize = uint32_t(W * D * 3 / 8);
      Offset = uint32_t(D * 3 / 8);
      break;
    case 4:
      LineSize = uint32_t(W * D * 2 / 8);
      Offset = uint32_t(D * 2 / 8);
      break;
    case 6:
      LineSize = uint32_t(W * D * 4 / 8);
      // Four samples per pixel: 8 bytes at depth 16, 4 at depth 8.
      Offset = uint32_t(D * 4 / 8);
      break;
    default:
      break;
  }
}

uint8_t* TPngFile::GetScanline(uint32_t Y) const { return Header()->Row(Y); }

// Returns nil when the picture has no alpha plane, so callers must test the result. Y is not
// checked and must be below the height.
uint8_t* TPngFile::GetAlphaScanline(uint32_t Y) const {
  TChunkIHDR* H = Header();
  if (H->ImageAlpha.empty()) return nullptr;
  return H->ImageAlpha.data() + size_t(H->IHDRData.Width) * Y;
}

// The palette array has room for 256 entries whatever the picture uses, so the index is checked
// against the count from PLTE.
TPngPaletteEntry TPngFile::GetPaletteItem(uint32_t Index) const {
  auto* P = ItemFromClass<TChunkPLTE>();
  if (!P || Index >= P->Count) throw EPngError(PngMessages::NoSuchPaletteEntry);
  return Header()->Palette[Index];
}

// ---- Embedded profile --------------------------------------------------------------

TByteArray GetPngIcc(TStream* Stream) {
  // Walks the chunks up to iCCP and returns its inflated profile. A missing or damaged profile
  // gives an empty array, not an exception. The stream is not moved back afterwards.
  uint8_t Sig[8] = {};
  if (Stream->ReadBuffer(Sig, 8) != 8 || std::memcmp(Sig, Signature, 8) != 0) return {};
  uint32_t Length = 0;
  for (;;) {
    // The smallest chunk takes 12 bytes: length, type and CRC.
    if (Stream->GetCount() < 12) return {};
    Length = Stream->ReadDWordBE() & 0x7FFFFFFFu;
    char Type[4];
    if (Stream->ReadBuffer(Type, 4) != 4) return {};
    if (std::memcmp(Type, "iCCP", 4) == 0) break;
    // Steps over the payload and the 4 bytes of its CRC.
    Stream->SetPosition(Stream->GetPosition() + int64_t(Length) + 4);
  }
  const int64_t Start = Stream->GetPosition();
  // Room for the longest profile name of 79 bytes, its zero byte and the method byte.
  uint8_t Head[81];
  const int32_t M = Stream->ReadBuffer(Head, int32_t(std::min<uint32_t>(Length, 81)));
  int32_t Zero = -1;
  // Stops one short of the bytes read, so that the method byte behind the zero is certain to be in
  // Head.
  for (int32_t I = 0; I < M - 1; ++I)
    if (Head[I] == 0) {
      Zero = I;
      break;
    }
  if (Zero < 0 || Head[Zero + 1] != 0) return {};
  // The read of Head may have run into the compressed data, so the position is set back to just
  // behind the method byte.
  Stream->SetPosition(Start + Zero + 2);
  // The name, its zero and the method byte are taken off the length: with Length 2600 and the zero
  // at 11, 2587 bytes remain. The stream's own remainder bounds the allocation when the declared
  // length is too large.
  const int64_t Remaining = std::min<int64_t>(int64_t(Length) - 2 - Zero, Stream->GetCount());
  if (Remaining <= 0) return {};
  TByteArray In(static_cast<size_t>(Remaining));
  const int32_t Got = Stream->ReadBuffer(In.data(), int32_t(Remaining));
  TByteArray Out;
  String Err;
  if (!PngInflateWhole(In.data(), size_t(std::max(Got, 0)), Out, Err, MaxInflatedText)) return {};
  return Out;
}
