/*
 * Checks the byte string type, its number and text conversions, and the builder that assembles
 * such strings. Inputs go in as literals through one small helper and results come back as
 * std::string through another, so a failed check prints readable text. The number readers and the
 * float writer run from parameter tables whose last column is the expected result; the rest are
 * plain tests that trace one behaviour through successive calls. The builder tests depend on the
 * order of their calls, since each insertion or deletion works on the bytes left by the one
 * before. Each test makes its own strings and builders, and the one that changes the process
 * locale puts it back before its checks run.
 */
#include "base/ByteString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/ByteStringBuilder.h"
#include "base/UTF8.h"

namespace {

// The parameter is a string_view, so a char pointer ends at its first zero byte while a
// std::string passes with its full length.
TByteString BS(std::string_view S) { return Data2ByteString(S); }
std::string Text(const TByteString& S) { return std::string(S.View()); }
std::string Text(const TByteStringBuilder& B) { return Text(B.ToByteString()); }

// ---------------------------------------------------------------------------
// Number grammar

struct TIntCase {
  const char* Text;
  int64_t Expected;  // the default (-7) when unreadable
};

// None of the integer tables holds a text that reads as -7, so a result of -7 can only mean the
// text was refused.
constexpr int32_t IntDef = -7;

class ToIntDefTest : public testing::TestWithParam<TIntCase> {};

// Expected is 64 bits wide so that the same case type also serves the 64-bit reader; the 32-bit
// result is widened for the comparison and keeps its sign.
TEST_P(ToIntDefTest, ReadsTheGrammar) {
  const TIntCase& C = GetParam();
  EXPECT_EQ(BS(C.Text).ToIntDef(IntDef), C.Expected) << '"' << C.Text << '"';
}

// Blanks before the number are skipped, and a backspace counts as one while a tab does not; a
// blank after the sign or after the digits makes the text unreadable. The limit depends on the
// sign at the last digit: after 214748364 the digit 7 still fits, and 8 fits only behind a minus.
// Leading zeros do not count towards the length, so a limit on the number of digits would refuse
// "0000000000002147483647" wrongly.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToIntDefTest,
    testing::Values(TIntCase{"0", 0}, TIntCase{"12", 12}, TIntCase{"-12", -12}, TIntCase{" +12", 12},
                    TIntCase{"\b12", 12}, TIntCase{"  -0012", -12}, TIntCase{"2147483647", 2147483647},
                    TIntCase{"-2147483648", INT32_MIN}, TIntCase{"2147483648", IntDef},
                    TIntCase{"-2147483649", IntDef}, TIntCase{"99999999999", IntDef},
                    TIntCase{"0000000000002147483647", 2147483647}, TIntCase{"2147483639", 2147483639},
                    TIntCase{"2147483640", 2147483640}, TIntCase{"21474836470", IntDef},
                    TIntCase{"12 ", IntDef}, TIntCase{"1 2", IntDef}, TIntCase{"\t12", IntDef},
                    TIntCase{"- 12", IntDef}, TIntCase{"+", IntDef}, TIntCase{"-", IntDef},
                    TIntCase{"   ", IntDef}, TIntCase{"", IntDef}, TIntCase{"1e3", IntDef},
                    TIntCase{"0x10", IntDef}, TIntCase{"--1", IntDef}, TIntCase{"1.0", IntDef}));

class ToInt64DefTest : public testing::TestWithParam<TIntCase> {};

TEST_P(ToInt64DefTest, ReadsTheGrammar) {
  const TIntCase& C = GetParam();
  EXPECT_EQ(BS(C.Text).ToInt64Def(IntDef), C.Expected) << '"' << C.Text << '"';
}

// For the wrapping case, 2500000000000000000 times ten is 25000000000000000000, which modulo 2^64
// is 6553255926290448384. That is larger than the value before the step, so an overflow check that
// only looks for a result that shrank would accept it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToInt64DefTest,
    testing::Values(TIntCase{"0", 0}, TIntCase{" -12", -12}, TIntCase{"2147483648", 2147483648LL},
                    TIntCase{"-99999999999", -99999999999LL},
                    TIntCase{"9223372036854775807", INT64_MAX},
                    TIntCase{"-9223372036854775807", -INT64_MAX},
                    // The most negative value reads; one beyond either end does not.
                    TIntCase{"-9223372036854775808", INT64_MIN}, TIntCase{"9223372036854775808", IntDef},
                    TIntCase{"-9223372036854775809", IntDef}, TIntCase{"-0009223372036854775808", INT64_MIN},
                    // Would wrap to a positive value larger than the last step.
                    TIntCase{"25000000000000000000", IntDef}, TIntCase{"99999999999999999999", IntDef},
                    TIntCase{"12 ", IntDef}, TIntCase{"", IntDef}, TIntCase{"+", IntDef}));

struct TByteStringFloatCase {
  const char* Text;
  double Expected;
};

// -99.5 has an exact binary form and is no expected reading in the table, so exact comparison
// tells a refused text from a read one.
constexpr double FloatDef = -99.5;

class ToFloatDefTest : public testing::TestWithParam<TByteStringFloatCase> {};

// The sign bit is compared separately because -0.0 == 0.0 holds: without it "-1e-400" could lose
// its minus unnoticed. The values are compared exactly, not within a tolerance, since a result one
// unit off is a failure here.
TEST_P(ToFloatDefTest, ReadsTheGrammar) {
  const TByteStringFloatCase& C = GetParam();
  const double V = BS(C.Text).ToFloatDef(FloatDef);
  EXPECT_EQ(V, C.Expected) << '"' << C.Text << '"';
  EXPECT_EQ(std::signbit(V), std::signbit(C.Expected)) << '"' << C.Text << '"';
}

// Range is judged on the whole value, not on the exponent alone: "0.0001e312" has an exponent
// beyond the Double range, yet its digits bring it back to 1e308. 9007199254740993 is 2^53 + 1,
// halfway between two doubles, and goes to the even one, 9007199254740992. An exponent that does
// not fit in 32 bits makes the text unreadable, whereas 999999 is still read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToFloatDefTest,
    testing::Values(TByteStringFloatCase{"1.5e3", 1500}, TByteStringFloatCase{"-0.25", -0.25}, TByteStringFloatCase{"0.1", 0.1},
                    TByteStringFloatCase{"0.3333333333333333", 0.3333333333333333}, TByteStringFloatCase{"2", 2},
                    TByteStringFloatCase{" +2.5", 2.5}, TByteStringFloatCase{"5.", 5}, TByteStringFloatCase{".5", 0.5},
                    TByteStringFloatCase{"1E-2", 0.01}, TByteStringFloatCase{"1e+2", 100}, TByteStringFloatCase{"1e 2", FloatDef},
                    TByteStringFloatCase{"1e- 2", FloatDef}, TByteStringFloatCase{"1e+-2", FloatDef},
                    TByteStringFloatCase{"12.5e-1", 1.25}, TByteStringFloatCase{"1e308", 1e308},
                    TByteStringFloatCase{"123456789012345678", 123456789012345678.0},
                    // Text without a digit is no number.
                    TByteStringFloatCase{".", FloatDef}, TByteStringFloatCase{"e5", FloatDef}, TByteStringFloatCase{"-.e1", FloatDef},
                    // Correctly rounded where an accumulating reader is one unit off.
                    TByteStringFloatCase{"9007199254740993", 9007199254740992.0},
                    TByteStringFloatCase{"2.2250738585072011e-308", 2.2250738585072011e-308},
                    TByteStringFloatCase{"4.9406564584124654e-324", 4.9406564584124654e-324},
                    // Beyond the Double range: infinity above, zero below.
                    TByteStringFloatCase{"1e400", HUGE_VAL}, TByteStringFloatCase{"-1e400", -HUGE_VAL},
                    TByteStringFloatCase{"0.0001e312", 1e308}, TByteStringFloatCase{"1e-400", 0}, TByteStringFloatCase{"-1e-400", -0.0},
                    TByteStringFloatCase{"1e2147483648", FloatDef},
                    // A zero stays zero however large the exponent.
                    TByteStringFloatCase{"0e999999", 0}, TByteStringFloatCase{"1e-999999", 0},
                    TByteStringFloatCase{"1,5", FloatDef}, TByteStringFloatCase{"1.5.", FloatDef}, TByteStringFloatCase{"1.2.3", FloatDef},
                    TByteStringFloatCase{"1e", FloatDef}, TByteStringFloatCase{"1ex", FloatDef}, TByteStringFloatCase{"1e2 ", FloatDef},
                    TByteStringFloatCase{"12a", FloatDef}, TByteStringFloatCase{"", FloatDef}, TByteStringFloatCase{"-", FloatDef},
                    TByteStringFloatCase{"\t1", FloatDef}, TByteStringFloatCase{"inf", FloatDef}));

// Every Double comes back exactly from its shortest text and from its
// 17-digit text; random short decimal texts read as the C library's correctly
// rounded strtod reads them (the process runs in the "C" numeric locale).
TEST(ByteStringNumbers, FloatsReadCorrectlyRounded) {
  // The fixed seed gives the same bit patterns on each run, so a failure in the first loop can be
  // repeated.
  std::mt19937_64 Rng(20261214);
  char Buf[64];
  for (int I = 0; I < 20000; ++I) {
    double X;
    // Random bits rather than random values spread the doubles over the whole exponent range, tiny
    // and huge ones alike. Patterns that form an infinity or NaN are skipped, as they have no
    // decimal text to read back.
    const uint64_t Bits = Rng();
    std::memcpy(&X, &Bits, sizeof X);
    if (!std::isfinite(X)) continue;
    // to_chars writes no terminating zero, so the text must be cut at R.ptr; the snprintf text
    // below is terminated and can be passed as it is.
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, X);
    ASSERT_EQ(BS(std::string(Buf, R.ptr)).ToFloatDef(FloatDef), X) << std::string(Buf, R.ptr);
    std::snprintf(Buf, sizeof Buf, "%.17g", X);
    ASSERT_EQ(BS(Buf).ToFloatDef(FloatDef), X) << Buf;
  }
  // Exponents from -330 to 310 reach past both ends of the Double range, so underflow to zero and
  // overflow to infinity are compared with strtod too.
  std::uniform_int_distribution<int> Digits(1, 17), Digit(0, 9), Exp(-330, 310);
  for (int I = 0; I < 20000; ++I) {
    std::string T;
    // Point is the index of the digit that the dot precedes. 0 gives a text such as ".5e3", and a
    // Point equal to N gives no dot at all, because the loop ends at N - 1.
    const int N = Digits(Rng), Point = Digits(Rng) % (N + 1);
    for (int K = 0; K < N; ++K) {
      if (K == Point) T += '.';
      T += char('0' + Digit(Rng));
    }
    T += 'e' + std::to_string(Exp(Rng));
    ASSERT_EQ(BS(T).ToFloatDef(FloatDef), std::strtod(T.c_str(), nullptr)) << T;
  }
}

TEST(ByteStringNumbers, LongMantissasRead) {
  // 5000 digits of one third, and a value just past a rounding boundary that
  // only the digit far at the end decides.
  const std::string Third = "0." + std::string(5000, '3');
  EXPECT_EQ(BS(Third).ToFloatDef(FloatDef), 1.0 / 3);
  // The text is 9007199254740993 followed by 5000 zeros and a 1, scaled back by 5001 places, so
  // its value is a hair above the halfway point. It must round up to 9007199254740994; a reader
  // that drops the far digits sees an exact tie and returns 9007199254740992.
  const std::string Boundary = "9007199254740993" + std::string(5000, '0') + "1e-5001";
  EXPECT_EQ(BS(Boundary).ToFloatDef(FloatDef), 9007199254740994.0);
  EXPECT_EQ(BS(std::string(6000, '9')).ToFloatDef(FloatDef), HUGE_VAL);
}

// Each digit shifts the value left by four bits, and what leaves the 32 bits is lost: "123456789"
// has nine digits, so the leading 1 drops out. Prefix, sign and blank are refused, unlike the
// blanks and sign of the decimal readers.
TEST(ByteStringNumbers, HexReadsDigitsOnlyAndWraps) {
  EXPECT_EQ(BS("fF").HexToIntDef(7), 255);
  EXPECT_EQ(BS("7fffffff").HexToIntDef(7), INT32_MAX);
  EXPECT_EQ(BS("FFFFFFFF").HexToIntDef(7), -1);
  EXPECT_EQ(BS("123456789").HexToIntDef(7), 0x23456789);  // wraps in 32 bits
  EXPECT_EQ(BS("0x10").HexToIntDef(7), 7);
  EXPECT_EQ(BS("-1").HexToIntDef(7), 7);
  EXPECT_EQ(BS(" 1").HexToIntDef(7), 7);
  EXPECT_EQ(BS("g").HexToIntDef(7), 7);
  EXPECT_EQ(EmptyStr.HexToIntDef(7), 0);  // empty is 0, not the default
  EXPECT_EQ(BS("AB").HexToIntDef(7, 5, 2), 0);
}

// ToBoolDef decides only on a range of exactly one byte, '1' or '0'; anything else, "true"
// included, gives the default. ToBool is true for a lone '1' and false otherwise, so "11" is
// false.
TEST(ByteStringNumbers, BoolReadsOneByte) {
  EXPECT_TRUE(BS("1").ToBoolDef(false));
  EXPECT_FALSE(BS("0").ToBoolDef(true));
  EXPECT_TRUE(BS("true").ToBoolDef(true));
  EXPECT_FALSE(BS("true").ToBoolDef(false));
  EXPECT_TRUE(BS("x").ToBoolDef(true));
  EXPECT_TRUE(EmptyStr.ToBoolDef(true));
  // Taking the start as 0, as the number readers do, would read the '0' and give false.
  EXPECT_TRUE(BS("01").ToBoolDef(true, -1, 1));  // negative start: default
  // A negative start never reaches bytes before the string, nor makes a
  // range of the string's first byte.
  for (int32_t Start : {-1, -2, INT32_MIN})
    for (int32_t Count : {1, 2, 3, INT32_MAX}) {
      // Start -2 with Count 3 ends at offset 1, so clipping that range to the string would leave
      // its first byte. The '1' must still not be seen here.
      EXPECT_FALSE(BS("1").ToBool(Start, Count)) << Start << " " << Count;
      EXPECT_TRUE(BS("0").ToBoolDef(true, Start, Count)) << Start << " " << Count;
      EXPECT_FALSE(BS("1").ToBoolDef(false, Start, Count)) << Start << " " << Count;
    }
  EXPECT_FALSE(BS("01").ToBoolDef(true, 0, 1));
  EXPECT_TRUE(BS("01").ToBoolDef(false, 1, 1));

  EXPECT_TRUE(BS("1").ToBool());
  EXPECT_FALSE(BS("01").ToBool());
  EXPECT_FALSE(BS("11").ToBool());
  EXPECT_FALSE(BS("x").ToBool());
  EXPECT_TRUE(BS("01").ToBool(1, 1));
  EXPECT_FALSE(BS("1").ToBool(-1, 1));
}

// The offsets are "12" at 0, "-34" at 3 and "5.5" at 7, with a length of 10. A negative start
// moves to 0 without shortening the count: GetSubLen(-3, 5) is 5, not 2. Reading a range needs the
// bounds exact, because a comma caught at the end makes the number unreadable.
TEST(ByteStringNumbers, RangesAreClippedAndReadInPlace) {
  const TByteString S = BS("12,-34,5.5");
  EXPECT_EQ(S.ToIntDef(IntDef, 0, 2), 12);
  EXPECT_EQ(S.ToIntDef(IntDef, 3, 3), -34);
  EXPECT_EQ(S.ToIntDef(IntDef, -5, 2), 12);          // start below 0 taken as 0
  EXPECT_EQ(S.ToFloatDef(FloatDef, 7, 100), 5.5);    // count clipped
  EXPECT_EQ(S.ToIntDef(IntDef, 3, 0), IntDef);       // empty range
  EXPECT_EQ(S.ToIntDef(IntDef, 10, 5), IntDef);      // start at the end
  EXPECT_EQ(S.ToInt(0, 3), 0);                       // "12," unreadable: default 0
  EXPECT_EQ(S.ToInt64Def(IntDef, 3, 3), -34);
  EXPECT_EQ(S.GetSubLen(7, 100), 3);
  EXPECT_EQ(S.GetSubLen(-3, 5), 5);
  EXPECT_EQ(S.GetSubLen(11, 5), 0);
  EXPECT_EQ(S.GetSubLen(2, -1), 0);
}

// Start and Count are both inputs and results: ParseSign clips the range, then narrows it to what
// follows the sign. For "  -5" with count 100 the count becomes 4, and two blanks and the minus
// leave start 3 and count 1. A blank after the sign stays in the range, which fits the integer
// readers refusing "- 12". A tab stops the scan at once.
TEST(ByteStringNumbers, ParseSignMovesPastBlanksAndOneSign) {
  struct {
    const char* Text;
    int32_t Start, Count;
    bool Neg;
    int32_t NewStart, NewCount;
  } const Cases[] = {
      {"  -5", 0, 100, true, 3, 1}, {" +5", -2, 3, false, 2, 1}, {"5", 0, 1, false, 0, 1},
      {"- 5", 0, 3, true, 1, 2},    {"\t-5", 0, 3, false, 0, 3},
  };
  for (const auto& C : Cases) {
    // The case is const and the call changes both values, so it works on copies.
    int32_t Start = C.Start, Count = C.Count;
    EXPECT_EQ(BS(C.Text).ParseSign(Start, Count), C.Neg) << C.Text;
    EXPECT_EQ(Start, C.NewStart) << C.Text;
    EXPECT_EQ(Count, C.NewCount) << C.Text;
  }
}

// ---------------------------------------------------------------------------
// Text forms

struct TFloatTextCase {
  double X;
  int32_t Decimals;
  const char* Expected;
};

class FloatTextTest : public testing::TestWithParam<TFloatTextCase> {};

TEST_P(FloatTextTest, WritesFixedNotationTrimmed) {
  const TFloatTextCase& C = GetParam();
  EXPECT_EQ(Text(FloatToByteString(C.X, C.Decimals)), C.Expected);
}

// Exact halves round away from zero, so 1.25 with one decimal gives "1.3" and 2.5 with none gives
// "3", where rounding half to even would give "1.2" and "2". A negative number of decimals acts as
// 0. A value that rounds to zero is written without a minus, hence "0" for -1e-20.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatTextTest,
    testing::Values(TFloatTextCase{0.0, 16, "0"}, TFloatTextCase{2.0, 16, "2"}, TFloatTextCase{0.5, 16, "0.5"},
                    TFloatTextCase{1.0 / 3, 16, "0.3333333333333333"}, TFloatTextCase{-0.25, 16, "-0.25"},
                    TFloatTextCase{100.0, 16, "100"}, TFloatTextCase{1e20, 16, "100000000000000000000"},
                    TFloatTextCase{2.0 / 3, 6, "0.666667"}, TFloatTextCase{1.25, 1, "1.3"},
                    TFloatTextCase{2.5, 0, "3"}, TFloatTextCase{3.5, 0, "4"}, TFloatTextCase{1.5, -3, "2"},
                    TFloatTextCase{1e-20, 16, "0"}, TFloatTextCase{-1e-20, 16, "0"}, TFloatTextCase{-0.0, 16, "0"},
                    TFloatTextCase{std::numeric_limits<double>::infinity(), 16, "INF"},
                    TFloatTextCase{-std::numeric_limits<double>::infinity(), 16, "-INF"},
                    TFloatTextCase{std::numeric_limits<double>::quiet_NaN(), 16, "NAN"}));

// The comparison allows a few units in the last place because sixteen decimals need not identify a
// double: the shortest exact text of 1.0 / 7 has seventeen.
TEST(ByteStringText, FloatsRoundTripThroughTheirText) {
  for (double X : {0.1, -1234.5678, 1.0 / 7, 65535.0, 1e-10, 123456.0625})
    EXPECT_DOUBLE_EQ(FloatToByteString(X, 16).ToFloat(), X) << X;
}

TEST(ByteStringText, FloatTextIgnoresTheProcessLocale) {
  // A later setlocale call may overwrite the text this pointer refers to, so the name is copied
  // before any other locale is tried.
  const char* Old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string Saved = Old ? Old : "C";
  const char* Names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
  bool Set = false;
  for (const char* N : Names)
    if (std::setlocale(LC_NUMERIC, N)) {
      Set = true;
      break;
    }
  // No setlocale call has succeeded at this point, so skipping leaves nothing to restore.
  if (!Set) GTEST_SKIP() << "no locale with a decimal comma installed";
  // Both conversions run while the decimal comma is in force; the results are kept and checked
  // only after the old locale is back.
  const std::string Written = Text(FloatToByteString(1.5, 16));
  const double Read = BS("1.5").ToFloat();
  std::setlocale(LC_NUMERIC, Saved.c_str());
  EXPECT_EQ(Written, "1.5");
  EXPECT_EQ(Read, 1.5);
}

TEST(ByteStringText, IntegersAndLists) {
  // The magnitude of the most negative value does not fit its own signed type, so a writer that
  // simply negates its argument would overflow here and in the 64-bit case.
  EXPECT_EQ(Text(IntToByteString(INT32_MIN)), "-2147483648");
  EXPECT_EQ(Text(IntToByteString(0)), "0");
  EXPECT_EQ(Text(Int64ToByteString(INT64_MIN)), "-9223372036854775808");
  EXPECT_EQ(Text(Int64ToByteString(INT64_MAX)), "9223372036854775807");

  const std::vector<int32_t> Ints{1, -2, 3};
  EXPECT_EQ(Text(IntListToByteString(Ints, 0, 3)), "1,-2,3");
  EXPECT_EQ(Text(IntListToByteString(Ints, 1, 100, ';')), "-2;3");
  // The list ranges follow the string ranges: a negative start counts as 0 with the count kept,
  // and a count past the end is clipped.
  EXPECT_EQ(Text(IntListToByteString(Ints, -4, 1)), "1");
  EXPECT_TRUE(IntListToByteString(Ints, 3, 1).IsEmpty());
  EXPECT_TRUE(IntListToByteString({}, 0, 5).IsEmpty());

  const std::vector<double> Floats{0.5, 2, -1.0 / 3};
  EXPECT_EQ(Text(FloatListToByteString(Floats, 0, 3, 16)), "0.5,2,-0.3333333333333333");
  EXPECT_EQ(Text(FloatListToByteString(Floats, 1, 2, 2)), "2,-0.33");
}

// The first three fields are written as numbers, the last eight bytes in array order with a dash
// after the second. FE DC therefore forms the fourth group, and the digits come out in upper case
// even for the field given as 0xcdef.
TEST(ByteStringText, GUIDTextIsBracedUpperHex) {
  TGUID G;
  EXPECT_EQ(Text(GUIDToByteString(G)), "{00000000-0000-0000-0000-000000000000}");
  G.D1 = 0x01234567;
  G.D2 = 0x89AB;
  G.D3 = 0xcdef;
  const uint8_t D4[8] = {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
  std::copy(std::begin(D4), std::end(D4), G.D4);
  EXPECT_EQ(Text(GUIDToByteString(G)), "{01234567-89AB-CDEF-FEDC-BA9876543210}");
}

TEST(ByteStringText, UTF16RoundTripKeepsEveryUnit) {
  // A pair is stored as two 3-byte sequences, a lone surrogate as one.
  const String S = u"a\u00e9\U0001F600\xDC00z";
  const TByteString B = StringToByteString(S);
  EXPECT_EQ(B.GetLen(), 1 + 2 + 6 + 3 + 1);
  EXPECT_EQ(B.ToString(), S);
  // ToString counts bytes from 0, so the two bytes at offset 1 are the accented letter.
  // StringToByteString counts UTF-16 units from 1, so the same letter is unit 2. The text has six
  // units, which makes start 7 empty.
  EXPECT_EQ(B.ToString(1, 2), u"\u00e9");
  EXPECT_EQ(StringToByteString(S, 2, 1).ToString(), u"\u00e9");
  EXPECT_EQ(StringToByteString(S, -5, 2).ToString(), u"a\u00e9");
  EXPECT_TRUE(StringToByteString(S, 7, 1).IsEmpty());
  EXPECT_TRUE(StringToByteString(u"").IsEmpty());
}

// A bad byte empties the whole result instead of leaving the readable part, but only bytes inside
// the requested range are judged: the 'z' behind the bad byte still decodes by itself.
TEST(ByteStringText, MalformedTextDecodesToEmpty) {
  EXPECT_EQ(BS("a\x80z").ToString(), u"");
  EXPECT_EQ(BS("a\x80z").ToString(2, 1), u"z");
  EXPECT_EQ(BS("\xC3\xA9").ToString(0, 1), u"");  // cut sequence
  EXPECT_EQ(BS("abc").ToString(5, 1), u"");
}

// ---------------------------------------------------------------------------
// Sharing and identity

TEST(ByteStringSharing, CopiesShareOneBuffer) {
  // IsEqualByteStringBytes compares identity, not content: two strings built separately from
  // "abcdef" fail it though they are equal. A Copy whose clipped range is the whole string shares
  // the buffer unless its third argument is true.
  const TByteString S = BS("abcdef");
  const TByteString T = S;
  EXPECT_TRUE(IsEqualByteStringBytes(S, T));
  EXPECT_TRUE(IsEqualByteStringBytes(S.Copy(0, 6, false), S));
  EXPECT_TRUE(IsEqualByteStringBytes(S.Copy(-1, 100), S));
  EXPECT_FALSE(IsEqualByteStringBytes(S.Copy(0, 6, true), S));
  EXPECT_EQ(S.Copy(0, 6, true), S);
  EXPECT_EQ(Text(S.Copy(2, 3)), "cde");
  EXPECT_TRUE(S.Copy(6, 1).IsEmpty());
  EXPECT_TRUE(S.Copy(2, 0).IsEmpty());
  EXPECT_FALSE(IsEqualByteStringBytes(BS("abcdef"), S));
  EXPECT_TRUE(IsEqualByteStringBytes(EmptyStr, TByteString()));
}

TEST(ByteStringSharing, EmptyHasNoBuffer) {
  // All ways to build an empty string must end in a null buffer, because code may test for
  // emptiness through the pointer; two empty strings also count as identical for this reason.
  EXPECT_EQ(EmptyStr.GetBuf(), nullptr);
  EXPECT_EQ(BS("").GetBuf(), nullptr);
  EXPECT_EQ(ByteString({}).GetBuf(), nullptr);
  EXPECT_EQ(ByteStringConcat(EmptyStr, EmptyStr).GetBuf(), nullptr);
  EXPECT_EQ(ByteStringCopy({1, 2}, 2, 1).GetBuf(), nullptr);
  EXPECT_EQ(EmptyStr.GetLen(), 0);
}

TEST(ByteStringSharing, CountIsAtomicAcrossThreads) {
  const TByteString S = BS("shared");
  std::vector<std::thread> Threads;
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([&S] {
      for (int I = 0; I < 20000; ++I) {
        // Each turn takes a reference, hands it over by move, then assigns the same buffer over
        // itself before D goes out of scope. Increments and decrements balance, so after 80000
        // turns over four threads only S holds the buffer. A lost update would leave a count other
        // than 1 or free the buffer too early.
        TByteString C = S;
        TByteString D = std::move(C);
        D = S;
      }
    });
  // The count is final only once the threads have ended.
  for (auto& T : Threads) T.join();
  EXPECT_EQ(S.GetBuf()->RefCount.load(), 1);
}

TEST(ByteStringSharing, IsEqualOnTheSameBufferNeedsTheWholeRange) {
  const TByteString S = BS("abab");
  EXPECT_TRUE(S.IsEqual(S));
  EXPECT_TRUE(S.IsEqual(S, -1, 10));
  // Sharing the buffer is not enough for equality: the range is "ab" while the string is "abab". A
  // shortcut on equal pointers must first see that the range covers the whole string.
  EXPECT_FALSE(S.IsEqual(S, 0, 2));
  EXPECT_TRUE(BS("ab").IsEqual(S, 2, 2));
  EXPECT_TRUE(BS("ab").IsEqual(S, 2, 100));
  EXPECT_FALSE(BS("ab").IsEqual(S, 1, 2));
  EXPECT_FALSE(BS("ab").IsEqual(S, 0, 3));
  EXPECT_TRUE(EmptyStr.IsEqual(S, 4, 1));
  EXPECT_TRUE(EmptyStr.IsEqual(S, 0, -3));
  EXPECT_TRUE(BS("ba").IsEqualBytes(TByteArray{'a', 'b', 'a'}, 1, 2));
  EXPECT_FALSE(BS("ba").IsEqualBytes(TByteArray{'a', 'b', 'a'}, 1, 1));
}

TEST(ByteStringSharing, ConcatAndConversions) {
  EXPECT_EQ(Text(ByteStringConcat(BS("ab"), BS("cd"))), "abcd");
  const TByteString A = BS("ab");
  EXPECT_FALSE(IsEqualByteStringBytes(ByteStringConcat(A, EmptyStr), A));  // always a new buffer
  EXPECT_EQ(Text(ByteStringConcatEx({BS("a"), EmptyStr, BS("bc"), BS("d")})), "abcd");
  EXPECT_EQ(Text(ByteStringConcatEx(TByteStringArray{})), "");

  const TByteArray Bytes{'x', 'y', 'z'};
  EXPECT_EQ(Text(ByteString(Bytes)), "xyz");
  EXPECT_EQ(GetBytes(BS("xyz")), Bytes);
  EXPECT_EQ(Text(ByteStringCopy(Bytes, 1, 10)), "yz");
  EXPECT_EQ(Text(ByteStringCopy(Bytes, -1, 1)), "x");
}

TEST(ByteStringSharing, MoveCopiesAsFarAsBothHaveRoom) {
  const TByteString S = BS("abcdef");
  TByteArray Buf(4, '.');
  // The source has five bytes from offset 1 but the buffer has three free from its offset 1, so
  // three are copied.
  EXPECT_EQ(S.Move(1, 10, Buf, 1), 3);
  EXPECT_EQ(std::string(Buf.begin(), Buf.end()), ".bcd");
  EXPECT_EQ(S.Move(5, 10, Buf, 0), 1);
  EXPECT_EQ(std::string(Buf.begin(), Buf.end()), "fbcd");
  EXPECT_EQ(S.Move(0, 2, Buf, 4), 0);
  // A negative buffer offset copies nothing; it is not moved to 0 as a negative range start is
  // elsewhere.
  EXPECT_EQ(S.Move(0, 2, Buf, -1), 0);
  EXPECT_EQ(S.Move(6, 2, Buf, 0), 0);
}

TEST(ByteStringScan, ScanToAndWhile) {
  // The key starts at 2 and ends before 5, and '=' stands at 6. The scans return the offset where
  // they stop, or the length when nothing stops them, so the result can serve as the end of a
  // range.
  const TByteString S = BS("  key = value");
  const TCodeSet Blank{' '};
  const TCodeSet Letters = TCodeSet::Range('a', 'z');
  EXPECT_EQ(S.ScanWhile(0, Blank), 2);
  EXPECT_EQ(S.ScanWhile(2, Letters), 5);
  EXPECT_EQ(S.ScanTo(0, TCodeSet{'='}), 6);
  EXPECT_EQ(S.ScanTo(0, TCodeSet{'#'}), S.GetLen());
  EXPECT_EQ(S.ScanWhile(-3, Blank + Letters), 6);
  EXPECT_EQ(S.ScanTo(100, Blank), S.GetLen());
  EXPECT_EQ(EmptyStr.ScanTo(0, Blank), 0);
  // 255 is the last byte value, where a loop with an 8-bit counter would wrap instead of ending.
  EXPECT_TRUE(TCodeSet::Range(200, 255).Contains(255));
  EXPECT_FALSE(TCodeSet::Range(200, 255).Contains(199));
}

TEST(ByteStringCompare, OrdersByCodePointOverRanges) {
  const TByteString Abc = BS("abc");
  EXPECT_EQ(Abc.Compare(BS("xabcx"), 1, 3), 0);
  EXPECT_LT(Abc.Compare(BS("abd")), 0);
  EXPECT_GT(Abc.Compare(BS("ab")), 0);
  EXPECT_LT(Abc.Compare(BS("abcd")), 0);
  EXPECT_GT(Abc.Compare(EmptyStr), 0);
  EXPECT_EQ(EmptyStr.Compare(Abc, 3, 1), 0);
  // Bytes must compare as unsigned: 0xC3 is above 'z' (0x7A), but as a signed char it would be
  // negative and sort first.
  EXPECT_GT(BS("\xC3\xA9").Compare(BS("z")), 0);  // U+00E9 after 'z'
  EXPECT_EQ(BS("ABC").CompareFoldCase(BS("xabc"), 1, 10), 0);
  EXPECT_EQ(Abc.CompareBytes(TByteArray{'a', 'b', 'c', 'd'}, 0, 3), 0);
  EXPECT_EQ(BS("ABC").CompareBytesFoldCase(TByteArray{'a', 'b', 'c'}), 0);

  EXPECT_EQ(Abc.CompareString(u"abc"), 0);
  // The start in a UTF-16 string counts from 1, so 2 skips the 'x'; byte ranges above count from
  // 0.
  EXPECT_EQ(Abc.CompareString(u"xabc", 2, 3), 0);
  EXPECT_NE(Abc.CompareString(u"ABC"), 0);
  EXPECT_EQ(Abc.CompareStringFoldCase(u"ABC"), 0);
  EXPECT_EQ(BS("key=v").CompareSubstring(0, 3, u"key"), 0);
  EXPECT_LT(BS("key=v").CompareSubstring(0, 3, u"keys"), 0);
  EXPECT_EQ(BS("x=KEY").CompareSubstringFoldCase(2, 10, u"key"), 0);
  // A pair stored as two 3-byte sequences equals the same pair in UTF-16.
  EXPECT_EQ(StringToByteString(u"\U0001F600").CompareString(u"\U0001F600"), 0);
}

TEST(ByteStringCompare, HashesOfRangesAgreeWithWholeStrings) {
  const TByteString S = BS("[Name]");
  // Hashing a range in place must agree with hashing a separate string of the same bytes, so a
  // name can be looked up without copying it out.
  EXPECT_EQ(S.GetUTF8Hash(1, 4), BS("Name").GetUTF8Hash());
  EXPECT_EQ(S.GetUTF8HashFoldCase(1, 4), BS("nAME").GetUTF8HashFoldCase());
  EXPECT_NE(BS("Name").GetUTF8Hash(), BS("name").GetUTF8Hash());
  EXPECT_EQ(S.GetUTF8Hash(-5, 0), EmptyStr.GetUTF8Hash());
  EXPECT_EQ(S.GetUTF8Hash(6, 3), EmptyStr.GetUTF8Hash());
}

// ---------------------------------------------------------------------------
// Builder

TEST(ByteStringBuilder, GrowsFrom16ByDoubling) {
  TByteStringBuilder B;
  EXPECT_EQ(B.GetCapacity(), 0);
  for (int I = 0; I < 16; ++I) EXPECT_EQ(B.AddByte(uint8_t('a' + I)), I);
  EXPECT_EQ(B.GetCapacity(), 16);
  B.AddByte('q');
  EXPECT_EQ(B.GetCapacity(), 32);
  const TByteString S = B.Close();
  EXPECT_EQ(Text(S), "abcdefghijklmnopq");
  EXPECT_EQ(B.GetLen(), 0);
  EXPECT_EQ(B.GetCapacity(), 0);

  TByteStringBuilder Big;
  // A first request above 16 sets the capacity exactly. The next one needs 90 bytes, and doubling
  // goes from 40 over 80 to 160.
  Big.Allocate(0, 40, 'x');
  EXPECT_EQ(Big.GetCapacity(), 40);
  Big.Allocate(-1, 50, 'y');
  EXPECT_EQ(Big.GetCapacity(), 160);
  EXPECT_EQ(Big.GetLen(), 90);
}

TEST(ByteStringBuilder, CloseHandsOverTheBufferWithoutCopying) {
  TByteStringBuilder B;
  // An explicit capacity is taken as given, even below 16, and the five bytes then fill the buffer
  // exactly. The address is noted after the insertion, so only Close could change it.
  B.SetCapacity(5);
  EXPECT_EQ(B.GetCapacity(), 5);
  EXPECT_EQ(B.GetLen(), 0);
  B.InsertBytes(-1, "hello", 5);
  const uint8_t* Before = B.Data();
  const TByteString S = B.Close();
  EXPECT_EQ(S.Data(), Before);
  EXPECT_EQ(Text(S), "hello");
  EXPECT_TRUE(TByteStringBuilder().Close().IsEmpty());

  // Everything deleted: the result is the empty string, not an empty buffer.
  TByteStringBuilder D;
  D.AddByte('x');
  D.Delete(0, 1);
  EXPECT_EQ(D.Close().GetBuf(), nullptr);
}

TEST(ByteStringBuilder, InsertsAtPositionsAndAppendsOutside) {
  TByteStringBuilder B;
  EXPECT_EQ(B.Insert(5, BS("ad")), 0);  // first insertion is at 0
  // The range picks "bc" out of "xbcx" and puts it between 'a' and 'd'. Positions inside the text
  // insert there, while -1 and positions past the end append; the returned value is where the new
  // bytes begin.
  EXPECT_EQ(B.Insert(1, BS("xbcx"), 1, 2), 1);
  EXPECT_EQ(Text(B), "abcd");
  EXPECT_EQ(B.Insert(-1, BS("e")), 4);
  EXPECT_EQ(B.Insert(99, BS("f")), 5);
  EXPECT_EQ(B.InsertBytes(0, TByteArray{'0', '1', '2'}, 1, 5), 0);
  EXPECT_EQ(Text(B), "12abcdef");
  EXPECT_EQ(B.Allocate(2, 3, '-'), 2);
  EXPECT_EQ(Text(B), "12---abcdef");
  // Nothing is checked about the two bytes opened with a fill of -1: the reads below start at
  // offset 2 or later. The empty insertion that follows must leave the length at 13.
  const int32_t Gap = B.Allocate(0, 2, -1);
  B.InsertBytes(0, "", 0);
  EXPECT_EQ(Gap, 0);
  EXPECT_EQ(B.GetLen(), 13);
  EXPECT_EQ(Text(B.ToByteString(2, 5)), "12---");
  EXPECT_EQ(B.ToString(5, 100), u"--abcdef");
  EXPECT_TRUE(B.ToByteString(13, 1).IsEmpty());
}

TEST(ByteStringBuilder, InsertingItsOwnBytesIsSafe) {
  TByteStringBuilder B;
  B.InsertBytes(-1, "0123456789abcdef", 16);  // full: the next insertion moves the buffer
  // The source lies inside the buffer being changed. Growing to 22 bytes moves the buffer, which
  // would leave the pointer dangling, and opening a gap at 0 shifts the very bytes to be copied.
  // The insertion must therefore keep hold of the source until its bytes are in place.
  B.InsertBytes(0, B.Data() + 10, 6);
  EXPECT_EQ(Text(B), "abcdef0123456789abcdef");
}

TEST(ByteStringBuilder, DeleteRemovesUpToCountAndKeepsCapacity) {
  TByteStringBuilder B;
  EXPECT_EQ(B.Delete(0, 1), 0);
  B.InsertBytes(-1, "abcdef", 6);
  // The result is the number of bytes removed, which is less than asked when the text ends first:
  // at offset 2 of "adef" only two are left. Offsets outside the text remove nothing.
  EXPECT_EQ(B.Delete(1, 2), 2);
  EXPECT_EQ(Text(B), "adef");
  EXPECT_EQ(B.Delete(2, 100), 2);
  EXPECT_EQ(Text(B), "ad");
  EXPECT_EQ(B.Delete(2, 1), 0);
  EXPECT_EQ(B.Delete(-1, 1), 0);
  EXPECT_EQ(B.Delete(0, 0), 0);
  EXPECT_EQ(B.GetCapacity(), 16);
  // Deleting keeps the buffer for further insertions; Clear gives it up.
  B.Clear();
  EXPECT_EQ(B.GetLen(), 0);
  EXPECT_EQ(B.GetCapacity(), 0);
}

TEST(ByteStringBuilder, WritesNumbersAndBinaryData) {
  TByteStringBuilder B;
  B.InsertInt(-1, INT32_MIN);
  B.AddByte(' ');
  B.InsertInt64(-1, -1234567890123LL);
  B.AddByte(' ');
  B.InsertHex(-1, 255, 4);
  B.AddByte(' ');
  B.InsertHex(-1, 255, 1);
  B.AddByte(' ');
  // The last argument is the exact number of digits, not a minimum: 255 with one digit keeps only
  // the low "F", and with none nothing is written. Eighteen digits exceed the sixteen of a 64-bit
  // value, so the extra ones must come out as zeros without shifting by 64 bits or more, which C++
  // leaves undefined.
  B.InsertHex(-1, 0xABC, 0);
  B.InsertHex(-1, 0xFFFFFFFFFFFFFFFFULL, 18);
  B.AddByte(' ');
  B.InsertFloat(-1, 0.5, 16);
  EXPECT_EQ(Text(B), "-2147483648 -1234567890123 00FF F 00FFFFFFFFFFFFFFFF 0.5");

  TByteStringBuilder D;
  D.InsertDataInt16LE(-1, 0x1234);
  D.InsertDataInt32LE(-1, -2);
  // Inserting at 0 puts CD AB ahead of the earlier data; the 32-bit -2 is stored in two's
  // complement as FE FF FF FF.
  D.InsertDataInt16LE(0, 0xABCD);
  const TByteString S = D.Close();
  const uint8_t Expected[] = {0xCD, 0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(S.IsEqualBytes(Expected, sizeof Expected));
}

TEST(ByteStringBuilder, InsertStringEncodesInPlace) {
  TByteStringBuilder B;
  B.InsertBytes(-1, "<>", 2);
  // Unit 2 is the accented letter and the pair takes units 3 and 4, so three units become 2 + 6
  // bytes between the brackets.
  B.InsertString(1, u"x\u00e9\U0001F600y", 2, 3);
  EXPECT_EQ(B.GetLen(), 2 + 2 + 6);
  EXPECT_EQ(B.ToString(), u"<\u00e9\U0001F600>");
  B.InsertString(-1, u"abc", 0, 2);  // start below 1 taken as 1
  B.InsertString(-1, u"abc", 4, 2);  // nothing left
  EXPECT_EQ(B.ToString(), u"<\u00e9\U0001F600>ab");
}

// ASCII text takes a copying path of its own: it must give the encoder's
// bytes, also for ranges that stop just before or start just after other
// text, for control characters and for DEL, the last ASCII unit.
TEST(ByteStringBuilder, InsertStringOfAsciiRangesMatchesTheEncoder) {
  // The nineteen units mix a long ASCII run with two units that need two bytes, 0x80 being the
  // first value beyond ASCII. With starts and counts from 0 to 20, ranges end on both sides of
  // each switch.
  const String S = u"/tmp/IMG_1.txt\u00e9\u007f\u0001z\u0080";
  for (int32_t Start = 0; Start <= int32_t(S.size()) + 1; ++Start)
    for (int32_t Count = 0; Count <= int32_t(S.size()) + 1; ++Count) {
      TByteStringBuilder B;
      // The brackets show whether the insertion disturbs the bytes around it.
      B.InsertBytes(-1, "[]", 2);
      B.InsertString(1, S, Start, Count);
      const int32_t From = std::max(Start, 1);
      // substr throws when its start is beyond the end, so such starts are answered with an empty
      // string first; it clips a count that is too large by itself.
      const String Part = From > int32_t(S.size()) ? String() : S.substr(size_t(From - 1), size_t(std::max(Count, 0)));
      EXPECT_EQ(B.ToString(), u"[" + Part + u"]") << Start << " " << Count;
      EXPECT_EQ(B.GetLen(), 2 + int32_t(WideStringToUTF8(Part).size())) << Start << " " << Count;
    }
  EXPECT_EQ(Text(StringToByteString(u"IMG_0001.JPG")), "IMG_0001.JPG");
}

TEST(ByteStringBuilder, CopiesAreIndependent) {
  TByteStringBuilder A;
  A.InsertBytes(-1, "abc", 3);
  // Copying a builder copies its bytes: if both shared one buffer, adding to B could show up in A,
  // and closing A would hand out bytes that B still writes to.
  TByteStringBuilder B = A;
  B.AddByte('d');
  EXPECT_EQ(Text(A), "abc");
  EXPECT_EQ(Text(B), "abcd");
  const TByteString SA = A.Close();
  EXPECT_EQ(Text(B.Close()), "abcd");
  EXPECT_EQ(Text(SA), "abc");
}

}  // namespace
