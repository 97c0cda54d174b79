#pragma once
// Box objects: plain rectangles filled with one colour or a two-colour
// linear gradient, with an optional drop shadow (the shadow of a plain box,
// graded like the fill's alphas, normalised so that boxes of one aspect
// share one generated picture). A box of kind pot_Splitter is never drawn; it marks where
// a slide's additional background items end.

#include <cstdint>

#include "gpu/compositor/Drawer3D.h"
#include "slideshow/scene/KivObject.h"

enum TColorFillMode : uint8_t { cfm_Solid, cfm_HGradient, cfm_VGradient, cfm_TL_BR_Gradient, cfm_TR_BL_Gradient };

// Where colour 1 of a fill mode sits.
TBoxDirection BoxDirection(TColorFillMode Mode);

class TShadow;

class TKivBox : public TKivObject {
public:
  using TKivObject::TKivObject;

  TFloatSize PixelSize;  // "Size" as read
  TColorFillMode FillMode = cfm_Solid;
  TFColorA Color1{0, 0, 0, 255}, Color2{0, 0, 0, 255};  // as read (sRGB) with their alphas
  TFColorA DrawColor1{0, 0, 0, 255}, DrawColor2{0, 0, 0, 255};
  bool Antialiased = false;
  TBoxExtParams BoxParams;  // of the last drawing

  TFloatSize GetPixelSize() override { return PixelSize; }
  // Nothing to see: opacity (percent) at most 0.00196 or NaN, or the alpha
  // of a solid fill (both alphas of a gradient) 0.
  bool IsTransparent();
  TBoxExtParams GetBoxParams(T3DDrawer* Drawer);
  void SetFillMode(TColorFillMode M);
  void SetAntialiase(bool V);
  void SetColor1(const TFColorA& C);
  void SetColor2(const TFColorA& C);

  // Makes or renews the shadow when it is enabled and the box has a size.
  void NeedShadow(T3DDrawer* Drawer);
  TShadow* GetShadow() const { return FShadow; }

  void ReadParams(TKivObjectProps* AProps, bool AReload) override;
  void InternalDraw(T3DDrawer* Drawer) override;
  void Preload(T3DDrawer* Drawer) override;

protected:
  void Dispose() override;

private:
  TShadow* FShadow = nullptr;  // owned
};
