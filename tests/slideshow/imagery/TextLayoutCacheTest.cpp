// The text layout cache: titles drawn from reused layouts against layouts
// made afresh, identifiers differing in font, style, size, alignment, line
// spacing or text never served another's layout, other vectorizers and
// outlines leaving the glyph storage, the bound and its order of forgetting,
// and layouts shared by several drawing threads.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "base/BasicTypes.h"
#include "base/StringList.h"
#include "graphics/core/Bitmap.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/images/SysImage.h"
#include "graphics/vectortext/GlyphCache.h"
#include "graphics/vectortext/TextLayoutCache.h"
#include "graphics/vectortext/VectorText.h"
#include "slideshow/imagery/TextBitmapStore.h"
#include "slideshow/imagery/TextIdentParser.h"
#include "slideshow/imagery/VectorTextProducer.h"

namespace {

struct TTlcCase {
  const char* Label;
  const char16_t* Font;
  TFontStyleSet Style;
  double Scale;
  TTextAlign Align;
  int32_t Spacing;
  std::vector<String> Lines;
};

// A base title and one change of each kind that changes the picture.
const std::vector<TTlcCase>& TlcCases() {
  static const std::vector<TTlcCase> Cases = {
      {"base", u"DejaVu Sans", 0, 0.5, ta_Center, 0, {u"Sphinx of black", u"quartz 123"}},
      {"font", u"DejaVu Serif", 0, 0.5, ta_Center, 0, {u"Sphinx of black", u"quartz 123"}},
      {"style", u"DejaVu Sans", FontStyleBit(fs_Bold), 0.5, ta_Center, 0, {u"Sphinx of black", u"quartz 123"}},
      {"size", u"DejaVu Sans", 0, 0.75, ta_Center, 0, {u"Sphinx of black", u"quartz 123"}},
      {"alignment", u"DejaVu Sans", 0, 0.5, ta_Right, 0, {u"Sphinx of black", u"quartz 123"}},
      {"spacing", u"DejaVu Sans", 0, 0.5, ta_Center, 60, {u"Sphinx of black", u"quartz 123"}},
      {"text", u"DejaVu Sans", 0, 0.5, ta_Center, 0, {u"Sphinx of black", u"quartz 124"}},
      {"case", u"DejaVu Sans", 0, 0.5, ta_Center, 0, {u"sphinx of black", u"quartz 123"}},
      {"lines", u"DejaVu Sans", 0, 0.5, ta_Center, 0, {u"Sphinx of black quartz 123"}},
  };
  return Cases;
}

String TlcIdent(const TTlcCase& C) {
  TRef<TStringList> L = MakeRef<TStringList>();
  for (const String& S : C.Lines) L->Add(S);
  TRef<TStringList> Marked = TRef<TStringList>::Adopt(MarkUpperCase(L.Get()));
  TTextParams P = DEFTEXTPARAMS;
  P.FontName = C.Font;
  P.Style = C.Style;
  P.Scale = C.Scale;
  P.Align = C.Align;
  P.LineSpacing = C.Spacing;
  return TxtParamsToString(Marked.Get(), P, TTextTransformParams{});
}

// The level-0 picture of a text identifier as the slide host makes it:
// size and vector text from the identifier, then the store's bitmap. Its
// width, height and pixels.
std::vector<uint8_t> TlcPicture(const String& ID) {
  TVectorText* Text = nullptr;
  TTextParams Params;
  TTextTransformParams Transform;
  const TSize Size = GetSizeForTextBitmapStore(ID, nullptr, Text, Params, Transform);
  if (!Text) return {};
  TRef<TTextBitmapStore> Store =
      TRef<TTextBitmapStore>::Adopt(new TTextBitmapStore(ID, Size, PF_BGRA8, Text, nullptr, Params, Transform));
  auto* B = dynamic_cast<TDirectBitmap*>(Store->GetBitmap(0, PF_BGRA8, TDirectBitmap::Class()));
  if (!B) return {};
  std::vector<uint8_t> R(8);
  std::memcpy(R.data(), &B->Width, 4);
  std::memcpy(R.data() + 4, &B->Height, 4);
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    const auto* Row = reinterpret_cast<const uint8_t*>(B->Row32(Y));
    R.insert(R.end(), Row, Row + size_t(B->Width) * 4);
  }
  return R;
}

class TextLayoutCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    InstallFontServices();
    InstallGeneratedImagery();
    TextLayoutCache()->Clear();
  }
  // Emptying the storage lets go of the layouts too.
  void TearDown() override {
    GlyphStorage()->Clear();
    EXPECT_EQ(TextLayoutCache()->GetCount(), 0);
  }
};

TEST_F(TextLayoutCacheTest, ReusedLayoutsDrawTheBytesOfFreshOnesAndChangesAreNeverServedOldOnes) {
  const auto& Cases = TlcCases();
  // Each picture from a layout made afresh (nothing kept).
  std::vector<std::vector<uint8_t>> Fresh;
  for (const TTlcCase& C : Cases) {
    TextLayoutCache()->Clear();
    Fresh.push_back(TlcPicture(TlcIdent(C)));
    ASSERT_GT(Fresh.back().size(), 8u) << C.Label;
  }
  // Every change shows in the picture, so a stale layout would be seen.
  for (size_t I = 1; I < Cases.size(); ++I) EXPECT_NE(Fresh[I], Fresh[0]) << Cases[I].Label;

  // All kept, then drawn again in two orders: every picture from the cache
  // is the fresh one of its own identifier.
  TextLayoutCache()->Clear();
  for (const TTlcCase& C : Cases) (void)TlcPicture(TlcIdent(C));
  const int64_t Hits = TextLayoutCache()->GetHits();
  for (int Pass = 0; Pass < 2; ++Pass)
    for (size_t K = 0; K < Cases.size(); ++K) {
      const size_t I = Pass == 0 ? K : Cases.size() - 1 - K;
      EXPECT_EQ(TlcPicture(TlcIdent(Cases[I])), Fresh[I]) << Cases[I].Label << " pass " << Pass;
    }
  // Scale, alignment and spacing are applied when drawing: those cases
  // share the base's layout; the other five have their own.
  EXPECT_EQ(TextLayoutCache()->GetHits() - Hits, int64_t(2 * Cases.size()));
  EXPECT_EQ(TextLayoutCache()->GetCount(), 6);
}

TEST_F(TextLayoutCacheTest, LayoutsAreSharedByDrawingThreads) {
  const auto& Cases = TlcCases();
  std::vector<String> IDs;
  std::vector<std::vector<uint8_t>> Want;
  for (const TTlcCase& C : Cases) {
    IDs.push_back(TlcIdent(C));
    Want.push_back(TlcPicture(IDs.back()));
  }
  TextLayoutCache()->Clear();
  std::vector<int32_t> Wrong(4, 0);
  std::vector<std::thread> Threads;
  for (int32_t T = 0; T < 4; ++T)
    Threads.emplace_back([&, T] {
      for (int Round = 0; Round < 3; ++Round)
        for (size_t K = 0; K < IDs.size(); ++K) {
          const size_t I = (K + size_t(T)) % IDs.size();
          if (TlcPicture(IDs[I]) != Want[I]) ++Wrong[size_t(T)];
        }
    });
  for (std::thread& T : Threads) T.join();
  EXPECT_EQ(Wrong, std::vector<int32_t>(4, 0));
  EXPECT_GT(TextLayoutCache()->GetHits(), 0);
}

TEST_F(TextLayoutCacheTest, AnotherVectorizerOrOutlinesLeavingTheStorageMakeANewLayout) {
  const String Ident = u"VectTxt2: DejaVu Sans::\"Hi\"";
  TRef<TVectorText> First = TRef<TVectorText>::Adopt(LayOutTextIdent(Ident, nullptr));
  ASSERT_NE(First.Get(), nullptr);
  TRef<TVectorText> Again = TRef<TVectorText>::Adopt(LayOutTextIdent(Ident, nullptr));
  EXPECT_EQ(Again.Get(), First.Get());

  // A new show's identifier empties the storage: laid out again.
  const String OldGUID = GlyphStorage()->GetGUID();
  GlyphStorage()->SetGUID(OldGUID + u"-other show");
  TRef<TVectorText> AfterClear = TRef<TVectorText>::Adopt(LayOutTextIdent(Ident, nullptr));
  EXPECT_NE(AfterClear.Get(), First.Get());
  EXPECT_NE(GlyphStorage()->GetCount(), 0);
  GlyphStorage()->SetGUID(OldGUID);

  // Without a vectorizer nothing is laid out, and nothing kept is served.
  const TAllocVectorizerFunc Saved = ALLOCVECTORIZER;
  ALLOCVECTORIZER = []() -> TVectorizer* { return nullptr; };
  TVectorText* None = LayOutTextIdent(Ident, nullptr);
  ALLOCVECTORIZER = Saved;
  EXPECT_EQ(None, nullptr);
  TRefObject::Free(None);
}

// A layout of N glyphs of the test's own text.
TVectorText* TlcLayout(int32_t Glyphs) {
  TFontMetrics M;
  M.Ascent = 10;
  M.Descent = 2;
  auto* T = new TCachedVectorText(M, 1);
  for (int32_t I = 0; I < Glyphs; ++I) T->GetLine(0)->Add(u"NoSuchFont", uint16_t(I), I * 10, 72);
  return T;
}

TEST_F(TextLayoutCacheTest, StaysWithinItsBytesAndForgetsTheLeastRecentlyUsed) {
  TRef<TVectorText> Probe = TRef<TVectorText>::Adopt(TlcLayout(20));
  (void)Probe->GetBmpSize(1, 0);
  const size_t One = TTextLayoutCache::LayoutBytes(Probe.Get());
  ASSERT_GT(One, 20 * sizeof(TGlyphInfoEx));
  // Room for about three such layouts with their keys.
  TRef<TTextLayoutCache> C = MakeRef<TTextLayoutCache>(One * 3 + One / 2);
  const TAllocVectorizerFunc V = ALLOCVECTORIZER;
  for (int32_t I = 0; I < 3; ++I) {
    TRef<TVectorText> T = TRef<TVectorText>::Adopt(TlcLayout(20));
    C->Add(u"k" + IntToStr(I), V, 7, T.Get());
  }
  EXPECT_EQ(C->GetCount(), 3);
  // k0 used, then a fourth: k1, the least recently used, goes.
  TRef<TVectorText> K0 = TRef<TVectorText>::Adopt(C->Find(u"k0", V, 7));
  ASSERT_NE(K0.Get(), nullptr);
  TRef<TVectorText> T3 = TRef<TVectorText>::Adopt(TlcLayout(20));
  C->Add(u"k3", V, 7, T3.Get());
  EXPECT_LE(C->GetBytes(), C->GetMaxBytes());
  EXPECT_EQ(C->GetCount(), 3);
  EXPECT_EQ(TRef<TVectorText>::Adopt(C->Find(u"k1", V, 7)).Get(), nullptr);
  for (const char16_t* K : {u"k0", u"k2", u"k3"})
    EXPECT_NE(TRef<TVectorText>::Adopt(C->Find(K, V, 7)).Get(), nullptr) << (K[1] - u'0');
  // Another generation or vectorizer is a miss; a layout beyond the whole
  // bound is not kept; one found stays valid after it is forgotten.
  EXPECT_EQ(TRef<TVectorText>::Adopt(C->Find(u"k0", V, 8)).Get(), nullptr);
  EXPECT_EQ(TRef<TVectorText>::Adopt(C->Find(u"k0", nullptr, 7)).Get(), nullptr);
  TRef<TVectorText> Huge = TRef<TVectorText>::Adopt(TlcLayout(200));
  C->Add(u"huge", V, 7, Huge.Get());
  EXPECT_EQ(TRef<TVectorText>::Adopt(C->Find(u"huge", V, 7)).Get(), nullptr);
  C->Clear();
  EXPECT_EQ(C->GetCount(), 0);
  EXPECT_EQ(C->GetBytes(), 0u);
  EXPECT_EQ(K0->GetGlyphsCount(0), 20);
}

}  // namespace
