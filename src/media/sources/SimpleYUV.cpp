/*
 * Holds a 4:2:0 picture in three bitmaps of its own, so locking merely hands out a plane's pointer
 * and unlocking has nothing to write back.
 */
#include "media/sources/SimpleYUV.h"

#include <algorithm>
#include <cstring>

#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

TSimpleYUV::TSimpleYUV(int32_t AWidth, int32_t AHeight) : TYUVImage(AWidth, AHeight) {
  PlaneY = AllocSysBitmap(AWidth, AHeight, PF_ALPHA8);
  // Odd sizes keep their last chroma column and row.
  PlaneU = AllocSysBitmap((AWidth + 1) / 2, (AHeight + 1) / 2, PF_ALPHA8);
  // Rounded up: a width of 5 gives 3 chroma columns.
  PlaneV = AllocSysBitmap((AWidth + 1) / 2, (AHeight + 1) / 2, PF_ALPHA8);
}

void TSimpleYUV::Dispose() {
  for (TSysBitmap** P : {&PlaneY, &PlaneU, &PlaneV}) TRefObject::Free(std::exchange(*P, nullptr));
  TYUVImage::Dispose();
}

TSysBitmap* TSimpleYUV::LockTexture(TFrameComponent Component) {
  switch (Component) {
    case fc_y: return PlaneY;
    case fc_u: return PlaneU;
    case fc_v: return PlaneV;
    default: return nullptr;
  }
}

bool TSimpleYUV::UnLockTexture(TFrameComponent, TSysBitmap*) { return true; }

void CopyPlane(TSysBitmap* Dst, TSysBitmap* Src) {
  if (!Dst || !Src) return;
  if (Dst->PixelSize() != 1 || Src->PixelSize() != 1) {
    Dst->Assign(Src);
    return;
  }
  const int32_t W = std::min(Dst->Width, Src->Width), H = std::min(Dst->Height, Src->Height);
  // A negative width would turn into a huge size_t in the copy below.
  if (W <= 0) return;
  // Each row is addressed on its own, so the planes need not share a row stride.
  for (int32_t Y = 0; Y < H; ++Y) std::memcpy(Dst->Pixels8(Y), Src->Pixels8(Y), size_t(W));
}
