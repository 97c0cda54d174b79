#include "base/ByteStrUtils.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Independent reference encoders: every UTF-16 unit on its own (the stored
// form), and standard UTF-8 with 4-byte sequences for pairs.
void PutUnit(TByteArray& Out, uint32_t U) {
  if (U < 0x80) {
    Out.push_back(uint8_t(U));
  } else if (U < 0x800) {
    Out.push_back(uint8_t(0xC0 | (U >> 6)));
    Out.push_back(uint8_t(0x80 | (U & 0x3F)));
  } else if (U < 0x10000) {
    Out.push_back(uint8_t(0xE0 | (U >> 12)));
    Out.push_back(uint8_t(0x80 | ((U >> 6) & 0x3F)));
    Out.push_back(uint8_t(0x80 | (U & 0x3F)));
  } else {
    Out.push_back(uint8_t(0xF0 | (U >> 18)));
    Out.push_back(uint8_t(0x80 | ((U >> 12) & 0x3F)));
    Out.push_back(uint8_t(0x80 | ((U >> 6) & 0x3F)));
    Out.push_back(uint8_t(0x80 | (U & 0x3F)));
  }
}

TByteArray StoredForm(const String& S) {
  TByteArray Out;
  for (char16_t U : S) PutUnit(Out, U);
  return Out;
}

TByteArray StandardForm(const String& S) {
  TByteArray Out;
  for (size_t I = 0; I < S.size(); ++I) {
    uint32_t U = S[I];
    if (U >= 0xD800 && U <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF)
      U = 0x10000 + ((U - 0xD800) << 10) + (S[++I] - 0xDC00);
    PutUnit(Out, U);
  }
  return Out;
}

TByteArray ByteList(std::initializer_list<int> L) {
  TByteArray Out;
  for (int B : L) Out.push_back(uint8_t(B));
  return Out;
}

int Sign(int32_t V) { return (V > 0) - (V < 0); }

TEST(ByteHash, MixesBytesByAddAndRotate) {
  // 0x61, then minus itself rotated left by 13.
  EXPECT_EQ(GetHash(ByteList({0x61}), 0, 1), 0xFFF3E061u);
  EXPECT_EQ(AddHashByte(0x80000000u, 0), 0x80000000u - 0x1000u);
  EXPECT_EQ(GetHash(ByteList({}), 0, 0), 0u);
  const TByteArray Ab = ByteList({'a', 'b', 'c'});
  EXPECT_EQ(GetHash(Ab, -3, 99), GetHash(Ab, 0, 3));  // ranges are clipped
  EXPECT_EQ(AddHash(GetHash(Ab, 0, 1), Ab, 1, 3), GetHash(Ab, 0, 3));
  EXPECT_EQ(GetHash(Ab, 2, 1), 0u);
}

TEST(ByteHash, NumHashEqualsTheHashOfTheDigits) {
  for (int32_t N : {0, 7, -1, 12345, INT_MAX, INT_MIN}) {
    const std::string T = std::to_string(N);
    const TByteArray D(T.begin(), T.end());
    EXPECT_EQ(GetNumHash(N), GetHash(D, 0, int32_t(D.size()))) << N;
  }
}

class TextHashAgreement : public testing::TestWithParam<const char16_t*> {};

TEST_P(TextHashAgreement, BytesAndStringsHashAlike) {
  const String S = GetParam();
  const TByteArray Stored = StoredForm(S);
  const TByteArray Standard = StandardForm(S);
  const int32_t LS = int32_t(Stored.size()), LT = int32_t(Standard.size()), N = int32_t(S.size());
  // The hash by code points is the byte hash of the stored form.
  EXPECT_EQ(GetUTF8Hash(Stored, 0, LS), GetHash(Stored, 0, LS));
  EXPECT_EQ(GetUTF8Hash(Standard, 0, LT), GetHash(Stored, 0, LS));
  EXPECT_EQ(GetStringHash(S, 1, N), GetHash(Stored, 0, LS));
  EXPECT_EQ(GetUTF8HashFoldCase(Stored, 0, LS), GetStringHashFoldCase(S, 1, N));
  EXPECT_EQ(GetUTF8HashFoldCase(Standard, 0, LT), GetStringHashFoldCase(S, 1, N));
  EXPECT_EQ(CompareUTF8BytesWithString(Stored, 0, LS, S, 1, N), 0);
  EXPECT_EQ(CompareUTF8BytesWithString(Standard, 0, LT, S, 1, N), 0);
  EXPECT_EQ(CompareUTF8Bytes(Stored, Standard, 0, LS, 0, LT), 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextHashAgreement,
                         testing::Values(u"", u"Name", u"a\U0001F600", u"Stra\u00DFe", u"\u00C4rger \u20AC",
                                         u"\U00010400\U00010428", u"lone \xD800 high", u"lone \xDC00 low",
                                         u"end \xD83D"));

TEST(ByteHash, FoldedHashesIgnoreCase) {
  const struct {
    const char16_t* A;
    const char16_t* B;
  } Pairs[] = {{u"Name", u"NAME"}, {u"\u00C4rger", u"\u00E4RGER"}, {u"\U00010400", u"\U00010428"},
               {u"\u212A", u"k"},  {u"STRA\u1E9EE", u"stra\u00DFe"}};
  for (const auto& P : Pairs) {
    const TByteArray A = StoredForm(P.A), B = StandardForm(P.B);
    EXPECT_EQ(GetUTF8HashFoldCase(A, 0, int32_t(A.size())), GetUTF8HashFoldCase(B, 0, int32_t(B.size())));
    EXPECT_EQ(GetStringHashFoldCase(P.A, 1, 99), GetStringHashFoldCase(P.B, 1, 99));
    EXPECT_EQ(CompareUTF8BytesFoldCase(A, B, 0, 99, 0, 99), 0);
    EXPECT_EQ(CompareUTF8BytesWithStringFoldCase(A, 0, 99, P.B, 1, 99), 0);
    EXPECT_NE(GetUTF8Hash(A, 0, 99), GetUTF8Hash(B, 0, 99));
  }
}

TEST(ByteHash, ContinuingWithAsciiDigitsEqualsHashingTheWhole) {
  const TByteArray Digits = ByteList({'1', '2'});
  const TByteArray Name = StoredForm(u"N\u00E4me"), Whole = StoredForm(u"N\u00E4me12");
  const TByteArray Folded = StoredForm(u"n\u00E4me12");
  EXPECT_EQ(AddHash(GetUTF8Hash(Name, 0, 99), Digits, 0, 2), GetUTF8Hash(Whole, 0, 99));
  EXPECT_EQ(AddHash(GetUTF8HashFoldCase(Name, 0, 99), Digits, 0, 2), GetHash(Folded, 0, 99));
  EXPECT_EQ(AddHash(GetStringHashFoldCase(u"N\u00C4ME", 1, 4), Digits, 0, 2), GetHash(Folded, 0, 99));
}

TEST(ByteHash, MalformedCharactersMixNothing) {
  EXPECT_EQ(GetUTF8Hash(ByteList({'a', 0x80, 0x80, 'b'}), 0, 4), GetUTF8Hash(ByteList({'a', 'b'}), 0, 2));
  EXPECT_EQ(GetUTF8HashFoldCase(ByteList({'A', 0xFF, 'B'}), 0, 3), GetUTF8Hash(ByteList({'a', 'b'}), 0, 2));
  EXPECT_EQ(AddCodePointHash(5, -1), 5u);
  EXPECT_EQ(AddCodePointHash(5, 0x110000), 5u);
}

struct TReadStep {
  int32_t Value, Pos;
};

TEST(ReadUTF8CodePoint, DecodesAndRecoversFromMalformedBytes) {
  const struct {
    TByteArray In;
    std::vector<TReadStep> Steps;
  } Cases[] = {
      {ByteList({0xC3, 0x41}), {{-1, 1}, {0x41, 2}}},         // continuation missing: the byte is read next
      {ByteList({0x80, 0xBF, 0x41}), {{-1, 2}, {0x41, 3}}},   // stray continuation bytes skipped together
      {ByteList({0xFE, 0x80, 0x41}), {{-1, 2}, {0x41, 3}}},
      {ByteList({0xE2, 0x82}), {{-1, 3}}},                    // truncated: position past the expected end
      {ByteList({0xC3, 0xA9}), {{0xE9, 2}}},
      {ByteList({0xF0, 0x9F, 0x98, 0x80}), {{0x1F600, 4}}},
      {ByteList({0xF8, 0x88, 0x80, 0x80, 0x80}), {{0x200000, 5}}},
      {ByteList({0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}), {{0x7FFFFFFF, 6}}},
      {ByteList({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), {{0x1F600, 6}}},       // encoded pair
      {ByteList({0xED, 0xA0, 0xBD, 0x41}), {{0xD83D, 3}, {0x41, 4}}},         // high alone
      {ByteList({0xED, 0xA0, 0xBD, 0xED, 0x80, 0x80}), {{0xD83D, 3}, {0xD000, 6}}},  // not a low surrogate
      {ByteList({0xED, 0xA0, 0xBD, 0xED, 0xB8}), {{0xD83D, 3}, {-1, 6}}},     // low cut short
      {ByteList({0xED, 0xB8, 0x80}), {{0xDE00, 3}}},
      {ByteList({}), {{-1, 0}}},
  };
  for (const auto& C : Cases) {
    int32_t Pos = 0;
    for (const TReadStep& S : C.Steps) {
      EXPECT_EQ(ReadUTF8CodePoint(C.In, Pos), S.Value) << testing::PrintToString(C.In);
      EXPECT_EQ(Pos, S.Pos) << testing::PrintToString(C.In);
    }
  }
}

TEST(CompareUTF8Bytes, OrdersByCodePoint) {
  const struct {
    TByteArray A, B;
    int Sign;
  } Cases[] = {
      {ByteList({0x41, 0x42}), ByteList({0x41}), 1},
      {ByteList({0x41}), ByteList({0x41, 0x42}), -1},
      {ByteList({0x41, 0x80}), ByteList({0x41, 0x41}), -1},  // malformed sorts first
      {ByteList({0x80}), ByteList({0xFF}), 0},               // and malformed characters are equal
      {ByteList({0xF0, 0x9F, 0x98, 0x80}), ByteList({0xEF, 0xBF, 0xBF}), 1},
      {ByteList({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), ByteList({0xEF, 0xBF, 0xBF}), 1},
      {ByteList({0xC3, 0xA9}), ByteList({0x7A}), 1},
      {ByteList({0xF4, 0x90, 0x80, 0x80}), ByteList({0x80}), 0},  // above 10FFFF reads as malformed
      {ByteList({}), ByteList({}), 0},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Sign(CompareUTF8Bytes(C.A, C.B, 0, 99, 0, 99)), C.Sign) << testing::PrintToString(C.A);
}

TEST(CompareUTF8Bytes, RangesAreClippedAndBoundCharacters) {
  const TByteArray A = ByteList({'x', 'a', 'b', 'c'}), B = ByteList({'a', 'b', 'c', 'y'});
  EXPECT_EQ(CompareUTF8Bytes(A, B, 1, 4, 0, 3), 0);
  EXPECT_EQ(CompareUTF8Bytes(A, B, -2, 1, 3, 99), 'x' - 'y');
  // A character that runs past the end of its range reads as malformed.
  const TByteArray E = ByteList({0xC3, 0xA9});
  EXPECT_EQ(CompareUTF8Bytes(E, ByteList({0x80}), 0, 1, 0, 1), 0);
  EXPECT_LT(CompareUTF8Bytes(E, ByteList({0x41}), 0, 1, 0, 1), 0);
}

TEST(CompareUTF8Bytes, FoldCaseVariant) {
  EXPECT_EQ(CompareUTF8BytesFoldCase(ByteList({'A', 'B', 'C'}), ByteList({'a', 'b', 'c'}), 0, 3, 0, 3), 0);
  EXPECT_NE(CompareUTF8Bytes(ByteList({'A', 'B', 'C'}), ByteList({'a', 'b', 'c'}), 0, 3, 0, 3), 0);
  EXPECT_LT(CompareUTF8BytesFoldCase(ByteList({'a'}), ByteList({'B'}), 0, 1, 0, 1), 0);
  EXPECT_EQ(CompareUTF8BytesFoldCase(ByteList({'[', 0x80}), ByteList({'[', 0xFF}), 0, 2, 0, 2), 0);
  EXPECT_LT(CompareUTF8BytesFoldCase(ByteList({0x80}), ByteList({'a'}), 0, 1, 0, 1), 0);
}

TEST(CompareUTF8BytesWithString, MatchesUtf16Ranges) {
  const TByteArray Pair = ByteList({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80});
  EXPECT_EQ(CompareUTF8BytesWithString(Pair, 0, 6, u"\xD83D\xDE00", 1, 2), 0);
  EXPECT_GT(CompareUTF8BytesWithString(Pair, 0, 6, u"\xFFFF", 1, 1), 0);
  // The pair is only combined inside the string's range.
  EXPECT_GT(CompareUTF8BytesWithString(Pair, 0, 6, u"\xD83D\xDE00", 1, 1), 0);
  const TByteArray Abc = ByteList({'a', 'b', 'c'});
  EXPECT_EQ(CompareUTF8BytesWithString(Abc, 0, 3, u"xabcx", 2, 3), 0);
  EXPECT_EQ(CompareUTF8BytesWithString(Abc, 0, 3, u"abc", 0, 99), 0);
  EXPECT_GT(CompareUTF8BytesWithString(Abc, 0, 3, u"ab", 1, 2), 0);
  EXPECT_LT(CompareUTF8BytesWithString(Abc, 0, 2, u"abc", 1, 3), 0);
  EXPECT_LT(CompareUTF8BytesWithString(ByteList({0x80}), 0, 1, u"\x01", 1, 1), 0);
  EXPECT_EQ(CompareUTF8BytesWithStringFoldCase(StoredForm(u"\u00C4BC"), 0, 99, u"\u00E4bc", 1, 3), 0);
  EXPECT_EQ(CompareUTF8BytesWithStringFoldCase(Abc, 0, 3, u"ABC", 1, 3), 0);
  EXPECT_NE(CompareUTF8BytesWithString(Abc, 0, 3, u"ABC", 1, 3), 0);
}

TEST(Num2TextBytes, WritesOnlyWhenTheTextFits) {
  TByteArray Buf(11, '#');
  EXPECT_EQ(Num2TextBytes(INT_MIN, Buf, 0, 99), 11);
  EXPECT_EQ(std::string(Buf.begin(), Buf.end()), "-2147483648");
  TByteArray Untouched(11, '#');
  EXPECT_EQ(Num2TextBytes(INT_MIN, Untouched, 1, 99), -11);
  EXPECT_EQ(std::string(Untouched.begin(), Untouched.end()), std::string(11, '#'));

  TByteArray Small(8, '#');
  EXPECT_EQ(Num2TextBytes(12345, Small, 0, 4), -5);  // the limit is below the buffer size
  EXPECT_EQ(Num2TextBytes(12345, Small, -3, 5), 5);  // a negative position counts as 0
  EXPECT_EQ(Num2TextBytes(0, Small, 7, 99), 1);
  EXPECT_EQ(std::string(Small.begin(), Small.end()), "12345##0");
  EXPECT_EQ(Num2TextBytes(-7, Small, 8, 99), -2);
}

}  // namespace
