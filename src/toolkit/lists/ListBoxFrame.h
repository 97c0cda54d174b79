#pragma once
// A framed container: its first child control fills it inside a margin of
// two design pixels, framed by one-pixel edges in the list theme's frame
// colour (or its own), with a highlight just outside the right and bottom
// sides.

#include <cstdint>

#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TListTheme;

class TListBoxFrame : public TFrameControl {
public:
  // A nil theme takes the list theme of the control's styles.
  TListBoxFrame(TDrawFrame* AFrame, TListTheme* ATheme);

  TListTheme* Theme = nullptr;  // one reference
  TFColorA BkColor = CLA_TRANSPARENT;
  TFColorA FrameColor = CLA_TRANSPARENT;
  bool HasFrameColor = false;
  TMargins Margins;

  TFColorA GetColor() const;
  void SetColor(const TFColorA& C);
  void SetBkColor(const TFColorA& C);
  void UpdateSize();

  void DoAddChildNotify(TFrameControl* Child) override;
  void DoAfterSetSize() override;
  void DoDevThemeChange() override;
  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;

protected:
  void Dispose() override;
};

TListBoxFrame* AllocListBoxFrame(TDrawFrame* Frame, const String& Name);
