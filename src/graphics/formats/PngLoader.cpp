#include "graphics/formats/PngLoader.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "files/Stream.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/PngFile.h"

TPixelFormat* GetPngDstPixelFormat(TPngFile* Png, bool NeedAlpha) {
  if (!Png || !Png->HeaderPresent()) return nullptr;
  const uint8_t CT = Png->Header()->IHDRData.ColorType;
  const TPNGTransparencyMode Mode = Png->TransparencyMode();
  if (CT == 3 || CT == 4) return PF_BGRA8;
  if (Mode == TPNGTransparencyMode::ptmPartial) return PF_BGRA8;
  if ((CT == 0 || CT == 2) && Mode == TPNGTransparencyMode::ptmBit) return PF_BGRA8;
  return NeedAlpha ? PF_BGRA8 : PF_BGR8;
}

namespace {

// Sample X of a packed row at Depth bits, most significant bits first.
inline uint32_t PackedSample(const uint8_t* Row, uint32_t X, uint32_t Depth) {
  if (Depth == 8) return Row[X];
  const uint32_t Bit = X * Depth;
  return (Row[Bit / 8] >> (8 - Depth - Bit % 8)) & ((1u << Depth) - 1);
}

// Where the converted rows go: row Y is written into Row(Y) (a whole row of
// the picture, 3 or 4 bytes a pixel), then Done(Y) is called, in order.
class TRowSink {
public:
  virtual ~TRowSink() = default;
  virtual uint8_t* Row(uint32_t Y) = 0;
  virtual void Done(uint32_t) {}
};

// The rows straight into a bitmap of the picture's size.
class TBitmapRows : public TRowSink {
public:
  explicit TBitmapRows(TSysBitmap* ABitmap) : Bitmap(ABitmap) {}
  uint8_t* Row(uint32_t Y) override { return Bitmap->Pixels8(int32_t(Y)); }
  TSysBitmap* Bitmap;
};

// The rows reduced as they arrive into a bitmap 2^Level times smaller each
// way (sides rounded up, as mip levels are): each pixel the mean of its
// block, colours weighted by their alpha; only one row of the picture and
// one row of sums are held.
class TReducedRows : public TRowSink {
public:
  TReducedRows(TSysBitmap* ABitmap, uint32_t AWidth, uint32_t AHeight, int32_t ALevel)
      : Bitmap(ABitmap), Width(AWidth), Height(AHeight), Level(ALevel),
        Step(ABitmap->PixelFormat->BytesPerPixel == 4 ? 4 : 3), Scratch(size_t(AWidth) * Step),
        Sums(size_t(ABitmap->Width) * Step) {}
  uint8_t* Row(uint32_t) override {
    std::fill(Scratch.begin(), Scratch.end(), uint8_t(0));
    return Scratch.data();
  }
  void Done(uint32_t Y) override {
    const uint8_t* S = Scratch.data();
    if (Step == 4) {
      for (uint32_t X = 0; X < Width; ++X, S += 4) {
        uint64_t* D = &Sums[size_t(X >> Level) * 4];
        const uint32_t A = S[3];
        D[0] += S[0] * A;
        D[1] += S[1] * A;
        D[2] += S[2] * A;
        D[3] += A;
      }
    } else {
      for (uint32_t X = 0; X < Width; ++X, S += 3) {
        uint64_t* D = &Sums[size_t(X >> Level) * 3];
        D[0] += S[0];
        D[1] += S[1];
        D[2] += S[2];
      }
    }
    const uint32_t F = 1u << Level;
    if ((Y + 1) % F != 0 && Y + 1 != Height) return;
    const uint64_t Rows = Y % F + 1;
    uint8_t* Out = Bitmap->Pixels8(int32_t(Y >> Level));
    for (int32_t X = 0; X < Bitmap->Width; ++X) {
      const uint64_t Cols = std::min<uint64_t>(F, Width - (uint64_t(X) << Level));
      uint64_t* D = &Sums[size_t(X) * Step];
      if (Step == 4) {
        const uint64_t A = D[3];
        for (int C = 0; C < 3; ++C) Out[X * 4 + C] = uint8_t(A ? (D[C] + A / 2) / A : 0);
        Out[X * 4 + 3] = uint8_t((A + Cols * Rows / 2) / (Cols * Rows));
      } else {
        for (int C = 0; C < 3; ++C) Out[X * 3 + C] = uint8_t((D[C] + Cols * Rows / 2) / (Cols * Rows));
      }
    }
    std::fill(Sums.begin(), Sums.end(), uint64_t(0));
  }

private:
  TSysBitmap* Bitmap;
  uint32_t Width, Height;
  int32_t Level;
  int Step;
  std::vector<uint8_t> Scratch;
  std::vector<uint64_t> Sums;
};

// One row of the picture, written over again: the conversion run for its
// checks only (a palette index past the palette raises).
class TDiscardRows : public TRowSink {
public:
  explicit TDiscardRows(uint32_t Width) : Scratch(size_t(Width) * 4) {}
  uint8_t* Row(uint32_t) override { return Scratch.data(); }
  std::vector<uint8_t> Scratch;
};

bool CopyRows(TPngFile* Png, TRowSink& Sink, bool Out32) {
  TChunkIHDR* H = Png->Header();
  const uint32_t W = H->IHDRData.Width, Ht = H->IHDRData.Height;
  const uint8_t CT = H->IHDRData.ColorType;
  const int Step = Out32 ? 4 : 3;
  const TPNGTransparencyMode Mode = Png->TransparencyMode();
  if (CT == 0) {
    // The grey palette scales the samples to 8 bits and carries the gamma
    // correction colour samples get; a colour key made an alpha plane.
    const uint32_t Depth = H->BitCount;
    for (uint32_t Y = 0; Y < Ht; ++Y) {
      const uint8_t* S = H->Row(Y);
      const uint8_t* A = Png->GetAlphaScanline(Y);
      uint8_t* D = Sink.Row(Y);
      for (uint32_t X = 0; X < W; ++X, D += Step) {
        const uint8_t G = H->Palette[PackedSample(S, X, Depth) & 255].Blue;
        D[0] = D[1] = D[2] = G;
        if (Out32) D[3] = A ? A[X] : 255;
      }
      Sink.Done(Y);
    }
    return true;
  }
  if (CT == 4) {
    for (uint32_t Y = 0; Y < Ht; ++Y) {
      const uint8_t* S = H->Row(Y);
      const uint8_t* A = Png->GetAlphaScanline(Y);
      uint8_t* D = Sink.Row(Y);
      if (A)
        for (uint32_t X = 0; X < W; ++X, D += 4) {
          D[0] = D[1] = D[2] = H->Palette[S[X]].Blue;
          D[3] = A[X];
        }
      Sink.Done(Y);
    }
    return true;
  }
  if (CT == 2 || CT == 6) {
    // RGBA, or RGB whose colour key made an alpha plane.
    const bool WithAlpha = Mode != TPNGTransparencyMode::ptmNone;
    for (uint32_t Y = 0; Y < Ht; ++Y) {
      const uint8_t* S = H->Row(Y);
      const uint8_t* A = WithAlpha ? Png->GetAlphaScanline(Y) : nullptr;
      uint8_t* D = Sink.Row(Y);
      if (!Out32) {
        std::copy(S, S + size_t(W) * 3, D);
      } else {
        for (uint32_t X = 0; X < W; ++X, D += 4, S += 3) {
          D[0] = S[0];
          D[1] = S[1];
          D[2] = S[2];
          D[3] = A ? A[X] : 255;
        }
      }
      Sink.Done(Y);
    }
    return true;
  }
  if (CT == 3) {
    auto* T = Png->ItemFromClass<TChunktRNS>();
    auto* P = Png->ItemFromClass<TChunkPLTE>();
    const uint32_t Count = P ? P->Count : 0;
    int32_t Transparent = -1;
    if (T)
      for (uint32_t I = 0; I < Count; ++I)
        if (T->PaletteValues[I] == 0) Transparent = int32_t(I);
    // The palette as pixels, each entry checked once; PLTE entries carry
    // their gamma correction already.
    uint8_t Lut[256][4] = {};
    bool Valid[256] = {};
    for (uint32_t I = 0; I < 256; ++I) {
      if (int32_t(I) == Transparent) {
        Valid[I] = true;
        continue;
      }
      if (I >= Count) continue;
      const TPngPaletteEntry E = H->Palette[I];
      Lut[I][0] = E.Blue;
      Lut[I][1] = E.Green;
      Lut[I][2] = E.Red;
      Lut[I][3] = Mode == TPNGTransparencyMode::ptmPartial && T ? T->PaletteValues[I] : 255;
      Valid[I] = true;
    }
    const uint32_t Depth = H->BitCount;
    for (uint32_t Y = 0; Y < Ht; ++Y) {
      const uint8_t* S = H->Row(Y);
      uint8_t* D = Sink.Row(Y);
      for (uint32_t X = 0; X < W; ++X, D += 4) {
        const uint32_t I = PackedSample(S, X, Depth) & 255;
        if (!Valid[I]) (void)Png->GetPaletteItem(I);  // raises: no such entry
        std::memcpy(D, Lut[I], 4);
      }
      Sink.Done(Y);
    }
    return true;
  }
  return false;
}

}  // namespace

bool CopyPngToSysBitmap(TPngFile* Png, TSysBitmap* Bitmap) {
  if (!Png || !Bitmap) return false;
  try {
    const bool NeedAlpha = Bitmap->PixelFormat && Bitmap->PixelFormat->BytesPerPixel == 4;
    if (int64_t(Bitmap->Width) != Png->Width() || int64_t(Bitmap->Height) != Png->Height() ||
        Bitmap->PixelFormat != GetPngDstPixelFormat(Png, NeedAlpha))
      return false;
    TBitmapRows Rows(Bitmap);
    return CopyRows(Png, Rows, NeedAlpha);
  } catch (const std::exception&) {
    return false;
  }
}

bool CopyPngToReducedBitmap(TPngFile* Png, TSysBitmap* Bitmap, int32_t Level) {
  if (!Png || !Bitmap || Level < 0 || Level > 30) return false;
  try {
    const bool NeedAlpha = Bitmap->PixelFormat && Bitmap->PixelFormat->BytesPerPixel == 4;
    const int64_t F = int64_t(1) << Level;
    if (int64_t(Bitmap->Width) != (Png->Width() + F - 1) / F || int64_t(Bitmap->Height) != (Png->Height() + F - 1) / F ||
        Bitmap->PixelFormat != GetPngDstPixelFormat(Png, NeedAlpha))
      return false;
    TReducedRows Rows(Bitmap, uint32_t(Png->Width()), uint32_t(Png->Height()), Level);
    return CopyRows(Png, Rows, NeedAlpha);
  } catch (const std::exception&) {
    return false;
  }
}

void FillSysBitmapAlpha(TSysBitmap* Bitmap, const TRect& R, uint8_t Alpha) {
  if (!Bitmap || !Bitmap->PixelFormat || Bitmap->PixelFormat->BytesPerPixel != 4) return;
  const int32_t L = std::max(R.Left, 0), T = std::max(R.Top, 0);
  const int32_t Rt = std::min(R.Right, Bitmap->Width), B = std::min(R.Bottom, Bitmap->Height);
  for (int32_t Y = T; Y < B; ++Y)
    for (int32_t X = L; X < Rt; ++X) Bitmap->Pixels32(Y)[X].A = Alpha;
}

TPngBitmapStore::TPngBitmapStore(const String& FileName, TPngFile* APng, const TLoadFilter& AFilter)
    : TSysBitmapStore(FileName, {int32_t(APng->Width()), int32_t(APng->Height())}, GetPngDstPixelFormat(APng, false),
                      AFilter),
      Png(APng) {}

void TPngBitmapStore::Dispose() {
  delete std::exchange(Png, nullptr);
  TRefObject::Free(std::exchange(Decoded, nullptr));
  TSysBitmapStore::Dispose();
}

TMipLevelResult TPngBitmapStore::GetOriginal(int32_t Level) {
  if (Level < 0 || !Png) return {};
  if (Decoded) {
    // Decoded straight into its full-size bitmap: the smaller levels are
    // halvings of it.
    if (Level != 0) return {};
    delete std::exchange(Png, nullptr);
    return {std::exchange(Decoded, nullptr), true, Level};
  }
  if (Level > 0) {
    // A smaller level straight from the decoded rows, with no full-size
    // bitmap on the way; the file stays for the other levels.
    const int64_t F = int64_t(1) << std::min(Level, 30);
    const TSize S{int32_t((Params.Size.cx + F - 1) / F), int32_t((Params.Size.cy + F - 1) / F)};
    TSysBitmap* B = AllocSysBitmap(S, GetPngDstPixelFormat(Png, false));
    if (B && CopyPngToReducedBitmap(Png, B, std::min(Level, 30))) return {B, true, Level};
    TRefObject::Free(B);
    return {};
  }
  TSysBitmap* B = AllocSysBitmap(Params.Size, GetPngDstPixelFormat(Png, false));
  bool Ok = false;
  try {
    Ok = CopyPngToSysBitmap(Png, B);
  } catch (const std::exception&) {
    Ok = false;
  }
  delete std::exchange(Png, nullptr);
  if (!Ok) {
    TRefObject::Free(B);
    B = AllocSysBitmap(Params.Size, Params.PixelFormat);
  }
  return {B, true, Level};
}

TColorProfile* LoadPngColorProfile(TStream* Src, const String& FN) {
  return ColorProfileData2ColorProfile(GetPngIcc(Src), FN);
}

namespace {

// Lets the decoder write an RGBA picture straight into the bitmap the store
// hands out, in the format the buffer copy would give (BGRA).
class TBitmapTarget : public TPngBgraTarget {
public:
  ~TBitmapTarget() override { TRefObject::Free(Bitmap); }
  bool Accept(TPngFile* Png) override {
    if (Bitmap) return false;
    TPixelFormat* PF = GetPngDstPixelFormat(Png, false);
    if (PF != PF_BGRA8) return false;
    Bitmap = AllocSysBitmap({int32_t(Png->Width()), int32_t(Png->Height())}, PF);
    return Bitmap != nullptr;
  }
  uint8_t* Row(uint32_t Y) override { return Bitmap->Pixels8(int32_t(Y)); }
  TSysBitmap* Bitmap = nullptr;
};

}  // namespace

TBitmapStore* LoadPngStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter) {
  if (!Src) return nullptr;
  const int64_t P0 = Src->GetPosition();
  auto* Png = new TPngFile();
  TBitmapTarget Target;
  Png->BgraTarget = &Target;
  try {
    Png->LoadFromStream(Src);
    if (Png->Width() == 0 || Png->Height() == 0 || !GetPngDstPixelFormat(Png, false)) {
      delete Png;
      Png = nullptr;
    }
  } catch (const std::exception&) {
    delete Png;
    Png = nullptr;
  }
  if (!Png) {
    Src->SetPosition(P0);
    return nullptr;
  }
  Png->BgraTarget = nullptr;
  // A palette picture's indexes are checked at once (its rows converted and
  // let go): one that uses an index past its palette is refused rather
  // than shown as an empty picture.
  if (Png->Header()->IHDRData.ColorType == 3) {
    bool Ok = false;
    try {
      TDiscardRows Rows(uint32_t(Png->Width()));
      Ok = CopyRows(Png, Rows, true);
    } catch (const std::exception&) {
      Ok = false;
    }
    if (!Ok) {
      delete Png;
      Src->SetPosition(P0);
      return nullptr;
    }
  }
  auto* S = new TPngBitmapStore(FN, Png, AFilter);
  S->Decoded = std::exchange(Target.Bitmap, nullptr);
  const int64_t P1 = Src->GetPosition();
  Src->SetPosition(P0);
  try {
    S->ColorProfile = LoadPngColorProfile(Src, FN);
  } catch (const std::exception&) {
    S->ColorProfile = nullptr;
  }
  Src->SetPosition(P1);
  if (TakeOwnership) TRefObject::Free(Src);
  return S;
}
