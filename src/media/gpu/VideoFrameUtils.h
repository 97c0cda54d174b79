#pragma once
// The drawing record of a GPU video frame, the chroma key conversions and
// the constants the video programs are given.
//
// The video programs turn Y'CbCr into colour with the source's own matrix
// and range: four chroma coefficients (V to red, V to green, U to green, U to
// blue) and a luma scale and offset (VideoCoefficients, LumaConstant). A chroma
// key is stored as RGB (0..1 per component) and compared in the programs as
// (Y, U, V) / 256 (RGBKey2YUVKey); older projects stored the key as Y'CbCr
// (YUVKey2RGBKey).

#include <array>
#include <cstdint>

#include "graphics/core/VideoColorSpace.h"
#include "graphics/geometry/FloatTypes.h"
#include "gpu/textures/ColorGradeTexture.h"

namespace VideoFrameUtils {

// Which field a frame draws: the whole picture, or the luma of the even
// (first) or odd (second) rows only.
enum TDrawingStage : uint8_t { ds_Progressive, ds_FirstInterlaceFrame, ds_SecondInterlaceFrame };

struct TChromakeyParams {
  bool Enabled = false;
  T3DPoint Key;     // RGB, 0..1 per component
  float Delta = 0;  // tolerance in normalised chroma units
};

// How one frame is drawn (not the open options of a frame source, which
// share the short name).
struct TVideoExtParams {
  float Opacity = 100;  // percent
  bool Antialiased = false;
  TDrawingStage Stage = ds_Progressive;
  TFloatRect SrcRect;  // frame pixels; empty: the whole frame
  TChromakeyParams Chroma;
  bool Reserved = false;  // not read by the drawing
  TColorGradeParams Grade;
  TVideoColorSpace ColorSpace = vcs_BT709;  // picks the colour-grade profile; the
                                            // frame's own parameters give its matrix
  double Interp = 0;  // blend towards the next frame, 0..1
  // The frame covers the whole target opaquely, over nothing that shows: a
  // plain frame at full opacity is written without blending or edge
  // antialiasing, its pixels the same as blended ones.
  bool Opaque = false;
};

using TVec4 = std::array<float, 4>;

// (V to R, V to G, U to G, U to B) for limited-range 8-bit signals.
inline constexpr TVec4 BT709Coefficients{1.79274106f, 0.532909036f, 0.213248298f, 2.11240172f};
inline constexpr TVec4 BT2020Coefficients{1.6786741f, 0.650424182f, 0.187325954f, 2.14177227f};

// The chroma coefficients of a matrix and range: 2(1 - Kr), 2(1 - Kr) Kr / Kg,
// 2(1 - Kb) Kb / Kg, 2(1 - Kb), times 255 / 224 for limited range.
TVec4 VideoCoefficients(TVideoYUVCoding Coding);
// (scale, offset, 0, 0): luma 0..1 is (Y - offset) x scale; limited range
// (255 / 219, 16 / 255), full range (1, 0).
TVec4 LumaConstant(TVideoYUVCoding Coding);
// The vertex alpha of an opacity in percent: the nearest integer to
// Opacity x 2.55 in single precision (halves to even: 50 gives 128), kept to
// 0..255.
uint8_t VertexAlpha(float Opacity);
// The deinterlacing constant of a field: (H, 1 / H, F, -F) with H the luma
// texture's allocated height and F 1 for the second (odd) field, else 0.
TVec4 DeinterlaceConstant(int32_t TexHeight, TDrawingStage Stage);

// An RGB key (0..1) as the (Y, U, V) / 256 the chroma key program compares.
T3DPoint RGBKey2YUVKey(const T3DPoint& Key);
// A Y'CbCr key (0..1 per component, limited range) as RGB / 256.
T3DPoint YUVKey2RGBKey(const T3DPoint& Key);

}  // namespace VideoFrameUtils
