#include "platform/linux/LinuxLanguage.h"

#include <gtest/gtest.h>

#include <ostream>

#include "app/core/LangTypes.h"
#include "base/Localization.h"
#include "base/UTF8.h"

namespace {

struct TLangCase {
  const char* LocaleID;
  const char16_t* Name;
  const char16_t* DefLang;  // the language the program chooses for it
};

void PrintTo(const TLangCase& C, std::ostream* OS) { *OS << C.LocaleID; }

class UserLanguageNameTest : public testing::TestWithParam<TLangCase> {};

TEST_P(UserLanguageNameTest, NamesAndChosenLanguage) {
  const String Name = UserLanguageName(GetParam().LocaleID);
  EXPECT_EQ(Name, String(GetParam().Name));
  const String Saved = FullLanguageName;
  FullLanguageName = Name;
  EXPECT_EQ(GetDefLang(), String(GetParam().DefLang));
  FullLanguageName = Saved;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UserLanguageNameTest,
    testing::Values(TLangCase{"zh_TW", u"Chinese (Traditional)", u"Chinese Traditional"},
                    TLangCase{"zh_MO", u"Chinese (Traditional)", u"Chinese Traditional"},
                    TLangCase{"zh-Hant", u"Chinese (Traditional)", u"Chinese Traditional"},
                    TLangCase{"zh_Hant_HK", u"Chinese (Traditional)", u"Chinese Traditional"},
                    TLangCase{"zh_CN", u"Chinese (Simplified)", u"Chinese Simplified"},
                    TLangCase{"zh_SG", u"Chinese (Simplified)", u"Chinese Simplified"},
                    TLangCase{"zh-Hans", u"Chinese (Simplified)", u"Chinese Simplified"},
                    TLangCase{"de_DE", u"German (Germany)", u"German"},
                    TLangCase{"pt_BR", u"Portuguese (Brazil)", u"English"}));

TEST(UserLanguageNameTest, HongKongKeepsItsRegion) {
  const String Name = UserLanguageName("zh_HK");
  EXPECT_TRUE(Name.starts_with(u"Chinese (Hong Kong")) << StringToSysPath(Name);
  const String Saved = FullLanguageName;
  FullLanguageName = Name;
  EXPECT_EQ(GetDefLang(), u"Chinese Simplified");
  FullLanguageName = Saved;
}

}  // namespace
