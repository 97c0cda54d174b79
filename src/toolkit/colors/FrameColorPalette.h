#pragma once
// A square of colours: one component is held at FixedValue, the other two
// run along x (left to right, u = x / width) and y (bottom to top,
// v = 1 - y / height) by the axis table of PaletteColors.h. The image is
// computed when it is needed (a paint, or GetPaletteImage) after a size or
// parameter change, so a hidden palette costs nothing and a run of changes
// builds it once; with UseColorManagement a copy converted to the display
// profile is drawn instead, made at the next paint. A palette is at least 128 x 128 and never wider than tall; its hit
// area reaches a few pixels beyond its edges so that a caret at the edge can
// be grabbed. Change events (1): SetFormat and SetFixedColor with no data,
// SetFixedValue with the palette as data. Main thread only.

#include <cstdint>

#include "toolkit/colors/PaletteColors.h"
#include "toolkit/core/FrameControl.h"

class TImage;

class TFrameColorPalette : public TFrameControl {
public:
  using TFrameControl::TFrameControl;

  TColorFormat Format = cf_RGB;
  TFixedColorParam FixedColor = fcp_Red;
  TImage* PaletteImage = nullptr;  // owned; the palette as last built (see GetPaletteImage)
  TImage* CMImage = nullptr;       // owned; the colour-managed copy, made on demand
  double FixedValue = 0;           // 0..1 of the fixed component's range
  bool UseColorManagement = false;

  // Keeps the fixed component when the new format offers it, else takes
  // the format's fallback (blue, brightness, lightness).
  void SetFormat(TColorFormat F);
  // Ignored unless the format offers P.
  void SetFixedColor(TFixedColorParam P);
  void SetFixedValue(double V);
  void SetUseColorManagement(bool B);
  // Marks the image out of date and asks for a paint; the next
  // GetPaletteImage rebuilds it.
  void UpdatePalette();
  // The palette at the control's current size and parameters, built now if
  // it is out of date; nil while a side is below 1.
  TImage* GetPaletteImage();

  void DoPaint(TDrawSurface* Surface) override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  int32_t HitTest(int32_t X, int32_t Y) override;
  int32_t GetRequiredWidth() override { return 128; }
  int32_t GetRequiredHeight(int32_t W) override { return W > 128 ? W : 128; }

protected:
  void Dispose() override;

private:
  bool PaletteStale = true;
};

// A new W x H image of a palette (BGRA8, opaque); nil when a side is below 1.
TImage* BuildPaletteImage(int32_t W, int32_t H, TColorFormat Format, TFixedColorParam Fixed, double Value);
