#include "media/gpu/YUV3D.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/Bits.h"
#include "base/Threads.h"
#include "gpu/Engine3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Texture3D.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

TYUVLockTexture::TYUVLockTexture(T3DScreen* AScreen, int32_t Width, int32_t Height, TTextureType Type)
    : TCustomTexture(AScreen) {
  Uploaded = true;
  SetSize({Width, Height});
  SetTextureType(Type);
}

void TYUVLockTexture::Clear3DObjects() {
  T3DYUV* O = Owner;
  if (!O) {
    TCustomTexture::Clear3DObjects();
    return;
  }
  O->Lock();
  try {
    O->WaitUnlocked();
    Kept.clear();
    if (Texture)
      if (T3DSurface* S = Texture->GetSurface(0)) {
        const TSize A = S->GetSize();
        TPixelFormat* PF = S->GetPixelFormat();
        const size_t Count = PF ? size_t(A.cx) * size_t(A.cy) * size_t(PF->BytesPerPixel) : 0;
        Kept.resize(Count);
        bool Read = false;
        if (Count > 0) {
          const int32_t Stride = A.cx * PF->BytesPerPixel;
          TScanLines Rows(size_t(A.cy));
          for (int32_t Y = 0; Y < A.cy; ++Y) Rows[size_t(Y)] = Kept.data() + size_t(Y) * size_t(Stride);
          auto B = MakeRef<TSysBitmap>(A, PF, std::move(Rows), Stride);
          Read = S->GetData(B.Get());
        }
        if (Read)
          KeptSize = A;
        else
          Kept.clear();
      }
    TCustomTexture::Clear3DObjects();
  } catch (...) {
    O->Unlock();
    throw;
  }
  O->Unlock();
}

void TYUVLockTexture::LeaveOwner() {
  // Under the screen's object list, where the screen reads the owner: once
  // the owner is gone from here, no screen thread waits for its lock again.
  if (TCriticalSection* L = Lock) {
    std::lock_guard Guard(*L);
    Owner = nullptr;
  } else {
    Owner = nullptr;
  }
}

void TYUVLockTexture::PerformUpdateTexture() {
  Uploaded = true;
  if (Kept.empty() || !Texture) return;
  std::vector<uint8_t> Pixels = std::move(Kept);
  Kept.clear();
  T3DSurface* S = Texture->GetSurface(0);
  TPixelFormat* PF = S ? S->GetPixelFormat() : nullptr;
  if (!PF || S->GetSize() != KeptSize) return;
  S->WriteRows(Rect(0, 0, KeptSize.cx, KeptSize.cy), Pixels.data(), KeptSize.cx * PF->BytesPerPixel);
}

TVideoTexture::TVideoTexture(T3DScreen* S, int32_t W, int32_t H) : TYUVLockTexture(S, W, H, tt_8bit) {}
T16BitTexture::T16BitTexture(T3DScreen* S, int32_t W, int32_t H) : TYUVLockTexture(S, W, H, tt_16bitAlpha) {}
TRGBATexture::TRGBATexture(T3DScreen* S, int32_t W, int32_t H) : TYUVLockTexture(S, W, H, tt_Managed) {}
TGrayScaleTexture::TGrayScaleTexture(T3DScreen* S, int32_t W, int32_t H) : TYUVLockTexture(S, W, H, tt_16bit) {}

namespace {
int32_t LockExtent(int32_t N) { return N > 0 ? std::min(MinPowerOf2(N), N + 8) : 0; }
}  // namespace

T3DYUV::T3DYUV(T3DScreen* Screen, int32_t AWidth, int32_t AHeight, bool AIsRGBA, bool AIs16Bit, bool Deferred)
    : TYUVImage(AWidth, AHeight), Is16Bit(AIs16Bit) {
  IsRGBA = AIsRGBA;
  LockSize = {LockExtent(AWidth), LockExtent(AHeight)};
  T3DEngine* E = D3D();
  const int32_t Monitor = Screen ? Screen->MonitorIndex : 0;
  const bool Planar = !AIsRGBA && E && E->CanUseShader(Monitor) != sha_None && E->HasLuminance(Monitor);
  if (Planar) {
    const auto Plane = [&](int32_t W, int32_t H) -> TYUVLockTexture* {
      if (AIs16Bit) return new T16BitTexture(Screen, W, H);
      return new TVideoTexture(Screen, W, H);
    };
    TexY = Plane(AWidth, AHeight);
    // A chroma sample for every started 2 x 2 block: an odd size keeps its
    // last column and row of colour.
    TexU = Plane((AWidth + 1) / 2, (AHeight + 1) / 2);
    TexV = Plane((AWidth + 1) / 2, (AHeight + 1) / 2);
    // The programs sample all three planes at the luma's coordinate: the
    // chroma allocations are exactly half the luma's, also where the
    // smallest allocation would round a plane up.
    const TSize Half{TexY->TexWidth / 2, TexY->TexHeight / 2};
    TexU->SetAllocatedSize(TexU->Size, Half);
    TexV->SetAllocatedSize(TexV->Size, Half);
  } else if (AIsRGBA) {
    TexRGBA = new TRGBATexture(Screen, AWidth, AHeight);
  } else {
    TexGray = new TGrayScaleTexture(Screen, AWidth, AHeight);
    IsGray = true;
  }
  for (TYUVLockTexture* T : {TexY, TexU, TexV, TexRGBA, TexGray})
    if (T) {
      T->Owner = this;
      if (!Deferred) T->GetTexture();
    }
}

TYUVLockTexture* T3DYUV::TextureOf(TFrameComponent Component) const {
  switch (Component) {
    case fc_y: return TexY;
    case fc_u: return TexU;
    case fc_v: return TexV;
    case fc_gray: return TexGray;
    case fc_alpha: return TexRGBA;
  }
  return nullptr;
}

TSysBitmap* T3DYUV::LockTexture(TFrameComponent Component) {
  Lock();
  TSysBitmap* Result = nullptr;
  try {
    TYUVLockTexture* T = Blocked ? nullptr : TextureOf(Component);
    if (T && T->GetTexture()) {
      const bool Chroma = Component == fc_u || Component == fc_v;
      const TSize S = Chroma ? TSize{LockSize.cx / 2, LockSize.cy / 2} : LockSize;
      // The texture's allocation bounds the rectangle: a chroma plane can be
      // allocated narrower than half the luma's margin.
      if (!T->LockTexture(Rect(0, 0, S.cx, S.cy), Result, 0)) Result = nullptr;
      if (Result) ++LockCount;
    }
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
  return Result;
}

bool T3DYUV::UnLockTexture(TFrameComponent Component, TSysBitmap* Bitmap) {
  Lock();
  bool Result = false;
  try {
    TYUVLockTexture* T = Blocked ? nullptr : TextureOf(Component);
    if (T && Bitmap && LockCount > 0) {
      FillEdges(Component, Bitmap);
      Result = T->Texture && T->UnlockTexture(Bitmap, 0);
      // A refused upload (or a texture the device took back) still ends the lock: the bitmap is dropped below,
      // and a count left raised would block ReleaseTextures for good.
      --LockCount;
    }
  } catch (...) {
    TRefObject::Free(Bitmap);
    Unlock();
    throw;
  }
  // The caller hands the bitmap over in every case.
  TRefObject::Free(Bitmap);
  Unlock();
  return Result;
}

void T3DYUV::FillEdges(int32_t Component, TSysBitmap* Bitmap) const {
  if (Is16Bit || !Bitmap) return;
  const int32_t Bpp = Bitmap->PixelSize();
  int32_t W, H;
  switch (Component) {
    case fc_y: W = Width, H = Height; break;
    case fc_u:
    case fc_v: W = (Width + 1) / 2, H = (Height + 1) / 2; break;
    // The RGBA plane (a GIF clip's, a picture with alpha): enlarged, its
    // last row and column are sampled half into the margin too.
    case fc_alpha: W = Width, H = Height; break;
    default: return;
  }
  if (Bpp != (Component == fc_alpha ? 4 : 1) || W <= 0 || H <= 0) return;
  const int32_t BW = Bitmap->Width, BH = Bitmap->Height;
  W = std::min(W, BW);
  H = std::min(H, BH);
  for (int32_t Y = 0; Y < H; ++Y) {
    uint8_t* Row = Bitmap->Pixels8(Y);
    if (Bpp == 1) {
      std::memset(Row + W, Row[W - 1], size_t(BW - W));
    } else {
      for (int32_t X = W; X < BW; ++X) std::memcpy(Row + size_t(X) * 4, Row + size_t(W - 1) * 4, 4);
    }
  }
  // Whole rows, their margin included: a bitmap reused from an earlier lock
  // keeps whatever it held wherever nothing is written.
  for (int32_t Y = H; Y < BH; ++Y)
    std::memcpy(Bitmap->Pixels8(Y), Bitmap->Pixels8(H - 1), size_t(BW) * size_t(Bpp));
}

void T3DYUV::Preload() {
  Lock();
  try {
    if (!Blocked)
      for (TYUVLockTexture* T : {TexY, TexU, TexV, TexRGBA, TexGray})
        if (T) T->Preload();
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

void T3DYUV::WaitUnlocked() {
  while (LockCount > 0) Await();
}

void T3DYUV::ReleaseTextures() {
  TYUVLockTexture* Planes[5] = {};
  size_t Count = 0;
  Lock();
  WaitUnlocked();
  for (TYUVLockTexture** T : {&TexY, &TexU, &TexV, &TexRGBA, &TexGray})
    if (TYUVLockTexture* Plane = std::exchange(*T, nullptr)) Planes[Count++] = Plane;
  OnDispose = nullptr;
  Unlock();
  // The planes leave this picture outside its lock: the screen takes its
  // textures back holding its object list and then waits for this lock,
  // and freeing a plane takes that list (the two threads waited on each
  // other for good when a decoder dropped a frame as the preview closed).
  for (size_t I = 0; I < Count; ++I) {
    Planes[I]->LeaveOwner();
    TRefObject::Free(Planes[I]);
  }
}

void T3DYUV::SetBlocked(bool Value) {
  Lock();
  if (Blocked != Value) {
    WaitUnlocked();
    Blocked = Value;
  }
  Unlock();
}

void T3DYUV::Dispose() {
  if (auto Proc = std::exchange(OnDispose, nullptr)) Proc(this);
  ReleaseTextures();
  TYUVImage::Dispose();
}
