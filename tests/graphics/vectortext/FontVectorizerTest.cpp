// The font layer's vectorizer over the installed DejaVu and Liberation
// faces, vector text laid out with it, carried through both streams and
// drawn.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/StringList.h"
#include "files/MemoryStream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/fonts/FontVectorizer.h"
#include "graphics/fonts/TextElement2.h"
#include "graphics/vectortext/GlyphCache.h"
#include "graphics/vectortext/SimpleVectorText.h"
#include "graphics/vectortext/VectorTextDraw.h"

namespace {

class FontVectorizerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Saved = ALLOCVECTORIZER;
    ALLOCVECTORIZER = AllocFontVectorizer;
    GlyphStorage()->Clear();
  }
  void TearDown() override {
    ALLOCVECTORIZER = Saved;
    GlyphStorage()->Clear();
  }
  TAllocVectorizerFunc Saved = nullptr;
};

TFontParams FvFont(const char16_t* Name, float Size, TFontStyleSet Style = 0) {
  return FontParams(Name, Size, Style, FontColors(CL_BLACK, CL_WHITE, true));
}

TRef<TStringList> FvLines(std::initializer_list<const char16_t*> L) {
  TRef<TStringList> R = MakeRef<TStringList>();
  for (const char16_t* S : L) R->Add(S);
  return R;
}

TEST_F(FontVectorizerTest, GlyphsOfALaidOutStringAreOutlinedYDown) {
  TRef<TVectorizer> V = TRef<TVectorizer>::Adopt(ALLOCVECTORIZER());
  TRef<TTextElementEx> E = TRef<TTextElementEx>::Adopt(V->AllocText(FvFont(u"DejaVu Sans", 72), u"H ", 1, 2));
  ASSERT_EQ(E->GetGlyphCount(), 2);
  TGlyphInfo H, Space;
  E->GetGlyphsInfo(0, H);
  E->GetGlyphsInfo(1, Space);
  EXPECT_EQ(H.ID.Name, u"DejaVuSans");
  EXPECT_EQ(H.ID.Size, 72);

  TPath P;
  ASSERT_TRUE(V->GetGlyph(H.ID, P));
  EXPECT_EQ(P.Items[0].Kind, pk_Move);
  EXPECT_EQ(P.Items[size_t(P.Count - 1)].Kind, pk_Close);
  float MinY = 0, MaxY = -1e9f;
  for (int32_t I = 0; I < P.Count; ++I) {
    MinY = std::min(MinY, P.Items[size_t(I)].Pt.Y);
    MaxY = std::max(MaxY, P.Items[size_t(I)].Pt.Y);
    EXPECT_TRUE(P.Items[size_t(I)].Kind <= pk_Cubic || P.Items[size_t(I)].Kind == pk_Close);
  }
  // The cap height of DejaVu Sans is 0.729 em: the H rises above the
  // baseline, which is y 0 with y growing downwards.
  EXPECT_NEAR(MinY, -0.729f * 72, 1.0f);
  EXPECT_NEAR(MaxY, 0, 0.01f);

  // A space has no outline: (0, 0) kind 0 and (size, 0) kind 9.
  TPath S;
  ASSERT_TRUE(V->GetGlyph(Space.ID, S));
  ASSERT_EQ(S.Count, 2);
  EXPECT_EQ(S.Items[0].Kind, pk_Move);
  EXPECT_EQ(S.Items[1].Kind, pk_Close);
  EXPECT_EQ(S.Items[1].Pt.X, 72);
  EXPECT_EQ(S.Items[1].Pt.Y, 0);
}

TEST_F(FontVectorizerTest, MetricsCarryTheUnderlineWithoutAnyWindow) {
  TRef<TVectorizer> V = TRef<TVectorizer>::Adopt(ALLOCVECTORIZER());
  const TFontMetrics M = V->GetFontMetrics(FvFont(u"DejaVu Sans", 72));
  TRef<TTextElement2> E = MakeRef<TTextElement2>(FvFont(u"DejaVu Sans", 72), String(), false);
  EXPECT_EQ(M.Ascent, E->GetFontSize().Ascent);
  EXPECT_EQ(M.Descent, E->GetFontSize().Descent);
  // No window exists here: the underline still comes from the face, below
  // the baseline, and follows the font size alone.
  EXPECT_LT(M.UnderlinePos, 0);
  EXPECT_GE(M.UnderlineThickness, 1);
  const TFontMetrics Big = V->GetFontMetrics(FvFont(u"DejaVu Sans", 720));
  EXPECT_NEAR(Big.UnderlinePos, M.UnderlinePos * 10, 5);
  EXPECT_NEAR(Big.UnderlineThickness, M.UnderlineThickness * 10, 5);
  EXPECT_TRUE(V->TrueTypeCheck(FvFont(u"NoSuchFamilyAtAll", 12)));
}

TEST_F(FontVectorizerTest, CachedTextSurvivesBothStreamsAndDraws) {
  TFontParams F = FvFont(u"Arial", 72);
  TRef<TStringList> L = FvLines({u"Hg", u"Ay"});
  TRef<TVectorText> T = TRef<TVectorText>::Adopt(AllocCachedVectorText(F, L.Get()));
  ASSERT_TRUE(T);
  // "Arial" resolves to Liberation Sans, whose real name the glyphs carry.
  ASSERT_EQ(GlyphStorage()->GetCount(), 1);
  TGlyphCache* C = GlyphStorage()->GetFont(0);
  EXPECT_EQ(C->Name, u"LiberationSans");
  const TFloatSize Size = T->GetBmpSize(0.5, 20);

  // The same text straight from the vectorizer measures the same.
  TRef<TSimpleVectorText> Straight = MakeRef<TSimpleVectorText>(F, L.Get());
  EXPECT_EQ(Straight->GetBmpSize(0.5, 20).cx, Size.cx);
  EXPECT_EQ(Straight->GetBmpSize(0.5, 20).cy, Size.cy);

  TRef<TMemoryStream> TextStream = MakeRef<TMemoryStream>();
  TRef<TMemoryStream> FontStream = MakeRef<TMemoryStream>();
  WriteToStream(T.Get(), TextStream.Get());
  WriteCacheToStream(C, FontStream.Get());
  GlyphStorage()->Clear();
  FontStream->SetPosition(0);
  (void)ReadFontCacheItemFromStream(GlyphStorage(), FontStream.Get());
  TVectorText* Read = nullptr;
  ReadFromStream(Read, TextStream.Get(), nullptr);
  TRef<TVectorText> Back = TRef<TVectorText>::Adopt(Read);
  EXPECT_EQ(Back->GetBmpSize(0.5, 20).cx, Size.cx);
  EXPECT_EQ(Back->GetBmpSize(0.5, 20).cy, Size.cy);

  // Drawn: ink inside the black box, nothing in the bitmap's border columns.
  const TFloatRect Box = Back->GetBlackBox(0.5, 20);
  TDirectBitmap* B = DrawVectorText(Back.Get(), 0.5, 20, CLA_BLACK);
  TRef<TDirectBitmap> Holder = TRef<TDirectBitmap>::Adopt(B);
  ASSERT_EQ(B->Width, int32_t(Size.cx));
  int32_t Ink = 0, InkOutsideBox = 0;
  for (int32_t Y = 0; Y < B->Height; ++Y)
    for (int32_t X = 0; X < B->Width; ++X) {
      if (B->Row32(Y)[X].A == 0) continue;
      ++Ink;
      if (X < Box.Left - 1 || X > Box.Right + 1 || Y < Box.Top - 1 || Y > Box.Bottom + 1) ++InkOutsideBox;
    }
  EXPECT_GT(Ink, 100);
  EXPECT_EQ(InkOutsideBox, 0);
  for (int32_t Y = 0; Y < B->Height; ++Y) EXPECT_EQ(B->Row32(Y)[B->Width - 1].A, 0) << Y;
}

}  // namespace
