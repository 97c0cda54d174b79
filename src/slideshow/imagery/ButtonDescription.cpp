/*
 * Converts button descriptions to and from their two text forms, JSON and a comma list, and
 * settles which fields a hot or pressed state takes from the normal one. Both forms share the
 * colour text of ButtonColorToStr and StrToButtonColor. The flags written by UpdateEnables are
 * what EffectiveButtonDescription later reads, so they must be renewed after either description
 * changes.
 */
#include "slideshow/imagery/ButtonDescription.h"

#include <cmath>

#include "ini/JSON.h"
#include "slideshow/imagery/IdentFields.h"

namespace {

int32_t BtnHexDigit(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return -1;
}

// A lone last digit counts as a missing pair, and one bad digit makes the whole pair 0.
uint8_t BtnHexPair(const String& S, size_t At) {
  if (At + 1 >= S.size()) return 0;
  const int32_t H = BtnHexDigit(S[At]), L = BtnHexDigit(S[At + 1]);
  return H < 0 || L < 0 ? 0 : uint8_t(H * 16 + L);
}

// A radius or width from outside: negative or non-finite numbers read as 0.
double BtnFraction(TJSONItem* Item) {
  if (!Item) return 0;
  const double V = Item->ToFloat(0);
  return std::isfinite(V) && V > 0 ? V : 0;
}

// Default stands in only for a missing member. A member that is present but malformed still goes
// through StrToButtonColor, where its bad pairs become 0.
TFColorA BtnJSONColor(TJSONItem* Item, const TFColorA& Default) {
  return Item ? StrToButtonColor(Item->ToString()) : Default;
}

}  // namespace

// The result is never empty, so callers may read field 0 unchecked. "a,,b" gives "a", "" and "b".
std::vector<String> SplitButtonFields(const String& S, char16_t Delimiter) {
  std::vector<String> R;
  size_t From = 0;
  for (;;) {
    const size_t At = S.find(Delimiter, From);
    if (At == String::npos) break;
    R.push_back(S.substr(From, At - From));
    From = At + 1;
  }
  R.push_back(S.substr(From));
  return R;
}

namespace {

bool BtnSameNumber(double A, double B) { return A == B; }  // NaN on either side differs

}  // namespace

// Opaque red (A 255, R 255) becomes "FF0000FF": alpha first, red last.
String ButtonColorToStr(const TFColorA& C) {
  static constexpr char16_t Digits[] = u"0123456789ABCDEF";
  const uint8_t Bytes[4] = {C.A, C.B, C.G, C.R};
  String S;
  S.reserve(8);
  for (uint8_t V : Bytes) {
    S += Digits[V >> 4];
    S += Digits[V & 15];
  }
  return S;
}

// Each channel is decoded on its own, so "80FF" gives alpha 128, blue 255, and 0 for green and
// red.
TFColorA StrToButtonColor(const String& S) {
  TFColorA C;
  C.A = BtnHexPair(S, 0);
  C.B = BtnHexPair(S, 2);
  C.G = BtnHexPair(S, 4);
  C.R = BtnHexPair(S, 6);
  return C;
}

void TButtonDescription::SetJSON(TJSONItem* Item) {
  // An item without a member list is refused before any field is touched.
  if (!Item || !Item->GetItems()) return;
  TJSONItem* Fill = Item->GetObject("FillColor");
  const int32_t Type = Fill->Find("FillType") ? Fill->Find("FillType")->ToInt(0) : 0;
  // The editor indexes its captions by the fill type: unknown kinds are a
  // single colour.
  FillType = Type >= 0 && Type < BTNFillTypeCount ? TBTNFillColorType(Type) : fctSingle;
  Color1 = BtnJSONColor(Fill->Find("Color1"), CLA_GRAY);
  Color2 = BtnJSONColor(Fill->Find("Color2"), CLA_GRAY);
  Color3 = BtnJSONColor(Fill->Find("Color3"), CLA_GRAY);
  TJSONItem* Border = Item->GetObject("Border");
  Radius = BtnFraction(Border->Find("Radius"));
  BorderWidth = BtnFraction(Border->Find("Width"));
  BorderColor = BtnJSONColor(Border->Find("Color"), CLA_TRANSPARENT);
}

TJSONItem* TButtonDescription::GetJSON() const {
  TJSONObject* R = JSONObject();
  TJSONItem* Fill = R->GetObject("FillColor");
  Fill->SetValue("FillType", JSONInt(FillType));
  Fill->SetValue("Color1", JSONString(ButtonColorToStr(Color1)));
  Fill->SetValue("Color2", JSONString(ButtonColorToStr(Color2)));
  Fill->SetValue("Color3", JSONString(ButtonColorToStr(Color3)));
  TJSONItem* Border = R->GetObject("Border");
  Border->SetValue("Radius", JSONFloat(Radius, 8));
  Border->SetValue("Width", JSONFloat(BorderWidth, 8));
  Border->SetValue("Color", JSONString(ButtonColorToStr(BorderColor)));
  return R;
}

// The bars keep the three colours inside the fifth comma field, which is why SetData can insist on
// exactly five.
String TButtonDescription::GetData() const {
  return FloatToStr(Radius, 4) + u"," + FloatToStr(BorderWidth, 4) + u"," + ButtonColorToStr(BorderColor) + u"," +
         IntToStr(FillType) + u"," + ButtonColorToStr(Color1) + u"|" + ButtonColorToStr(Color2) + u"|" +
         ButtonColorToStr(Color3);
}

bool TButtonDescription::SetData(const String& Text) {
  const std::vector<String> F = SplitButtonFields(Text, u',');
  if (F.size() != 5) return false;
  double V = 0;
  // The radius is overwritten even when it is bad: unreadable text stores -1 and a negative number
  // stays as read. The result is true all the same, so a caller that needs a valid radius or width
  // has to test the sign itself.
  Radius = ReadIdentFinite(F[0], V) ? V : -1.0;
  if (Radius < 0) return true;
  BorderWidth = ReadIdentFinite(F[1], V) ? V : -1.0;
  if (BorderWidth < 0) return true;
  BorderColor = StrToButtonColor(F[2]);
  int32_t Type = 0;
  if (!ReadIdentInt(F[3], Type)) Type = -1;
  // Leaves FillType and the three colours at their previous values, while radius, width and border
  // colour are already replaced.
  if (Type < 0 || Type >= BTNFillTypeCount) return true;
  FillType = TBTNFillColorType(Type);
  const std::vector<String> C = SplitButtonFields(F[4], u'|');
  Color1 = StrToButtonColor(C.size() > 0 ? C[0] : String());
  Color2 = StrToButtonColor(C.size() > 1 ? C[1] : String());
  Color3 = StrToButtonColor(C.size() > 2 ? C[2] : String());
  return true;
}

void TButtonDescription::UpdateEnables(const TButtonDescription& Base) {
  Enables[bdf_Radius] = !BtnSameNumber(Radius, Base.Radius);
  Enables[bdf_BorderWidth] = !BtnSameNumber(BorderWidth, Base.BorderWidth);
  Enables[bdf_BorderColor] = !IsEqualColorsA(BorderColor, Base.BorderColor, false);
  const bool FillDiffers = FillType != Base.FillType || !IsEqualColorsA(Color1, Base.Color1, false) ||
                           !IsEqualColorsA(Color2, Base.Color2, false) ||
                           !IsEqualColorsA(Color3, Base.Color3, false);
  // Relies on the fill type and the three colours being neighbours in TBTNDescField. A change to
  // Color2 alone switches on all four flags, so a state never mixes its own fill with parts of the
  // normal one.
  for (int32_t I = bdf_FillType; I <= bdf_Color3; ++I) Enables[I] = FillDiffers;
}

TButtonDescription EffectiveButtonDescription(const TButtonDescription& Normal, const TButtonDescription& Desc,
                                              TBTNState State) {
  if (State == bsNone) return Normal;
  // Starts from the state's own values and replaces those whose flag is off, so the stored values
  // under such flags have no effect on the drawing.
  TButtonDescription R = Desc;
  if (!Desc.Enables[bdf_Radius]) R.Radius = Normal.Radius;
  if (!Desc.Enables[bdf_BorderWidth]) R.BorderWidth = Normal.BorderWidth;
  if (!Desc.Enables[bdf_BorderColor]) R.BorderColor = Normal.BorderColor;
  if (!Desc.Enables[bdf_FillType]) R.FillType = Normal.FillType;
  if (!Desc.Enables[bdf_Color1]) R.Color1 = Normal.Color1;
  if (!Desc.Enables[bdf_Color2]) R.Color2 = Normal.Color2;
  if (!Desc.Enables[bdf_Color3]) R.Color3 = Normal.Color3;
  return R;
}
