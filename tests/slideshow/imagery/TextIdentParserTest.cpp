// Writing and reading long and short text identifiers, lines texts, style
// words and the upper-case markers.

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
  // The fields in order are font, scale, shift X, shift Y, style, alignment (2 is right), scale
  // correction, line spacing and transform, then the quoted text. Reading splits that text at CR
  // LF but leaves the upper-case markers in; UnmarkUpperCase takes them off separately.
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
  // Left and 7 differ from the defaults, so after an identifier cut short behind the shift they
  // show that missing fields leave the values alone.
  P.LineSpacing = 7;
  TTextTransformParams T;
  StringToTextParams(u"Text: Sans:2:0:0", L.Get(), P, T);
  EXPECT_EQ(P.FontName, u"Sans");
  EXPECT_EQ(P.Scale, 2);
  EXPECT_EQ(P.Align, ta_Left);
  EXPECT_EQ(P.LineSpacing, 7);
  EXPECT_EQ(L->GetCount(), 0);
  // P still holds scale 2, left and 7 from above, so 1, centre and 0 below show that an unreadable
  // field is reset, unlike a missing one. Style words must match exactly: neither the lower-case
  // bold nor Italic with a space before it counts. A spacing of 1.5 is no whole number and gives
  // 0.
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
  // One quote is stripped from each end where present, but a text that is a single quote stays as
  // it is. CR LF and LF CR each count as one break, while CR CR counts as two, which gives the
  // empty line between B and C. A break at the very end adds an empty last line.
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
  // A single bracket opens or closes a run and a doubled one stands for itself: the run A is
  // closed first, then the pair becomes one literal bracket.
  EXPECT_EQ(UnmarkUpperCase(u"<A><<"), u"A<");
  EXPECT_EQ(UnmarkUpperCase(u"<A>>>"), u"A>");
  // A lone opening bracket at the end is kept as text, while one with letters after it and no
  // closing bracket is dropped.
  EXPECT_EQ(UnmarkUpperCase(u"a<"), u"a<");
  EXPECT_EQ(UnmarkUpperCase(u"<XY"), u"XY");
}

TRef<TStringList> IdentListOf(std::vector<String> Lines) {
  TRef<TStringList> L = MakeRef<TStringList>();
  for (const String& S : Lines) L->Add(S);
  return L;
}

TEST(TextIdentWriters, LongIdentifierAsSpecified) {
  TRef<TStringList> Raw = IdentListOf({u"Hello", u"World"});
  TRef<TStringList> Marked = TRef<TStringList>::Adopt(MarkUpperCase(Raw.Get()));
  TTextParams P = DEFTEXTPARAMS;
  P.Scale = 0.5;
  EXPECT_EQ(TxtParamsToString(Marked.Get(), P, {}), u"Text: Arial:0.5:0:0::1:1:0:0:\"<H>ello\r\n<W>orld\"");

  P.FontName = u"Liberation Serif";
  P.Style = FontStyleBit(fs_Bold) | FontStyleBit(fs_StrikeOut);
  P.Align = ta_Right;
  P.LineSpacing = -40;
  P.OriginShift = {0.25f, -3};
  P.ScaleCorrection = 1.125;
  // It differs from 2 only in the seventh decimal and is written as 2, while 1.125 above keeps all
  // its digits.
  P.Scale = 2.0000004;
  EXPECT_EQ(TxtParamsToString(IdentListOf({u"a:b"}).Get(), P, {true}),
            u"Text: Liberation Serif:2:0.25:-3:Bold,StrikeOut:2:1.125:-40:1:\"a:b\"");
  EXPECT_EQ(TextParamsToShortIdent2(IdentListOf({u"A", u"", u"B"}).Get(), TextParamsToFontParams(P)),
            u"VectTxt2: Liberation Serif:Bold,StrikeOut:\"A\r\n\r\nB\"");
  EXPECT_EQ(GenerateFontID(u"Arial", FontStyleBit(fs_Italic) | FontStyleBit(fs_Underline)), u"Arial:Italic,Underline");
  EXPECT_EQ(ToStyle(0), u"");
  EXPECT_EQ(ToStyle(0x0F), u"Bold,Italic,Underline,StrikeOut");
  EXPECT_EQ(TextParamsToFontParams(P).Size, 72.0f);
  EXPECT_EQ(Strings2Str(IdentListOf({}).Get()), u"\"\"");
}

TEST(TextIdentWriters, WriteReadWriteGivesTheSameText) {
  struct Case {
    std::vector<String> Lines;
    TTextParams Params;
    bool Transform;
  };
  TTextParams Odd = DEFTEXTPARAMS;
  Odd.FontName = u"DejaVu Sans";
  Odd.Style = 0x0F;
  Odd.Align = ta_Left;
  Odd.LineSpacing = 150;
  // One third has no exact decimal form, so the round trip is checked on the written text and not
  // on the numbers.
  Odd.Scale = 1.0 / 3;
  Odd.ScaleCorrection = 0.999999;
  Odd.OriginShift = {-0.5f, 0.125f};
  const Case Cases[] = {
      {{u"Hello"}, DEFTEXTPARAMS, false},
      {{u"ABc <x>", u"", u"\"quoted\" a:b"}, Odd, true},
      {{u"\u00C9T\u00C9 \u0394\u03B4"}, Odd, false},
      {{u"", u""}, DEFTEXTPARAMS, true},
  };
  for (const Case& C : Cases) {
    TRef<TStringList> Marked = TRef<TStringList>::Adopt(MarkUpperCase(IdentListOf(C.Lines).Get()));
    const String First = TxtParamsToString(Marked.Get(), C.Params, {C.Transform});
    TRef<TStringList> Back = MakeRef<TStringList>();
    // Reading starts from the defaults and not from C.Params, so what differs from them in the
    // second text must have come through First.
    TTextParams P = DEFTEXTPARAMS;
    TTextTransformParams T;
    StringToTextParams(First, Back.Get(), P, T);
    EXPECT_EQ(TxtParamsToString(Back.Get(), P, T), First);
    // Un-marking the read lines gives the text back.
    std::vector<String> Plain;
    for (const String& S : IdentLinesOf(Back.Get())) Plain.push_back(UnmarkUpperCase(S));
    EXPECT_EQ(Plain, C.Lines);
    EXPECT_EQ(LongIdentToShortIdent(First), TextParamsToShortIdent2(Marked.Get(), TextParamsToFontParams(C.Params)));
  }
}

TEST(TextIdentWriters, UpperCaseRunsAndAngleBrackets) {
  // A run is closed before a literal bracket is doubled, so an A with an opening bracket after it
  // becomes a marked A followed by two opening brackets. Digits end a run, as in 1A2, and accented
  // capitals belong to it.
  const struct {
    const char16_t* In;
    const char16_t* Out;
  } Cases[] = {
      {u"A<", u"<A><<"}, {u"A>", u"<A>>>"}, {u"ABc <x>", u"<AB>c <<x>>"}, {u"", u""},
      {u"abc", u"abc"},  {u"XY", u"<XY>"},  {u"\u00E9\u00C9", u"\u00E9<\u00C9>"}, {u"1A2", u"1<A>2"},
  };
  for (const auto& C : Cases) {
    TRef<TStringList> M = TRef<TStringList>::Adopt(MarkUpperCase(IdentListOf({C.In}).Get()));
    ASSERT_EQ(M->GetCount(), 1);
    EXPECT_EQ(M->GetString(0), C.Out);
    EXPECT_EQ(UnmarkUpperCase(C.Out), C.In);
  }
}

}  // namespace
