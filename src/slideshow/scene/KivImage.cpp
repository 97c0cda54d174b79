/*
 * Fetches a slide picture by name, works out its crop, border and cell geometry, and draws it with
 * its shadow. Changing the name, the mask type or the animation switch only parks the loaded
 * picture; NeedBitmap later asks the host's accessor for the new one and has
 * UpdateParticleCropSize derive the sizes. Placement runs NeedBitmap before NeedShadow, because
 * the shadow is made from the picture and its size. InternalDraw fetches nothing itself and uses
 * what placement or preloading left behind. At the end, two replaceable function pointers search
 * an object tree for the main image.
 */
#include "slideshow/scene/KivImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "files/FileUtils.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ShowPixelBudget.h"
#include "graphics/images/SysImage.h"
#include "gpu/textures/ColorGradeTables.h"
#include "ini/IniFile.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/ShadowGenerator.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"
#include "slideshow/scene/SpriteFrames.h"

namespace {

// Grids of fewer than one cell count as one, so that a bad key cannot divide
// by zero.
int32_t GridColumns(const TImageAnimationParams& P) { return std::max(1, P.Columns); }
int32_t GridRows(const TImageAnimationParams& P) { return std::max(1, P.Rows); }

// Halves go to the even side in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundSide(double V) { return int32_t(std::nearbyint(V)); }

}  // namespace

// ---- Setters ----------------------------------------------------------------------------

void TKivImage::SetAntialiasedBorder(bool Value) {
  if (AntialiasedBorder == Value) return;
  AntialiasedBorder = Value;
  Changed = true;
}

void TKivImage::SetFiltering(TFilteringMode Value) {
  if (Filtering == Value) return;
  Filtering = Value;
  Changed = true;
}

void TKivImage::SetMipLodBias(float Value) {
  if (MipLodBias == Value) return;
  MipLodBias = Value;
  Changed = true;
}

// Parks the picture instead of freeing it, so it outlives the change until NeedBitmap has fetched
// its successor. A second drop before that fetch returns at once, and the parked picture stays.
void TKivImage::DropImage() {
  if (!FImage) return;
  TRefObject::Free(FPreviousImage);
  FPreviousImage = std::exchange(FImage, nullptr);
}

void TKivImage::SetImageName(const String& Value) {
  if (ImageName == Value) return;
  ImageName = Value;
  Changed = true;
  // NeedBitmap returns early while a picture is loaded, so without this drop the new name would
  // not be fetched.
  DropImage();
}

void TKivImage::SetMaskType(int32_t Value) {
  if (MaskType == Value) return;
  MaskType = Value;
  Changed = true;
  DropImage();
}

void TKivImage::SetBorderParams(const TBorderParams& Params) {
  if (IsEqualBorderParams(Params, ReadBorderParams)) return;
  ReadBorderParams = Params;
  Changed = true;
  // Crop and border alter the object's size but not the picture, so the geometry is recomputed
  // without a fetch.
  UpdateParticleCropSize();
}

// The animation stays enabled for a one-frame atlas; only the grid collapses. A stored layout of 4
// columns, 3 rows and 12 frames becomes a single cell with at most the first delay. Code that cuts
// cells must take its grid from here, not from AnimParams.
TImageAnimationParams TKivImage::CellLayout() const {
  if (!FOneFrameAtlas) return AnimParams;
  TImageAnimationParams P = AnimParams;
  P.Columns = P.Rows = P.Count = 1;
  if (P.Delays.size() > 1) P.Delays.resize(1);
  return P;
}

void TKivImage::SetAnimParams(const TImageAnimationParams& Params) {
  if (IsEqualAnimParams(Params, AnimParams)) return;
  // Only the switch itself drops the picture, because it can change the name NeedBitmap asks for
  // (a GIF gains the atlas suffix). A different grid or timing reuses the loaded picture and just
  // recomputes the cell size below.
  if (Params.Enabled != AnimParams.Enabled) DropImage();
  AnimParams = Params;
  Changed = true;
  UpdateParticleCropSize();
}

// ---- Keys -------------------------------------------------------------------------------

void TKivImage::ReadParams(TKivObjectProps* AProps, bool AReload) {
  if (!AProps) return;
  auto Key = [&](const char16_t* K) -> const TIniItem* { return AProps->FindIdent(K); };
  SetAntialiasedBorder(TIniItem::ToBool(Key(u"Antialiased"), true));
  Filtering = TFilteringMode(TIniItem::Select(Key(u"Filtering"), {u"Nearest", u"Bilinear", u"Default"}, true, fm_Default));
  SetImageName(TIniItem::GetValue(Key(u"ImageName")));
  SetMipLodBias(float(TIniItem::ToFloat(Key(u"MipLodBias"), 0)));
  EffectBufferIndex = uint8_t(TIniItem::ToInt(Key(u"ReplaceWithEffectBuffer"), 0));

  TBorderParams B = DEF_BORDERPARAMS;
  B.EnableBorder = TIniItem::ToBool(Key(u"EnableBorder"), false);
  B.EnableCrop = TIniItem::ToBool(Key(u"EnableCrop"), false);
  B.EnableAspect = TIniItem::ToBool(Key(u"EnableAspect"), false);
  B.BorderWidth = float(TIniItem::ToFloat(Key(u"BorderWidth"), 1.5));
  B.BorderColor = ReadRGBA(Key(u"BorderColor"), CLA_WHITE);
  B.CropRect = ReadFloatRect(Key(u"CropRect"), TFloatRect{});
  B.Aspect = float(TIniItem::ToFloat(Key(u"Aspect"), 0));
  // Zoom and offset get the same fixed values that UpdateParticleCropSize writes into
  // ReadBorderParams, so reading unchanged keys again brings no difference in these two fields.
  B.Zoom = 100;
  B.Offset = {0, 0};
  // The key's colour stays in B for comparison, while the drawing colour is kept apart. It is
  // converted to the output profile only for an enabled border with colour management on, and the
  // alpha is carried over unconverted.
  BorderDrawColor = B.BorderColor;
  if (B.EnableBorder && !DisableColorManagement) {
    TKivSlideHost* Host = GetHost();
    const TFColor C = TColorProfile::SRGB2ProfileColor(Host ? Host->GetColorProfile() : nullptr,
                                                       {B.BorderColor.B, B.BorderColor.G, B.BorderColor.R});
    BorderDrawColor = {C.B, C.G, C.R, B.BorderColor.A};
  }
  SetBorderParams(B);
  BorderParams = ReadBorderParams;

  SetAnimParams(ReadAnimationParams(AProps));
  ImageIndex = TIniItem::ToInt(Key(u"ImageIndex"), NOIMAGEINDEX);
  SetMaskType(TIniItem::ToInt(Key(u"RestoreAlpha"), 0));
  // Reached with a picture only if none of the setters above dropped it; otherwise NeedBitmap
  // reports the framing size after the next fetch.
  if (FImage) AProps->SetFramingSize({float(FImage->Width()), float(FImage->Height())});
  TKivObject::ReadParams(AProps, AReload);
}

// ---- The picture ------------------------------------------------------------------------

TSize TKivImage::GetOrigSize() {
  // An effect buffer reports the slide's size, whatever picture is loaded, and a zero size when
  // there is no slide.
  if (EffectBufferIndex != 0) {
    TKivSlide* S = GetSlide();
    return S ? TSize{RoundSide(S->Size.cx), RoundSide(S->Size.cy)} : TSize{};
  }
  return FImage ? TSize{FImage->Width(), FImage->Height()} : TSize{};
}

void TKivImage::NeedBitmap() {
  // A failed fetch leaves FImage null, so the next call asks the accessor again.
  if (FImage) return;
  TKivSlideHost* Host = GetHost();
  TFileAccessor* Accessor = Host ? Host->GetAccessor() : nullptr;
  if (!Accessor) return;
  String Name;
  if (EffectBufferIndex != 0) {
    // Overwrites the name read from the keys with the project size. For index 2, a visible size of
    // 800 x 600 and a project of 1920 x 1080, the name requested is "EffectResource:2, 800, 600,
    // 1920, 1080".
    ImageName = IntToStr(Host->ProjectScreenSize.cx) + u", " + IntToStr(Host->ProjectScreenSize.cy);
    const TSize V = Host->GetSlideVisibleSize();
    Name = u"EffectResource:" + IntToStr(EffectBufferIndex) + u", " + IntToStr(V.cx) + u", " + IntToStr(V.cy) +
           u", " + ImageName;
  } else {
    // The prefix and the suffix can combine: an animated "a.gif" loaded as a mask is requested as
    // "Mask: a.gif|framesatlas".
    Name = MaskType == 1 ? u"Mask: " + ImageName : ImageName;
    // The loader delivers every frame of a GIF as one atlas of cells; the
    // extension in any case, as the project side takes it.
    if (IsAnimated() && CheckFileExt(Name, u".gif")) Name += u"|framesatlas";
  }
  FImage = Accessor->GetImage(Name);
  FLoadedName = Name;
  // An atlas that holds one frame (a tiled GIF, composed whole) is not cut
  // by the layout the project stored for the file.
  const TTilesTag* Tag = FImage && Name.ends_with(u"|framesatlas") ? FindTilesTag(FImage) : nullptr;
  // Set anew on each fetch, and before UpdateParticleCropSize below, which reads it through
  // CellLayout to size the cells.
  FOneFrameAtlas = Tag && Tag->FrameCount == 1 && Tag->Columns == 1 && Tag->Rows == 1;
  if (Props && FImage) Props->SetFramingSize({float(FImage->Width()), float(FImage->Height())});
  // The parked picture goes only after the new fetch, so anything the two share stays alive
  // meanwhile. It is freed even when the fetch failed.
  TRefObject::Free(std::exchange(FPreviousImage, nullptr));
  TRefObject::Free(std::exchange(FProfileLookup, nullptr));
  if (FImage) {
    LoadedImageSize = {FImage->Width(), FImage->Height()};
    // This full size is provisional: UpdateParticleCropSize replaces it by the cell or the
    // bordered crop. For an effect buffer that method starts from Size, so the order matters.
    SetSize({float(FImage->Width()), float(FImage->Height())});
    if (EffectBufferIndex == 0 && !DisableColorManagement) MakeProfileLookup();
  }
  UpdateParticleCropSize();
  // Makes NeedShadow renew the shadow even if its parameters compare equal, since they do not tell
  // one picture from another.
  BitmapReloaded = true;
}

// Runs an identity colour volume through the transform, so each entry ends up holding the
// converted value of the colour it stands for. Needs a loaded picture and an empty FProfileLookup,
// which NeedBitmap ensures by freeing the old table first; the assignment here would otherwise
// lose it. Without a transform there is no table.
void TKivImage::MakeProfileLookup() {
  if (!FImage->Store) return;
  TKivSlideHost* Host = GetHost();
  TColorTransform* T = GetColorTransform(FImage->Store->ColorProfile, Host ? Host->GetColorProfile() : nullptr);
  if (!T) return;
  if (TSysBitmap* B = AllocSysBitmap(EDGE, EDGE * EDGE, PF_BGR8)) {
    GetIdentityVol24(B);
    T->ApplyProfile(B);
    FProfileLookup = B;
  }
  TRefObject::Free(T);
}

void TKivImage::UpdateParticleCropSize() {
  if (!FImage) return;
  const int32_t W = FImage->Width(), H = FImage->Height();
  if (IsAnimated()) {
    // The size is that of one cell: an atlas of 400 x 300 with 4 columns and 3 rows gives 100 x
    // 100. Border and crop do not apply to animations, and CropRect spans the whole atlas.
    SetSize({float(double(W) / GridColumns(CellLayout())), float(double(H) / GridRows(CellLayout()))});
    CropSizeWithBorder = Size;
    BorderOffset = {0, 0};
    CropRect = {0, 0, float(W), float(H)};
    return;
  }
  ReadBorderParams.Zoom = 100;
  ReadBorderParams.Offset = {0, 0};
  // An effect buffer is cropped against the object's current size, other pictures against their
  // pixel size.
  const TSize S = EffectBufferIndex != 0 ? TSize{RoundSide(Size.cx), RoundSide(Size.cy)} : TSize{W, H};
  float BorderWidth = 0;
  CropRect = GetFoolproofRect(ReadBorderParams, S, 1.0f, BorderWidth);
  // The border lies outside the crop on both sides: a crop of 200 x 100 with a border of 3 makes
  // the object 206 x 106.
  CropSizeWithBorder = {CropRect.GetW() + 2 * BorderWidth, CropRect.GetH() + 2 * BorderWidth};
  SetSize(CropSizeWithBorder);
  BorderOffset = {BorderWidth, BorderWidth};
  ShadowCropRect = CropRect;
}

int32_t TKivImage::GetCurPartNumber() {
  return GetSpriteFrame(CellLayout(), Props ? Props->Time : 0, FImage ? TSize{FImage->Width(), FImage->Height()} : TSize{});
}

void TKivImage::NeedShadow() {
  // Written as negated comparisons so that a NaN size is rejected along with zero and negative
  // ones.
  if (!ShadowEnabled || !FImage || !(Size.cx > 0) || !(Size.cy > 0)) return;
  TShadowParams& P = ShadowParams;
  P.SetAlpha1(255);
  P.SetAlpha2(255);
  P.SetDir(d_Center);
  P.SetMipIndex(MipIndex);
  P.Animated = IsAnimated();
  P.SetMulti(ShadowMulti());
  // Keeps the shifts below within the width of a 32-bit integer.
  const int32_t Mip = std::clamp(MipIndex, 0, 30);
  // Only a still object of exactly this class has its crop and border reflected in the shadow;
  // derived classes and animations use one whole cell. At mip level 2, an 800 x 600 atlas of 4 by
  // 3 cells gives 200 / 4 by 150 / 3, that is 50 x 50.
  if (P.Animated || typeid(*this) != typeid(TKivImage)) {
    P.SetCropRect({0, 0, float((FImage->Width() >> Mip) / GridColumns(CellLayout())),
                   float((FImage->Height() >> Mip) / GridRows(CellLayout()))});
    P.SetBorderOffs({0, 0});
    P.SetBorderAlpha(255);
  } else {
    // Crop and border are scaled to the mip level: at level 2 the factor is 0.25, so a crop 400
    // wide becomes 100.
    const float F = float(std::ldexp(1.0, -Mip));
    P.SetCropRect({ShadowCropRect.Left * F, ShadowCropRect.Top * F, ShadowCropRect.Right * F,
                   ShadowCropRect.Bottom * F});
    P.SetBorderOffs({BorderOffset.X * F, BorderOffset.Y * F});
    P.SetBorderAlpha(ReadBorderParams.BorderColor.A);
  }
  if (FShadow && !BitmapReloaded && FShadow->IsEqualParams(P)) {
    // The kept shadow still takes over the current Is3D flag, as it is not rebuilt here.
    FShadow->Params.Is3D = P.Is3D;
  } else {
    TKivSlideHost* Host = GetHost();
    TShadow* S = GetShadowImg(FImage, FLoadedName, P, Host ? Host->GetAccessor() : nullptr, ShadowScale());
    TRefObject::Free(std::exchange(FShadow, S));
  }
  // Cleared only past the early return at the top, so a picture fetched while the shadow was
  // disabled still forces a renewal once it is enabled.
  BitmapReloaded = false;
}

float TKivImage::ShadowScale() {
  const int32_t Mip = std::clamp(MipIndex, 0, 30);
  // The geometric mean of the sides at the mip level, in units of 400 pixels. An 800 x 800 object
  // at level 1 covers 400 x 400 there and gives 1.
  return float(std::sqrt(std::ldexp(1.0, -2 * Mip) * Size.cx * Size.cy) / 400);
}

float TKivImage::ShadowDistScale() { return float(std::sqrt(double(Size.cx) * Size.cy)); }

// Takes over the caller's reference to Image. Unlike NeedBitmap it leaves the size, the crop and
// the profile table as they were.
void TKivImage::SetLoadedImage(TImage* Image, const String& Name) {
  TRefObject::Free(std::exchange(FPreviousImage, nullptr));
  TRefObject::Free(std::exchange(FImage, Image));
  FLoadedName = Name;
  if (FImage) LoadedImageSize = {FImage->Width(), FImage->Height()};
  BitmapReloaded = true;
}

// ---- Placement ----------------------------------------------------------------------------

void TKivImage::UpdateEffectBufferSize() {
  if (EffectBufferIndex == 0) return;
  // The size has to be set first, as the crop of an effect buffer is computed from it.
  if (TKivSlide* S = GetSlide()) SetSize(S->Size);
  UpdateParticleCropSize();
}

void TKivImage::UpdateMipIndex() {
  // With nothing visible the last level is kept.
  if (!(VisiblePixelSize.cx > 0) || !(VisiblePixelSize.cy > 0)) return;
  if (IsAnimated()) {
    // InternalDraw cuts cells in pixels of the full atlas, so animations stay at level 0. They
    // also skip the budget below.
    MipIndex = 0;
    return;
  }
  TKivSlideHost* Host = GetHost();
  const double Coeff = Host ? Host->LoadImageScaleCoeff : DEFLOADIMAGESCALECOEFF;
  const double W = std::max(1.0, std::nearbyint(VisiblePixelSize.cx * Coeff));
  const double H = std::max(1.0, std::nearbyint(VisiblePixelSize.cy * Coeff));
  // The range is tested while the values are still doubles, because converting one that does not
  // fit an int32_t is undefined.
  MipIndex = W < INT_MAX && H < INT_MAX
                 ? GetMipLevelIndex({RoundSide(CropRect.GetW()), RoundSide(CropRect.GetH())}, int32_t(W), int32_t(H))
                 : 0;
  // The level's bitmap is the whole picture at that level (the crop is cut
  // from it): past what the show's other pictures and texts leave, a
  // smaller level is drawn.
  if (!ChargesMipLevel()) return;
  if (TShowPixelBudget* Budget = PixelBudget()) {
    // The budget is given the whole picture's dimensions, not the crop's; the crop only stands in
    // while no picture is loaded.
    const int64_t Pw = FImage ? FImage->Width() : RoundSide(CropRect.GetW());
    const int64_t Ph = FImage ? FImage->Height() : RoundSide(CropRect.GetH());
    MipIndex = Budget->FitLevel(this, Pw, Ph, MipIndex);
  }
}

TShowPixelBudget* TKivImage::PixelBudget() {
  // The pointer is cached with its own reference, which Dispose gives back. While there is no
  // host, each call tries again.
  if (!FPixelBudget) {
    TKivSlideHost* Host = GetHost();
    FPixelBudget = Host ? Host->GetPixelBudget() : nullptr;
    TRefObject::AddRef(FPixelBudget);
  }
  return FPixelBudget;
}

void TKivImage::UpdateCoord(bool Recursive) {
  // The picture comes first: NeedShadow does nothing without one and relies on the size it sets.
  NeedBitmap();
  NeedShadow();
  TKivObject::UpdateCoord(Recursive);
}

// ---- Drawing ------------------------------------------------------------------------------

TBitmapExtParams TKivImage::GetImageParams(T3DDrawer* Drawer) {
  TBitmapExtParams P = DEFBITMAPEXTPARAMS;
  const bool Animated = IsAnimated();
  P.Antialiased = AntialiasedBorder && !Animated;
  // Pictures with straight alpha are premultiplied when they are uploaded.
  const TPixelFormat* PF = FImage ? FImage->Params.PixelFormat : nullptr;
  P.Premultiplied = PF && PF->HasAlpha && !PF->Premultiplied;
  P.Opacity = GetObjectOpacity();
  P.Filtering = Filtering;
  P.ApplyColor = true;
  P.Color = CL_WHITE;
  P.MipIndex = MipIndex;
  P.MipLODBias = MipLodBias;
  P.Atlas = Animated;
  P.AtlasColumns = Animated ? GridColumns(CellLayout()) : 1;
  P.AtlasRows = Animated ? GridRows(CellLayout()) : 1;
  if (ReadBorderParams.EnableBorder && !Animated) P.BorderColor = BorderDrawColor;
  P.ColorGrade = IsColorisationInheritable() ? DEFCOLORGRADEPARAMS : GetColorGrade(Drawer);
  P.MaskType = MaskType;
  // The crop is part of the texture a picture is drawn from: a preload
  // makes the texture the draw takes.
  if (!Animated) P.SourceRect = CropRect;
  return P;
}

void TKivImage::InternalDraw(T3DDrawer* Drawer) {
  if (!Drawer || !FImage || GetOpacity() == 0) return;
  const bool Animated = IsAnimated();
  double Sx = 1, Sy = 1;
  if (!Animated) {
    // Guards the divisions below. The scale maps crop pixels to the object's current size: a
    // bordered crop 200 wide shown at a width of 100 gives Sx = 0.5.
    if (!IsReversible(CropSizeWithBorder.cx) || !IsReversible(CropSizeWithBorder.cy)) return;
    Sx = Size.cx / double(CropSizeWithBorder.cx);
    Sy = Size.cy / double(CropSizeWithBorder.cy);
    if (!IsReversible(Sx) || !IsReversible(Sy)) return;
  }
  const T3DVector AxisX{float(Basis.XAxis.X * Sx), float(Basis.XAxis.Y * Sx), float(Basis.XAxis.Z * Sx)};
  const T3DVector AxisY{float(Basis.YAxis.X * Sy), float(Basis.YAxis.Y * Sy), float(Basis.YAxis.Z * Sy)};
  // Drawn before the picture so that it lies behind it, and with the unscaled axes because its
  // offset is in object units.
  if (ShadowEnabled && FShadow) {
    FShadow->DistScale = ShadowDistScale();
    FShadow->DrawShadow(Drawer, ShadowDrawColor, Basis.Origin, {-CornerOffset.X, -CornerOffset.Y}, Basis.XAxis,
                        Basis.YAxis, float(ShadowAngle), ShadowDistance, GetOpacity() * ShadowOpacity / 100);
  }
  TBitmapExtParams Params = GetImageParams(Drawer);
  TFloatPoint Point;
  if (Animated) {
    const int32_t Part = GetCurPartNumber();
    LastPartNumber = Part;
    const int32_t Columns = GridColumns(CellLayout()), Rows = GridRows(CellLayout());
    // Cells are numbered row by row: part 5 in a grid of 4 columns is row 1, column 1.
    const int32_t Row = Part / Columns, Column = Part % Columns;
    TFloatRect R = CalcRect(FImage->Width(), FImage->Height(), Columns, Rows, Column, Row);
    // The atlas surrounds each cell with a one-pixel frame.
    const float DX = float(2 * Column + 1), DY = float(2 * Row + 1);
    // Each earlier cell adds two frame pixels and the cell itself one, so column 0 moves by 1 and
    // column 1 by 3.
    R = {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
    Params.SourceRect = R;
    Point = {R.Left - CornerOffset.X, R.Top - CornerOffset.Y};
  } else {
    Params.SourceRect = CropRect;
    if (ReadBorderParams.EnableBorder)
      Drawer->DrawBorderBoxes(Basis, {-CornerOffset.X, -CornerOffset.Y}, BorderOffset, Size, BorderDrawColor,
                              GetOpacity(), AntialiasedBorder);
    // Corner and border offsets are in object units while Point is in picture pixels, hence the
    // division. With a crop starting at 10, no corner offset, a border of 3 and Sx = 0.5, the
    // result is 10 - 6 = 4.
    Point = {float(CropRect.Left - (CornerOffset.X + BorderOffset.X) / Sx),
             float(CropRect.Top - (CornerOffset.Y + BorderOffset.Y) / Sy)};
  }
  Drawer->DrawImage(FImage, Basis.Origin, Point, AxisX, AxisY, Params);
}

void TKivImage::PreloadImage(T3DDrawer* Drawer, TImage* Image) {
  if (!Image || !Drawer || !Drawer->GetInited() || !(Size.cx > 0) || !(Size.cy > 0)) return;
  PreloadedMipIndex = MipIndex;
  Drawer->PreloadImage(Image, GetImageParams(Drawer));
}

void TKivImage::Preload(T3DDrawer* Drawer) {
  // Has to precede the size test, since fetching the picture is what gives a new object its size.
  NeedBitmap();
  if (!(Size.cx > 0) || !(Size.cy > 0) || !FImage || !Drawer || !Drawer->GetInited()) return;
  PreloadImage(Drawer, FImage);
  NeedShadow();
  if (FShadow) FShadow->Preload(Drawer);
  TKivObject::Preload(Drawer);
}

// ---- Change tracking ------------------------------------------------------------------------

bool TKivImage::GetModified() { return TKivObject::GetModified() || GetCurPartNumber() != LastPartNumber; }

void TKivImage::ResetModifiedFlags(bool Recursive) {
  // Records the current cell, so that GetModified reports a change from the animation only once
  // the time reaches another cell.
  LastPartNumber = GetCurPartNumber();
  TKivObject::ResetModifiedFlags(Recursive);
}

void TKivImage::Dispose() {
  // The charge is ended while the budget reference is still held; dropping the reference first
  // could leave nothing to call.
  if (FPixelBudget) FPixelBudget->Release(this);
  TRefObject::Free(std::exchange(FPixelBudget, nullptr));
  TRefObject::Free(std::exchange(FImage, nullptr));
  TRefObject::Free(std::exchange(FPreviousImage, nullptr));
  TRefObject::Free(std::exchange(FProfileLookup, nullptr));
  TRefObject::Free(std::exchange(FShadow, nullptr));
  TKivObject::Dispose();
}

// ---- Main-image lookup ----------------------------------------------------------------------

namespace {

// Exactly an image object: texts and buttons derive from it but are never
// a slide's main image.
TKivImage* AsPlainImage(TKivObject* Obj) {
  return Obj && typeid(*Obj) == typeid(TKivImage) ? static_cast<TKivImage*>(Obj) : nullptr;
}

TKivObject* Answer(TKivImage* Img, String& Name, TSize& Size) {
  Name = Img->ImageName;
  // Size keeps the caller's value when no picture is loaded.
  if (TImage* I = Img->GetImage()) Size = {I->Width(), I->Height()};
  return Img;
}

// Tests the object before its children and returns the first match. The recursion goes through the
// FINDMAINOBJECT pointer rather than this function, so that handlers chained in front see nested
// objects too.
TKivObject* FindMainObject(TKivObject* Obj, String& Name, TSize& Size) {
  if (!Obj) return nullptr;
  TKivImage* Img = AsPlainImage(Obj);
  if (Img && Img->ImageIndex != NOIMAGEINDEX) return Answer(Img, Name, Size);
  for (int32_t I = 0; I < Obj->GetCount(); ++I)
    if (TKivObject* R = FINDMAINOBJECT(Obj->GetItem(I), Name, Size)) return R;
  return nullptr;
}

TKivObject* FindMainObjectWithIndex(TKivObject* Obj, int32_t Index, String& Name, TSize& Size) {
  if (!Obj) return nullptr;
  TKivImage* Img = AsPlainImage(Obj);
  // The explicit NOIMAGEINDEX test keeps a search for that very value from matching objects that
  // are not main images.
  if (Img && Img->ImageIndex != NOIMAGEINDEX && Img->ImageIndex == Index) return Answer(Img, Name, Size);
  for (int32_t I = 0; I < Obj->GetCount(); ++I)
    if (TKivObject* R = FINDMAINOBJECTWITHINDEX(Obj->GetItem(I), Index, Name, Size)) return R;
  return nullptr;
}

}  // namespace

TFindMainObjectFunc FINDMAINOBJECT = FindMainObject;
TFindMainObjectWithIndexFunc FINDMAINOBJECTWITHINDEX = FindMainObjectWithIndex;
