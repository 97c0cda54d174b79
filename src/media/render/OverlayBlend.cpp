/*
 * Composites overlay pixels into planar video bytes in place, luma first and then the two chroma
 * planes. Both passes go through one per-byte function that takes the old byte and returns the new
 * one. Because the result replaces its own input, a second call with the same pixels blends them
 * in again.
 */
#include "media/render/OverlayBlend.h"

#include <algorithm>
#include <cmath>

#include "gpu/compositor/DeviceWrapper.h"

namespace {

// Plane P's byte at a pixel whose overlay colour is O (premultiplied) over
// the video's byte V.
uint8_t OverlayBlendedByte(const TOverlayCoding& C, int32_t P, const float* O, uint8_t V) {
  // Returns V exactly for a clear pixel; zero alpha with some colour still adds light.
  if (O[3] == 0 && O[0] == 0 && O[1] == 0 && O[2] == 0) return V;
  const float Off = C.Offset[P];
  // The offset comes off V before weighting and is added once, so half-transparent black keeps a
  // neutral chroma byte neutral.
  const float Value = C.Rgb[P][0] * O[0] + C.Rgb[P][1] * O[1] + C.Rgb[P][2] * O[2] + Off +
                      (1 - O[3]) * (float(V) * (1.0f / 255) - Off);
  return uint8_t(std::floor(std::clamp(Value, 0.0f, 1.0f) * 255 + 0.5f));
}

}  // namespace

void BlendOverlay420(uint8_t* Planes, const TSize& Size, const TRect& Rect, const float* Pixels,
                     const TOverlayCoding& Coding) {
  const int32_t W = Size.cx, H = Size.cy;
  if (!Planes || !Pixels || W <= 0 || H <= 0) return;
  const TRect R{std::max(Rect.Left, 0), std::max(Rect.Top, 0), std::min(Rect.Right, W), std::min(Rect.Bottom, H)};
  // A rectangle reaching outside the picture is refused whole, since clipping would break the row
  // stride At uses.
  if (R.Right <= R.Left || R.Bottom <= R.Top || !(R == Rect)) return;
  const int32_t RW = R.Right - R.Left;
  const auto At = [&](int32_t X, int32_t Y) { return Pixels + (size_t(Y - R.Top) * size_t(RW) + size_t(X - R.Left)) * 4; };
  for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
    uint8_t* Row = Planes + size_t(Y) * size_t(W);
    for (int32_t X = R.Left; X < R.Right; ++X) Row[X] = OverlayBlendedByte(Coding, 0, At(X, Y), Row[X]);
  }
  const int32_t CW = (W + 1) / 2, CH = (H + 1) / 2;
  static constexpr float Clear[4] = {0, 0, 0, 0};
  for (int32_t P = 1; P <= 2; ++P) {
    uint8_t* Plane = Planes + size_t(W) * size_t(H) + size_t(P - 1) * size_t(CW) * size_t(CH);
    // The blocks whose two rows or left column meet the rectangle.
    for (int32_t CY = R.Top / 2; CY < CH && 2 * CY < R.Bottom; ++CY) {
      const int32_t YA = 2 * CY, YB = std::min(YA + 1, H - 1);
      const bool InA = YA >= R.Top && YA < R.Bottom, InB = YB >= R.Top && YB < R.Bottom;
      if (!InA && !InB) continue;
      uint8_t* Row = Plane + size_t(CY) * size_t(CW);
      // Rounds up to skip a block whose left column lies outside: Left 3 starts at CX 2, pixel 4.
      for (int32_t CX = (R.Left + 1) / 2; CX < CW && 2 * CX < R.Right; ++CX) {
        const int32_t X = 2 * CX;
        // Both rows blend over the same old byte, so Row[CX] is written only afterwards; a row
        // outside the rectangle yields that byte unchanged.
        const int32_t QA = OverlayBlendedByte(Coding, P, InA ? At(X, YA) : Clear, Row[CX]);
        const int32_t QB = OverlayBlendedByte(Coding, P, InB ? At(X, YB) : Clear, Row[CX]);
        Row[CX] = uint8_t((QA + QB + 1) / 2);
      }
    }
  }
}
