/*
 * Turns the numbered flat keys of an old picture, text or button into an object with a single key
 * point. Each Convert function calls InitOldObject for the common defaults, overwrites what
 * differs for its kind, and lets PlaceOldObject add the key point with scale and position. A text
 * is measured first, because its pixel size decides its scale. A button also gets a nested text
 * object, made from the same keys and centred in it.
 */
#include "project/convert/OldSlideObjects.h"

#include <cmath>

#include "base/ByteString.h"
#include "ini/IniFile.h"
#include "project/convert/KivConverterSteps.h"
#include "project/convert/OldTextComments.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/imagery/TextComments.h"

namespace {

// 32-bit float nearest integer, a half to the even neighbour.
float OldRoundEven(float V) { return std::nearbyintf(V); }

bool OldFinite(float V) { return std::isfinite(V); }

void SetObjFloat(TIniList* L, const char16_t* Key, double V) { L->GetIdent(Key)->SetFloat(V); }

String OldColorText(TIniFile* Ini, const String& Slide, const String& Key) {
  return ColorToRGBText(IntToFColor(Ini->ReadInteger(Slide, Key, 0)));
}

}  // namespace

// Only codes 6, 8, 9, 10 and 12 use the parameter: 6 with "3" gives GoToSlide(3), while 7 gives
// Pause whatever P holds. 0, the value of a missing key, and unknown codes give an empty action.
String OldActionText(int32_t Code, const String& P) {
  switch (Code) {
    case 1: return u"Exit";
    case 2: return u"NextSlide";
    case 3: return u"PrevSlide";
    case 4: return u"Help";
    case 5: return u"GoToFirstSlide";
    case 6: return u"GoToSlide(" + P + u")";
    case 7: return u"Pause";
    case 8: return u"OpenWebsite('" + P + u"')";
    case 9: return u"WriteEmail('" + P + u"')";
    case 10: return u"RunApp('" + P + u"')";
    case 11: return u"Print";
    case 12: return u"RunAppAndExit('" + P + u"')";
    default: return String();
  }
}

void MeasureOldText(TSize& Size, int32_t& HalfHeight, int32_t FontSize, const String& Text, const String& FontName,
                    TFontStyleSet Style, TTextAlign Align) {
  TInParams P;
  P.Font.Name = FontName;
  P.Font.Size = float(FontSize);
  P.Font.Style = Style;
  P.LineSpacing = 0;
  P.Align = Align;
  Str2StringOld(Text, P.Lines);
  const TOutParams M = GetTextSize(std::move(P));
  Size = M.Size;
  HalfHeight = M.HalfHeight;
}

// Has to run before the kind's own settings, since it writes defaults such as "ShadowDistance" and
// "TranspForClick" that the callers then replace. The GUID is new on each call, so converting the
// same file twice gives different ones.
void InitOldObject(TIniFile* Ini, const String& Slide, TIniList* Obj, const String& Prefix) {
  Obj->SetString(u"GUID", GUID2Str(CreateGUID()));
  Obj->SetString(u"FitMode", u"PlaceInto");
  Obj->SetString(u"PosMode", u"Percent");
  Obj->SetString(u"CenterMode", u"Percent");
  Obj->GetIdent(u"DeltaTime1")->SetInt(0);
  Obj->GetIdent(u"DeltaTime2")->SetInt(0);
  Obj->GetIdent(u"TranspForClick")->SetBool(false);
  Obj->GetIdent(u"PerspectiveCorrection")->SetBool(false);
  Obj->SetString(u"ShadowColor", u"0,0,0");
  SetObjFloat(Obj, u"ShadowDistance", 0.0);
  SetObjFloat(Obj, u"ShadowAngle", 45.0);
  Obj->SetString(u"Action", OldActionText(Ini->ReadInteger(Slide, Prefix + u"action", 0),
                                          Ini->ReadString(Slide, Prefix + u"action_dop", u"")));
}

void PlaceOldObject(TIniFile* Ini, const String& Slide, TIniList* Obj, const String& Prefix, const TGroups& Groups,
                    const TSize& Show, const TSize& Box, bool InBox, bool FixedSize, bool FitToText) {
  // An index from 0 into Groups. -1, the default, and a number past the list both mean that Left
  // and Top are used without a group's offset.
  const int32_t G = Ini->ReadInteger(Slide, Prefix + u"Group", -1);
  float X = float(Ini->ReadInteger(Slide, Prefix + u"Left", 0));
  float Y = float(Ini->ReadInteger(Slide, Prefix + u"Top", 0));
  float W, H;
  if (FitToText && !InBox) {
    W = float(Box.cx), H = float(Box.cy);
  } else {
    W = float(Ini->ReadInteger(Slide, Prefix + u"Width", 0));
    H = float(Ini->ReadInteger(Slide, Prefix + u"Height", 0));
  }
  if (G >= 0 && size_t(G) < Groups.size()) {
    X += Groups[size_t(G)].Left;
    Y += Groups[size_t(G)].Top;
  }
  auto* K = new TIniObject(Obj, u"KeyPoint1", u"KeyPoint");
  K->GetIdent(u"Time")->SetInt(0);
  K->SetString(u"Origin", u"SlideBegin");
  SetObjFloat(K, u"Opacity", 100.0);
  SetObjFloat(K, u"Angle", 0.0);
  auto SetScale = [&](float S) {
    // A side of 0 gives no scale: the key point's plain 100 instead.
    SetObjFloat(K, u"ScaleX", OldFinite(S) ? S : 100.0);
    SetObjFloat(K, u"ScaleY", OldFinite(S) ? S : 100.0);
  };
  if (InBox) {
    Obj->SetString(u"FitMode", W / H >= float(Box.cx) / float(Box.cy) ? u"PlaceInto" : u"Cover");
    // Inside a button the scale is relative to the button, not to the show: a text measured 20
    // high in a button 50 high gets 40. Its own Left, Top and group play no part, as it sits in
    // the centre.
    SetScale(float(Box.cy) * 100 / H);
    K->SetString(u"Position", u"0,0");
  } else {
    const float ScreenAspect = float(Show.cx) / float(Show.cy), ObjectAspect = W / H;
    if (FitToText) {
      SetScale(H * 100 / float(Show.cy));
      Obj->SetString(u"FitMode", ScreenAspect >= ObjectAspect ? u"PlaceInto" : u"Cover");
    } else {
      // Takes the larger of the two shares of the show. A 200 x 100 picture in a 1000 x 800 show
      // has aspect 2 against 1.25, so its width decides and gives 20 rather than 12.5. Texts above
      // go by their height alone.
      SetScale(ScreenAspect >= ObjectAspect ? H * 100 / float(Show.cy) : W * 100 / float(Show.cx));
    }
    float CX = W * 0.5f + X, CY = H * 0.5f + Y;
    if (FixedSize) CX = OldRoundEven(CX), CY = OldRoundEven(CY);
    // Positions are those of the object's centre, from -100 at the left or top edge to 100 at the
    // opposite one. In a show 1000 wide, Left 100 and Width 200 put the centre at 200, which gives
    // 200 * 100 / 1000 * 2 - 100 = -60.
    const float PX = CX * 100 / float(Show.cx) * 2 - 100, PY = CY * 100 / float(Show.cy) * 2 - 100;
    if (OldFinite(PX) && OldFinite(PY))
      K->GetIdent(u"Position")->SetData(FloatListToByteString({PX, PY}, 0, 2, 16));
    else
      K->SetString(u"Position", u"0,0");
  }
  K->SetString(u"CenterPos", u"0,0");
}

void ConvertOldPicture(TIniFile* Ini, const String& Slide, TIniList* Obj, const String& Prefix,
                       const TGroups& Groups, const TSize& Show, bool FixedSize) {
  InitOldObject(Ini, Slide, Obj, Prefix);
  Obj->GetIdent(u"ShadowEnable")
      ->SetBool(Ini->ReadBool(Slide, Prefix + u"PictureShadow", false) &&
                !Ini->ReadBool(Slide, Prefix + u"Transparent", false));
  // Whole-number arithmetic cuts off fractions at both steps: a length of 10 gives 40 / 9 = 4 as
  // the size and 2 as the distance.
  const int32_t L = Ini->ReadInteger(Slide, Prefix + u"PictureShadowLength", 0) * 4;
  const int32_t Size = L / 9;
  Obj->GetIdent(u"ShadowSize")->SetInt(Size);
  Obj->GetIdent(u"ShadowDistance")->SetInt(Size / 2);
  // The factor is 100 / 255, so the default of 255 becomes 100 percent.
  SetObjFloat(Obj, u"ShadowOpacity",
              Ini->ReadInteger(Slide, Prefix + u"PictureShadowOpacity", 255) * 0.39215686274509803);
  Obj->GetIdent(u"Antialiased")->SetBool(!FixedSize);
  Obj->GetIdent(u"SimpleBlure")->SetBool(false);
  Obj->SetString(u"ImageName", Ini->ReadString(Slide, Prefix + u"PictureFN", u""));
  PlaceOldObject(Ini, Slide, Obj, Prefix, Groups, Show, {0, 0}, false, FixedSize, false);
}

void ConvertOldText(TIniFile* Ini, const String& Slide, TIniList* Obj, const String& Prefix, const TGroups& Groups,
                    const TSize& Show, bool IsHyperlink, bool InButton, bool FixedSize) {
  InitOldObject(Ini, Slide, Obj, Prefix);
  Obj->GetIdent(u"TranspForClick")->SetBool(InButton);
  Obj->GetIdent(u"ShadowEnable")->SetBool(!Ini->ReadBool(Slide, Prefix + u"HideShadow", true));
  SetObjFloat(Obj, u"ShadowOpacity", 100.0);
  SetObjFloat(Obj, u"ShadowSize", 0.0);
  Obj->SetString(u"ShadowColor", OldColorText(Ini, Slide, Prefix + u"Shd_Color"));

  String T = u"\"";
  if (InButton || IsHyperlink) {
    T += Ini->ReadString(Slide, Prefix + u"Caption", u"");
    Obj->SetString(u"TextColor", OldColorText(Ini, Slide, Prefix + u"Lnk_Color"));
    Obj->SetString(u"TextColorHover", OldColorText(Ini, Slide, Prefix + u"Lnk_moved_Color"));
    Obj->SetString(u"TextColorClick", OldColorText(Ini, Slide, Prefix + u"Lnk_clicked_Color"));
    // Comes after the link colour has been stored, because a button with a font colour of its own
    // replaces it.
    if (InButton && !Ini->ReadBool(Slide, Prefix + u"Def_font_color", true))
      Obj->SetString(u"TextColor", OldColorText(Ini, Slide, Prefix + u"Font_color"));
  } else {
    // A count beyond the keys the section holds names only missing lines.
    TIniSection* S = Ini->FindSection(Slide);
    const int32_t Count = std::min(Ini->ReadInteger(Slide, Prefix + u"TextCount", 0), S ? S->GetCount() : 0);
    for (int32_t J = 1; J <= Count; ++J) T += Ini->ReadString(Slide, Prefix + u"Text" + IntToStr(J), u"") + u"^&";
    // Each line was added with "^&" behind it, and the last pair goes, so lines a and b end as
    // "a^&b" in quotes. Without lines there is only the opening quote, which is too short to cut
    // two characters from.
    if (Count > 0) T.resize(T.size() - 2);
    Obj->SetString(u"TextColor", OldColorText(Ini, Slide, Prefix + u"Font_Color"));
  }
  T += u"\"";
  Obj->SetString(u"Text", T);

  String FontName = Ini->ReadString(Slide, Prefix + u"Font_Name", u"Arial");
  if (FontName == u"MS Sans Serif") FontName = u"Microsoft Sans Serif";
  Obj->SetString(u"FontName", FontName);
  const int32_t F = int32_t(OldFontSize(Ini->ReadInteger(Slide, Prefix + u"Font_Size", 10)));
  SetObjFloat(Obj, u"FontSize", F);
  String Style;
  for (const char16_t* Word : {u"Bold", u"Italic", u"Underline", u"StrikeOut"})
    if (Ini->ReadBool(Slide, Prefix + u"Font_Style_" + Word, false)) Style += (Style.empty() ? u"" : u",") + String(Word);
  Obj->SetString(u"FontStyle", Style);
  const String Align = Ini->ReadString(Slide, Prefix + u"Comm_Align", u"center");
  Obj->SetString(u"TextAlign", Align);
  // Divided by the font size, so a height of 2 at size 20 gives 280 / 20 = 14. Size 0 gives
  // infinity or NaN, which the next line stores as 0; its limit of 2e9 keeps the cast within 32
  // bits.
  const float Spacing = float(Ini->ReadInteger(Slide, Prefix + u"Comm_Height", 0) * 140) / float(F);
  Obj->GetIdent(u"LineSpacing")->SetInt(OldFinite(Spacing) && std::fabs(Spacing) < 2e9f ? int32_t(OldRoundEven(Spacing)) : 0);

  TSize Size;
  int32_t HalfHeight = 0;
  // The style is read back from the "FontStyle" key stored above, so that key must be written
  // before measuring. T goes in with its quotes and "^&" marks, as Str2StringOld does the
  // splitting.
  MeasureOldText(Size, HalfHeight, F, T, FontName, ReadFontStyle(Obj->FindIdent(u"FontStyle"), 0),
                 TextAlignOf(Align, ta_Center));
  // A third of a pixel's share of the half height: 10 gives 1 / 10 * 100 / 3, about 3.33.
  SetObjFloat(Obj, u"ShadowDistance", HalfHeight != 0 ? 1.0 / HalfHeight * 100 / 3 : 0.0);
  const double MaxW = Size.cx * 100.0 / Show.cx, MaxH = Size.cy * 100.0 / Show.cy;
  SetObjFloat(Obj, u"MaxVisibleWidth", std::isfinite(MaxW) ? MaxW : 0.0);
  SetObjFloat(Obj, u"MaxVisibleHeight", std::isfinite(MaxH) ? MaxH : 0.0);
  Obj->GetIdent(u"BitmapSize")->SetData(IntListToByteString({Size.cx, Size.cy}, 0, 2));
  Obj->GetIdent(u"AutoFontQuality")->SetBool(true);
  PlaceOldObject(Ini, Slide, Obj, Prefix, Groups, Show, Size, InButton, FixedSize, true);
}

void ConvertOldButton(TIniFile* Ini, const String& Slide, TIniList* Obj, const String& Prefix,
                      const TGroups& Groups, const TSize& Show, bool FixedSize) {
  InitOldObject(Ini, Slide, Obj, Prefix);
  Obj->GetIdent(u"ShadowEnable")->SetBool(true);
  SetObjFloat(Obj, u"ShadowSize", 5.0);
  SetObjFloat(Obj, u"ShadowOpacity", 30.0);
  Obj->SetString(u"Filtering", u"Nearest");
  Obj->SetString(u"Theme", Ini->ReadBool(Slide, Prefix + u"Transparent", false) ? u"Transparent" : u"Silver");
  const int32_t H = Ini->ReadInteger(Slide, Prefix + u"Height", 1);
  // A button of no height has no proportion: its minimum width stays unset.
  if (H != 0) SetObjFloat(Obj, u"BtnMinWidth", Ini->ReadInteger(Slide, Prefix + u"Width", 0) * 100.0 / H);
  SetObjFloat(Obj, u"BtnOffsetX", 0.0);
  PlaceOldObject(Ini, Slide, Obj, Prefix, Groups, Show, {0, 0}, false, FixedSize, false);
  // The caption is a child of the button and shares its key prefix, so it takes the same action,
  // and the "Width" and "Height" it reads are the button's. That is what PlaceOldObject needs to
  // scale the text to its box.
  auto* Caption = new TIniObject(Obj, u"Text1", u"Text");
  ConvertOldText(Ini, Slide, Caption, Prefix, Groups, Show, false, true, FixedSize);
}
