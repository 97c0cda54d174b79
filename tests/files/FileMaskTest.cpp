#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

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

namespace {

// The matching rules spelled out recursively, as an independent reference for
// short ASCII masks (letters, '*', '?' and '.').
struct TRefPart {
  char Kind;  // 'L' literal, '*', '?', '.'
  std::string Text;
  int DotIndex = 0;
};

std::vector<TRefPart> RefParse(const std::string& Mask) {
  std::vector<TRefPart> Parts;
  int Dots = 0;
  for (char C : Mask) {
    if (C == '*') {
      if (Parts.empty() || Parts.back().Kind != '*') Parts.push_back({'*', {}});
    } else if (C == '?') {
      Parts.push_back({'?', {}});
    } else if (C == '.') {
      Parts.push_back({'.', {}, Dots++});
    } else if (!Parts.empty() && Parts.back().Kind == 'L') {
      Parts.back().Text += char(std::tolower(C));
    } else {
      Parts.push_back({'L', std::string(1, char(std::tolower(C)))});
    }
  }
  return Parts;
}

bool RefMatch(const std::vector<TRefPart>& M, size_t K, const std::string& Name, size_t Pos, int Dots) {
  const size_t Len = Name.size();
  if (K == M.size()) return Pos == Len;
  const TRefPart& P = M[K];
  switch (P.Kind) {
    case '*':
      if (K + 1 == M.size()) return true;
      for (size_t I = Pos; I <= Len; ++I) {
        if (RefMatch(M, K + 1, Name, I, Dots)) return true;
        if (I < Len && Name[I] == '.') ++Dots;
      }
      return false;
    case '?':
      return Pos < Len && RefMatch(M, K + 1, Name, Pos + 1, Dots + (Name[Pos] == '.'));
    case '.':
      if (Pos == Len) {
        if (P.DotIndex == 0 && Dots > 0) return false;
        if (K + 1 == M.size()) return true;
        // Only a final '*' can follow a dot that stood for the missing one.
        return P.DotIndex == 0 && M[K + 1].Kind == '*' && K + 2 == M.size();
      }
      return Pos < Len && Name[Pos] == '.' && RefMatch(M, K + 1, Name, Pos + 1, Dots + 1);
    default: {
      if (Len - Pos < P.Text.size()) return false;
      for (size_t I = 0; I < P.Text.size(); ++I)
        if (std::tolower(Name[Pos + I]) != P.Text[I]) return false;
      return RefMatch(M, K + 1, Name, Pos + P.Text.size(), Dots);
    }
  }
}

}  // namespace

TEST(SingleMaskMatch, AgreesWithTheReferenceOnRandomMasks) {
  std::mt19937 Rng(1214);
  const char MaskChars[] = "ab.*?A";
  const char NameChars[] = "abB.";
  for (int I = 0; I < 30000; ++I) {
    std::string Mask, Name;
    for (int K = int(Rng() % 7) + 1; K > 0; --K) Mask += MaskChars[Rng() % 6];
    for (int K = int(Rng() % 8); K > 0; --K) Name += NameChars[Rng() % 4];
    auto M = MakeRef<TSingleFileMask>();
    M->SetMask(String(Mask.begin(), Mask.end()));
    ASSERT_EQ(M->Check(String(Name.begin(), Name.end())), RefMatch(RefParse(Mask), 0, Name, 0, 0))
        << "mask " << Mask << " name " << Name;
  }
}

// A name whose lower case is longer than itself still matches by position.
TEST(SingleMaskMatch, CaseMappingThatChangesLength) {
  auto M = MakeRef<TCompoundFileMask>();
  M->SetMask(u"*.txt");
  EXPECT_TRUE(M->Check(u"\u0130.txt"));
  EXPECT_TRUE(M->Check(u"a\u0130b.TXT"));
  M->SetMask(u"\u0130*");
  EXPECT_TRUE(M->Check(u"\u0130x"));
  EXPECT_FALSE(M->Check(u"x\u0130"));
  M->SetMask(u"?.txt");
  EXPECT_TRUE(M->Check(u"\u0130.txt"));
  EXPECT_TRUE(M->Check(u"\u00C9.TXT"));
  M->SetMask(u"\u00E9*");
  EXPECT_TRUE(M->Check(u"\u00C9t\u0130"));
}

// Each character folds alone: a capital sigma at the end of a name and the
// final small sigma match whatever form the other side has.
TEST(SingleMaskMatch, GreekSigmaFoldsWithoutContext) {
  auto M = MakeRef<TCompoundFileMask>();
  M->SetMask(u"*\u03A3");
  EXPECT_TRUE(M->Check(u"\u0391\u03A3"));
  EXPECT_TRUE(M->Check(u"\u03B1\u03C2"));
  EXPECT_TRUE(M->Check(u"\u03B1\u03C3"));
  M->SetMask(u"\u03C2*.TXT");
  EXPECT_TRUE(M->Check(u"\u03A3\u0391.txt"));
  EXPECT_FALSE(M->Check(u"\u0391\u03A3.txt"));
}

// Many stars against a long name that nearly matches, and a mask far longer
// than any recursion could follow.
TEST(SingleMaskMatch, NoExponentialTimeAndNoRecursion) {
  auto M = MakeRef<TSingleFileMask>();
  M->SetMask(u"*a*a*a*a*a*a*a*a*a*a*b");
  EXPECT_FALSE(M->Check(String(4000, u'a')));
  EXPECT_TRUE(M->Check(String(4000, u'a') + u"b"));
  const String Long(1000000, u'?');
  M->SetMask(Long);
  EXPECT_TRUE(M->Check(String(1000000, u'x')));
  EXPECT_FALSE(M->Check(String(999999, u'x')));
}

// Long masks against long names: a mask needing more characters than the
// name has fails before any matching, and the literal after the last '*'
// is tried once, at the name's end.
TEST(SingleMaskMatch, LongMasksAgainstLongNames) {
  const String A29(29000, u'a');
  auto M = MakeRef<TSingleFileMask>();
  M->SetMask(u"*" + A29 + u"b");
  EXPECT_FALSE(M->Check(String(58000, u'a')));
  EXPECT_TRUE(M->Check(String(58000, u'a') + u"b"));
  M->SetMask(u"*" + String(58000, u'a') + u"?");
  EXPECT_FALSE(M->Check(String(58000, u'a')));
  M->SetMask(u"*" + A29 + u"*" + A29 + u"b");
  EXPECT_FALSE(M->Check(String(58000, u'a')));
  EXPECT_TRUE(M->Check(String(58001, u'a') + u"b"));
  M->SetMask(u"*" + A29 + u"b*");
  EXPECT_FALSE(M->Check(String(29000, u'a')));
  EXPECT_TRUE(M->Check(A29 + u"b.x"));
  // A dot at the end of the mask still stands for a missing one.
  M->SetMask(u"*" + A29 + u".");
  EXPECT_TRUE(M->Check(A29));
  EXPECT_TRUE(M->Check(u"x" + A29 + u"."));
}
