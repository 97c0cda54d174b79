#include "media/gpu/DeferredVideo.h"

#include <cmath>
#include <utility>

#include "gpu/CustomTexture.h"
#include "gpu/Renderer3D.h"

void TDeferredVideo::Take(TCustomTexture* Y, TCustomTexture* Cb, TCustomTexture* Cr) {
  Release();
  TCustomTexture* const In[3] = {Y, Cb, Cr};
  for (int32_t I = 0; I < 3; ++I) {
    TRefObject::AddRef(In[I]);
    Planes[I] = In[I];
  }
  Taken = true;
}

void TDeferredVideo::Release() {
  for (TCustomTexture*& P : Planes) TRefObject::Free(std::exchange(P, nullptr));
  Taken = false;
}

bool CoveringMap(const TDrawCapture& C, const TSize& Target, float Map[6]) {
  if (C.Vertices < 3 || Target.cx <= 0 || Target.cy <= 0) return false;
  // Within a fiftieth of a pixel of the target's edges.
  const float E = 0.02f;
  if (C.Bounds[0] > E || C.Bounds[1] > E || C.Bounds[2] < float(Target.cx) - E || C.Bounds[3] < float(Target.cy) - E)
    return false;
  // The affine map through the first three vertices: (u, v) = A (x, y, 1).
  const double X0 = C.Pixel[0][0], Y0 = C.Pixel[0][1];
  const double AX = C.Pixel[1][0] - X0, AY = C.Pixel[1][1] - Y0;
  const double BX = C.Pixel[2][0] - X0, BY = C.Pixel[2][1] - Y0;
  const double Det = AX * BY - AY * BX;
  if (std::fabs(Det) < 1e-3) return false;
  for (int32_t K = 0; K < 2; ++K) {
    const double U0 = C.Tex[0][K], DA = C.Tex[1][K] - U0, DB = C.Tex[2][K] - U0;
    // d(u) / dx and d(u) / dy from the two edges.
    const double GX = (DA * BY - DB * AY) / Det, GY = (DB * AX - DA * BX) / Det;
    Map[3 * K] = float(GX);
    Map[3 * K + 1] = float(GY);
    Map[3 * K + 2] = float(U0 - GX * X0 - GY * Y0);
  }
  // Every further recorded vertex lies on the same map (no perspective).
  for (int32_t I = 3; I < C.Vertices && I < 4; ++I)
    for (int32_t K = 0; K < 2; ++K) {
      const double Want = double(Map[3 * K]) * C.Pixel[I][0] + double(Map[3 * K + 1]) * C.Pixel[I][1] + Map[3 * K + 2];
      if (std::fabs(Want - C.Tex[I][K]) > 1e-4) return false;
    }
  return true;
}
