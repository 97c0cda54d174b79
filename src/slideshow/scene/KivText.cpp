#include "slideshow/scene/KivText.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "base/StringList.h"
#include "base/SysString.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/images/BitmapStore.h"
#include "ini/IniFile.h"
#include "ini/IniText.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/ShadowGenerator.h"
#include "slideshow/imagery/TextIdentParser.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"
#include "slideshow/scene/MTParser.h"

namespace {

// The bitmap limits of a text: a side and the area in pixels.
constexpr double TextMaxSide = 30000;
constexpr double TextMaxArea = 10000000;

constexpr int32_t ScaleXField = 4, ScaleYField = 5;

bool IsPlainText(const TKivObject* Obj) { return Obj && typeid(*Obj) == typeid(TKivText); }

T3DVector TextMatrixRow(const TCoordMatrix& M, int I) { return {M.M[I][0], M.M[I][1], M.M[I][2]}; }

bool TextSamePoint(const TFloatPoint& A, const TFloatPoint& B) { return A.X == B.X && A.Y == B.Y; }

// The fractional part, keeping the sign.
double SignedFrac(double V) { return V - std::trunc(V); }

// Every line empty (or no line at all).
bool AllLinesEmpty(TStringList* Lines) {
  for (int32_t I = 0; I < Lines->GetCount(); ++I)
    if (!Lines->GetString(I).empty()) return false;
  return true;
}

// Clears the main-text flag of every plain text below Obj.
void ClearMainText(TKivObject* Obj, TKivText* Except) {
  if (IsPlainText(Obj) && Obj != Except) static_cast<TKivText*>(Obj)->SetMainText(false);
  for (int32_t I = 0; I < Obj->GetCount(); ++I) ClearMainText(Obj->GetItem(I), Except);
}

}  // namespace

void TextValueToLines(const TByteString& Raw, TStringList* Lines) { Str2Strings(IniValue2Text(Raw), Lines); }

// ---- Construction -------------------------------------------------------------------------

TKivText::TKivText(TKivObject* AParent, TKivObjectProps* AProps) : TKivImage(AParent, AProps) {
  FParser = new TMTParser;
  FParser->OnMacro = [this](const String& Macro, int32_t Index, String& Value) { MacroCallback(Macro, Index, Value); };
  FLines = new TStringList;
  FDisplayedLines = new TStringList;
  Str2Strings(DEF_TEXT, FLines);
  FState = bs_Normal;
  AntialiasedBorder = false;
  FFontName = DEFTEXTPARAMS.FontName;
  FFontStyle = DEFTEXTPARAMS.Style;
  FAlign = DEFTEXTPARAMS.Align;
  FLineSpacing = DEFTEXTPARAMS.LineSpacing;
  if (InButton()) {
    // A caption passes clicks to its button and casts no shadow; the
    // button's style gives its colour.
    TransparentForClick = true;
    ShadowEnabled = false;
  } else {
    for (TFColor& C : FColors) C = CL_WHITE;
    for (TFColor& C : FProfiled) C = CL_WHITE;
    ShadowEnabled = true;
  }
  FMainText = false;
}

void TKivText::Dispose() {
  TRefObject::Free(std::exchange(FLines, nullptr));
  TRefObject::Free(std::exchange(FDisplayedLines, nullptr));
  TRefObject::Free(std::exchange(FParser, nullptr));
  FVectorText.Free();
  TKivImage::Dispose();
}

bool TKivText::ShadowOnByDefault() const { return IsPlainText(this); }

bool TKivText::InButton() const {
  return Parent && Parent->Props && Parent->Props->ObjType == pot_Button && GetIndex() == 0;
}

// ---- Content ------------------------------------------------------------------------------

int32_t TKivText::GetLinesCount() const { return FEmptyText ? 0 : FLines->GetCount(); }

void TKivText::SetLinesCount(int32_t N) {
  if (InButton()) N = std::min(N, 1);
  N = std::max(N, 0);
  if (FLines->GetCount() != N) {
    DropImage();
    FTextChanged = true;
    Changed = true;
  }
  if (N > 0) {
    while (FLines->GetCount() < N) FLines->Add(String());
    while (FLines->GetCount() > N) FLines->Delete(FLines->GetCount() - 1);
  } else {
    FLines->Clear();
    FLines->Add(u" ");
    FEmptyText = true;
  }
}

String TKivText::GetLine(int32_t I) const {
  if (FEmptyText || I < 0 || I >= FLines->GetCount()) return String();
  return FLines->GetString(I);
}

void TKivText::SetLine(int32_t I, const String& S) {
  if (I < 0 || I >= FLines->GetCount() || (InButton() && I >= 1)) return;
  if (S != FLines->GetString(I)) {
    FTextChanged = true;
    Changed = true;
  }
  bool OthersEmpty = true;
  for (int32_t J = 0; J < FLines->GetCount(); ++J)
    if (J != I && !FLines->GetString(J).empty() && !(FEmptyText && FLines->GetString(J) == u" ")) OthersEmpty = false;
  if (S.empty() && OthersEmpty) {
    FEmptyText = true;
    FLines->SetString(I, u" ");
  } else {
    FEmptyText = false;
    FLines->SetString(I, S);
  }
}

void TKivText::Update() {
  FTextChanged = true;
  Changed = true;
}

// ---- Parameters ---------------------------------------------------------------------------

TFColor TKivText::TextColor() const { return FState <= bs_Click ? FColors[FState] : TFColor{}; }

TFColor TKivText::ProfiledColor() const { return FState <= bs_Click ? FProfiled[FState] : TFColor{}; }

bool TKivText::IsEqualStateColors() const {
  return IsEqualColors(FColors[1], FColors[0]) && IsEqualColors(FColors[2], FColors[0]);
}

void TKivText::SetStateColor(int32_t Index, const TFColor& C) {
  const bool Same = IsEqualColors(C, FColors[Index]);
  const bool TintedBefore = !IsEqualStateColors();
  FColors[Index] = C;
  const bool Tinted = TintedBefore && !IsEqualStateColors();
  if (!Same && !Tinted) {
    FTextChanged = true;
    Changed = true;
  }
}

void TKivText::SetColorNormal(const TFColor& C) { SetStateColor(0, C); }
void TKivText::SetColorHover(const TFColor& C) { SetStateColor(1, C); }
void TKivText::SetColorClick(const TFColor& C) { SetStateColor(2, C); }

void TKivText::MakeProfiledColors() {
  if (DisableColorManagement) {
    for (int I = 0; I < 3; ++I) FProfiled[I] = FColors[I];
    return;
  }
  TKivSlideHost* Host = GetHost();
  TColorProfile* Profile = Host ? Host->GetColorProfile() : nullptr;
  FProfiled[0] = TColorProfile::SRGB2ProfileColor(Profile, FColors[0]);
  for (int I = 1; I < 3; ++I)
    FProfiled[I] =
        IsEqualColors(FColors[I], FColors[0]) ? FProfiled[0] : TColorProfile::SRGB2ProfileColor(Profile, FColors[I]);
}

void TKivText::SetFontName(const String& Name) {
  if (FFontName == Name) return;
  FFontName = Name;
  Changed = true;
}

void TKivText::SetFontStyleSet(TFontStyleSet Style) {
  if (FFontStyle == Style) return;
  FFontStyle = Style;
  Changed = true;
}

void TKivText::SetTextAlign(TTextAlign Align) {
  if (FAlign == Align) return;
  FAlign = Align;
  Changed = true;
}

void TKivText::SetLineSpacing(int32_t V) {
  if (FLineSpacing == V) return;
  DropImage();
  FLineSpacing = V;
  Changed = true;
}

void TKivText::SetState(TButtonState S) {
  if (FState == S) return;
  FState = S;
  PlacementChanged = true;
}

void TKivText::SetRasterize(bool B) {
  if (FRasterize == B) return;
  FRasterize = B;
  DropImage();
  Changed = true;
}

void TKivText::SetMainText(bool B) {
  if (FMainText == B) return;
  if (B) {
    TKivObject* Root = this;
    while (Root->Parent) Root = Root->Parent;
    ClearMainText(Root, this);
  }
  FMainText = B;
}

// ---- Keys ---------------------------------------------------------------------------------

void TKivText::LoadParams(TKivObjectProps* AProps, bool /*AReload*/) {
  if (!AProps) return;
  const TByteString Raw = TIniItem::GetData(AProps->FindIdent(u"Text"));
  if (Raw != FRawText) DropImage();
  FDefaultSize = {0, 0};
  FLines->Clear();
  TextValueToLines(Raw, FLines);
  if (InButton())
    while (FLines->GetCount() > 1) FLines->Delete(FLines->GetCount() - 1);
  FEmptyText = AllLinesEmpty(FLines);
  if (FEmptyText) FLines->Add(u" ");
  FTextChanged = true;
  Changed = true;
  ReadParams(AProps, false);
}

void TKivText::ReadParams(TKivObjectProps* AProps, bool AReload) {
  if (!AProps) return;
  auto Key = [&](const char16_t* K) -> const TIniItem* { return AProps->FindIdent(K); };
  SetColorNormal(ReadRGB(Key(u"TextColor"), CL_WHITE));
  SetColorHover(ReadRGB(Key(u"TextColorHover"), FColors[0]));
  SetColorClick(ReadRGB(Key(u"TextColorClick"), FColors[0]));
  MakeProfiledColors();
  SetFontName(AProps->GetString(u"FontName", DEFTEXTPARAMS.FontName));
  SetFontStyleSet(ReadFontStyle(Key(u"FontStyle"), 0));
  FAlign = TTextAlign(TIniItem::Select(Key(u"TextAlign"), {u"Left", u"Center", u"Right"}, true, ta_Center));
  SetLineSpacing(TIniItem::ToInt(Key(u"LineSpacing"), 0));
  SetRasterize(TIniItem::ToBool(Key(u"Rasterize"), false));
  SetMainText(TIniItem::ToBool(Key(u"IsComment"), false));
  TKivImage::ReadParams(AProps, AReload);
  SetAntialiasedBorder(false);
}

// ---- Macros -------------------------------------------------------------------------------

void TKivText::CreateModifiedLines() {
  FDisplayedLines->Clear();
  for (int32_t I = 0; I < FLines->GetCount(); ++I) {
    String Line = FLines->GetString(I);
    MacroConvert(Line);
    FDisplayedLines->Add(Line);
  }
}

void TKivText::MacroConvert(String& Line) { Line = FParser->Parse(Line); }

void TKivText::MacroCallback(const String& Macro, int32_t Index, String& Value) {
  Value.clear();
  TKivSlide* Slide = GetSlide();
  if (Macro == u"<%SlideIndex%>") {
    Value = IntToStr((Slide ? Slide->SlideIndex : 0) + 1);
    return;
  }
  if (Macro == u"<%SlidesCount%>") {
    TKivSlideHost* Host = GetHost();
    Value = IntToStr(Host ? Host->SlidesCount : 0);
    return;
  }
  if (!Slide) return;
  String Name;
  TSize Size{0, 0};
  TKivObject* Main =
      Index < 1 ? FINDMAINOBJECT(Slide, Name, Size) : FINDMAINOBJECTWITHINDEX(Slide, Index, Name, Size);
  if (!Main) return;
  if (Macro == u".PathNameExt%>") {
    Value = Name;
  } else if (Macro == u".Width%>") {
    Value = IntToStr(Size.cx);
  } else if (Macro == u".Height%>") {
    Value = IntToStr(Size.cy);
  }
  // The picture's EXIF and IPTC facts answer empty: this program has no
  // reader for them yet.
}

// ---- Building -----------------------------------------------------------------------------

bool TKivText::IsEqualParams() const {
  return FFontStyle == FTextParams.Style && FAlign == FTextParams.Align && FLineSpacing == FTextParams.LineSpacing &&
         FFontName == FTextParams.FontName && !FTextChanged;
}

void TKivText::CopyParams() {
  FTextParams = DEFTEXTPARAMS;
  FTextParams.FontName = FFontName;
  FTextParams.Style = FFontStyle;
  FTextParams.Align = FAlign;
  FTextParams.LineSpacing = FLineSpacing;
  const TFColor C = TextColor();
  FTextParams.Color = IsEqualStateColors() ? TFColorA{C.B, C.G, C.R, 255} : CLA_WHITE;
  CreateModifiedLines();
}

String TKivText::BuildIdentifier() {
  TRef<TStringList> Marked = TRef<TStringList>::Adopt(MarkUpperCase(FDisplayedLines));
  // Glyph animation is not drawn: the text is made as one still block.
  return TxtParamsToString(Marked.Get(), FTextParams, TTextTransformParams{});
}

TFloatSize TKivText::GetDefaultSize() {
  CopyParams();
  const String ID = BuildIdentifier();
  if (!FVectorText.CheckID(ID)) {
    TKivSlideHost* Host = GetHost();
    FVectorText.Init(ID, Host ? Host->GetAccessor() : nullptr);
  }
  const TFloatRect B = FVectorText.GetBlackBox(1.0);
  return {B.GetW(), B.GetH()};
}

TKivObject* TKivText::ScaleSource() { return InButton() ? Parent : this; }

double TKivText::CalcRasterScale(const TFloatSize& Natural) {
  if (!(Natural.cx > 0) || !(Natural.cy > 0)) return 0;
  TKivObject* Source = ScaleSource();
  float M = 0;
  bool Found = false;
  if (Source->Props)
    for (int32_t I = 0; I < Source->Props->KeyFrames.Count; ++I) {
      const TKivKeyFrame* Kf = Source->Props->KeyFrames.GetItem(I);
      float X = 0, Y = 0;
      if (Kf && Kf->GetValue(ScaleXField, X) && Kf->GetValue(ScaleYField, Y)) {
        M = std::max({M, std::fabs(X), std::fabs(Y)});
        Found = true;
      }
    }
  // Without a keyframe of its own the text keeps its current scale.
  if (!Found) M = std::max(std::fabs(Source->GetScaleX()), std::fabs(Source->GetScaleY()));
  TKivObject* Holder = Source->Parent;
  double ParentHeight = Holder ? Holder->VisiblePixelSize.cy : 0;
  if (!(ParentHeight > 0)) ParentHeight = Source->GetParentSize().cy;
  double S = InButton() ? double(GetScaleY()) * M * ParentHeight / 10000 / Natural.cy
                        : double(M) * ParentHeight / 100 / Natural.cy;
  // A text that is never seen, or a scale that does not compute, gets no
  // bitmap (an infinite scale would be halved for ever).
  if (!std::isfinite(S) || !(S > 0)) return 0;
  const double W = Natural.cx, H = Natural.cy;
  while (S * H > TextMaxSide || S * W > TextMaxSide || S * S * W * H > TextMaxArea) S *= 0.5;
  return S;
}

TFloatPoint TKivText::CalcOriginShift() {
  if (FBlackBox.GetW() <= 0 || FBlackBox.GetH() <= 0) {
    FBlackBox = FVectorText.GetBlackBox(FRasterScale);
    InternalUpdateCoord();
  }
  const double W = std::nearbyint(FBlackBox.GetW()), H = std::nearbyint(FBlackBox.GetH());
  const TFloatPoint C = GetCenterPos();
  const double Px = -(C.X * 0.005 + 0.5) * W + FBlackBox.Left;
  const double Py = -(C.Y * 0.005 + 0.5) * H + FBlackBox.Top;
  return {float(SignedFrac(Basis.Origin.X - Px)), float(SignedFrac(Basis.Origin.Y - Py))};
}

void TKivText::NeedBitmap() {
  if (FRasterize) {
    if (GetImage()) return;
    TKivImage::NeedBitmap();
    const int32_t N = std::max(1, FLines->GetCount());
    const double Lines = N + (N - 1) * double(FLineSpacing) / 200;
    FLineHeight = Lines > 0 ? float(Size.cy / Lines) : 0;
    return;
  }
  if (GetImage() && IsEqualParams()) return;
  CreateBitmap2();
  FTextChanged = false;
}

void TKivText::CreateBitmap2() {
  TKivSlide* Slide = GetSlide();
  if (Slide && !Slide->Calculating) Slide->CalcVisSize(false);
  const TFloatSize New = GetDefaultSize();
  const double Ratio = FDefaultSize.cy > 0 && !InButton() ? double(New.cy) / FDefaultSize.cy : 1;
  FDefaultSize = New;
  const double S = CalcRasterScale(New);
  if (!(S > 0)) {
    // No ink or never visible: nothing to show, and no bitmap.
    SetLoadedImage(nullptr, String());
    FBlackBox = {};
    SetSize({0, 0});
    return;
  }
  if (S != FRasterScale) FBlackBox = {};
  FRasterScale = S;
  FTextParams.Scale = S;
  FTextParams.OriginShift = CalcOriginShift();
  FTextParams.ScaleCorrection = Ratio;
  const String ID = BuildIdentifier();
  FRawText = Props ? TIniItem::GetData(Props->FindIdent(u"Text")) : TByteString();
  ShadowParams.SetMulti(false);
  BitmapReloaded = true;
  TKivSlideHost* Host = GetHost();
  TFileAccessor* Accessor = Host ? Host->GetAccessor() : nullptr;
  TImage* Image = Accessor ? Accessor->GetImage(ID) : nullptr;
  ++FBuildCount;
  SynchronizeParameters(Image, ID);
}

void TKivText::SynchronizeParameters(TImage* Image, const String& Identifier) {
  TTextParams Parsed = DEFTEXTPARAMS;
  TTextTransformParams Transform;
  TRef<TStringList> Lines = MakeRef<TStringList>();
  StringToTextParams(UnmarkUpperCase(Identifier), Lines.Get(), Parsed, Transform);
  FOriginShift = Parsed.OriginShift;
  const double Ratio = Parsed.ScaleCorrection;
  auto* Store = Image ? dynamic_cast<TTextBitmapStore*>(Image->Store) : nullptr;
  if (!Store) {
    // Not a text picture (no ink, or the accessor's placeholder).
    TRefObject::Free(Image);
    SetLoadedImage(nullptr, String());
    FBlackBox = {};
    SetSize({0, 0});
    return;
  }
  FBlackBox = Store->Store.GetBlackBox(0);
  FLineHeight = float(Store->Store.GetFontHeight());
  SetLoadedImage(Image, Identifier);
  SetSize({FBlackBox.GetW(), FBlackBox.GetH()});
  FGlyphOffset = {FBlackBox.Left + 1, FBlackBox.Top + 1};
  if (!FSkipScaleAdjust)
    AdjustKeyFrameScales(Ratio);
  else
    FSkipScaleAdjust = false;
  const TFloatSize P = GetParentSize();
  if (!InButton() && Size.cy != 0 && P.cy != 0)
    FitMode = P.cx / P.cy < Size.cx / Size.cy ? fm_Cover : fm_PlaceInto;
  InternalUpdateCoord();
}

void TKivText::AdjustKeyFrameScales(double Ratio) {
  if (!Props || Ratio == 1 || !std::isfinite(Ratio) || !(Ratio > 0)) return;
  for (int32_t I = 0; I < Props->KeyFrames.Count; ++I) {
    TKivKeyFrame* Kf = Props->KeyFrames.GetItem(I);
    float X = 0, Y = 0;
    if (!Kf || !Kf->GetValue(ScaleXField, X) || !Kf->GetValue(ScaleYField, Y)) continue;
    Kf->SetValue(ScaleYField, float(Y * Ratio));
    Kf->SetValue(ScaleXField, float(X * Ratio));
  }
  TKivSlide* Slide = GetSlide();
  Props->SetTime(FTime - (Slide ? Slide->GetTimes(kfo_SlideBegin) : 0), false);
}

// ---- Placement ----------------------------------------------------------------------------

void TKivText::InternalUpdateCoord() {
  const TFloatSize P = GetParentSize();
  const float* const V = FieldValues();
  const double Hp = V[ScaleYField] / 100.0 * P.cy;
  const double BH = FBlackBox.GetH();
  const double Ky = IsReversible(BH) ? Hp / BH : 0;
  const double Kx =
      std::fabs(V[ScaleYField]) < 0.0001 ? V[ScaleXField] * Ky * 0.0001 : V[ScaleXField] * Ky / V[ScaleYField];
  ScaleFactorX = Kx;
  ScaleFactorY = Ky;
  ImplementParentsCoords(Kx, Ky);
  const T3DPoint Origin = ImplementParentZ(P, GetParentCoord());
  const T3DBasis OldBasis = Basis;
  BasisValid = _3DInitBasis(Basis, Origin, TextMatrixRow(WorldMatrix, 0), TextMatrixRow(WorldMatrix, 1),
                            TextMatrixRow(WorldMatrix, 2));
  const TFloatPoint OldCorner = CornerOffset;
  const TFloatPoint C = GetCenterPos();
  CornerOffset = {float(-(0.5 + C.X * 0.005) * Size.cx), float(-(0.5 + C.Y * 0.005) * Size.cy)};
  HiddenByAncestor = (ChildrenInvisible && !IsVisibleSide()) || (Parent && Parent->HiddenByAncestor);
  if (!PlacementChanged)
    PlacementChanged = GetOpacity() != SavedOpacity || GetBlur() != SavedBlur || ModifiedDueToColor() ||
                       !IsEqual3DBasises(OldBasis, Basis) || !TextSamePoint(OldCorner, CornerOffset);
}

void TKivText::UpdateCoord(bool Recursive) {
  if (FRasterize) {
    TKivImage::UpdateCoord(Recursive);
    return;
  }
  TKivSlide* Slide = GetSlide();
  if (Slide && Slide->Calculating) return;
  NeedBitmap();
  NeedShadow();
  InternalUpdateCoord();
}

void TKivText::InternalSetTime(double T, bool AFlag, bool Recursive) {
  FTime = T;
  TKivImage::InternalSetTime(T, AFlag, Recursive);
}

// ---- Drawing ------------------------------------------------------------------------------

float TKivText::GetObjectOpacity() {
  if (InButton()) return Parent->GetOpacity() * GetOpacity() / 100;
  return TKivImage::GetObjectOpacity();
}

TBitmapExtParams TKivText::GetImageParams(T3DDrawer* Drawer) {
  TBitmapExtParams P = TKivImage::GetImageParams(Drawer);
  P.ApplyColor = true;
  P.Color = IsPlainText(this) ? ProfiledColor() : CL_WHITE;
  return P;
}

float TKivText::ShadowScale() {
  double H = FLineHeight;
  if (MipIndex > 0) H = double(int64_t(std::nearbyint(H)) >> std::clamp(MipIndex, 0, 62));
  return float(H / 400 * 1.1);
}

float TKivText::ShadowDistScale() { return float(std::nearbyint(FLineHeight * 3.0)); }

void TKivText::InternalDraw(T3DDrawer* Drawer) {
  if (FRasterize) {
    TKivImage::InternalDraw(Drawer);
    return;
  }
  TImage* Image = GetImage();
  if (!Drawer || !Image || GetOpacity() == 0) return;
  const TFloatPoint O{-CornerOffset.X + FGlyphOffset.X + FOriginShift.X,
                      -CornerOffset.Y + FGlyphOffset.Y + FOriginShift.Y};
  TBitmapExtParams Params = GetImageParams(Drawer);
  if (ShadowEnabled && GetShadow()) {
    TShadow* Shadow = GetShadow();
    Shadow->DistScale = ShadowDistScale();
    Shadow->Params.Is3D = ShadowParams.Is3D;
    Shadow->DrawShadow(Drawer, ShadowDrawColor, Basis.Origin, {O.X, O.Y}, Basis.XAxis, Basis.YAxis, float(ShadowAngle),
                       ShadowDistance, Params.Opacity * ShadowOpacity / 100);
  }
  Params.SourceRect = {};
  Drawer->DrawImage(Image, Basis.Origin, O, Basis.XAxis, Basis.YAxis, Params);
}
