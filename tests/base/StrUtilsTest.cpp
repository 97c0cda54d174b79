#include "base/StrUtils.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {
const TCharSet Digits = TCharSet::Range('0', '9');
}

TEST(StrUtils, Scans) {
  const String S = u"12ab34";
  EXPECT_EQ(ScanWhile(S, Digits, 1), 3);
  EXPECT_EQ(ScanWhile(S, Digits, -4), 3);
  EXPECT_EQ(ScanTo(S, Digits, 3), 5);
  EXPECT_EQ(ScanWhile(S, Digits, 5), 7);
  EXPECT_EQ(ScanTo(u"abc", Digits, 1), 4);
  // Units of 256 and above are never in a set, even when their low byte is.
  EXPECT_EQ(ScanWhile(u"\x0131" u"1", Digits, 1), 1);

  EXPECT_EQ(ScanWhileEx(S, Digits, 1, 4, false), 3);
  EXPECT_EQ(ScanWhileEx(S, Digits, 1, 2, false), 3);    // ran through: EndPos + 1
  EXPECT_EQ(ScanToEx(S, Digits, 3, 4, false), 5);
  EXPECT_EQ(ScanWhileEx(S, Digits, 1, 100, true), 4);   // from the end down to 'b'
  EXPECT_EQ(ScanWhileEx(S, Digits, 5, 6, true), 4);     // ran through: Pos - 1
  EXPECT_EQ(ScanToEx(S, Digits, 1, 4, true), 2);

  EXPECT_EQ(WStrScan(u"a/b/c", u'/'), 2);
  EXPECT_EQ(WStrRScan(u"a/b/c", u'/'), 4);
  EXPECT_EQ(WStrScan(u"abc", u'/'), 0);
  EXPECT_TRUE(IsDelimiter(u"/\\", u"a/b", 2));
  EXPECT_FALSE(IsDelimiter(u"/\\", u"a/b", 0));
  EXPECT_FALSE(IsDelimiter(u"/\\", u"a/b", 4));
  EXPECT_EQ(LastDelimiter(u"/.", u"a/b.c/d"), 6);
  EXPECT_EQ(LastDelimiter(u"/", u"abc"), 0);
  EXPECT_EQ(LastDelimiter(std::string("/."), std::string("a/b.c")), 4);
}

TEST(StrUtils, TrimsAndBrackets) {
  EXPECT_EQ(Trim(u"  \tab \t "), u"\tab \t");
  EXPECT_EQ(TrimLeft(u" \t\r ab "), u"ab ");
  EXPECT_EQ(TrimRight(u" ab \r\n\t"), u" ab");
  EXPECT_EQ(TrimLength(u"ab \r\n"), 3);
  EXPECT_EQ(TrimLength(u"\r"), 0);

  EXPECT_EQ(AddBracket(u"abc", u'"'), u"\"abc\"");
  EXPECT_EQ(AddBracket(u"\"abc\"", u'"'), u"\"abc\"");
  EXPECT_EQ(AddBracket(u"\"", u'"'), u"\"\"\"");
  EXPECT_EQ(AddBracket(u"", u'\''), u"''");
  EXPECT_EQ(RemoveBracket(u"\"abc\"", u'"'), u"abc");
  EXPECT_EQ(RemoveBracket(u"\"\"", u'"'), u"");
  EXPECT_EQ(RemoveBracket(u"\"", u'"'), u"\"");
  EXPECT_EQ(RemoveBracket(u"\"abc", u'"'), u"\"abc");
  EXPECT_EQ(AddBracketA("\xC3\xA9t\xC3\xA9", '\''), u"'\u00E9t\u00E9'");
  EXPECT_EQ(RemoveBracketA("'\xC3\xA9'", '\''), u"\u00E9");
}

TEST(StrUtils, FormatMsgPlaceholders) {
  const struct {
    const char16_t* Fmt;
    TDynStringArray Args;
    const char16_t* Want;
  } Cases[] = {
      {u"Hello %1, %2!", {u"a", u"b"}, u"Hello a, b!"},
      {u"100%", {}, u"100"},
      {u"%3", {u"a", u"b"}, u""},
      {u"50%%", {}, u"50%"},
      {u"%%1", {u"x"}, u"%1"},
      {u"%2%1", {u"a", u"b"}, u"ba"},
      {u"%1", {u"%1%2"}, u"%1%2"},  // inserted text is not scanned again
      {u"%10", {u"a"}, u""},
      {u"%01", {u"a"}, u"a"},
      {u"%99999999999999999999x", {u"a"}, u"x"},
      {u"%0x", {u"a"}, u"x"},
  };
  for (const auto& C : Cases) EXPECT_EQ(FormatMsg(C.Fmt, C.Args), C.Want);
  EXPECT_EQ(FormatMsgA("%1 \xE2\x82\xAC", {"\xC3\xA9"}), u"\u00E9 \u20AC");
}

TEST(StrUtils, StrToIntAcceptedForms) {
  using namespace std::string_literals;
  const struct {
    String Text;
    int64_t Want;
  } Cases[] = {
      {u"0", 0},          {u"42", 42},          {u" \t-17", -17},      {u"+5", 5},
      {u"$1F", 31},       {u" $1f", 31},        {u"0x1F", 31},         {u"0XfF", 255},
      {u"x10", 16},       {u"X10", 16},         {u"&17", 15},          {u"%101", 5},
      {u"-$10", -16},     {u"007", 7},          {u"12\0zz"s, 12},
      {u"3000000000", 3000000000LL},
      {u"$FFFFFFFFFFFFFFFF", -1},
      {u"-9223372036854775808", INT64_MIN},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Want);
    EXPECT_EQ(StrToInt64(C.Text), C.Want);
    EXPECT_EQ(StrToInt(C.Text), int32_t(uint32_t(uint64_t(C.Want))));
    EXPECT_EQ(StrToIntDef(C.Text, 99), int32_t(uint32_t(uint64_t(C.Want))));
  }
  EXPECT_EQ(StrToInt(u"3000000000"), -1294967296);
  EXPECT_EQ(StrToIntA(" 12"), 12);
  EXPECT_EQ(StrToInt64A("$100000000"), 4294967296LL);
}

TEST(StrUtils, StrToIntBadTextRaisesWithExactMessage) {
  const char16_t* Bad[] = {u"",     u"12 ",   u"1a",  u"abc", u"-",  u"$",   u"0x",  u"+-1",
                           u"&8",   u"%2",    u"1.5", u"- 1", u"18446744073709551616"};
  for (const char16_t* T : Bad) {
    SCOPED_TRACE(String(T).size());
    try {
      StrToInt(T);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), u"\"" + String(T) + u"\" is not a valid integer value");
    }
    EXPECT_THROW(StrToInt64(T), EConvertError);
    EXPECT_EQ(StrToIntDef(T, -7), -7);
  }
  EXPECT_EQ(StrToIntDef(String(255, u'0'), 5), 0);
  EXPECT_EQ(StrToIntDef(String(256, u'0'), 5), 5);
  EXPECT_THROW(StrToIntA("zz"), EConvertError);
  EXPECT_EQ(StrToIntDefA("zz", 3), 3);
  // EConvertError belongs to the system's exception tree.
  EXPECT_THROW(StrToInt(u"q"), TCommonException);
}

TEST(StrUtils, StrToFloatUsesPointWhateverTheLocale) {
  // A locale with ',' as decimal separator must not change the reading.
  const char* Old = std::setlocale(LC_NUMERIC, nullptr);
  std::string Saved = Old ? Old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(StrToFloat(u"1.5"), 1.5);
  EXPECT_EQ(StrToFloat(u" -0.25 "), -0.25);
  EXPECT_EQ(StrToFloat(u"1.5e3"), 1500.0);
  EXPECT_EQ(StrToFloat(u"2E-2"), 0.02);
  EXPECT_EQ(StrToFloat(u".5"), 0.5);
  EXPECT_EQ(StrToFloat(u"+7"), 7.0);
  EXPECT_EQ(StrToFloatA("3.25"), 3.25);
  for (const char16_t* T : {u"1,5", u"", u"abc", u"1.2.3", u"1e", u"nan", u"inf", u"."}) {
    try {
      StrToFloat(T);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), u"\"" + String(T) + u"\" is not a valid integer value");
    }
  }
  std::setlocale(LC_NUMERIC, Saved.c_str());
}

TEST(StrUtils, WideVal) {
  int32_t V32 = 77;
  EXPECT_EQ(WideVal(u"12\r\n", V32), 0);
  EXPECT_EQ(V32, 12);
  V32 = 77;
  EXPECT_EQ(WideVal(u"12 ", V32), 3);
  EXPECT_EQ(V32, 77);
  EXPECT_EQ(WideVal(u"+5", V32), 1);
  EXPECT_EQ(WideVal(u"-", V32), 1);
  EXPECT_EQ(WideVal(u"-2147483648", V32), 0);
  EXPECT_EQ(V32, INT32_MIN);
  EXPECT_EQ(WideVal(u"2147483648", V32), 11);  // out of 32-bit range
  EXPECT_EQ(V32, INT32_MIN);
  EXPECT_EQ(WideVal(u"", V32), 1);
  EXPECT_EQ(V32, 0);

  int64_t V64 = 0;
  EXPECT_EQ(WideVal(u"2147483648", V64), 0);
  EXPECT_EQ(V64, 2147483648LL);
  EXPECT_EQ(WideVal(u"-12x", V64), 4);
  EXPECT_EQ(V64, -12);  // the 64-bit value is set also on failure

  // Digits beyond the 64-bit range stop the reading instead of wrapping.
  const struct {
    const char16_t* Text;
    int32_t Result;
    int64_t Value;
  } Limits[] = {{u"9223372036854775807", 0, INT64_MAX},
                {u"-9223372036854775808", 0, INT64_MIN},
                {u"9223372036854775808", 19, 922337203685477580LL},
                {u"18446744073709551617", 20, 1844674407370955161LL}};
  for (const auto& C : Limits) {
    EXPECT_EQ(WideVal(C.Text, V64), C.Result) << "case " << (&C - Limits);
    EXPECT_EQ(V64, C.Value);
  }
  V32 = 77;
  EXPECT_EQ(WideVal(u"18446744073709551617", V32), 20);  // would wrap to 1
  EXPECT_EQ(V32, 77);

  double D = 0;
  EXPECT_EQ(WideVal(u"2.5e1\r", D), 0);
  EXPECT_EQ(D, 25.0);
  EXPECT_EQ(WideVal(u"2.5x", D), 4);
  EXPECT_EQ(WideVal(u"x", D), 1);
}

TEST(StrUtils, CommaArrays) {
  EXPECT_EQ(StrToIntArray(u" 1,\t-2 ,$10,"), (std::vector<int32_t>{1, -2, 16}));
  EXPECT_EQ(StrToIntArray(u""), std::vector<int32_t>{});
  EXPECT_EQ(StrToByteArray(u"255, 256,1"), (TByteArray{255, 0, 1}));
  EXPECT_EQ(StrToFloatArray(u"0.5, 1e1"), (std::vector<float>{0.5f, 10.0f}));
  EXPECT_THROW(StrToIntArray(u"1,,2"), EConvertError);  // empty middle item
  try {
    StrToIntArray(u"1,  ,2");
    ADD_FAILURE();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"\" \" is not a valid integer value");  // an item of blanks keeps one
  }
  EXPECT_THROW(StrToFloatArray(u"1,x"), EConvertError);
}

TEST(StrUtils, ParseCommaInts) {
  std::vector<int32_t> V(3, -1);
  EXPECT_EQ(ParseCommaInts(u"1, 2,3", V), 3);
  EXPECT_EQ(V, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(ParseCommaInts(u"1 ,2", V), -2);
  EXPECT_EQ(ParseCommaInts(u"1,2,", V), 2);
  EXPECT_EQ(ParseCommaInts(u"-1", V), -1);
  EXPECT_EQ(ParseCommaInts(u"", V), 0);
  V.assign(2, -1);
  EXPECT_EQ(ParseCommaInts(u"7,,9,10", V), 4);  // counted beyond the room
  EXPECT_EQ(V, (std::vector<int32_t>{7, 0}));
  V.assign(1, 0);
  EXPECT_EQ(ParseCommaInts(u"4294967297", V), 1);  // 32-bit accumulation, no check
  EXPECT_EQ(V[0], 1);
}

TEST(StrUtils, ParseCommaDoubles) {
  std::vector<double> V(4, 0);
  EXPECT_EQ(ParseCommaDoubles(u"1.5, ,-2e1,", V, 9), 3);
  EXPECT_EQ(V[0], 1.5);
  EXPECT_EQ(V[1], 9);
  EXPECT_EQ(V[2], -20);
  // Negative: minus the position of the bad character.
  EXPECT_EQ(ParseCommaDoubles(u"1,x", V, 0), -3);
  EXPECT_EQ(ParseCommaDoubles(u"1,  2.5q", V, 0), -8);
  EXPECT_LT(ParseCommaDoubles(u"1,2 ", V, 0), 0);
}

TEST(StrUtils, GetCommaList) {
  TDynStringArray Items(5);
  EXPECT_EQ(GetCommaList(u"a, b ,c", Items), 3);
  EXPECT_EQ(Items[0], u"a");
  EXPECT_EQ(Items[1], u"b ");
  EXPECT_EQ(Items[2], u"c");
  EXPECT_EQ(GetCommaList(u"a,b,", Items), 3);
  EXPECT_EQ(Items[2], u"");
  EXPECT_EQ(GetCommaList(u"", Items), 1);
  EXPECT_EQ(Items[0], u"");
  TDynStringArray One(1);
  EXPECT_EQ(GetCommaList(u"x,y,z", One), 3);
  EXPECT_EQ(One[0], u"x");
}

TEST(StrUtils, GetHashIsElfHashOfLowBytes) {
  EXPECT_EQ(GetHash(u""), 0u);
  EXPECT_EQ(GetHash(u"A"), 65u);
  EXPECT_EQ(GetHash(u"ab"), 0x672u);
  // Reference value of the standard ELF hash for this name.
  EXPECT_EQ(GetHash(u"printf"), 0x077905A6u);
  EXPECT_EQ(GetHash(u"\x0141"), GetHash(u"A"));
  // Long input keeps the top four bits clear.
  EXPECT_LE(GetHash(u"a quite long name to fold the high nibble"), 0x0FFFFFFFu);
}

TEST(StrUtils, Str2GUID) {
  TGUID G;
  ASSERT_TRUE(Str2GUID(u"{01234567-89AB-cdef-0011-2233445566Ff}", G));
  EXPECT_EQ(G.D1, 0x01234567u);
  EXPECT_EQ(G.D2, 0x89AB);
  EXPECT_EQ(G.D3, 0xCDEF);
  const uint8_t D4[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xFF};
  for (int I = 0; I < 8; ++I) EXPECT_EQ(G.D4[I], D4[I]);
  for (const char16_t* Bad : {u"01234567-89AB-CDEF-0011-2233445566FF",
                              u"{01234567-89AB-CDEF-0011-2233445566FG}",
                              u"{01234567-89AB-CDEF-0011-2233445566FF}x",
                              u"{01234567+89AB-CDEF-0011-2233445566FF}", u""})
    EXPECT_FALSE(Str2GUID(Bad, G)) << String(Bad).size();
}

TEST(StrUtils, PosExAndBackwardPos) {
  EXPECT_EQ(PosEx(u"ab", u"xxabxx", 1, 3), 0);
  EXPECT_EQ(PosEx(u"ab", u"xxabxx", 1, 4), 3);
  EXPECT_EQ(PosEx(u"ab", u"xxabxx"), 3);
  EXPECT_EQ(PosEx(u"ab", u"abxxab", 2), 5);
  EXPECT_EQ(PosEx(u"", u"abc"), 0);
  EXPECT_EQ(PosEx(u"abcd", u"abc"), 0);
  EXPECT_EQ(PosEx(u"b", u"abcb", 3), 4);
  // Same unit sum, different units: the sum filter must not report a match.
  EXPECT_EQ(PosEx(u"ad", u"bcad"), 3);
  EXPECT_EQ(BackwardPos(u"ab", u"abxxab"), 5);
  EXPECT_EQ(BackwardPos(u"ab", u"abxxab", 1, 5), 1);
  EXPECT_EQ(BackwardPos(u"ab", u"abxxab", 2, 6), 5);
  EXPECT_EQ(BackwardPos(u"ab", u"abxxab", 2, 5), 0);
  EXPECT_EQ(BackwardPos(u"x", u"abxxab"), 4);
  EXPECT_EQ(BackwardPos(u"da", u"daxcb"), 1);
}

TEST(StrUtils, StringReplace) {
  EXPECT_EQ(StringReplace(u"-b:v 1M -b:a 128k", u"-b:", u"-bitrate:", false),
            u"-bitrate:v 1M -bitrate:a 128k");
  EXPECT_EQ(StringReplace(u"aXbxc", u"x", u"", false), u"aXbc");
  EXPECT_EQ(StringReplace(u"aXbxc", u"x", u"--", true), u"a--b--c");
  EXPECT_EQ(StringReplace(u"Ärger ärger", u"äRGER", u"ok", true), u"ok ok");
  EXPECT_EQ(StringReplace(u"abc", u"abcd", u"x", false), u"abc");
  EXPECT_EQ(StringReplace(u"", u"a", u"x", false), u"");
  EXPECT_EQ(StringReplace(u"abc", u"", u"x", false), u"abc");
  EXPECT_EQ(StringReplace(u"abc", u"abc", u"", false), u"");
  // Overlapping pattern: occurrences are taken left to right without overlap.
  EXPECT_EQ(StringReplace(u"aaa", u"aa", u"b", false), u"ba");
  EXPECT_EQ(StringReplace(u"aaaa", u"aa", u"b", false), u"bb");
  // Same unit sum as the pattern must not match.
  EXPECT_EQ(StringReplace(u"bcad", u"ad", u"!", false), u"bc!");
}

// Control characters of every kind (C0, DEL, C1) shown as escapes, nothing
// else touched: a name holding them cannot start a line or drive a terminal.
TEST(StrUtils, EscapeControlChars) {
  const std::pair<String, String> Cases[] = {
      {u"plain caf\u00E9 \u00A0x", u"plain caf\u00E9 \u00A0x"},
      {u"a\nb\rc\td", u"a\\nb\\rc\\td"},
      {String(u"a") + char16_t(0) + u"b\x1B[2J", u"a\\x00b\\x1B[2J"},
      {u"del\x7F", u"del\\x7F"},
      {u"\u0080\u0085\u009B\u009F", u"\\u0080\\u0085\\u009B\\u009F"},
      {u"\U0001F600", u"\U0001F600"},
      // Layout controls that reorder a line or break it on a terminal.
      {u"clip\u202E4pm.exe", u"clip\\u202E4pm.exe"},
      {u"a\u2028b\u2029c\u200E\u200F\u061C\u2066\u2069\u202A", u"a\\u2028b\\u2029c\\u200E\\u200F\\u061C\\u2066\\u2069\\u202A"},
      {u"\u200D\u2065\u206A\u2027", u"\u200D\u2065\u206A\u2027"},
      // A byte of a name that is not UTF-8 (Latin-1 "caf\xE9", kept as its
      // escape surrogate) shows as the byte; other lone surrogates as units.
      {String(u"caf") + char16_t(0xDCE9) + u".png", u"caf\\xE9.png"},
      {String(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDFFF), u"a\\uD800b\\uDFFF"},
      {String(u"x") + char16_t(0xDC80), u"x\\x80"},
  };
  for (const auto& [In, Out] : Cases) EXPECT_EQ(EscapeControlChars(In), Out);
  EXPECT_TRUE(IsControlChar(0x9F));
  EXPECT_FALSE(IsControlChar(0xA0));
  EXPECT_FALSE(IsControlChar(u' '));
}

// A long text keeps its head and tail around the count of what was left
// out; a short one is kept whole; a surrogate pair is never cut.
TEST(StrUtils, ShortenMiddle) {
  EXPECT_EQ(ShortenMiddle(u"short", 10), u"short");
  EXPECT_EQ(ShortenMiddle(String(10, u'x'), 10), String(10, u'x'));
  const String Long = String(100, u'a') + String(1000, u'b') + String(50, u'c');
  const String S = ShortenMiddle(Long, 200);
  EXPECT_EQ(S, String(100, u'a') + String(50, u'b') + u"\u2026[950 characters]\u2026" + String(50, u'c'));
  String Pairs;
  for (int I = 0; I < 100; ++I) Pairs += u"\U0001F600";
  const String P = ShortenMiddle(Pairs, 11);
  EXPECT_EQ(P.substr(0, 8), Pairs.substr(0, 8));
  EXPECT_EQ(P.substr(P.size() - 2), u"\U0001F600");
}
