#pragma once
// The control styles of a device: the tones of TColorStyles at the scale of
// the device a window is shown on (pixels per inch / 96), and the focus
// brush. Controls scale design pixels with ScaleX (TFrameControl::IScale).

#include "toolkit/core/ColorStyles.h"

class TFrameDevice;
class TImage;
class TStyleItem;

class TControlStyles : public TColorStyles {
public:
  TControlStyles(TStylesStore* AStore, TFrameDevice* Device);
  // The same at an explicit scale (pixels per inch / 96 on both axes).
  TControlStyles(TStylesStore* AStore, double AScaleX, double AScaleY);

  double ScaleX = 1, ScaleY = 1;
  TImage* FocusImage = nullptr;  // owned, made on first FocusBrush

  TStyleItem* GetItem(const String& Name);
  TStyleState* GetState(const String& Style, const String& State);
  TImage* LoadIcon(const String& Name, int32_t Width, int32_t Height, const TFColorA& Color, int32_t Angle);
  bool GetDark() const;
  // 32 x 32, transparent, the theme's "max" colour where x + y is even;
  // owned by the styles.
  TImage* FocusBrush();

protected:
  void Dispose() override;
};
