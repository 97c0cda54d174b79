// SVG path data: items written and exact error positions, in both modes.
#include "graphics/vector/SvgPath.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the path parser over a table of texts and compares both its return value and the items it
// wrote. Result 0 means the whole text was read; any other value is a one-based position in the
// text, and the items finished before that point stay in the path. In the expected items, kind 0
// starts a figure, 1 is the end point of a line or curve, 3 is the first control point of a cubic,
// and 2 is the last control point before an end point. A last test checks that parsing appends to
// a path instead of replacing its content.
struct TSvgParseCase {
  const char16_t* Text;
  // With 0, all points of a relative curve are offsets from the curve's start; with 1, each is an
  // offset from the point before it. For c 0,1.932 -1.932,1.568 from (10, 6.5), the second control
  // point has y 6.5 + 1.568 = 8.068 with 0, but 8.432 + 1.568 = 10 with 1.
  int32_t Flags;
  int32_t Result;
  std::vector<TPathItem> Items;
};

class SvgPathParse : public testing::TestWithParam<TSvgParseCase> {};

TEST_P(SvgPathParse, ItemsAndPosition) {
  const TSvgParseCase& C = GetParam();
  TPath P;
  EXPECT_EQ(ParseSvgPath(C.Text, P, C.Flags), C.Result);
  // This must stop the test on a mismatch, since the loop below indexes the path by the expected
  // count.
  ASSERT_EQ(P.Count, int32_t(C.Items.size()));
  for (size_t I = 0; I < C.Items.size(); ++I) {
    // Relative coordinates are sums of floats, so points are compared with a tolerance while kinds
    // must match exactly.
    EXPECT_NEAR(P.Items[I].Pt.X, C.Items[I].Pt.X, 1e-4) << "item " << I;
    EXPECT_NEAR(P.Items[I].Pt.Y, C.Items[I].Pt.Y, 1e-4) << "item " << I;
    EXPECT_EQ(P.Items[I].Kind, C.Items[I].Kind) << "item " << I;
  }
}

// An unknown letter is reported at its own position, as in "M 1 1 A", which gives 7. A known
// command that may not stand there gives the position after its letter: "L 1 1" gives 2. A number
// missing at the end gives one past the text, so the nine characters of "M 1 2 L 3" give 10. An
// exponent too large is an error at the number's start, while one too small reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgPathParse,
    testing::Values(
        TSvgParseCase{u"m 1,1 1,-1 -2,0", 0, 0, {{{1, 1}, 0}, {{2, 0}, 1}, {{0, 0}, 1}}},
        TSvgParseCase{u"m 1,1 1,-1 -2,0", 1, 0, {{{1, 1}, 0}, {{2, 0}, 1}, {{0, 0}, 1}}},
        TSvgParseCase{u"m 10,6.5 c 0,1.932 -1.932,1.568 -1.568,0",
                      1,
                      0,
                      {{{10, 6.5f}, 0}, {{10, 8.432f}, 3}, {{8.068f, 10}, 2}, {{6.5f, 10}, 1}}},
        TSvgParseCase{u"m 10,6.5 c 0,1.932 -1.932,1.568 -1.568,0",
                      0,
                      0,
                      {{{10, 6.5f}, 0}, {{10, 8.432f}, 3}, {{8.068f, 8.068f}, 2}, {{8.432f, 6.5f}, 1}}},
        TSvgParseCase{u"M 0 0 h 10 v 5", 0, 0, {{{0, 0}, 0}, {{10, 0}, 1}, {{10, 5}, 1}}},
        TSvgParseCase{u"M 0 0 Q 5 5 10 0 T 20 0",
                      0,
                      0,
                      {{{0, 0}, 0}, {{5, 5}, 2}, {{10, 0}, 1}, {{15, -5}, 2}, {{20, 0}, 1}}},
        TSvgParseCase{u"M 0 0 S 1 1 2 2", 0, 8, {{{0, 0}, 0}}},
        TSvgParseCase{u"M 0 0 H 10 20 30", 0, 0, {{{0, 0}, 0}, {{10, 0}, 1}, {{20, 30}, 1}}},
        TSvgParseCase{u"L 1 1", 0, 2, {}},
        TSvgParseCase{u"M 1 1 A 1 1 0 0 1 2 2", 0, 7, {{{1, 1}, 0}}},
        TSvgParseCase{u"M1-2", 0, 3, {}},
        TSvgParseCase{u"M 1 2 z L 3 4", 0, 10, {{{1, 2}, 0}}},
        TSvgParseCase{u"", 0, 0, {}},
        TSvgParseCase{u" \t\r\n ", 1, 0, {}},
        // A cubic S after a cubic reflects its second control point; a
        // repetition after S reads all three points.
        TSvgParseCase{u"M0 0 C 0 1 1 1 1 0 S 2 -1 2 0 3 0 3 1 4 1",
                      0,
                      0,
                      {{{0, 0}, 0},
                       {{0, 1}, 3},
                       {{1, 1}, 2},
                       {{1, 0}, 1},
                       {{1, -1}, 3},
                       {{2, -1}, 2},
                       {{2, 0}, 1},
                       {{3, 0}, 3},
                       {{3, 1}, 2},
                       {{4, 1}, 1}}},
        // S after a line reflects the line's start.
        TSvgParseCase{u"M 0 0 L 2 2 s 1 0 2 0", 0, 0, {{{0, 0}, 0}, {{2, 2}, 1}, {{4, 4}, 3}, {{3, 2}, 2}, {{4, 2}, 1}}},
        // Relative after z is relative to the last point written.
        TSvgParseCase{u"M 1 1 L 5 1 z m 1 1", 0, 0, {{{1, 1}, 0}, {{5, 1}, 1}, {{6, 2}, 0}}},
        // Repetition after a relative move gives relative lines; after an
        // absolute one absolute lines.
        TSvgParseCase{u"m 1 1 2 2 M 5 5 6 6", 0, 0, {{{1, 1}, 0}, {{3, 3}, 1}, {{5, 5}, 0}, {{6, 6}, 1}}},
        // Numbers: exponents, signs, leading points, one comma after blanks.
        TSvgParseCase{u"M 1e1 +2E-1 L .5 , -0.5", 0, 0, {{{10, 0.2f}, 0}, {{0.5f, -0.5f}, 1}}},
        TSvgParseCase{u"M 1.2.3 0", 0, 6, {}},
        TSvgParseCase{u"M 1 2 L 1e 2", 0, 10, {{{1, 2}, 0}}},
        TSvgParseCase{u"M 1 2 L ,3", 0, 9, {{{1, 2}, 0}}},
        TSvgParseCase{u"M 1 2 L 3", 0, 10, {{{1, 2}, 0}}},
        TSvgParseCase{u"M 1 2 +3 4", 0, 7, {{{1, 2}, 0}}},
        TSvgParseCase{u"M 1 2 L 1e999 0", 0, 9, {{{1, 2}, 0}}},
        TSvgParseCase{u"M 1 2 L 1e-999 0", 0, 0, {{{1, 2}, 0}, {{0, 0}, 1}}},
        TSvgParseCase{u"M 0 0 T 1 1", 0, 8, {{{0, 0}, 0}}},
        TSvgParseCase{u"M 0 0 Z T 1 1", 0, 10, {{{0, 0}, 0}}},
        TSvgParseCase{u"M 0 0 Z 1 1", 0, 9, {{{0, 0}, 0}}},
        TSvgParseCase{u"M 0 0 \u00e9", 0, 7, {{{0, 0}, 0}}}));

TEST(SvgPathAppend, KeepsItemsAlreadyInThePath) {
  TPath P;
  // This item must stay at index 0, so the parsed move and line land at 1 and 2.
  AddPathItem(P, 9, 9, pk_Move);
  EXPECT_EQ(ParseSvgPath(u"M 1 1 L 2 2", P, 0), 0);
  ASSERT_EQ(P.Count, 3);
  EXPECT_EQ(P.Items[0].Pt.X, 9);
  EXPECT_EQ(P.Items[2].Pt.X, 2);
}

}  // namespace
