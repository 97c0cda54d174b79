#include "graphics/formats/ImageUnits.h"

#include "files/resources/ResImageHooks.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/color/ICCColorProfile.h"
#include "graphics/formats/BmpLoader.h"
#include "graphics/formats/GfxLoader.h"
#include "graphics/images/FastDIB.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"

namespace {
bool Installed = false;

TImage* ResLoadImage(TStream* Stream, const String& Extension) { return LoadImage(Stream, Extension); }

TImage* ResAllocImageFromBitmap(TDirectBitmap* Bitmap, bool TakeOver, int32_t) {
  return ALLOCIMAGEFROMBITMAP(Bitmap, TakeOver, String());
}

void InstallResImageHooks() {
  ResImageHooks.LoadImage = &ResLoadImage;
  ResImageHooks.LoadIcoBitmap = &LoadIcoBitmap;
  ResImageHooks.AllocImageFromBitmap = &ResAllocImageFromBitmap;
}
}  // namespace

void InstallImageUnits() {
  if (Installed) return;
  Installed = true;
  InitColorProfiles();
  InstallICCColorManagement();
  InstallDibAllocLink();

  RegisterImageLoader(&LoadGfxStore, {u".qzgfx", u".bmp", u".dib", u".png", u".gif|framesatlas"});
  // JPEG and PNG take their slots here when they are built.
  RegisterImageLoader(&LoadBmpStore, {u".bmp", u".dib"});
  // Then audio previews, video previews, media stills and the three GIF entries.

  InstallResImageHooks();
}
