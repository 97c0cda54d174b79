// The glyph-bearing text element: glyph records, placeholder paths, carets,
// widths, fallback faces and outlines by glyph identifier.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/TextElement2.h"

namespace {

// Checks a text element built from a font description and a string against the faces the font
// cache gives for the same family. The helper packs name, size and style into font parameters with
// fixed black and white colours and returns a counted reference, so no test frees an element by
// hand. The tests then read glyph records, caret offsets, widths and paths, partly through methods
// and partly straight from the fields Offsets and GlyphPaths. The expected names and glyphs hold
// when the DejaVu and Liberation fonts are installed.
TRef<TTextElement2> MakeElement2(const char16_t* Name, float Size, const String& Text, TFontStyleSet Style = 0) {
  return MakeRef<TTextElement2>(FontParams(Name, Size, Style, FontColors(CL_BLACK, CL_WHITE, true)), Text, false);
}

}  // namespace

TEST(TextElement2Glyphs, EmptyTextHasNoGlyphs) {
  TRef<TTextElement2> E = MakeElement2(u"DejaVu Sans", 20, u"");
  EXPECT_EQ(E->GetGlyphCount(), 0);
  EXPECT_EQ(E->GetTextSize(), TTextSize{});
  EXPECT_EQ(E->GetCaretPos(0), (TCaretPos{0, 0}));
  EXPECT_EQ(E->GetCaretPos(1), (TCaretPos{0, 0}));
  TGlyphInfo Info;
  // With no glyphs there is no last one to fall back on, so the record must keep an empty name,
  // unlike the read past the end in GlyphRecordsAndBounds.
  E->GetGlyphsInfo(3, Info);
  EXPECT_TRUE(Info.ID.Name.empty());
}

TEST(TextElement2Glyphs, SpaceGetsThePlaceholderPath) {
  TRef<TTextElement2> E = MakeElement2(u"DejaVu Sans", 20, u" ");
  ASSERT_EQ(E->GetGlyphCount(), 1);
  const TPath& P = E->GlyphPaths[0];
  ASSERT_EQ(P.Count, 2);
  EXPECT_EQ(P.Items[0].Kind, pk_Move);
  EXPECT_EQ(P.Items[1].Kind, pk_Close);
  // The close item carries the font size as its X: 20 here, 11 for the space asked by identifier
  // in FallbackGlyphsNameTheirFace.
  EXPECT_EQ(P.Items[1].Pt.X, 20.0f);
  TFontFace* F = FindFontFace(u"DejaVu Sans", false, false, false);
  const int32_t Adv = int32_t(std::nearbyint(F->GetGlyphAdvance(F->GetGlyphIndex(u' '), 20)));
  // The placeholder counts as a box 20 wide, so the right bearing is what remains of the advance,
  // below zero for a narrow space: 0 + 20 + (Adv - 20) = Adv.
  EXPECT_EQ(E->GetTextSize(), (TTextSize{0, 20, Adv - 20, Adv}));
  TGlyphInfo Info;
  E->GetGlyphsInfo(0, Info);
  EXPECT_EQ(Info.ID.Name, u"DejaVuSans");
  EXPECT_EQ(Info.ID.Size, 20.0f);
  EXPECT_EQ(Info.FontSize, NULLFONTSIZE);
}

TEST(TextElement2Glyphs, GlyphRecordsAndBounds) {
  TRef<TTextElement2> E = MakeElement2(u"Liberation Sans", 30, u"Ag");
  ASSERT_EQ(E->GetGlyphCount(), 2);
  TGlyphInfo A, G;
  E->GetGlyphsInfo(0, A);
  E->GetGlyphsInfo(1, G);
  EXPECT_EQ(A.ID.Name, u"LiberationSans");
  EXPECT_EQ(A.X, 0);
  EXPECT_GT(G.X, 15);
  EXPECT_EQ(A.TextSize.Left + A.TextSize.Width + A.TextSize.Right, A.TextSize.Advance);
  EXPECT_GT(A.FontSize.Ascent, 18);   // a capital above the baseline
  EXPECT_EQ(A.FontSize.Descent, 0);
  EXPECT_GT(G.FontSize.Descent, 4);   // g reaches below it
  EXPECT_EQ(G.FontSize.Height, G.FontSize.Ascent + G.FontSize.Descent);
  // Index past the last glyph reads the last.
  TGlyphInfo Last;
  E->GetGlyphsInfo(7, Last);
  EXPECT_EQ(Last.ID.Glyph, G.ID.Glyph);
  EXPECT_EQ(E->GetGlyph(9), G.ID.Glyph);
  // Metrics at the font size itself, rounded.
  const TFaceMetrics M = FindFontFace(u"Liberation Sans", false, false, false)->GetMetrics(30);
  EXPECT_EQ(E->GetFontSize().Ascent, int32_t(std::nearbyint(M.Ascent)));
  EXPECT_EQ(E->GetFontSize().Height, E->FontAscent + E->FontDescent);
}

TEST(TextElement2Glyphs, CaretsAndWidths) {
  TRef<TTextElement2> E = MakeElement2(u"DejaVu Sans", 16, u"abcdef");
  for (int32_t I = 1; I <= 6; ++I) EXPECT_GT(E->Offsets[size_t(I)], E->Offsets[size_t(I - 1)]);
  // A caret is the pair of offsets around a unit counted from 1, so 3 lies between Offsets[2] and
  // Offsets[3]. Position 0 has no unit before it and repeats the first offset; 7 is past the six
  // units and gives the default value.
  EXPECT_EQ(E->GetCaretPos(3), (TCaretPos{E->Offsets[2], E->Offsets[3]}));
  EXPECT_EQ(E->GetCaretPos(0), (TCaretPos{E->Offsets[0], E->Offsets[0]}));
  EXPECT_EQ(E->GetCaretPos(7), TCaretPos{});
  EXPECT_EQ(E->GetWidthEx(2, 3), E->Offsets[5] - E->Offsets[2]);  // from the third unit
  // A count of 99 is cut at the end of the text: units 4 and 5 remain, so the span ends at
  // Offsets[6].
  EXPECT_EQ(E->GetWidthEx(4, 99), E->Offsets[6] - E->Offsets[4]);
  EXPECT_EQ(E->GetWidthEx(6, 1), 0);
  EXPECT_EQ(E->GetWidthEx(-1, 1), 0);
  TRef<TTextElement2> R = MakeElement2(u"DejaVu Sans", 16, u"\u05E9\u05DC\u05D5\u05DD");
  EXPECT_GT(R->GetWidthEx(0, 2), 0);  // never negative right to left
  // Copy hands over a raw pointer, and Adopt takes that reference without adding another. The
  // start counts from 0, so 2 and 3 pick "cde".
  TRef<TTextElement> C = TRef<TTextElement>::Adopt(E->Copy(2, 3));
  ASSERT_TRUE(C);
  EXPECT_EQ(static_cast<TTextElement2*>(C.Get())->Text, u"cde");
}

TEST(TextElement2Glyphs, FallbackGlyphsNameTheirFace) {
  TRef<TTextElement2> E = MakeElement2(u"Liberation Sans", 20, u"a\u2603");
  ASSERT_EQ(E->GetGlyphCount(), 2);
  TGlyphInfo Snow;
  E->GetGlyphsInfo(1, Snow);
  EXPECT_NE(Snow.ID.Name, u"LiberationSans");
  EXPECT_TRUE(FindFontFaceByPostScriptName(Snow.ID.Name)->HasChar(0x2603));
  // The outline by identifier is the glyph's own.
  const TPath P = E->GetGlyphPath2(Snow.ID);
  ASSERT_EQ(P.Count, E->GlyphPaths[1].Count);
  for (int32_t I = 0; I < P.Count; ++I) EXPECT_EQ(P.Items[size_t(I)].Pt.X, E->GlyphPaths[1].Items[size_t(I)].Pt.X);
  TGlyphID Space{u"DejaVuSans", uint16_t(FindFontFace(u"DejaVu Sans", false, false, false)->GetGlyphIndex(u' ')), 11};
  const TPath S = E->GetGlyphPath2(Space);
  ASSERT_EQ(S.Count, 2);
  EXPECT_EQ(S.Items[1].Pt.X, 11.0f);
  EXPECT_EQ(E->GetGlyphPath(u'a').Count, E->GlyphPaths[0].Count);
  // A character that is not in the text gives a path of one item, not an empty path.
  EXPECT_EQ(E->GetGlyphPath(u'z').Count, 1);
}

TEST(TextElement2Glyphs, LongTextsKeepTheirLength) {
  // 70000 is above 65535: a length or glyph count kept in 16 bits would wrap to 4464.
  TRef<TTextElement2> E = MakeElement2(u"DejaVu Sans", 4, String(70000, u'i'));
  EXPECT_EQ(E->TextLength, 70000);
  EXPECT_EQ(E->GetGlyphCount(), 70000);
}

TEST(TextElement2Glyphs, StylesUseRealFacesOnly) {
  TRef<TTextElement2> BI = MakeElement2(u"Liberation Sans", 12, u"x", FontStyleBit(fs_Bold) | FontStyleBit(fs_Italic));
  TGlyphInfo Info;
  BI->GetGlyphsInfo(0, Info);
  EXPECT_EQ(Info.ID.Name, u"LiberationSans-BoldItalic");
  // Defaults for a missing name and size.
  TRef<TTextElement2> D = MakeElement2(u"", 0, u"x");
  EXPECT_EQ(D->Font.Name, u"Helvetica");
  EXPECT_EQ(D->GetSize(), 12.0f);
}

// A font size no text has (an old project's 999999999, or more) measures
// without leaving 32 bits: the metrics are cut, their sum is defined.
TEST(TextElement2Glyphs, HugeFontSizesMeasureWithinThirtyTwoBits) {
  // 3e9 is beyond the 2147483647 a signed 32-bit integer holds, so its metrics have to be limited
  // before they are converted.
  for (const float Size : {999999999.0f, 3e9f}) {
    SCOPED_TRACE(Size);
    TRef<TTextElement2> E = MakeElement2(u"DejaVu Sans", Size, u"Wg");
    const TFontSize FS = E->GetFontSize();
    EXPECT_GE(FS.Ascent, 0);
    EXPECT_LE(FS.Ascent, 1 << 30);
    EXPECT_LE(FS.Descent, 1 << 30);
    EXPECT_EQ(FS.Height, FS.Ascent + FS.Descent);
  }
}
