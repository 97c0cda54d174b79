#include "graphics/formats/BmpLoader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "files/Log.h"
#include "files/Stream.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/PictureLimits.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"

namespace {
// A refusal and what was wrong.
struct TLoadFailed {
  String Text;
};

void Need(bool Ok, const String& Text) {
  if (!Ok) throw TLoadFailed{Text};
}

String Num(int64_t V) {
  const std::string T = std::to_string(V);
  return String(T.begin(), T.end());
}

bool ReadExactly(TStream* S, void* Buf, int64_t N) {
  return N >= 0 && S->GetCount() >= N && S->ReadBuffer(Buf, int32_t(N)) == N;
}

// The layout both readers agree on, chosen from the header.
struct TBmpLayout {
  int32_t W = 0, H = 0;  // H is |biHeight| (or the icon's picture height)
  int64_t Stride = 0;
  TPixelFormat* PF = nullptr;
  bool Palette = false;
  TFColorA Table[256] = {};
  // 32-bit pixels whose bit-field masks are not the plain byte layout, and
  // 16-bit pixels with an alpha mask: read through the masks (alpha 255
  // without an alpha mask).
  bool Masked = false;
  uint32_t Masks[4] = {};  // red, green, blue, alpha
};

// The channel of V under Mask widened or narrowed to 8 bits; bits are
// repeated to widen, so a full channel stays full.
uint8_t MaskedChannel(uint32_t V, uint32_t Mask) {
  if (!Mask) return 0;
  const int Shift = std::countr_zero(Mask);
  const int Bits = std::bit_width(Mask >> Shift);
  const uint32_t X = (V & Mask) >> Shift;
  if (Bits >= 8) return uint8_t(X >> (Bits - 8));
  uint32_t Out = 0;
  for (int Left = 8; Left > 0; Left -= Bits) Out |= Left >= Bits ? X << (Left - Bits) : X >> (Bits - Left);
  return uint8_t(Out);
}

// Pixels of 16 bits lie in the first half of each row; they are widened
// from the row's end back, so none is overwritten before it is read.
void ApplyMasks(TDirectBitmap* B, const uint32_t M[4], int32_t BitCount) {
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    TFColorA* Row = B->Row32(Y);
    for (int32_t X = B->Width - 1; X >= 0; --X) {
      uint32_t V = 0;
      if (BitCount == 16) {
        uint16_t W;
        std::memcpy(&W, reinterpret_cast<const uint8_t*>(Row) + 2 * X, 2);
        V = W;
      } else {
        std::memcpy(&V, &Row[X], 4);
      }
      Row[X] = TFColorA{MaskedChannel(V, M[2]), MaskedChannel(V, M[1]), MaskedChannel(V, M[0]),
                        M[3] ? MaskedChannel(V, M[3]) : uint8_t(255)};
    }
  }
}

// 64-bit pixels hold linear light as signed 2.13 fixed point: colours are
// encoded to sRGB, alpha is scaled; both clamp to 0..1 and fill 16 bits.
void LinearToSrgb16(TDirectBitmap* B) {
  std::vector<uint16_t> Colour(8193), Alpha(8193);
  for (int I = 0; I <= 8192; ++I) {
    const double L = I / 8192.0;
    const double E = L <= 0.0031308 ? 12.92 * L : 1.055 * std::pow(L, 1 / 2.4) - 0.055;
    Colour[size_t(I)] = uint16_t(std::lround(std::clamp(E, 0.0, 1.0) * 65535));
    Alpha[size_t(I)] = uint16_t(std::lround(L * 65535));
  }
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    uint8_t* Row = B->Row(Y);
    for (int32_t K = 0; K < B->Width * 4; ++K) {
      int16_t V;
      std::memcpy(&V, Row + 2 * K, 2);
      const size_t I = size_t(std::clamp<int32_t>(V, 0, 8192));
      const uint16_t Out = K % 4 == 3 ? Alpha[I] : Colour[I];
      std::memcpy(Row + 2 * K, &Out, 2);
    }
  }
}

// Reads the colour table or the 16-bit masks at the stream's position and
// picks the format; false for combinations the reader refuses.
// MasksAt, when not negative, is where the three masks lie inside a long
// header; otherwise they follow the header at the stream's position.
// Entries is the number of colour-table entries the file holds room for
// (-1: as many as the bit count allows); Core: 3-byte entries.
void ReadLayout(TStream* S, const TBMInfoHeader& Hd, bool Icon, TBmpLayout& L, int64_t MasksAt = -1,
                bool Core = false, int64_t Entries = -1) {
  const uint32_t C = Hd.biCompression;
  const String Combination = u"unsupported compression " + Num(C) + u" with " + Num(Hd.biBitCount) + u" bits";
  // Embedded JPEG or PNG data is not decoded: it is refused rather than
  // read as rows.
  Need(Icon || (C != 4 && C != 5), u"unsupported compression " + Num(C));
  auto ReadMasks = [&](uint32_t* M, int Count) {
    const int64_t After = S->GetPosition();
    if (MasksAt >= 0) S->SetPosition(MasksAt);
    Need(ReadExactly(S, M, 4 * Count), u"bit-field masks cut short");
    if (MasksAt >= 0) S->SetPosition(After);
  };
  switch (Hd.biBitCount) {
    case 1:
    case 4:
    case 8: {
      const bool Plain = Icon || C == 0 || C == 3;
      Need(Plain || (C == 1 && Hd.biBitCount == 8) || (C == 2 && Hd.biBitCount == 4), Combination);
      const uint32_t N = 1u << Hd.biBitCount;
      uint32_t Read = Hd.biClrUsed ? std::min(N, Hd.biClrUsed) : N;
      if (Entries >= 0) Read = uint32_t(std::min<int64_t>(Read, Entries));
      if (Core) {
        uint8_t Rgb[256 * 3];
        Need(ReadExactly(S, Rgb, int64_t(Read) * 3), u"colour table cut short");
        for (uint32_t I = 0; I < Read; ++I) L.Table[I] = TFColorA{Rgb[3 * I], Rgb[3 * I + 1], Rgb[3 * I + 2], 0};
      } else {
        Need(ReadExactly(S, L.Table, int64_t(Read) * 4), u"colour table cut short");
      }
      L.PF = Icon ? PF_BGRA8 : PF_BGR8;
      L.Palette = true;
      return;
    }
    case 16:
      if (C == 0) {
        L.PF = PF_BMP555;
        return;
      }
      Need(C == 3, Combination);
      // Headers of 56 bytes and more carry an alpha mask after the three: a
      // picture with one (5-5-5-1, 4-4-4-4) is read through its masks.
      ReadMasks(L.Masks, !Icon && Hd.biSize >= 56 ? 4 : 3);
      if (L.Masks[3]) {
        L.PF = PF_BGRA8;
        L.Masked = true;
        return;
      }
      L.PF = L.Masks[1] == 0x3E0 ? PF_BMP555 : L.Masks[1] == 0x7E0 ? PF_BMP565 : nullptr;
      Need(L.PF != nullptr, u"unsupported 16-bit masks");
      return;
    case 24:
      Need(Icon || C == 0 || C == 3, Combination);
      L.PF = PF_BGR8;
      return;
    case 32:
      Need(C == 0 || C == 3, Combination);
      L.PF = PF_BGRA8;
      if (C == 3 && !Icon) {
        // Headers of 56 bytes and more carry an alpha mask after the three.
        ReadMasks(L.Masks, Hd.biSize >= 56 ? 4 : 3);
        const bool Plain = L.Masks[0] == 0xFF0000 && L.Masks[1] == 0xFF00 && L.Masks[2] == 0xFF &&
                           (L.Masks[3] == 0 || L.Masks[3] == 0xFF000000u);
        L.Masked = !Plain;
      }
      return;
    case 64:
      Need(!Icon && (C == 0 || C == 3), Combination);
      L.PF = PF_BGRA16;
      return;
    default:
      Need(false, u"unsupported bit count " + Num(Hd.biBitCount));
  }
}

// Reads stored row R at Pos into bitmap row Y: palette rows must be whole;
// direct rows may come up short and keep the rest of the row.
void ReadRow(TStream* S, int64_t Pos, const TBmpLayout& L, int32_t BitCount, TDirectBitmap* B, int32_t Y,
             std::vector<uint8_t>& Buf) {
  S->SetPosition(Pos);
  if (!L.Palette) {
    const int64_t N = int64_t(L.W) * (BitCount / 8);
    const int64_t Got = std::min<int64_t>(N, std::max<int64_t>(S->GetCount(), 0));
    if (Got > 0) S->ReadBuffer(B->Row(Y), int32_t(Got));
    return;
  }
  const int64_t N = BitCount == 1 ? (int64_t(L.W) + 7) / 8 : BitCount == 4 ? (int64_t(L.W) + 1) / 2 : L.W;
  Buf.resize(size_t(N));
  Need(ReadExactly(S, Buf.data(), N), u"pixel data cut short");
  const int32_t BPP = L.PF->BytesPerPixel;
  uint8_t* Out = B->Row(Y);
  for (int32_t X = 0; X < L.W; ++X) {
    uint8_t I;
    if (BitCount == 1) I = (Buf[size_t(X / 8)] >> (7 - X % 8)) & 1;
    else if (BitCount == 4) I = X % 2 == 0 ? Buf[size_t(X / 2)] >> 4 : Buf[size_t(X / 2)] & 15;
    else I = Buf[size_t(X)];
    std::memcpy(Out + X * BPP, &L.Table[I], size_t(BPP));
  }
}

// True when the last stored row starts inside the data: sizes declared in a
// file never make the reader allocate a picture the data cannot fill.
bool RowsFitData(TStream* S, int64_t RowsStart, const TBmpLayout& L) {
  const int64_t Size = S->GetSize();
  return Size >= 0 && RowsStart + L.Stride * (L.H - 1) < Size;
}

// Run-length data from the stream into H rows of W indexes. A row is
// allocated only when the data first writes into it, so a declared size the
// data never fills costs nothing; rows never written stay index 0. Pixels a
// run puts past its row's end are dropped (some writers make the last run of
// a picture one pixel too long), so no run writes into the next row or past
// the last one; false when the data ends early.
bool DecodeRLEStream(TStream* S, bool Four, int32_t W, int32_t H, std::vector<std::vector<uint8_t>>& Rows) {
  Rows.assign(size_t(H), {});
  int64_t X = 0, Y = 0;
  auto Byte = [&](uint8_t& V) { return ReadExactly(S, &V, 1); };
  auto Put = [&](int32_t K, uint8_t V) {
    if (X + K >= W || Y >= H) return;
    std::vector<uint8_t>& Row = Rows[size_t(Y)];
    if (Row.empty()) Row.assign(size_t(W), 0);
    Row[size_t(X + K)] = V;
  };
  while (Y < H) {
    uint8_t N, C;
    if (!Byte(N)) return false;
    if (N > 0) {
      if (!Byte(C)) return false;
      for (int32_t K = 0; K < N; ++K) Put(K, Four ? (K % 2 == 0 ? C >> 4 : C & 15) : C);
      X += N;
      continue;
    }
    if (!Byte(C)) return false;
    if (C == 0) {
      ++Y, X = 0;
    } else if (C == 1) {
      return true;
    } else if (C == 2) {
      uint8_t DX, DY;
      if (!Byte(DX) || !Byte(DY)) return false;
      X += DX, Y += DY;
    } else {
      const int64_t Bytes = Four ? (C + 1) / 2 : C;
      const int64_t M = (Bytes + 1) & ~int64_t(1);
      uint8_t Buf[256];
      if (!ReadExactly(S, Buf, M)) return false;
      for (int32_t K = 0; K < C; ++K) Put(K, Four ? (K % 2 == 0 ? Buf[K / 2] >> 4 : Buf[K / 2] & 15) : Buf[K]);
      X += C;
    }
  }
  return true;
}

void FixZeroAlpha(TDirectBitmap* B) {
  for (int32_t Y = 0; Y < B->Height; ++Y)
    for (int32_t X = 0; X < B->Width; ++X)
      if (B->Row32(Y)[X].A) return;
  B->FillAlpha(Rect(0, 0, B->Width, B->Height), 255);
}

bool AllAlphaZero(TDirectBitmap* B) {
  for (int32_t Y = 0; Y < B->Height; ++Y)
    for (int32_t X = 0; X < B->Width; ++X)
      if (B->Row32(Y)[X].A) return false;
  return true;
}

// Runs Body with the reader's failure rules: nil and the position restored
// on refusal (its text in Error); on a stream exception the same, then the
// exception passes on.
template <class F>
TDirectBitmap* Guarded(TStream* S, String* Error, F Body) {
  if (Error) Error->clear();
  if (!S) return nullptr;
  const int64_t P = S->GetPosition();
  TDirectBitmap* B = nullptr;
  try {
    B = Body(P, B);
    if (B) return B;
  } catch (const TLoadFailed& E) {
    if (Error) *Error = E.Text;
  } catch (...) {
    TRefObject::Free(B);
    S->SetPosition(P);
    throw;
  }
  TRefObject::Free(B);
  S->SetPosition(P);
  return nullptr;
}
}  // namespace

bool LoadBitmapFileHeader(TStream* Stream, TBitmapFileHeader& Header) {
  if (Stream->GetCount() < 14) return false;
  Header.bfType = Stream->ReadWord();
  if (Header.bfType != 19778) return false;
  Header.bfSize = Stream->ReadDWord();
  Header.bfReserved1 = Stream->ReadWord();
  Header.bfReserved2 = Stream->ReadWord();
  Header.bfOffBits = Stream->ReadDWord();
  return true;
}

bool LoadBitmapInfoHeader(TStream* Stream, TBMInfoHeader& H) {
  if (Stream->GetCount() < 40) return false;
  H.biSize = Stream->ReadDWord();
  H.biWidth = Stream->ReadInteger();
  H.biHeight = Stream->ReadInteger();
  H.biPlanes = Stream->ReadWord();
  H.biBitCount = Stream->ReadWord();
  H.biCompression = Stream->ReadDWord();
  H.biSizeImage = Stream->ReadDWord();
  H.biXPelsPerMeter = Stream->ReadInteger();
  H.biYPelsPerMeter = Stream->ReadInteger();
  H.biClrUsed = Stream->ReadDWord();
  H.biClrImportant = Stream->ReadDWord();
  if (H.biBitCount == 0 && H.biCompression != 4 && H.biCompression != 5) return false;
  return H.biWidth >= 1 && H.biHeight != 0 && H.biPlanes == 1 && H.biCompression < 6;
}

namespace {
// The information header, or the 12-byte core header of OS/2 1.x files
// (16-bit sizes, no compression) made into one; Core tells which.
void ReadAnyInfoHeader(TStream* S, TBMInfoHeader& Hd, bool& Core) {
  Need(S->GetCount() >= 4, u"bad header size");
  const int64_t At = S->GetPosition();
  const uint32_t Size = S->ReadDWord();
  S->SetPosition(At);
  Core = Size == 12;
  if (Core) {
    Need(S->GetCount() >= 12, u"bad header size 12");
    Hd = {};
    Hd.biSize = S->ReadDWord();
    Hd.biWidth = S->ReadWord();
    Hd.biHeight = S->ReadWord();
    Hd.biPlanes = S->ReadWord();
    Hd.biBitCount = S->ReadWord();
  } else {
    Need(Size >= 40, u"bad header size " + Num(Size));
    if (!LoadBitmapInfoHeader(S, Hd)) {
      Need(Hd.biSize >= 40 && S->GetPosition() - At >= 40, u"bad header size " + Num(Size));
      Need(Hd.biCompression < 6, u"unsupported compression " + Num(Hd.biCompression));
      Need(Hd.biBitCount != 0, u"unsupported bit count 0");
      Need(Hd.biPlanes == 1, u"bad plane count " + Num(Hd.biPlanes));
    }
  }
  Need(Hd.biWidth >= 1 && Hd.biHeight != 0, u"bad picture size " + Num(Hd.biWidth) + u" x " + Num(Hd.biHeight));
  Need(Hd.biPlanes == 1, u"bad plane count " + Num(Hd.biPlanes));
}
}  // namespace

TDirectBitmap* LoadBitmap(TStream* Stream, bool FixAlpha, String* Error) {
  return Guarded(Stream, Error, [&](int64_t P, TDirectBitmap*& B) -> TDirectBitmap* {
    TBitmapFileHeader F{};
    TBMInfoHeader Hd{};
    Need(LoadBitmapFileHeader(Stream, F), u"not a BMP file");
    Need(Stream->GetSize() - P >= int64_t(F.bfSize), u"file shorter than its header says");
    bool Core = false;
    ReadAnyInfoHeader(Stream, Hd, Core);
    // In an OS/2 2.x header (64 bytes, or a cut one other than the Windows
    // sizes) compression 3 on 1-bit pixels is Huffman 1D coding, not rows.
    const bool Os2Header = Hd.biSize == 64 || (Hd.biSize > 40 && Hd.biSize < 64 && Hd.biSize != 52 && Hd.biSize != 56);
    Need(!(Os2Header && Hd.biBitCount == 1 && Hd.biCompression == 3), u"unsupported compression 3 (Huffman) with 1 bits");
    TBmpLayout L;
    L.W = Hd.biWidth;
    const int64_t AbsH = Hd.biHeight < 0 ? -int64_t(Hd.biHeight) : Hd.biHeight;
    Need(IsPictureSizeAllowed(L.W, AbsH), u"bad picture size " + Num(L.W) + u" x " + Num(AbsH));
    L.H = int32_t(AbsH);
    L.Stride = ((int64_t(Hd.biBitCount) * L.W + 31) / 32) * 4;
    Stream->SetPosition(P + 14 + Hd.biSize);
    // A core header's table has 3-byte entries, as many as fit before the
    // pixels. Headers of 52 bytes and more carry the bit-field masks
    // themselves.
    const int64_t CoreEntries = F.bfOffBits >= 26 ? (int64_t(F.bfOffBits) - 26) / 3 : -1;
    ReadLayout(Stream, Hd, false, L, Hd.biSize >= 52 ? P + 14 + 40 : -1, Core, Core ? CoreEntries : -1);
    const bool RLE = Hd.biCompression == 1 || Hd.biCompression == 2;
    if (RLE) {
      Stream->SetPosition(P + F.bfOffBits);
      Need(Stream->GetCount() >= 2, u"run-length data cut short");
      std::vector<std::vector<uint8_t>> Rows;
      Need(DecodeRLEStream(Stream, Hd.biCompression == 2, L.W, L.H, Rows), u"run-length data cut short");
      B = new TDirectBitmap(L.W, L.H, PF_BGR8);
      for (int32_t R = 0; R < L.H; ++R) {
        const std::vector<uint8_t>& Src = Rows[size_t(Hd.biHeight > 0 ? L.H - 1 - R : R)];
        TFColor* Out = B->Row24(R);
        for (int32_t X = 0; X < L.W; ++X) Out[X] = L.Table[Src.empty() ? 0 : Src[size_t(X)]].Color();
      }
      return B;
    }
    Need(RowsFitData(Stream, P + F.bfOffBits, L), u"pixel data cut short");
    B = new TDirectBitmap(L.W, L.H, L.PF);
    std::vector<uint8_t> Buf;
    for (int32_t R = 0; R < L.H; ++R)
      ReadRow(Stream, P + F.bfOffBits + R * L.Stride, L, Hd.biBitCount, B, Hd.biHeight > 0 ? L.H - 1 - R : R, Buf);
    if (L.Masked) ApplyMasks(B, L.Masks, Hd.biBitCount);
    if (Hd.biBitCount == 64) LinearToSrgb16(B);
    if (FixAlpha && L.PF == PF_BGRA8 && (!L.Masked || Hd.biBitCount == 16)) FixZeroAlpha(B);
    return B;
  });
}

TDirectBitmap* LoadIcoBitmap(TStream* Stream, String* Error) {
  return Guarded(Stream, Error, [&](int64_t, TDirectBitmap*& B) -> TDirectBitmap* {
    TBMInfoHeader Hd{};
    Need(LoadBitmapInfoHeader(Stream, Hd), u"bad icon image header");
    TBmpLayout L;
    L.W = Hd.biWidth;
    const int32_t H = Hd.biHeight / 2;
    L.H = H < 0 ? -H : H;
    Need(IsPictureSizeAllowed(L.W, L.H), u"bad picture size " + Num(L.W) + u" x " + Num(L.H));
    L.Stride = ((int64_t(Hd.biBitCount) * L.W + 31) / 32) * 4;
    ReadLayout(Stream, Hd, true, L);
    const int64_t D = Stream->GetPosition();
    Need(RowsFitData(Stream, D, L), u"pixel data cut short");
    B = new TDirectBitmap(L.W, L.H, L.PF);
    std::vector<uint8_t> Buf;
    for (int32_t R = 0; R < L.H; ++R) ReadRow(Stream, D + R * L.Stride, L, Hd.biBitCount, B, H > 0 ? L.H - 1 - R : R, Buf);
    if (L.PF != PF_BGRA8) {
      auto* C = new TDirectBitmap(L.W, L.H, PF_BGRA8);
      C->Assign(B);
      TRefObject::Free(std::exchange(B, C));
    }
    if (Hd.biBitCount < 32 || AllAlphaZero(B)) {
      // Mask rows missing from the data leave their pixels opaque.
      const int64_t MaskRow = ((int64_t(L.W) + 31) / 32) * 4;
      const int64_t MaskStart = D + L.Stride * L.H;
      Buf.resize(size_t(MaskRow));
      for (int32_t R = 0; R < L.H; ++R) {
        std::fill(Buf.begin(), Buf.end(), 0);
        Stream->SetPosition(MaskStart + R * MaskRow);
        const int64_t Got = std::min<int64_t>(MaskRow, std::max<int64_t>(Stream->GetCount(), 0));
        if (Got > 0) Stream->ReadBuffer(Buf.data(), int32_t(Got));
        TFColorA* Row = B->Row32(L.H - 1 - R);
        for (int32_t X = 0; X < L.W; ++X) Row[X].A = (Buf[size_t(X / 8)] >> (7 - X % 8)) & 1 ? 0 : 255;
      }
    }
    return B;
  });
}

TBitmapStore* LoadBmpStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter) {
  if (!Src) return nullptr;
  const int64_t P = Src->GetPosition();
  try {
    String Error;
    TDirectBitmap* B = LoadBitmap(Src, true, &Error);
    if (B) {
      auto* S = new TWrapperBitmapStore(FN, new TSysDirectWrapper(B, true), true, AFilter);
      if (TakeOwnership) TRefObject::Free(Src);
      return S;
    }
    // Other data under a BMP name is left to the next loader quietly; a BMP
    // the reader refuses says why.
    if (!Error.empty() && Error != u"not a BMP file") Log->Str(u"BMP " + FN + u": " + Error);
  } catch (...) {
  }
  Src->SetPosition(P);
  return nullptr;
}
