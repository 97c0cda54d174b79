// Laying out vector text through a vectorizer, straight and into the glyph
// cache, over a vectorizer the test installs.

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "base/StringList.h"
#include "graphics/vectortext/GlyphCache.h"
#include "graphics/vectortext/SimpleVectorText.h"

namespace {

// One glyph per code unit: index = the unit, pen at 10 per glyph, advance 10,
// in the font named after the request plus "-Bold" for bold.
class TLayoutFakeElement : public TTextElementEx {
public:
  TLayoutFakeElement(const TFontParams& F, const String& T) : TTextElementEx(F, rdoNone), Text(T) {}
  String Text;
  TFontSize GetFontSize() override { return {8, 2, 10}; }
  TCaretPos GetCaretPos(int32_t) override { return {}; }
  bool GetLigature(int32_t) override { return false; }
  int32_t GetUnderlineWidth() override { return 0; }
  int32_t GetUnderlinePos() override { return 0; }
  int32_t GetWidthEx(int32_t, int32_t) override { return 0; }
  TTextSize GetTextSize() override { return {}; }
  TTextElement* Copy(int32_t, int32_t) override { return nullptr; }
  int32_t GetGlyphCount() override { return int32_t(Text.size()); }
  void GetGlyphsInfo(int32_t Index, TGlyphInfo& Info) override {
    Info = {};
    // The name picks the glyph cache, so bold text goes to "Sans-Bold" and shares no glyphs with
    // "Sans".
    Info.ID.Name = Font.Name + ((Font.Style & FontStyleBit(fs_Bold)) ? u"-Bold" : u"");
    Info.ID.Glyph = Text[size_t(Index)];
    Info.ID.Size = Font.Size;
    // The pen step ignores the font size, so positions are the same at any size while outlines are
    // not.
    Info.X = Index * 10;
    Info.TextSize = {0, 10, 0, 10};
    Info.FontSize = {8, 2, 10};
  }
};

// Counts outline requests per "font/unit" key, such as "Sans/a"; a count of 1 shows that later
// uses came from the cache. The map has no lock of its own, so calls to GetGlyph must not overlap,
// even when several threads lay out text.
std::map<String, int32_t> GLayoutOutlineRequests;
// When true, TrueTypeCheck refuses every font, which drives the fallback to Arial.
bool GLayoutRejectAll = false;

class TLayoutFakeVectorizer : public TVectorizer {
public:
  TTextElementEx* AllocText(const TFontParams& Font, const String& Text, int32_t, int32_t) override {
    return new TLayoutFakeElement(Font, Text);
  }
  // A square of the font size, y down, at the glyph's origin.
  bool GetGlyph(const TGlyphID& ID, TPath& Path) override {
    ++GLayoutOutlineRequests[ID.Name + u"/" + String(1, char16_t(ID.Glyph))];
    AddPathItem(Path, 0, -ID.Size, pk_Move);
    AddPathItem(Path, ID.Size, -ID.Size, pk_Line);
    AddPathItem(Path, ID.Size, 0, pk_Line);
    // The closing item repeats the last corner, so the square has four items and item 1 has the
    // font size as its x.
    AddPathItem(Path, ID.Size, 0, pk_Close);
    return true;
  }
  TFontMetrics GetFontMetrics(const TFontParams& Font) override {
    TFontMetrics M;
    // The conversion truncates: size 12 gives 9.6 and so 9, size 20 gives 16.
    M.Ascent = int32_t(Font.Size * 0.8f);
    M.Descent = int32_t(Font.Size * 0.2f);
    return M;
  }
  bool TrueTypeCheck(const TFontParams&) override { return !GLayoutRejectAll; }
};

TVectorizer* AllocLayoutFakeVectorizer() { return new TLayoutFakeVectorizer(); }

class CachedLayoutTest : public ::testing::Test {
protected:
  // The vectorizer hook and the glyph storage are global. The storage is emptied so that glyphs
  // left by another test can't hide an outline request or change the counts.
  void SetUp() override {
    Saved = ALLOCVECTORIZER;
    ALLOCVECTORIZER = AllocLayoutFakeVectorizer;
    GLayoutOutlineRequests.clear();
    GLayoutRejectAll = false;
    GlyphStorage()->Clear();
  }
  // Puts the earlier hook back, also after a test that installed its own, and drops the glyphs
  // made from the fake outlines.
  void TearDown() override {
    ALLOCVECTORIZER = Saved;
    GlyphStorage()->Clear();
  }
  TAllocVectorizerFunc Saved = nullptr;
};

TRef<TStringList> LayoutLines(std::initializer_list<const char16_t*> L) {
  TRef<TStringList> R = MakeRef<TStringList>();
  for (const char16_t* S : L) R->Add(S);
  return R;
}

TEST_F(CachedLayoutTest, EachGlyphIsStoredOncePerFont) {
  TFontParams F = FontParams(u"Sans", 12, 0, {});
  TRef<TStringList> L = LayoutLines({u"abca", u"", u"b"});
  TRef<TVectorText> T = TRef<TVectorText>::Adopt(AllocCachedVectorText(F, L.Get()));
  ASSERT_TRUE(T);
  EXPECT_EQ(T->GetLineCount(), 3);
  EXPECT_EQ(T->GetMetrics().Ascent, 9);
  EXPECT_EQ(T->GetGlyphsCount(0), 4);
  EXPECT_EQ(T->GetGlyphsCount(1), 0);
  TGlyphCache* C = GlyphStorage()->FindFont(u"Sans");
  ASSERT_NE(C, nullptr);
  // Five glyphs are laid out in "abca" and "b", but only a, b and c are distinct.
  EXPECT_EQ(C->GetCount(), 3);
  EXPECT_EQ(GLayoutOutlineRequests[u"Sans/a"], 1);
  // A family with another face name gets a cache of its own.
  F.Style = FontStyleBit(fs_Bold);
  TRef<TVectorText> B = TRef<TVectorText>::Adopt(AllocCachedVectorText(F, L.Get()));
  EXPECT_NE(GlyphStorage()->FindFont(u"Sans-Bold"), nullptr);
  EXPECT_EQ(GlyphStorage()->GetCount(), 2);
  // The replayed line equals the straight one.
  TRef<TSimpleVectorText> S = MakeRef<TSimpleVectorText>(FontParams(u"Sans", 12, 0, {}), L.Get());
  EXPECT_EQ(T->GetLineSize(0).TextSize, S->GetLineSize(0).TextSize);
  EXPECT_EQ(T->GetBmpSize(2, 0).cx, S->GetBmpSize(2, 0).cx);
}

TEST_F(CachedLayoutTest, AGlyphMetAgainAtAnotherSizeKeepsTheFirstOutline) {
  TFontParams F = FontParams(u"Sans", 12, 0, {});
  TRef<TStringList> L = LayoutLines({u"x"});
  TRef<TVectorText> Small = TRef<TVectorText>::Adopt(AllocCachedVectorText(F, L.Get()));
  F.Size = 48;
  TRef<TVectorText> Big = TRef<TVectorText>::Adopt(AllocCachedVectorText(F, L.Get()));
  EXPECT_EQ(GLayoutOutlineRequests[u"Sans/x"], 1);
  // The stored glyph keeps size 12, and the larger text scales it by 48 / 12 = 4. Below, the
  // outline's x of 12 becomes 48 and the advance of 10 becomes 40.
  EXPECT_EQ(GlyphStorage()->FindFont(u"Sans")->FindGlyph(u'x')->Info.ID.Size, 12);
  const TPath P = Big->GetGlyphData(0, 0);
  ASSERT_EQ(P.Count, 4);
  EXPECT_EQ(P.Items[1].Pt.X, 48);
  int32_t X;
  EXPECT_EQ(Big->GetGlyphInfo(0, 0, X).TextSize.Advance, 40);
}

TEST_F(CachedLayoutTest, RejectedFontsBecomeArialAndNoVectorizerGivesNil) {
  GLayoutRejectAll = true;
  TFontParams F = FontParams(u"Odd", 12, 0, {});
  TRef<TStringList> L = LayoutLines({u"a"});
  TRef<TVectorText> T = TRef<TVectorText>::Adopt(AllocCachedVectorText(F, L.Get()));
  // The fallback is written back into the caller's F, so the calls further down already ask for
  // Arial.
  EXPECT_EQ(F.Name, u"Arial");
  EXPECT_NE(GlyphStorage()->FindFont(u"Arial"), nullptr);
  // From here on there is no vectorizer: the cached call gives null, while the straight text
  // object can still be built and queried.
  ALLOCVECTORIZER = [] () -> TVectorizer* { return nullptr; };
  EXPECT_EQ(AllocCachedVectorText(F, L.Get()), nullptr);
  // The straight text stays usable: lines without glyphs.
  TRef<TSimpleVectorText> S = MakeRef<TSimpleVectorText>(F, L.Get());
  EXPECT_FALSE(S->HasVectorizer());
  EXPECT_EQ(S->GetGlyphsCount(0), 0);
  EXPECT_EQ(S->GetBmpSize(1, 0).cx, 2);
}

TEST_F(CachedLayoutTest, StraightTextTakesOutlinesFromTheVectorizer) {
  TRef<TStringList> L = LayoutLines({u"ab", u"c"});
  TRef<TSimpleVectorText> S = MakeRef<TSimpleVectorText>(FontParams(u"Sans", 20, 0, {}), L.Get());
  EXPECT_EQ(S->GetLineCount(), 2);
  EXPECT_EQ(S->GetMetrics().Ascent, 16);
  TGlyphInfoEx* G = S->GetGlyphInfoEx(0, 1);
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->X, 10);
  // The part size is measured from the outline, a square of 20, and not from the advance. Right is
  // what remains of the advance after the ink: 10 - 20 = -10.
  EXPECT_EQ(G->PartSize.TextSize.Width, 20);
  EXPECT_EQ(G->PartSize.TextSize.Right, -10);
  EXPECT_EQ(G->PartSize.FontSize.Ascent, 20);
  // Lines are 0 and 1, so index 2 is past the end and gives null instead of failing.
  EXPECT_EQ(S->GetGlyphInfoEx(2, 0), nullptr);
}

TEST_F(CachedLayoutTest, ThreadsLayOutAndReplayTheSharedStorageTogether) {
  // Each thread lays out its own size of one text and replays it while the
  // others add glyphs; every glyph is stored once.
  std::vector<std::thread> Threads;
  // Sized before the threads start and written by each thread only in its own slot, so it needs no
  // lock.
  std::vector<int32_t> Advances(4, 0);
  for (int32_t T = 0; T < 4; ++T)
    Threads.emplace_back([T, &Advances] {
      // The sizes are 12, 24, 36 and 48 under one name, so all threads fill and read the same
      // cache.
      TFontParams F = FontParams(u"Sans", float(12 * (T + 1)), 0, {});
      TRef<TStringList> L = LayoutLines({u"the quick brown fox", u"jumps over the lazy dog"});
      for (int32_t Round = 0; Round < 20; ++Round) {
        TRef<TVectorText> V = TRef<TVectorText>::Adopt(AllocCachedVectorText(F, L.Get()));
        Advances[size_t(T)] = V->GetLineSize(1).TextSize.Advance;
        (void)V->GetGlyphData(0, 3);
      }
    });
  // All threads must have ended before the cache, the request counts and the advances are read.
  for (std::thread& T : Threads) T.join();
  TGlyphCache* C = GlyphStorage()->FindFont(u"Sans");
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetCount(), 27);  // 26 letters and the space
  for (const auto& [Name, Count] : GLayoutOutlineRequests) EXPECT_EQ(Count, 1) << std::string(Name.begin(), Name.end());
  // 23 glyphs 10 apart: the last one's pen position and its advance.
  for (int32_t T = 0; T < 4; ++T) EXPECT_GT(Advances[size_t(T)], 220) << T;
}

}  // namespace
