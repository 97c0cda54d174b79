#include "base/SysString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/UTF8.h"
#include "ByteLiterals.h"

namespace {

// --- Comparison ------------------------------------------------------------

struct TCompareCase {
  const char* Name;
  String A;
  String B;
  int Exact;       // IgnoreCase false
  int IgnoreCase;  // IgnoreCase true
};

class SysCompare : public testing::TestWithParam<TCompareCase> {};

TEST_P(SysCompare, OrderAndSymmetry) {
  const TCompareCase& C = GetParam();
  EXPECT_EQ(CompareString(C.A, C.B, false), C.Exact);
  EXPECT_EQ(CompareString(C.B, C.A, false), -C.Exact);
  EXPECT_EQ(CompareString(C.A, C.B, true), C.IgnoreCase);
  EXPECT_EQ(CompareString(C.B, C.A, true), -C.IgnoreCase);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, SysCompare,
    testing::Values(
        TCompareCase{"Equal", u"abc", u"abc", 0, 0},
        TCompareCase{"BothEmpty", u"", u"", 0, 0},
        TCompareCase{"EmptyFirst", u"", u"a", -1, -1},
        TCompareCase{"Prefix", u"ab", u"abc", -1, -1},
        TCompareCase{"Less", u"abc", u"abd", -1, -1},
        TCompareCase{"CaseOnly", u"A", u"a", -1, 0},
        TCompareCase{"CaseThenText", u"ABC", u"abd", -1, -1},
        // Canonical equivalence: precomposed against decomposed.
        TCompareCase{"Precomposed", u"\xE9", u"e\x301", 0, 0},
        TCompareCase{"PrecomposedUpper", u"\xC9t\xE9", u"e\x301T\xC9", -1, 0},
        TCompareCase{"MarkOrder", u"a\x323\x301", u"a\x301\x323", 0, 0},
        // Compatibility forms are not unified; only full case folding turns the ligature into fi.
        TCompareCase{"Ligature", u"\xFB01", u"fi", 1, 0},
        // Full case folding: sharp s equals ss without case.
        TCompareCase{"SharpS", u"stra\xDF" "e", u"STRASSE", 1, 0},
        TCompareCase{"EmbeddedNul", String{0x61, 0, 0x62}, String{0x61, 0, 0x63}, -1, -1}),
    [](const testing::TestParamInfo<TCompareCase>& I) { return std::string(I.param.Name); });

TEST(SysCompareRanges, LengthsAndStartsAreClipped) {
  EXPECT_EQ(CompareString(u"abcX", 3, u"abcY", 3, false), 0);
  EXPECT_EQ(CompareString(u"abcX", 4, u"abcY", 4, false), -1);
  EXPECT_EQ(CompareString(u"abc", 99, u"abc", 3, false), 0);
  EXPECT_EQ(CompareString(u"abc", 0, u"", 5, false), 0);
  EXPECT_EQ(CompareString(u"abc", -1, u"x", 0, false), 0);
  EXPECT_EQ(CompareString(u"xxHELLO", 3, 5, u"hello!", 1, 5, true), 0);
  EXPECT_EQ(CompareString(u"xxHELLO", 3, 5, u"hello!", 1, 5, false), -1);
  EXPECT_EQ(CompareString(u"abc", 0, 2, u"ab", 1, 99, false), 0);  // Start 0 taken as 1
  EXPECT_EQ(CompareString(u"abc", 9, 2, u"", 1, 1, false), 0);      // nothing left on either side
}

TEST(SysCompareRanges, EightBitFormsDecodeFirst) {
  const std::string Pre = S8({0xC3, 0xA9});        // é
  const std::string Dec = S8({0x65, 0xCC, 0x81});  // e + combining acute
  EXPECT_EQ(CompareStringA(Pre, Dec, false), 0);
  EXPECT_EQ(CompareStringA("Abc", "abc", false), -1);
  EXPECT_EQ(CompareStringA("Abc", "abc", true), 0);
  EXPECT_EQ(CompareStringA("abX", 2, "abY", 2, false), 0);
  EXPECT_EQ(CompareStringA("--" + Pre, 3, 2, Dec, 1, 3, false), 0);
  // Stored pairs and 4-byte sequences hold the same character.
  EXPECT_EQ(CompareStringA(S8({0xF0, 0x9F, 0x98, 0x80}), S8({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), false), 0);
}

// --- Case mapping ----------------------------------------------------------

TEST(SysCase, FullMappingUnderNeutralLocale) {
  struct {
    const char* Name;
    String In;
    String Upper;
    String Lower;
  } Cases[] = {
      {"Ascii", u"Hello 123", u"HELLO 123", u"hello 123"},
      {"SharpSGrows", u"\xDF", u"SS", u"\xDF"},
      {"Ligature", u"\xFB01x", u"FIX", u"\xFB01x"},
      // Neutral locale: no Turkish dotless i; capital I with dot lowers to i + dot above.
      {"DottedI", u"I\x130", u"I\x130", u"i" u"i\x307"},
      {"FinalSigma", u"\x39F\x394\x3A5\x3A3", u"\x39F\x394\x3A5\x3A3", u"\x3BF\x3B4\x3C5\x3C2"},
      {"Supplementary", String{0xD801, 0xDC28}, String{0xD801, 0xDC00}, String{0xD801, 0xDC28}},
      {"LoneSurrogateKept", String{0x61, 0xDC00, 0x62}, String{0x41, 0xDC00, 0x42}, String{0x61, 0xDC00, 0x62}},
      {"Empty", u"", u"", u""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(WideUpperCase(C.In), C.Upper);
    EXPECT_EQ(WideLowerCase(C.In), C.Lower);
  }
}

TEST(SysCase, RangeFormsReturnOnlyTheRange) {
  EXPECT_EQ(WideUpperCase(u"abcdef", 2, 3), u"BCD");
  EXPECT_EQ(WideUpperCase(u"abcdef", 2), u"AB");
  EXPECT_EQ(WideLowerCase(u"ABCDEF", 5, 99), u"ef");
  EXPECT_EQ(WideLowerCase(u"ABCDEF", -3, 1), u"a");
  EXPECT_EQ(WideUpperCase(u"abc", 4, 1), u"");
  EXPECT_EQ(WideUpperCase(u"abc", 0), u"");
  EXPECT_EQ(WideUpperCase(u"a\xDF", 2, 1), u"SS");
}

// --- The system 8-bit encoding ---------------------------------------------

TEST(SysEncoding, EncodeStringIgnoresCodePage) {
  const String S{0x41, 0xE9, 0xD83D, 0xDE00};
  const TByteArray Stored = B({0x41, 0xC3, 0xA9, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80});
  EXPECT_EQ(EncodeString(S, 1, INT_MAX, 65001), Stored);
  EXPECT_EQ(EncodeString(S, 1, INT_MAX, 28591), Stored);  // Latin-1 asked for, UTF-8 given
  EXPECT_EQ(EncodeString(S, 2, 1, 0), B({0xC3, 0xA9}));
  EXPECT_EQ(EncodeString(S, 0, 1, 0), B({0x41}));
  EXPECT_TRUE(EncodeString(S, 5, 1, 0).empty());
}

// Nothing malformed gets through and nothing after it is lost.
TEST(SysEncoding, DecodeStringReplacesWhatIsMalformed) {
  struct {
    const char* Name;
    TByteArray In;
    String Out;
  } Cases[] = {
      {"Empty", {}, u""},
      {"StrayContinuation", B({0x41, 0x80, 0x42}), u"A\xFFFD" u"B"},
      {"CutAtEnd", B({0x41, 0xC3}), u"A\xFFFD"},
      {"CutThree", B({0x41, 0xE2, 0x82}), u"A\xFFFD"},
      {"LeadF8", B({0x61, 0xF8, 0x62}), u"a\xFFFD" u"b"},
      {"BrokenByFollower", B({0xC3, 0x41}), u"\xFFFD" u"A"},
      {"OverlongSlash", B({0xC0, 0xAF}), u"\xFFFD"},
      {"StoredPair", B({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), String{0xD83D, 0xDE00}},
      {"FourByte", B({0xF0, 0x9F, 0x98, 0x80, 0x7A}), String{0xD83D, 0xDE00, 0x7A}},
      {"AboveUnicode", B({0xF7, 0xBF, 0xBF, 0xBF}), String{0xFFFD}},
      {"Nul", B({0x61, 0x00, 0x62}), String{0x61, 0x00, 0x62}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(DecodeString(C.In, 0, INT_MAX, 0), C.Out);
  }
  const TByteArray R = B({0xC3, 0xA9, 0x61, 0x62, 0xE2, 0x82, 0xAC});
  EXPECT_EQ(DecodeString(R, 2, 2, 0), u"ab");
  EXPECT_EQ(DecodeString(R, -5, 3, 0), u"\xE9" u"a");
  EXPECT_EQ(DecodeString(R, 4, 2, 0), u"\xFFFD");  // the range cuts E2 82 AC
  EXPECT_EQ(DecodeString(R, 4, 99, 0), u"\x20AC");
  EXPECT_EQ(DecodeString(R, 7, 1, 0), u"");  // nothing left
}

TEST(SysEncoding, WideAndSysRoundTrip) {
  const String S{0x61, 0xDC00, 0xD83D, 0xDE00, 0x20AC};  // a lone surrogate survives too
  EXPECT_EQ(SysToWide(WideToSys(S)), S);
  EXPECT_EQ(OEM2String(String2OEM(S)), S);
  EXPECT_EQ(WideToSys(S), WideStringToUTF8(S));
  EXPECT_EQ(WideToSysEx(S, 3, 2), S8({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
  EXPECT_EQ(SysToWideEx("abcdef", 2, 3), u"bcd");
  EXPECT_EQ(SysToWideEx("abcdef", 7, 3), u"");
  EXPECT_EQ(SysToWide(S8({0x61, 0x80})), u"a\xFFFD");
  EXPECT_TRUE(IsStringUnicode(u""));
  EXPECT_TRUE(IsStringUnicode(u"\xFFFF", 5, -1));
}

// --- Standard UTF-8 and file-system representations ------------------------

TEST(SysStandardUTF8, WritesFourByteSequences) {
  EXPECT_EQ(MacWideToUTF8(String{0x61, 0xD83D, 0xDE00}), S8({0x61, 0xF0, 0x9F, 0x98, 0x80}));
  EXPECT_EQ(MacWideToUTF8(String{0x61, 0xD83D, 0xDE00, 0x62}, 2, 2), S8({0xF0, 0x9F, 0x98, 0x80}));
  EXPECT_EQ(MacWideToUTF8(String{0x61, 0xD800, 0x62}), "a");  // stops at an unpaired surrogate
  EXPECT_EQ(MacWideToUTF8(u""), "");
}

TEST(SysStandardUTF8, ReadsOnlyStrictUTF8) {
  EXPECT_EQ(MacUTF8ToWide(S8({0x61, 0xF0, 0x9F, 0x98, 0x80})), (String{0x61, 0xD83D, 0xDE00}));
  EXPECT_EQ(MacUTF8ToWide("xabcx", 2, 3), u"abc");
  EXPECT_EQ(MacUTF8ToWide("abc", 4, 3), u"");
  EXPECT_EQ(MacUTF8ToWide(S8({0x61, 0x80})), u"");
  EXPECT_EQ(MacUTF8ToWide(S8({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})), u"");  // encoded surrogates
  EXPECT_EQ(MacUTF8ToWide(S8({0xC0, 0xAF})), u"");                          // overlong
  EXPECT_EQ(MacUTF8ToWide(S8({0xE2, 0x82, 0xAC}), 1, 2), u"");              // cut by the range
}

TEST(SysPosix, RepresentationsRoundTrip) {
  EXPECT_EQ(StringToPosix(u""), std::string(1, '\0'));
  const String Path{u'/', u't', u'm', u'p', u'/', 0xE9, 0xD83D, 0xDE00};
  const std::string Rep = StringToPosix(Path);
  EXPECT_EQ(Rep, std::string("/tmp/") + S8({0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0x00}));
  EXPECT_EQ(PosixToString(Rep), Path);
  // Decomposed names stay decomposed so the same bytes reach the file system again.
  const std::string Decomposed = S8({0x65, 0xCC, 0x81});
  EXPECT_EQ(PosixToString(Decomposed), String(u"e\x301"));
  EXPECT_EQ(StringToPosix(PosixToString(Decomposed)), Decomposed + '\0');

  const TByteArray Bytes = B({'x', '/', 'a', 0, 'b', 'y'});
  EXPECT_EQ(PosixToString(Bytes, 1, 99), u"/a");  // ends at the first 0 byte
  EXPECT_EQ(PosixToString(Bytes, 4, 1), u"b");    // not terminated: the range alone
  EXPECT_EQ(PosixToString(Bytes, 9, 1), u"");
  const char Chars[] = {'/', 'u', 's', 'r'};
  EXPECT_EQ(PosixToString(std::span<const char>(Chars), 0, 4), u"/usr");
}

}  // namespace
