/*
 * Keeps a button's picture, width and placement in step with its style, state and caption. Setters
 * raise FNeedRebuild when the picture itself is affected; NeedBitmap then fits the width to the
 * caption and takes the picture from the slots kept by Preload or from the file accessor.
 * UpdateCoord calls NeedBitmap first, since the object's size comes from the picture. The caption
 * is child 0, and its first key frame stores the vertical offset and the position.
 */
#include "slideshow/scene/KivButton.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "base/SysString.h"
#include "graphics/images/BitmapStore.h"
#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/ButtonProducer.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"
#include "slideshow/scene/KivText.h"

namespace {

// Indices of the two scale fields, used both in the caption's key frame and in the button's own
// field values.
constexpr int32_t BtnScaleXField = 4, BtnScaleYField = 5;

// Halves go to the even neighbour (the default rounding mode).
double BtnRound(double V) { return std::nearbyint(V); }

T3DVector BtnMatrixRow(const TCoordMatrix& M, int I) { return {M.M[I][0], M.M[I][1], M.M[I][2]}; }

// An exact comparison on purpose of change detection: the smallest move of the corner counts.
bool BtnSamePoint(const TFloatPoint& A, const TFloatPoint& B) { return A.X == B.X && A.Y == B.Y; }

}  // namespace

TKivButton::TKivButton(TKivObject* AParent, TKivObjectProps* AProps) : TKivImage(AParent, AProps) {
  FState = DEF_BTNSTATE;
  FBtnOpacity = 100;
}

void TKivButton::Dispose() {
  // The slots hold references of their own, apart from that of the current picture.
  for (TImage*& K : FKept) TRefObject::Free(std::exchange(K, nullptr));
  TKivImage::Dispose();
}

// ---- State and style ----------------------------------------------------------------------

void TKivButton::SetState(TButtonState S) {
  if (FState == S) return;
  FState = S;
  // Must be set before NeedBitmap, which otherwise returns early with the picture of the old
  // state.
  FNeedRebuild = true;
  PlacementChanged = true;
  NeedBitmap();
}

void TKivButton::SetDirectory(const String& Theme) {
  if (CompareString(Theme, FTheme, true) == 0) return;
  FTheme = Theme;
  Initialize();
}

void TKivButton::Initialize() {
  TKivSlideHost* Host = GetHost();
  if (!Host) return;
  String Theme = FTheme;
  // The lookup works on a copy; FTheme takes the name back only when a style was found.
  TButtonProducer* Producer = Host->LoadButtonStyle(Theme);
  if (!Producer) {
    // A name with the "CustomBtn:" prefix is kept although its style did not load; others fall
    // back to "Aqua". Size and caption colours stay as they were.
    if (!FTheme.starts_with(u"CustomBtn:")) FTheme = u"Aqua";
    return;
  }
  FTheme = Theme;
  const TBtnIniFile& Style = Producer->IniFile;
  FButtonSize = Style.Size;
  SetFiltering(Style.Filtering);
  // The style's offsets and minimum width are taken only while there is no picture, so a theme
  // change on a button already shown keeps the present values.
  if (!GetImage()) {
    FBtnOffsetX = 100;
    SetBtnOffsetY(Style.BtnOffset);
    FBtnMinWidth = Style.BtnMinWidth;
  }
  if (TKivText* Caption = GetCaption()) {
    Caption->SetColorNormal(Style.TextColor);
    Caption->SetColorHover(Caption->TextColor());
    Caption->SetColorClick(Caption->TextColor());
  }
  // Pictures kept for the old style must not show.
  for (TImage*& K : FKept) TRefObject::Free(std::exchange(K, nullptr));
  FNeedRebuild = true;
  Changed = true;
  DropImage();
}

// ---- Setters ------------------------------------------------------------------------------

void TKivButton::SetHue(int32_t V) {
  if (FHue == V) return;
  // Hue, saturation and lightness are part of the picture's identifier, so a change needs another
  // picture, not just a redraw.
  FNeedRebuild = true;
  Changed = true;
  FHue = V;
}

void TKivButton::SetSaturation(int32_t V) {
  if (FSaturation == V) return;
  FNeedRebuild = true;
  Changed = true;
  FSaturation = V;
}

void TKivButton::SetLightness(int32_t V) {
  if (FLightness == V) return;
  FNeedRebuild = true;
  Changed = true;
  FLightness = V;
}

void TKivButton::SetBtnOpacity(float V) {
  if (FBtnOpacity == V) return;
  // Needs no new picture: GetObjectOpacity multiplies this value in at drawing.
  FBtnOpacity = V;
  Changed = true;
}

void TKivButton::SetBtnOffsetX(float V) {
  if (FBtnOffsetX == V) return;
  // The offset acts through FitButton, which asks for a rebuild itself if the width comes out
  // different.
  FBtnOffsetX = V;
  Changed = true;
}

void TKivButton::SetBtnMinWidth(float V) {
  if (FBtnMinWidth == V) return;
  FBtnMinWidth = V;
  Changed = true;
}

void TKivButton::Update() {
  FNeedRebuild = true;
  Changed = true;
}

// ---- Caption ------------------------------------------------------------------------------

TKivText* TKivButton::GetCaption() const { return dynamic_cast<TKivText*>(GetItem(0)); }

int32_t TKivButton::CaptionKeyFrameCount() const {
  TKivText* C = GetCaption();
  // A missing caption or missing properties count as no key frames.
  return C && C->Props ? C->Props->KeyFrames.Count : 0;
}

TKivKeyFrame* TKivButton::CaptionKeyFrame(int32_t I) const {
  TKivText* C = GetCaption();
  return C && C->Props ? C->Props->KeyFrames.GetItem(I) : nullptr;
}

float TKivButton::GetBtnOffsetY() {
  const TKivKeyFrame* Kf = CaptionKeyFrame(0);
  // The offset is what the caption's scale leaves of 100: a scale of 60 percent is an offset of
  // 40. Without a key frame it is 0.
  return Kf ? 100 - Kf->GetValueOrDef(BtnScaleXField) : 0;
}

void TKivButton::SetBtnOffsetY(float V) {
  TKivKeyFrame* Kf = CaptionKeyFrame(0);
  if (!Kf || Kf->GetValueOrDef(BtnScaleXField) == 100 - V) return;
  // Both scales get the same value, so the caption keeps its proportions.
  Kf->SetValue(BtnScaleXField, 100 - V);
  Kf->SetValue(BtnScaleYField, 100 - V);
}

// The position is a single value only with exactly one key frame; with more, the getters give 0
// and the setters do nothing.
float TKivButton::GetXPos() { return CaptionKeyFrameCount() == 1 ? CaptionKeyFrame(0)->GetValueOrDef(af_PosX) : 0; }

float TKivButton::GetYPos() { return CaptionKeyFrameCount() == 1 ? CaptionKeyFrame(0)->GetValueOrDef(af_PosY) : 0; }

void TKivButton::SetXPos(float V) {
  if (CaptionKeyFrameCount() == 1) CaptionKeyFrame(0)->SetValue(af_PosX, V);
}

void TKivButton::SetYPos(float V) {
  if (CaptionKeyFrameCount() == 1) CaptionKeyFrame(0)->SetValue(af_PosY, V);
}

TKivText* TKivButton::CreateText() {
  if (!Props) return nullptr;
  TKivObjectProps* Node = Props->AddItem(u"text_in_button", u"Text");
  if (!Node) return nullptr;
  // The node takes over the object's reference.
  auto* Caption = new TKivText(this, Node);
  // This key frame is where the offset and position accessors keep their values; without it
  // SetBtnOffsetY and SetXPos would have no effect.
  Node->InsertKeyFrame(kfo_SlideBegin, 0);
  return Caption;
}

void TKivButton::FitButton(float Aspect) {
  const int32_t H = FButtonSize.cy;
  if (!GetCaption() || H == 0) return;
  // The part of the height the caption leaves free; the caption's width then follows from the rest
  // times its aspect. With a height of 100, offsets of 40 (Y) and 100 (X), a minimum width of 150
  // and an aspect of 3, A is 40 and W is 100 + 60 * 3 = 280. The largest of 100, 150 and 280 wins.
  const double A = BtnRound(H * double(GetBtnOffsetY()) / 100);
  const double MinW = BtnRound(H * double(FBtnMinWidth) / 100);
  const double W = BtnRound(H * double(FBtnOffsetX) / 100 + (H - A) * double(Aspect));
  double Width = std::max({double(H), MinW, W});
  // A width that does not compute keeps the height; the producer refuses
  // widths beyond its limit with its error picture.
  if (!std::isfinite(Width)) Width = H;
  // Clamped before the cast, because converting a double outside the range of int32_t is
  // undefined.
  FButtonSize.cx = int32_t(std::clamp(Width, 0.0, double(INT32_MAX)));
  // Only raises the flag; a rebuild already asked for is never cancelled here.
  if (!FNeedRebuild) FNeedRebuild = GetImage() && GetImage()->Width() != FButtonSize.cx;
}

// ---- Keys ---------------------------------------------------------------------------------

void TKivButton::ReadParams(TKivObjectProps* AProps, bool AReload) {
  if (!AProps) return;
  auto Key = [&](const char16_t* K) -> const TIniItem* { return AProps->FindIdent(K); };
  // Goes before SetDirectory, as Initialize takes the style's offsets and minimum width only while
  // there is no picture.
  DropImage();
  Changed = true;
  // No theme is a missing style: the fallback's.
  const String Theme = TIniItem::GetValue(Key(u"Theme"));
  SetDirectory(Theme.empty() ? String(u"Aqua") : Theme);
  SetBtnOpacity(float(TIniItem::ToFloat(Key(u"BtnOpacity"), 100)));
  SetHue(TIniItem::ToInt(Key(u"Hue"), 0));
  SetSaturation(TIniItem::ToInt(Key(u"Saturation"), 0));
  SetLightness(TIniItem::ToInt(Key(u"Lightness"), 0));
  TKivImage::ReadParams(AProps, AReload);
  // Without the key the present value stays, which may be the one Initialize took from the style.
  SetBtnMinWidth(float(TIniItem::ToFloat(Key(u"BtnMinWidth"), FBtnMinWidth)));
  SetBtnOffsetX(float(TIniItem::ToFloat(Key(u"BtnOffsetX"), 100)));
  // Set after the image's own reader, so a value set there does not last.
  MipLodBias = 0;
}

// ---- The picture --------------------------------------------------------------------------

void TKivButton::NeedBitmap() {
  if (TKivText* Caption = GetCaption()) {
    const TFloatSize N = Caption->GetImage() ? Caption->GetDefaultSizeField() : Caption->GetDefaultSize();
    // A caption without height gives the aspect 0, leaving only the fixed parts of the width.
    FitButton(N.cy > 0 ? N.cx / N.cy : 0);
  }
  if (GetImage() && !FNeedRebuild) return;
  // The comparison guards the index, since only states up to bs_Click have a slot.
  if (TImage* Kept = FState <= bs_Click ? FKept[FState] : nullptr) {
    // The slot keeps its reference, so the current picture needs another one.
    TRefObject::AddRef(Kept);
    SetLoadedImage(Kept, BtnParamsToString(FTheme, FState, Kept->Width(), FHue, FSaturation, FLightness));
  } else {
    TKivSlideHost* Host = GetHost();
    TFileAccessor* Accessor = Host ? Host->GetAccessor() : nullptr;
    // The identifier names theme, state, width and colour shifts, and the accessor finds or makes
    // the picture from it.
    const String Identifier = BtnParamsToString(FTheme, FState, FButtonSize.cx, FHue, FSaturation, FLightness);
    TImage* Image = Accessor ? Accessor->GetImage(Identifier) : nullptr;
    ++FFetchCount;
    SetLoadedImage(Image, Identifier);
  }
  Changed = true;
  if (TImage* Image = GetImage()) {
    const float W = float(Image->Width()), H = float(Image->Height());
    SetSize({W, H});
    // Drawn at scale 1: the whole picture is the object.
    CropRect = {0, 0, W, H};
    ShadowCropRect = CropRect;
    BorderOffset = {0, 0};
    CropSizeWithBorder = Size;
  }
  // Cleared even if no picture came; the test at the top still fails then, so the next call tries
  // again.
  FNeedRebuild = false;
}

void TKivButton::KeepCurrentAs(TButtonState S) {
  TImage* Image = GetImage();
  // The reference is added before the old slot is released, in case the slot already holds this
  // very picture.
  TRefObject::AddRef(Image);
  TRefObject::Free(std::exchange(FKept[S], Image));
}

void TKivButton::Preload(T3DDrawer* Drawer) {
  for (TButtonState S : {bs_Hover, bs_Click}) {
    SetState(S);
    // SetState returns early when the button is already in this state, so the picture is asked for
    // here as well.
    NeedBitmap();
    KeepCurrentAs(S);
    // Empties the current picture while the slot keeps it alive.
    SetLoadedImage(nullptr, String());
    PreloadImage(Drawer, FKept[S]);
  }
  // Normal comes last, which leaves the button in that state with its picture loaded.
  SetState(bs_Normal);
  TKivImage::Preload(Drawer);
  KeepCurrentAs(bs_Normal);
}

// ---- Placement ----------------------------------------------------------------------------

void TKivButton::UpdateCoord(bool Recursive) {
  // Size may change here, and the factors, corner and fit mode below depend on it.
  NeedBitmap();
  NeedShadow();
  // A button's size is a percentage of its parent's height in both
  // directions, whatever its fit mode.
  const TFloatSize P = GetParentSize();
  const float* const V = FieldValues();
  // Height decides both factors. With a parent height of 600, a picture height of 100 and a scale
  // of 50, the ratio is 6 and the factor 3, so the button is 300 high, half its parent. A height
  // that cannot be divided by gives 0.
  const double Ratio = IsReversible(Size.cy) ? P.cy / double(Size.cy) : 0;
  ScaleFactorX = V[BtnScaleXField] * Ratio * 0.01;
  ScaleFactorY = V[BtnScaleYField] * Ratio * 0.01;
  ImplementParentsCoords(ScaleFactorX, ScaleFactorY);
  const T3DPoint Origin = ImplementParentZ(P, GetParentCoord());
  const T3DBasis OldBasis = Basis;
  BasisValid = _3DInitBasis(Basis, Origin, BtnMatrixRow(WorldMatrix, 0), BtnMatrixRow(WorldMatrix, 1),
                            BtnMatrixRow(WorldMatrix, 2));
  const TFloatPoint OldCorner = CornerOffset;
  const TFloatPoint C = GetCenterPos();
  // The centre is in percent of half the size: 0 puts the origin in the middle, -100 at the left
  // or top edge, 100 at the opposite one. A width of 200 and a centre of 0 give -100.
  CornerOffset = {float(-(0.5 + C.X * 0.005) * Size.cx), float(-(0.5 + C.Y * 0.005) * Size.cy)};
  if (GetImage()) UpdateMipIndex();
  // A parent narrower in proportion than the button gives fm_Cover, otherwise fm_PlaceInto.
  if (Size.cy != 0 && P.cy != 0) FitMode = P.cx / P.cy < Size.cx / Size.cy ? fm_Cover : fm_PlaceInto;
  HiddenByAncestor = (ChildrenInvisible && !IsVisibleSide()) || (Parent && Parent->HiddenByAncestor);
  // Only raised here, so a change noted earlier, for instance by SetState, survives.
  if (!PlacementChanged)
    PlacementChanged = GetOpacity() != SavedOpacity || GetBlur() != SavedBlur || ModifiedDueToColor() ||
                       !IsEqual3DBasises(OldBasis, Basis) || !BtnSamePoint(OldCorner, CornerOffset);
  // Children come last because they build on this object's finished coordinates and its
  // HiddenByAncestor.
  if (Recursive)
    for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->UpdateCoord(true);
}

void TKivButton::InternalSetTime(double T, bool AFlag, bool Recursive) {
  FTime = T;
  TKivImage::InternalSetTime(T, AFlag, Recursive);
}

// ---- Drawing ------------------------------------------------------------------------------

float TKivButton::GetObjectOpacity() { return TKivImage::GetObjectOpacity() * FBtnOpacity / 100; }

float TKivButton::ShadowScale() {
  // Each mip level halves the scale, and a negative level counts as 0. A height of 400 at level 1
  // gives 0.5 * 1 * 1.1 = 0.55.
  return float(std::ldexp(1.0, -std::clamp(MipIndex, 0, 30)) * Size.cy / 400 * 1.1);
}

// Depends on the height alone, so a wide caption does not push the shadow further away.
float TKivButton::ShadowDistScale() { return 3 * Size.cy; }
