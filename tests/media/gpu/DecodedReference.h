#pragma once
// The CPU reference of drawn video frames: a source's decoded picture
// converted pixel by pixel, and the pixels that lie in flat colour areas of
// it (where bilinear chroma and edge handling cannot move the result).

#include <algorithm>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/core/SysBitmap.h"
#include "media/color/FloatColorUtils.h"
#include "media/frames/VideoSource.h"
#include "media/sources/SimpleYUV.h"

// The decoded picture's 8-bit planes, each pixel converted by the colour
// space's Y'CbCr converter from limited or full range (chroma of the 2 x 2
// block), as B, G, R.
inline std::vector<TFColor> DecodedReference(TVideoSource* S, TYUVColorSpace Space, bool FullRange = false) {
  const int32_t W = S->Params.Size.cx, H = S->Params.Size.cy;
  auto Planes = MakeRef<TSimpleYUV>(W, H);
  EXPECT_TRUE(S->GetFrameYUV(Planes.Get()));
  std::vector<TFColor> Out(size_t(W * H));
  for (int32_t Y = 0; Y < H; ++Y) {
    for (int32_t X = 0; X < W; ++X) {
      const int32_t CX = std::min(X / 2, (W + 1) / 2 - 1), CY = std::min(Y / 2, (H + 1) / 2 - 1);
      Out[size_t(Y * W + X)] =
          TFColor{Planes->PlaneY->Pixels8(Y)[X], Planes->PlaneU->Pixels8(CY)[CX], Planes->PlaneV->Pixels8(CY)[CX]};
    }
    DecodeYUVLine(std::span(Out).subspan(size_t(Y * W), size_t(W)), Space, FullRange);
  }
  return Out;
}

// The same by the source's own matrix and range.
inline std::vector<TFColor> DecodedReference(TVideoSource* S) {
  const TVideoYUVCoding C = S->Params.Coding;
  return DecodedReference(S, C.Matrix == vm_BT601 ? bt_601 : C.Matrix == vm_BT2020 ? bt_2020 : bt_709, C.FullRange);
}

// Pixels whose (2 Radius + 1)-square neighbourhood in Ref is one colour.
inline std::vector<TPoint> FlatPoints(const std::vector<TFColor>& Ref, int32_t W, int32_t H, int32_t Radius) {
  std::vector<TPoint> Pts;
  for (int32_t Y = Radius; Y < H - Radius; ++Y)
    for (int32_t X = Radius; X < W - Radius; ++X) {
      bool Flat = true;
      for (int32_t DY = -Radius; DY <= Radius && Flat; ++DY)
        for (int32_t DX = -Radius; DX <= Radius && Flat; ++DX)
          Flat = Ref[size_t((Y + DY) * W + X + DX)] == Ref[size_t(Y * W + X)];
      if (Flat) Pts.push_back({X, Y});
    }
  return Pts;
}
