#pragma once
// The colour filters of keyframes: levels, colourisation (three blends),
// brightness and contrast, HSL shift and inversion. Each reads its
// parameters from its bound INI object in Init_ (clamped to their ranges,
// missing keys giving defaults) and maps the pixels of a 32-bit colour
// table in Generate. The arithmetic (Single precision, truncation and the
// fixed-point blends) is part of the result: colour tables are compared
// byte for byte.

#include <cstdint>

#include "slideshow/filters/ObjectFilter.h"

// out = trunc(v * K + D) per channel, in Single arithmetic, clamped to
// 0..255. Reads "k" (1.0) and "d" (0.0, times 255). Linear filters copy row 0
// into every row from H to the bitmap's last row.
class TLinearGenerator : public TObjectFilter {
public:
  float K[3] = {1, 1, 1};
  float D[3] = {0, 0, 0};

  void Generate(TSysBitmap* Bmp, int32_t W, int32_t H) override;
  bool Init_() override;
};

// "BrightContrast": "Bright" and "Contrast", -100..100 each.
class TBrightContrastGenerator : public TLinearGenerator {
public:
  bool Init_() override;
  int32_t GetParamsCount() override { return int32_t(GetParamsInfo().size()); }
  const TFilterParamInfoArray& GetParamsInfo() override;
};

// "Invert": v -> 255 - v.
class TInvertColor : public TLinearGenerator {
public:
  bool Init_() override;
};

// "Levels": "Min" and "Max" 0..255, "Med" (the gamma) -100..100.
class TLevelsGenerator : public TObjectFilter {
public:
  double Gamma[3] = {1, 1, 1};
  double Scale[3] = {1, 1, 1};
  uint8_t InMin = 0;
  uint8_t OutRange[3][2] = {{0, 255}, {0, 255}, {0, 255}};

  void Generate(TSysBitmap* Bmp, int32_t W, int32_t H) override;
  bool Init_() override;
  int32_t GetParamsCount() override { return int32_t(GetParamsInfo().size()); }
  const TFilterParamInfoArray& GetParamsInfo() override;
};

// "Colorization": mid-grey becomes "Color", white twice it; "Amount" 0..100
// mixes with the original.
class TColorizationGenerator : public TObjectFilter {
public:
  float Amount = 1;
  uint8_t Color[3] = {0, 0, 0};  // blue, green, red

  void Generate(TSysBitmap* Bmp, int32_t W, int32_t H) override;
  bool Init_() override;
  TFilterType GetTypeInt() override;
  int32_t GetParamsCount() override { return int32_t(GetParamsInfo().size()); }
  const TFilterParamInfoArray& GetParamsInfo() override;
  String GetCaption() override;
  // A change also drops the "Preset" label and answers 2.
  int32_t SetParam(int32_t Index, const String& Value) override;

protected:
  int32_t AmountFixed() const;
  // The blended channel of v against c with the amount amt (0..256).
  virtual int32_t Blend(int32_t V, int32_t C, int32_t Lum, int32_t Amt) const;
};

// "Colorisation2": a multiply blend.
class TColorMultiply : public TColorizationGenerator {
protected:
  int32_t Blend(int32_t V, int32_t C, int32_t Lum, int32_t Amt) const override;
};

// "Colorisation3": a multiply blend at double strength.
class TDoubleColorMultiply : public TColorizationGenerator {
protected:
  int32_t Blend(int32_t V, int32_t C, int32_t Lum, int32_t Amt) const override;
};

// "HSL": "Hue" -180..180 degrees, "Saturation" and "Lightness" -100..100.
// Every pixel passes the integer HSL round trip, even with all shifts 0.
class THSLGenerator : public TObjectFilter {
public:
  int32_t HueShift = 0;
  int32_t SatShift = 0;
  int32_t LightShift = 0;

  void Generate(TSysBitmap* Bmp, int32_t W, int32_t H) override;
  bool Init_() override;
  TFilterType GetTypeInt() override;
  int32_t GetParamsCount() override { return int32_t(GetParamsInfo().size()); }
  const TFilterParamInfoArray& GetParamsInfo() override;
};
