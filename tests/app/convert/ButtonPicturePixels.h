#pragma once
// The decoded pixels of a button picture the program carries (a BMP file),
// straight BGRA, row by row from the top; empty when it does not decode.
#include <string>
#include <string_view>
#include <vector>

#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"

namespace converttest {

struct TButtonPicture {
  int32_t Width = 0, Height = 0;
  std::vector<TFColorA> Px;
  const TFColorA& At(int32_t X, int32_t Y) const { return Px[size_t(Y) * size_t(Width) + size_t(X)]; }
};

inline TButtonPicture DecodeButtonPicture(std::string_view Bytes) {
  TButtonPicture P;
  TRef<TImage> Image = TRef<TImage>::Adopt(LoadImageFromStrRes(std::string(Bytes), u".bmp"));
  if (!Image) return P;
  TRef<TBitmap> B = TRef<TBitmap>::Adopt(ConvertBitmap(Image->GetOriginalBitmap(), PF_BGRA8, nullptr));
  P.Width = Image->Width();
  P.Height = Image->Height();
  P.Px.resize(size_t(P.Width) * size_t(P.Height));
  for (int32_t Y = 0; Y < P.Height; ++Y) B->GetPixels32(P.Px, Y * P.Width, 0, Y, P.Width);
  return P;
}

}  // namespace converttest
