#pragma once
// The CPU conversion of an RGB picture to planar 4:2:0 Y'CbCr that the
// planar reads of the GPU road are checked against: Y'CbCr by the matrix's
// Kr and Kb, in limited or full range, rounded to bytes; each chroma sample
// the rounded average of its 2 x 2 block's left column (the bottom row
// repeated past an odd height).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/core/ColorTypes.h"

// P: W x H pixels, rows top first.
inline std::vector<uint8_t> PlanarReference(const std::vector<TFColorA>& P, int32_t W, int32_t H, double Kr, double Kb,
                                            bool Full) {
  const double Kg = 1 - Kr - Kb;
  auto Byte = [](double V) { return int(std::lround(std::clamp(V, 0.0, 1.0) * 255)); };
  auto Y = [&](TFColorA C) { return (Kr * C.R + Kg * C.G + Kb * C.B) / 255; };
  auto Chroma = [&](TFColorA C, bool Red) {
    const double D = (Red ? C.R / 255.0 : C.B / 255.0) - Y(C);
    const double V = D / (2 - 2 * (Red ? Kr : Kb));
    return Byte(V * (Full ? 1 : 224 / 255.0) + 128 / 255.0);
  };
  const int32_t CW = (W + 1) / 2, CH = (H + 1) / 2;
  std::vector<uint8_t> Out;
  for (int32_t I = 0; I < W * H; ++I)
    Out.push_back(uint8_t(Byte(Y(P[size_t(I)]) * (Full ? 1 : 219 / 255.0) + (Full ? 0 : 16 / 255.0))));
  for (bool Red : {false, true})
    for (int32_t CY = 0; CY < CH; ++CY)
      for (int32_t CX = 0; CX < CW; ++CX) {
        const TFColorA A = P[size_t(2 * CY * W + 2 * CX)], B = P[size_t(std::min(2 * CY + 1, H - 1) * W + 2 * CX)];
        Out.push_back(uint8_t((Chroma(A, Red) + Chroma(B, Red) + 1) >> 1));
      }
  return Out;
}
