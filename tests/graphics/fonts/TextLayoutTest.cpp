// One-line layout: widths against HarfBuzz shaping the same text, carets,
// bidirectional visual order and characters no face has.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include "base/UTF8.h"
#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/TextLayout.h"

namespace {

// The advances HarfBuzz gives the whole text in its own font over the file.
float RawHarfBuzzWidth(TFontFace* Face, float Size, const String& Text, bool RTL) {
  FT_Library Lib = nullptr;
  FT_Init_FreeType(&Lib);
  FT_Face F = nullptr;
  // Opening the file again by name keeps this measurement apart from the size and load state of
  // the face under test.
  FT_New_Face(Lib, StringToSysPath(Face->FileName()).c_str(), 0, &F);
  // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is a pixel: 17.5 becomes 1120.
  // The width of 0 means the same as the height.
  FT_Set_Char_Size(F, 0, FT_F26Dot6(Size * 64), 72, 72);
  hb_font_t* Font = hb_ft_font_create_referenced(F);
  // Hinting can move advances to whole pixels, which would break the comparison to within 1e-3.
  hb_ft_font_set_load_flags(Font, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  hb_buffer_t* B = hb_buffer_create();
  hb_buffer_add_utf16(B, reinterpret_cast<const uint16_t*>(Text.data()), int(Text.size()), 0, int(Text.size()));
  // The direction is set before the guess because guessing fills in just the properties still
  // unset: script and language here.
  hb_buffer_set_direction(B, RTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(B);
  hb_shape(Font, B, nullptr, 0);
  unsigned N = 0;
  const hb_glyph_position_t* P = hb_buffer_get_glyph_positions(B, &N);
  float W = 0;
  for (unsigned I = 0; I < N; ++I) W += float(P[I].x_advance) / 64.0f;
  // The positions belong to the buffer, so they are summed before it goes. The HarfBuzz font holds
  // a reference to the FreeType face, and the library goes last because the face lives in it.
  hb_buffer_destroy(B);
  hb_font_destroy(Font);
  FT_Done_Face(F);
  FT_Done_FreeType(Lib);
  return W;
}

const String LayoutHebrew = u"\u05E9\u05DC\u05D5\u05DD";  // shalom

}  // namespace

TEST(TextLayoutLines, WidthIsTheSumOfHarfBuzzAdvances) {
  TFontFace* F = FindFontFace(u"DejaVu Sans", false, false, false);
  // The second text has letter groups that fonts may join (ffi, ffl) and a pair they may kern
  // (AV), where adding up single characters could miss the shaped width.
  for (const String& T : {String(u"Hello, World"), String(u"office waffle AV"), String(u"x")}) {
    TTextLayout L;
    L.Layout(F, 17.5f, T, rdoNone);
    EXPECT_NEAR(L.Width, RawHarfBuzzWidth(F, 17.5f, T, false), 1e-3);
    float Sum = 0;
    for (const TLayoutGlyph& G : L.Glyphs) Sum += G.Advance;
    EXPECT_NEAR(L.Width, Sum, 1e-3);
  }
  TTextLayout R;
  R.Layout(F, 20, LayoutHebrew, rdoNone);
  EXPECT_NEAR(R.Width, RawHarfBuzzWidth(F, 20, LayoutHebrew, true), 1e-3);
}

TEST(TextLayoutLines, CaretsRiseLeftToRightAndFallRightToLeft) {
  TFontFace* F = FindFontFace(u"DejaVu Sans", false, false, false);
  TTextLayout L;
  L.Layout(F, 16, u"Caret", rdoNone);
  // Five units give six carets: one before each unit and one at the end.
  ASSERT_EQ(L.Carets.size(), 6u);
  EXPECT_FLOAT_EQ(L.Carets[0], 0);
  for (size_t I = 1; I < L.Carets.size(); ++I) EXPECT_GT(L.Carets[I], L.Carets[I - 1]);
  EXPECT_NEAR(L.Carets.back(), L.Width, 1e-3);

  TTextLayout R;
  R.Layout(F, 16, LayoutHebrew, rdoNone);
  ASSERT_EQ(R.Runs.size(), 1u);
  // Odd bidirectional levels run right to left. The level must come from the letters, since the
  // call asks for no direction.
  EXPECT_EQ(R.Runs[0].Level, 1);
  EXPECT_NEAR(R.Carets[0], R.Width, 1e-3);  // the first character is at the right
  for (size_t I = 1; I < R.Carets.size(); ++I) EXPECT_LT(R.Carets[I], R.Carets[I - 1]);
  EXPECT_NEAR(R.Carets.back(), 0, 1e-3);
}

TEST(TextLayoutLines, MixedTextInVisualOrder) {
  TFontFace* F = FindFontFace(u"DejaVu Sans", false, false, false);
  TTextLayout L;
  // "abc " fills units 0 to 3, so the Hebrew word starts at 4 and takes 4 units, the values the
  // loop below expects.
  const String T = u"abc " + LayoutHebrew + u" def";
  L.Layout(F, 16, T, rdoNone);
  // Latin, space, Hebrew (right to left), space, Latin.
  ASSERT_GE(L.Runs.size(), 3u);
  // Starting below 0 lets the first run, at unit 0, pass the rising check.
  int32_t Prev = -1;
  bool SawRtl = false;
  for (const TLayoutRun& R : L.Runs) {
    if (R.Level & 1) {
      SawRtl = true;
      EXPECT_EQ(R.Start, 4);
      EXPECT_EQ(R.Count, 4);
      // Glyph clusters fall within the run, right to left.
      for (int32_t G = R.FirstGlyph + 1; G < R.FirstGlyph + R.GlyphCount; ++G)
        EXPECT_LT(L.Glyphs[size_t(G)].Cluster, L.Glyphs[size_t(G - 1)].Cluster);
    } else {
      EXPECT_GT(R.Start, Prev);
    }
    Prev = R.Start;
  }
  // The right-to-left checks sit inside a branch, so without this flag a layout with no such run
  // would pass them unseen.
  EXPECT_TRUE(SawRtl);
  // Positions rise across the line and runs touch.
  for (size_t I = 1; I < L.Runs.size(); ++I) EXPECT_NEAR(L.Runs[I].X, L.Runs[I - 1].X + L.Runs[I - 1].Width, 1e-3);
  // The caret before the Hebrew word sits at its right edge.
  EXPECT_GT(L.Carets[4], L.Carets[3]);
  // Carets[7] stands before the last Hebrew letter, further left than the caret before the first.
  EXPECT_GT(L.Carets[4], L.Carets[7]);
}

TEST(TextLayoutLines, UncoveredCharactersGetTheNotdefAdvance) {
  TFontFace* F = FindFontFace(u"Liberation Sans", false, false, false);
  TTextLayout L;
  // U+10FFFD takes a surrogate pair, so the text is four units but three glyphs. Carets follow the
  // units, which makes five of them.
  const String T = u"a\U0010FFFDb";
  L.Layout(F, 20, T, rdoNone);
  ASSERT_EQ(L.Glyphs.size(), 3u);
  EXPECT_EQ(L.Glyphs[1].Glyph, 0u);
  EXPECT_EQ(L.Glyphs[1].Face, F);
  // The tolerance is just above one 26.6 step, 1/64 = 0.0156, so an advance rounded to that grid
  // still matches.
  EXPECT_NEAR(L.Glyphs[1].Advance, F->GetGlyphAdvance(0, 20), 0.02);
  EXPECT_GT(L.Glyphs[1].Advance, 1);
  EXPECT_EQ(L.Carets.size(), T.size() + 1);
}

TEST(TextLayoutLines, FallbackFaceDrawsWhatTheFontLacks) {
  TFontFace* F = FindFontFace(u"Liberation Sans", false, false, false);
  TTextLayout L;
  L.Layout(F, 20, u"a\u2603b", rdoNone);
  ASSERT_EQ(L.Glyphs.size(), 3u);
  EXPECT_EQ(L.Glyphs[0].Face, F);
  EXPECT_NE(L.Glyphs[1].Face, F);
  EXPECT_NE(L.Glyphs[1].Glyph, 0u);
  // The fallback covers just the character that needs it: the next one returns to the requested
  // face.
  EXPECT_EQ(L.Glyphs[2].Face, F);
}

TEST(TextLayoutLines, EmptyTextHasOneCaret) {
  TTextLayout L;
  L.Layout(FindFontFace(u"DejaVu Sans", false, false, false), 12, u"", rdoNone);
  EXPECT_TRUE(L.Glyphs.empty());
  // The rule of one caret more than there are units holds at length 0 too, so a caret can still be
  // placed in empty text.
  ASSERT_EQ(L.Carets.size(), 1u);
  EXPECT_EQ(L.Width, 0);
}
