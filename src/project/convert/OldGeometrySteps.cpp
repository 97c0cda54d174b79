/*
 * Recomputes the layout values of old scene objects in place on the ini tree. The walks go down
 * through child objects, measure them from stored sizes, picture files or button themes, and
 * rewrite the object's own keys or its key points; in the scaling walks, the size found for an
 * object is the parent size of its children. Several steps overwrite the values they read, so
 * ParceObject2, ParceObject3 and ParceObject4 would scale their own results again if they ran
 * twice on one tree. Results that are not finite are dropped, which keeps the old value.
 */
#include "project/convert/OldGeometrySteps.h"

#include <cmath>
#include <limits>
#include <vector>

#include "base/ByteString.h"
#include "base/ByteStringList.h"
#include "base/StrUtils.h"
#include "graphics/core/ColorTypes.h"
#include "ini/IniFile.h"
#include "project/convert/OldTextComments.h"
#include "project/convert/KivConverterSteps.h"
#include "project/convert/KivProjectConverter1.h"
#include "project/format/PathFinder.h"
#include "project/format/IniQueries.h"
#include "project/format/ValueCodecs.h"
#include "project/model/SlideConverter.h"
#include "graphics/formats/ImageSize.h"

namespace {

bool IsGeoType(const TIniItem* O, const char16_t* Type) { return IsIniObjectType(O, Type); }
bool IsGeoKeyPoint(const TIniItem* O) { return IsGeoType(O, u"KeyPoint"); }
int32_t GeoObjectCount(const TIniList* L) { return TObjectList::GetCount(L->Objects); }
TIniList* GeoObjectAt(const TIniList* L, int32_t I) { return L->Objects->GetItem(I); }

// Nearest integer, ties to even; a value outside 32 bits (or NaN) is
// clamped so a damaged project cannot make the conversion undefined.
int32_t RoundToInt32(double V) {
  if (std::isnan(V)) return 0;
  // nearbyint follows the current rounding mode, which by default takes 2.5 to 2 and 3.5 to 4.
  // Infinities pass through it and are caught by the two bounds below.
  const double R = std::nearbyint(V);
  if (R >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (R <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(R);
}

// Writes V unless it is not finite (the key keeps its value then).
void SetFiniteFloat(TIniList* O, const char16_t* Key, double V) {
  if (std::isfinite(V)) O->GetIdent(Key)->SetFloat(V);
}

void SetFloatList(TIniList* O, const char16_t* Key, const std::vector<double>& Values) {
  // The list is written whole or not at all: one value that is not finite leaves the old list in
  // place, so old and new units never mix in one key.
  for (double V : Values)
    if (!std::isfinite(V)) return;
  O->GetIdent(Key)->SetData(FloatListToByteString(Values, 0, int32_t(Values.size()), 16));
}

// The bottom of "name,left,top,right,bottom" (a field that is missing or not
// an integer reads 0).
int32_t BtnRectBottom(const String& Text) {
  size_t Start = 0;
  // Start steps over four commas and then stands on the fifth field, so "n,0,0,90,40" gives 40.
  // When no further comma follows, find returns npos and substr takes the rest of the text.
  for (int32_t Field = 0; Field < 4; ++Field) {
    Start = Text.find(u',', Start);
    if (Start == String::npos) return 0;
    ++Start;
  }
  return StrToIntDef(Text.substr(Start, Text.find(u',', Start) - Start), 0);
}

}  // namespace

int32_t TOldGeometrySteps::FitMode(TIniList* O) {
  static const TDynStringArray Texts = {u"None", u"PlaceInto", u"Cover"};
  return TIniItem::Select(O->FindIdent(u"FitMode"), Texts, true, 1);
}

int32_t TOldGeometrySteps::PosMode(TIniList* O) {
  static const TDynStringArray Texts = {u"Absolute", u"Percent"};
  return TIniItem::Select(O->FindIdent(u"PosMode"), Texts, true, 1);
}

// Tests each object before its children and stops at the first hit. The answer is only meaningful
// before ParceObject, which replaces both old mode values.
bool TOldGeometrySteps::NeedConvert(TIniList* L) {
  for (int32_t I = 0; I < GeoObjectCount(L); ++I) {
    TIniList* O = GeoObjectAt(L, I);
    if (FitMode(O) == 0 || PosMode(O) == 0 || NeedConvert(O)) return true;
  }
  return false;
}

bool TOldGeometrySteps::HasButtons(TIniList* L) {
  for (int32_t I = 0; I < GeoObjectCount(L); ++I) {
    TIniList* O = GeoObjectAt(L, I);
    if (IsGeoType(O, u"button") || HasButtons(O)) return true;
  }
  return false;
}

String TOldGeometrySteps::ResourcePath(const String& Stored) const {
  return RecoverResourceFilePath(Stored, Owner->FileName, Owner->ProjectFolder);
}

void TOldGeometrySteps::ParceObject(TIniList* L, TSize ParentSize) {
  // Only objects lying directly in a section can set FixedSizeFound; nested ones are converted in
  // the same way but do not count.
  const bool TopLevel = L->IsA(ic_Section);
  for (int32_t I = 0; I < GeoObjectCount(L); ++I) {
    TIniList* O = GeoObjectAt(L, I);
    if (IsGeoKeyPoint(O)) continue;
    // Both modes are read before the keys are overwritten, because ChangeKeyPoints chooses its
    // formulas by the old ones.
    const int32_t Fit = FitMode(O);
    const int32_t Pos = PosMode(O);
    if (Fit == 0) O->SetString(u"FitMode", u"PlaceInto");
    O->SetString(u"PosMode", u"Percent");
    // Once set the flag stays set, so it sums up the calls made for one converter.
    if (!Owner->FixedSizeFound) Owner->FixedSizeFound = Fit == 0 && TopLevel;
    const TSize S = GetAnyObjectSize(O);
    ChangeKeyPoints(O, S, ParentSize, Fit, Pos);
    ParceObject(O, S);
  }
}

// Rewrites the key points directly under O, where S is the size of O and P that of its parent. The
// three tested values are the divisors used below, so if one of them is zero the key points keep
// their numbers.
void TOldGeometrySteps::ChangeKeyPoints(TIniList* O, TSize S, TSize P, int32_t Fit, int32_t Pos) {
  if (P.cx == 0 || P.cy == 0 || S.cy == 0) return;
  for (int32_t I = 0; I < GeoObjectCount(O); ++I) {
    TIniList* K = GeoObjectAt(O, I);
    if (!IsGeoKeyPoint(K)) continue;
    if (Fit == 0) {
      const float Sx = float(TIniItem::ToFloat(K->FindIdent(u"ScaleX"), 100));
      const float Sy = float(TIniItem::ToFloat(K->FindIdent(u"ScaleY"), 100));
      const float ObjectRatio = float(S.cx) / float(S.cy);
      const float ParentRatio = float(P.cx) / float(P.cy);
      // The side that fills the parent first decides the scale. An 800 x 200 object in a 1000 x
      // 500 parent is limited by its width, so 100 becomes 80: fitted it would be 1000 wide, and
      // 80 percent of that is the old 800 pixels.
      if (ParentRatio < ObjectRatio) {
        SetFiniteFloat(K, u"ScaleX", float(S.cx) * Sx / float(P.cx));
        SetFiniteFloat(K, u"ScaleY", float(S.cx) * Sy / float(P.cx));
      } else {
        // Equal ratios come here too: a 400 x 300 object in an 800 x 600 parent gets 300 * 100 /
        // 600 = 50.
        SetFiniteFloat(K, u"ScaleX", float(S.cy) * Sx / float(P.cy));
        SetFiniteFloat(K, u"ScaleY", float(S.cy) * Sy / float(P.cy));
      }
    }
    if (Pos == 0) {
      const TFloatPoint Pt = ReadFloatPoint(K, u"Position", TFloatPoint{0, 0});
      // Half the parent's size is 100 on the new scale, so 250 pixels in a parent 1000 wide become
      // 50.
      const float X = Pt.X / float(P.cx) * 200;
      const float Y = Pt.Y / float(P.cy) * 200;
      SetFloatList(K, u"Position", {double(X), double(Y)});
    }
  }
}

// Objects other than buttons are measured as well, since a button may lie inside them and needs
// its parent's size.
void TOldGeometrySteps::ParceObject3(TIniList* L, TSize ParentSize) {
  for (int32_t I = 0; I < GeoObjectCount(L); ++I) {
    TIniList* O = GeoObjectAt(L, I);
    if (IsGeoKeyPoint(O)) continue;
    const TSize S = GetAnyObjectSize(O);
    if (IsGeoType(O, u"button")) ChangeKeyPoints2(O, S, ParentSize, FitMode(O));
    ParceObject3(O, S);
  }
}

// Restates scales that relate to the button filling the parent's width as scales of the parent's
// height.
void TOldGeometrySteps::ChangeKeyPoints2(TIniList* O, TSize S, TSize P, int32_t Fit) {
  // A zero width would divide the parent width by zero below.
  if (S.cy == 0 || P.cy == 0 || S.cx == 0) return;
  const float ObjectRatio = float(S.cx) / float(S.cy);
  const float ParentRatio = float(P.cx) / float(P.cy);
  // Only the cases in which the width decides go on: "PlaceInto" when the parent is relatively
  // narrower than the button, and "Cover" when it is not. In the other cases the scales stay as
  // they are.
  if (!((Fit == 1 && ParentRatio < ObjectRatio) || (Fit == 2 && !(ParentRatio < ObjectRatio)))) return;
  for (int32_t I = 0; I < GeoObjectCount(O); ++I) {
    TIniList* K = GeoObjectAt(O, I);
    if (!IsGeoKeyPoint(K)) continue;
    const double Sx = TIniItem::ToFloat(K->FindIdent(u"ScaleX"), 100);
    const double Sy = TIniItem::ToFloat(K->FindIdent(u"ScaleY"), 100);
    // H is the button's height in pixels at the old scale. A 200 x 50 button in an 800 x 600
    // parent at scale 100 gets H = 800 * 50 / 200 = 200, so both scales become 33.3. The product
    // is formed in 64 bits because two 32-bit sizes can overflow.
    const float H = float(Sy * (double(int64_t(P.cx) * int64_t(S.cy)) / double(S.cx)) / 100);
    // The proportion between the two scales is kept. With an old ScaleY of 0 this is 0 / 0, and
    // SetFiniteFloat then leaves ScaleX alone.
    SetFiniteFloat(K, u"ScaleX", 100.0 * H / P.cy * Sx / Sy);
    SetFiniteFloat(K, u"ScaleY", 100.0 * H / P.cy);
  }
}

TSize TOldGeometrySteps::GetAnyObjectSize(TIniList* O) {
  if (IsGeoType(O, u"button")) return GetBtnSize(O);
  if (IsGeoType(O, u"box") || IsGeoType(O, u"frame")) return ReadSize(O->FindIdent(u"Size"), TSize{0, 0});
  if (IsGeoType(O, u"text") || IsGeoType(O, u"textcomment"))
    return ReadSize(O->FindIdent(u"BitmapSize"), TSize{0, 0});
  // Types not handled above are measured by their picture file, and an object without one counts
  // as 0 x 0.
  const String Name = O->GetString(u"ImageName", String());
  if (Name.empty()) return TSize{0, 0};
  uint16_t W = 0, H = 0;
  GetAnyImageSize(ResourcePath(Name), W, H);
  return TSize{W, H};
}

// The theme gives the height N, and the width grows with the text. With N = 40, a text bitmap of
// 300 x 60 and the defaults, K is 20 and the text adds 20 * 300 / 60 = 100, so Bw is 140 and the
// button 140 x 40. If no bottom value is found, N is 0 and so is the whole size.
TSize TOldGeometrySteps::GetBtnSize(TIniList* O) {
  const String Theme = O->GetString(u"Theme", u"aqua");
  TRef<TIniFile> Btn = MakeRef<TIniFile>();
  // Measured as drawn: a style that is not installed is drawn as "Aqua".
  if (!Btn->LoadFromFile(Owner->ButtonsPath + Theme + u"/btn.ini"))
    static_cast<void>(Btn->LoadFromFile(Owner->ButtonsPath + u"Aqua/btn.ini"));
  const int32_t N = BtnRectBottom(Btn->ReadString(u"NormalState", u"RightBottom", String()));
  TIniObject* T = FindIniObjectByType(O, u"text", nullptr);
  const TSize B = T ? ReadSize(T->FindIdent(u"BitmapSize"), TSize{0, 0}) : TSize{0, 0};
  const float OffX = float(TIniItem::ToFloat(O->FindIdent(u"BtnOffsetX"), 100));
  const float MinW = float(TIniItem::ToFloat(O->FindIdent(u"BtnMinWidth"), 100));
  TIniObject* TChild = T ? T->FindFirstObject() : nullptr;
  // The scale is read from the first child object of the text. The static form of FindIdent is
  // used because TChild can be null.
  const float ScaleX = float(TIniItem::ToFloat(TIniList::FindIdent(TChild, u"ScaleX"), 50));
  const int32_t K = RoundToInt32(float(N) * (100 - ScaleX) / 100);
  const int32_t A = RoundToInt32(float(N) * MinW / 100);
  // A text without a height adds no width.
  const float TextPart = B.cy != 0 ? float(N - K) * float(B.cx) / float(B.cy) : 0.0f;
  const int32_t Bw = RoundToInt32(float(N) * OffX / 100 + TextPart);
  // The minimum width and N are both lower bounds, so a button is never narrower than it is high.
  return TSize{std::max({A, Bw, N}), N};
}

void TOldGeometrySteps::ParceObject2(TIniList* L) {
  // The index found in this list is cast to TTextAlign, so its order has to match that enum.
  static const TDynStringArray Aligns = {u"Left", u"Center", u"Right"};
  for (int32_t I = 0; I < GeoObjectCount(L); ++I) {
    TIniList* O = GeoObjectAt(L, I);
    // Shadows default to on for texts but to off for buttons, so a missing "ShadowEnable" is
    // treated differently in the two branches.
    if ((IsGeoType(O, u"text") || IsGeoType(O, u"textcomment")) &&
        TIniItem::ToBool(O->FindIdent(u"ShadowEnable"), true)) {
      TInParams In;
      Str2StringOld(O->GetString(u"Text", String()), In.Lines);
      In.Font.Name = O->GetString(u"FontName", u"Arial");
      In.Font.Size = OldFontSize(TIniItem::ToFloat(O->FindIdent(u"FontSize"), 72));
      In.Font.Style = ReadFontStyle(O->FindIdent(u"FontStyle"), 0);
      In.LineSpacing = TIniItem::ToInt(O->FindIdent(u"LineSpacing"), 0);
      In.Align = TTextAlign(TIniItem::Select(O->FindIdent(u"TextAlign"), Aligns, true, 1));
      const TOutParams Out = GetTextSize(In);
      const TSize B = ReadSize(O->FindIdent(u"BitmapSize"), TSize{0, 0});
      // A text that measures no height keeps its shadow size.
      if (Out.HalfHeight != 0) {
        // The new size relates the side of a square with the bitmap's area to the measured half
        // height. A 400 x 100 bitmap has the side 200, so with HalfHeight 50 a shadow of 16
        // becomes 200 * 16 / 50 = 64.
        const long double Size = std::sqrt((long double)B.cx * (long double)B.cy) *
                                 (long double)TIniItem::ToFloat(O->FindIdent(u"ShadowSize"), 16) /
                                 (long double)Out.HalfHeight;
        SetFiniteFloat(O, u"ShadowSize", double(Size));
      }
    } else if (IsGeoType(O, u"button") && TIniItem::ToBool(O->FindIdent(u"ShadowEnable"), false)) {
      // For buttons the factor is the root of width over height: 160 x 40 gives 2, and a shadow of
      // 16 becomes 32.
      const TSize S = GetBtnSize(O);
      if (S.cy != 0)
        SetFiniteFloat(O, u"ShadowSize",
                       std::sqrt(double(S.cx) / double(S.cy)) * TIniItem::ToFloat(O->FindIdent(u"ShadowSize"), 16));
    }
    ParceObject2(O);
  }
}

void TOldGeometrySteps::ParceObject4(TIniList* L) {
  for (int32_t I = 0; I < GeoObjectCount(L); ++I) {
    TIniList* O = GeoObjectAt(L, I);
    if (IsGeoKeyPoint(O)) continue;
    if (IsGeoType(O, u"image") || IsGeoType(O, u"mainimage")) {
      const TSize S = GetAnyObjectSize(O);
      if (S.cx > 0 && S.cy > 0) {
        // A rectangle of zeros means no crop and is left alone. In an 800 x 600 picture the old
        // 80,60,720,540 becomes the margins 10,10,10,10.
        const TFloatRect R = ReadFloatRect(O->FindIdent(u"CropRect"), TFloatRect{});
        const int32_t W = TIniItem::ToInt(O->FindIdent(u"BorderWidth"), 20);
        const float H = float(S.cy);
        const float Wd = float(S.cx);
        // The old rectangle is the part of the picture shown, in its pixels:
        // it becomes the margins cut from each side, in percent of the
        // side they are cut from (as the crop is drawn), switched on, so
        // that the picture shows the pixels it showed.
        if (R.Left != 0 || R.Top != 0 || R.Right != 0 || R.Bottom != 0) {
          SetFloatList(O, u"CropRect",
                       {double(R.Left / Wd * 100), double(R.Top / H * 100), double((Wd - R.Right) / Wd * 100),
                        double((H - R.Bottom) / H * 100)});
          O->GetIdent(u"EnableCrop")->SetBool(true);
        }
        // The border is in percent of the picture's height, so 20 pixels at a height of 600 become
        // 3.33.
        O->GetIdent(u"BorderWidth")->SetFloat(float(W) / H * 100);
      } else {
        // Pixels cannot be turned into percentages without a picture size, so a fixed border is
        // written and the crop is cleared.
        O->GetIdent(u"BorderWidth")->SetFloat(3.4);
        O->SetString(u"CropRect", u"0,0,0,0");
      }
    }
    ParceObject4(O);
  }
}

// This walk does not recurse, so pictures nested in other objects get no tags.
void TOldGeometrySteps::ParceObject5(TIniList* L) {
  for (int32_t I = 0; I < GeoObjectCount(L); ++I) {
    TIniList* O = GeoObjectAt(L, I);
    if (!IsGeoType(O, u"image") && !IsGeoType(O, u"mainimage")) continue;
    const String Name = O->GetString(u"ImageName", String());
    if (!Name.empty()) WriteGifTagDataToIniObject(O, ResourcePath(Name));
  }
}

void TOldGeometrySteps::ParceObject6(TIniList* L) {
  DeleteKey(L, u"ZSort");
  for (int32_t I = 0; I < GeoObjectCount(L); ++I) {
    TIniList* O = GeoObjectAt(L, I);
    if (IsGeoKeyPoint(O)) continue;
    if (IsGeoType(O, u"image") || IsGeoType(O, u"mainimage") || IsGeoType(O, u"text") ||
        IsGeoType(O, u"textcomment")) {
      // Both flags set give 0.5 and neither gives -0.5; with exactly one set no bias is written.
      // Missing flags read as false, so a picture without either key gets -0.5.
      const bool Blur = TIniItem::ToBool(O->FindIdent(u"SimpleBlure"), false);
      const bool Mips = TIniItem::ToBool(O->FindIdent(u"MipLevels"), false);
      if (Mips && Blur) O->GetIdent(u"MipLodBias")->SetFloat(0.5);
      else if (!Mips && !Blur) O->GetIdent(u"MipLodBias")->SetFloat(-0.5);
    }
    // The flags can go only after the bias was derived from them, and they are removed from
    // objects of other types as well.
    DeleteKey(O, u"MipLevels");
    DeleteKey(O, u"SimpleBlure");
    ParceObject6(O);
  }
}
