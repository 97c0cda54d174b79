// Bidirectional runs: the class table, the split, resolution and the visual
// order, against the cases the text controls rely on.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "graphics/text/BiDiUtils.h"

namespace {

// One reported run in a form that vectors can compare. Start is 1-based, as the callbacks deliver
// it.
struct TBiDiTestRun {
  int32_t Start, Count;
  uint8_t Class;
  bool operator==(const TBiDiTestRun&) const = default;
};

// Splits the whole string and collects the runs. It also checks what holds before resolution: the
// level is 0, and the current class equals the class of the text.
std::vector<TBiDiTestRun> SplitBiDiRuns(const String& S) {
  std::vector<TBiDiTestRun> Out;
  Text2Run(S, 1, int32_t(S.size()), [&](int32_t Start, int32_t Count, const TRun& R) {
    EXPECT_EQ(R.Level, 0);
    EXPECT_EQ(R.BiDiType, R.TextBiDiType);
    Out.push_back({Start, Count, R.BiDiType});
  });
  return Out;
}

// Builds unresolved runs at level 0, with the same class in both class fields, as the split
// delivers them.
TDynRunArray BiDiRunsOf(std::initializer_list<uint8_t> Classes) {
  TDynRunArray R;
  for (uint8_t C : Classes) R.push_back(TRun{0, C, C});
  return R;
}

constexpr char16_t Alef = 0x05D0, Bet = 0x05D1;

}  // namespace

TEST(BiDiClassTable, ClassesOfTheListedRanges) {
  // Pairs such as 0x00F8 and 0x00F9 pin the edges where a range ends. Greek, CJK, tab and newline
  // answer bdON here, so the later steps treat them as neutral.
  const std::vector<std::pair<char16_t, uint8_t>> Cases = {
      {u' ', bdWS},   {u',', bdCS},   {u'.', bdCS},  {u'/', bdCS},   {u'5', bdEN},   {u'A', bdL},
      {u'z', bdL},    {0x00D7, bdL},  {0x00F7, bdON}, {0x00F8, bdON}, {0x00F9, bdL},  {0x0401, bdL},
      {0x0450, bdON}, {0x0301, bdNSM}, {Alef, bdR},  {0x0627, bdAL}, {0x064B, bdNSM}, {0x0661, bdAN},
      {0x06F1, bdAN}, {0x202A, bdLRE}, {0x202B, bdRLE}, {0x202C, bdPDF}, {0x202D, bdLRO}, {0x202E, bdRLO},
      {0x202F, bdCS}, {u'\t', bdON},  {u'\n', bdON}, {0x03B1, bdON}, {0x4E00, bdON}, {u'%', bdON},
  };
  for (auto [C, Class] : Cases) EXPECT_EQ(GetBiDiClass(C), Class) << std::hex << int(C);
}

TEST(BiDiSplit, RunsOfOneClassInTextOrder) {
  EXPECT_EQ(SplitBiDiRuns(u"abc"), (std::vector<TBiDiTestRun>{{1, 3, bdL}}));
  EXPECT_EQ(SplitBiDiRuns(String(u"ab") + Alef + Bet), (std::vector<TBiDiTestRun>{{1, 2, bdL}, {3, 2, bdR}}));
  // A mark joins the run before it; one at the start joins a run of class L.
  EXPECT_EQ(SplitBiDiRuns(String(u"a") + Alef + u'\u0301' + u"b"),
            (std::vector<TBiDiTestRun>{{1, 1, bdL}, {2, 2, bdR}, {4, 1, bdL}}));
  // The leading mark does not join the Hebrew letter after it: it stays a run of its own with
  // class L.
  EXPECT_EQ(SplitBiDiRuns(String(u"\u0301") + Alef), (std::vector<TBiDiTestRun>{{1, 1, bdL}, {2, 1, bdR}}));
  EXPECT_EQ(SplitBiDiRuns(u"42"), (std::vector<TBiDiTestRun>{{1, 2, bdEN}}));
  EXPECT_EQ(SplitBiDiRuns(u"\u0661\u0662"), (std::vector<TBiDiTestRun>{{1, 2, bdAN}}));
}

TEST(BiDiSplit, EmptyRangesAndMissingCallbacks) {
  int Calls = 0;
  // An empty range or a null callback answers 0 without an error. Start 2 with count 3 would need
  // a fourth character in a text of three, and that throws.
  EXPECT_EQ(Text2Run(u"abc", 1, 0, [&](int32_t, int32_t, const TRun&) { ++Calls; }), 0);
  EXPECT_EQ(Text2Run(u"abc", 1, 3, nullptr), 0);
  EXPECT_EQ(Calls, 0);
  EXPECT_THROW(Text2Run(u"abc", 2, 3, [](int32_t, int32_t, const TRun&) {}), EBiDiRangeError);
}

// Start, count and the returned total are in bytes, so alef takes positions 2 and 3 and "b" is at
// 4. The literal is written in two pieces because a hex escape takes in every hex digit that
// follows, and "b" is one.
TEST(BiDiSplit, Utf8CountsBytes) {
  // "a", alef (2 bytes), "b".
  const std::string S = "a\xD7\x90" "b";
  std::vector<TBiDiTestRun> Out;
  EXPECT_EQ(Text2RunU(S, 1, int32_t(S.size()), [&](int32_t St, int32_t C, const TRun& R) {
              Out.push_back({St, C, R.BiDiType});
            }),
            4);
  EXPECT_EQ(Out, (std::vector<TBiDiTestRun>{{1, 1, bdL}, {2, 2, bdR}, {4, 1, bdL}}));
}

TEST(BiDiSplit, ExtendedRunsCutTheRangeAndSeparateMarks) {
  std::vector<TBiDiTestRun> Out;
  auto Collect = [&](const String&, const TRunEx& R) { Out.push_back({R.Start, R.Count, R.Run.BiDiType}); };
  const String S = String(u"\u0301a") + Alef + u'\u0301';
  // Text2RunEx cuts a range to the text, where Text2Run throws. The result counts characters, not
  // runs: 4 here for two runs.
  EXPECT_EQ(Text2RunEx(S, 0, 100, Collect, false), 4);
  EXPECT_EQ(Out, (std::vector<TBiDiTestRun>{{1, 2, bdL}, {3, 2, bdR}}));
  Out.clear();
  // With the last argument true each mark becomes its own bdNSM run. With false the leading mark
  // counts as L and merges with the "a" after it.
  EXPECT_EQ(Text2RunEx(S, 1, 4, Collect, true), 4);
  EXPECT_EQ(Out, (std::vector<TBiDiTestRun>{{1, 1, bdNSM}, {2, 1, bdL}, {3, 1, bdR}, {4, 1, bdNSM}}));
  EXPECT_EQ(Text2RunEx(S, 1, 0, Collect, true), 0);
  EXPECT_EQ(Text2RunEx(S, 1, 4, nullptr, true), 0);
}

TEST(BiDiBaseLevel, FirstStrongCharacterDecides) {
  // Digits and spaces are not strong, so the "a" decides for level 0. Text without a strong
  // character, or without any character, also gets level 0.
  EXPECT_EQ(GetStringBaseLevel(u"12 ab", 1, 5), 0);
  // String(1, Alef) is needed because adding a char16_t to a literal would be pointer arithmetic.
  EXPECT_EQ(GetStringBaseLevel(String(1, Alef) + u"ab", 1, 3), 1);
  EXPECT_EQ(GetStringBaseLevel(u"12", 1, 2), 0);
  EXPECT_EQ(GetStringBaseLevel(u"", 1, 0), 0);
  EXPECT_TRUE(IsR2L(GetStringBaseLevel(String(1, Alef) + u" caption", 1, 9)));
}

// One resolution case. Levels, and Resolved where it is given, hold one entry per run in text
// order.
struct TResolveCase {
  const char* Name;
  std::vector<uint8_t> Classes;
  TRunDirectionOverride Override;
  std::vector<uint16_t> Levels;
  std::vector<uint8_t> Resolved;  // empty: not checked
};

class BiDiResolve : public testing::TestWithParam<TResolveCase> {};

TEST_P(BiDiResolve, LevelsAndClasses) {
  const TResolveCase& C = GetParam();
  TDynRunArray Runs;
  for (uint8_t K : C.Classes) Runs.push_back(TRun{0, K, K});
  // ResolveRuns works in place and returns the number of runs it handled. A short count stops the
  // test, since the levels would then mean nothing.
  ASSERT_EQ(ResolveRuns(Runs, 0, int32_t(Runs.size()), C.Override), int32_t(Runs.size()));
  std::vector<uint16_t> Levels;
  std::vector<uint8_t> Classes;
  for (const TRun& R : Runs) {
    Levels.push_back(R.Level);
    Classes.push_back(R.BiDiType);
  }
  EXPECT_EQ(Levels, C.Levels);
  if (!C.Resolved.empty()) {
    EXPECT_EQ(Classes, C.Resolved);
  }
}

// Odd levels read right to left, and text against the direction of its level goes one higher. In
// EmbeddingInsideLtrEmbedding the outer embedding gives 2, bdRLE raises it to 3, the Latin run
// inside goes to 4, the bdPDF stays at 3 and the last run is back at 2. A comma after digits takes
// the surrounding direction, while a percent sign joins the number. Digits after an Arabic letter
// become bdAN.
INSTANTIATE_TEST_SUITE_P(
    Cases, BiDiResolve,
    testing::Values(
        TResolveCase{"RtlEmbeddingRaisesLatin", {bdL}, rdeR2L, {2}, {bdL}},
        TResolveCase{"LtrEmbeddingRaisesHebrew", {bdR}, rdeL2R, {3}, {bdR}},
        TResolveCase{"RtlOverrideForcesR", {bdL}, rdoR2L, {1}, {bdR}},
        TResolveCase{"DigitsAfterHebrew", {bdR, bdEN}, rdoNone, {1, 2}, {bdR, bdEN}},
        TResolveCase{"UnmatchedPdfInRtl", {bdR, bdPDF, bdL}, rdoNone, {1, 1, 2}, {}},
        TResolveCase{"EmbeddingInsideLtrEmbedding", {bdRLE, bdL, bdPDF, bdL}, rdeL2R, {3, 4, 3, 2}, {bdR, bdL, bdBN, bdL}},
        TResolveCase{"OutermostPdfEndsTheExplicitPass", {bdPDF, bdL}, rdeL2R, {2, 0}, {}},
        TResolveCase{"TrailingCommaAfterDigitsRtl", {bdR, bdEN, bdCS}, rdoNone, {1, 2, 1}, {bdR, bdEN, bdR}},
        TResolveCase{"PercentAfterDigitsRtl", {bdR, bdEN, bdET}, rdoNone, {1, 2, 2}, {bdR, bdEN, bdEN}},
        TResolveCase{"DigitsAndPercentAtLtrStart", {bdEN, bdET}, rdoNone, {0, 0}, {bdL, bdL}},
        TResolveCase{"LatinHebrewLatin", {bdL, bdWS, bdR, bdWS, bdL}, rdoNone, {0, 0, 1, 0, 0}, {}},
        TResolveCase{"ArabicDigitsStayArabic", {bdAL, bdEN}, rdoNone, {1, 2}, {bdR, bdAN}}),
    [](const testing::TestParamInfo<TResolveCase>& I) { return std::string(I.param.Name); });

TEST(BiDiResolveFailures, RangeOutsideTheArrayAnswersZero) {
  TDynRunArray Runs = BiDiRunsOf({bdL, bdR});
  // Start 1 with count 5 passes the end of two runs, and -1 lies before the first. Both answer 0,
  // where Reorder throws for a short output array.
  EXPECT_EQ(ResolveRuns(Runs, 1, 5, rdoNone), 0);
  EXPECT_EQ(ResolveRuns(Runs, -1, 1, rdoNone), 0);
}

TEST(BiDiReorder, VisualOrderOfLevels) {
  // Returns, for each visual position from the left, the index of the run shown there.
  auto OrderOf = [](std::initializer_list<uint16_t> Levels) {
    TDynRunArray Runs;
    for (uint16_t L : Levels) Runs.push_back(TRun{L, bdL, bdL});
    std::vector<int32_t> Order(Runs.size());
    EXPECT_EQ(Reorder(Runs, 0, int32_t(Runs.size()), Order), int32_t(Runs.size()));
    return Order;
  };
  EXPECT_EQ(OrderOf({0, 1, 1, 0}), (std::vector<int32_t>{0, 2, 1, 3}));
  // Reversal stops at the lowest odd level, here 3, so the single run of level 3 is turned on
  // itself and the order stays.
  EXPECT_EQ(OrderOf({2, 3, 2}), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(OrderOf({0, 0, 0}), (std::vector<int32_t>{0, 1, 2}));
  // First the runs of level 2 swap, giving 0 1 3 2 4, then everything from level 1 up is reversed,
  // giving 4 2 3 1 0. The inverse mapping would be 4 3 1 2 0, so this case also pins which way the
  // array maps.
  EXPECT_EQ(OrderOf({1, 1, 2, 2, 1}), (std::vector<int32_t>{4, 2, 3, 1, 0}));
  TDynRunArray Runs = BiDiRunsOf({bdL, bdL});
  // The output needs one slot per run: one slot for two runs throws.
  std::vector<int32_t> Short(1);
  EXPECT_THROW(Reorder(Runs, 0, 2, Short), EBiDiRangeError);
}

TEST(BiDiOverride, AgainstTheCharactersDirection) {
  // An override is reported when the resolved class differs from the class of the text. Its
  // direction follows the resolved class, so a white space run resolved to R gives rdoR2L.
  EXPECT_EQ(GetRunDirectionOverride(TRun{2, bdL, bdR}), rdoL2R);
  EXPECT_EQ(GetRunDirectionOverride(TRun{1, bdR, bdWS}), rdoR2L);
  EXPECT_EQ(GetRunDirectionOverride(TRun{0, bdL, bdL}), rdoNone);
  EXPECT_EQ(GetRunDirectionOverride(TRun{1, bdR, bdR}), rdoNone);
}
