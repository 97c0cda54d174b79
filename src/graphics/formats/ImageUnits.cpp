#include "graphics/formats/ImageUnits.h"

#include "files/resources/ResImageHooks.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/color/ICCColorProfile.h"
#include "graphics/formats/BmpLoader.h"
#include "graphics/formats/GfxLoader.h"
#include "graphics/formats/GifLoader.h"
#include "graphics/formats/HeifLoader.h"
#include "graphics/formats/JpegBitmapStore.h"
#include "graphics/formats/PngLoader.h"
#include "graphics/formats/PsdLoader.h"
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
  ResImageHooks.LoadIcoBitmap = [](TStream* S) { return LoadIcoBitmap(S); };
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
  RegisterImageLoader(&LoadJpegStore, {u".jpg", u".jpeg", u".jpe", u".jfif"});
  RegisterImageLoader(&LoadPngStore, {u".png"});
  RegisterColorProfileLoader(&LoadPngColorProfile, {u".png"});
  RegisterImageLoader(&LoadBmpStore, {u".bmp", u".dib"});
  // Audio previews and video previews take their slots here when they are
  // built; the FFmpeg stills go in front of the GIF loader, after these.
  RegisterImageLoader(&LoadHeifStore, {u".heic", u".heif", u".avif"});
  // Before FFmpeg's, which reads no run-length PSD and takes what this
  // one leaves.
  RegisterImageLoader(&LoadPsdStore, {u".psd"});
  RegisterImageLoader(&LoadGifStore, {u".gif"});
  RegisterImageLoader(&LoadGifFirstFrameStore, {u".gif_first_frame"});
  RegisterImageLoader(&LoadGifAtlasStore, {u".gif|framesatlas"});

  InstallResImageHooks();
}
