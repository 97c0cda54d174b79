/*
 * Lends render targets and takes them back by moving references between two lists. A resting
 * target has one reference, the pool's; GetTarget adds the borrower's. The target comes back
 * through ReturnTarget or, when the borrower just releases it, through BeforeDestruction, and both
 * lead to TakeBack.
 */
#include "gpu/textures/RenderTargetPool.h"

#include <algorithm>

#include "base/Bits.h"

TRenderTargetTexture::TRenderTargetTexture(T3DScreen* Screen, const TSize& Size, bool Alpha, bool RT64,
                                           bool Transparent, bool Exact)
    : TCustomTexture(Screen) {
  if (Exact)
    SetExactSize(Size);
  else
    SetSize(Size);
  Uploaded = true;
  if (RT64)
    TextureType = tt_RT64bit;
  else if (Alpha)
    TextureType = Transparent ? tt_AlphaRenderTargetTransparent : tt_AlphaRenderTarget;
  else
    TextureType = tt_RenderTarget;
  SetPremultipled(Alpha);
}

TRenderTargetTexture::TRenderTargetTexture(T3DScreen* Screen, const TSize& Size, TTextureType Type)
    : TCustomTexture(Screen) {
  SetExactSize(Size);
  Uploaded = true;
  TextureType = Type;
}

void TRenderTargetTexture::BeforeDestruction() {
  // The borrower's reference and the pool's: this release is the borrower's
  // last one.
  if (Pool && RefCount() == 2) Pool->TakeBack(this);
}

TRenderTargetManager::TRenderTargetManager(bool Alpha, bool RT64, bool Transparent, bool Exact)
    : Alpha(Alpha), RT64(RT64), Transparent(Transparent), Exact(Exact) {}

// Unless Exact, 300 x 200 becomes 512 x 256. Lent targets keep their old size, and TakeBack frees
// them when they come back.
void TRenderTargetManager::SetSize(const TSize& ASize) {
  const TSize S = Exact ? ASize : TSize{MinPowerOf2(ASize.cx), MinPowerOf2(ASize.cy)};
  if (!(S == Size)) Clear();
  Size = S;
}

TRenderTargetTexture* TRenderTargetManager::GetTarget(T3DScreen* Screen) {
  TRenderTargetTexture* T;
  if (!FTargets.empty()) {
    T = FTargets.back();
    FTargets.pop_back();
  } else {
    T = new TRenderTargetTexture(Screen, Size, Alpha, RT64, Transparent, Exact);
  }
  // The resting reference stays with the pool; the borrower gets one more.
  T->_AddRef();
  T->Pool = this;
  FLent.push_back(T);
  T->GetTexture();
  return T;
}

void TRenderTargetManager::TakeBack(TRenderTargetTexture* Target) {
  auto It = std::find(FLent.begin(), FLent.end(), Target);
  if (It == FLent.end()) return;
  FLent.erase(It);
  // Cleared before any Free, so that BeforeDestruction passes the target by and does not enter
  // TakeBack a second time.
  Target->Pool = nullptr;
  if (Target->Size == Size)
    FTargets.push_back(Target);
  else
    Target->Free();  // lent before a size change; the borrower still holds it
}

void TRenderTargetManager::ReturnTarget(TRenderTargetTexture* Target) {
  if (!Target) return;
  if (Target->Pool == this) {
    // From a count of 2, TakeBack keeps the pool's reference and the Free below leaves 1. For a
    // target of an old size both references go.
    TakeBack(Target);
    Target->Free();  // the caller's reference
  } else if (Target->Size == Size && !Target->Pool) {
    FTargets.push_back(Target);  // a foreign target joins with the caller's reference
  } else {
    Target->Free();
  }
}

void TRenderTargetManager::Clear() {
  std::vector<TRenderTargetTexture*> Old;
  Old.swap(FTargets);
  for (TRenderTargetTexture* T : Old) T->Free();
}

void TRenderTargetManager::Dispose() {
  Clear();
  std::vector<TRenderTargetTexture*> Lent;
  Lent.swap(FLent);
  for (TRenderTargetTexture* T : Lent) {
    // With one borrower's reference left the count is 2 here. Were Pool still set, this Free would
    // make BeforeDestruction hand the target back to the pool being disposed.
    T->Pool = nullptr;
    T->Free();
  }
  TRefObject::Dispose();
}
