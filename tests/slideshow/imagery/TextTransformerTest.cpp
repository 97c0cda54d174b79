// The text transformer: the time slots its rules give the glyphs (orders,
// groups, splits, mirrored and reused out-effects), the default description,
// scaled effect lengths, and the glyphs' visibility over time.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ini/JSON.h"
#include "ini/JSONParser.h"
#include "slideshow/imagery/TextTransformer.h"

namespace {

using TtSlots = std::vector<std::pair<double, double>>;

// Glyphs 10 px apart; Words and Lines give each glyph's numbers (0 when empty).
TRef<TTextTransformer> TtMake(const std::string& Json, int32_t N, std::vector<int32_t> Words = {},
                              std::vector<int32_t> Lines = {}, double Factor = 1) {
  TRef<TTextTransformer> T = TRef<TTextTransformer>::Adopt(AllocTextTransformerEx(Json, Factor));
  for (int32_t I = 0; I < N; ++I)
    T->AddItem({I * 10, 0}, {8, 12}, Lines.empty() ? 0 : Lines[size_t(I)], Words.empty() ? I : Words[size_t(I)]);
  T->Finish();
  return T;
}

TtSlots TtSlotsOf(TTextTransformer* T, int32_t Eff) {
  TtSlots R;
  for (int32_t I = 0; I < T->GetCount(); ++I)
    R.push_back({T->GetItem(I)->TimeRanges[Eff].Start, T->GetItem(I)->TimeRanges[Eff].Finish});
  return R;
}

// Slot lengths are reckoned in single precision.
void TtExpectSlots(const TtSlots& Got, const TtSlots& Want, double Tol = 1e-6) {
  ASSERT_EQ(Got.size(), Want.size());
  for (size_t I = 0; I < Got.size(); ++I) {
    EXPECT_NEAR(Got[I].first, Want[I].first, Tol) << "glyph " << I;
    EXPECT_NEAR(Got[I].second, Want[I].second, Tol) << "glyph " << I;
  }
}

// An in-effect over the whole time with the given glyph rule.
std::string TtIn(const std::string& Rule, int32_t Ord = 1) {
  return "{mod:1,in:{dur:100,glstl:\"Fade\",ord:" + std::to_string(Ord) + "," + Rule + "}}";
}

TEST(TextTransformer, FirstToLastSlots) {
  TtExpectSlots(TtSlotsOf(TtMake(TtIn("gl:{g1:{dir:0,time:100}}"), 4).Get(), 0),
                {{0, 0.25}, {0.25, 0.5}, {0.5, 0.75}, {0.75, 1}});
  TtExpectSlots(TtSlotsOf(TtMake(TtIn("gl:{g1:{dir:0,time:50}}"), 4).Get(), 0),
                {{0, 0.125}, {0.2917, 0.4167}, {0.5833, 0.7083}, {0.875, 1}}, 1e-4);
  TtExpectSlots(TtSlotsOf(TtMake(TtIn("gl:{g1:{dir:1,time:100}}"), 3).Get(), 0),
                {{2 / 3.0, 1}, {1 / 3.0, 2 / 3.0}, {0, 1 / 3.0}});
  TtExpectSlots(TtSlotsOf(TtMake(TtIn("gl:{g1:{dir:4,time:100}}"), 3).Get(), 0), {{0, 1}, {0, 1}, {0, 1}});
}

TEST(TextTransformer, CentreOrdersShareSlots) {
  const double T = 1 / 3.0;
  TtExpectSlots(TtSlotsOf(TtMake(TtIn("gl:{g1:{dir:2,time:100}}"), 5).Get(), 0),
                {{2 * T, 1}, {T, 2 * T}, {0, T}, {T, 2 * T}, {2 * T, 1}});
  TtExpectSlots(TtSlotsOf(TtMake(TtIn("gl:{g1:{dir:3,time:100}}"), 5).Get(), 0),
                {{0, T}, {T, 2 * T}, {2 * T, 1}, {T, 2 * T}, {0, T}});
  // Values beyond the orders count as all in one.
  TtExpectSlots(TtSlotsOf(TtMake(TtIn("gl:{g1:{dir:9,time:100}}"), 2).Get(), 0), {{0, 1}, {0, 1}});
}

TEST(TextTransformer, GroupsAndSplits) {
  // Glyphs 0, 2, 4 enter first to last, 1, 3, 5 last to first.
  const double T = 1 / 3.0;
  TtExpectSlots(TtSlotsOf(TtMake(TtIn("gl:{gcnt:2,g1:{dir:0,time:100},g2:{dir:1,time:100}}"), 6).Get(), 0),
                {{0, T}, {2 * T, 1}, {T, 2 * T}, {T, 2 * T}, {2 * T, 1}, {0, T}});
  // Split by words: each word's glyphs enter one after another over the whole
  // range; the groups alternate the words' orders.
  TtExpectSlots(TtSlotsOf(TtMake(TtIn("gl:{gcnt:2,split:1,g1:{dir:0,time:100},g2:{dir:1,time:100}}"), 5,
                                 {0, 0, 1, 1, 1})
                              .Get(),
                          0),
                {{0, 0.5}, {0.5, 1}, {2 * T, 1}, {T, 2 * T}, {0, T}});
  // Words, then glyphs inside each word's slot.
  TtExpectSlots(TtSlotsOf(TtMake(TtIn("wd:{g1:{dir:0,time:100}},gl:{g1:{dir:0,time:100}}", 3), 4, {0, 0, 1, 1}).Get(), 0),
                {{0, 0.25}, {0.25, 0.5}, {0.5, 0.75}, {0.75, 1}});
  // Huge group counts and split types are limited.
  TtExpectSlots(
      TtSlotsOf(TtMake(TtIn("gl:{gcnt:2147483647,split:9,g1:{dir:0,time:100},g2:{dir:0,time:100}}"), 2, {0, 0}).Get(), 0),
      {{0, 0.5}, {0.5, 1}});
  // Three groups of one glyph each; the groups not given run all at once.
  TtExpectSlots(TtSlotsOf(TtMake(TtIn("gl:{gcnt:2147483647,g1:{dir:0,time:100}}"), 3).Get(), 0),
                {{0, 1}, {0, 1}, {0, 1}});
}

TEST(TextTransformer, DisabledRulesAndOutEffects) {
  // "ord" 8 or more (9 with the glyph bit too): no rule, every glyph the
  // whole range.
  for (int32_t Ord : {8, 9})
    TtExpectSlots(TtSlotsOf(TtMake(TtIn("gl:{g1:{dir:0,time:100}}", Ord), 3).Get(), 0), {{0, 1}, {0, 1}, {0, 1}});
  const std::string In = "in:{dur:50,ord:1,glstl:\"SlideUp\",gl:{g1:{dir:0,time:100}}}";
  // ".rev": the in-effect's rules mirrored.
  TRef<TTextTransformer> Rev = TtMake("{mod:3," + In + ",out:{effstl:\".rev\",dur:50}}", 2);
  TtExpectSlots(TtSlotsOf(Rev.Get(), 1), {{0.75, 1}, {0.5, 0.75}});
  EXPECT_FALSE(Rev->Effects[1].Animator->Reversed);
  EXPECT_EQ(Rev->Effects[1].StyleIndex, 4);
  // ".eq": the same order, the glyph animation reversed.
  TRef<TTextTransformer> Eq = TtMake("{mod:3," + In + ",out:{effstl:\".eq\",dur:50}}", 2);
  TtExpectSlots(TtSlotsOf(Eq.Get(), 1), {{0.5, 0.75}, {0.75, 1}});
  EXPECT_TRUE(Eq->Effects[1].Animator->Reversed);
  // ".eq" with the in-effect off: the out-effect is off too.
  TRef<TTextTransformer> Off = TtMake("{mod:2," + In + ",out:{effstl:\".eq\",dur:50}}", 2);
  EXPECT_EQ(Off->Effects[1].Animator, nullptr);
  TtExpectSlots(TtSlotsOf(Off.Get(), 1), {{0, 0}, {0, 0}});
  // Its own keys: "glrev" 1 runs forward.
  TRef<TTextTransformer> Own = TtMake("{mod:2,out:{dur:20,glrev:1,glstl:\"ZoomIn\"}}", 1);
  EXPECT_TRUE(Own->Effects[1].OutForward);
  TtExpectSlots(TtSlotsOf(Own.Get(), 1), {{0.8, 1}});
}

TEST(TextTransformer, DefaultDescription) {
  EXPECT_STREQ(DEFTEXTANIMATION,
               "{mod:3,in:{ord:1,effstl:\"Linear_Dissolve\",dur:30,glstl:\"Fade\",gl:{g1:{dir:0,time:100}}},"
               "out:{effstl:\".eq\",dur:30}}");
  TRef<TTextTransformer> T = TtMake("", 3);
  TtExpectSlots(TtSlotsOf(T.Get(), 0), {{0, 0.1}, {0.1, 0.2}, {0.2, 0.3}});
  TtExpectSlots(TtSlotsOf(T.Get(), 1), {{0.7, 0.8}, {0.8, 0.9}, {0.9, 1}});
  // At 15 % the first glyph is in, the second half way, the last not yet.
  T->SetTime(0.15);
  EXPECT_FLOAT_EQ(T->Params[0].Opacity, 1);
  EXPECT_NEAR(T->Params[1].Opacity, 0.5, 1e-5);
  EXPECT_FLOAT_EQ(T->Params[2].Opacity, 0);
  T->SetTime(0.5);
  for (int32_t I = 0; I < 3; ++I) EXPECT_FLOAT_EQ(T->Params[size_t(I)].Opacity, 1);
  T->SetTime(2);  // clamped to the end
  for (int32_t I = 0; I < 3; ++I) EXPECT_FLOAT_EQ(T->Params[size_t(I)].Opacity, 0);
  EXPECT_TRUE(T->IsAnimated(1));
  EXPECT_FALSE(T->IsAnimated(1.01));
}

TEST(TextTransformer, FactorScalesEffectLengths) {
  TRef<TTextTransformer> T = TtMake("{mod:1,in:{dur:30,ord:0}}", 2, {}, {}, 0.5);
  TtExpectSlots(TtSlotsOf(T.Get(), 0), {{0, 0.15}, {0, 0.15}});
  EXPECT_EQ(JSONItemToCompactStr(T->JSON->Find("in")), "{dur:15,ord:0}");
}

TEST(TextTransformer, TimeIsComputedOnlyWhenItChanges) {
  TRef<TTextTransformer> T = TtMake(TtIn("gl:{g1:{dir:0,time:100}}"), 2);
  T->SetTime(-1);  // as 0
  EXPECT_EQ(T->CurTime, 0);
  T->SetTime(0.25);
  EXPECT_NEAR(T->Params[0].Opacity, 0.5, 1e-6);
  // A changed parameter stays changed while the time stays.
  T->Params[0].Opacity = 7;
  T->SetTime(0.25);
  EXPECT_EQ(T->Params[0].Opacity, 7);
  T->SetTime(0.3);
  EXPECT_NEAR(T->Params[0].Opacity, 0.6, 1e-6);
}

TEST(TextTransformer, GlyphsWithBothEffectsOffAreVisible) {
  for (const char* Json : {"{mod:0}", "{mod:3,in:{dur:0},out:{dur:0}}", "[1,2]"}) {
    TRef<TTextTransformer> T = TtMake(Json, 2);
    EXPECT_FLOAT_EQ(T->Params[0].Opacity, 1) << Json;
    T->SetTime(0.5);
    EXPECT_FLOAT_EQ(T->Params[1].Opacity, 1) << Json;
    EXPECT_FLOAT_EQ(T->Params[1].Pos.X, 10) << Json;
  }
}

TEST(TextTransformer, GlyphNumbersAndRanges) {
  TRef<TTextTransformer> T = TtMake("{mod:0}", 5, {0, 0, 2, 2, 3}, {0, 0, 0, 1, 1});
  EXPECT_EQ(T->GetItem(1)->GlyphInWord, 1);
  EXPECT_EQ(T->GetItem(2)->GlyphInWord, 0);
  EXPECT_EQ(T->GetItem(2)->GlyphInLine, 2);
  EXPECT_EQ(T->GetItem(3)->GlyphInLine, 0);
  EXPECT_EQ(T->WordRanges.Get(2).Start, 2);
  EXPECT_EQ(T->WordRanges.Get(2).Count, 2);
  EXPECT_EQ(T->WordRanges.Get(1).Count, 0);
  EXPECT_EQ(T->LineRanges.Get(1).Start, 3);
  EXPECT_EQ(T->GetItem(5), nullptr);
  EXPECT_EQ(T->GetItem(0)->Next(), T->GetItem(1));
  EXPECT_EQ(T->GetItem(0)->Prev(), nullptr);
  EXPECT_EQ(Range2Name(rt_Word), u"Word");
  EXPECT_EQ(TTimeRange({0.25, 0.5}).ToString(), u"0.25:0.5");
  EXPECT_NEAR(TTimeRange({0, 1}).GetSubRange(1, 4).Start, 0.25, 1e-12);
}

TEST(TextTransformer, EffectWrittenBackMakesTheSameSlots) {
  const std::string Json =
      "{mod:3,in:{dur:40,ord:5,glstl:\"ZoomIn\",gl:{g1:{dir:2,time:80}},ln:{gcnt:2,g1:{dir:0,time:100},"
      "g2:{dir:1,time:100}}},out:{dur:25,glrev:1,ord:2,ga:{kf:[0],par:{blr:{x:5}}},wd:{g1:{dir:1,time:120}}}}";
  TRef<TTextTransformer> A = TtMake(Json, 6, {0, 0, 1, 2, 2, 3}, {0, 0, 0, 1, 1, 1});
  TRef<TJSONItem> In = TRef<TJSONItem>::Adopt(A->Effects[0].GetJSON());
  TRef<TJSONItem> Out = TRef<TJSONItem>::Adopt(A->Effects[1].GetJSON());
  const std::string Again = "{mod:3,in:" + JSONItemToCompactStr(In.Get()) + ",out:" + JSONItemToCompactStr(Out.Get()) + "}";
  TRef<TTextTransformer> B = TtMake(Again, 6, {0, 0, 1, 2, 2, 3}, {0, 0, 0, 1, 1, 1});
  for (int32_t E = 0; E < 2; ++E) TtExpectSlots(TtSlotsOf(B.Get(), E), TtSlotsOf(A.Get(), E));
  EXPECT_EQ(B->Effects[1].Animator->GetJSONString(), A->Effects[1].Animator->GetJSONString());
  EXPECT_EQ(B->Effects[0].StyleIndex, 1);
}

}  // namespace
