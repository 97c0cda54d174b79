/*
 * Draws a film strip over the left and right edges of a preview picture. VistaPerforation puts the
 * picture into a 32-bit bitmap, takes the strip from NeedPerforationPicture, scales it to the
 * picture's height and copies a part of it to each edge. The loaded strip is shared by later
 * calls, and DrawPerforation is the switch: it holds either this drawing or null.
 */
#include "media/previews/VideoPreviewPerforation.h"

#include <cmath>
#include <mutex>
#include <string>

#include "files/MemoryStream.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/BmpLoader.h"
#include "graphics/ops/BitmapOps.h"
#include "media/previews/PerforationRes.h"

TDrawPerforationFunc DrawPerforation = &VistaPerforation;

namespace {

std::mutex PerforationLock;
TSysDirectWrapper* PerforationPicture = nullptr;  // kept for the process's life once read

// The strip picture, read on first use; a failed read is tried again at the
// next use.
TSysDirectWrapper* NeedPerforationPicture() {
  // The lock spans both the test and the load, so threads arriving together cannot replace a strip
  // already stored.
  std::lock_guard G(PerforationLock);
  if (!PerforationPicture) {
    TRef<TStream> S = TRef<TStream>::Adopt(
        new TStringStream(std::string(reinterpret_cast<const char*>(PERFORATION_BMP), sizeof PERFORATION_BMP)));
    if (TDirectBitmap* B = LoadBitmap(S.Get(), true)) {
      KeepForProcessLife(B);
      PerforationPicture = static_cast<TSysDirectWrapper*>(KeepForProcessLife(new TSysDirectWrapper(B, true)));
    }
  }
  return PerforationPicture;
}

}  // namespace

void SetVideoPreviewPerforation(bool Draw) { DrawPerforation = Draw ? &VistaPerforation : nullptr; }

TBitmap* VistaPerforation(TBitmap* Bitmap, bool Consume) {
  if (!Bitmap) return nullptr;
  TDirectBitmap* Direct = nullptr;
  // The class must match exactly: a bitmap of a derived class is copied, not drawn on in place.
  if (Consume && Bitmap->GetClass() == TDirectBitmap::Class() && Bitmap->PixelFormat == PF_BGRA8) {
    Direct = static_cast<TDirectBitmap*>(Bitmap);
  } else {
    Direct = new TDirectBitmap(Bitmap->Width, Bitmap->Height, PF_BGRA8);
    Direct->Assign(Bitmap);
    if (Consume) TRefObject::Free(Bitmap);
  }
  auto* Result = new TSysDirectWrapper(Direct, true);
  TSysDirectWrapper* Strip = NeedPerforationPicture();
  const int32_t W = Result->Width, H = Result->Height;
  // Bitmap may already be consumed here, so this exit and the one below still hand back Result;
  // the size test also keeps H from dividing by zero.
  if (!Strip || W < 1 || H < 1) return Result;

  const bool Wide = double(W) / H > 16.0 / 9.0;
  const double S = Wide ? 1.4 : 1.0;
  const double Inset = Wide ? double(1.0f / 7.0f) : 0.0;
  // nearbyint rounds halves to even in the default rounding mode.
  const int32_t SH = int32_t(std::nearbyint(H * S));
  const int32_t SW = int32_t(std::nearbyint(double(SH) * Strip->Width / Strip->Height));
  if (SW < 2 || SH < 1) return Result;
  TRef<TSysBitmap> Scaled = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(SW, SH, PF_BGRA8));
  Bmp32_NearestResize(Strip, Scaled.Get());
  const int32_t Half = (SW - 2) / 2;
  // For a 200 x 100 picture, Wide gives SH 140, O 20 and VH 100: the strip's middle 100 rows,
  // exactly the picture's height.
  const int32_t O = int32_t(std::nearbyint(SH * Inset));
  const int32_t VH = SH - 2 * O;
  Result->AssignPixels(Rect(0, 0, Half - 1, VH), Scaled.Get(), {1, O});
  Result->AssignPixels(Rect(W - Half, 0, W, VH), Scaled.Get(), {Half, O});
  return Result;
}
