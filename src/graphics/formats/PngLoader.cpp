#include "graphics/formats/PngLoader.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "files/MemoryStream.h"
#include "files/Stream.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/PixelFormat.h"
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

// One halving of rows that arrive in order, N bytes a pixel: each row out
// is the 1 2 1 filter over three rows and three columns in, centred on
// (2x, 2y), edges clamped, truncated, as halving a whole bitmap gives; a
// row is made as soon as the rows it needs are in. Holds the horizontal
// sums of the last three rows only.
class THalvingStage {
public:
  THalvingStage(uint32_t AInWidth, uint32_t AInHeight, int AN)
      : InWidth(AInWidth), InHeight(AInHeight), OutW((AInWidth + 1) / 2), N(AN), Out(size_t(OutW) * AN) {
    for (auto& S : Sums) S.resize(size_t(OutW) * AN);
  }
  uint32_t OutWidth() const { return OutW; }
  uint32_t OutHeight() const { return (InHeight + 1) / 2; }

  // Row Y in; Emit(YOut, Row) for the row it completes, if any.
  template <class F>
  void Put(uint32_t Y, const uint8_t* Row, F&& Emit) {
    uint16_t* S = Sums[Y % 3].data();
    if (N == 4) HorizontalSums<4>(Row, S);
    else HorizontalSums<3>(Row, S);
    uint32_t A, B, C;
    if (Y % 2 == 1) {
      A = Y < 2 ? 0 : Y - 2;
      B = Y - 1;
      C = Y;
    } else if (Y + 1 == InHeight) {
      A = Y == 0 ? 0 : Y - 1;
      B = C = Y;
    } else {
      return;
    }
    const uint16_t *SA = Sums[A % 3].data(), *SB = Sums[B % 3].data(), *SC = Sums[C % 3].data();
    for (size_t K = 0; K < Out.size(); ++K) Out[K] = uint8_t((SA[K] + 2 * SB[K] + SC[K]) >> 4);
    Emit(Y / 2, Out.data());
  }

private:
  // Each pixel out's 1 2 1 sum over the columns 2x - 1, 2x and 2x + 1 of
  // the row, clamped at its edges.
  template <int K>
  void HorizontalSums(const uint8_t* Row, uint16_t* S) const {
    const uint32_t Inside = InWidth < 2 ? 0 : (InWidth - 2) / 2;  // the last x whose 2x + 1 is in the row
    for (uint32_t X = 0; X < OutW; ++X, S += K) {
      const uint8_t* M = Row + size_t(2 * X) * K;
      if (X >= 1 && X <= Inside) {
        for (int I = 0; I < K; ++I) S[I] = uint16_t(M[I - K] + 2 * M[I] + M[I + K]);
        continue;
      }
      const uint32_t C1 = std::min(2 * X, InWidth - 1);
      const uint32_t C0 = X == 0 ? 0 : 2 * X - 1, C2 = std::min(2 * X + 1, InWidth - 1);
      for (int I = 0; I < K; ++I) S[I] = uint16_t(Row[C0 * K + I] + 2 * Row[C1 * K + I] + Row[C2 * K + I]);
    }
  }

  uint32_t InWidth, InHeight, OutW;
  int N;
  std::vector<uint16_t> Sums[3];
  std::vector<uint8_t> Out;
};

// The rows reduced as they arrive into a bitmap of mip level Level (each
// side halved Level times, rounded up), as the store's halvings of a
// full-size bitmap make it: pictures with alpha premultiplied first and
// turned back to straight alpha at the end, each level the 1 2 1 filter of
// the one above. Only a row of the picture and a few rows of each level
// are held besides the level's bitmap.
class TReducedRows : public TRowSink {
public:
  TReducedRows(TSysBitmap* ABitmap, uint32_t AWidth, uint32_t AHeight, int32_t ALevel)
      : Bitmap(ABitmap), Width(AWidth), Height(AHeight), Step(ABitmap->PixelFormat->BytesPerPixel == 4 ? 4 : 3) {
    uint32_t W = AWidth, H = AHeight;
    for (int32_t L = 0; L < ALevel; ++L) {
      Stages.emplace_back(W, H, Step);
      W = Stages.back().OutWidth();
      H = Stages.back().OutHeight();
    }
    if (Step == 4) {
      Straight = TRef<TSysBitmap>::Adopt(AllocSysBitmap(int32_t(AWidth), 1, PF_BGRA8));
      Premul = TRef<TSysBitmap>::Adopt(AllocSysBitmap(int32_t(AWidth), 1, PF_PREMULBGRA8));
      Level = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Bitmap->Width, Bitmap->Height, PF_PREMULBGRA8));
      if (!Straight || !Premul || !Level) throw std::bad_alloc();
    } else {
      Scratch.resize(size_t(AWidth) * 3);
    }
  }
  uint8_t* Row(uint32_t) override {
    uint8_t* R = Step == 4 ? Straight->Pixels8(0) : Scratch.data();
    std::fill(R, R + size_t(Width) * Step, uint8_t(0));
    return R;
  }
  void Done(uint32_t Y) override {
    if (Step == 4) {
      Premul->Assign(Straight.Get());
      Feed(0, Y, Premul->Pixels8(0));
      if (Y + 1 == Height) Bitmap->Assign(Level.Get());
    } else {
      Feed(0, Y, Scratch.data());
    }
  }

private:
  void Feed(size_t K, uint32_t Y, const uint8_t* R) {
    if (K == Stages.size()) {
      TSysBitmap* D = Step == 4 ? Level.Get() : Bitmap;
      std::memcpy(D->Pixels8(int32_t(Y)), R, size_t(D->Width) * Step);
      return;
    }
    Stages[K].Put(Y, R, [&](uint32_t YOut, const uint8_t* Out) { Feed(K + 1, YOut, Out); });
  }

  TSysBitmap* Bitmap;
  uint32_t Width, Height;
  int Step;
  std::vector<THalvingStage> Stages;
  TRef<TSysBitmap> Straight, Premul, Level;
  std::vector<uint8_t> Scratch;
};

// One row of the picture, written over again: the conversion run for its
// checks only (a palette index past the palette raises).
class TDiscardRows : public TRowSink {
public:
  explicit TDiscardRows(uint32_t Width) : Scratch(size_t(Width) * 4) {}
  uint8_t* Row(uint32_t) override { return Scratch.data(); }
  std::vector<uint8_t> Scratch;
};

// Converts rows of the image buffer's layout (a row and its alpha plane's
// row) into 3- or 4-byte pixels, the same for a buffer held whole and for
// rows handed over one at a time as they are decoded.
class TRowConverter {
public:
  TRowConverter(TPngFile* APng, bool AOut32) : Png(APng), Out32(AOut32) {
    TChunkIHDR* H = Png->Header();
    Width = H->IHDRData.Width;
    CT = H->IHDRData.ColorType;
    Depth = H->BitCount;
    Known = CT == 0 || CT == 2 || CT == 3 || CT == 4 || CT == 6;
    WithAlpha = Png->TransparencyMode() != TPNGTransparencyMode::ptmNone;
    if (CT != 3) return;
    auto* T = Png->ItemFromClass<TChunktRNS>();
    auto* P = Png->ItemFromClass<TChunkPLTE>();
    const uint32_t Count = P ? P->Count : 0;
    int32_t Transparent = -1;
    if (T)
      for (uint32_t I = 0; I < Count; ++I)
        if (T->PaletteValues[I] == 0) Transparent = int32_t(I);
    // The palette as pixels, each entry checked once; PLTE entries carry
    // their gamma correction already.
    const bool Partial = Png->TransparencyMode() == TPNGTransparencyMode::ptmPartial && T;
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
      Lut[I][3] = Partial ? T->PaletteValues[I] : 255;
      Valid[I] = true;
    }
  }

  bool Known = false;
  uint8_t CT = 0;

  // S is the buffer's row, A its alpha row (nil without alpha); D gets Width
  // pixels of 3 or 4 bytes. Raises for a palette index past the palette.
  void Convert(const uint8_t* S, const uint8_t* A, uint8_t* D) const {
    const TChunkIHDR* H = Png->Header();
    const int Step = Out32 ? 4 : 3;
    if (CT == 0) {
      // The grey palette scales the samples to 8 bits and carries the gamma
      // correction colour samples get; a colour key made an alpha plane.
      for (uint32_t X = 0; X < Width; ++X, D += Step) {
        const uint8_t G = H->Palette[PackedSample(S, X, Depth) & 255].Blue;
        D[0] = D[1] = D[2] = G;
        if (Out32) D[3] = A ? A[X] : 255;
      }
    } else if (CT == 4) {
      if (A)
        for (uint32_t X = 0; X < Width; ++X, D += 4) {
          D[0] = D[1] = D[2] = H->Palette[S[X]].Blue;
          D[3] = A[X];
        }
    } else if (CT == 2 || CT == 6) {
      // RGBA, or RGB whose colour key made an alpha plane.
      if (!WithAlpha) A = nullptr;
      if (!Out32) {
        std::copy(S, S + size_t(Width) * 3, D);
      } else {
        for (uint32_t X = 0; X < Width; ++X, D += 4, S += 3) {
          D[0] = S[0];
          D[1] = S[1];
          D[2] = S[2];
          D[3] = A ? A[X] : 255;
        }
      }
    } else if (CT == 3) {
      for (uint32_t X = 0; X < Width; ++X, D += 4) {
        const uint32_t I = PackedSample(S, X, Depth) & 255;
        if (!Valid[I]) (void)Png->GetPaletteItem(I);  // raises: no such entry
        std::memcpy(D, Lut[I], 4);
      }
    }
  }

private:
  TPngFile* Png;
  bool Out32;
  bool WithAlpha = false;
  uint32_t Width = 0, Depth = 0;
  uint8_t Lut[256][4] = {};
  bool Valid[256] = {};
};

bool CopyRows(TPngFile* Png, TRowSink& Sink, bool Out32) {
  const TRowConverter Conv(Png, Out32);
  if (!Conv.Known) return false;
  const uint32_t Ht = Png->Header()->IHDRData.Height;
  for (uint32_t Y = 0; Y < Ht; ++Y) {
    Conv.Convert(Png->Header()->Row(Y), Png->GetAlphaScanline(Y), Sink.Row(Y));
    Sink.Done(Y);
  }
  return true;
}

// The decoder's rows converted into a row sink as they arrive: no image
// buffer is made. Without a sink (the check made when the file is loaded)
// only palette rows are converted, for their indexes; Accept agrees only
// for pictures of at least MinPixels pixels.
class TStreamedRows : public TPngRowTarget {
public:
  TStreamedRows(TRowSink* ASink, bool AOut32, int64_t AMinPixels)
      : Sink(ASink), Out32(AOut32), MinPixels(AMinPixels) {}
  bool Accept(TPngFile* Png) override {
    if (int64_t(Png->Width()) * Png->Height() < MinPixels) return false;
    Conv.emplace(Png, Out32);
    if (!Conv->Known) return false;
    if (!Sink) Scratch.resize(size_t(Png->Width()) * 4);
    Accepted = true;
    return true;
  }
  // The check needs the rows of a palette picture only.
  bool WantsRows() const override { return Sink || Conv->CT == 3; }
  void Row(uint32_t Y, const uint8_t* Data, const uint8_t* Alpha) override {
    if (!Sink) {
      Conv->Convert(Data, Alpha, Scratch.data());
      return;
    }
    Conv->Convert(Data, Alpha, Sink->Row(Y));
    Sink->Done(Y);
  }
  bool Accepted = false;

private:
  TRowSink* Sink;
  bool Out32;
  int64_t MinPixels;
  std::optional<TRowConverter> Conv;
  std::vector<uint8_t> Scratch;
};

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
    if (Level == 0) {
      TBitmapRows Rows(Bitmap);
      return CopyRows(Png, Rows, NeedAlpha);
    }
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
      Png(APng), FSize{int32_t(APng->Width()), int32_t(APng->Height())}, FFormat(GetPngDstPixelFormat(APng, false)) {}

void TPngBitmapStore::Dispose() {
  delete std::exchange(Png, nullptr);
  TRefObject::Free(std::exchange(Source, nullptr));
  TRefObject::Free(std::exchange(Decoded, nullptr));
  TSysBitmapStore::Dispose();
}

TMipLevelResult TPngBitmapStore::GetOriginal(int32_t Level) {
  if (Level < 0) return {};
  if (Source) return DecodeLevel(Level);
  if (!Png) return {};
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

TMipLevelResult TPngBitmapStore::DecodeLevel(int32_t Level) {
  // One decode at a time reads the kept file.
  std::lock_guard G(FLevelLock);
  const int32_t L = std::min(Level, 30);
  const int64_t F = int64_t(1) << L;
  const TSize S{int32_t((FSize.cx + F - 1) / F), int32_t((FSize.cy + F - 1) / F)};
  TSysBitmap* B = AllocSysBitmap(S, FFormat);
  if (!B) return {};
  bool Ok = false;
  try {
    const bool Out32 = FFormat->BytesPerPixel == 4;
    std::optional<TBitmapRows> Whole;
    std::optional<TReducedRows> Reduced;
    TRowSink* Sink = nullptr;
    if (L == 0) Sink = &Whole.emplace(B);
    else Sink = &Reduced.emplace(B, uint32_t(FSize.cx), uint32_t(FSize.cy), L);
    TStreamedRows Rows(Sink, Out32, 0);
    TPngFile P;
    P.RowTarget = &Rows;
    Source->SetPosition(0);
    P.LoadFromStream(Source);
    Ok = Rows.Accepted && P.Width() == uint32_t(FSize.cx) && P.Height() == uint32_t(FSize.cy);
  } catch (const std::exception&) {
    Ok = false;
  }
  if (!Ok) {
    // The file decoded when it was loaded; a level that fails now is shown
    // empty rather than made from a full-size one.
    TRefObject::Free(B);
    B = AllocSysBitmap(S, FFormat);
  }
  return {B, B != nullptr, Level};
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
  return LoadPngStoreFrom(Src, FN, TakeOwnership, AFilter, PngStreamedPixels);
}

TBitmapStore* LoadPngStoreFrom(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter,
                               int64_t StreamedPixels) {
  if (!Src) return nullptr;
  const int64_t P0 = Src->GetPosition();
  auto* Png = new TPngFile();
  TBitmapTarget Target;
  Png->BgraTarget = &Target;
  // A large picture is decoded here only to be checked, a row at a time.
  TStreamedRows Check(nullptr, true, StreamedPixels);
  Png->RowTarget = &Check;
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
  Png->RowTarget = nullptr;
  // A palette picture's indexes are checked at once (its rows converted and
  // let go): one that uses an index past its palette is refused rather
  // than shown as an empty picture.
  if (!Check.Accepted && Png->Header()->IHDRData.ColorType == 3) {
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
  if (Check.Accepted) {
    // Only the file is kept; each level is decoded from it when asked for.
    auto* M = new TMemoryStream();
    bool Copied = false;
    try {
      Src->SetPosition(P0);
      Copied = M->Copy(Src, P1 - P0) == P1 - P0;
    } catch (const std::exception&) {
      Copied = false;
    }
    if (!Copied) {
      TRefObject::Free(M);
      S->Free();
      Src->SetPosition(P0);
      return nullptr;
    }
    S->Source = M;
    delete std::exchange(S->Png, nullptr);
  }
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
