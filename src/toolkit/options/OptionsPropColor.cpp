/*
 * Shows a colour in a button and exchanges it as text. The allocator takes a colour helper from
 * the button, and GetSet reads and writes that helper in the format SetText picked. The helper's
 * NotDefine flag marks a colour without a value, for which LastValue supplies the text.
 */
#include "toolkit/options/OptionsPropColor.h"

#include "base/ByteStringList.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/colors/ColorDlgHelper.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/StdControl.h"

namespace {

// A colour text the reader takes as written: one to four items, each a
// decimal number or (the first) '#' and hexadecimal digits.
bool IsColorText(const TByteString& S) {
  const TCommaList L = CommaList(S);
  const int32_t N = L.GetCount();
  if (N < 1 || N > 4) return false;
  for (int32_t I = 0; I < N; ++I) {
    const String Item = L.GetItem(I);
    if (Item.empty()) return false;
    size_t J = 0;
    // '#' is accepted only in the first of at most two items: "#FF8000,128" passes, while
    // "#FF8000,1,2" is checked as decimal and fails at the '#'.
    const bool Hex = Item[0] == u'#' && I == 0 && N <= 2;
    if (Hex) J = 1;
    if (J >= Item.size()) return false;
    for (; J < Item.size(); ++J) {
      const char16_t C = Item[J];
      const bool Digit = C >= u'0' && C <= u'9';
      const bool HexDigit = Digit || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
      if (!(Hex ? HexDigit : Digit)) return false;
    }
  }
  return true;
}

}  // namespace

TOptionsProp_Color::TOptionsProp_Color(TDrawFrame* AFrame) : TOptionsProp(AFrame) {}

String TOptionsProp_Color::GetSet(const String& Value, bool Set) {
  if (!ColorHelper) return String();
  if (Set) {
    // Written always: the value decides whether the colour is defined.
    ColorHelper->SetNotDefine(Value.empty());
    if (!Value.empty()) {
      const TByteString B = StringToByteString(Value);
      // Text of any other shape selects DefColor, yet LastValue still keeps the text as given.
      ColorHelper->SetColorProp(IsColorText(B) ? ByteStrToFColorA(B, ColorHelper->DefColor) : ColorHelper->DefColor);
    }
    LastValue = Value;
  }
  if (ColorHelper->NotDefine) return LastValue;
  const TStringColorFormat F = ColorFormat == 0 ? cfInt : ColorFormat == 2 ? cfByteList : cfHex;
  return FColorAToByteStr(ColorHelper->GetColor(), F, ColorHelper->ShowAlpha).ToString();
}

void TOptionsProp_Color::SetText(const String& Text) {
  const TCommaList L = CommaList(StringToByteString(Text));
  const String Kind = L.GetItem(0);
  // An unknown kind leaves ColorFormat alone, so a new cell stays at hexadecimal.
  if (Kind == u"Color_INT") ColorFormat = 0;
  else if (Kind == u"Color_HEX") ColorFormat = 1;
  else if (Kind == u"Color_RGB") ColorFormat = 2;
  if (L.GetItem(1) == u"usealpha" && ColorHelper) ColorHelper->ShowAlpha = true;
}

TOptionsProp* AllocPropColorDlg(TDrawFrame* AFrame) {
  auto* P = new TOptionsProp_Color(AFrame);
  TFrameButton* B = ALLOCFRAMEBUTTON(P->AddFrame(), String());
  B->SetHSizeMode(CSM_USER);
  // Must be set before SetText runs, which drops "usealpha" when there is no helper.
  P->ColorHelper = GetBtnColorHelper(B);
  P->SetCtrl(B, nullptr);
  return P;
}
