/*
 * Gives the colour pickers their scale-dependent lengths and pictures and converts images to the
 * display's colour profile. Lengths and pictures both go by a scale factor, which
 * ColorControlScale reads from the control's styles.
 */
#include "toolkit/colors/ColorPickerUtils.h"

#include <cmath>
#include <string>

#include "graphics/color/ColorProfile.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameControl.h"

double ColorControlScale(TFrameControl* Control) {
  TControlStyles* S = Control ? Control->GetControlStyles() : nullptr;
  return S ? S->ScaleX : 1.0;
}

// Truncation example: 10 at scale 1.25 is 12.5 and gives 12.
int32_t ColorScaleTrunc(TFrameControl* Control, double V) { return int32_t(std::trunc(V * ColorControlScale(Control))); }

int32_t ColorPictureIndex(double Scale) {
  // Each bound belongs to the larger set, so a scale of exactly 1.25 already picks index 1.
  if (Scale < 1.25) return 0;
  if (Scale < 1.5) return 1;
  if (Scale < 2.0) return 2;
  return 3;
}

TImage* LoadColorPicture(double Scale, std::string_view P100, std::string_view P125, std::string_view P150,
                         std::string_view P200) {
  const std::string_view Sets[4] = {P100, P125, P150, P200};
  const std::string_view Data = Sets[ColorPictureIndex(Scale)];
  return LoadImageFromStrRes(std::string(Data), u".png");
}

TImage* AllocColorManagedImage(TImage* Image) {
  if (!Image) return nullptr;
  TColorTransform* T = GetColorTransform(SRGB, DefColorProfile());
  if (!T) {
    // The added reference lets the caller release the result in the same way whether or not a
    // conversion took place.
    Image->_AddRef();
    return Image;
  }
  // Works on a copy, so the source image stays unchanged. The copy has no alpha channel, so
  // transparency is not carried over.
  TSysBitmap* B = AllocDirectSysBitmap(Image->Width(), Image->Height(), PF_BGR8);
  B->Assign(GetDirectBitmap(Image));
  T->ApplyProfile(B);
  T->Free();
  return ALLOCIMAGEFROMBITMAP(B, true, String());
}
