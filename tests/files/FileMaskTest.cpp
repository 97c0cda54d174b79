#include <gtest/gtest.h>

#include "files/FileMask.h"

namespace {

struct MatchCase {
  const char16_t* Mask;
  const char16_t* Name;
  bool Match;
};

class CompoundMaskMatch : public testing::TestWithParam<MatchCase> {};

String MessageOf(const String& Mask) {
  auto M = MakeRef<TCompoundFileMask>();
  try {
    M->SetMask(Mask);
  } catch (const EFileMaskParsing& E) {
    return E.Message();
  }
  return u"accepted";
}

}  // namespace

TEST_P(CompoundMaskMatch, Matches) {
  const MatchCase& C = GetParam();
  auto M = MakeRef<TCompoundFileMask>();
  M->SetMask(C.Mask);
  EXPECT_EQ(M->Check(C.Name), C.Match);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, CompoundMaskMatch,
    testing::Values(
        // Include and exclude lists, case ignored.
        MatchCase{u"*.jpg; *.png | thumb*", u"x.png", true}, MatchCase{u"*.jpg; *.png | thumb*", u"y.JPG", true},
        MatchCase{u"*.jpg; *.png | thumb*", u"thumb1.png", false},
        MatchCase{u"*.jpg; *.png | thumb*", u"z.gif", false}, MatchCase{u"|*.tmp", u"a.tmp", false},
        MatchCase{u"|*.tmp", u"a.txt", true}, MatchCase{u"|*.tmp", u"tmp", true},
        // Extensions and the dot convention.
        MatchCase{u"*.txt", u"a.txt", true}, MatchCase{u"*.txt", u"A.TXT", true},
        MatchCase{u"*.txt", u"a.txt.bak", false}, MatchCase{u"*.*", u"readme", true},
        MatchCase{u"*.*", u"a.b.c", true}, MatchCase{u"*.", u"readme", true}, MatchCase{u"*.", u"name.", true},
        MatchCase{u"*.", u"a.b", false}, MatchCase{u"a.b.", u"a.b", true}, MatchCase{u"a.b.", u"a.b.", true},
        MatchCase{u"a.b.", u"a.bc", false},
        // Single characters and runs.
        MatchCase{u"a?c", u"abc", true}, MatchCase{u"a?c", u"ac", false}, MatchCase{u"a?c", u"abbc", false},
        MatchCase{u"a*", u"a", true}, MatchCase{u"a**b", u"axxb", true}, MatchCase{u"*b*", u"abc", true},
        MatchCase{u"img??.png", u"img01.png", true}, MatchCase{u"img??.png", u"img1.png", false},
        // Quotes protect spaces and letters; an empty quoted mask matches nothing.
        MatchCase{u"\"my file\".txt", u"my file.txt", true}, MatchCase{u"\"my file\".txt", u"myfile.txt", false},
        MatchCase{u"\"\"", u"", false}, MatchCase{u"\"\"", u"x", false},
        // An empty mask accepts everything; trailing spaces of a mask are dropped.
        MatchCase{u"", u"anything", true}, MatchCase{u"*.jpg ", u"a.jpg", true},
        MatchCase{u"*.jpg ; *.png", u"b.png", true}, MatchCase{u"*.txt;", u"a.txt", true},
        MatchCase{u"*.txt|", u"a.txt", true}, MatchCase{u"*.txt|", u"a.doc", false}));

TEST(CompoundMaskErrors, ExactTexts) {
  struct Case {
    const char16_t* Mask;
    const char16_t* Message;
  } Cases[] = {
      {u"   ", u"File Mask Expected"},
      {u"*.txt; ", u"File Mask Expected"},
      {u"*.a | ", u"File Mask Expected"},
      {u",*.txt", u"Incorrect separator \",\" at pos: 1"},
      {u" ;x", u"Incorrect separator \";\" at pos: 2"},
      {u"|*.a|*.b", u"Duplicate Exclude File Mask Prefix \"|\" at pos: 5"},
      {u"*.a;|*.b", u"Incorrect Exclude File Mask Prefix \"|\" at pos: 5"},
      {u"\"a*\"", u" Incorrect File Mask: Brace hasn't been closed "},
      {u"\"a.b\"", u" Incorrect File Mask: Brace hasn't been closed "},
      {u"\"a?", u" Incorrect File Mask: Brace hasn't been closed "},
      {u"*.a|,", u"Incorrect separator \",\" at pos: 5"},
      {u"*.a, *.b", u"accepted"},
      {u"*.a,;,*.b", u"accepted"},
  };
  for (const auto& C : Cases) EXPECT_EQ(MessageOf(C.Mask), C.Message) << String(C.Mask).size();
}

TEST(CompoundMask, ErrorKeepsEarlierMasksAndText) {
  auto M = MakeRef<TCompoundFileMask>();
  EXPECT_THROW(M->SetMask(u"*.jpg; |*.b"), EFileMaskParsing);
  EXPECT_EQ(M->GetMask(), u"*.jpg; |*.b");
  EXPECT_TRUE(M->Check(u"a.jpg"));
  EXPECT_FALSE(M->Check(u"a.png"));
  // The same text again does nothing (and raises nothing).
  M->SetMask(u"*.jpg; |*.b");
  M->SetMask(u"*.png");
  EXPECT_TRUE(M->Check(u"a.png"));
  EXPECT_FALSE(M->Check(u"a.jpg"));
  M->Clear();
  EXPECT_TRUE(M->Check(u"a.jpg"));
}

TEST(SingleMask, ParsesExactlyOneMask) {
  auto S = MakeRef<TSingleFileMask>();
  try {
    S->SetMask(u"*.a;*.b");
    FAIL();
  } catch (const EFileMaskParsing& E) {
    EXPECT_EQ(E.Message(), u"Incorrect Single File Mask Format at pos: 4");
  }
  S->SetMask(u"*.bmp");
  EXPECT_TRUE(S->Check(u"x.BMP"));
  EXPECT_FALSE(S->Check(u"x.bmpx"));

  int32_t Pos = 3;
  S->SetMaskEx(u"x;a*|z", Pos);
  EXPECT_EQ(Pos, 5);
  EXPECT_TRUE(S->Check(u"abc"));

  auto Empty = MakeRef<TSingleFileMask>();
  EXPECT_FALSE(Empty->Check(u""));
}

TEST(SingleMask, NonAsciiNamesFoldCase) {
  auto S = MakeRef<TSingleFileMask>();
  S->SetMask(u"\u00C9t\u00C9*.JPG");
  EXPECT_TRUE(S->Check(u"\u00E9t\u00E9 2024.jpg"));
  EXPECT_FALSE(S->Check(u"ete.jpg"));
}
