#include "graphics/formats/PngLoader.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

bool CopyRows(TPngFile* Png, TSysBitmap* Bitmap) {
  TChunkIHDR* H = Png->Header();
  const uint32_t W = H->IHDRData.Width, Ht = H->IHDRData.Height;
  const uint8_t CT = H->IHDRData.ColorType;
  const bool Out32 = Bitmap->PixelFormat->BytesPerPixel == 4;
  const int Step = Out32 ? 4 : 3;
  const TPNGTransparencyMode Mode = Png->TransparencyMode();
  if (CT == 0) {
    // The grey palette scales the samples to 8 bits and carries the gamma
    // correction colour samples get; a colour key made an alpha plane.
    const uint32_t Depth = H->BitCount;
    for (uint32_t Y = 0; Y < Ht; ++Y) {
      const uint8_t* S = H->Row(Y);
      const uint8_t* A = Png->GetAlphaScanline(Y);
      uint8_t* D = Bitmap->Pixels8(int32_t(Y));
      for (uint32_t X = 0; X < W; ++X, D += Step) {
        const uint8_t G = H->Palette[PackedSample(S, X, Depth) & 255].Blue;
        D[0] = D[1] = D[2] = G;
        if (Out32) D[3] = A ? A[X] : 255;
      }
    }
    return true;
  }
  if (CT == 4) {
    for (uint32_t Y = 0; Y < Ht; ++Y) {
      const uint8_t* S = H->Row(Y);
      const uint8_t* A = Png->GetAlphaScanline(Y);
      if (!A) continue;
      uint8_t* D = Bitmap->Pixels8(int32_t(Y));
      for (uint32_t X = 0; X < W; ++X, D += 4) {
        D[0] = D[1] = D[2] = H->Palette[S[X]].Blue;
        D[3] = A[X];
      }
    }
    return true;
  }
  if (CT == 2 || CT == 6) {
    // RGBA, or RGB whose colour key made an alpha plane.
    const bool WithAlpha = Mode != TPNGTransparencyMode::ptmNone;
    for (uint32_t Y = 0; Y < Ht; ++Y) {
      const uint8_t* S = H->Row(Y);
      const uint8_t* A = WithAlpha ? Png->GetAlphaScanline(Y) : nullptr;
      uint8_t* D = Bitmap->Pixels8(int32_t(Y));
      if (!Out32) {
        std::copy(S, S + size_t(W) * 3, D);
        continue;
      }
      for (uint32_t X = 0; X < W; ++X, D += 4, S += 3) {
        D[0] = S[0];
        D[1] = S[1];
        D[2] = S[2];
        D[3] = A ? A[X] : 255;
      }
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
      uint8_t* D = Bitmap->Pixels8(int32_t(Y));
      for (uint32_t X = 0; X < W; ++X, D += 4) {
        const uint32_t I = PackedSample(S, X, Depth) & 255;
        if (!Valid[I]) (void)Png->GetPaletteItem(I);  // raises: no such entry
        std::memcpy(D, Lut[I], 4);
      }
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
    return CopyRows(Png, Bitmap);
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
  if (Level != 0 || !Png) return {};
  if (Decoded) {
    delete std::exchange(Png, nullptr);
    return {std::exchange(Decoded, nullptr), true, Level};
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
  // A palette picture is converted at once: one that uses an index past its
  // palette is refused rather than shown as an empty picture.
  TSysBitmap* Converted = nullptr;
  if (Png->Header()->IHDRData.ColorType == 3) {
    Converted = AllocSysBitmap({int32_t(Png->Width()), int32_t(Png->Height())}, GetPngDstPixelFormat(Png, false));
    if (!CopyPngToSysBitmap(Png, Converted)) {
      TRefObject::Free(Converted);
      delete Png;
      Src->SetPosition(P0);
      return nullptr;
    }
  }
  auto* S = new TPngBitmapStore(FN, Png, AFilter);
  S->Decoded = Converted ? Converted : std::exchange(Target.Bitmap, nullptr);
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
