/*
 * Checks how a button state's look is stored, read back and combined with the normal state.
 * Colours go through an eight-digit text form that both the JSON form and the shorter comma form
 * use. Reading is forgiving: bad or absent values turn into fixed fallbacks, and what those are
 * differs between the two forms. UpdateEnables then marks where a state departs from the normal
 * one, and EffectiveButtonDescription uses those marks to choose between the two, so the marks
 * must be set before it is called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/RefObject.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"
#include "slideshow/imagery/ButtonDescription.h"

namespace {

// A third has no exact decimal form, so writing it shows the rounding. The colours have unequal
// bytes, so swapped channels would show up in the text.
TButtonDescription ButtonDescSample() {
  TButtonDescription D;
  D.Radius = 1.0 / 3;
  D.BorderWidth = 0.05;
  D.BorderColor = FColorA(0x10, 0x20, 0x30, 0xFF);
  D.FillType = fctY3Gradient;
  D.Color1 = FColorA(255, 0, 0, 255);
  D.Color2 = FColorA(0, 0, 255, 0x80);
  D.Color3 = FColorA(1, 2, 3, 4);
  return D;
}

// Compares the seven stored values exactly and leaves out Enables, which callers check by
// themselves. A NaN size makes two descriptions differ, even a copy and its source.
bool ButtonDescSame(const TButtonDescription& A, const TButtonDescription& B) {
  return A.Radius == B.Radius && A.BorderWidth == B.BorderWidth && A.BorderColor == B.BorderColor &&
         A.FillType == B.FillType && A.Color1 == B.Color1 && A.Color2 == B.Color2 && A.Color3 == B.Color3;
}

TRef<TJSONItem> ButtonDescParse(const char* Text) { return TRef<TJSONItem>::Adopt(ParseJSONStr(Text)); }

TEST(ButtonDescription, ColourTextReadsPairsAlphaBlueGreenRed) {
  EXPECT_EQ(ButtonColorToStr(CLA_GRAY), u"FF808080");
  EXPECT_EQ(ButtonColorToStr(FColorA(0x0A, 0x0B, 0x0C, 0x01)), u"010C0B0A");
  EXPECT_EQ(StrToButtonColor(u"FF808080"), CLA_GRAY);
  EXPECT_EQ(StrToButtonColor(u"ff808080"), CLA_GRAY);
  EXPECT_EQ(StrToButtonColor(u"fF0c0B0a"), FColorA(0x0A, 0x0B, 0x0C, 0xFF));
  // The one pair present is the alpha; the absent pairs read as 0.
  EXPECT_EQ(StrToButtonColor(u"80"), FColorA(0, 0, 0, 0x80));
  EXPECT_EQ(StrToButtonColor(u"G0808080"), FColorA(0x80, 0x80, 0x80, 0));  // a bad first pair: alpha 0
  EXPECT_EQ(StrToButtonColor(u"FF80808"), FColorA(0, 0x80, 0x80, 0xFF));   // a half pair reads as 0
  EXPECT_EQ(StrToButtonColor(u"FF808080ZZZZ"), CLA_GRAY);                  // extra characters ignored
  EXPECT_EQ(StrToButtonColor(u""), CLA_TRANSPARENT);
}

TEST(ButtonDescription, JSONMembersInOrderWithEightDecimals) {
  const TButtonDescription D = ButtonDescSample();
  TRef<TJSONItem> J = TRef<TJSONItem>::Adopt(D.GetJSON());
  EXPECT_EQ(JSONItemToCompactStr(J.Get()),
            "{FillColor:{FillType:2,Color1:\"FF0000FF\",Color2:\"80FF0000\",Color3:\"04030201\"},"
            "Border:{Radius:0.33333333,Width:0.05,Color:\"FF302010\"}}");
  TButtonDescription R;
  R.SetJSON(J.Get());
  EXPECT_EQ(R.Radius, 0.33333333);
  // The text kept eight decimals of the radius, so the exact value is put back before the other
  // fields are compared.
  R.Radius = D.Radius;
  EXPECT_TRUE(ButtonDescSame(R, D));
}

TEST(ButtonDescription, JSONReadingDefaultsAndOutsideValues) {
  // No "Border": square, no border, transparent border colour; the empty
  // object is added to the caller's tree.
  TRef<TJSONItem> J = ButtonDescParse(R"({"FillColor":{"FillType":1,"Color1":"FF0000FF"}})");
  // Starts from a filled description, so a field that reading skipped would keep its sample value
  // and fail below.
  TButtonDescription D = ButtonDescSample();
  D.Enables[3] = true;
  D.SetJSON(J.Get());
  EXPECT_EQ(D.Radius, 0);
  EXPECT_EQ(D.BorderWidth, 0);
  EXPECT_EQ(D.BorderColor, CLA_TRANSPARENT);
  EXPECT_EQ(D.FillType, fctYGradient);
  EXPECT_EQ(D.Color1, FColorA(255, 0, 0, 255));
  // An absent fill colour falls back to grey, unlike an absent border colour, which becomes
  // transparent.
  EXPECT_EQ(D.Color2, CLA_GRAY);
  EXPECT_EQ(D.Color3, CLA_GRAY);
  EXPECT_TRUE(D.Enables[3]);  // flags are not stored
  ASSERT_NE(J->Find("Border"), nullptr);

  // Fill types beyond the last kind, negative or non-finite sizes.
  struct Case {
    // Type 4 is the highest number accepted; 5, -3 and 260 fall back to the single colour. 260
    // would become 4 if cut to a byte, so the range has to be checked on the full number. A width
    // of 2 passes, as reading sets no upper limit there.
    const char* Text;
    TBTNFillColorType Type;
    double Radius, Width;
  } const Cases[] = {
      {R"({"FillColor":{"FillType":5},"Border":{"Radius":-1,"Width":0.5}})", fctSingle, 0, 0.5},
      {R"({"FillColor":{"FillType":-3},"Border":{"Radius":-1e999,"Width":-0.1}})", fctSingle, 0, 0},
      {R"({"FillColor":{"FillType":4},"Border":{"Radius":"nan","Width":"x"}})", fctH3Gradient, 0, 0},
      {R"({"FillColor":{"FillType":260},"Border":{"Radius":0.25,"Width":2}})", fctSingle, 0.25, 2},
  };
  for (const Case& C : Cases) {
    TButtonDescription E;
    TRef<TJSONItem> K = ButtonDescParse(C.Text);
    ASSERT_TRUE(K) << C.Text;
    E.SetJSON(K.Get());
    EXPECT_EQ(E.FillType, C.Type) << C.Text;
    EXPECT_EQ(E.Radius, C.Radius) << C.Text;
    EXPECT_EQ(E.BorderWidth, C.Width) << C.Text;
  }
  TButtonDescription N = ButtonDescSample();
  N.SetJSON(nullptr);
  EXPECT_TRUE(ButtonDescSame(N, ButtonDescSample()));
}

TEST(ButtonDescription, CommaForm) {
  TButtonDescription D = ButtonDescSample();
  D.Radius = 0.5;
  D.BorderWidth = 1;
  EXPECT_EQ(D.GetData(), u"0.5,1,FF302010,2,FF0000FF|80FF0000|04030201");
  D.Radius = 0.123456;
  // The radius is rounded to 0.1235 here, while JSON keeps eight decimals. The comma in the
  // compared part proves that no further digit follows.
  EXPECT_EQ(D.GetData().substr(0, 7), u"0.1235,");

  TButtonDescription R;
  EXPECT_TRUE(R.SetData(u"0.5,1,FF302010,2,FF0000FF|80FF0000|04030201"));
  D.Radius = 0.5;
  EXPECT_TRUE(ButtonDescSame(R, D));

  TButtonDescription Two;
  // The text needs five comma-separated fields, the fill colours counting as one. Two or six
  // fields are refused and leave the description untouched.
  EXPECT_FALSE(Two.SetData(u"0.5,1"));
  EXPECT_TRUE(ButtonDescSame(Two, TButtonDescription()));
  EXPECT_FALSE(Two.SetData(u"0.5,1,FF302010,2,FF0000FF|80FF0000|04030201,9"));
  EXPECT_TRUE(ButtonDescSame(Two, TButtonDescription()));

  TButtonDescription Neg;
  // A negative radius still returns true, but reading stops there: the radius holds -1 and the
  // later fields keep their defaults.
  EXPECT_TRUE(Neg.SetData(u"-1,1,FF302010,2,FF0000FF|80FF0000|04030201"));
  TButtonDescription Expect;
  Expect.Radius = -1;
  EXPECT_TRUE(ButtonDescSame(Neg, Expect));
  TButtonDescription Word;
  // A radius that is no number also ends up as -1 and stops the reading, so the width of 1 is not
  // taken.
  EXPECT_TRUE(Word.SetData(u"abc,1,FF302010,2,FF0000FF"));
  EXPECT_EQ(Word.Radius, -1);
  EXPECT_EQ(Word.BorderWidth, 0);

  TButtonDescription Fill5;
  // The fields before the bad fill type are kept. The colours after it are not read, or Color1
  // would be red.
  EXPECT_TRUE(Fill5.SetData(u"0.2,0.3,FF302010,5,FF0000FF|80FF0000|04030201"));
  EXPECT_EQ(Fill5.Radius, 0.2);
  EXPECT_EQ(Fill5.BorderWidth, 0.3);
  EXPECT_EQ(Fill5.BorderColor, FColorA(0x10, 0x20, 0x30, 0xFF));
  EXPECT_EQ(Fill5.FillType, fctSingle);
  EXPECT_EQ(Fill5.Color1, CLA_GRAY);

  TButtonDescription Short;
  // With one fill colour given, the second is still overwritten and becomes transparent, not grey
  // as in JSON.
  EXPECT_TRUE(Short.SetData(u"0,0,00000000,1,FF0000FF"));
  EXPECT_EQ(Short.Color1, FColorA(255, 0, 0, 255));
  EXPECT_EQ(Short.Color2, CLA_TRANSPARENT);
}

TEST(ButtonDescription, UpdateEnablesAndEffectiveDescription) {
  const TButtonDescription Base = ButtonDescSample();
  TButtonDescription Same = Base;
  // Sets the flags beforehand to show that UpdateEnables also clears them, not just sets them.
  for (bool& E : Same.Enables) E = true;
  Same.UpdateEnables(Base);
  for (bool E : Same.Enables) EXPECT_FALSE(E);

  TButtonDescription C3 = Base;
  // Alpha goes from 4 to 5 in one colour, yet the flags 3 to 6 are set: the fill type and its
  // three colours are marked as a group.
  C3.Color3.A = 5;
  C3.UpdateEnables(Base);
  const bool ExpectC3[7] = {false, false, false, true, true, true, true};
  for (int I = 0; I < 7; ++I) EXPECT_EQ(C3.Enables[I], ExpectC3[I]) << I;

  TButtonDescription Tr = Base;  // transparent colours still compare all four bytes
  Tr.BorderColor = FColorA(1, 1, 1, 0);
  TButtonDescription TrBase = Base;
  TrBase.BorderColor = FColorA(2, 2, 2, 0);
  Tr.UpdateEnables(TrBase);
  EXPECT_TRUE(Tr.Enables[bdf_BorderColor]);

  TButtonDescription NaN = Base;
  NaN.Radius = std::numeric_limits<double>::quiet_NaN();
  // The base is an exact copy, but NaN is unequal to itself, so the radius counts as overridden.
  TButtonDescription NaNBase = NaN;
  NaN.UpdateEnables(NaNBase);
  EXPECT_TRUE(NaN.Enables[bdf_Radius]);
  EXPECT_FALSE(NaN.Enables[bdf_BorderWidth]);

  // A hot state: radius overridden, the fill inherited field by field.
  TButtonDescription Hot;
  Hot.Radius = 0.7;
  // Set without its flag, so the result must take the width from Base; the same goes for the fill
  // type below. Flags are obeyed one by one here, although UpdateEnables marks the fill as a
  // group.
  Hot.BorderWidth = 0.9;
  Hot.FillType = fctHGradient;
  Hot.Color2 = CLA_RED;
  Hot.Enables[bdf_Radius] = true;
  Hot.Enables[bdf_Color2] = true;
  const TButtonDescription E = EffectiveButtonDescription(Base, Hot, bsHot);
  EXPECT_EQ(E.Radius, 0.7);
  EXPECT_EQ(E.BorderWidth, Base.BorderWidth);
  EXPECT_EQ(E.BorderColor, Base.BorderColor);
  EXPECT_EQ(E.FillType, Base.FillType);
  EXPECT_EQ(E.Color1, Base.Color1);
  EXPECT_EQ(E.Color2, CLA_RED);
  EXPECT_EQ(E.Color3, Base.Color3);
  // The result carries the flags of the state it was made from.
  EXPECT_TRUE(E.Enables[bdf_Radius] && E.Enables[bdf_Color2] && !E.Enables[bdf_Color1]);
  // No flags: exactly the normal state; bsNone ignores the state's own.
  EXPECT_TRUE(ButtonDescSame(EffectiveButtonDescription(Base, TButtonDescription(), bsPressed), Base));
  EXPECT_TRUE(ButtonDescSame(EffectiveButtonDescription(Base, Hot, bsNone), Base));
  EXPECT_EQ(TButtonDescription::Size(), (TSize{1200, 400}));
}

}  // namespace
