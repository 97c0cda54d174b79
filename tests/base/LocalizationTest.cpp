#include "base/Localization.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <utility>

namespace {

// A language with a few texts in "Main" and the shared ones in "Common",
// looked up the way the application's translator does.
String GermanTexts(const String& Section, const String& Id, const String& Default) {
  static const std::map<std::pair<String, String>, String> Texts = {
      {{u"Main", u"Open"}, u"Öffnen"},
      {{u"Common", u"Size_KB"}, u"kB"},
      {{u"Common", u"Size_Byte"}, u"Byte"},
      {{u"Common", u"Cancel"}, u"Abbrechen"},
  };
  if (!Section.empty())
    if (auto It = Texts.find({Section, Id}); It != Texts.end()) return It->second;
  if (auto It = Texts.find({u"Common", Id}); It != Texts.end()) return It->second;
  return Default;
}

// Converter that tags what it was asked, to show which one was used.
class TTaggingConverter : public TDateConverter {
public:
  using TDateConverter::TDateConverter;
  String DateToStrInt(const TDateComponents& Date, const String& AFormat) const override {
    return u"<" + AFormat + u">" + DateToString(Date, u"YYYY-MM-DD");
  }
};

// The module's values are process-wide; every test starts from the defaults
// and puts back what it changed.
class Localization : public ::testing::Test {
protected:
  void TearDown() override {
    Translate = nullptr;
    DecimalSeparator = u'.';
    FullLanguageName = u"English";
    FinalizeLocalization();
  }
};

TDateComponents Date(uint16_t Y, uint16_t M, uint16_t D) {
  TDateComponents R;
  R.Year = Y;
  R.Month = M;
  R.Day = D;
  return R;
}

}  // namespace

TEST_F(Localization, TextsWithoutTranslator) {
  EXPECT_EQ(Lng(u"Common", u"Foo"), u"?Foo@Common");
  EXPECT_EQ(Lang(u"Common", u"Foo", u"Bar"), u"Bar");
  EXPECT_EQ(LangID(u"Common:Size_KB:KB"), u"KB");
  EXPECT_EQ(LangID(u"Main:Open"), u"?Open@Main");
  EXPECT_EQ(LangID(u"plain text"), u"plain text");
  EXPECT_EQ(LangID(u""), u"");
  // A default holding ':' makes the reference come back whole.
  EXPECT_EQ(LangID(u"Main:Time:at 10:30"), u"Main:Time:at 10:30");
}

TEST_F(Localization, TextsThroughInstalledTranslator) {
  Translate = GermanTexts;
  EXPECT_EQ(Lang(u"Main", u"Open", u"Open"), u"Öffnen");
  EXPECT_EQ(Lang(u"Main", u"Cancel", u"?Cancel?"), u"Abbrechen");  // found in Common
  EXPECT_EQ(Lang(u"Main", u"Missing", u"?Missing?"), u"?Missing?");
  EXPECT_EQ(Lng(u"Main", u"Open"), u"Öffnen");
  EXPECT_EQ(Lng(u"Main", u"Missing"), u"?Missing@Main");
  EXPECT_EQ(LangID(u"Common:Size_KB:KB"), u"kB");
  EXPECT_EQ(LangID(u"Main:Open"), u"Öffnen");
  EXPECT_EQ(LangID(u":Cancel:x"), u"Abbrechen");  // empty section: Common only
}

TEST_F(Localization, LanguageNameAndVariant) {
  struct Case {
    const char16_t* Full;
    const char16_t* Name;
    const char16_t* Sub;
  } Cases[] = {
      {u"English (UK)", u"English", u"UK"},
      {u"English", u"English", u""},
      {u"Portugese (Brazilian)", u"Portugese", u"Brazilian"},
      {u"Chinese\t (PR China)", u"Chinese", u"PR China"},
      {u"Odd (a (b))", u"Odd", u"a (b)"},
      {u"Open (x", u"Open", u"x"},
      {u"", u"", u""},
  };
  for (const Case& C : Cases) {
    FullLanguageName = C.Full;
    EXPECT_EQ(LanguageName(), String(C.Name)) << testing::PrintToString(std::u16string(C.Full));
    EXPECT_EQ(SubLanguage(), String(C.Sub)) << testing::PrintToString(std::u16string(C.Full));
  }
}

TEST_F(Localization, FloatTextUsesTheSeparatorInForce) {
  EXPECT_EQ(FloatToStrEx(1.5, 2), u"1.5");
  EXPECT_EQ(FloatToStrEx(3.0, 2), u"3");
  EXPECT_EQ(FloatToStrEx(2.125, 2, u','), u"2,13");
  DecimalSeparator = u',';
  EXPECT_EQ(FloatToStrEx(1.25, 2), u"1,25");
  EXPECT_EQ(FloatToStrEx(1.25, 2, u'.'), u"1.25");  // an explicit separator wins
  EXPECT_EQ(FloatToStrEx(-0.5, 1), u"-0,5");
}

TEST_F(Localization, ReadsCommaOrPoint) {
  struct Case {
    const char16_t* Text;
    bool Ok;
    double Value;
  } Cases[] = {
      {u"1,5", true, 1.5},   {u"1.5", true, 1.5},    {u"-2,25", true, -2.25}, {u"10", true, 10},
      {u"1,234.5", false, 0}, {u"1.2.3", false, 0},  {u"", false, 0},        {u"abc", false, 0},
      {u"1,5 ", false, 0},   {u"1e3", true, 1000},   {u"٣", false, 0},
  };
  for (const Case& C : Cases) {
    double X = 99;
    EXPECT_EQ(StrToFloatEx(C.Text, X), C.Ok) << testing::PrintToString(std::u16string(C.Text));
    if (C.Ok) {
      EXPECT_DOUBLE_EQ(X, C.Value) << testing::PrintToString(std::u16string(C.Text));
    }
  }
}

TEST_F(Localization, ByteSizes) {
  struct Case {
    int64_t N;
    const char16_t* Want;
  } Cases[] = {
      {0, u"0 byte"},
      {512, u"512 byte"},
      {1023, u"1023 byte"},
      {1024, u"1 KB"},
      {1536, u"1.5 KB"},
      {10 * 1024 - 1, u"10 KB"},  // 9.999 rounds at two decimals to a whole 10
      {10485760, u"10 MB"},
      {123456789, u"118 MB"},
      {1073741824, u"1 GB"},
      {5LL * 1073741824 + 536870912, u"5.5 GB"},
      {3000LL * 1073741824, u"3000 GB"},
  };
  for (const Case& C : Cases) EXPECT_EQ(ByteSizeToString(C.N), String(C.Want)) << C.N;
  EXPECT_EQ(ByteSizeToString(15 * 1048576 + 314573), u"15.3 MB");

  DecimalSeparator = u',';
  EXPECT_EQ(ByteSizeToString(1536), u"1,5 KB");
  Translate = GermanTexts;
  EXPECT_EQ(ByteSizeToString(1536), u"1,5 kB");
  EXPECT_EQ(ByteSizeToString(100), u"100 Byte");
  EXPECT_EQ(ByteSizeToString(10485760), u"10 MB");  // no translation: the default unit
}

TEST_F(Localization, DatesThroughTheConverters) {
  const TDateComponents D = Date(2024, 3, 5);
  EXPECT_EQ(DateToStringLocal(D, false), u"05.03.2024");
  EXPECT_EQ(DateToStringLocal(D, true), u"05.03.2024");
  EXPECT_EQ(TDateConverter::DateToStr(nullptr, D), u"05.03.2024");

  SetDateConverters(new TDateConverter(u"D.M.YY"), new TTaggingConverter(u"Long"));
  EXPECT_EQ(DateToStringLocal(D, false), u"5.3.24");
  EXPECT_EQ(DateToStringLocal(D, true), u"<Long>2024-03-05");
  EXPECT_EQ(LongDateFormat->DateToStr(D), u"<Long>2024-03-05");

  // Replacing frees the previous converters (the sanitizer sees a leak otherwise).
  SetDateConverters(new TDateConverter(u"YYYY"), nullptr);
  EXPECT_EQ(DateToStringLocal(D, false), u"2024");
  EXPECT_EQ(DateToStringLocal(D, true), u"05.03.2024");
}

TEST(LocalizationDeathTest, ConvertersAreFreedBeforeTheLeakReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit is final for a process, so it runs in a child whose standard output
  // (where the leak report goes) is sent to the checked error stream.
  EXPECT_EXIT(
      {
        DisableShowLeaks = false;
        SetDateConverters(new TDateConverter(u"Short"), new TDateConverter(u"Long"));
        dup2(2, 1);
        std::exit(0);
      },
      testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("TDateConverter")));
}
