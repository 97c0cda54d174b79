/*
 * Checks small conversions shared by the program: version texts to comparable numbers,
 * milliseconds to clock text, file name and path clean-up, font style lists and number texts. The
 * helpers mostly answer unreadable input with a neutral value such as 0 or an empty text, so
 * callers cannot tell it from a real zero. The tables cover the edge cases, and the printers make
 * a failing row readable.
 */
#include "app/core/KivUtils.h"

#include <gtest/gtest.h>

#include <ostream>

#include "base/UTF8.h"

namespace {

struct TVersionCase {
  const char16_t* Text;
  int32_t Expected;
};

void PrintTo(const TVersionCase& C, std::ostream* OS) { *OS << (*C.Text ? StringToSysPath(C.Text) : "(empty)"); }

class VersionStrTest : public testing::TestWithParam<TVersionCase> {};

TEST_P(VersionStrTest, MajorTimesHundredPlusMinor) {
  EXPECT_EQ(VersionStrToInteger(GetParam().Text), GetParam().Expected);
}

// The minor part is cut to two digits so that it cannot spill into the major part: 9.123 gives 900
// + 12 = 912, while 900 + 123 = 1023 would rank above 10.0. A missing dot adds nothing, a third
// part is ignored, and reading stops at the first character that does not fit, so 7 .5 gives 700.
INSTANTIATE_TEST_SUITE_P(Table, VersionStrTest,
                         testing::Values(TVersionCase{u"12.0", 1200}, TVersionCase{u"11.5", 1105},
                                         TVersionCase{u"12.05", 1205}, TVersionCase{u"9.123", 912},
                                         TVersionCase{u"1.2.3", 102}, TVersionCase{u"v12", 0},
                                         TVersionCase{u"", 0}, TVersionCase{u"  7", 700},
                                         TVersionCase{u"7 .5", 700}, TVersionCase{u".5", 5},
                                         TVersionCase{u"3.1 Beta", 301}, TVersionCase{u"10.9999", 1099}));

TEST(KivUtilsTest, VersionPartsAreBounded) {
  int32_t P[3] = {-1, -1, -1};
  // The size of the array limits the parts written, so the fourth is dropped and the result is the
  // number stored. An empty span gives 0.
  EXPECT_EQ(VersionStrToIntegers(u"1.2.3.4", P), 3);
  EXPECT_EQ(P[0], 1);
  EXPECT_EQ(P[1], 2);
  EXPECT_EQ(P[2], 3);
  EXPECT_EQ(VersionStrToIntegers(u"5", std::span<int32_t>()), 0);
}

struct TTimeCase {
  int32_t Ms;
  const char16_t* Text;
};

void PrintTo(const TTimeCase& C, std::ostream* OS) { *OS << C.Ms; }

class TimeMsTest : public testing::TestWithParam<TTimeCase> {};

TEST_P(TimeMsTest, Formats) { EXPECT_EQ(TimeMsToStr(GetParam().Ms), String(GetParam().Text)); }

// Minutes are not carried over into hours: 6000000 / 60000 = 100. For 65123 the parts are 60000 +
// 5000 + 123.
INSTANTIATE_TEST_SUITE_P(Table, TimeMsTest,
                         testing::Values(TTimeCase{65123, u"01:05.123"}, TTimeCase{0, u"00:00.000"},
                                         TTimeCase{999, u"00:00.999"}, TTimeCase{6000000, u"100:00.000"},
                                         TTimeCase{59999, u"00:59.999"}));

TEST(KivUtilsTest, TimeParts) {
  int32_t M, S, L;
  GetFormattedTime(125042, M, S, L);
  EXPECT_EQ(M, 2);
  EXPECT_EQ(S, 5);
  EXPECT_EQ(L, 42);
  // Both parts are cut towards zero and keep the sign, so they still add up: -1*1000 - 500 =
  // -1500.
  EXPECT_EQ(TimeToSeconds(-1500), -1);
  EXPECT_EQ(TimeToMS(-1500), -500);
  EXPECT_EQ(TimeToMS(2750), 750);
}

TEST(KivUtilsTest, GuidText) {
  const String G = CreateRandomGUID();
  ASSERT_EQ(G.size(), 36u);
  // 32 hexadecimal digits in groups of 8, 4, 4, 4 and 12 leave the hyphens at these places; there
  // are no braces.
  for (size_t I : {8u, 13u, 18u, 23u}) EXPECT_EQ(G[I], u'-');
  for (char16_t C : G) EXPECT_TRUE(C == u'-' || (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'F'));
  EXPECT_NE(CreateRandomGUID(), G);
}

TEST(KivUtilsTest, NamesAndTexts) {
  // The leading sign vanishes, the inner ones become blanks, and the two at the end leave a single
  // blank.
  EXPECT_EQ(RemoveForbiddenSymbolsFromFN(u"<a/b:c?>"), u"a b c ");
  EXPECT_EQ(RemoveForbiddenSymbolsFromFN(u"plain"), u"plain");
  EXPECT_EQ(RemoveForbiddenSymbolsFromFN(u"*"), u"");
  EXPECT_EQ(RemoveDoubleQuotas(u"\"ab\""), u"ab");
  // A text of two characters stays as it is, while the three characters below lose their opening
  // quote even without a closing one.
  EXPECT_EQ(RemoveDoubleQuotas(u"\"a"), u"\"a");
  EXPECT_EQ(RemoveDoubleQuotas(u"\"ab"), u"ab");
  EXPECT_EQ(GetUpLevelOfPath(u"/a/b/c/"), u"/a/b/");
  EXPECT_EQ(GetUpLevelOfPath(u"/a/b/c"), u"/a/b/");
  EXPECT_TRUE(IsLatin1String(u""));
  EXPECT_TRUE(IsLatin1String(u"abc~"));
  // The test is narrower than Latin-1: U+00E9 belongs to that set and is still refused.
  EXPECT_FALSE(IsLatin1String(u"caf\u00e9"));
}

TEST(KivUtilsTest, FontStylesAndNumbers) {
  // Reading accepts commas or blanks, any case and an optional fs prefix; writing uses commas, no
  // prefix and a fixed order.
  EXPECT_EQ(StrToFontStyles(u"Bold,STRIKEOUT"), fsBold | fsStrikeOut);
  EXPECT_EQ(StrToFontStyles(u"fsItalic fsUnderline"), fsItalic | fsUnderline);
  EXPECT_EQ(StrToFontStyles(u""), 0);
  EXPECT_EQ(FontStylesToStr(0), u"");
  EXPECT_EQ(FontStylesToStr(fsBold | fsItalic | fsUnderline | fsStrikeOut), u"Bold,Italic,Underline,Strikeout");
  EXPECT_EQ(FontStylesToStr(fsUnderline), u"Underline");
  EXPECT_EQ(FloatToStr2(1.5), u"1.5");
  EXPECT_EQ(FloatToStr2(2.0), u"2");
  EXPECT_EQ(FloatToStrDigits(3.14159, 2), u"3.14");
  EXPECT_DOUBLE_EQ(StrToFloat2(u"2.25"), 2.25);
  EXPECT_DOUBLE_EQ(StrToFloat2(u""), 0.0);
  EXPECT_DOUBLE_EQ(StrToFloat2(u"abc"), 0.0);
  KivErrMessage(u"caption", u"ignored");
  EXPECT_EQ(Rect2(1, 2, 3, 4).Bottom, 4);
  EXPECT_EQ(Point2(5, 6).Y, 6);
  EXPECT_FLOAT_EQ(GetSinglePoint(0.5f, 1.5f).X, 0.5f);
}

}  // namespace
