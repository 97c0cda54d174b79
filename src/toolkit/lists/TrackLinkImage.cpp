/*
 * Loads one embedded picture on demand and keeps the result in statics behind a lock, which also
 * makes threads that arrive during the first load wait for it.
 */
#include "toolkit/lists/TrackLinkImage.h"

#include <cmath>
#include <mutex>
#include <string>

#include "graphics/images/ImageLoaders.h"
#include "graphics/images/ImageResize.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/VectorIcons.h"
#include "toolkit/lists/TrackListThemeRes.h"

TImage* GetLinkImage(const TControlStyles* Styles) {
  static std::mutex Lock;
  static TImage* Kept = nullptr;
  static bool Tried = false;
  std::lock_guard<std::mutex> Guard(Lock);
  if (Tried) return Kept;
  // Set before the load, so a failed decode is remembered too.
  Tried = true;
  TImage* Image = LoadImageFromStrRes(std::string(LINK_PNG), u".png");
  const double Scale = Styles ? Styles->ScaleX : 1.0;
  if (Image && std::fabs(Scale - 1.0) > 0.0001) Image = ScaleImage(Image, float(Scale), true);
  Kept = KeepCachedImage(Image);
  return Kept;
}
