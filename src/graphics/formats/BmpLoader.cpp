#include "graphics/formats/BmpLoader.h"

#include <cstring>
#include <vector>

#include "files/Stream.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/PictureLimits.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"

namespace {
struct TLoadFailed {};

void Need(bool Ok) {
  if (!Ok) throw TLoadFailed();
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
};

// Reads the colour table or the 16-bit masks at the stream's position and
// picks the format; false for combinations the reader refuses.
// MasksAt, when not negative, is where the three masks lie inside a long
// header; otherwise they follow the header at the stream's position.
bool ReadLayout(TStream* S, const TBMInfoHeader& Hd, bool Icon, TBmpLayout& L, int64_t MasksAt = -1) {
  const uint32_t C = Hd.biCompression;
  switch (Hd.biBitCount) {
    case 1:
    case 4:
    case 8: {
      const bool Plain = Icon || C == 0 || C == 3 || C == 4 || C == 5;
      if (!Plain && !(C == 1 && Hd.biBitCount == 8) && !(C == 2 && Hd.biBitCount == 4)) return false;
      const uint32_t N = 1u << Hd.biBitCount;
      const uint32_t Read = Hd.biClrUsed ? std::min(N, Hd.biClrUsed) : N;
      if (!ReadExactly(S, L.Table, int64_t(Read) * 4)) return false;
      L.PF = Icon ? PF_BGRA8 : PF_BGR8;
      L.Palette = true;
      return true;
    }
    case 16:
      if (C == 0) {
        L.PF = PF_BMP555;
        return true;
      }
      if (C == 3) {
        uint32_t M[3];
        const int64_t After = S->GetPosition();
        if (MasksAt >= 0) S->SetPosition(MasksAt);
        if (!ReadExactly(S, M, 12)) return false;
        if (MasksAt >= 0) S->SetPosition(After);
        L.PF = M[1] == 0x3E0 ? PF_BMP555 : M[1] == 0x7E0 ? PF_BMP565 : nullptr;
        return L.PF != nullptr;
      }
      return false;
    case 24:
      if (!Icon && C != 0 && C != 3 && C != 4 && C != 5) return false;
      L.PF = PF_BGR8;
      return true;
    case 32:
      if (C != 0 && C != 3) return false;
      L.PF = PF_BGRA8;
      return true;
    case 64:
      if (Icon || (C != 0 && C != 3)) return false;
      L.PF = PF_BGRA16;
      return true;
    default: return false;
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
  Need(ReadExactly(S, Buf.data(), N));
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
// on refusal; on a stream exception the same, then the exception passes on.
template <class F>
TDirectBitmap* Guarded(TStream* S, F Body) {
  if (!S) return nullptr;
  const int64_t P = S->GetPosition();
  TDirectBitmap* B = nullptr;
  try {
    B = Body(P, B);
    if (B) return B;
  } catch (const TLoadFailed&) {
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

TDirectBitmap* LoadBitmap(TStream* Stream, bool FixAlpha) {
  return Guarded(Stream, [&](int64_t P, TDirectBitmap*& B) -> TDirectBitmap* {
    TBitmapFileHeader F;
    TBMInfoHeader Hd;
    Need(LoadBitmapFileHeader(Stream, F));
    Need(Stream->GetSize() - P >= int64_t(F.bfSize));
    Need(LoadBitmapInfoHeader(Stream, Hd));
    TBmpLayout L;
    L.W = Hd.biWidth;
    const int64_t AbsH = Hd.biHeight < 0 ? -int64_t(Hd.biHeight) : Hd.biHeight;
    Need(IsPictureSizeAllowed(L.W, AbsH));
    L.H = int32_t(AbsH);
    L.Stride = ((int64_t(Hd.biBitCount) * L.W + 31) / 32) * 4;
    Stream->SetPosition(P + 14 + Hd.biSize);
    // Headers of 52 bytes and more carry the bit-field masks themselves.
    Need(ReadLayout(Stream, Hd, false, L, Hd.biSize >= 52 ? P + 14 + 40 : -1));
    const bool RLE = Hd.biCompression == 1 || Hd.biCompression == 2;
    if (RLE) {
      Stream->SetPosition(P + F.bfOffBits);
      Need(Stream->GetCount() >= 2);
      std::vector<std::vector<uint8_t>> Rows;
      Need(DecodeRLEStream(Stream, Hd.biCompression == 2, L.W, L.H, Rows));
      B = new TDirectBitmap(L.W, L.H, PF_BGR8);
      for (int32_t R = 0; R < L.H; ++R) {
        const std::vector<uint8_t>& Src = Rows[size_t(Hd.biHeight > 0 ? L.H - 1 - R : R)];
        TFColor* Out = B->Row24(R);
        for (int32_t X = 0; X < L.W; ++X) Out[X] = L.Table[Src.empty() ? 0 : Src[size_t(X)]].Color();
      }
      return B;
    }
    Need(RowsFitData(Stream, P + F.bfOffBits, L));
    B = new TDirectBitmap(L.W, L.H, L.PF);
    std::vector<uint8_t> Buf;
    for (int32_t R = 0; R < L.H; ++R)
      ReadRow(Stream, P + F.bfOffBits + R * L.Stride, L, Hd.biBitCount, B, Hd.biHeight > 0 ? L.H - 1 - R : R, Buf);
    if (FixAlpha && L.PF == PF_BGRA8) FixZeroAlpha(B);
    return B;
  });
}

TDirectBitmap* LoadIcoBitmap(TStream* Stream) {
  return Guarded(Stream, [&](int64_t, TDirectBitmap*& B) -> TDirectBitmap* {
    TBMInfoHeader Hd;
    Need(LoadBitmapInfoHeader(Stream, Hd));
    TBmpLayout L;
    L.W = Hd.biWidth;
    const int32_t H = Hd.biHeight / 2;
    L.H = H < 0 ? -H : H;
    Need(IsPictureSizeAllowed(L.W, L.H));
    L.Stride = ((int64_t(Hd.biBitCount) * L.W + 31) / 32) * 4;
    Need(ReadLayout(Stream, Hd, true, L));
    const int64_t D = Stream->GetPosition();
    Need(RowsFitData(Stream, D, L));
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
    TDirectBitmap* B = LoadBitmap(Src, true);
    if (B) {
      auto* S = new TWrapperBitmapStore(FN, new TSysDirectWrapper(B, true), true, AFilter);
      if (TakeOwnership) TRefObject::Free(Src);
      return S;
    }
  } catch (...) {
  }
  Src->SetPosition(P);
  return nullptr;
}
