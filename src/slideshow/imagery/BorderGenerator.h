#pragma once
// Crop, aspect fitting, zoom, offset and border of image and video objects.
//
// GetFoolproofRect turns the parameters and a picture size into the visible
// source rectangle (picture pixels) and the border thickness, and always
// returns a usable rectangle inside the picture.

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"

struct TBorderParams {
  bool EnableBorder = false;  // "EnableBorder"
  bool EnableCrop = false;    // "EnableCrop"
  bool EnableAspect = false;  // "EnableAspect"
  String Text;                // not used here
  float BorderWidth = 1.5f;   // percent of the visible height; "BorderWidth"
  TFColorA BorderColor{255, 255, 255, 255};  // "BorderColor"
  TFloatRect CropRect;        // percent cut from each side; "CropRect"
  float Aspect = 0;           // width / height; 0.001 or less: the picture's own
  float Zoom = 100;           // percent of the fitted area that stays visible
  TFloatPoint Offset;         // percent (-100..100) of the free room, right and down
};

extern const TBorderParams DEF_BORDERPARAMS;

// All fields but the text, Singles compared exactly, transparent colours not
// treated as equal.
bool IsEqualBorderParams(const TBorderParams& A, const TBorderParams& B);
// PixelScale: on-screen width of one picture pixel relative to its height
// (0.001 or less counts as 1).
TFloatRect GetFoolproofRect(const TBorderParams& Params, const TSize& ImageSize, float PixelScale, float& BorderSize);
