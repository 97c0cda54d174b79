/*
 * Builds selection frames and drop shadows by stretching nine-patches and shares the results
 * through one process-wide theme record. A paint goes from DoPaint to UpdateSelectionImage, which
 * tints the mask of the wanted kind and hands out a reference to the last built frame. Shadows
 * take a similar path through UpdateShadow32Ex and GetShadow32Image, but are cached for each size.
 * The image's file name serves as the cache key for frames, so it must describe everything that
 * changes their look.
 */
#include "toolkit/lists/KivSelection.h"

#include <map>
#include <utility>
#include <string>

#include "files/MemoryStream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/formats/BmpLoader.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/vector/NinePatch.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/lists/KivSelectionRes.h"
#include "toolkit/lists/ListTheme.h"

namespace {

// Slots by frame kind: 1 focus ring, 2 selected, 3 selected and focused
// (0 draws nothing); the rest are kept free for further looks.
constexpr int32_t KIV_KIND_SLOTS = 6;

struct TKivSelectionTheme {
  bool Loaded = false;
  T9Patch Frames[KIV_KIND_SLOTS];
  TFColorA Tints[KIV_KIND_SLOTS];
  bool Tinted[KIV_KIND_SLOTS] = {};
  TImage* LastImage = nullptr;  // the last built frame image, named by its key
  T9Patch Shadow;
  bool ShadowLoaded = false;
  std::map<std::string, TImage*> ShadowImages;  // a reference each, by "w,h"

  ~TKivSelectionTheme() { Release(); }
  // Resets the load and tint flags along with the pictures, so the next use decodes the masks
  // again and tints them afresh. Images already handed out stay valid through the references their
  // holders own.
  void Release() {
    for (T9Patch& P : Frames) Free9Patch(P);
    Free9Patch(Shadow);
    FreeImage(LastImage);
    for (auto& [K, I] : ShadowImages) I->Free();
    ShadowImages.clear();
    Loaded = ShadowLoaded = false;
    for (bool& T : Tinted) T = false;
  }
};

TKivSelectionTheme& KivTheme() {
  static TKivSelectionTheme T;
  return T;
}

template <size_t N>
std::string KivResBytes(const uint8_t (&Data)[N]) {
  return std::string(reinterpret_cast<const char*>(Data), N);
}

// The BMP as a mask: black with alpha 765 - (r + g + b), low 8 bits, times
// Scale / 256.
TDirectBitmap* LoadMask(const std::string& Bytes, int32_t Scale) {
  auto* S = new TStringStream(Bytes);
  TDirectBitmap* B = nullptr;
  try {
    B = LoadBitmap(S, false);
  } catch (...) {
    B = nullptr;
  }
  // Reached after a failed decode too, since the exception is swallowed above; the caller then
  // sees a null mask instead of an error.
  S->Free();
  if (!B) return nullptr;
  auto* M = new TDirectBitmap(B->Width, B->Height, PF_BGRA8);
  std::vector<TFColorA> Row(size_t(B->Width));
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    auto* Src = new TDirectBitmap(B->Width, 1, PF_BGRA8);
    // Copies one row at a time into a 32-bit bitmap, because the loaded picture may have another
    // pixel format and Row32 needs four bytes per pixel.
    Src->AssignPixels({0, 0, B->Width, 1}, B, {0, Y});
    const TFColorA* P = Src->Row32(0);
    TFColorA* D = M->Row32(Y);
    for (int32_t X = 0; X < B->Width; ++X) {
      // White (sum 765) gives 0, fully transparent. A sum of 600 gives 165, which a Scale of 200
      // lowers to 165 * 200 / 256 = 128. Sums below 510 wrap round through the mask: 384 gives 381
      // & 255 = 125.
      const int32_t A = (765 - (P[X].R + P[X].G + P[X].B)) & 255;
      D[X] = {0, 0, 0, uint8_t(A * Scale / 256)};
    }
    Src->Free();
  }
  B->Free();
  return M;
}

void InitMaskPatch(T9Patch& Patch, TDirectBitmap* Mask) {
  if (!Mask) return;
  Init9Patch(Patch, Mask, 3, 3, 3, 3);
  // Drops the reference made by LoadMask; the patch goes on using the pixels through what
  // Init9Patch kept.
  Mask->Free();
}

void EnsureMasks() {
  TKivSelectionTheme& T = KivTheme();
  if (T.Loaded) return;
  // Set before the decoding, so a picture that fails is not tried again on every paint, only after
  // a release of the theme.
  T.Loaded = true;
  InitMaskPatch(T.Frames[1], LoadMask(KivResBytes(FOCUSED_GRAY_BMP), 256));
  InitMaskPatch(T.Frames[2], LoadMask(KivResBytes(SELECT_GRAY_BMP), 200));
  InitMaskPatch(T.Frames[3], LoadMask(KivResBytes(SELECT_GRAY_BMP), 256));
}

void EnsureShadow() {
  TKivSelectionTheme& T = KivTheme();
  if (T.ShadowLoaded) return;
  T.ShadowLoaded = true;
  TImage* I = LoadImageFromStrRes(KivResBytes(SHADOW32_PNG), u"shadow32.png");
  if (!I) return;
  // The 30-pixel borders keep the soft corners unstretched; only the middle parts grow with the
  // requested size.
  if (TBitmap* B = I->GetOriginalBitmap()) Init9Patch(T.Shadow, B, 30, 30, 30, 30);
  I->Free();
}

// Replaces the colour of each pixel and leaves its alpha alone. The shape lives in the alpha, so
// the same patch can be tinted again and again without loss.
void TintPatch(T9Patch& P, const TFColorA& C) {
  if (!P.Bitmap) return;
  for (int32_t Y = 0; Y < P.Bitmap->Height; ++Y) {
    TFColorA* Row = P.Bitmap->Row32(Y);
    for (int32_t X = 0; X < P.Bitmap->Width; ++X) Row[X] = {C.B, C.G, C.R, Row[X].A};
  }
}

String KeyText(const std::string& S) { return String(S.begin(), S.end()); }

}  // namespace

// Looks at the focus ring only; the other kinds are checked one by one in UpdateSelectionImage,
// which draws nothing for a missing mask.
bool KivSelectionMasksLoaded() {
  EnsureMasks();
  return KivTheme().Frames[1].Bitmap != nullptr;
}

void ReleaseKivSelectionTheme() { KivTheme().Release(); }

bool UpdateSelectionImage(TImage*& Image, int32_t W, int32_t H, bool Active, bool IsActiveChild, bool Shown,
                          TControlStyles* Styles) {
  EnsureMasks();
  TKivSelectionTheme& T = KivTheme();
  // The focus adds 1 and the selection adds 2, so a focused selected item gets 3, the index of its
  // mask in Frames.
  const int32_t Kind = (IsActiveChild ? 1 : 0) + (Shown ? 2 : 0);
  if (Kind == 0 || !T.Frames[Kind].Bitmap || W < 1 || H < 1 || !Styles) return FreeImage(Image);
  const TFColorA C = Active ? MixFColorsExA(Styles->SelFone, Styles->DkShadow3D, 64) : Styles->Shadow3D;
  // Colour, size and kind together name the image. A change of styles or of Active alters the
  // colour and with it the key, so a stale frame is never taken for a current one.
  const std::string Key =
      std::to_string(C.Value()) + "," + std::to_string(W) + "," + std::to_string(H) + "," + std::to_string(Kind);
  const String KeyName = KeyText(Key);
  // The caller's image already has this look, so nothing is built and false tells it that no
  // change took place.
  if (Image && Image->Params.FileName == KeyName) return false;
  FreeImage(Image);
  // Tinting walks the whole mask, so it is done only when this kind's colour differs from the last
  // one used.
  if (!T.Tinted[Kind] || T.Tints[Kind].Value() != C.Value()) {
    TintPatch(T.Frames[Kind], C);
    T.Tints[Kind] = C;
    T.Tinted[Kind] = true;
  }
  // Only the latest frame is kept. Controls asking for the same look in turn share it; a different
  // key drops the cache's reference and builds a new one.
  if (!T.LastImage || T.LastImage->Params.FileName != KeyName) {
    FreeImage(T.LastImage);
    T.LastImage = Get9PatchImage(W, H, &T.Frames[Kind], 1, 0, KeyName);
  }
  if (T.LastImage) {
    // The caller gets a reference of its own, so replacing LastImage later does not take the
    // picture away from a control that still shows it.
    TRefObject::AddRef(T.LastImage);
    Image = T.LastImage;
  }
  return true;
}

TImage* GetShadow32Image(int32_t W, int32_t H) {
  if (W < 1 || H < 1) return nullptr;
  TKivSelectionTheme& T = KivTheme();
  const std::string Key = std::to_string(W) + "," + std::to_string(H);
  if (auto It = T.ShadowImages.find(Key); It != T.ShadowImages.end()) {
    TRefObject::AddRef(It->second);
    return It->second;
  }
  EnsureShadow();
  if (!T.Shadow.Bitmap) return nullptr;
  TImage* I = Get9PatchImage(W, H, &T.Shadow, 1, 0, KeyText(Key));
  if (!I) return nullptr;
  // One reference stays in the map and the other goes to the caller. Entries remain until the
  // theme is released, so each new size adds an image.
  TRefObject::AddRef(I);
  T.ShadowImages[Key] = I;
  return I;
}

int32_t ShadowImageCacheCount() { return int32_t(KivTheme().ShadowImages.size()); }

bool UpdateShadow32Ex(TShadowImageParams& Shadow, const TRect& R, const TMargins& M) {
  // With the default margins a rectangle from (10, 20) to (110, 80) needs a shadow of 120 x 80,
  // placed at (2, 12).
  const int32_t W = R.Right - R.Left + M.Left + M.Right, H = R.Bottom - R.Top + M.Top + M.Bottom;
  const TPoint O{R.Left - M.Left, R.Top - M.Top};
  bool Changed = O.X != Shadow.Offset.X || O.Y != Shadow.Offset.Y;
  Shadow.Offset = O;
  if (W < 0 && H < 0) return FreeImage(Shadow.Image) || Changed;
  // A moved rectangle of unchanged size keeps its image and reports only the new offset.
  if (!Shadow.Image || Shadow.Image->Width() != W || Shadow.Image->Height() != H) {
    FreeImage(Shadow.Image);
    Shadow.Image = GetShadow32Image(W, H);
    Changed = true;
  }
  return Changed;
}

bool UpdateShadow32(TShadowImageParams& Shadow, const TRect& R) { return UpdateShadow32Ex(Shadow, R, DEFSHMARG); }

void FreeShadowParams(TShadowImageParams& Shadow) {
  FreeImage(Shadow.Image);
  Shadow.Offset = {};
}

// ---- TKivSelection ----------------------------------------------------------------------

void TKivSelection::Dispose() {
  FreeImage(FrameImage);
  TRefObject::Free(std::exchange(FallbackTheme, nullptr));
  TVirtualSelection::Dispose();
}

void TKivSelection::SetActive(bool Value) {
  TVirtualSelection::SetActive(Value);
  // The frame's colour depends on Active, so the control has to be painted again to fetch the
  // matching image.
  Refresh();
}

// Brings FrameImage up to date while painting, so changes of size, state or styles need no more
// than a refresh. Without masks a list theme draws a plain block instead.
void TKivSelection::DoPaint(TDrawSurface* Surface) {
  if (!DoIsDrawing()) {
    Surface->FillRect({0, 0, Width, Height}, CLA_WHITE);
    return;
  }
  TControlStyles* St = GetControlStyles();
  if (!KivSelectionMasksLoaded()) {
    // The fallback theme is made once and kept until Dispose, so later paints reuse it.
    if (!FallbackTheme && St) FallbackTheme = ALLOCLISTTHEME ? ALLOCLISTTHEME(St) : nullptr;
    if (!FallbackTheme) return;
    TListItemFlagSet F = 0;
    if (GetIsActiveChild()) F |= LIF_SELECTED;
    if (Shown) F |= LIF_CHECKED;
    // Passes no flags for the neighbours, so the theme treats the item as standing alone and draws
    // its top edge too.
    FallbackTheme->DrawBkground(Active, true, F, 0, 0, Surface, {1, 2, Width - 1, Height - 2});
    return;
  }
  UpdateSelectionImage(FrameImage, Width, Height, Active, GetIsActiveChild(), Shown, St);
  if (FrameImage) Surface->DrawImage(FrameImage, {0, 0, Width, Height}, 0, 0);
}

TVirtualSelection* AllocKivSelection(TDrawFrame* AFrame, const TPoint& Origin, const TSize& Size) {
  EnsureMasks();
  auto* S = new TKivSelection(AFrame);
  S->SetOriginProp(Origin);
  S->SetSize(Size.cx, Size.cy);
  return S;
}

void InstallKivSelection() {
  // Decodes the masks at installation rather than during the first paint.
  EnsureMasks();
  ALLOCSELECTION = AllocKivSelection;
}
