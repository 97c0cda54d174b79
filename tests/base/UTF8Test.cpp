#include "base/UTF8.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ByteLiterals.h"
#include "base/SysString.h"

namespace {

TByteArray ToBytes(const std::string& S) { return TByteArray(S.begin(), S.end()); }

// Every unit on its own, surrogates included; independent reference for the encoder.
std::string ReferenceEncode(const String& S) {
  std::string R;
  for (char16_t C : S) {
    if (C < 0x80) {
      R += char(C);
    } else if (C < 0x800) {
      R += char(0xC0 | (C >> 6));
      R += char(0x80 | (C & 0x3F));
    } else {
      R += char(0xE0 | (C >> 12));
      R += char(0x80 | ((C >> 6) & 0x3F));
      R += char(0x80 | (C & 0x3F));
    }
  }
  return R;
}

// --- Encoding of the stored form -------------------------------------------

struct TEncodeCase {
  const char* Name;
  String Units;
  std::string Bytes;
};

class UTF8EncodeVectors : public testing::TestWithParam<TEncodeCase> {};

TEST_P(UTF8EncodeVectors, EncodesEachUnitAndRoundTrips) {
  const TEncodeCase& C = GetParam();
  EXPECT_EQ(WideStringToUTF8(C.Units), C.Bytes);
  EXPECT_EQ(StringToUTF8(C.Units, 1, INT_MAX), ToBytes(C.Bytes));
  EXPECT_EQ(UTF8Size(C.Units), int(C.Bytes.size()));
  EXPECT_EQ(UTF8ToWideString(C.Bytes), C.Units);
  EXPECT_EQ(UTF8Length(C.Bytes), int(C.Units.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, UTF8EncodeVectors,
    testing::Values(
        TEncodeCase{"Empty", u"", ""},
        TEncodeCase{"Ascii", u"Az~\x7F", "Az~\x7F"},
        TEncodeCase{"TwoByteBounds", u"\x80\x7FF", S8({0xC2, 0x80, 0xDF, 0xBF})},
        TEncodeCase{"ThreeByteBounds", u"\x800\xFFFF", S8({0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF})},
        // A pair becomes two 3-byte sequences: 7 bytes, not 5.
        TEncodeCase{"SurrogatePair", String{0x41, 0xD83D, 0xDE00},
                    S8({0x41, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
        TEncodeCase{"LoneLowSurrogate", String{0xDC00}, S8({0xED, 0xB0, 0x80})},
        TEncodeCase{"LoneHighSurrogateBeforeAscii", String{0xD800, 0x62}, S8({0xED, 0xA0, 0x80, 0x62})},
        TEncodeCase{"ReversedPair", String{0xDE00, 0xD83D}, S8({0xED, 0xB8, 0x80, 0xED, 0xA0, 0xBD})},
        TEncodeCase{"EmbeddedNul", String{0x61, 0, 0xE9}, S8({0x61, 0x00, 0xC3, 0xA9})}),
    [](const testing::TestParamInfo<TEncodeCase>& I) { return std::string(I.param.Name); });

TEST(UTF8Encode, AllUnitsMatchReferenceAndSurviveRoundTrip) {
  String All;
  for (uint32_t C = 0; C <= 0xFFFF; ++C) All += char16_t(C);
  const std::string Enc = WideStringToUTF8(All);
  EXPECT_EQ(Enc, ReferenceEncode(All));
  EXPECT_EQ(UTF8ToWideString(Enc), All);
}

TEST(UTF8Encode, RangesAreClipped) {
  const String S = u"a\xE9\x20AC";  // 1 + 2 + 3 bytes
  EXPECT_EQ(UTF8SizeEx(S, 2, 1), 2);
  EXPECT_EQ(UTF8SizeEx(S, 0, 2), 3);   // Start below 1 taken as 1, Count not reduced
  EXPECT_EQ(UTF8SizeEx(S, 2, 99), 5);  // Count clipped
  EXPECT_EQ(UTF8SizeEx(S, 4, 1), 0);   // Start beyond the end
  EXPECT_EQ(UTF8SizeEx(S, 1, 0), 0);
  EXPECT_EQ(UTF8SizeEx(S, 1, -5), 0);
  EXPECT_EQ(WideStringToUTF8Ex(S, 3, 1), S8({0xE2, 0x82, 0xAC}));
  EXPECT_EQ(WideStringToUTF8Ex(S, 5, 1), "");
  EXPECT_EQ(StringToUTF8(S, -3, 2), B({0x61, 0xC3, 0xA9}));
  EXPECT_TRUE(StringToUTF8(S, 2, 0).empty());

  const char16_t Arr[] = {0x61, 0xE9, 0x20AC};
  EXPECT_EQ(CharsUTF8Size(Arr, 0, 3), 6);
  EXPECT_EQ(CharsUTF8Size(Arr, 1, 1), 2);
  EXPECT_EQ(CharsUTF8Size(Arr, -1, 2), 3);
  EXPECT_EQ(CharsUTF8Size(Arr, 3, 1), 0);
  EXPECT_EQ(CharsUTF8Size(Arr, 2, INT_MAX), 3);
}

TEST(UTF8Encode, EncodeSurrogates) {
  char16_t H = 0, L = 0;
  EXPECT_TRUE(EncodeSurrogates(0x1F600, H, L));
  EXPECT_EQ(H, 0xD83D);
  EXPECT_EQ(L, 0xDE00);
  EXPECT_TRUE(EncodeSurrogates(0x10000, H, L));
  EXPECT_EQ(H, 0xD800);
  EXPECT_EQ(L, 0xDC00);
  EXPECT_TRUE(EncodeSurrogates(0x10FFFF, H, L));
  EXPECT_EQ(H, 0xDBFF);
  EXPECT_EQ(L, 0xDFFF);
  L = 0x1234;
  EXPECT_FALSE(EncodeSurrogates(0xFFFF, H, L));
  EXPECT_EQ(H, 0xFFFF);
  EXPECT_EQ(L, 0x1234);  // untouched
}

// --- Buffer encoding -----------------------------------------------------

TEST(UTF8EncodeBuffer, NeverWritesAPartialSequence) {
  const String S = u"a\xE9";
  struct {
    int Room;
    int Consumed;
    TByteArray Written;
  } Cases[] = {
      {0, 0, {}},
      {1, 1, B({0x61})},
      {2, 1, B({0x61})},  // é needs 2 bytes, only 1 left
      {3, 2, B({0x61, 0xC3, 0xA9})},
      {8, 2, B({0x61, 0xC3, 0xA9})},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Room);
    TByteArray Buf(8, 0xEE);
    int Pos = 0;
    EXPECT_EQ(WideStringToUTF8B(S, 1, 2, Buf, Pos, C.Room), C.Consumed);
    EXPECT_EQ(Pos, int(C.Written.size()));
    EXPECT_EQ(TByteArray(Buf.begin(), Buf.begin() + Pos), C.Written);
    EXPECT_EQ(Buf[std::size_t(Pos)], 0xEE);  // nothing beyond what was reported
  }
}

TEST(UTF8EncodeBuffer, LimitIsSmallerOfBufferAndEnd) {
  const String S = u"\x20AC\x20AC";
  TByteArray Buf(5, 0);
  int Pos = 0;
  EXPECT_EQ(WideStringToUTF8B(S, 1, 2, Buf, Pos, 100), 1);  // the buffer holds only one 3-byte unit
  EXPECT_EQ(Pos, 3);
  EXPECT_EQ(Buf[3], 0);
}

TEST(UTF8EncodeBuffer, ContinuesAcrossBuffersWithoutLoss) {
  String S;
  for (int I = 0; I < 50; ++I) S += String{char16_t(0x41 + I % 26), 0xE9, 0xD83D, 0xDE00};
  std::string Out;
  int Start = 1;
  while (Start <= int(S.size())) {
    TByteArray Buf(7);
    int Pos = 0;
    const int N = WideStringToUTF8B(S, Start, INT_MAX, Buf, Pos, 7);
    ASSERT_GT(N, 0);
    Out.append(Buf.begin(), Buf.begin() + Pos);
    Start += N;
  }
  EXPECT_EQ(Out, WideStringToUTF8(S));
}

TEST(UTF8EncodeBuffer, InvalidArgumentsWriteNothing) {
  const String S = u"abc";
  TByteArray Buf(8, 0);
  int Pos = 0;
  EXPECT_EQ(WideStringToUTF8B(S, 0, 3, Buf, Pos, 8), 0);  // Start below 1 is not clipped here
  EXPECT_EQ(Pos, 0);
  Pos = -1;
  EXPECT_EQ(WideStringToUTF8B(S, 1, 3, Buf, Pos, 8), 0);
  EXPECT_EQ(Pos, -1);
  Pos = 0;
  EXPECT_EQ(WideStringToUTF8B(S, 4, 3, Buf, Pos, 8), 0);
  EXPECT_EQ(WideStringToUTF8B(S, 1, 0, Buf, Pos, 8), 0);
  Pos = 8;
  EXPECT_EQ(WideStringToUTF8B(S, 1, 3, Buf, Pos, 8), 0);  // buffer already full
  EXPECT_EQ(Pos, 8);
  Pos = 2;
  EXPECT_EQ(WideStringToUTF8B(S, 2, 5, Buf, Pos, 8), 2);  // writes from Pos, Count clipped
  EXPECT_EQ(Pos, 4);
  EXPECT_EQ(Buf, B({0, 0, 'b', 'c', 0, 0, 0, 0}));
}

TEST(UTF8EncodeBuffer, UnitArrays) {
  const char16_t Arr[] = {0x61, 0x20AC, 0x62};
  TByteArray Buf(8, 0);
  int Pos = 0;
  EXPECT_EQ(CharsToUTF8B(Arr, 1, 2, Buf, Pos, 8), 2);
  EXPECT_EQ(Pos, 4);
  EXPECT_EQ(TByteArray(Buf.begin(), Buf.begin() + 4), B({0xE2, 0x82, 0xAC, 0x62}));
  Pos = 0;
  EXPECT_EQ(CharsToUTF8B(Arr, -1, 2, Buf, Pos, 8), 0);
  EXPECT_EQ(CharsToUTF8B(Arr, 0, 3, Buf, Pos, 3), 1);  // 61, then the euro sign does not fit
  EXPECT_EQ(Pos, 1);
}

// --- Scanning ------------------------------------------------------------

struct TScanCase {
  const char* Name;
  TByteArray Bytes;
  TUTF8ScanResult Result;
  int PosAfter;
  int Units;
};

class UTF8ScanTest : public testing::TestWithParam<TScanCase> {};

TEST_P(UTF8ScanTest, ResultPositionAndCount) {
  const TScanCase& C = GetParam();
  int Pos = 0, Units = -1;
  EXPECT_EQ(UTF8Scan(C.Bytes, Pos, Units, int(C.Bytes.size())), C.Result);
  EXPECT_EQ(Pos, C.PosAfter);
  EXPECT_EQ(Units, C.Units);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, UTF8ScanTest,
    testing::Values(
        TScanCase{"Empty", {}, usr_Empty, 0, 0},
        TScanCase{"Ascii", B({0x41, 0x00, 0x7F}), usr_Ascii, 3, 3},
        TScanCase{"Mixed", B({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}), usr_UTF8, 6, 3},
        TScanCase{"FourByteCountsTwo", B({0xF0, 0x9F, 0x98, 0x80}), usr_UTF8, 4, 2},
        TScanCase{"StoredPair", B({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), usr_UTF8, 6, 2},
        TScanCase{"StrayContinuation", B({0x41, 0x80, 0x42}), usr_InvalidChar, 1, 1},
        TScanCase{"LeadF8", B({0xF8, 0x80, 0x80, 0x80, 0x80}), usr_InvalidChar, 0, 0},
        TScanCase{"LeadFF", B({0x61, 0x62, 0xFF}), usr_InvalidChar, 2, 2},
        TScanCase{"BadContinuation", B({0xC3, 0x41}), usr_InvalidChar, 0, 0},
        TScanCase{"BadThirdByte", B({0x61, 0xE2, 0x82, 0x41}), usr_InvalidChar, 1, 1},
        TScanCase{"TruncatedThree", B({0xE2, 0x82}), usr_NotEnoughtData, 0, 0},
        TScanCase{"TruncatedFourAfterText", B({0xC3, 0xA9, 0xF0, 0x9F, 0x98}), usr_NotEnoughtData, 2, 1},
        // Not rejected: overlong, encoded surrogates, beyond 10FFFF; the
        // first and the last count the one U+FFFD they decode to.
        TScanCase{"OverlongSlash", B({0xC0, 0xAF}), usr_UTF8, 2, 1},
        TScanCase{"OverlongFour", B({0xF0, 0x80, 0x81, 0x81}), usr_UTF8, 4, 1},
        TScanCase{"AboveUnicode", B({0xF7, 0xBF, 0xBF, 0xBF}), usr_UTF8, 4, 1}),
    [](const testing::TestParamInfo<TScanCase>& I) { return std::string(I.param.Name); });

TEST(UTF8ScanRange, HonoursStartAndEnd) {
  const TByteArray Bytes = B({0x80, 0x41, 0xC3, 0xA9, 0xFF});
  int Pos = 1, Units = 0;
  EXPECT_EQ(UTF8Scan(Bytes, Pos, Units, 4), usr_UTF8);  // the bad bytes lie outside
  EXPECT_EQ(Pos, 4);
  EXPECT_EQ(Units, 2);
  Pos = 1;
  EXPECT_EQ(UTF8Scan(Bytes, Pos, Units, 3), usr_NotEnoughtData);  // end cuts C3 A9
  EXPECT_EQ(Pos, 2);
  Pos = 1;
  EXPECT_EQ(UTF8Scan(Bytes, Pos, Units, 2), usr_Ascii);
  Pos = -4;
  EXPECT_EQ(UTF8Scan(Bytes, Pos, Units, 5), usr_InvalidChar);  // negative start counts as 0
  EXPECT_EQ(Pos, 0);
  Pos = 2;
  EXPECT_EQ(UTF8Scan(Bytes, Pos, Units, 99), usr_InvalidChar);  // end clipped to the array
  EXPECT_EQ(Pos, 4);
  Pos = 3;
  EXPECT_EQ(UTF8Scan(Bytes, Pos, Units, 3), usr_Empty);
  EXPECT_EQ(Units, 0);
}

// --- Decoding ------------------------------------------------------------

TEST(UTF8Decode, AcceptsFourByteSequences) {
  EXPECT_EQ(UTF8ToWideString(S8({0xF0, 0x9F, 0x98, 0x80})), (String{0xD83D, 0xDE00}));
  EXPECT_EQ(UTF8ToWideString(S8({0xF4, 0x8F, 0xBF, 0xBF, 0x61})), (String{0xDBFF, 0xDFFF, 0x61}));
}

// An overlong form must never spell the character it hides: "C0 AE C0 AE 2F"
// would otherwise read as "../" after every check on the bytes had passed.
TEST(UTF8Decode, OverlongAndOutOfRangeGiveReplacement) {
  struct {
    const char* Name;
    std::string In;
    String Out;
  } Cases[] = {
      {"OverlongDotDotSlash", S8({0xC0, 0xAE, 0xC0, 0xAE, 0x2F, 0x78}), String{0xFFFD, 0xFFFD, 0x2F, 0x78}},
      {"OverlongSlash", S8({0x2E, 0x2E, 0xC0, 0xAF, 0x78}), String{0x2E, 0x2E, 0xFFFD, 0x78}},
      {"OverlongC1", S8({0xC1, 0xBF}), String{0xFFFD}},
      {"OverlongThree", S8({0xE0, 0x80, 0xAF}), String{0xFFFD}},
      {"OverlongFour", S8({0xF0, 0x80, 0x81, 0x81}), String{0xFFFD}},
      {"Above10FFFF", S8({0xF4, 0x90, 0x80, 0x80, 0x62}), String{0xFFFD, 0x62}},
      {"LeadF7", S8({0xF7, 0xBF, 0xBF, 0xBF}), String{0xFFFD}},
      {"ShortestTwo", S8({0xC2, 0x80}), String{0x80}},
      {"ShortestThree", S8({0xE0, 0xA0, 0x80}), String{0x800}},
      {"StoredSurrogate", S8({0xED, 0xB0, 0x80}), String{0xDC00}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(UTF8ToWideString(C.In), C.Out);
    EXPECT_EQ(UTF8ToWideStringB(ToBytes(C.In), 0, INT_MAX), C.Out);
    EXPECT_EQ(SysToWide(C.In), C.Out);
    EXPECT_EQ(DecodeString(ToBytes(C.In)), C.Out);
    int Pos = 1;
    EXPECT_EQ(UCharOrd(C.In, Pos), uint32_t(C.Out[0]));  // the first sequence
  }
}

TEST(UTF8Decode, MalformedGivesEmpty) {
  const std::string Bad[] = {S8({0xE2, 0x82}), S8({0x41, 0x80, 0x42}), S8({0xC3, 0x41}), S8({0x61, 0xFE})};
  for (const std::string& S : Bad) {
    SCOPED_TRACE(testing::PrintToString(ToBytes(S)));
    EXPECT_EQ(UTF8ToWideString(S), u"");
    EXPECT_EQ(UTF8ToWideStringB(ToBytes(S), 0, INT_MAX), u"");
    String Out = u"stale";
    EXPECT_FALSE(UTF8ToWideStringBErr(ToBytes(S), 0, INT_MAX, Out));
    EXPECT_EQ(Out, u"");
  }
}

TEST(UTF8Decode, RangesSelectTheBytes) {
  const std::string S = S8({0x80, 0x61, 0xC3, 0xA9, 0xFF});
  EXPECT_EQ(UTF8ToWideStringEx(S, 2, 3), u"a\xE9");
  EXPECT_EQ(UTF8ToWideStringEx(S, 2, 2), u"");  // cuts C3 A9
  EXPECT_EQ(UTF8ToWideStringEx(S, 0, 1), u"");  // Start 0 -> 1: the stray 80
  EXPECT_EQ(UTF8ToWideStringEx(S, 6, 1), u"");
  EXPECT_EQ(UTF8ToWideStringB(ToBytes(S), 1, 3), u"a\xE9");
  EXPECT_EQ(UTF8ToWideStringB(ToBytes(S), 1, 1), u"a");
  String Out;
  EXPECT_TRUE(UTF8ToWideStringBErr(ToBytes(S), 1, 3, Out));
  EXPECT_EQ(Out, u"a\xE9");
  EXPECT_TRUE(UTF8ToWideStringBErr(ToBytes(S), 9, 3, Out));
  EXPECT_EQ(Out, u"");
  EXPECT_TRUE(UTF8ToWideStringBErr(ToBytes(S), 1, 1, Out));
  EXPECT_EQ(Out, u"a");
}

TEST(UTF8Length, CountsWithoutValidating) {
  struct {
    std::string S;
    int Units;
  } Cases[] = {
      {"", 0},
      {S8({0x41, 0x80, 0x42}), 3},
      {S8({0xF0, 0x9F, 0x98, 0x80}), 2},
      {S8({0xE2, 0x82}), 1},        // cut sequence still counts
      {S8({0xF0, 0x9F}), 2},        // cut 4-byte lead counts two
      {S8({0xF8, 0xFF, 0x61}), 3},  // bytes that begin nothing count one each
      {S8({0xC3, 0xA9, 0xC3}), 2},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(ToBytes(C.S)));
    EXPECT_EQ(UTF8Length(C.S), C.Units);
    EXPECT_EQ(UTF8LengthB(ToBytes(C.S), 0, INT_MAX), C.Units);
    EXPECT_EQ(UTF8LengthEx(C.S, 1, INT_MAX), C.Units);
  }
}

// A whole 4-byte sequence counts what the decoders make of it: a pair for a
// character beyond the BMP, one U+FFFD for an overlong form or a value beyond
// 10FFFF hex.
TEST(UTF8Length, AgreesWithTheDecodersOnFourByteSequences) {
  const std::string Cases[] = {
      S8({0xF0, 0x9F, 0x98, 0x80}),        // U+1F600
      S8({0xF4, 0x8F, 0xBF, 0xBF}),        // U+10FFFF
      S8({0xF4, 0x90, 0x80, 0x80}),        // beyond Unicode
      S8({0xF7, 0xBF, 0xBF, 0xBF}),        // beyond Unicode
      S8({0xF0, 0x80, 0x80, 0x80}),        // overlong
      S8({0xF0, 0x8F, 0xBF, 0xBF, 0x61}),  // overlong, then a letter
  };
  for (const std::string& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(ToBytes(C)));
    const String Decoded = UTF8ToWideString(C);
    ASSERT_FALSE(Decoded.empty());
    EXPECT_EQ(UTF8Length(C), int(Decoded.size()));
    int Pos = 0, Units = 0;
    static_cast<void>(UTF8Scan(ToBytes(C), Pos, Units, INT_MAX));
    EXPECT_EQ(Units, int(Decoded.size()));
  }
}

TEST(UTF8Length, RangesCountWithoutValidating) {
  const std::string S = S8({0x61, 0xE2, 0x82, 0xAC, 0x62});
  EXPECT_EQ(UTF8LengthEx(S, 2, 3), 1);
  EXPECT_EQ(UTF8LengthEx(S, 3, 1), 1);  // a stray continuation byte
  EXPECT_EQ(UTF8LengthB(ToBytes(S), 3, 10), 2);  // stray AC, then b
  EXPECT_EQ(UTF8LengthB(ToBytes(S), 5, 10), 0);
}

TEST(UTF8Char, LenAndOrd) {
  const std::pair<int, int> Lens[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2},
                                      {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 0}, {0xFF, 0}};
  for (auto [Byte, Len] : Lens) EXPECT_EQ(UCharLen(uint8_t(Byte)), Len) << Byte;

  struct {
    std::string S;
    int Pos;
    uint32_t Code;
    int PosAfter;
  } Cases[] = {
      {"ab", 2, 'b', 3},
      {S8({0x61, 0xC3, 0xA9}), 2, 0xE9, 4},
      {S8({0xF0, 0x9F, 0x98, 0x80}), 1, 0x1F600, 5},
      {S8({0xC3, 0x41}), 1, 0xFFFD, 2},           // broken: stops at the bad follower
      {S8({0xE2, 0x41, 0x82}), 1, 0xFFFD, 2},
      {S8({0x80, 0x41}), 1, 0xFFFD, 2},           // a stray byte
      {S8({0xFA, 0x80}), 1, 0xFFFD, 2},
      {S8({0x61, 0xE2, 0x82}), 2, 0xFFFD, 4},     // cut by the end: stops there
      {S8({0xC0, 0xAF, 0x41}), 1, 0xFFFD, 3},     // overlong "/": the whole sequence
      {"ab", 3, 0, 3},                            // outside: 0, position kept
      {"ab", 0, 0, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(ToBytes(C.S)) + " at " + std::to_string(C.Pos));
    int Pos = C.Pos;
    EXPECT_EQ(UCharOrd(C.S, Pos), C.Code);
    EXPECT_EQ(Pos, C.PosAfter);
  }
}

TEST(UTF8Constants, ByteOrderMarks) {
  EXPECT_EQ(UTF8Prefix, S8({0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(TByteArray(std::begin(UTF8_PREF), std::end(UTF8_PREF)), B({0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(TByteArray(std::begin(UTF16_PREF), std::end(UTF16_PREF)), B({0xFF, 0xFE}));
}

// --- System encoding -------------------------------------------------------

TEST(UTF8System, ReencodesInTheStoredForm) {
  EXPECT_EQ(UTF8ToSys(S8({0xF0, 0x9F, 0x98, 0x80})), S8({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
  EXPECT_EQ(UTF8ToSys(S8({0x61, 0xE2, 0x82})), "");  // malformed
  EXPECT_EQ(UTF8ToSysEx(S8({0x61, 0xC3, 0xA9, 0x62}), 2, 2), S8({0xC3, 0xA9}));
  EXPECT_EQ(SysToUTF8(S8({0x61, 0xC3, 0xA9, 0x80, 0x62})), S8({0x61, 0xC3, 0xA9, 0xEF, 0xBF, 0xBD, 0x62}));
  EXPECT_EQ(SysToUTF8(S8({0xF0, 0x9F, 0x98, 0x80})), S8({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
  EXPECT_EQ(SysToUTF8Ex("abcd", 2, 2), "bc");
  EXPECT_EQ(SysToUTF8Ex("abcd", 5, 2), "");
}

// --- Case mapping ----------------------------------------------------------

TEST(UTF8Case, AsciiPrefixThenFullMapping) {
  struct {
    const char* Name;
    std::string In;
    std::string Upper;
    std::string Lower;
  } Cases[] = {
      {"Ascii", "Hello, World 09[`{", "HELLO, WORLD 09[`{", "hello, world 09[`{"},
      {"SharpS", "stra\xC3\x9F" "e", "STRASSE", "stra\xC3\x9F" "e"},
      {"Accents", "\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
      {"Cyrillic", "\xD0\x96\xD0\xB6", "\xD0\x96\xD0\x96", "\xD0\xB6\xD0\xB6"},
      // A stored pair (Deseret long I, 10400/10428) maps as one character.
      {"Supplementary", "\xED\xA0\x81\xED\xB0\x80", "\xED\xA0\x81\xED\xB0\x80", "\xED\xA0\x81\xED\xB0\xA8"},
      {"FourByteInput", "\xF0\x90\x90\xA8", "\xED\xA0\x81\xED\xB0\x80", "\xED\xA0\x81\xED\xB0\xA8"},
      // A malformed rest is kept as it is.
      {"MalformedRest", "ab\x80" "cd", "AB\x80" "cd", "ab\x80" "cd"},
      {"Empty", "", "", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(UTF8UpperCase(C.In), C.Upper);
    EXPECT_EQ(UTF8LowerCase(C.In), C.Lower);
  }
}

TEST(UTF8Case, RangeFormsReturnOnlyTheRange) {
  EXPECT_EQ(UTF8UpperCaseEx("abcdef", 2, 3), "BCD");
  EXPECT_EQ(UTF8LowerCaseEx("ABCDEF", 0, 2), "ab");
  EXPECT_EQ(UTF8UpperCaseEx("abc", 4, 1), "");
  EXPECT_EQ(UTF8UpperCaseEx("abc", 1, 0), "");
  EXPECT_EQ(UTF8UpperCaseEx("x\xC3\xA9y", 2, 3), "\xC3\x89Y");
}

// Names from the system come back to the system as the same bytes: valid
// UTF-8 decodes as ever, every byte of a malformed sequence to its escape
// (DC80..DCFF) and back, so two different names never meet in one string.
TEST(SysPathEscapes, EveryNameSurvivesTheRoundTrip) {
  const std::pair<std::string, String> Cases[] = {
      {"lat\xE9.mp4", String{u'l', u'a', u't', 0xDCE9, u'.', u'm', u'p', u'4'}},
      {"lat\xEF\xBF\xBD.mp4", u"lat\xFFFD.mp4"},
      {"caf\xC3\xA9", u"caf\xE9"},
      {"\xF0\x9F\x98\x80", String{0xD83D, 0xDE00}},
      {"\x80\xFF", String{0xDC80, 0xDCFF}},
      {"a\xC3", String{u'a', 0xDCC3}},                                // cut by the end
      {"\xC3\x41", String{0xDCC3, u'A'}},                             // broken by a non-follower
      {"\xC0\xAF", String{0xDCC0, 0xDCAF}},                           // overlong "/"
      {"\xE0\x80\xAF", String{0xDCE0, 0xDC80, 0xDCAF}},               // overlong, three bytes
      {"\xF4\x90\x80\x80", String{0xDCF4, 0xDC90, 0xDC80, 0xDC80}},  // beyond 10FFFF
      {"\xED\xB3\xA9", String{0xDCED, 0xDCB3, 0xDCA9}},               // the encoded escape itself
      {"\xED\xA0\x80x", String{0xDCED, 0xDCA0, 0xDC80, u'x'}},        // a lone high surrogate
  };
  for (const auto& [Bytes, Text] : Cases) {
    SCOPED_TRACE(Bytes);
    EXPECT_EQ(SysPathToString(Bytes), Text);
    EXPECT_EQ(StringToSysPath(Text), Bytes);
  }
  EXPECT_NE(SysPathToString("lat\xE9.mp4"), SysPathToString("lat\xEF\xBF\xBD.mp4"));
  // The system's own 3+3-byte form of a pair still reads as the pair.
  EXPECT_EQ(SysPathToString("\xED\xA0\xBD\xED\xB8\x80"), (String{0xD83D, 0xDE00}));
  // Lone surrogates outside the escapes cannot be written: U+FFFD.
  EXPECT_EQ(StringToSysPath(String{0xD800, u'a', 0xDC7F, 0xDD00}), "\xEF\xBF\xBD" "a\xEF\xBF\xBD\xEF\xBF\xBD");
  // The stored form keeps an escape, so a name goes through INI text intact.
  const String Name = SysPathToString("lat\xE9.mp4");
  EXPECT_EQ(StringToSysPath(UTF8ToWideString(WideStringToUTF8(Name))), "lat\xE9.mp4");
}

}  // namespace
