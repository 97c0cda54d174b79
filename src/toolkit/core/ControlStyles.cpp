/*
 * Adds a device scale to the common tones and forwards style, state and icon requests to the
 * store, asking for states at ScaleX. It also makes and owns the focus brush image.
 */
#include "toolkit/core/ControlStyles.h"

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/FrameDevice.h"
#include "toolkit/core/StylesStore.h"

// A device at 144 pixels per inch gives 1.5; without a device both scales are 1.
TControlStyles::TControlStyles(TStylesStore* AStore, TFrameDevice* Device)
    : TControlStyles(AStore, Device ? Device->ScaleX * (1.0 / 96) : 1.0, Device ? Device->ScaleY * (1.0 / 96) : 1.0) {}

TControlStyles::TControlStyles(TStylesStore* AStore, double AScaleX, double AScaleY)
    : TColorStyles(AStore, 0), ScaleX(AScaleX), ScaleY(AScaleY) {
  // The base constructor has already filled the fields at scale 0; this second run replaces them
  // with those for the real scale.
  Update(float(ScaleX));
}

TStyleItem* TControlStyles::GetItem(const String& Name) { return Store->GetStyle(Name); }

TStyleState* TControlStyles::GetState(const String& Style, const String& State) {
  return Store->GetState(Style, State, float(ScaleX));
}

TImage* TControlStyles::LoadIcon(const String& Name, int32_t Width, int32_t Height, const TFColorA& Color,
                                 int32_t Angle) {
  return Store->LoadIcon(Name, Width, Height, Color, Angle);
}

bool TControlStyles::GetDark() const { return Store->Dark; }

TImage* TControlStyles::FocusBrush() {
  // Made once and kept until Dispose, so the brush keeps the colour the store gave at the first
  // call.
  if (!FocusImage) {
    auto* B = new TDirectBitmap(32, 32, PF_BGRA8);
    const TFColorA C = Store->GetRangeColor(1.0f);
    for (int32_t Y = 0; Y < 32; ++Y)
      for (int32_t X = 0; X < 32; ++X)
        if ((X + Y) % 2 == 0) B->Row32(Y)[X] = C;
    FocusImage = ALLOCIMAGEFROMBITMAP(B, true, u"focus brush");
  }
  return FocusImage;
}

void TControlStyles::Dispose() {
  FreeImage(FocusImage);
  TColorStyles::Dispose();
}
