#pragma once
// Pools of render targets for intermediate passes.
//
// A TRenderTargetManager lends render targets of one size (power-of-two
// sides, or exactly the size asked) and takes them back for reuse, the most
// recently returned first. A lent target carries its pool: releasing the
// borrower's last reference returns it to the pool instead of destroying it
// (the pool keeps a reference of its own to every target it lent, so the
// target's count never reaches 0 while the pool may still use it). Pools are not locked: each is used by the thread that
// owns its screen.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "gpu/CustomTexture.h"

class TRenderTargetManager;

class TRenderTargetTexture : public TCustomTexture {
public:
  // Marked uploaded (render targets are never uploaded); type
  // tt_RT64bit when RT64, else tt_AlphaRenderTargetTransparent (Alpha and
  // Transparent), tt_AlphaRenderTarget (Alpha) or tt_RenderTarget;
  // premultiplied when Alpha.
  // Exact: the device texture has exactly Size (else each side is raised to
  // a power of two).
  TRenderTargetTexture(T3DScreen* Screen, const TSize& Size, bool Alpha, bool RT64, bool Transparent,
                       bool Exact = false);
  // An opaque target of exactly Size and of the render-target type Type.
  TRenderTargetTexture(T3DScreen* Screen, const TSize& Size, TTextureType Type);

  // The pool the target is lent from; nil while it rests in a pool or when
  // it belongs to none.
  TRenderTargetManager* Pool = nullptr;

  void DoUpdateTexture(TSysBitmap*) override {}

protected:
  // The borrower's last release hands the target back to its pool.
  void BeforeDestruction() override;
};

class TRenderTargetManager : public TRefObject {
public:
  // Exact: targets of exactly the size set (else each side is raised to a
  // power of two).
  TRenderTargetManager(bool Alpha, bool RT64, bool Transparent, bool Exact = false);

  const bool Alpha, RT64, Transparent, Exact;
  TSize Size;  // (0, 0) until SetSize

  // Size := ASize, each side raised to a power of two unless Exact; a new
  // size frees the resting targets.
  void SetSize(const TSize& ASize);
  // A target of Size (a new reference for the caller): the last returned
  // one, or a new one. Its device texture is made here, but may be nil (the
  // screen not ready, the device out of memory): callers check GetTexture.
  TRenderTargetTexture* GetTarget(T3DScreen* Screen);
  // Takes the caller's reference to Target back into the pool (nil does
  // nothing). A target of another size than the pool's is freed instead.
  void ReturnTarget(TRenderTargetTexture* Target);
  // Frees the resting targets.
  void Clear();
  int32_t RestingCount() const { return int32_t(FTargets.size()); }

protected:
  // Frees the resting targets; lent ones are detached and live on with their
  // borrowers.
  void Dispose() override;

private:
  friend class TRenderTargetTexture;
  std::vector<TRenderTargetTexture*> FTargets;  // resting, one reference each
  std::vector<TRenderTargetTexture*> FLent;     // lent, the pool's own reference each
  // Moves a lent target back to the resting list with the pool's reference.
  void TakeBack(TRenderTargetTexture* Target);
};
