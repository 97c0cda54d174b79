#include "graphics/formats/PngFile.h"

#include <array>
#include <cmath>
#include <cstring>

#include "files/Stream.h"
#include "files/ZLib.h"
#include "graphics/images/ImageLoaders.h"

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
const char16_t* const SizeExceeds =
    u"This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the "
    u"maximum size, which is 65535 pixels length.";
const char16_t* const UnknownCompression =
    u"This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be "
    u"decoded.";
const char16_t* const UnknownInterlace =
    u"This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.";
const char16_t* const InvalidPalette = u"The \"Portable Network Graphics\" image contains an invalid palette.";
const char16_t* const UnknownCriticalChunk =
    u"This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.";
const char16_t* const NoImageData = u"This \"Portable Network Graphics\" image contains no data.";
const char16_t* const MissingMultipleIDAT =
    u"This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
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
}  // namespace PngMessages

namespace {
const uint8_t Signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// Decompressed texts and profiles are refused past this size.
constexpr size_t MaxInflatedText = 104857600;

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

uint32_t ReadBE32(const uint8_t* P) { return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]; }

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

uint32_t UpdatePngCrc(uint32_t Crc, const uint8_t* Buffer, size_t Length) {
  for (size_t I = 0; I < Length; ++I) Crc = CrcTable[(Crc ^ Buffer[I]) & 0xFF] ^ (Crc >> 8);
  return Crc;
}

const std::vector<TPngChunkClass>& PngChunkClasses() {
  static const std::vector<TPngChunkClass> Classes = {
      {"IEND", &Make<TChunkIEND>}, {"IHDR", &Make<TChunkIHDR>}, {"IDAT", &Make<TChunkIDAT>},
      {"PLTE", &Make<TChunkPLTE>}, {"gAMA", &Make<TChunkgAMA>}, {"tRNS", &Make<TChunktRNS>},
      {"tIME", &Make<TChunktIME>}, {"tEXt", &Make<TChunktEXt>}, {"zTXt", &Make<TChunkzTXt>},
  };
  return Classes;
}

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
    if (R < 0 || R == kZNeedDict) {
      Error = Z.msg ? String(Z.msg, Z.msg + std::strlen(Z.msg)) : ZErrorText(R);
      break;
    }
    const size_t Made = sizeof(Work) - Z.avail_out;
    if (Out.size() + Made > Limit) {
      Error = u"inflated data too large";
      break;
    }
    Out.insert(Out.end(), Work, Work + Made);
    if (R == kZStreamEnd) {
      Ok = true;
      break;
    }
    if (Made == 0 && Z.avail_in == 0) {
      Error = ZErrorText(kZBufError);
      break;
    }
  }
  InflateEnd(Z);
  if (!Ok) Out.clear();
  return Ok;
}

// ---- Chunks ------------------------------------------------------------------------

TChunk::TChunk(TPngFile* AOwner) : Data(1), Owner(AOwner) {}

void TChunk::ResizeData(uint32_t N) {
  DataSize = N;
  Data.resize(size_t(N) + 1);
}

int32_t TChunk::Index() const {
  for (size_t I = 0; I < Owner->Chunks.size(); ++I)
    if (Owner->Chunks[I].get() == this) return int32_t(I);
  return -1;
}

TChunkIHDR* TChunk::Header() const { return Owner->Header(); }

bool TChunk::LoadFromStream(TStream* Stream, const char*, uint32_t Size) {
  // A length past the stream's end would fail at the CRC read anyway; fail
  // before allocating for it.
  if (int64_t(Size) > Stream->GetCount()) throw EStreamReadError(u"PNG chunk data runs past the end of the stream");
  ResizeData(Size);
  if (Size > 0) Stream->ReadBuffer(Data.data(), int32_t(Size));
  Stream->ReadDWord();
  return true;
}

void TChunkIHDR::FreeImageData() {
  ImageData.clear();
  ImageData.shrink_to_fit();
  ImageAlpha.clear();
  ImageAlpha.shrink_to_fit();
}

void TChunkIHDR::PrepareImageData() {
  FreeImageData();
  for (TPngPaletteEntry& E : Palette) E = {};
  BitCount = 0;
  HasPalette = false;
  const uint8_t CT = IHDRData.ColorType, D = IHDRData.BitDepth;
  if (CT == 0 || CT == 3 || CT == 4) {
    if (D == 1 || D == 2 || D == 4 || D == 8) BitCount = D;
    if (D == 16) BitCount = 8;
    HasPalette = BitCount != 0;
  } else if (CT == 2 || CT == 6) {
    BitCount = 24;
  }
  if (!IsImageSizeAllowed(IHDRData.Width, IHDRData.Height)) throw EPNGSizeExceeds(PngMessages::SizeExceeds);
  BytesPerRow = ((uint32_t(BitCount) * IHDRData.Width + 31) & ~31u) / 8;
  if (CT == 4 || CT == 6) ImageAlpha.assign(size_t(IHDRData.Width) * IHDRData.Height, 0);
  ImageData.assign(size_t(BytesPerRow) * IHDRData.Height, 0);
}

bool TChunkIHDR::LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) {
  if (!TChunk::LoadFromStream(Stream, ChunkName, Size)) return false;
  if (DataSize < 13) throw EPngInvalidIHDR(PngMessages::InvalidIHDR);
  std::memcpy(&IHDRData, Data.data(), 13);
  IHDRData.Width = ReadBE32(Data.data());
  IHDRData.Height = ReadBE32(Data.data() + 4);
  if (IHDRData.Width > 65535 || IHDRData.Height > 65535) throw EPNGSizeExceeds(PngMessages::SizeExceeds);
  if (IHDRData.CompressionMethod != 0) throw EPNGUnknownCompression(PngMessages::UnknownCompression);
  if (IHDRData.InterlaceMethod > 1) throw EPNGUnknownInterlace(PngMessages::UnknownInterlace);
  Owner->InterlaceMethod = TInterlaceMethod(IHDRData.InterlaceMethod);
  PrepareImageData();
  return true;
}

bool TChunkPLTE::LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) {
  if (!TChunk::LoadFromStream(Stream, ChunkName, Size)) return false;
  if (Size % 3 != 0 || Size > 768) throw EPNGInvalidPalette(PngMessages::InvalidPalette);
  Count = Size / 3;
  TChunkIHDR* H = Header();
  const uint8_t* G = Owner->GammaTable;
  for (uint32_t I = 0; I < Count; ++I) {
    const uint8_t* E = Data.data() + I * 3;
    H->Palette[I] = {G[E[2]], G[E[1]], G[E[0]], 0};
  }
  return true;
}

bool TChunktRNS::LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) {
  if (!TChunk::LoadFromStream(Stream, ChunkName, Size)) return false;
  if (Size > 256) throw EPNGInvalidPalette(PngMessages::InvalidPalette);
  std::memset(PaletteValues, 255, sizeof(PaletteValues));
  if (Size) std::memcpy(PaletteValues, Data.data(), Size);
  switch (Header()->IHDRData.ColorType) {
    case 0:
    case 2:
      BitTransparency = true;
      break;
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

TChunkgAMA::TChunkgAMA(TPngFile* AOwner) : TChunk(AOwner) { ResizeData(4); }

uint32_t TChunkgAMA::Gamma() const { return DataSize == 4 ? ReadBE32(Data.data()) : 1; }

bool TChunkgAMA::LoadFromStream(TStream* Stream, const char* ChunkName, uint32_t Size) {
  if (!TChunk::LoadFromStream(Stream, ChunkName, Size)) return false;
  uint32_t Value = 1;
  if (DataSize == 4)
    Value = ReadBE32(Data.data());
  else
    ResizeData(4);
  if (Value != 0) {
    const double E = 1.0 / (Value / 100000.0 * 2.2);
    for (int I = 0; I < 256; ++I) {
      const double G = I == 0 ? 0.0 : std::pow(I / 255.0, E) * 255.0;
      const int V = int(std::nearbyint(std::min(G, 255.0)));
      Owner->GammaTable[I] = uint8_t(V);
      Owner->InverseGamma[uint8_t(V)] = uint8_t(I);
    }
  }
  return true;
}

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
  for (int I = 0; I < 256; ++I) GammaTable[I] = InverseGamma[I] = uint8_t(I);
}

TPngFile::~TPngFile() = default;

void TPngFile::ClearChunks() {
  Chunks.clear();
  for (int I = 0; I < 256; ++I) GammaTable[I] = InverseGamma[I] = uint8_t(I);
}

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
    Chunks.emplace_back(C);
    if (Plain && (uint8_t(Type[0]) & 0x20) == 0 && Type[0] != 0)
      throw EPNGUnknownCriticalChunk(PngMessages::UnknownCriticalChunk);
    if (!C->LoadFromStream(Stream, Type, Length)) break;
    if (Name == "IEND") break;
  }
  if (!HasIdat) throw EPNGNoImageData(PngMessages::NoImageData);
}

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

void TPngFile::GetPixelInfo(uint32_t& LineSize, uint32_t& Offset) const {
  LineSize = Offset = 0;
  if (!HeaderPresent()) return;
  const TIHDRData& H = Header()->IHDRData;
  const uint64_t W = H.Width, D = H.BitDepth;
  switch (H.ColorType) {
    case 0:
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
      Offset = uint32_t(D * 4 / 8);
      break;
    default:
      break;
  }
}

uint8_t* TPngFile::GetScanline(uint32_t Y) const { return Header()->Row(Y); }

uint8_t* TPngFile::GetAlphaScanline(uint32_t Y) const {
  TChunkIHDR* H = Header();
  if (H->ImageAlpha.empty()) return nullptr;
  return H->ImageAlpha.data() + size_t(H->IHDRData.Width) * Y;
}

TPngPaletteEntry TPngFile::GetPaletteItem(uint32_t Index) const {
  auto* P = ItemFromClass<TChunkPLTE>();
  if (!P || Index >= P->Count) throw EPngError(PngMessages::NoSuchPaletteEntry);
  return Header()->Palette[Index];
}

// ---- Embedded profile --------------------------------------------------------------

TByteArray GetPngIcc(TStream* Stream) {
  uint8_t Sig[8] = {};
  if (Stream->ReadBuffer(Sig, 8) != 8 || std::memcmp(Sig, Signature, 8) != 0) return {};
  uint32_t Length = 0;
  for (;;) {
    if (Stream->GetCount() < 12) return {};
    Length = Stream->ReadDWordBE() & 0x7FFFFFFFu;
    char Type[4];
    if (Stream->ReadBuffer(Type, 4) != 4) return {};
    if (std::memcmp(Type, "iCCP", 4) == 0) break;
    Stream->SetPosition(Stream->GetPosition() + int64_t(Length) + 4);
  }
  const int64_t Start = Stream->GetPosition();
  uint8_t Head[81];
  const int32_t M = Stream->ReadBuffer(Head, int32_t(std::min<uint32_t>(Length, 81)));
  int32_t Zero = -1;
  for (int32_t I = 0; I < M - 1; ++I)
    if (Head[I] == 0) {
      Zero = I;
      break;
    }
  if (Zero < 0 || Head[Zero + 1] != 0) return {};
  Stream->SetPosition(Start + Zero + 2);
  const int64_t Remaining = std::min<int64_t>(int64_t(Length) - 2 - Zero, Stream->GetCount());
  if (Remaining <= 0) return {};
  TByteArray In(static_cast<size_t>(Remaining));
  const int32_t Got = Stream->ReadBuffer(In.data(), int32_t(Remaining));
  TByteArray Out;
  String Err;
  if (!PngInflateWhole(In.data(), size_t(std::max(Got, 0)), Out, Err, MaxInflatedText)) return {};
  return Out;
}
