#pragma once
// The tones and fonts every control paints with, taken once from the style
// store's common states (ControlStyles.h adds the device scale). Controls
// compute no colours of their own: they read these or ask a state.

#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"

class TStyleState;
class TStylesStore;

class TColorStyles : public TRefObject {
public:
  TColorStyles(TStylesStore* AStore, float Scale);

  TStylesStore* Store = nullptr;  // not owned
  TStyleState* DefState = nullptr;   // "def" of "default"
  TStyleState* TxtState = nullptr;   // "def" of "txt"
  TStyleState* SelState = nullptr;   // "sel" of "txt"
  TStyleState* InfoState = nullptr;  // "info" of "default"
  TFontParams DefFont, TxtFont, SelFont, DlgLinkFont, LinkFont;
  TFColorA DefFone, TxtFone, SelFone;
  TFColorA DefColor, TxtColor, SelColor;
  TFColorA Light3D, HiLight3D, Shadow3D, DkShadow3D;
  TFColorA InfoFone, DlgFone, ShadeFone, SelShadeFone;

  // Fills every field from the states at Scale.
  void Update(float Scale);
};

// The link colour: SelFone mixed toward DefColor by 96/256 (colour only).
TFColorA LinkMixColor(const TFColorA& SelFone, const TFColorA& DefColor);
