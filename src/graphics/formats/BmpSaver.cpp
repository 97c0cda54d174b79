/*
 * Writes bitmaps as uncompressed BMP data and packs bytes with a run-length code. WriteBmpToStream
 * saves a whole bitmap in one call, while TBitmapSaveHelper takes rows one at a time between Open
 * and Close. Both send their headers through WriteHeaders before the first row and fill each row
 * up to a multiple of four bytes. The WritePixels functions write part of a row with no header,
 * and EncodeTiffRLE stands apart, working in memory alone.
 */
#include "graphics/formats/BmpSaver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "files/FileStream.h"
#include "files/Stream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/SysBitmap.h"

namespace {
void WriteHeaders(TStream* S, int32_t W, int32_t H, int32_t BitCount, uint32_t ImageSize, uint32_t FileSize,
                  int32_t XPels, int32_t YPels, bool WithFileHeader) {
  if (WithFileHeader) {
    // The same value as the 19778 that LoadBitmapFileHeader checks for.
    S->WriteWord(0x4D42);
    S->WriteDWord(FileSize);
    S->WriteDWord(0);
    // Pixels start right after the 14-byte file header and the 40-byte information header, so no
    // colour table or masks fit between.
    S->WriteDWord(54);
  }
  S->WriteDWord(40);
  S->WriteInteger(W);
  S->WriteInteger(H);
  S->WriteWord(1);
  S->WriteWord(uint16_t(BitCount));
  S->WriteDWord(0);
  S->WriteDWord(ImageSize);
  S->WriteInteger(XPels);
  S->WriteInteger(YPels);
  S->WriteDWord(0);
  S->WriteDWord(0);
}

void WritePadded(TStream* S, const void* P, int32_t Bytes, bool Pad) {
  if (Bytes > 0) S->WriteBuffer(P, Bytes);
  // The remainder test keeps a row that is already a multiple of four from gaining four more
  // zeros.
  if (Pad && Bytes % 4) {
    static const uint8_t Zero[4] = {};
    S->WriteBuffer(Zero, 4 - Bytes % 4);
  }
}

// 64-bit pixels are written as BMP readers take them: linear light in
// signed 2.13 fixed point. Colours are decoded from sRGB, alpha is scaled.
void Srgb16ToLinear(uint8_t* Row, int32_t Pixels) {
  // Built once, on the first call. The index covers all 16-bit values, and 65535 becomes 8192,
  // which is 1.0 in 2.13 fixed point.
  static const std::vector<int16_t> Colour = [] {
    std::vector<int16_t> T(65536);
    for (int I = 0; I < 65536; ++I) {
      const double E = I / 65535.0;
      const double L = E <= 0.04045 ? E / 12.92 : std::pow((E + 0.055) / 1.055, 2.4);
      T[size_t(I)] = int16_t(std::lround(L * 8192));
    }
    return T;
  }();
  for (int32_t K = 0; K < Pixels * 4; ++K) {
    uint16_t V;
    std::memcpy(&V, Row + 2 * K, 2);
    // Every fourth word is alpha and skips the sRGB curve: 32768 becomes 4096, one half.
    const int16_t Out = K % 4 == 3 ? int16_t(std::lround(V * 8192.0 / 65535)) : Colour[V];
    std::memcpy(Row + 2 * K, &Out, 2);
  }
}

template <class T>
void WriteRun(std::span<const T> Row, int32_t Offset, int32_t Count, TStream* S, bool Pad) {
  // Offset is clamped first so that the limit for Count can't go negative. In a 10-pixel row,
  // Offset 8 and Count 5 leave 2 pixels; at 3 bytes each that is 6 bytes, plus 2 of padding.
  Offset = std::clamp<int32_t>(Offset, 0, int32_t(Row.size()));
  Count = std::clamp<int32_t>(Count, 0, int32_t(Row.size()) - Offset);
  WritePadded(S, Row.data() + Offset, Count * int32_t(sizeof(T)), Pad && sizeof(T) < 4);
}
}  // namespace

bool WriteBmpToStream(TBitmap* Bitmap, TStream* Stream) {
  // Unsupported bitmaps are refused here, before a byte reaches the stream.
  if (!Bitmap || !Stream || !Bitmap->PixelFormat) return false;
  const int32_t Bits = Bitmap->PixelFormat->BitsPerPixel;
  if (Bits != 16 && Bits != 24 && Bits != 32 && Bits != 64) return false;
  const int32_t W = Bitmap->Width, H = Bitmap->Height, B = Bitmap->PixelFormat->BytesPerPixel;
  // Five 3-byte pixels take 15 bytes, rounded up to 16.
  const int64_t R = ((int64_t(W) * B + 3) / 4) * 4;
  WriteHeaders(Stream, W, H, Bits, uint32_t(R * H), uint32_t(54 + R * H), 0, 0, true);
  std::vector<uint8_t> Row(size_t(R), 0);
  auto* D = dynamic_cast<TDirectBitmap*>(Bitmap);
  auto* S = dynamic_cast<TSysBitmap*>(Bitmap);
  // The header's positive height means the bottom row is stored first.
  for (int32_t Y = H - 1; Y >= 0; --Y) {
    const size_t N = size_t(W) * size_t(B);
    if (D) std::memcpy(Row.data(), D->Row(Y), N);
    else if (S) std::memcpy(Row.data(), S->Pixels8(Y), N);
    else Bitmap->GetPixels(Row, 0, 0, Y, W);
    // Row holds a copy, so converting it in place leaves the bitmap's own pixels as they were.
    if (Bits == 64) Srgb16ToLinear(Row.data(), W);
    Stream->WriteBuffer(Row.data(), int32_t(R));
  }
  return true;
}

bool WriteBmpToFile(TBitmap* Bitmap, const String& FileName) {
  TStream* F = nullptr;
  try {
    F = new TFileStream(FileName, am_ReadWrite, dm_DenyWrite, om_CreateAlways);
  } catch (...) {
    // Just a failed open turns into false; an exception during writing passes on to the caller.
    return false;
  }
  TRef<TStream> Hold = TRef<TStream>::Adopt(F);
  return WriteBmpToStream(Bitmap, F);
}

void WritePixels8(std::span<const uint8_t> Row, int32_t Offset, int32_t Count, TStream* Stream, bool Pad) {
  WriteRun(Row, Offset, Count, Stream, Pad);
}
void WritePixels16(std::span<const uint16_t> Row, int32_t Offset, int32_t Count, TStream* Stream, bool Pad) {
  WriteRun(Row, Offset, Count, Stream, Pad);
}
void WritePixels24(std::span<const TFColor> Row, int32_t Offset, int32_t Count, TStream* Stream, bool Pad) {
  WriteRun(Row, Offset, Count, Stream, Pad);
}
void WritePixels32(std::span<const TFColorA> Row, int32_t Offset, int32_t Count, TStream* Stream, bool Pad) {
  WriteRun(Row, Offset, Count, Stream, Pad);
}
void WritePixels64(std::span<const TFColor16> Row, int32_t Offset, int32_t Count, TStream* Stream, bool Pad) {
  WriteRun(Row, Offset, Count, Stream, Pad);
}

// ---- TBitmapSaveHelper -----------------------------------------------------------------------

void TBitmapSaveHelper::Open(TStream* AStream, const TSize& ASize, int32_t BitCount, bool WithFileHeader) {
  Stream = AStream;
  Size = ASize;
  RowSize = int32_t(((int64_t(BitCount) * ASize.cx + 31) / 32) * 4);
  RowBuffer.assign(size_t(RowSize), 0);
  // The image size is left 0, which BMP permits for uncompressed pixels.
  WriteHeaders(Stream, ASize.cx, ASize.cy, BitCount, 0, uint32_t(int64_t(RowSize) * ASize.cy + 54), XPelsPerMeter,
               YPelsPerMeter, WithFileHeader);
  RowsWritten = 0;
}

void TBitmapSaveHelper::Put(const void* Src, int32_t PixelBytes, int32_t Count) {
  // Limits the copy to the row, yet RowSize bytes go out whatever Count is, so the next row starts
  // where readers expect it.
  const int32_t N = std::min({Size.cx, RowSize / PixelBytes, Count});
  if (N > 0) std::memcpy(RowBuffer.data(), Src, size_t(N) * size_t(PixelBytes));
  Stream->WriteBuffer(RowBuffer.data(), RowSize);
  ++RowsWritten;
}

void TBitmapSaveHelper::WriteFColorsA(std::span<const TFColorA> Row) { Put(Row.data(), 4, int32_t(Row.size())); }
void TBitmapSaveHelper::WriteFColors(std::span<const TFColor> Row) { Put(Row.data(), 3, int32_t(Row.size())); }
void TBitmapSaveHelper::WriteWords(std::span<const uint16_t> Row) { Put(Row.data(), 2, int32_t(Row.size())); }

void TBitmapSaveHelper::WriteBytes(std::span<const uint8_t> Row) {
  const int32_t N = std::min({Size.cx, RowSize, int32_t(Row.size())});
  if (N > 0) Stream->WriteBuffer(Row.data(), N);
  // The tail comes from RowBuffer, which Open filled with zeros: 10 pixels of 8 bits are followed
  // by 2 such bytes.
  if (RowSize > N) Stream->WriteBuffer(RowBuffer.data() + N, RowSize - N);
  ++RowsWritten;
}

// Hands the stream back without freeing it. The pointer is cleared, so Open must run again before
// another row.
TStream* TBitmapSaveHelper::Close() { return std::exchange(Stream, nullptr); }

// ---- EncodeTiffRLE ---------------------------------------------------------------------------

int32_t EncodeTiffRLE(std::span<const uint8_t> Src, int32_t Start, int32_t Count, std::span<uint8_t> Dst,
                      int32_t DstStart) {
  // Control bytes 0..127 precede 1..128 literal bytes; 128..255 repeat the next byte 3..130 times.
  // Output can outgrow the input: four different pairs in a row, 8 bytes, take 11, so Dst needs
  // room to spare.
  if (Count <= 0) return 0;
  const int32_t E = Start + Count;
  int32_t I = Start, O = DstStart;
  auto Out = [&](uint8_t B) { Dst[size_t(O++)] = B; };
  while (I < E) {
    if (I < E - 2 && Src[size_t(I)] == Src[size_t(I + 1)] && Src[size_t(I)] == Src[size_t(I + 2)]) {
      int32_t J = I + 3;
      while (J < E && Src[size_t(J)] == Src[size_t(I)]) ++J;
      int32_t Run = J - I;
      // A run of 133 becomes pieces of 130 and 3, with control bytes 255 and 128. A run of 132
      // leaves 2 over.
      while (Run >= 3) {
        const int32_t Piece = std::min(Run, 130);
        Out(uint8_t(Piece + 125));
        Out(Src[size_t(I)]);
        I += Piece;
        Run -= Piece;
      }
      continue;  // a remainder shorter than 3 is read again as literals
    }
    // A literal stretch: up to the next pair of equal neighbours.
    int32_t J = I + 1;
    if (J < E && Src[size_t(J)] == Src[size_t(I)]) ++J;
    // Two bytes or fewer can't form a run, so they join this stretch and save a control byte. For
    // A B C C D the first stretch stops before the pair, giving 1 A B, then 2 C C D.
    if (E - J <= 2) {
      J = E;
    } else {
      while (J < E && !(J + 1 < E && Src[size_t(J)] == Src[size_t(J + 1)])) ++J;
    }
    while (I < J) {
      const int32_t Piece = std::min(J - I, 128);
      Out(uint8_t(Piece - 1));
      for (int32_t K = 0; K < Piece; ++K) Out(Src[size_t(I + K)]);
      I += Piece;
    }
  }
  return O - DstStart;
}
