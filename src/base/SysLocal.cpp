#include "base/SysLocal.h"

String (*GetUserLanguage)() = nullptr;
String (*GetLocalizedSeparator)(int32_t Kind) = nullptr;
String (*GetLocalizedDate)(const TDateComponents& Date, int32_t Style) = nullptr;
std::vector<String> (*GetLocalizedDateComponents)(bool Months, bool Short) = nullptr;

namespace {
constexpr char16_t DefaultDecimalSeparator = u'.';

template <std::size_t N>
void FillNames(String (&Table)[N], const std::vector<String>& Names) {
  for (std::size_t I = 0; I < N && I < Names.size(); ++I)
    if (!Names[I].empty()) Table[I] = Names[I];
}
}  // namespace

int32_t DateStyleOfName(const String& Name) {
  if (Name == u"Short") return 1;
  if (Name == u"Medium") return 2;
  if (Name == u"Long") return 3;
  if (Name == u"Full") return 4;
  return 2;
}

String TMacDateConverter::DateToStrInt(const TDateComponents& Date, const String& AFormat) const {
  if (!GetLocalizedDate) return TDateConverter::DateToStrInt(Date, String());
  return GetLocalizedDate(Date, DateStyleOfName(AFormat));
}

String GetLanguageName(const String&) { return GetUserLanguage ? GetUserLanguage() : String(); }

void InitSysLocal() {
  if (GetUserLanguage) FullLanguageName = GetLanguageName(String());
  if (GetLocalizedSeparator) {
    const String Sep = GetLocalizedSeparator(0);
    DecimalSeparator = Sep.empty() ? DefaultDecimalSeparator : Sep[0];
  }
  SetDateConverters(new TMacDateConverter(u"Short"), new TMacDateConverter(u"Long"));
  if (GetLocalizedDateComponents) {
    FillNames(LongDays, GetLocalizedDateComponents(false, false));
    FillNames(ShortDays, GetLocalizedDateComponents(false, true));
    FillNames(LongMonth, GetLocalizedDateComponents(true, false));
    FillNames(ShortMonth, GetLocalizedDateComponents(true, true));
  }
}
