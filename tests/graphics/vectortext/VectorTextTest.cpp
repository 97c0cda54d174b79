// Layout arithmetic of vector text over a text whose glyphs the test gives.

#include <gtest/gtest.h>

#include <vector>

#include "graphics/vectortext/VectorText.h"

namespace {

// What the fake text reports for one glyph: its pen position, the stored sizes before any
// refinement, and its outline. Without items the outline is empty.
struct TFakeGlyphSpec {
  int32_t X = 0;
  TTextSize TextSize;
  TFontSize FontSize;
  std::vector<TPathItem> Items;
};

using VtLines = std::vector<std::vector<TFakeGlyphSpec>>;

// Serves glyphs from a table so that the layout arithmetic of the base class can be checked with
// chosen numbers. Only GetGlyphsCount checks its range and answers 0 outside it; the other two
// index the table directly, so the base class must ask for glyphs within that count only.
class TFakeLineVectorText : public TVectorText {
public:
  // The base class is initialised before Specs, so the line count is taken before ALines is moved
  // away.
  TFakeLineVectorText(const TFontMetrics& M, std::vector<std::vector<TFakeGlyphSpec>> ALines)
      : TVectorText(M, int32_t(ALines.size())), Specs(std::move(ALines)) {}

  // Counts the calls of GetGlyphInfo, which shows whether a size was computed again or taken from
  // an earlier result.
  int32_t InfoCalls = 0;

  int32_t GetGlyphsCount(int32_t Line) override {
    return Line >= 0 && size_t(Line) < Specs.size() ? int32_t(Specs[size_t(Line)].size()) : 0;
  }
  TTextPartSize GetGlyphInfo(int32_t Line, int32_t Index, int32_t& X) override {
    ++InfoCalls;
    const TFakeGlyphSpec& G = Specs[size_t(Line)][size_t(Index)];
    X = G.X;
    return {G.TextSize, G.FontSize};
  }
  TPath GetGlyphData(int32_t Line, int32_t Index) override {
    TPath P;
    for (const TPathItem& It : Specs[size_t(Line)][size_t(Index)].Items) AddPathItem(P, It.Pt.X, It.Pt.Y, It.Kind);
    return P;
  }

private:
  std::vector<std::vector<TFakeGlyphSpec>> Specs;
};

TFontMetrics VtMetrics(int32_t Ascent, int32_t Descent) {
  TFontMetrics M;
  M.Ascent = Ascent;
  M.Descent = Descent;
  return M;
}

// A glyph whose ink reaches 2.5 px left of its pen and one with an empty
// outline whose stored sizes stay as they are.
std::vector<TFakeGlyphSpec> VtOverhangLine() {
  TFakeGlyphSpec A;
  A.X = 0;
  A.TextSize = {0, 10, 0, 10};
  A.FontSize = {8, 2, 10};
  A.Items = {{{-2.5f, -9.2f}, pk_Move}, {{7.3f, 1.5f}, pk_Line}, {{0, 0}, pk_Close}};
  TFakeGlyphSpec B;
  B.X = 10;
  B.TextSize = {1, 5, 4, 10};
  B.FontSize = {7, 4, 11};
  return {A, B};
}

TEST(VectorTextSizes, GlyphSizesAreRefinedFromTheOutline) {
  TRef<TFakeLineVectorText> T = MakeRef<TFakeLineVectorText>(VtMetrics(10, 3), VtLines{VtOverhangLine()});
  TGlyphInfoEx* G = T->GetGlyphInfoEx(0, 0);
  ASSERT_NE(G, nullptr);
  // The outline spans -2.5 to 7.3 across and -9.2 to 1.5 down, Y growing downwards. Left becomes
  // -2, the span of 9.8 becomes a width of 10, and Right is what remains of the advance: 10 + 2 -
  // 10 = 2. Ascent 9.2 and descent 1.5 go up to 10 and 2.
  EXPECT_EQ(G->PartSize.TextSize.Left, -2);
  EXPECT_EQ(G->PartSize.TextSize.Width, 10);
  EXPECT_EQ(G->PartSize.TextSize.Right, 2);
  EXPECT_EQ(G->PartSize.TextSize.Advance, 10);
  EXPECT_EQ(G->PartSize.FontSize.Ascent, 10);
  EXPECT_EQ(G->PartSize.FontSize.Descent, 2);
  EXPECT_EQ(G->PartSize.FontSize.Height, 12);
  TGlyphInfoEx* E = T->GetGlyphInfoEx(0, 1);
  ASSERT_NE(E, nullptr);
  // Without an outline there is nothing to measure, so the stored sizes stand.
  EXPECT_EQ(E->PartSize.TextSize.Left, 1);
  EXPECT_EQ(E->PartSize.TextSize.Width, 5);
  EXPECT_EQ(E->X, 10);
  EXPECT_EQ(T->GetGlyphInfoEx(0, 2), nullptr);
  EXPECT_EQ(T->GetGlyphInfoEx(1, 0), nullptr);
  EXPECT_EQ(T->GetGlyphInfoEx(-1, 0), nullptr);
}

// A text of many letters holds each distinct outline once: 9,000 glyphs of
// three letters keep three outlines (the glyphs of one letter share it), each
// drawn as its own; a glyph whose outline differs by one point has its own.
TEST(VectorTextSizes, GlyphsWithTheSameOutlineShareIt) {
  std::vector<TFakeGlyphSpec> Line;
  for (int32_t I = 0; I < 9000; ++I) {
    TFakeGlyphSpec G;
    G.X = I * 10;
    G.TextSize = {0, 8, 2, 10};
    G.FontSize = {8, 2, 10};
    const float W = float(4 + I % 3);
    G.Items = {{{0, -8}, pk_Move}, {{W, -8}, pk_Line}, {{W, 0}, pk_Line}, {{0, 0}, pk_Close}};
    Line.push_back(G);
  }
  // Glyph 8999 would share the outline of width 6 (8999 % 3 = 2). Moving one of its points by half
  // a pixel makes it the fourth distinct outline.
  Line[8999].Items[2].Pt.Y = 0.5f;
  TRef<TFakeLineVectorText> T = MakeRef<TFakeLineVectorText>(VtMetrics(10, 3), VtLines{Line});
  // The last glyph starts at 8999 x 10 = 89990 and advances by 10.
  EXPECT_EQ(T->GetLineSize(0).TextSize.Advance, 90000);
  const TGlyphInfoEx* A = T->GetGlyphInfoEx(0, 0);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->Outline, T->GetGlyphInfoEx(0, 3)->Outline);
  EXPECT_EQ(A->Outline, T->GetGlyphInfoEx(0, 8997)->Outline);
  EXPECT_NE(A->Outline, T->GetGlyphInfoEx(0, 1)->Outline);
  EXPECT_NE(T->GetGlyphInfoEx(0, 8998)->Outline, T->GetGlyphInfoEx(0, 8999)->Outline);
  EXPECT_EQ(T->GetGlyphInfoEx(0, 8999)->Path().Items[2].Pt.Y, 0.5f);
  EXPECT_EQ(T->GetGlyphInfoEx(0, 2)->Path().Count, 4);
  EXPECT_EQ(T->GetGlyphInfoEx(0, 2)->Path().Items[1].Pt.X, 6.f);
  // Three letters and the changed glyph make four outlines of four points each. Copies held per
  // glyph would come to 9,000.
  EXPECT_EQ(T->OutlineBytes(), 4 * (sizeof(TPath) + 4 * sizeof(TPathItem)));
}

TEST(VectorTextSizes, LineSizeIsTheUnionAndComputedOnce) {
  TRef<TFakeLineVectorText> T = MakeRef<TFakeLineVectorText>(VtMetrics(10, 3), VtLines{VtOverhangLine()});
  const TTextPartSize S = T->GetLineSize(0);
  EXPECT_EQ(S.TextSize.Advance, 20);
  EXPECT_EQ(S.TextSize.Left, -2);
  // The ink ends before the advance of 20, so nothing hangs over on the right and Right is 0, not
  // the 4 left over by the last glyph. The width runs from the left overhang to the advance: 20 +
  // 2 = 22. Descent is the larger one of the two glyphs, 4, which also exceeds the font's 3.
  EXPECT_EQ(S.TextSize.Right, 0);
  EXPECT_EQ(S.TextSize.Width, 22);
  EXPECT_EQ(S.FontSize.Ascent, 10);
  EXPECT_EQ(S.FontSize.Descent, 4);
  EXPECT_EQ(S.FontSize.Height, 14);
  // Taken after the first request: a second one that asked for any glyph again would raise the
  // number.
  const int32_t Calls = T->InfoCalls;
  const TTextPartSize Again = T->GetLineSize(0);
  EXPECT_EQ(T->InfoCalls, Calls);
  EXPECT_EQ(Again.TextSize.Width, 22);
  const TTextPartSize Outside = T->GetLineSize(5);
  EXPECT_EQ(Outside.FontSize.Height, 0);
}

TEST(VectorTextSizes, RasterBitmapAndBlackBoxFollowTheFormulas) {
  TRef<TFakeLineVectorText> T = MakeRef<TFakeLineVectorText>(VtMetrics(10, 3), VtLines{VtOverhangLine()});
  float Asc, Desc, LO, RO;
  // h = 13 x 2.5 = 32.5: the bitmap rounds it half to even.
  const TFloatSize R = T->GetRasterSize(2.5, 0, Asc, Desc, LO, RO);
  // Advance 20 x 2.5 = 50, and the left overhang 2 x 2.5 = 5 is reported separately. The height
  // comes from the font's 10 + 3, while Desc comes from the line's own 4 x 2.5 = 10.
  EXPECT_FLOAT_EQ(R.cx, 50);
  EXPECT_FLOAT_EQ(R.cy, 32.5f);
  EXPECT_FLOAT_EQ(LO, 5);
  EXPECT_FLOAT_EQ(RO, 0);
  EXPECT_FLOAT_EQ(Asc, 25);
  EXPECT_FLOAT_EQ(Desc, 10);
  const TFloatSize B = T->GetBmpSize(2.5, 0);
  EXPECT_FLOAT_EQ(B.cx, 50 + 5 + 0 + 2);
  EXPECT_FLOAT_EQ(B.cy, 32 + 0 + 3 + 2);
  const TFloatRect K = T->GetBlackBox(2.5, 0);
  // The box starts right of the left overhang and is as wide as the advance: 5 to 5 + 50. Its
  // bottom keeps the unrounded 32.5.
  EXPECT_FLOAT_EQ(K.Left, 5);
  EXPECT_FLOAT_EQ(K.Top, 0);
  EXPECT_FLOAT_EQ(K.Right, 55);
  EXPECT_FLOAT_EQ(K.Bottom, 32.5f);
}

TEST(VectorTextSizes, EmptyTextHasTheFontExtentAndAOnePixelBorder) {
  TRef<TFakeLineVectorText> T = MakeRef<TFakeLineVectorText>(VtMetrics(11, 3), VtLines{});
  float Asc, Desc, LO, RO;
  const TFloatSize R = T->GetRasterSize(0.3, 0, Asc, Desc, LO, RO);
  EXPECT_EQ(R.cx, 0);
  EXPECT_EQ(R.cy, 0);
  // Ascent and descent still come from the font, 11 x 0.3 and 3 x 0.3, although the raster size is
  // zero. The bitmap is left with its border of one pixel on each side, and the black box is one
  // pixel square.
  EXPECT_FLOAT_EQ(Asc, 3.3f);
  EXPECT_FLOAT_EQ(Desc, 0.9f);
  const TFloatSize B = T->GetBmpSize(0.3, 0);
  EXPECT_EQ(B.cx, 2);
  EXPECT_EQ(B.cy, 2);
  const TFloatRect K = T->GetBlackBox(0.3, 0);
  EXPECT_EQ(K.Left, 0);
  EXPECT_EQ(K.Top, 0);
  EXPECT_EQ(K.Right, 1);
  EXPECT_EQ(K.Bottom, 1);
}

TEST(VectorTextSizes, LineSpacingWidensEachGap) {
  // Three glyph-less lines: each has the font's extent and no width.
  TRef<TFakeLineVectorText> T = MakeRef<TFakeLineVectorText>(
      VtMetrics(8, 2), VtLines(3));
  const double H = 10 * 1.5;
  float Asc, Desc, LO, RO;
  const TFloatSize R = T->GetRasterSize(1.5, 100, Asc, Desc, LO, RO);
  EXPECT_FLOAT_EQ(R.cy, float(3 * H + 2 * H / 2));
  EXPECT_FLOAT_EQ(T->GetLineShift(2, 1.5, 100), float(2 * H * 1.5));
  EXPECT_FLOAT_EQ(T->GetLineShift(0, 1.5, 100), 0);
  EXPECT_DOUBLE_EQ(T->GetFontHeight(1.5), H);
  const TTextPartSize L = T->GetLineSize(1);
  EXPECT_EQ(L.TextSize.Advance, 0);
  EXPECT_EQ(L.FontSize.Ascent, 8);
  EXPECT_EQ(L.FontSize.Height, 10);
}

TEST(VectorTextSizes, SpacesOnlyKeepTheirAdvanceWithoutOverhang) {
  // The placeholder outline of a space: (0, 0) and (size, 0).
  TFakeGlyphSpec S;
  S.TextSize = {0, 0, 0, 20};
  // The two points lie 72 apart while the advance is only 20. Measured as ink, they would give the
  // space a large overhang.
  S.Items = {{{0, 0}, pk_Move}, {{72, 0}, pk_Close}};
  TFakeGlyphSpec S2 = S;
  S2.X = 20;
  TRef<TFakeLineVectorText> T = MakeRef<TFakeLineVectorText>(VtMetrics(60, 15), VtLines{{S, S2}});
  const TTextPartSize L = T->GetLineSize(0);
  EXPECT_EQ(L.TextSize.Advance, 40);
  EXPECT_EQ(L.TextSize.Left, 0);
  float Asc, Desc, LO, RO;
  (void)T->GetRasterSize(1, 0, Asc, Desc, LO, RO);
  EXPECT_EQ(LO, 0);
}

TEST(VectorTextSizes, HugeStoredSizesSaturateInsteadOfOverflowing) {
  TFakeGlyphSpec G;
  G.X = INT32_MAX;
  G.TextSize = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
  // The values lie close to the largest float, so the distance between the two X values, 6e38, is
  // already infinite as a float. Neither it nor the single coordinates fit a 32-bit integer.
  G.Items = {{{3e38f, -3e38f}, pk_Move}, {{-3e38f, 3e38f}, pk_Line}};
  TRef<TFakeLineVectorText> T = MakeRef<TFakeLineVectorText>(VtMetrics(1, 1), VtLines{{G}});
  const TTextPartSize L = T->GetLineSize(0);
  EXPECT_EQ(L.TextSize.Advance, -1);  // INT32_MAX - 1 - INT32_MAX, no overflow on the way
  // Ascent and descent are each beyond the integer range, and so is their sum; the height stops at
  // the largest value and doesn't wrap to a negative one.
  EXPECT_EQ(L.FontSize.Height, INT32_MAX);
}

}  // namespace
