#include "base/CaseFolding.h"

#include <gtest/gtest.h>

#include <array>

namespace {

int32_t MappingsIn(std::span<const TPackedCasePair> Runs) {
  int32_t N = 0;
  for (const TPackedCasePair& R : Runs) N += R.Count < 0 ? -R.Count : R.Count;
  return N;
}

TEST(CaseFoldingTables, SourceTablesHaveTheExpectedSize) {
  EXPECT_EQ(CommonCaseFolding.size(), 218u);
  EXPECT_EQ(MappingsIn(CommonCaseFolding), 1027);
  EXPECT_EQ(SimpleCaseFolding.size(), 10u);
  EXPECT_EQ(MappingsIn(SimpleCaseFolding), 28);
  ASSERT_EQ(FullCaseFolding.size(), 104u);
  for (size_t I = 1; I < FullCaseFolding.size(); ++I)
    EXPECT_LT(FullCaseFolding[I - 1].Code, FullCaseFolding[I].Code) << "full foldings must be sorted";
}

TEST(CaseFoldingTables, EveryDecodedMappingIsInItsPage) {
  // Decode the runs independently and check each mapping through GetFold.
  for (auto Table : {CommonCaseFolding, SimpleCaseFolding}) {
    int32_t C = 0;
    for (const TPackedCasePair& R : Table)
      for (int K = 0; K < (R.Count < 0 ? -R.Count : R.Count); ++K) {
        C += R.Step;
        const int32_t To = R.Count > 0 ? C + R.Distance : C - R.Distance;
        ASSERT_EQ(FoldCodePoint(C), To) << std::hex << C;
      }
  }
}

struct TFoldCase {
  int32_t From, To;
};

TEST(CaseFoldingTables, SimpleFoldsOfSelectedCodePoints) {
  const TFoldCase Cases[] = {
      {0x41, 0x61},       {0x5A, 0x7A},       {0x61, 0x61},     {0x49, 0x69},  // I folds to i: no Turkic mappings
      {0xC0, 0xE0},       {0xDF, 0xDF},       {0x1E9E, 0xDF},   {0x130, 0x130}, {0x212A, 0x6B},
      {0x2126, 0x3C9},    {0x3C2, 0x3C3},     {0x345, 0x3B9},   {0x1E9B, 0x1E61}, {0xFF21, 0xFF41},
      {0x10400, 0x10428}, {0x10428, 0x10428}, {0xA7AB, 0xA7AB}, {0x13F8, 0x13F8}, {0x10FFFF, 0x10FFFF},
      {0xD800, 0xD800},   {0, 0},
  };
  for (const TFoldCase& C : Cases) EXPECT_EQ(FoldCodePoint(C.From), C.To) << std::hex << C.From;
  EXPECT_EQ(TCharPage::GetFold(nullptr, 0x41), 0x41);
  EXPECT_EQ(FoldCodePoint(-1), -1);
  EXPECT_EQ(FoldCodePoint(0x110000), 0x110000);
}

TEST(CaseFoldingTables, PagesKnowTheirPlane) {
  const TCharPage* P = CaseFoldingTables[0x10400 >> 8];
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->PageIndex, 0x104);
  EXPECT_EQ(P->PlaneBase, 0x10000);
  EXPECT_EQ(CaseFoldingTables[0x4E00 >> 8], nullptr);  // CJK: nothing folds
}

TEST(CaseFoldingTables, GetFoldFullWritesOnlyWhatFits) {
  std::array<char16_t, 4> D{};
  const TCharPage* Page = CaseFoldingTables[0];
  EXPECT_EQ(TCharPage::GetFoldFull(Page, 0xDF, D, 0, 4), 2);
  EXPECT_EQ(D[0], u's');
  EXPECT_EQ(D[1], u's');
  EXPECT_EQ(TCharPage::GetFoldFull(Page, 0xDF, D, 3, 4), 0);  // needs two units, one left
  EXPECT_EQ(TCharPage::GetFoldFull(Page, 0xDF, D, 2, 3), 0);  // MaxCount limits below the array
  EXPECT_EQ(TCharPage::GetFoldFull(Page, 0x41, D, 3, 4), 1);  // no full folding: the simple one
  EXPECT_EQ(D[3], u'a');
  const TCharPage* Deseret = CaseFoldingTables[0x104];
  EXPECT_EQ(TCharPage::GetFoldFull(Deseret, 0x10400, D, 3, 4), 0);
  EXPECT_EQ(TCharPage::GetFoldFull(Deseret, 0x10400, D, 2, 4), 2);
  EXPECT_EQ(D[2], char16_t(0xD801));
  EXPECT_EQ(D[3], char16_t(0xDC28));
  EXPECT_EQ(TCharPage::GetFoldFull(nullptr, 0x4E00, D, 0, 4), 1);
  EXPECT_EQ(D[0], char16_t(0x4E00));
}

TEST(FoldCase, FoldsRangesAndKeepsLength) {
  EXPECT_EQ(FoldCase(u"\u00C0BC", 1, 3), u"\u00E0bc");
  EXPECT_EQ(FoldCase(u"Hello World"), u"hello world");
  EXPECT_EQ(FoldCase(u"XYZ", 2, 1), u"y");
  EXPECT_EQ(FoldCase(u"XYZ", 0, 2), u"xy");    // start below 1 counts as 1
  EXPECT_EQ(FoldCase(u"XYZ", -5, 2), u"xy");
  EXPECT_EQ(FoldCase(u"XYZ", 2, 100), u"yz");  // count cut to the rest
  EXPECT_EQ(FoldCase(u"XYZ", 4, 1), u"");
  EXPECT_EQ(FoldCase(u"XYZ", 1, 0), u"");
  EXPECT_EQ(FoldCase(u"XYZ", 1, -3), u"");
  EXPECT_EQ(FoldCase(u"Stra\u00DFe"), u"stra\u00DFe");
  EXPECT_EQ(FoldCase(u"\u1E9E"), u"\u00DF");
  EXPECT_EQ(FoldCase(u"\u0130"), u"\u0130");
}

TEST(FoldCase, SurrogatesFoldAsCodePointsOnlyWhenPaired) {
  EXPECT_EQ(FoldCase(u"\U00010400"), u"\U00010428");
  EXPECT_EQ(FoldCase(u"A\xD801" u"B"), u"a\xD801" u"b");  // unpaired high
  EXPECT_EQ(FoldCase(u"\xDC00" u"A"), u"\xDC00" u"a");    // unpaired low
  // A high surrogate that ends the range is folded alone; the low one after
  // the range is not read.
  EXPECT_EQ(FoldCase(u"\U00010400", 1, 1), u"\xD801");
}

TEST(FoldCase, FullFoldingExpands) {
  EXPECT_EQ(FoldCaseFull(u"Stra\u00DFe"), u"strasse");
  EXPECT_EQ(FoldCaseFull(u"\u1E9E"), u"ss");
  EXPECT_EQ(FoldCaseFull(u"\u0130"), u"i\u0307");
  EXPECT_EQ(FoldCaseFull(u"\uFB03x"), u"ffix");  // three units from one
  EXPECT_EQ(FoldCaseFull(u"\U00010400"), u"\U00010428");
}

TEST(FoldCase, LongTextsCrossTheInternalBuffer) {
  // A surrogate pair and a three-unit folding straddle the 1024-unit buffer
  // boundary; nothing may be lost or split.
  String S(1023, u'A');
  S += u"\U00010400";
  S += String(1021, u'B');
  S += u"\uFB03\uFB03";
  const String Simple = String(1023, u'a') + u"\U00010428" + String(1021, u'b') + u"\uFB03\uFB03";
  const String Full = String(1023, u'a') + u"\U00010428" + String(1021, u'b') + u"ffiffi";
  EXPECT_EQ(FoldCase(S), Simple);
  EXPECT_EQ(FoldCaseFull(S), Full);
}

TEST(FoldCase2Buf, StopsBeforeACodePointThatDoesNotFit) {
  std::array<char16_t, 8> Buf{};
  int32_t Len = 2;
  // Room for one unit, and the next code point needs two: nothing consumed.
  EXPECT_EQ(FoldCase2Buf(u"\U00010400", 1, 2, Buf, Len, 3), 0);
  EXPECT_EQ(Len, 2);
  Len = 0;
  EXPECT_EQ(FoldCase2Buf(u"AB\U00010400C", 1, 5, Buf, Len, 3), 2);
  EXPECT_EQ(Len, 2);
  EXPECT_EQ(Buf[0], u'a');
  EXPECT_EQ(Buf[1], u'b');
  Len = 0;
  EXPECT_EQ(FoldCase2Buf(u"AB\U00010400C", 1, 5, Buf, Len, 100), 5);  // MaxLen cut to the buffer
  EXPECT_EQ(Len, 5);
  EXPECT_EQ(Buf[2], char16_t(0xD801));
  EXPECT_EQ(Buf[3], char16_t(0xDC28));
  EXPECT_EQ(Buf[4], u'c');
}

TEST(FoldCase2Buf, FullFoldingMayRunPastMaxLenWithinTheBuffer) {
  std::array<char16_t, 4> Buf{};
  int32_t Len = 0;
  EXPECT_EQ(FoldCaseFull2Buf(u"A\u00DF", 1, 2, Buf, Len, 2), 2);
  EXPECT_EQ(Len, 3);
  EXPECT_EQ(Buf[1], u's');
  EXPECT_EQ(Buf[2], u's');
  std::array<char16_t, 2> Small{};
  Len = 1;
  EXPECT_EQ(FoldCaseFull2Buf(u"\u00DF", 1, 1, Small, Len, 2), 0);  // the array itself is too short
  EXPECT_EQ(Len, 1);
}

TEST(CompareFold, EqualityUnderSimpleFolding) {
  struct {
    const char16_t* A;
    const char16_t* B;
    bool Equal;
  } const Cases[] = {
      {u"ABC", u"abc", true},
      {u"", u"", true},
      {u"Stra\u00DFe", u"STRASSE", false},  // lengths differ
      {u"\u212A", u"k", true},
      {u"\u1E9E", u"\u00DF", true},
      {u"\U00010400x", u"\U00010428X", true},
      {u"abc", u"abd", false},
      {u"I", u"\u0131", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(CompareFold(C.A, C.B), C.Equal) << String(C.A).size();
}

TEST(CompareFoldEx, ThreeWayOrderOfRanges) {
  EXPECT_EQ(CompareFoldEx(u"abc", u"ABCD", 1, 1, 3, 4), -1);
  EXPECT_EQ(CompareFoldEx(u"b", u"A", 1, 1, 1, 1), 1);
  EXPECT_EQ(CompareFoldEx(u"xxHello", u"HELLOyy", 3, 1, 5, 5), 0);
  EXPECT_EQ(CompareFoldEx(u"abc", u"abc", 0, -4, 3, 3), 0);
  EXPECT_EQ(CompareFoldEx(u"abc", u"abc", 1, 1, 99, 2), 1);  // 3 units against 2
  EXPECT_LT(CompareFoldEx(u"a", u"B", 1, 1, 1, 1), 0);
  EXPECT_EQ(CompareFoldEx(u"", u"", 1, 1, 5, 5), 0);
}

TEST(CompareFoldEx, ADifferenceInALowSurrogateComparesThePairWhole) {
  // U+10400 and U+10428 differ only in the low unit but fold alike.
  EXPECT_EQ(CompareFoldEx(u"\U00010400", u"\U00010428", 1, 1, 2, 2), 0);
  EXPECT_TRUE(CompareFold(u"a\U00010400", u"A\U00010428"));
  EXPECT_EQ(CompareFoldEx(u"\U00010400", u"\U00010401", 1, 1, 2, 2), -1);
  // Supplementary characters sort after the BMP.
  EXPECT_GT(CompareFoldEx(u"\U00010400", u"\uFFFF\uFFFF", 1, 1, 2, 2), 0);
}

}  // namespace
