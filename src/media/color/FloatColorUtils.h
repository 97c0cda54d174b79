#pragma once
// Float colours and the pixel converters of decoded frames.
//
// A TFloatColor holds three Singles in the byte order of a TFColor (blue,
// green, red), or Y, U (Cb), V (Cr) when it carries a Y'CbCr value. The
// converters are shared, immutable objects: the lookup functions hand out the
// process's instances, callers never free them, and any thread may use them.
//
// Y'CbCr uses the luma weights of ITU-R BT.601, BT.709 and BT.2020 with
// limited-range bytes (Y 16..235, U and V 16..240 around 128); the gamma
// converters follow the sRGB curve of IEC 61966-2-1 or a plain power; the
// HDR corrections map an HLG (ITU-R BT.2100) or PQ (SMPTE ST 2084) coded
// byte to an SDR byte.

#include <cstdint>
#include <span>

#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/core/Forward.h"

struct TFloatColor {
  float C0 = 0;  // blue, or Y
  float C1 = 0;  // green, or U
  float C2 = 0;  // red, or V

  // Each component x 255 to the nearest integer (halves to even), clamped to
  // 0..255; NaN packs to 0.
  TFColor ToFColor() const;
  // Limited range: C0 x 219 + 16, C1 x 224 + 128, C2 x 224 + 128, rounded and
  // clamped like ToFColor.
  TFColor ToFColorYUV() const;
};

enum TYUVColorSpace : uint8_t { bt_601, bt_709, bt_2020 };

// Full range: each byte / 255.
TFloatColor FColorToFloatColor(const TFColor& C);
// Limited range: ((B - 16) / 219, (G - 128) / 224, (R - 128) / 224).
TFloatColor FColorToFloatColorYUV(const TFColor& C);

namespace FloatColorUtils {

// Base of the float pixel converters. The line operations work in place on
// elements Start..Start + Count - 1 and do nothing for Count <= 0; the caller
// keeps the range inside the array.
class TPixelConverter : public TRefObject {
public:
  virtual TFloatColor Encode(const TFloatColor& C) const = 0;
  virtual TFloatColor Decode(const TFloatColor& C) const = 0;
  virtual TFColor PixelPack(const TFloatColor& C) const;
  virtual TFloatColor PixelUnpack(const TFColor& C) const;
  // Unpack, Decode, ToFColor per pixel.
  virtual void FColorsDecode(std::span<TFColor> Line, int32_t Start, int32_t Count) const;
  // The same on bytes 0..2; alpha kept.
  virtual void FColorsADecode(std::span<TFColorA> Line, int32_t Start, int32_t Count) const;
  // Full-range unpack, Encode, pack; alpha kept.
  virtual void FColorsAEncode(std::span<TFColorA> Line, int32_t Start, int32_t Count) const;

  // FColorsAEncode / FColorsADecode on every row of a 32-bit bitmap; other
  // depths are left alone.
  void BMP32Encode(TSysBitmap* Bitmap) const;
  void BMP32Decode(TSysBitmap* Bitmap) const;
};

}  // namespace FloatColorUtils

// Y'CbCr <-> R'G'B' by one standard's luma weights; limited-range bytes.
class TYUVPixelConverter : public FloatColorUtils::TPixelConverter {
public:
  TYUVPixelConverter(float Kb, float Kr);

  TFloatColor Encode(const TFloatColor& C) const override;
  TFloatColor Decode(const TFloatColor& C) const override;
  TFColor PixelPack(const TFloatColor& C) const override;
  TFloatColor PixelUnpack(const TFColor& C) const override;
  void FColorsDecode(std::span<TFColor> Line, int32_t Start, int32_t Count) const override;
  void FColorsADecode(std::span<TFColorA> Line, int32_t Start, int32_t Count) const override;
  void FColorsAEncode(std::span<TFColorA> Line, int32_t Start, int32_t Count) const override;

private:
  float FKr, FKg, FKb;
  float FCb2, FCr2;      // 2(1 - Kb), 2(1 - Kr)
  float FGv, FGu;        // Kr 2(1 - Kr) / Kg, Kb 2(1 - Kb) / Kg
  float FInvCb, FInvCr;  // 1 / (2(1 - Kb)), 1 / (2(1 - Kr))
};

// The sRGB transfer curve (Encode: linear to coded).
class TGamma24Converter : public FloatColorUtils::TPixelConverter {
public:
  TFloatColor Encode(const TFloatColor& C) const override;
  TFloatColor Decode(const TFloatColor& C) const override;
};

// A plain power: Encode raises to 1/g, Decode to g.
class TGammaConverter : public FloatColorUtils::TPixelConverter {
public:
  explicit TGammaConverter(float G);
  TFloatColor Encode(const TFloatColor& C) const override;
  TFloatColor Decode(const TFloatColor& C) const override;

private:
  float FGamma, FInvGamma;
};

// The shared converter of a colour space (defined for the three values only).
TYUVPixelConverter* GetYUVConverter(TYUVColorSpace Space);
// Y'CbCr bytes (Y, Cb, Cr in bytes 0..2 of each pixel) decoded in place to
// B, G, R by the colour space's matrix, from limited range (Y 16..235,
// chroma 16..240) or full range (0..255, chroma around 128); alpha kept.
TFloatColor UnpackYUV(const uint8_t* Bytes, bool FullRange);
void DecodeYUVLine(std::span<TFColor> Line, TYUVColorSpace Space, bool FullRange);
void DecodeYUVLine(std::span<TFColorA> Line, TYUVColorSpace Space, bool FullRange);
// One row of a picture with chroma halved across (4:2:0 or 4:2:2) decoded
// in one pass: pixel X of Out takes Y[X], U[X / 2], V[X / 2] and alpha 255,
// with the very bytes DecodeYUVLine gives for {Y, U, V, 255}.
void DecodeYUVRow(const uint8_t* Y, const uint8_t* U, const uint8_t* V, std::span<TFColorA> Out,
                  TYUVColorSpace Space, bool FullRange);
// False: the power gamma 2.2; true: the sRGB curve.
FloatColorUtils::TPixelConverter* GetGammaConverter(bool SRGB);

// HLG-coded bytes to SDR bytes, each channel on its own.
TFColor HLG_Correction(const TFColor& C);
void HLG_Correction_Line(std::span<TFColor> Line, int32_t Count);
// PQ-coded bytes to SDR bytes; Scale brightens linear light before the
// compression (values above 1 saturate sooner).
TFColor PQ_Correction(const TFColor& C, float Scale);
void PQ_Correction_Line(std::span<TFColor> Line, int32_t Count, float Scale);
