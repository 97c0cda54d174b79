// Decoding of a PNG file's image data: one zlib stream running across the
// IDAT chunks, the five row filters, plain and Adam7 rows, and the copy of
// each row into the IHDR chunk's image buffer by colour type and depth.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/Stream.h"
#include "files/ZLib.h"
#include "graphics/formats/PngFile.h"
#include "graphics/formats/PictureLimits.h"

namespace {

// The seven Adam7 passes: starting row and column, row and column steps.
constexpr uint8_t RowStart[7] = {0, 0, 4, 0, 2, 0, 1}, ColStart[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr uint8_t RowStep[7] = {8, 8, 8, 4, 4, 2, 2}, ColStep[7] = {8, 8, 4, 4, 2, 2, 1};

// How a filtered row lands in the image buffer.
enum class TRowLayout { None, Packed, Gray16, RGB8, RGB16, GrayAlpha8, GrayAlpha16, RGBAlpha8, RGBAlpha16 };

TRowLayout LayoutOf(const TIHDRData& H) {
  const uint8_t D = H.BitDepth;
  switch (H.ColorType) {
    case 0:
    case 3:
      if (D == 1 || D == 2 || D == 4 || D == 8) return TRowLayout::Packed;
      return D == 16 ? TRowLayout::Gray16 : TRowLayout::None;
    case 2:
      return D == 8 ? TRowLayout::RGB8 : D == 16 ? TRowLayout::RGB16 : TRowLayout::None;
    case 4:
      return D == 8 ? TRowLayout::GrayAlpha8 : D == 16 ? TRowLayout::GrayAlpha16 : TRowLayout::None;
    case 6:
      return D == 8 ? TRowLayout::RGBAlpha8 : D == 16 ? TRowLayout::RGBAlpha16 : TRowLayout::None;
    default:
      return TRowLayout::None;
  }
}

uint8_t PaethPredictor(int A, int B, int C) {
  // P - A = B - C, P - B = A - C, P - C = A + B - 2C; ties go to A, then B.
  const int PA = std::abs(B - C), PB = std::abs(A - C), PC = std::abs(A + B - 2 * C);
  const int BorC = PB <= PC ? B : C;
  return uint8_t(PA <= PB && PA <= PC ? A : BorC);
}

// R and P hold the filter byte at 0 and RowBytes bytes after it. The bytes
// of the first pixel have no left neighbour; the loops after them run
// without that test.
void Unfilter(uint8_t* R, const uint8_t* P, uint32_t RowBytes, uint32_t F) {
  const uint32_t First = std::min(F, RowBytes);
  switch (R[0]) {
    case 1:
      for (uint32_t J = F + 1; J <= RowBytes; ++J) R[J] = uint8_t(R[J] + R[J - F]);
      break;
    case 2:
      for (uint32_t J = 1; J <= RowBytes; ++J) R[J] = uint8_t(R[J] + P[J]);
      break;
    case 3:
      for (uint32_t J = 1; J <= First; ++J) R[J] = uint8_t(R[J] + (P[J] >> 1));
      for (uint32_t J = F + 1; J <= RowBytes; ++J) R[J] = uint8_t(R[J] + ((R[J - F] + P[J]) >> 1));
      break;
    case 4:
      for (uint32_t J = 1; J <= First; ++J) R[J] = uint8_t(R[J] + P[J]);
      for (uint32_t J = F + 1; J <= RowBytes; ++J) R[J] = uint8_t(R[J] + PaethPredictor(R[J - F], P[J], P[J - F]));
      break;
    default:  // 0, none
      break;
  }
}

// The data bytes of the IDAT chunk that starts at the stream's position
// (Size of them) and of the IDAT chunks that follow it without a break; the
// position is restored.
int64_t IdatBytes(TStream* S, uint32_t Size) {
  const int64_t P = S->GetPosition();
  const int64_t End = S->GetSize();
  // Lengths count only as far as the stream really holds data.
  int64_t Total = std::clamp<int64_t>(End - P, 0, Size), At = P + int64_t(Size) + 4;
  while (At + 8 <= End) {
    S->SetPosition(At);
    const uint32_t Length = S->ReadDWordBE();
    char Type[4] = {};
    if (S->ReadBuffer(Type, 4) != 4 || std::memcmp(Type, "IDAT", 4) != 0) break;
    Total += std::clamp<int64_t>(End - (At + 8), 0, Length);
    At += int64_t(Length) + 12;
  }
  S->SetPosition(P);
  return Total;
}

// The filtered bytes (filter bytes included) of the whole image data.
int64_t FilteredBytes(const TIHDRData& H, uint32_t RowBytes) {
  if (H.InterlaceMethod == 0) return (int64_t(RowBytes) + 1) * H.Height;
  const uint32_t Bits = H.ColorType == 2 ? 3 : H.ColorType == 4 ? 2 : H.ColorType == 6 ? 4 : 1;
  int64_t Total = 0;
  for (int P = 0; P < 7; ++P) {
    const int64_t Pixels = H.Width > ColStart[P] ? (H.Width - ColStart[P] + ColStep[P] - 1) / ColStep[P] : 0;
    const int64_t Rows = H.Height > RowStart[P] ? (H.Height - RowStart[P] + RowStep[P] - 1) / RowStep[P] : 0;
    const int64_t PassBits = Pixels * H.BitDepth * Bits;
    const int64_t PassRowBytes = Bits == 1 ? (PassBits + 7) / 8 : PassBits / 8;
    if (PassRowBytes > 0) Total += (PassRowBytes + 1) * Rows;
  }
  return Total;
}

class TIdatDecoder {
public:
  TIdatDecoder(TPngFile* Owner, TChunkIHDR* Header, TStream* Stream, uint32_t Size)
      : FOwner(Owner), FHeader(Header), FStream(Stream), FChunkEnd(Stream->GetPosition() + Size), FSize(Size) {}
  ~TIdatDecoder() {
    if (FInitialized) InflateEnd(FZ);
  }

  void Decode();
  int64_t ChunkEnd() const { return FChunkEnd; }

private:
  uint32_t Read(uint8_t* Buffer, uint32_t Count);
  void CopyRow(const uint8_t* Src, uint32_t Y, uint32_t Pixels, uint32_t Start, uint32_t Step);
  void ColourKeyRow(const uint8_t* Src, uint32_t Y, uint32_t Pixels, uint32_t Start, uint32_t Step);
  // Colour type 6 rows as BGRA pixels into the owner's BGRA target.
  void TargetRow(const uint8_t* Src, uint32_t Y, uint32_t Pixels, uint32_t Start, uint32_t Step);
  void ZeroTargetRows(uint32_t From);
  // Where row Y of the buffer's layout goes: the image buffer's row, or the
  // one row handed to the row target.
  uint8_t* DataRow(uint32_t Y) { return FRowTarget ? FRowData.data() : FHeader->Row(Y); }
  uint8_t* AlphaRow(uint32_t Y) {
    if (FRowTarget) return FRowAlpha.empty() ? nullptr : FRowAlpha.data();
    return FHeader->ImageAlpha.empty() ? nullptr : FHeader->ImageAlpha.data() + size_t(FHeader->IHDRData.Width) * Y;
  }
  // Reads, unfilters and copies one row; false when no data came.
  bool NextRow(uint32_t RowBytes, uint32_t Y, uint32_t Pixels, uint32_t Start, uint32_t Step);

  TPngFile* FOwner;
  TChunkIHDR* FHeader;
  TStream* FStream;
  int64_t FChunkEnd;
  uint32_t FSize;
  TZStreamRec FZ;
  bool FInitialized = false;
  bool FEnded = false;  // zlib reported the end of its stream
  TPngBgraTarget* FTarget = nullptr;  // set when rows go to the BGRA target
  TPngRowTarget* FRowTarget = nullptr;  // set when rows go one at a time to the row target
  bool FSkipRows = false;               // the row target wants none: the data is only checked
  // The one row of the buffer's layout handed to the row target.
  std::vector<uint8_t> FRowData, FRowAlpha;
  bool FPlainGamma = false;           // the gamma table changes nothing
  std::vector<uint8_t> FIn;
  std::vector<uint8_t> FRows[2];
  int FCurrent = 1;
  uint32_t FFilterOffset = 1;
  TRowLayout FLayout = TRowLayout::None;
  // The colour key of an RGB image with a tRNS chunk (raw samples).
  bool FHasKey = false;
  uint16_t FKey[3] = {};
};

uint32_t TIdatDecoder::Read(uint8_t* Buffer, uint32_t Count) {
  if (FEnded) return 0;
  FZ.next_out = Buffer;
  FZ.avail_out = Count;
  while (FZ.avail_out > 0) {
    if (FZ.avail_in == 0 && FStream->GetPosition() == FChunkEnd) {
      FStream->ReadDWord();  // the finished chunk's CRC, never compared
      const uint32_t Length = FStream->ReadDWordBE();
      char Type[4] = {};
      if (FStream->ReadBuffer(Type, 4) != 4 || std::memcmp(Type, "IDAT", 4) != 0)
        throw EPNGMissingMultipleIDAT(PngMessages::MissingMultipleIDAT);
      FChunkEnd = FStream->GetPosition() + Length;
    }
    if (FZ.avail_in == 0) {
      const int64_t Want = std::min<int64_t>(65535, FChunkEnd - FStream->GetPosition());
      if (Want == 0) continue;  // an empty IDAT chunk: on to the next one
      const int32_t Got = Want > 0 ? FStream->ReadBuffer(FIn.data(), int32_t(Want)) : 0;
      if (Got <= 0) return Count - FZ.avail_out;
      FZ.next_in = FIn.data();
      FZ.avail_in = uint32_t(Got);
    }
    if (!FInitialized) {
      const uint8_t* In = FZ.next_in;
      const uint32_t Avail = FZ.avail_in;
      uint8_t* Out = FZ.next_out;
      const uint32_t Room = FZ.avail_out;
      if (InflateInit(FZ) != kZOk) throw EPNGZLIBError(String(PngMessages::ZLIBError) + ZErrorText(kZStreamError));
      FInitialized = true;
      // CRCs are not compared either: the zlib checksum is not computed.
      inflateValidate(reinterpret_cast<z_stream*>(&FZ), 0);
      FZ.next_in = In;
      FZ.avail_in = Avail;
      FZ.next_out = Out;
      FZ.avail_out = Room;
    }
    const int32_t R = Inflate(FZ, kZNoFlush);
    // A dictionary is never given; a stream that ends early leaves the rows
    // still missing as zeros.
    if (R < 0 || R == kZNeedDict) throw EPNGZLIBError(String(PngMessages::ZLIBError) + ZErrorText(R));
    if (R == kZStreamEnd) {
      FEnded = true;
      return Count - FZ.avail_out;
    }
  }
  return Count;
}

void TIdatDecoder::CopyRow(const uint8_t* S, uint32_t Y, uint32_t Pixels, uint32_t Start, uint32_t Step) {
  if (Pixels == 0) return;  // a picture 0 pixels wide has rows of filter bytes only
  if (FTarget) {
    TargetRow(S, Y, Pixels, Start, Step);
    return;
  }
  uint8_t* D = DataRow(Y);
  uint8_t* A = AlphaRow(Y);
  const uint8_t* G = FOwner->GammaTable;
  switch (FLayout) {
    case TRowLayout::Packed: {
      const uint32_t Depth = FHeader->IHDRData.BitDepth;
      if (Step == 1 && Start == 0) {
        std::memcpy(D, S, (Pixels * Depth + 7) / 8);
        break;
      }
      const uint32_t Mask = (1u << Depth) - 1;
      for (uint32_t K = 0; K < Pixels; ++K) {
        const uint32_t SrcBit = K * Depth, V = (S[SrcBit / 8] >> (8 - Depth - SrcBit % 8)) & Mask;
        const uint32_t X = Start + K * Step, DstBit = X * Depth;
        D[DstBit / 8] |= uint8_t(V << (8 - Depth - DstBit % 8));
      }
      break;
    }
    case TRowLayout::Gray16:
      for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) D[X] = S[2 * K];
      break;
    case TRowLayout::RGB8:
      for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) {
        const uint8_t* P = S + 3 * K;
        uint8_t* Q = D + 3 * X;
        Q[0] = G[P[2]];
        Q[1] = G[P[1]];
        Q[2] = G[P[0]];
      }
      break;
    case TRowLayout::RGB16:
      for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) {
        const uint8_t* P = S + 6 * K;
        uint8_t* Q = D + 3 * X;
        Q[0] = G[P[4]];
        Q[1] = G[P[2]];
        Q[2] = G[P[0]];
      }
      break;
    case TRowLayout::GrayAlpha8:
      for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) {
        D[X] = S[2 * K];
        A[X] = S[2 * K + 1];
      }
      break;
    case TRowLayout::GrayAlpha16:
      for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) {
        D[X] = S[4 * K];
        A[X] = S[4 * K + 2];
      }
      break;
    case TRowLayout::RGBAlpha8:
      for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) {
        const uint8_t* P = S + 4 * K;
        uint8_t* Q = D + 3 * X;
        Q[0] = G[P[2]];
        Q[1] = G[P[1]];
        Q[2] = G[P[0]];
        A[X] = P[3];
      }
      break;
    case TRowLayout::RGBAlpha16:
      for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) {
        const uint8_t* P = S + 8 * K;
        uint8_t* Q = D + 3 * X;
        Q[0] = G[P[4]];
        Q[1] = G[P[2]];
        Q[2] = G[P[0]];
        A[X] = P[6];
      }
      break;
    case TRowLayout::None:
      break;
  }
  if (FHasKey) ColourKeyRow(S, Y, Pixels, Start, Step);
}

// A grey or RGB image with a tRNS chunk: pixels whose full samples equal
// the key get alpha 0, the others 255.
void TIdatDecoder::ColourKeyRow(const uint8_t* S, uint32_t Y, uint32_t Pixels, uint32_t Start, uint32_t Step) {
  uint8_t* A = AlphaRow(Y);
  const bool Wide = FLayout == TRowLayout::RGB16;
  const uint32_t Depth = FHeader->IHDRData.BitDepth;
  for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) {
    bool Key;
    if (FLayout == TRowLayout::Gray16) {
      Key = (S[2 * K] << 8 | S[2 * K + 1]) == FKey[0];
    } else if (FLayout == TRowLayout::Packed) {
      const uint32_t Bit = K * Depth;
      Key = ((S[Bit / 8] >> (8 - Depth - Bit % 8)) & ((1u << Depth) - 1)) == FKey[0];
    } else if (Wide) {
      const uint8_t* P = S + 6 * K;
      Key = (P[0] << 8 | P[1]) == FKey[0] && (P[2] << 8 | P[3]) == FKey[1] && (P[4] << 8 | P[5]) == FKey[2];
    } else {
      const uint8_t* P = S + 3 * K;
      Key = P[0] == FKey[0] && P[1] == FKey[1] && P[2] == FKey[2];
    }
    A[X] = Key ? 0 : 255;
  }
}

void TIdatDecoder::TargetRow(const uint8_t* S, uint32_t Y, uint32_t Pixels, uint32_t Start, uint32_t Step) {
  uint8_t* D = FTarget->Row(Y) + size_t(Start) * 4;
  const uint8_t* G = FOwner->GammaTable;
  if (FLayout == TRowLayout::RGBAlpha16) {
    for (uint32_t K = 0; K < Pixels; ++K, S += 8, D += 4 * Step) {
      D[0] = G[S[4]];
      D[1] = G[S[2]];
      D[2] = G[S[0]];
      D[3] = S[6];
    }
  } else if (FPlainGamma && Step == 1) {
    // RGBA to BGRA: red and blue change places.
    for (uint32_t K = 0; K < Pixels; ++K) {
      uint32_t V;
      std::memcpy(&V, S + 4 * K, 4);
      V = (V & 0xFF00FF00u) | (V >> 16 & 0xFFu) | (V & 0xFFu) << 16;
      std::memcpy(D + 4 * K, &V, 4);
    }
  } else {
    for (uint32_t K = 0; K < Pixels; ++K, S += 4, D += 4 * Step) {
      D[0] = G[S[2]];
      D[1] = G[S[1]];
      D[2] = G[S[0]];
      D[3] = S[3];
    }
  }
}

void TIdatDecoder::ZeroTargetRows(uint32_t From) {
  const TIHDRData& H = FHeader->IHDRData;
  for (uint32_t Y = From; Y < H.Height; ++Y) std::memset(FTarget->Row(Y), 0, size_t(H.Width) * 4);
}

bool TIdatDecoder::NextRow(uint32_t RowBytes, uint32_t Y, uint32_t Pixels, uint32_t Start, uint32_t Step) {
  uint8_t* R = FRows[FCurrent].data();
  if (Read(R, RowBytes + 1) == 0) return false;
  // The standard has five filter types; a row of another one is damaged.
  if (R[0] > 4) throw EPngError(PngMessages::UnknownFilter);
  Unfilter(R, FRows[1 - FCurrent].data(), RowBytes, FFilterOffset);
  if (FSkipRows) {
    FCurrent = 1 - FCurrent;
    return true;
  }
  CopyRow(R + 1, Y, Pixels, Start, Step);
  if (FRowTarget) FRowTarget->Row(Y, FRowData.data(), AlphaRow(Y));
  FCurrent = 1 - FCurrent;
  return true;
}

void TIdatDecoder::Decode() {
  const TIHDRData& H = FHeader->IHDRData;
  FLayout = LayoutOf(H);
  if (FLayout == TRowLayout::None || FHeader->BitCount == 0) throw EPngInvalidIHDR(PngMessages::InvalidIHDR);
  uint32_t RowBytes = 0;
  FOwner->GetPixelInfo(RowBytes, FFilterOffset);
  if (FFilterOffset == 0) FFilterOffset = 1;
  // Image data too short to inflate into the whole picture cannot be a
  // picture of that size: refused before its buffer is allocated.
  if (!CanExpandTo(IdatBytes(FStream, FSize), MaxDeflateRatio, FilteredBytes(H, RowBytes)))
    throw EPNGMissingMultipleIDAT(PngMessages::MissingMultipleIDAT);
  // Grey buffers hold the samples; their palette carries the gamma.
  if (FHeader->HasPalette && H.ColorType != 3) {
    const uint32_t N = 1u << FHeader->BitCount;
    for (uint32_t I = 0; I < N; ++I) {
      const uint8_t V = FOwner->GammaTable[I * 255 / (N - 1)];
      FHeader->Palette[I] = {V, V, V, 0};
    }
  }
  // The colour key of a grey (one sample) or RGB (three) picture.
  if (H.ColorType == 0 || H.ColorType == 2) {
    auto* T = FOwner->ItemFromClass<TChunktRNS>();
    const uint32_t Samples = H.ColorType == 0 ? 1 : 3;
    if (T && T->DataSize >= 2 * Samples) {
      for (uint32_t I = 0; I < Samples; ++I) FKey[I] = uint16_t(T->Data[2 * I] << 8 | T->Data[2 * I + 1]);
      FHasKey = true;
    }
  }
  if (FOwner->RowTarget && FOwner->InterlaceMethod == TInterlaceMethod::imNone && H.Width > 0 &&
      FOwner->RowTarget->Accept(FOwner)) {
    FRowTarget = FOwner->RowTarget;
    FSkipRows = !FRowTarget->WantsRows();
    FHeader->FreeImageData();
    FRowData.assign(FHeader->BytesPerRow, 0);
    if (H.ColorType == 4 || H.ColorType == 6 || FHasKey) FRowAlpha.assign(H.Width, 0);
  } else if ((FLayout == TRowLayout::RGBAlpha8 || FLayout == TRowLayout::RGBAlpha16) && FOwner->BgraTarget &&
             H.Width > 0 && FOwner->BgraTarget->Accept(FOwner)) {
    FTarget = FOwner->BgraTarget;
    FHeader->FreeImageData();
    FPlainGamma = true;
    for (int I = 0; I < 256; ++I) FPlainGamma = FPlainGamma && FOwner->GammaTable[I] == I;
  } else {
    FHeader->FreeImageData();
    FHeader->AllocateImageData();
    if (FHasKey) FHeader->ImageAlpha.assign(size_t(H.Width) * H.Height, 255);
  }
  FIn.resize(65535);
  FRows[0].assign(size_t(RowBytes) + 1, 0);
  FRows[1].assign(size_t(RowBytes) + 1, 0);
  FCurrent = 1;
  if (FOwner->InterlaceMethod == TInterlaceMethod::imNone) {
    uint32_t Y = 0;
    while (Y < H.Height && NextRow(RowBytes, Y, H.Width, 0, 1)) ++Y;
    if (FTarget) ZeroTargetRows(Y);
    if (FRowTarget && !FSkipRows && Y < H.Height) {
      std::fill(FRowData.begin(), FRowData.end(), uint8_t(0));
      std::fill(FRowAlpha.begin(), FRowAlpha.end(), uint8_t(FHasKey ? 255 : 0));
      for (; Y < H.Height; ++Y) FRowTarget->Row(Y, FRowData.data(), AlphaRow(Y));
    }
    return;
  }
  if (FTarget) ZeroTargetRows(0);  // the passes leave gaps where the data ends early
  const uint32_t Bits = H.ColorType == 2 ? 3 : H.ColorType == 4 ? 2 : H.ColorType == 6 ? 4 : 1;
  for (int P = 0; P < 7; ++P) {
    const uint32_t Pixels = H.Width > ColStart[P] ? (H.Width - ColStart[P] + ColStep[P] - 1) / ColStep[P] : 0;
    const uint64_t PassBits = uint64_t(Pixels) * H.BitDepth * Bits;
    const uint32_t PassRowBytes = uint32_t(Bits == 1 ? (PassBits + 7) / 8 : PassBits / 8);
    std::memset(FRows[1 - FCurrent].data(), 0, FRows[1 - FCurrent].size());
    if (PassRowBytes == 0) continue;
    for (uint32_t Y = RowStart[P]; Y < H.Height; Y += RowStep[P])
      if (!NextRow(PassRowBytes, Y, Pixels, ColStart[P], ColStep[P])) break;
  }
}

// ---- Encoding -----------------------------------------------------------------------

class TIdatEncoder {
public:
  TIdatEncoder(TPngFile* Owner, TChunkIHDR* Header, TChunkIDAT* Chunk, TStream* Stream)
      : FOwner(Owner), FHeader(Header), FChunk(Chunk), FStream(Stream) {}
  ~TIdatEncoder() {
    if (FInitialized) DeflateEnd(FZ);
  }
  void Encode();

private:
  // The unfiltered row of Pixels pixels from image row Y (columns Start,
  // Start + Step, ...) into FBuf[5].
  void EncodeRow(uint32_t Y, uint32_t Pixels, uint32_t Start, uint32_t Step);
  int ChooseFilter(uint32_t RowBytes);
  void Feed(const uint8_t* Data, uint32_t Count, int32_t Flush);
  void WriteIdat(const uint8_t* Data, uint32_t Count);

  TPngFile* FOwner;
  TChunkIHDR* FHeader;
  TChunkIDAT* FChunk;
  TStream* FStream;
  TZStreamRec FZ;
  bool FInitialized = false;
  std::vector<uint8_t> FOut;
  std::vector<uint8_t> FBuf[6];  // previous row, Sub, Up, Average, Paeth, current row
  uint32_t FFilterOffset = 1;
  TRowLayout FLayout = TRowLayout::None;
};

void TIdatEncoder::WriteIdat(const uint8_t* Data, uint32_t Count) {
  FChunk->ResizeData(Count);
  if (Count) std::memcpy(FChunk->Data.data(), Data, Count);
  FChunk->SaveData(FStream);
}

void TIdatEncoder::Feed(const uint8_t* Data, uint32_t Count, int32_t Flush) {
  FZ.next_in = Data;
  FZ.avail_in = Count;
  for (;;) {
    const int32_t R = Deflate(FZ, Flush);
    if (R < 0 && R != kZBufError) throw EPNGZLIBError(String(PngMessages::ZLIBError) + ZErrorText(R));
    if (FZ.avail_out == 0) {
      WriteIdat(FOut.data(), uint32_t(FOut.size()));
      FZ.next_out = FOut.data();
      FZ.avail_out = uint32_t(FOut.size());
      continue;
    }
    if (Flush == kZFinish ? R == kZStreamEnd : FZ.avail_in == 0) break;
  }
}

void TIdatEncoder::EncodeRow(uint32_t Y, uint32_t Pixels, uint32_t Start, uint32_t Step) {
  const uint8_t* S = FHeader->Row(Y);
  const uint8_t* A = FHeader->ImageAlpha.empty() ? nullptr : FHeader->ImageAlpha.data() + size_t(FHeader->IHDRData.Width) * Y;
  const uint8_t* IG = FOwner->InverseGamma;
  uint8_t* D = FBuf[5].data();
  switch (FLayout) {
    case TRowLayout::Packed: {
      const uint32_t Depth = FHeader->IHDRData.BitDepth, Mask = (1u << Depth) - 1;
      std::memset(D, 0, FBuf[5].size());
      for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) {
        const uint32_t SrcBit = X * Depth, V = (S[SrcBit / 8] >> (8 - Depth - SrcBit % 8)) & Mask;
        const uint32_t DstBit = K * Depth;
        D[DstBit / 8] |= uint8_t(V << (8 - Depth - DstBit % 8));
      }
      break;
    }
    case TRowLayout::Gray16:
      for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) D[2 * K] = S[X], D[2 * K + 1] = 0;
      break;
    case TRowLayout::RGB8:
    case TRowLayout::RGB16:
    case TRowLayout::RGBAlpha8:
    case TRowLayout::RGBAlpha16: {
      const bool Wide = FLayout == TRowLayout::RGB16 || FLayout == TRowLayout::RGBAlpha16;
      const bool Alpha = FLayout == TRowLayout::RGBAlpha8 || FLayout == TRowLayout::RGBAlpha16;
      const uint32_t Size = (Wide ? 2 : 1) * (Alpha ? 4 : 3);
      for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) {
        uint8_t* Q = D + Size * K;
        const uint8_t V[4] = {IG[S[3 * X + 2]], IG[S[3 * X + 1]], IG[S[3 * X]], A ? A[X] : uint8_t(255)};
        for (uint32_t C = 0; C < (Alpha ? 4u : 3u); ++C) {
          if (Wide) {
            Q[2 * C] = V[C];
            Q[2 * C + 1] = 0;
          } else {
            Q[C] = V[C];
          }
        }
      }
      break;
    }
    case TRowLayout::GrayAlpha8:
      for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) D[2 * K] = S[X], D[2 * K + 1] = A[X];
      break;
    case TRowLayout::GrayAlpha16:
      for (uint32_t K = 0, X = Start; K < Pixels; ++K, X += Step) {
        D[4 * K] = S[X];
        D[4 * K + 1] = 0;
        D[4 * K + 2] = A[X];
        D[4 * K + 3] = 0;
      }
      break;
    case TRowLayout::None:
      break;
  }
}

int TIdatEncoder::ChooseFilter(uint32_t RowBytes) {
  const TFilters F = FOwner->Filters;
  const uint8_t* R = FBuf[5].data();
  const uint8_t* P = FBuf[0].data();
  const uint32_t Off = FFilterOffset;
  for (int K = 1; K <= 4; ++K) {
    if (!(F & (1u << K))) continue;
    uint8_t* O = FBuf[K].data();
    for (uint32_t J = 0; J < RowBytes; ++J) {
      const int Left = J >= Off ? R[J - Off] : 0, UpLeft = J >= Off ? P[J - Off] : 0;
      int Pred = 0;
      if (K == 1) Pred = Left;
      if (K == 2) Pred = P[J];
      if (K == 3) Pred = (Left + P[J]) / 2;
      if (K == 4) Pred = PaethPredictor(Left, P[J], UpLeft);
      O[J] = uint8_t(R[J] - Pred);
    }
  }
  std::memcpy(FBuf[0].data(), R, RowBytes);
  if ((F & ~FilterBit(TFilter::pfNone)) == 0) return 0;
  int Count = 0, Only = 0;
  for (int K = 0; K <= 4; ++K)
    if (F & (1u << K)) ++Count, Only = K;
  if (Count == 1) return Only;
  int Best = 0, BestScore = 0;
  for (int K = 0; K <= 4; ++K) {
    if (!(F & (1u << K))) continue;
    const uint8_t* O = FBuf[K].data();
    int Score = 0;
    for (uint32_t J = 2; J < RowBytes; ++J) Score += O[J] == O[J - 1] || O[J] == O[J - 2];
    if (Score > BestScore) Best = K, BestScore = Score;
  }
  return BestScore == 0 ? 0 : Best;
}

void TIdatEncoder::Encode() {
  const TIHDRData& H = FHeader->IHDRData;
  FLayout = LayoutOf(H);
  if (FLayout == TRowLayout::None || FHeader->BitCount == 0) throw EPngInvalidIHDR(PngMessages::InvalidIHDR);
  uint32_t RowBytes = 0;
  FOwner->GetPixelInfo(RowBytes, FFilterOffset);
  if (FFilterOffset == 0) FFilterOffset = 1;
  for (auto& B : FBuf) B.assign(size_t(RowBytes) + 8, 0);
  FOut.resize(size_t(FOwner->MaxIdatSize()));
  if (DeflateInit(FZ, FOwner->CompressionLevel) != kZOk) throw EPNGZLIBError(String(PngMessages::ZLIBError));
  FInitialized = true;
  FZ.next_out = FOut.data();
  FZ.avail_out = uint32_t(FOut.size());
  auto Row = [&](uint32_t Y, uint32_t Pixels, uint32_t Start, uint32_t Step, uint32_t Bytes) {
    EncodeRow(Y, Pixels, Start, Step);
    const uint8_t Filter = uint8_t(ChooseFilter(Bytes));
    Feed(&Filter, 1, kZNoFlush);
    Feed(FBuf[Filter].data(), Bytes, kZNoFlush);
  };
  if (FOwner->InterlaceMethod == TInterlaceMethod::imNone) {
    for (uint32_t Y = 0; Y < H.Height; ++Y) Row(Y, H.Width, 0, 1, RowBytes);
  } else {
    const uint32_t Bits = H.ColorType == 2 ? 3 : H.ColorType == 4 ? 2 : H.ColorType == 6 ? 4 : 1;
    for (int P = 0; P < 7; ++P) {
      const uint32_t Pixels = H.Width > ColStart[P] ? (H.Width - ColStart[P] + ColStep[P] - 1) / ColStep[P] : 0;
      const uint64_t PassBits = uint64_t(Pixels) * H.BitDepth * Bits;
      const uint32_t PassRowBytes = uint32_t(Bits == 1 ? (PassBits + 7) / 8 : PassBits / 8);
      std::memset(FBuf[0].data(), 0, FBuf[0].size());
      if (PassRowBytes == 0) continue;
      for (uint32_t Y = RowStart[P]; Y < H.Height; Y += RowStep[P]) Row(Y, Pixels, ColStart[P], ColStep[P], PassRowBytes);
    }
  }
  Feed(nullptr, 0, kZFinish);
  const uint32_t Left = uint32_t(FOut.size()) - FZ.avail_out;
  if (Left > 0) WriteIdat(FOut.data(), Left);
}

}  // namespace

bool TChunkIDAT::SaveToStream(TStream* Stream) {
  TIdatEncoder Encoder(Owner, Owner->Header(), this, Stream);
  Encoder.Encode();
  return true;
}

bool TChunkIDAT::LoadFromStream(TStream* Stream, const char*, uint32_t Size) {
  TIdatDecoder Decoder(Owner, Owner->Header(), Stream, Size);
  Decoder.Decode();
  Stream->SetPosition(Decoder.ChunkEnd());
  Stream->ReadDWord();
  return true;
}
