/*
 * Keeps a device texture in step with an image the CPU supplies. The setters for size and type
 * drop the device texture, and GetTexture makes it again on the next use and has
 * PerformUpdateTexture fill it. Uploaded links the two halves: it is cleared whenever the texture
 * goes and set when filling starts. Filling locks the mip levels from the largest down, lets the
 * subclass write level 0 and derives each further level from the one above. When device memory
 * runs out for a render target, other textures of the same screen are given up, since they can be
 * refilled later.
 */
#include "gpu/CustomTexture.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/Bits.h"
#include "base/Threads.h"
#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Texture3D.h"
#include "graphics/ops/BilinearResize.h"

int32_t NearestTexSize(int32_t Size, double& Inv) {
  const int32_t P = Size > 0 ? MinPowerOf2(Size) : 0;
  // 100 gives 128 and Inv 0.0078125, 20 is raised to 32. A zero size leaves the allocation at 0,
  // for which GetTexture makes nothing.
  if (P < 1) {
    Inv = 0;
    return 0;
  }
  const int32_t R = std::max(P, 32);
  Inv = 1.0 / R;
  return R;
}

TCustomTexture::TCustomTexture(T3DScreen* AScreen) : T3DObject(AScreen) {}

void TCustomTexture::Clear3DObjects() {
  Uploaded = false;
  TRefObject::Free(std::exchange(Texture, nullptr));
}

void TCustomTexture::SetSize(const TSize& ASize) {
  if (ASize == Size) return;
  Clear3DObjects();
  Size = ASize;
  TexWidth = NearestTexSize(Size.cx, InvTexWidth);
  TexHeight = NearestTexSize(Size.cy, InvTexHeight);
}

void TCustomTexture::SetExactSize(const TSize& ASize) { SetAllocatedSize(ASize, ASize); }

void TCustomTexture::SetAllocatedSize(const TSize& ASize, const TSize& Alloc) {
  // The allocation never falls below the image or below 0: an image 100 wide with Alloc 64 gets
  // 100.
  const int32_t AW = std::max({Alloc.cx, ASize.cx, 0}), AH = std::max({Alloc.cy, ASize.cy, 0});
  if (ASize == Size && TexWidth == AW && TexHeight == AH) return;
  Clear3DObjects();
  Size = ASize;
  TexWidth = AW;
  TexHeight = AH;
  InvTexWidth = TexWidth > 0 ? 1.0 / TexWidth : 0;
  InvTexHeight = TexHeight > 0 ? 1.0 / TexHeight : 0;
}

void TCustomTexture::SetTextureType(TTextureType T) {
  // The type is fixed when the device texture is created, so a change needs a new one.
  Clear3DObjects();
  TextureType = T;
}

void TCustomTexture::SetAnisotropic(bool Value) {
  if (Value == MipMaps) return;
  if (!MipLevelsNeeded && Uploaded) Clear3DObjects();
  MipLevelsNeeded = MipLevelsNeeded || Value;
  MipMaps = Value;
}

void TCustomTexture::SetPremultipled(bool Value) {
  Premultiplied = Value;
  if (Texture) Texture->Premultiplied = Value;
}

void TCustomTexture::SetTexturePos(TVertexParams& V, double X, double Y) const { SetTexturePosEx(V, X, Y, 0); }

void TCustomTexture::SetTexturePosEx(TVertexParams& V, double X, double Y, int32_t Stage) const {
  // Dividing by the allocation, not the image: in an image 100 wide allocated at 128, X = 50 gives
  // 0.390625 and the right edge 0.78125.
  V.Tex[Stage] = {float(X * InvTexWidth), float(Y * InvTexHeight)};
}

namespace {
bool IsRenderTargetType(TTextureType T) {
  return T == tt_RenderTarget || T == tt_AlphaRenderTarget || T == tt_AlphaRenderTargetTransparent || T == tt_RT64bit ||
         T == tt_RTFloat;
}
}  // namespace

T3DTexture* TCustomTexture::GetTexture() {
  if (!Texture && TexWidth > 0 && TexHeight > 0) {
    if (!Screen) return nullptr;
    // Held while the texture is made: the screen does not take this
    // renderer away meanwhile (a loader thread makes textures too).
    std::shared_lock RendererGuard(Screen->RendererLock);
    if (!Screen->GetInited()) return nullptr;
    T3DRenderer* R = Screen->Renderer;
    const auto Create = [&] {
      Texture = R->CreateTexture(TextureType, Size, {TexWidth, TexHeight}, MipMaps);
    };
    Create();
    // Out of device memory for a render target: release managed textures,
    // the later half of them first, then the next quarter, and so on.
    if (!Texture && R->LastError == re_OutOfMemory &&
        (TextureType == tt_RenderTarget || TextureType == tt_AlphaRenderTarget ||
         TextureType == tt_AlphaRenderTargetTransparent || TextureType == tt_RTFloat)) {
      std::vector<TCustomTexture*> L;
      {
        std::lock_guard Guard(*Screen->ObjectsLock);
        for (int32_t I = 0; I < Screen->Objects->GetCount(); ++I) {
          auto* T = dynamic_cast<TCustomTexture*>(static_cast<TRefObject*>(Screen->Objects->GetItems(I)));
          // Only types filled from the CPU are candidates: their next GetTexture uploads them
          // again, whereas the contents of a render target would be lost.
          if (T && T != this && (T->TextureType == tt_Managed || T->TextureType == tt_Picture || T->TextureType == tt_8bit))
            L.push_back(T);
        }
      }
      const int32_t N = int32_t(L.size());
      // With 8 candidates the passes release entries 7 to 4, then 3 and 2, then 1, retrying after
      // each and stopping at the first success.
      for (int32_t Pass = 1; !Texture && N > (1 << (Pass - 1)); ++Pass) {
        for (int32_t I = (N >> (Pass - 1)) - 1; I >= (N >> Pass); --I) L[size_t(I)]->Clear3DObjects();
        Create();
      }
    }
    Uploaded = false;
    if (Texture) {
      Texture->Premultiplied = Premultiplied;
      // Lets the device texture ask its owner to drop it; going through Clear3DObjects also resets
      // the pointer and Uploaded, so the next GetTexture starts afresh.
      Texture->OnDestroyRequest = [this] { Clear3DObjects(); };
    }
  }
  if (Texture && !Uploaded) PerformUpdateTexture();
  return Texture;
}

bool TCustomTexture::LockTexture(const TRect& Rect, TSysBitmap*& Bitmap, int32_t Level) {
  Bitmap = nullptr;
  if (!Texture) return false;
  try {
    TRect R;
    // Each level halves the allocation but keeps at least one texel: 128 x 32 is 2 x 1 at level 6.
    // A rectangle wholly outside it counts as a failed lock.
    const TRect Level0 = ::Rect(0, 0, std::max(1, TexWidth >> Level), std::max(1, TexHeight >> Level));
    if (!IntersectRect(R, Rect, Level0)) return false;
    T3DSurface* S = Texture->GetSurface(Level);
    Bitmap = S ? S->Lock(R, false) : nullptr;
    return Bitmap != nullptr;
  } catch (const std::exception&) {
    Bitmap = nullptr;
    return false;
  }
}

bool TCustomTexture::UnlockTexture(TSysBitmap*& Bitmap, int32_t Level) {
  if (!Texture) return false;
  T3DSurface* S = Texture->GetSurface(Level);
  return S && S->Unlock(Bitmap);
}

namespace {

TBitmapParams ParamsOf(TSysBitmap* B) {
  TBitmapParams P;
  P.Width = B->Width;
  P.Height = B->Height;
  P.BitsPerPixel = 32;
  P.Rows.assign(B->Scanlines(), B->Scanlines() + B->Height);
  return P;
}

// Level L from level L - 1: 2 x 2 averages when exactly halved, else bilinear.
void DownsampleLevel(TSysBitmap* Upper, TSysBitmap* Lower) {
  // An odd size is not halved exactly: widths 100, 50, 25, 12 are averaged down to 25, but the
  // step from 25 to 12 is resampled. The sum of four bytes is at most 1020, so the shifted result
  // fits a byte.
  if (Upper->Width == Lower->Width * 2 && Upper->Height == Lower->Height * 2) {
    for (int32_t Y = 0; Y < Lower->Height; ++Y) {
      const uint8_t* A = Upper->Pixels8(2 * Y);
      const uint8_t* B = Upper->Pixels8(2 * Y + 1);
      uint8_t* D = Lower->Pixels8(Y);
      for (int32_t X = 0; X < Lower->Width; ++X)
        for (int32_t C = 0; C < 4; ++C)
          D[4 * X + C] = uint8_t((A[8 * X + C] + A[8 * X + 4 + C] + B[8 * X + C] + B[8 * X + 4 + C]) >> 2);
    }
    return;
  }
  BilinearResize32(ParamsOf(Lower), ParamsOf(Upper));
}

}  // namespace

void TCustomTexture::PerformUpdateTexture() {
  if (Uploaded || !Texture) return;
  // Set before filling, so a GetTexture call made from DoUpdateTexture does not start a second
  // upload; a failed lock clears it again and the next GetTexture retries.
  Uploaded = true;
  if (IsRenderTargetType(TextureType)) return;
  std::vector<TSysBitmap*> Locked;
  TSysBitmapPrem* Prem = nullptr;
  try {
    const int32_t Levels = Texture->GetLevelsCount();
    for (int32_t Level = 0; Level < Levels; ++Level) {
      // Sized from the image, not the allocation, so texels beyond the image are not written here.
      const int32_t W = std::max(1, Size.cx >> Level), H = std::max(1, Size.cy >> Level);
      TSysBitmap* B = nullptr;
      if (!LockTexture(Rect(0, 0, W, H), B, Level)) {
        Uploaded = false;
        break;
      }
      // Levels stay locked until all are done, because each is read to build the next. The index
      // in Locked equals the level, which the unlocking loops rely on.
      Locked.push_back(B);
      if (Level == 0) {
        if (!Premultiplied) {
          DoUpdateTexture(B);
        } else {
          // Shares the rows of the locked level under a premultiplied format, so what the subclass
          // draws lands directly in the texture.
          Prem = new TSysBitmapPrem(B->GetSize(), PF_PREMULBGRA8,
                                    TScanLines(B->Scanlines(), B->Scanlines() + B->Height), B->Stride);
          DoUpdateTexture(Prem);
        }
      } else {
        DownsampleLevel(Locked[size_t(Level - 1)], B);
      }
    }
  } catch (...) {
    // The levels locked so far are released, smallest first, before the error goes on to the
    // caller.
    for (int32_t L = int32_t(Locked.size()) - 1; L >= 0; --L) UnlockTexture(Locked[size_t(L)], L);
    TRefObject::Free(Prem);
    throw;
  }
  for (int32_t L = int32_t(Locked.size()) - 1; L >= 0; --L) UnlockTexture(Locked[size_t(L)], L);
  TRefObject::Free(Prem);
}

void TCustomTexture::Preload() {
  if (T3DTexture* T = GetTexture()) T->Preload();
}

void TCustomColoringTexture::Clear3DObjects() { TRefObject::Free(std::exchange(Texture, nullptr)); }
