#pragma once
// Locale-dependent globals filled once at start-up from the user's platform
// locale: the language name and decimal separator, the short and long date
// converters, and the month and weekday name tables. Until InitSysLocal runs
// the English defaults stand.
//
// The platform supplies the locale through the hooks below (its install
// function sets them); InitSysLocal works with whatever is installed.

#include <cstdint>
#include <vector>

#include "base/DateTime.h"
#include "base/Localization.h"
#include "base/Types.h"

// Display name, in US English, of the user's first preferred language: the
// language, with the region in parentheses when there is one; empty when the
// system lists none.
extern String (*GetUserLanguage)();
// Decimal separator of the user's number locale; Kind does not change it.
extern String (*GetLocalizedSeparator)(int32_t Kind);
// Date only, in the user's date locale; Style 1 short, 2 medium, 3 long, 4 full.
extern String (*GetLocalizedDate)(const TDateComponents& Date, int32_t Style);
// Month names (January first) or weekday names (Sunday first), abbreviated
// when Short.
extern std::vector<String> (*GetLocalizedDateComponents)(bool Months, bool Short);

// A date converter writing the platform's localized date; Format is a style
// name: "Short", "Medium", "Long" or "Full" (exact; anything else is medium).
class TMacDateConverter : public TDateConverter {
public:
  using TDateConverter::TDateConverter;
  String DateToStrInt(const TDateComponents& Date, const String& AFormat) const override;
};

// 1 to 4 for the style names above; 2 for any other.
int32_t DateStyleOfName(const String& Name);
// The platform's user language; the argument is not used.
String GetLanguageName(const String& Name);
// Start-up, main thread, before the first window: fills FullLanguageName,
// DecimalSeparator, the two date converters and the name tables. A hook that
// is not installed leaves its values as they are; names are replaced entry by
// entry, and an empty or missing entry keeps the one before.
void InitSysLocal();
