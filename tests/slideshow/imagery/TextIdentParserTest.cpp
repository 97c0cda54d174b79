// Reading long and short text identifiers, lines texts, style words and the
// upper-case markers.

#include <gtest/gtest.h>

#include <vector>

#include "base/StringList.h"
#include "slideshow/imagery/TextIdentParser.h"

namespace {

std::vector<String> IdentLinesOf(TStringList* L) {
  std::vector<String> R;
  for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->GetString(I));
  return R;
}

TEST(TextIdentParser, LongIdentifierFillsEveryField) {
  TRef<TStringList> L = MakeRef<TStringList>();
  TTextParams P = DEFTEXTPARAMS;
  TTextTransformParams T;
  StringToTextParams(u"Text: Arial:0.5:1.25:-3:Bold,Italic:2:0.75:20:1:\"<H>ello\r\n<W>orld\"", L.Get(), P, T);
  EXPECT_EQ(P.FontName, u"Arial");
  EXPECT_EQ(P.Scale, 0.5);
  EXPECT_EQ(P.OriginShift.X, 1.25f);
  EXPECT_EQ(P.OriginShift.Y, -3.0f);
  EXPECT_EQ(P.Style, FontStyleBit(fs_Bold) | FontStyleBit(fs_Italic));
  EXPECT_EQ(P.Align, ta_Right);
  EXPECT_EQ(P.ScaleCorrection, 0.75);
  EXPECT_EQ(P.LineSpacing, 20);
  EXPECT_TRUE(T.TextTransform);
  EXPECT_EQ(IdentLinesOf(L.Get()), (std::vector<String>{u"<H>ello", u"<W>orld"}));
  EXPECT_EQ(LongIdentToShortIdent(u"Text: Arial:0.5:1.25:-3:Bold:2:0.75:20:1:\"a:b\""),
            u"VectTxt2: Arial:Bold:\"a:b\"");
}

TEST(TextIdentParser, CutOrUnreadableFieldsKeepOrDefault) {
  TRef<TStringList> L = MakeRef<TStringList>();
  TTextParams P = DEFTEXTPARAMS;
  P.Align = ta_Left;
  P.LineSpacing = 7;
  TTextTransformParams T;
  StringToTextParams(u"Text: Sans:2:0:0", L.Get(), P, T);
  EXPECT_EQ(P.FontName, u"Sans");
  EXPECT_EQ(P.Scale, 2);
  EXPECT_EQ(P.Align, ta_Left);
  EXPECT_EQ(P.LineSpacing, 7);
  EXPECT_EQ(L->GetCount(), 0);
  StringToTextParams(u"Text: Sans:x:0:0:bold, Italic:L:1:1.5:0:\"a:b\"", L.Get(), P, T);
  EXPECT_EQ(P.Scale, 1);
  EXPECT_EQ(P.Style, 0);
  EXPECT_EQ(P.Align, ta_Center);
  EXPECT_EQ(P.LineSpacing, 0);
  EXPECT_EQ(IdentLinesOf(L.Get()), (std::vector<String>{u"a:b"}));
}

TEST(TextIdentParser, LinesTextsSplitAtEveryBreak) {
  struct TCase {
    const char16_t* Text;
    std::vector<String> Lines;
  };
  const TCase Cases[] = {
      {u"\"\"", {}},
      {u"\"", {u"\""}},
      {u"a\"", {u"a"}},
      {u"\"A\r\n\r\nB\"", {u"A", u"", u"B"}},
      {u"\"A\r\n\"", {u"A", u""}},
      {u"\"\nA\"", {u"", u"A"}},
      {u"\"A\n\rB\r\rC\"", {u"A", u"B", u"", u"C"}},
  };
  for (const TCase& C : Cases) {
    TRef<TStringList> L = MakeRef<TStringList>();
    Str2Strings(C.Text, L.Get());
    EXPECT_EQ(IdentLinesOf(L.Get()), C.Lines) << std::string(C.Text, C.Text + 3);
  }
}

TEST(TextIdentParser, ShortIdentifierAndMarkers) {
  TRef<TStringList> L = MakeRef<TStringList>();
  TFontParams F = DefFontParams();
  ShortIdentToTextParams(u"VectTxt2: DejaVu Sans:Underline,StrikeOut:\"x:<Y>\"", L.Get(), F);
  EXPECT_EQ(F.Name, u"DejaVu Sans");
  EXPECT_EQ(F.Style, FontStyleBit(fs_Underline) | FontStyleBit(fs_StrikeOut));
  EXPECT_EQ(F.Size, 72);
  EXPECT_EQ(IdentLinesOf(L.Get()), (std::vector<String>{u"x:<Y>"}));
  EXPECT_EQ(UnmarkUpperCase(u"<AB>c <<x>>"), u"ABc <x>");
  EXPECT_EQ(UnmarkUpperCase(u"<A><<"), u"A<");
  EXPECT_EQ(UnmarkUpperCase(u"<A>>>"), u"A>");
  EXPECT_EQ(UnmarkUpperCase(u"a<"), u"a<");
  EXPECT_EQ(UnmarkUpperCase(u"<XY"), u"XY");
}

}  // namespace
