#include "toolkit/colors/ColorDlgUtils.h"

#include <string>

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameControl.h"

double ColorCtlScale(TFrameControl* Control) {
  TControlStyles* S = Control ? Control->GetControlStyles() : nullptr;
  return S && S->ScaleX > 0 ? S->ScaleX : 1.0;
}

int32_t ColorCtlTrunc(TFrameControl* Control, double V) { return int32_t(V * ColorCtlScale(Control)); }

TImage* LoadScaledColorPicture(double Scale, std::string_view P100, std::string_view P125, std::string_view P150,
                               std::string_view P200) {
  const std::string_view Data = Scale < 1.25 ? P100 : Scale < 1.5 ? P125 : Scale < 2.0 ? P150 : P200;
  return LoadImageFromStrRes(std::string(Data), u".png");
}

TImage* MakeCheckerImage(TControlStyles* Styles, int32_t W, int32_t H, int32_t Cell) {
  if (W <= 0 || H <= 0 || Cell <= 0 || !ALLOCIMAGEFROMBITMAP) return nullptr;
  const TFColorA Dark = Styles ? Styles->DefFone : CLA_GRAY;
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  for (int32_t Y = 0; Y < H; ++Y) {
    TFColorA* Row = B->Row32(Y);
    const bool EvenRow = (Y / Cell) % 2 == 0;
    for (int32_t X = 0; X < W; ++X) Row[X] = ((X / Cell) % 2 == 0) == EvenRow ? CLA_WHITE : Dark;
  }
  return ALLOCIMAGEFROMBITMAP(B, true, u"");
}
