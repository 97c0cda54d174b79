/*
 * Reads, shadows and draws filled rectangles. ReadParams turns the keys into colours and a fill
 * mode; InternalDraw takes the corners of the placed box, renews the shadow if its parameters
 * changed, and draws the shadow before the box so that the box covers it. Preload prepares the
 * same shadow ahead of the first drawing.
 */
#include "slideshow/scene/KivBox.h"

#include <cmath>
#include <utility>

#include "ini/IniFile.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/imagery/ShadowGenerator.h"
#include "slideshow/scene/KivSlideHost.h"

// A solid fill has no direction and gets d_Center.
TBoxDirection BoxDirection(TColorFillMode Mode) {
  switch (Mode) {
    case cfm_HGradient: return d_Left;
    case cfm_VGradient: return d_Top;
    case cfm_TL_BR_Gradient: return d_TopLeft;
    case cfm_TR_BL_Gradient: return d_TopRight;
    case cfm_Solid: break;
  }
  return d_Center;
}

void TKivBox::ReadParams(TKivObjectProps* AProps, bool /*AReload*/) {
  if (!AProps) return;
  const TCommaList Size = TIniItem::GetCommaList(AProps->FindIdent(u"Size"), ',');
  Splitter = AProps->ObjType == pot_Splitter;
  PixelSize = {float(Size.ToInt(0, 0)), float(Size.ToInt(1, 0))};
  SetSize(PixelSize);
  // The position of a name in this list becomes the enum value, so the list must follow the order
  // of TColorFillMode.
  FillMode = TColorFillMode(TIniItem::Select(
      AProps->FindIdent(u"FillMode"), {u"Solid", u"HGradient", u"VGradient", u"TLBRGradient", u"TRBLGradient"}, true,
      cfm_Solid));
  const TFColor C1 = ReadRGB(AProps->FindIdent(u"Color1"), TFColor{0, 0, 0});
  const TFColor C2 = ReadRGB(AProps->FindIdent(u"Color2"), TFColor{0, 0, 0});
  // Only the low byte counts: 256 becomes 0 and 300 becomes 44.
  const uint8_t A1 = uint8_t(TIniItem::ToInt(AProps->FindIdent(u"Alpha1"), 255) & 0xFF);
  const uint8_t A2 = uint8_t(TIniItem::ToInt(AProps->FindIdent(u"Alpha2"), 255) & 0xFF);
  Color1 = {C1.B, C1.G, C1.R, A1};
  Color2 = {C2.B, C2.G, C2.R, A2};
  // Without an output profile the colours are drawn as read; a solid fill or
  // equal colours give both ends colour 1 with their own alphas.
  DrawColor1 = Color1;
  const bool SameRGB = C1 == C2;
  // With a second alpha of 0 colour 2 stays as read.
  DrawColor2 = A2 != 0 && (FillMode == cfm_Solid || SameRGB) ? TFColorA{C1.B, C1.G, C1.R, A2} : Color2;
  Antialiased = TIniItem::ToBool(AProps->FindIdent(u"Antialiased"), false);
  TKivObject::ReadParams(AProps, false);
}

bool TKivBox::IsTransparent() {
  const long double O = GetOpacity();
  // NaN needs its own test because a comparison with it is false, and the box would count as
  // visible.
  if (std::isnan(O) || O <= 0.00196L) return true;
  if (FillMode == cfm_Solid) return Color1.A == 0;
  return Color1.A == 0 && Color2.A == 0;
}

TBoxExtParams TKivBox::GetBoxParams(T3DDrawer* Drawer) {
  TBoxExtParams P = DEFBOXEXTPARAMS;
  P.Opacity = GetObjectOpacity();
  P.Color1 = DrawColor1;
  P.Color2 = DrawColor2;
  P.AALeft = P.AATop = P.AARight = P.AABottom = Antialiased;
  // When the colourisation is inheritable the box draws with the default grade instead of its own.
  P.ColorGrade = IsColorisationInheritable() ? DEFCOLORGRADEPARAMS : GetColorGrade(Drawer);
  P.Direction = BoxDirection(FillMode);
  return P;
}

void TKivBox::SetFillMode(TColorFillMode M) {
  // An equal value returns early, so Changed is raised only by a real change; the other setters do
  // the same.
  if (FillMode == M) return;
  FillMode = M;
  Changed = true;
}

void TKivBox::SetAntialiase(bool V) {
  if (Antialiased == V) return;
  Antialiased = V;
  Changed = true;
}

void TKivBox::SetColor1(const TFColorA& C) {
  if (Color1 == C) return;
  Color1 = C;
  Changed = true;
}

void TKivBox::SetColor2(const TFColorA& C) {
  if (Color2 == C) return;
  Color2 = C;
  Changed = true;
}

void TKivBox::InternalDraw(T3DDrawer* Drawer) {
  if (!Drawer || IsTransparent() || Splitter) return;
  T3DPoint C[4];
  GetARoundBox3D(0, C);
  // The edges run from corner 0 to its two neighbours, corners 1 and 3, and so carry the box's
  // rotation and scale.
  const T3DVector X{C[1].X - C[0].X, C[1].Y - C[0].Y, C[1].Z - C[0].Z};
  const T3DVector Y{C[3].X - C[0].X, C[3].Y - C[0].Y, C[3].Z - C[0].Z};
  BoxParams = GetBoxParams(Drawer);
  NeedShadow(Drawer);
  // The picture may remain from a time when the shadow was enabled, so both the flag and the
  // pointer are tested.
  if (ShadowEnabled && FShadow) {
    const TFloatRect& R = FShadow->Params.CropRect;
    // The side of a square with the crop's area: a crop of 400 x 100 gives 200.
    FShadow->DistScale = float(std::sqrt(double(R.Right - R.Left) * (R.Bottom - R.Top)));
    FShadow->DrawShadow(Drawer, ShadowDrawColor, C[0], {0, 0}, X, Y, float(ShadowAngle), ShadowDistance,
                        GetOpacity() * ShadowOpacity / 100);
  }
  Drawer->DrawBox(C[0], ZerroPoint, X, Y, BoxParams);
}

void TKivBox::NeedShadow(T3DDrawer* /*Drawer*/) {
  // Written as a negated "greater than", so a NaN size is refused together with zero and negative
  // ones.
  if (!ShadowEnabled || !(Size.cx > 0) || !(Size.cy > 0) || Splitter) return;
  TShadowParams& P = ShadowParams;
  P.SetAlpha1(Color1.A);
  P.SetAlpha2(Color2.A);
  P.SetDir(BoxDirection(FillMode));
  P.SetCropRect({0, 0, Size.cx, Size.cy});
  P.SetBorderOffs({0, 0});
  P.SetMipIndex(0);
  P.SetBorderAlpha(255);
  // This test makes the call cheap at each drawing: the picture is generated again only when a
  // parameter differs.
  if (FShadow && FShadow->IsEqualParams(P)) return;
  TKivSlideHost* Host = GetHost();
  // The new shadow is fetched before the old one is released.
  TRefObject::Free(std::exchange(FShadow, GetShadowBox(P, Host ? Host->GetAccessor() : nullptr)));
}

void TKivBox::Preload(T3DDrawer* Drawer) {
  NeedShadow(Drawer);
  if (FShadow) FShadow->Preload(Drawer);
  TKivObject::Preload(Drawer);
}

void TKivBox::Dispose() {
  TRefObject::Free(std::exchange(FShadow, nullptr));
  TKivObject::Dispose();
}
