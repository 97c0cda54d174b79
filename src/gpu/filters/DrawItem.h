#pragma once
// The base of everything the slide compositor draws.
//
// The compositor never lets an item decide alone how it reaches the screen:
// it asks the item for its opacity, blur or sharpening, blur kind, bokeh
// shape and colour grade, wraps it in the passes those answers call for, and
// finally calls DrawTo. The item also carries the bookkeeping of those passes
// (only the compositor touches it). Scene objects, the show's root and
// overlay items derive from it.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "gpu/Device3DTypes.h"
#include "gpu/textures/ColorGradeTexture.h"

class T3DDrawer;
class TRenderTargetTexture;

// The empty accumulator of BlurRect.
inline constexpr TRect EmptyBlurRect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};

class TDrawItem : public TRefObject {
public:
  TRenderTargetTexture* UnsharpTarget = nullptr;  // lent for the item's sharpening pass; not owned
  TRect BlurRect;        // bounds of what the item's blur pass drew
  bool InPass = false;   // being redrawn into its own blur or sharpening target
  TScreenState UnsharpState;
  TScreenState BlurState;
  bool Changed = false;
  bool PlacementChanged = false;

  virtual bool GetModified() { return Changed || PlacementChanged; }
  // 0 (or below 0.00001, or NaN): no pass; positive: blur radius / 1000 of
  // the pixel scale; negative: sharpening strength / 100.
  virtual float GetBlur() { return 0; }
  virtual float GetOpacity() { return 100; }
  virtual bool IsOpacityInheritable() { return false; }
  virtual bool IsColorisationInheritable() { return false; }
  virtual int32_t NewBlendMode() { return 0; }
  virtual bool IsInEditor() { return false; }
  // 1: Gaussian with repeated edges; 0: Gaussian; 2 to 5: the direction and
  // bokeh blur types.
  virtual int32_t GetBlurType() { return 1; }
  virtual double GetBokehCoefF() { return 0.5; }
  virtual double GetBokehAngle() { return 0.0; }
  virtual TColorGradeParams GetColorGrade(T3DDrawer*) { return DEFCOLORGRADEPARAMS; }
  // Whether the item, drawn under State, is one opaque picture through
  // DrawImage over every pixel of State's viewport and nothing else: drawn
  // with an opacity it is then the same as drawn into a target cleared to
  // black and that target drawn with the opacity. With Inside, the picture
  // also reaches no pixel outside the viewport (drawn moved, it shows no
  // more than the viewport's part).
  virtual bool IsOneOpaqueDraw(const TScreenState& /*State*/, bool /*Inside*/) { return false; }
  virtual void DrawTo(T3DDrawer* Drawer) = 0;
  virtual void PreloadEx(T3DDrawer*, double /*TimeFrom*/, double /*TimeTo*/) {}
};
