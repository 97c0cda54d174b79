#include "media/gpu/VideoFrameUtils.h"

#include <algorithm>
#include <cmath>

namespace VideoFrameUtils {

TVec4 VideoCoefficients(TVideoYUVCoding Coding) {
  const double Kr = Coding.Matrix == vm_BT601 ? 0.299 : Coding.Matrix == vm_BT2020 ? 0.2627 : 0.2126;
  const double Kb = Coding.Matrix == vm_BT601 ? 0.114 : Coding.Matrix == vm_BT2020 ? 0.0593 : 0.0722;
  const double Kg = 1 - Kr - Kb, S = Coding.FullRange ? 1.0 : 255.0 / 224;
  return {float(2 * (1 - Kr) * S), float(2 * (1 - Kr) * Kr / Kg * S), float(2 * (1 - Kb) * Kb / Kg * S),
          float(2 * (1 - Kb) * S)};
}

TVec4 LumaConstant(TVideoYUVCoding Coding) {
  return Coding.FullRange ? TVec4{1, 0, 0, 0} : TVec4{float(255.0 / 219), float(16.0 / 255), 0, 0};
}

uint8_t VertexAlpha(float Opacity) {
  // Single precision on purpose: 50 x 2.55f is exactly 127.5, which rounds
  // to the even 128 (the double product falls just below the half).
  const float A = std::nearbyint(Opacity * 2.55f);
  if (!(A > 0)) return 0;
  return A >= 255 ? 255 : uint8_t(A);
}

TVec4 DeinterlaceConstant(int32_t TexHeight, TDrawingStage Stage) {
  const float H = float(TexHeight);
  const float F = Stage == ds_SecondInterlaceFrame ? 1.0f : 0.0f;
  return {H, H > 0 ? 1.0f / H : 0.0f, F, -F};
}

namespace {

// x 255 to the nearest integer, cut to a byte.
int32_t ByteOf(float V) { return int32_t(std::lround(double(V) * 255)) & 0xFF; }

}  // namespace

T3DPoint RGBKey2YUVKey(const T3DPoint& Key) {
  const double R = ByteOf(Key.X), G = ByteOf(Key.Y), B = ByteOf(Key.Z);
  const double Y = 0.299 * R + 0.587 * G + 0.114 * B;
  // Solves R - G = 0.391 U' + 2.427 V' and B - G = 2.409 U' + 0.831 V'.
  const double U = ((R - G) * 0.831 - (B - G) * 2.427) * -0.181102931 + 128;
  const double V = ((B - G) * 0.391 - (R - G) * 2.409) * -0.181102931 + 128;
  return {float(Y / 256), float(U / 256), float(V / 256)};
}

T3DPoint YUVKey2RGBKey(const T3DPoint& Key) {
  const double Y = (double(Key.X) - 0.0625) * 255 / 219;
  const double U = double(Key.Y) - 0.5, V = double(Key.Z) - 0.5;
  const double R = Y + V * 1.596, G = Y - V * 0.831 - U * 0.391, B = Y + U * 2.018;
  const auto Byte = [](double C) { return double(std::clamp<long>(std::lround(C * 255), 0, 255)); };
  return {float(Byte(R) / 256), float(Byte(G) / 256), float(Byte(B) / 256)};
}

}  // namespace VideoFrameUtils
