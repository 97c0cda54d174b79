#include "media/previews/DirectYUVImage.h"

#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "graphics/color/ColorProfile.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/ops/BilinearResize.h"
#include "media/color/FloatColorUtils.h"

int32_t NormalizeRotation(int32_t Angle) { return ((Angle % 360) + 360) % 360; }

TSize VideoDisplaySize(const TVideoParams& Params, bool Turned) {
  TSize S = Params.Size;
  if (Params.Aspect == tva_43)
    S.cx = S.cy * 4 / 3;
  else if (Params.Aspect == tva_169)
    S.cx = S.cy * 16 / 9;
  else if (Params.PixelAspect > 0 && std::fabs(Params.PixelAspect - 1) > 1e-6)
    S.cx = std::max(1, int32_t(std::lround(S.cx * Params.PixelAspect)));
  const int32_t R = NormalizeRotation(Params.Rotation);
  if (Turned && (R == 90 || R == 270)) std::swap(S.cx, S.cy);
  return S;
}

TDirectYUVImage::TDirectYUVImage(const TVideoParams& Params) : TYUVImage(Params.Size.cx, Params.Size.cy) {
  Rotation = NormalizeRotation(Params.Rotation);
  DisplaySize = VideoDisplaySize(Params, false);
  IsRGBA = Params.HasAlpha;
  Coding = Params.Coding;
  const int32_t W = std::max(0, Width), H = std::max(0, Height);
  if (IsRGBA) {
    Planes[0] = new TDirectBitmap(W, H, PF_BGRA8);
  } else {
    Planes[0] = new TDirectBitmap(W, H, PF_ALPHA8);
    Planes[1] = new TDirectBitmap((W + 1) / 2, (H + 1) / 2, PF_ALPHA8);
    Planes[2] = new TDirectBitmap((W + 1) / 2, (H + 1) / 2, PF_ALPHA8);
  }
  for (int I = 0; I < 3; ++I)
    if (Planes[I]) Textures[I] = new TSysDirectWrapper(Planes[I], true);
}

void TDirectYUVImage::Dispose() {
  for (auto*& T : Textures) TRefObject::Free(std::exchange(T, nullptr));
  TYUVImage::Dispose();
}

TSysBitmap* TDirectYUVImage::LockTexture(TFrameComponent Component) {
  if (IsRGBA && Component == fc_alpha) return Textures[0];
  return Component <= fc_v ? Textures[Component] : nullptr;
}

bool TDirectYUVImage::UnLockTexture(TFrameComponent Component, TSysBitmap* Bitmap) {
  return Bitmap && LockTexture(Component) == Bitmap;
}

namespace {
TYUVColorSpace MatrixSpace(TVideoMatrix M) {
  return M == vm_BT601 ? bt_601 : M == vm_BT2020 ? bt_2020 : bt_709;
}
}  // namespace

TDirectBitmap* TDirectYUVImage::GetBmp(bool Alpha, TVideoColorSpace ColorSpace) {
  if (Width < 1 || Height < 1 || !Planes[0]) return nullptr;
  auto* Bmp = new TDirectBitmap(Width, Height, PF_BGRA8);
  if (IsRGBA) {
    Bmp->Assign(Planes[0]);
  } else {
    const TYUVColorSpace Space = MatrixSpace(Coding.Matrix);
    for (int32_t Y = 0; Y < Height; ++Y) {
      const uint8_t* PY = Planes[0]->Row8(Y);
      const uint8_t* PU = Planes[1]->Row8(Y / 2);
      const uint8_t* PV = Planes[2]->Row8(Y / 2);
      TFColorA* Row = Bmp->Row32(Y);
      for (int32_t X = 0; X < Width; ++X) Row[X] = TFColorA{PY[X], PU[X / 2], PV[X / 2], 255};
      DecodeYUVLine(std::span<TFColorA>(Row, size_t(Width)), Space, Coding.FullRange);
    }
  }
  if (DisplaySize.cx != Width || DisplaySize.cy != Height) {
    auto* Scaled = new TDirectBitmap(DisplaySize.cx, DisplaySize.cy, PF_BGRA8);
    BilinearResize32(DirectBitmap2BitmapParams(Scaled), DirectBitmap2BitmapParams(Bmp));
    TRefObject::Free(std::exchange(Bmp, Scaled));
  }
  if (ColorSpace == vcs_BT2020) {
    if (TColorTransform* T = GetColorTransform(BT2020_G24, SRGB)) {
      TRef<TSysDirectWrapper> View = TRef<TSysDirectWrapper>::Adopt(new TSysDirectWrapper(Bmp, false));
      T->ApplyProfile(View.Get());
      T->Free();
    }
  }
  if (!Alpha) {
    auto* Colour = new TDirectBitmap(Bmp->Width, Bmp->Height, PF_BGR8);
    Colour->Assign(Bmp);
    TRefObject::Free(std::exchange(Bmp, Colour));
  }
  return Bmp;
}
