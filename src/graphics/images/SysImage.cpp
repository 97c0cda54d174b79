/*
 * Supplies bitmaps at successive half sizes, either straight from a loader or by halving the level
 * above. GetMipLevel tries GetOriginal first and runs Filter on what it gives; failing that, it
 * gets the previous level through GetBitmap and shrinks it. The wrapper store feeds an existing
 * bitmap into this path as level 0, and AllocImageWrapper builds an image on such a store. The
 * turn filters work on a TMipLevelResult, whose Owned flag decides whether a replaced bitmap is
 * freed.
 */
#include "graphics/images/SysImage.h"

#include <cmath>

#include "base/List.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/ops/BitmapOps.h"

TAllocImageFromBitmapFunc ALLOCIMAGEFROMBITMAP = &AllocImageWrapper;
TBitmapFilter ROTATE90CW = &Rotate90CWFilter;
TBitmapFilter ROTATE90CCW = &Rotate90CCWFilter;
TBitmapFilter ROTATE180 = &Rotate180Filter;

// ---- TSysBitmapStore ------------------------------------------------------------------------

TSysBitmapStore::TSysBitmapStore(const String& FN, const TSize& Size, TPixelFormat* PF, const TLoadFilter& AFilter) {
  // Params is filled before AFilter runs, because AFilter chooses the filter from it.
  Params = {FN, Size, PF};
  if (AFilter) Filter = AFilter(Params);
}

// When a direct bitmap class is asked for, the wrapper's inner bitmap is offered instead of the
// wrapper. If its format or class does not match, the answer is nullptr and the base class is not
// asked.
TBitmap* TSysBitmapStore::GetContainBitmapIfAvailable(TBitmap* Bitmap, TBitmapClass AClass, TPixelFormat* PF) {
  if (auto* W = dynamic_cast<TSysDirectWrapper*>(Bitmap);
      W && AClass && ClassInheritsFrom(AClass, TDirectBitmap::Class()))
    return CheckBitmapFormat(W->Direct, PF, AClass) ? W->Direct : nullptr;
  return TBitmapStore::GetContainBitmapIfAvailable(Bitmap, AClass, PF);
}

TMipLevelResult TSysBitmapStore::GetMipLevel(int32_t Level, TPixelFormat* PF, TBitmapClass AClass) {
  TMipLevelResult R = GetOriginal(Level);
  if (R.Bitmap) {
    R.Bitmap->OnProgress = OnProgress;
    // Only levels from the loader are filtered here. A derived level is made from one obtained
    // through GetBitmap, so a turn is not applied a second time.
    if (Filter) {
      Filter(this, R);
      // The filter may have put another bitmap in R, which needs the progress handler too.
      if (R.Bitmap) R.Bitmap->OnProgress = OnProgress;
    }
    return R;
  }
  // Level 0 has no level above it to be derived from.
  if (Level < 1) return {};
  const bool Alpha = Params.PixelFormat && Params.PixelFormat->HasAlpha;
  // W is the format the halving works in and T the format of the result. Averaging premultiplied
  // pixels keeps the colour of transparent ones out: opaque red beside transparent green gives
  // half-transparent red, not a red-green mix.
  TPixelFormat* W = Alpha ? PF_PREMULBGRA8 : PF_BGR8;
  TPixelFormat* T = !Alpha ? PF_BGR8 : (PF == PF_PREMULBGRA8 ? PF_PREMULBGRA8 : PF_BGRA8);

  // Held until the return, so one thread at a time derives a level.
  std::lock_guard G(FLevelLock);
  TSysBitmap* Src = nullptr;
  TSysBitmap* TempSrc = nullptr;
  // Level 0 is first taken in whatever format it has. If it is not premultiplied but has to be, a
  // temporary copy is converted for this one halving and freed afterwards. Without alpha, a level
  // 0 in another format is requested as PF_BGR8 further down.
  if (Level == 1) {
    TBitmap* B0 = GetBitmap(0, nullptr, nullptr);
    if (!B0) return {};
    auto* S0 = dynamic_cast<TSysBitmap*>(B0);
    if (S0 && S0->PixelFormat == W) Src = S0;
    else if (W == PF_PREMULBGRA8) {
      TempSrc = AllocSysBitmap(B0->Width, B0->Height, W);
      if (!TempSrc) return {};
      TempSrc->Assign(B0);
      Src = TempSrc;
    }
  }
  if (!Src) Src = dynamic_cast<TSysBitmap*>(GetBitmap(Level - 1, W, TSysBitmap::Class()));
  if (!Src) return {};
  // Sides round up, so 5 x 1 becomes 3 x 1 and no side reaches 0.
  const TSize DS{(Src->Width + 1) / 2, (Src->Height + 1) / 2};
  TSysBitmap* Dst = nullptr;
  // The caller's class is allocated directly only if it is a TSysBitmap class and T is the wanted
  // format; otherwise a plain TSysBitmap is returned.
  if ((!PF || PF == T) && AClass && ClassInheritsFrom(AClass, TSysBitmap::Class()))
    Dst = dynamic_cast<TSysBitmap*>(ALLOCBITMAP(DS.cx, DS.cy, T, AClass, nullptr, nullptr));
  if (!Dst) Dst = AllocSysBitmap(DS, T);
  if (!Dst) {
    TRefObject::Free(TempSrc);
    return {};
  }
  Dst->OnProgress = OnProgress;
  if (W->BitsPerPixel == 24) Bmp24_MakeMipLevel(Src, Dst);
  else if (T == W) Bmp32_MakeMipLevel(Src, Dst);
  else {
    // Here the source is premultiplied and the result straight, so the halved pixels go through
    // Tmp and Assign converts them.
    TSysBitmap* Tmp = AllocSysBitmap(DS, W);
    if (Tmp) {
      Bmp32_MakeMipLevel(Src, Tmp);
      Dst->Assign(Tmp);
      TRefObject::Free(Tmp);
    }
  }
  TRefObject::Free(TempSrc);
  return {Dst, true, Level};
}

// ---- TWrapperBitmapStore -------------------------------------------------------------------

TWrapperBitmapStore::TWrapperBitmapStore(const String& FN, TBitmap* ABitmap, bool AOwnsBitmap,
                                         const TLoadFilter& AFilter)
    : TSysBitmapStore(FN, ABitmap ? ABitmap->GetSize() : TSize{}, ABitmap ? ABitmap->PixelFormat : nullptr, AFilter),
      Bitmap(ABitmap),
      OwnsBitmap(AOwnsBitmap) {}

TMipLevelResult TWrapperBitmapStore::GetOriginal(int32_t Level) {
  // Not owned by the result, because the store keeps Bitmap until Dispose.
  if (Level == 0 && Bitmap) return {Bitmap, false, 0};
  return {};
}

void TWrapperBitmapStore::Dispose() {
  // The cached levels go first: a filtered level 0 may still point into Bitmap.
  TSysBitmapStore::Dispose();
  // The field is cleared before the free, so a repeated Dispose does not release the bitmap twice.
  if (OwnsBitmap) TRefObject::Free(std::exchange(Bitmap, nullptr));
}

// ---- Tags ----------------------------------------------------------------------------------

TTilesTag::TTilesTag(TBitmapStore* Store) {
  if (Store) {
    TRefObject::AddRef(this);  // the store's list holds its own reference
    Store->AddTag(this);
  }
}

TTilesTag* FindTilesTag(TImage* Image) {
  if (!Image || !Image->Store) return nullptr;
  return Image->Store->FindTag<TTilesTag>();
}

// ---- Functions -----------------------------------------------------------------------------

int32_t GetMipLevelIndex(const TSize& Size, int32_t W, int32_t H) {
  TSize S = Size;
  int32_t I = -1;
  while (W < S.cx && H < S.cy) {
    S = {(S.cx + 1) / 2, (S.cy + 1) / 2};
    ++I;
  }
  return I < 0 ? 0 : I;
}

int32_t GetScaleFactorIndex(float Scale, std::span<const int32_t> Factors, int32_t Count) {
  // With factors 100, 125, 150, 200, a Scale of 1.25 gives V = 125 and index 1, while 3.0 passes
  // them all and gives index 3.
  const int32_t V = int32_t(std::nearbyint(100.0f * Scale));
  const int32_t Last = std::min<int32_t>(Count, int32_t(Factors.size())) - 1;
  for (int32_t I = 0; I < Last; ++I)
    if (Factors[size_t(I)] >= V) return I;
  return Last;
}

TDirectBitmap* GetDirectBitmap(TImage* Image) {
  if (!Image || !Image->Store) return nullptr;
  const bool Alpha = Image->Params.PixelFormat && Image->Params.PixelFormat->HasAlpha;
  return dynamic_cast<TDirectBitmap*>(
      Image->Store->GetBitmap(0, Alpha ? PF_BGRA8 : PF_BGR8, TDirectBitmap::Class()));
}

TSysBitmap* GetImageSysBitmap(TImage* Image, bool UseAlpha, bool KeepPremul, bool Premul) {
  if (!Image || !Image->Store) return nullptr;
  TPixelFormat* F = Image->Params.PixelFormat;
  TPixelFormat* PF = PF_BGR8;
  // A null format counts as one without alpha and leaves PF_BGR8.
  if (UseAlpha && F && F->HasAlpha) PF = Premul || (KeepPremul && F->Premultiplied) ? PF_PREMULBGRA8 : PF_BGRA8;
  return dynamic_cast<TSysBitmap*>(Image->Store->GetBitmap(0, PF, TSysBitmap::Class()));
}

TImage* AllocImageWrapper(TBitmap* Bitmap, bool Owns, const String& FN) {
  if (!Bitmap) return nullptr;
  TBitmap* Held = Bitmap;
  if (auto* D = dynamic_cast<TDirectBitmap*>(Bitmap)) {
    // Owns passes to the wrapper, which the new store itself always owns.
    Held = new TSysDirectWrapper(D, Owns);
  } else if (!dynamic_cast<TSysBitmap*>(Bitmap)) {
    TSysBitmap* Copy = AllocSysBitmap(Bitmap->GetSize(), Bitmap->PixelFormat);
    if (Copy) Copy->Assign(Bitmap);
    // An owned source is released even when the copy failed, so the caller never has to free it
    // after this branch.
    if (Owns) TRefObject::Free(Bitmap);
    if (!Copy) return nullptr;
    Held = Copy;
  } else if (!Owns) {
    // The store will not free this bitmap, so the caller must keep it alive as long as the store
    // uses it.
    auto* S = new TWrapperBitmapStore(FN, Bitmap, false, nullptr);
    auto* I = new TImage(S);
    // Drops the reference from creation, leaving the store to the image.
    TRefObject::Free(S);
    return I;
  }
  auto* S = new TWrapperBitmapStore(FN, Held, true, nullptr);
  auto* I = new TImage(S);
  TRefObject::Free(S);
  return I;
}

// ---- Level helpers and turn filters ----------------------------------------------------

void ConvertBitmapInMipLevel(TMipLevelResult& Res, TPixelFormat* PF, TBitmapClass AClass,
                             const TOnBitmapProgress& AOnProgress) {
  TBitmap* B = ConvertBitmap(Res.Bitmap, PF, AClass, AOnProgress);
  ReplaceBitmapInMipLevel(Res, B, true, AOnProgress);
}

void ReplaceBitmapInMipLevel(TMipLevelResult& Res, TBitmap* Bitmap, bool Owned, const TOnBitmapProgress& AOnProgress) {
  // Putting the same bitmap back must not free it.
  if (Res.Owned && Res.Bitmap != Bitmap) TRefObject::Free(Res.Bitmap);
  Res.Bitmap = Bitmap;
  Res.Owned = Owned;
  if (Bitmap) Bitmap->OnProgress = AOnProgress;
}

namespace {
TPixelFormat* TurnFormat(TBitmap* B) { return B->PixelFormat && B->PixelFormat->HasAlpha ? PF_BGRA8 : PF_BGR8; }

// Res's bitmap as a TSysBitmap in the turn format (converted when needed).
TSysBitmap* TurnSource(TBitmapStore* Store, TMipLevelResult& Res, bool NeedOwned) {
  // NeedOwned is for filters that write in place: a bitmap the result does not own is converted to
  // a copy first, so the owner's pixels stay unturned.
  TPixelFormat* T = TurnFormat(Res.Bitmap);
  auto* S = dynamic_cast<TSysBitmap*>(Res.Bitmap);
  if (!S || S->PixelFormat != T || (NeedOwned && !Res.Owned)) {
    ConvertBitmapInMipLevel(Res, T, TSysBitmap::Class(), Store ? Store->OnProgress : nullptr);
    S = dynamic_cast<TSysBitmap*>(Res.Bitmap);
  }
  return S;
}

void QuarterTurn(TBitmapStore* Store, TMipLevelResult& Res, bool CW) {
  if (!Res.Bitmap) return;
  TSysBitmap* S = TurnSource(Store, Res, false);
  if (!S) return;
  // Width and height change places: 640 x 480 becomes 480 x 640. The turn reads S while writing D,
  // so Res keeps S until the end.
  TSysBitmap* D = AllocSysBitmap(S->Height, S->Width, S->PixelFormat);
  if (!D) return;
  const bool Is24 = S->PixelFormat->BitsPerPixel == 24;
  if (CW) Is24 ? Bmp24_Rotate90CW(S, D) : Bmp32_Rotate90CW(S, D);
  else Is24 ? Bmp24_Rotate90CCW(S, D) : Bmp32_Rotate90CCW(S, D);
  // This may free S, so it has to follow the turn.
  ReplaceBitmapInMipLevel(Res, D, true, Store ? Store->OnProgress : nullptr);
}
}  // namespace

void Rotate90CWFilter(TBitmapStore* Store, TMipLevelResult& Res) { QuarterTurn(Store, Res, true); }
void Rotate90CCWFilter(TBitmapStore* Store, TMipLevelResult& Res) { QuarterTurn(Store, Res, false); }

void Rotate180Filter(TBitmapStore* Store, TMipLevelResult& Res) {
  if (!Res.Bitmap) return;
  // This turn happens inside the bitmap itself, hence the request for an owned one.
  TSysBitmap* S = TurnSource(Store, Res, true);
  if (!S) return;
  if (S->PixelFormat->BitsPerPixel == 24) Bmp24_Rotate180(S);
  else Bmp32_Rotate180(S);
}
