#pragma once
// A colour gradient: ChangedColor runs along the control (left to right,
// or bottom to top for a vertical line) while the other two components of
// the format hold FixedColor1 and FixedColor2, paired as a palette pairs
// its axes (PaletteColors.h: the varying component takes the palette's
// fixed place). A horizontal line computes one row and copies it; a
// vertical one one colour per row. The image is built when it is needed (a
// paint, or GetLineImage) after a change, never for a hidden line. Every
// setter sends a change event (1) with no data. Main thread only.

#include <cstdint>

#include "toolkit/colors/PaletteColors.h"
#include "toolkit/core/ControlSides.h"
#include "toolkit/core/FrameControl.h"

class TImage;

// The thickness of a colour line in design pixels.
inline constexpr TSize CMINCOLORLINESIZE{20, 20};

class TFrameColorLineEx : public TFrameControl {
public:
  using TFrameControl::TFrameControl;

  TOrientation Orientation = orHorizontal;
  TImage* LineImage = nullptr;  // owned; the line as last built (see GetLineImage)
  TImage* CMImage = nullptr;    // owned; the colour-managed copy, made on demand
  TColorFormat Format = cf_RGB;
  TFixedColorParam ChangedColor = fcp_Red;
  double FixedColor1 = 0, FixedColor2 = 0;
  bool UseColorManagement = false;

  // Keeps the varying component when offered, else red (cf_RGB) or hue.
  void SetFormat(TColorFormat F);
  // Ignored unless the format offers P.
  void SetChangedColor(TFixedColorParam P);
  void SetFixedColor1(double V);
  void SetFixedColor2(double V);
  void SetOrientation(TOrientation O);
  void SetUseColorManagement(bool B);
  // Marks the image out of date and asks for a paint.
  virtual void UpdateImage();
  // The line at the control's current size and values, built now if it is
  // out of date; nil while a side is below 1.
  TImage* GetLineImage();

  // The three component values at a control point (RGB bytes, or hue in
  // degrees with 1 or more read as 0, and two values 0..1).
  TColorComponents GetValues(int32_t X, int32_t Y);
  // The colour at a point; true only for cf_RGB.
  bool GetRGB(int32_t X, int32_t Y, TFColor& C);
  // Hue, saturation and lightness at a point; true only for cf_HSL (the
  // values themselves), else RGB2HSL of the colour.
  bool GetHSL(int32_t X, int32_t Y, double& H, double& S, double& L);

  void DoPaint(TDrawSurface* Surface) override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;

protected:
  void Dispose() override;

private:
  bool LineStale = true;
};
