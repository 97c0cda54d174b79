#pragma once
// The drawing surface controls paint onto.
//
// A control's paint receives a TDrawSurface and issues rectangle fills,
// image draws and text runs on it; a window's surface (TDevDrawSurface)
// hands them to the window's device drawer on the GPU. The surface itself
// implements tiled image fills and anti-aliased fills of fractional
// rectangles on top of the other operations. TDrawSurfaceEx adds the origin
// and clip rectangle that the paint pass drives; TDrawTransform places an
// image (origin plus one vector per image axis).

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"

class TImage;
class TTextElement;

enum TTransformMode : uint8_t { tm_Shift, tm_Scale, tm_Affine };

// The transition filter a transform can carry (the compositor's,
// TransitionFilters.h); nothing here reads it, so it stays declared only:
// one class of that name in the program.
class TDrawFilter;

// Image pixel (u, v) lands on Origin + u * VX + v * VY.
struct TDrawTransform {
  TFloatPoint Origin;
  TFlatVector VX{1, 0};
  TFlatVector VY{0, 1};
  TTransformMode Mode = tm_Shift;  // derived from VX and VY by SetVectors
  TRefObject* Owned = nullptr;     // owned; released by Free
  float Opacity = 1.0f;            // 0 to 1
  bool Flag = false;               // nearest-pixel sampling when set
  TDrawFilter* Filter = nullptr;   // not owned, left alone by Reset

  // Origin (0, 0), unit vectors, tm_Shift, Owned nil (not released),
  // opacity 1, flag false.
  void Reset();
  // Releases Owned.
  void Free();
  void Shift(float DX, float DY) {
    Origin.X += DX;
    Origin.Y += DY;
  }
  // Stores both and picks the mode (tolerance 1e-6).
  void SetVectors(const TFlatVector& AVX, const TFlatVector& AVY);
  void ResetVectors();
  TFloatPoint Pos2Point(float X, float Y) const;
  // The integer box around the transformed W x H image.
  TRect GetAroundBox(int32_t W, int32_t H) const;
};

class TDrawSurface : public TRefObject {
public:
  // Whether anything drawn inside R could show; true here.
  virtual bool IsRectVisible(const TRect& R);
  // Fills R with Color, alpha blended.
  virtual void FillRect(const TRect& R, const TFColorA& Color) = 0;
  // Fills R with Image repeated on a grid anchored at Origin. An image
  // without pixels fills nothing.
  virtual void FillBrush(const TRect& R, TImage* Image, const TPoint& Origin);
  // Fills a rectangle with fractional edges, edge pixels covered partly.
  virtual void FillFloatRect(const TFloatRect& R, const TFColorA& Color);
  // Draws a laid-out text run with its origin at P, limited to Clip.
  virtual void TextElementOut(TTextElement* Text, const TPoint& P, const TRect& Clip) = 0;
  // Draws Image untransformed with its top-left at (X, Y), limited to R.
  virtual void DrawImage(TImage* Image, const TRect& R, int32_t X, int32_t Y) = 0;
  // Draws Image through Transform, limited to R.
  virtual void DrawImageEx(TImage* Image, const TRect& R, TDrawTransform& Transform) = 0;
};

// A surface with the current origin (every coordinate given to the
// operations is relative to it) and clip rectangle (device coordinates).
class TDrawSurfaceEx : public TDrawSurface {
public:
  TPoint Origin;
  TRect ClipRect;
};

// The pixel span of one axis of a fractional fill and its edge colours.
struct TBlockColors {
  int32_t First = 0, Last = 0;            // integer span [First, Last)
  int32_t StartCover = 0, EndCover = 0;   // coverage of the edge pixels, 1/256 units
  TFColorA StartColor, MidColor, EndColor;

  // False when the span is empty.
  bool Init(float A, float B);
  // False when nothing is to be drawn.
  bool InitColors(const TFColorA& C);
};

// C with its alpha scaled by Cover/256 (Cover 256 leaves it).
TFColorA ScaleAlpha(const TFColorA& C, int32_t Cover);
