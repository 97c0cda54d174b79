// The font cache over fontconfig: families, styles, PostScript names,
// substitutes and fallback faces of the installed DejaVu and Liberation fonts.
#include <gtest/gtest.h>

#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/vector/Path.h"

TEST(FontCacheFaces, PostScriptNamesOfInstalledFaces) {
  struct TCase {
    const char16_t* Family;
    bool Bold, Italic;
    const char16_t* PostScript;
  };
  const TCase Cases[] = {
      {u"DejaVu Sans", false, false, u"DejaVuSans"},
      {u"DejaVu Sans", true, false, u"DejaVuSans-Bold"},
      {u"DejaVu Serif", false, false, u"DejaVuSerif"},
      {u"Liberation Sans", false, false, u"LiberationSans"},
      {u"Liberation Sans", true, true, u"LiberationSans-BoldItalic"},
      {u"Liberation Mono", false, false, u"LiberationMono"},
      // The default UI font resolves through the metric aliases.
      {u"Arial", false, false, u"LiberationSans"},
      {u"Arial", true, false, u"LiberationSans-Bold"},
  };
  for (const TCase& C : Cases) {
    TFontFace* F = FindFontFace(C.Family, C.Bold, C.Italic, false);
    ASSERT_NE(F, nullptr) << std::string(C.Family, C.Family + 3);
    EXPECT_EQ(F->PostScriptName(), C.PostScript);
    EXPECT_EQ(F->IsBold(), C.Bold);
  }
  // One face per file: the same request and the same file give one object.
  EXPECT_EQ(FindFontFace(u"Arial", false, false, false), FindFontFace(u"Liberation Sans", false, false, false));
}

TEST(FontCacheFaces, MissingFamiliesGetANamedSubstitute) {
  TFontFace* F = FindFontFace(u"No Such Family Here", false, false, false);
  ASSERT_NE(F, nullptr);
  EXPECT_FALSE(F->PostScriptName().empty());
  EXPECT_GT(F->GetGlyphCount(), 100);
  TFontFace* D = FindFontFace(u"default", false, false, false);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D, FindFontFace(u"", false, false, false));
  EXPECT_EQ(D, FindFontFace(u"sans-serif", false, false, false));
}

TEST(FontCacheFaces, StrictStyleNeverSynthesises) {
  // A strict request answers a face with the style or nothing.
  for (const char16_t* Family : {u"DejaVu Sans", u"DejaVu Serif", u"Liberation Sans", u"No Such Family Here"}) {
    if (TFontFace* F = FindFontFace(Family, true, true, true)) {
      EXPECT_TRUE(F->IsBold());
      EXPECT_TRUE(F->IsItalic());
    }
  }
  TFontFace* B = FindFontFace(u"Liberation Sans", true, false, true);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->PostScriptName(), u"LiberationSans-Bold");
}

TEST(FontCacheFaces, LookupByPostScriptName) {
  EXPECT_EQ(FindFontFaceByPostScriptName(u"LiberationSans-Bold")->PostScriptName(), u"LiberationSans-Bold");
  EXPECT_EQ(FindFontFaceByPostScriptName(u"DejaVuSans")->PostScriptName(), u"DejaVuSans");
  // An unknown name still draws, in a substitute.
  TFontFace* F = FindFontFaceByPostScriptName(u"NoSuchFont-Regular");
  ASSERT_NE(F, nullptr);
  EXPECT_FALSE(F->PostScriptName().empty());
}

TEST(FontCacheFaces, FallbackFindsAFaceWithTheCharacter) {
  TFontFace* Base = FindFontFace(u"Liberation Sans", false, false, false);
  ASSERT_FALSE(Base->HasChar(0x2603));  // snowman: DejaVu Sans has it
  TFontFace* F = FindFallbackFace(Base, 0x2603);
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(F->HasChar(0x2603));
  EXPECT_EQ(FindFallbackFace(Base, 0x10FFFD), nullptr);  // private use: nobody
}

TEST(FontFaceGlyphs, OutlinesMetricsAndBoxes) {
  TFontFace* F = FindFontFace(u"DejaVu Sans", false, false, false);
  const TFaceMetrics M = F->GetMetrics(20);
  EXPECT_GT(M.Ascent, 15);
  EXPECT_GT(M.Descent, 3);
  EXPECT_LT(M.UnderlinePos, 0);
  EXPECT_GT(M.UnderlineThickness, 0);
  // Metrics scale linearly and are not rounded.
  EXPECT_NEAR(F->GetMetrics(40).Ascent, 2 * M.Ascent, 1e-3);

  const uint32_t O = F->GetGlyphIndex(u'o');
  TPath P;
  ASSERT_TRUE(F->GetGlyphOutline(O, 20, P));
  // Two contours, each a move ... close; only the kinds an outline can have.
  int Moves = 0, Closes = 0;
  for (int32_t I = 0; I < P.Count; ++I) {
    const int32_t K = P.Items[size_t(I)].Kind;
    EXPECT_TRUE(K == pk_Move || K == pk_Line || K == pk_Quad || K == pk_Cubic || K == pk_Close);
    Moves += K == pk_Move;
    Closes += K == pk_Close;
  }
  EXPECT_EQ(Moves, 2);
  EXPECT_EQ(Closes, 2);
  EXPECT_EQ(P.Items[0].Kind, pk_Move);
  EXPECT_EQ(P.Items[size_t(P.Count - 1)].Kind, pk_Close);
  TFloatRect Box;
  ASSERT_TRUE(F->GetGlyphInkBox(O, 20, Box));
  EXPECT_NEAR(Box.Top, 0, 0.5);  // y up: the bottom of the o sits on the baseline
  EXPECT_GT(Box.Bottom, 8);
  EXPECT_LT(Box.Bottom, 13);
  // The points stay inside the ink box (y up).
  for (int32_t I = 0; I < P.Count; ++I) {
    EXPECT_GE(P.Items[size_t(I)].Pt.Y, Box.Top - 1.5f);
    EXPECT_LE(P.Items[size_t(I)].Pt.Y, Box.Bottom + 1.5f);
  }
  // Asked again (now from the face's outline store), the outline is appended
  // after what the path holds, item for item the same.
  TPath Again;
  AddPathItem(Again, 1, 2, pk_Move);
  ASSERT_TRUE(F->GetGlyphOutline(O, 20, Again));
  ASSERT_EQ(Again.Count, P.Count + 1);
  for (int32_t I = 0; I < P.Count; ++I) {
    const TPathItem& A = P.Items[size_t(I)];
    const TPathItem& B = Again.Items[size_t(I + 1)];
    EXPECT_TRUE(A.Kind == B.Kind && A.Pt.X == B.Pt.X && A.Pt.Y == B.Pt.Y) << I;
  }
  // A space has an advance but no outline.
  TPath Space;
  EXPECT_TRUE(F->GetGlyphOutline(F->GetGlyphIndex(u' '), 20, Space));
  EXPECT_EQ(Space.Count, 0);
  EXPECT_FALSE(F->GetGlyphInkBox(F->GetGlyphIndex(u' '), 20, Box));
  EXPECT_GT(F->GetGlyphAdvance(F->GetGlyphIndex(u' '), 20), 4);
}
