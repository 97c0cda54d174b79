// Paragraph layout on text elements of known widths (7 pixels a character):
// runs, word wrap with hanging spaces, cuts inside a long run, the one
// character placed when nothing fits, the selection range rules, line and
// run lookups, and one alignment offset shared by painting, caret slots
// and hit testing.
#include "toolkit/memo/FrameMultiline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestHost.h"
#include "toolkit/core/DrawFrame.h"

namespace {

struct MultilineFixture : testing::Test {
  toolkittest::TControlTestHost Host;
  TFrameMultiline* Para = nullptr;

  void SetUp() override {
    Host.Device->SplitCarets = true;
    Para = AllocFrameMultiline(Host.Root->AddFrame(), u"para");
  }
  void Fill(const String& Text, int32_t Width, bool Wrap) {
    Para->SetWordWrap(Wrap);
    Para->SetSize(Width, 100);
    Para->SetSelected(1, Para->GetCount());
    Para->InDel(Text);
  }
  // The first characters of each visual line.
  std::vector<int32_t> LineStarts() const {
    std::vector<int32_t> R;
    for (const TMemoLine& L : Para->LineInfo) R.push_back(L.StartChar);
    return R;
  }
  std::vector<int32_t> LineWidths() const {
    std::vector<int32_t> R;
    for (const TMemoLine& L : Para->LineInfo) R.push_back(L.Width);
    return R;
  }
};

TEST_F(MultilineFixture, RunsSplitWordsSpacesAndDigitsWithTheirGroups) {
  Fill(u"ab  12 c", 400, false);
  ASSERT_EQ(Para->RunCount(), 5);
  EXPECT_EQ(Para->Runs[0].Start, 1);
  EXPECT_EQ(Para->Runs[0].Length, 2);
  EXPECT_EQ(Para->Runs[1].CharGroup, MEMO_GROUP_SEPARATOR);
  EXPECT_EQ(Para->Runs[1].Length, 2);
  EXPECT_EQ(Para->Runs[2].CharGroup, 3);  // number
  EXPECT_EQ(Para->Runs[0].Width, 14);
  EXPECT_EQ(Para->GetRequiredWidth(), 8 * 7);
}

struct TWrapCase {
  const char16_t* Text;
  int32_t Width;
  std::vector<int32_t> Starts;
  std::vector<int32_t> Widths;
};

class MultilineWrapTest : public MultilineFixture, public testing::WithParamInterface<TWrapCase> {};

TEST_P(MultilineWrapTest, BreaksLinesAsTheLineBreakerSays) {
  const TWrapCase& C = GetParam();
  Fill(C.Text, C.Width, true);
  EXPECT_EQ(LineStarts(), C.Starts);
  EXPECT_EQ(LineWidths(), C.Widths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MultilineWrapTest,
    testing::Values(
        // The first word and the space fit: the space hangs, the width leaves it out.
        TWrapCase{u"abc def", 28, {1, 5}, {21, 21}},
        // Everything fits on one line.
        TWrapCase{u"abc def", 100, {1}, {49}},
        // A run wider than the line is cut at the last character that fits.
        TWrapCase{u"abcdefgh", 30, {1, 5}, {30, 28}},
        // Not even one character fits: one is placed on each line anyway.
        TWrapCase{u"abc", 5, {1, 2, 3}, {0, 0, 0}},
        // Several spaces hang together; the line ends after the last one.
        TWrapCase{u"ab   cd", 20, {1, 6}, {14, 14}}));

TEST_F(MultilineFixture, WithoutWrapThereIsOneLineAndWithWrapAtWidthZeroNone) {
  Fill(u"abc def ghi", 10, false);
  EXPECT_EQ(Para->LineCount(), 1);
  EXPECT_EQ(Para->GetRequiredHeight(10), Para->GetLineHeight());
  Para->SetWordWrap(true);
  EXPECT_GT(Para->LineCount(), 1);
  Para->SetSize(0, 10);
  EXPECT_EQ(Para->LineCount(), 0);
  EXPECT_EQ(Para->CharRect(1), TRect());
}

TEST_F(MultilineFixture, RequiredHeightCountsWrappedLinesForAnotherWidth) {
  Fill(u"abc def ghi", 400, true);
  EXPECT_EQ(Para->GetRequiredHeight(400), Para->GetLineHeight());
  EXPECT_EQ(Para->GetRequiredHeight(28), 3 * Para->GetLineHeight());
}

TEST_F(MultilineFixture, SelectionRangeRules) {
  Fill(u"abcd", 400, false);
  Para->SetSelected(0, 3);
  EXPECT_EQ(Para->GetSelected(), u"ab");  // Start 0 selects one character less
  Para->SetSelected(1, 3);
  EXPECT_EQ(Para->GetSelected(), u"abc");
  Para->SetSelected(10, 3);
  EXPECT_EQ(Para->GetSelected(), u"");
  EXPECT_EQ(Para->SelStart, 5);
  // After an edit SelLast runs past the text until the owner selects again.
  Para->SetSelected(5, 0);
  EXPECT_EQ(Para->InDel(u"xy"), u"");
  EXPECT_EQ(Para->Text, u"abcdxy");
  EXPECT_EQ(Para->SelLast, Para->SelStart + 3);
}

TEST_F(MultilineFixture, LineAndRunLookups) {
  Fill(u"abc def", 28, true);
  int32_t L = -1;
  EXPECT_TRUE(Para->FindLine(0, L));
  EXPECT_EQ(L, 0);
  EXPECT_TRUE(Para->FindLine(4, L));
  EXPECT_EQ(L, 1);
  EXPECT_TRUE(Para->FindLine(7, L));
  EXPECT_EQ(L, Para->LineCount());  // one past the last line
  EXPECT_FALSE(Para->FindLine(8, L));
  EXPECT_FALSE(Para->FindLine(-1, L));
  int32_t R = -1;
  EXPECT_FALSE(Para->FindRun(0, R));
  EXPECT_TRUE(Para->FindRun(5, R));
  EXPECT_EQ(R, 2);
  EXPECT_TRUE(Para->FindRun(99, R));
  EXPECT_EQ(R, 2);
  EXPECT_TRUE(Para->GetPrevRunEx(6, R));  // inside a run: the run itself
  EXPECT_EQ(R, 2);
  EXPECT_TRUE(Para->GetPrevRunEx(5, R));  // at its first character: the one before
  EXPECT_EQ(R, 1);
  EXPECT_FALSE(Para->GetNextRunEx(5, R));
}

TEST_F(MultilineFixture, CaretSlotsAndHitsOnWrappedLines) {
  Fill(u"abc def", 28, true);
  Host.Update();
  const int32_t H = Para->GetLineHeight();
  EXPECT_EQ(Para->CharRect(1), (TRect{0, 0, 7, H}));
  EXPECT_EQ(Para->CharRect(6), (TRect{7, H, 14, 2 * H}));
  EXPECT_EQ(Para->CharRect(8).Left, 21);  // the slot after the last character
  const TPoint O = Para->ClientToAbsolute(0, 0);
  int32_t C = -1;
  bool AtEnd = false;
  ASSERT_TRUE(Para->GetCharAtMouseEx({O.X + 9, O.Y + H + 1}, C, AtEnd));
  EXPECT_EQ(C, 5);
  EXPECT_FALSE(AtEnd);
  // Above the paragraph: its first line; at the right end of a wrapped line:
  // the line's end, reported.
  ASSERT_TRUE(Para->GetCharAtMouseEx({O.X + 1, O.Y - 50}, C, AtEnd));
  EXPECT_EQ(C, 0);
  ASSERT_TRUE(Para->GetCharAtMouseEx({O.X + 27, O.Y + 2}, C, AtEnd));
  EXPECT_EQ(C, 4);
  EXPECT_TRUE(AtEnd);
}

struct TAlignCase {
  THAlign Align;
  int32_t Left;  // of the 21-pixel line in a 100-pixel paragraph
};

class MultilineAlignTest : public MultilineFixture, public testing::WithParamInterface<TAlignCase> {};

// Painting, caret slots and hit testing shift a line by the same amount.
TEST_P(MultilineAlignTest, OneOffsetForPaintCaretAndHit) {
  Fill(u"abc", 100, false);
  Para->SetHAlign(GetParam().Align);
  const int32_t X0 = GetParam().Left;
  const TPoint O = Para->ClientToAbsolute(0, 0);
  std::vector<toolkittest::TDrawOp> Ops = Host.PaintAll();
  int32_t TextX = -1;
  for (const toolkittest::TDrawOp& Op : Ops)
    if (Op.Kind == "text" && Op.Object == Para->Elements[0]) TextX = Op.Rect.Left - O.X;
  EXPECT_EQ(TextX, X0);
  EXPECT_EQ(Para->CharRect(2).Left, X0 + 7);
  int32_t C = -1;
  ASSERT_TRUE(Para->GetCharAtMouse({O.X + X0 + 8, O.Y + 1}, C));
  EXPECT_EQ(C, 1);
}

INSTANTIATE_TEST_SUITE_P(Aligns, MultilineAlignTest,
                         testing::Values(TAlignCase{ha_Left, 0}, TAlignCase{ha_Center, 39},
                                         TAlignCase{ha_Right, 79}));

TEST_F(MultilineFixture, AnEditThatMovesNoBreakRepaintsItsLineAlone) {
  Fill(u"abc def ghi", 28, true);
  Host.Update();
  Host.Repainted();
  const int32_t H = Para->GetLineHeight();
  const TPoint O = Para->ClientToAbsolute(0, 0);
  Para->SetSelected(11, 0);
  Host.Repainted();
  Para->InDel(u"x");  // "ghxi" still fits its line
  EXPECT_EQ(Host.Repainted(), (TRect{O.X, O.Y + 2 * H, O.X + 28, O.Y + 3 * H}));
  Para->SetSelected(2, 0);
  Host.Repainted();
  Para->InDel(u"yy");  // "aybc" no longer fits: the lines below move
  EXPECT_EQ(Host.Repainted(), (TRect{O.X, O.Y, O.X + 28, O.Y + 100}));
}

TEST_F(MultilineFixture, SpacesAreDrawnOnlyWhenSelected) {
  Fill(u"ab cd", 100, false);
  Para->SetSelected(1, 0);
  auto TextOps = [this] {
    int32_t N = 0;
    for (const toolkittest::TDrawOp& Op : Host.PaintAll()) N += Op.Kind == "text" ? 1 : 0;
    return N;
  };
  EXPECT_EQ(TextOps(), 2);
  Para->SetSelected(3, 1);  // the space alone: drawn in and around the selection
  EXPECT_EQ(TextOps(), 2 + 3);
}

TEST_F(MultilineFixture, SelectionPaintsInSelectionColours) {
  Fill(u"abcdef", 100, false);
  Para->SetSelected(2, 3);  // bcd
  std::vector<toolkittest::TDrawOp> Ops = Host.PaintAll();
  const TPoint O = Para->ClientToAbsolute(0, 0);
  bool Filled = false;
  for (const toolkittest::TDrawOp& Op : Ops)
    if (Op.Kind == "fill" && Op.Color == Host.Styles->SelFone) {
      EXPECT_EQ(Op.Rect.Left - O.X, 7);
      EXPECT_EQ(Op.Rect.Right - O.X, 28);
      Filled = true;
    }
  EXPECT_TRUE(Filled);
}

TEST_F(MultilineFixture, RightToLeftParagraphPaintsAndHitsInVisualOrder) {
  // Latin, a space and four Hebrew letters in a right-to-left paragraph:
  // the Hebrew run comes first from the left, the Latin word last.
  Para->SetIsRightToLeft(true);
  Fill(u"ab \u05E9\u05DC\u05D5\u05DD", 200, false);
  ASSERT_EQ(Para->RunCount(), 3);
  EXPECT_FALSE(Para->IsArabic(0));
  EXPECT_TRUE(Para->IsArabic(2));
  const TPoint O = Para->ClientToAbsolute(0, 0);
  std::vector<toolkittest::TDrawOp> Ops = Host.PaintAll();
  int32_t LatinX = -1, HebrewX = -1;
  for (const toolkittest::TDrawOp& Op : Ops) {
    if (Op.Kind != "text") continue;
    if (Op.Object == Para->Elements[0]) LatinX = Op.Rect.Left - O.X;
    if (Op.Object == Para->Elements[2]) HebrewX = Op.Rect.Left - O.X;
  }
  EXPECT_EQ(HebrewX, 0);
  EXPECT_EQ(LatinX, 35);
  EXPECT_EQ(Para->CharRect(1).Left, 35);
  int32_t C = -1;
  ASSERT_TRUE(Para->GetCharAtMouse({O.X + 36, O.Y + 1}, C));
  EXPECT_EQ(C, 0);
  ASSERT_TRUE(Para->GetCharAtMouse({O.X + 8, O.Y + 1}, C));
  EXPECT_EQ(C, 3 + 1);
}

}  // namespace
