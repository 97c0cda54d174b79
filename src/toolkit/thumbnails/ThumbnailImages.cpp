/*
 * Makes the pictures that stand for files and folders in thumbnail views. Scaling starts from the
 * fitted size: it picks a mip level, and that level's bitmap is copied or resized into a new
 * bitmap that the returned image wraps. A folder picture is layered on one canvas: the scaled
 * back, then up to two padded and slanted pictures from the folder, then the front. The default
 * folder icon is the one piece of state shared between threads, kept behind a lock.
 */
#include "toolkit/thumbnails/ThumbnailImages.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/core/FileTypes.h"
#include "base/List.h"
#include "files/FileMask.h"
#include "files/FolderList.h"
#include "files/FileUtils.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "graphics/ops/BilinearResize.h"
#include "graphics/vector/AffineBilinear.h"
#include "graphics/vector/AffineParams.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/thumbnails/FolderPicturesRes.h"

int32_t Space = 5;

namespace {

int32_t RoundHalfEven(double X) { return int32_t(std::nearbyint(X)); }

// The colour transform from the picture's profile to the default one, nil
// when colour management is off or nothing changes.
TColorTransform* ThumbnailTransform(TImage* Image) {
  if (DisableColorManagement) return nullptr;
  return GetColorTransform(Image->Store->ColorProfile, DefColorProfile());
}

// Uses up the caller's reference to T, so T must not be touched afterwards. A nil T means the
// colours stay as they are.
void ApplyThumbnailTransform(TColorTransform* T, TSysBitmap* B) {
  if (!T) return;
  T->ApplyProfile(B);
  T->Free();
}

// A folder picture decoded from its built-in PNG bytes and recoloured.
template <size_t N>
TImage* LoadFolderPicture(const uint8_t (&Data)[N]) {
  // The length N is passed because PNG data contains zero bytes, and a string built from the
  // pointer alone would end at the first one.
  TImage* Image = LoadImageFromStrRes(std::string(reinterpret_cast<const char*>(Data), N), u".png");
  SwapImageColors(Image);
  return Image;
}

std::mutex DefIconLock;
TImage* DefIcon = nullptr;

}  // namespace

TSize FitImageSize(int32_t W, int32_t H, int32_t BoxW, int32_t BoxH) {
  TSize R;
  // An empty picture has no ratio and would divide by zero below, so it gets the box itself.
  if (W < 1 || H < 1) return {std::max(1, BoxW), std::max(1, BoxH)};
  const double RX = double(BoxW) / W, RY = double(BoxH) / H;
  // The side with the smaller ratio fills the box and the other follows. 400 x 300 in 100 x 100
  // has ratios 0.25 and 0.33, so the width limits and the result is 100 x 75.
  if (RY > RX)
    R = {BoxW, std::min(RoundHalfEven(H * RX), BoxH)};
  else
    R = {std::min(RoundHalfEven(W * RY), BoxW), BoxH};
  // A very flat picture can round to nothing: 1000 x 1 in 100 x 100 gives a height of 0.1, rounded
  // to 0 and raised to 1 here.
  R.cx = std::max(R.cx, 1);
  R.cy = std::max(R.cy, 1);
  return R;
}

TImage* GetResizedImage(TImage* Image, const TSize& Size) {
  if (!Image || !Image->Store) return nullptr;
  TColorTransform* Transform = nullptr;
  try {
    const TSize Fit = FitImageSize(Image->Width(), Image->Height(), Size.cx, Size.cy);
    const int32_t Level = GetMipLevelIndex(Image->Params.Size, Fit.cx, Fit.cy);
    Transform = ThumbnailTransform(Image);
    TPixelFormat* PF = Image->Params.PixelFormat;
    TPixelFormat* Target = PF && PF->HasAlpha ? PF_PREMULBGRA8 : PF_BGR8;
    TBitmap* Bitmap = Image->Store->GetBitmap(Level, PF, nullptr);
    if (!Bitmap) {
      if (Transform) Transform->Free();
      return nullptr;
    }
    TSysBitmap* Result = nullptr;
    // A level that already touches one side of the box and stays within the other is copied
    // without resampling. For a 100 x 100 box, a 100 x 75 level qualifies.
    if ((Bitmap->Width == Size.cx && Bitmap->Height <= Size.cy) ||
        (Bitmap->Height == Size.cy && Bitmap->Width <= Size.cx)) {
      Result = AllocSysBitmap(Bitmap->GetSize(), Target);
      Result->Assign(Bitmap);
    } else {
      // The first request took the level in the picture's own format. The resize works from a
      // system bitmap in the target format, so the level is fetched again unless it is one
      // already.
      if (!(Bitmap->InheritsFrom(TSysBitmap::Class()) && Bitmap->PixelFormat == Target))
        Bitmap = Image->Store->GetBitmap(Level, Target, TSysBitmap::Class());
      Result = AllocSysBitmap(Fit, Target);
      if (!Bitmap || !BilinearResizeAuto(Result, Bitmap)) {
        TRefObject::Free(Result);
        if (Transform) Transform->Free();
        return nullptr;
      }
    }
    // Transform is cleared before the call takes it over, so the catch block cannot free it a
    // second time.
    ApplyThumbnailTransform(std::exchange(Transform, nullptr), Result);
    return ALLOCIMAGEFROMBITMAP(Result, true, Image->Params.FileName);
  } catch (...) {
    if (Transform) Transform->Free();
    return nullptr;
  }
}

TImage* AllocSolidImage(const TSize& Size) {
  auto* B = new TDirectBitmap(Size.cx, Size.cy, PF_BGRA8);
  B->FillRect(Rect(0, 0, Size.cx, Size.cy), TFColorA{128, 128, 128, 255});
  return ALLOCIMAGEFROMBITMAP(B, true, String());
}

TImage* AllocPaddedImage(TImage* Image, const TSize& Box) {
  if (!Image || !Image->Store) return nullptr;
  try {
    const int32_t Level = GetMipLevelIndex(Image->Params.Size, Box.cx, Box.cy);
    TBitmap* Src = Image->Store->GetBitmap(Level, PF_PREMULBGRA8, TSysBitmap::Class());
    if (!Src) return nullptr;
    // The level is not scaled here, only framed: 100 x 80 becomes 104 x 84 with the picture at 1,
    // 1. When it is drawn slanted, bilinear sampling blends its edges into transparent pixels.
    TSysBitmap* B = AllocSysBitmap(Src->Width + 4, Src->Height + 4, PF_PREMULBGRA8);
    B->FillRect(Rect(0, 0, B->Width, B->Height), TFColorA{0, 0, 0, 0});
    B->AssignPixels(Rect(1, 1, Src->Width + 1, Src->Height + 1), Src, {0, 0});
    ApplyThumbnailTransform(ThumbnailTransform(Image), B);
    return ALLOCIMAGEFROMBITMAP(B, true, String());
  } catch (...) {
    return nullptr;
  }
}

bool DrawImageAffine(TSysBitmap* Target, TImage* Image, const TRect& R, const TFlatVector& XAxis,
                     const TFlatVector& YAxis) {
  if (!Target || !Image || !Image->Store) return false;
  const TSize Box{R.Right - R.Left, R.Bottom - R.Top};
  const TSize F = FitImageSize(Image->Width(), Image->Height(), Box.cx, Box.cy);
  const int32_t Level = GetMipLevelIndex(Image->Params.Size, F.cx, F.cy);
  auto* B = static_cast<TSysBitmap*>(Image->Store->GetBitmap(Level, PF_PREMULBGRA8, TSysBitmap::Class()));
  // True only says that the arguments were usable. A level that cannot be had leaves the target
  // untouched and still answers true.
  if (!B || B->Width < 1 || B->Height < 1) return true;
  // The axes are meant for the fitted size, so they are scaled by what the chosen level still
  // lacks. A 400 x 300 picture in a 100 x 100 box fits as 100 x 75; from a 200 x 150 level the
  // scale is 0.5 and the origin lies 12.5 below the top.
  const float Scale = std::min(float(F.cx) / B->Width, float(F.cy) / B->Height);
  const TFlatVector X{XAxis.X * Scale, XAxis.Y * Scale}, Y{YAxis.X * Scale, YAxis.Y * Scale};
  const TFloatPoint Origin{float(R.Left + (Box.cx - F.cx) * 0.5), float(R.Top + (Box.cy - F.cy) * 0.5)};
  TAffineParams P;
  if (SetAffineParams(P, B->Width, B->Height, Origin, X, Y))
    DrawAffineBilinear_BmpToBmp32Premul(P, Target, B, Rect(0, 0, Target->Width, Target->Height), 255);
  return true;
}

namespace {

// Up to three pictures of the folder, largest (fitted into 100 x 100) first.
std::vector<TRef<TImage>> LoadFolderImages(const String& Folder) {
  std::vector<TRef<TImage>> Images;
  try {
    TRef<TList> Entries = MakeRef<TList>();
    ReadFolder(Folder, Entries.Get());
    TRef<TCompoundFileMask> Mask = MakeRef<TCompoundFileMask>();
    Mask->SetMask(u"*.jpg,*.jpeg;*.png,*.bmp,*.gif");
    const String Base = AddPathDelimiter(Folder);
    // Stops after three pictures that really loaded; a file that fails to decode does not use up a
    // place. Later files are not looked at, however large they are.
    for (int32_t I = 0; I < Entries->GetCount() && Images.size() < 3; ++I) {
      auto* Info = static_cast<TFileInfo*>(Entries->GetItems(I));
      if (!Info || Info->Params.IsFolder || !Mask->Check(Info->Params.Name)) continue;
      if (TImage* Image = LoadImageFromFile(Base + Info->Params.Name)) Images.push_back(TRef<TImage>::Adopt(Image));
    }
    Entries->FreeItems();
    // Compares shapes rather than resolutions: any large square counts 100 x 100 = 10000, a 4:3
    // picture 100 x 75 = 7500. The stable sort keeps the folder's order among equals.
    auto Area = [](const TRef<TImage>& I) {
      const TSize S = FitImageSize(I->Width(), I->Height(), 100, 100);
      return int64_t(S.cx) * S.cy;
    };
    std::stable_sort(Images.begin(), Images.end(), [&](const auto& A, const auto& B) { return Area(A) > Area(B); });
  } catch (...) {
    Images.clear();
  }
  return Images;
}

}  // namespace

TImage* GetFolderPreview(const String& Folder, const TSize& Size) {
  TImagePixelBudget Budget(ThumbnailPixelBudget);
  TRef<TImage> Back = TRef<TImage>::Adopt(LoadFolderPicture(CDEFFOLDERBACK_PNG));
  TRef<TImage> Front = TRef<TImage>::Adopt(LoadFolderPicture(CDEFFOLDERFRONT_PNG));
  if (!Back || !Front) return nullptr;
  std::vector<TRef<TImage>> Pictures = LoadFolderImages(Folder);

  const TSize S = FitImageSize(Back->Width(), Back->Height(), Size.cx, Size.cy);
  auto* Canvas = new TDirectBitmap(S.cx, S.cy, PF_PREMULBGRA8);
  TRef<TSysDirectWrapper> Target = TRef<TSysDirectWrapper>::Adopt(new TSysDirectWrapper(Canvas, false));
  if (TRef<TImage> Scaled = TRef<TImage>::Adopt(GetResizedImage(Back.Get(), S)))
    Canvas->AssignPixels(Rect(0, 0, S.cx, S.cy), Scaled->GetOriginalBitmap(), {0, 0});
  if (!Pictures.empty()) {
    // The pictures get a box of 80% of the canvas, cut to whole pixels: 96 x 72 gives 76 x 57.
    const TSize B{int32_t(std::trunc(S.cx * 0.8L)), int32_t(std::trunc(S.cy * 0.8L))};
    const double A = -M_PI / 18, Bt = -M_PI / 9;
    // The angles are 10 and 20 degrees. The row axes come to about (0.98, 0.17) and (0.70, 0.34),
    // so rows slope down to the right. The column axis passed below stays (0, 1), which makes this
    // a shear with upright sides, not a rotation.
    const TFlatVector Axes[2] = {{float(std::cos(A)), float(-std::sin(A))},
                                 {float(0.75 * std::cos(Bt)), float(-std::sin(Bt))}};
    // The second picture is drawn over the first, so the order from LoadFolderImages decides which
    // one lies behind.
    for (size_t I = 0; I < Pictures.size() && I < 2; ++I) {
      TRef<TImage> Padded = TRef<TImage>::Adopt(AllocPaddedImage(Pictures[I].Get(), B));
      if (Padded) DrawImageAffine(Target.Get(), Padded.Get(), Rect(0, 0, B.cx, B.cy), Axes[I], {0, 1});
    }
  }
  const TSize FS = FitImageSize(Front->Width(), Front->Height(), Size.cx, Size.cy);
  if (TRef<TImage> Scaled = TRef<TImage>::Adopt(GetResizedImage(Front.Get(), FS)))
    DrawImageAffine(Target.Get(), Scaled.Get(), Rect(0, 0, Scaled->Width(), Scaled->Height()), {1, 0}, {0, 1});
  // The drawing wrapper is released before the canvas is handed over to the new image.
  Target = nullptr;
  return ALLOCIMAGEFROMBITMAP(Canvas, true, String());
}

bool CanLoadPreviewName(const String& FileName) {
  return CheckExtList(FileName, ImageExtList) >= 0 || CheckExtList(FileName, VideoExtList) >= 0;
}

// Audio names pass here but not in CanLoadPreviewName, so a true answer does not promise that a
// picture can be loaded from the file.
bool CheckPreviewName(const String& FileName) {
  return CanLoadPreviewName(FileName) || CheckExtList(FileName, AudioExtList) >= 0;
}

void InstallThumbnailPictures() {
  std::lock_guard G(DefIconLock);
  // Later calls keep the icon already loaded, so pointers handed out by GetDefIcon stay valid.
  // After a load that gave nil, the next call tries again.
  if (!DefIcon) DefIcon = LoadFolderPicture(CDEFFOLDERICON_PNG);
}

TImage* GetDefIcon() {
  std::lock_guard G(DefIconLock);
  return DefIcon;
}
