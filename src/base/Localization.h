#pragma once
// The single entry for user-visible texts and locale-dependent formatting.
//
// Code asks for a text by section and identifier; the answer comes from the
// replaceable translator `Translate`, which the application installs at
// start-up (until then every text is its default). A text reference is one
// string "Section:Id" or "Section:Id:Default".
//
// The values below are written during start-up on the main thread (the
// platform locale settings fill the separator and the date converters, the
// application installs the translator and the language name) and only read
// afterwards; the functions may then run on any thread as long as the
// installed translator may.

#include <cstdint>

#include "base/DateTime.h"
#include "base/RefObject.h"
#include "base/Types.h"

// Translator: the text for Id in Section, or Default when there is none. It
// must not throw.
using TTranslateProc = String (*)(const String& Section, const String& Id, const String& Default);
extern TTranslateProc Translate;  // nullptr until the application installs one

// Writes dates in one style. The base class formats with DateToString and its
// Format as mask; the platform's converter overrides DateToStrInt.
class TDateConverter : public TRefObject {
public:
  explicit TDateConverter(String AFormat) : Format(std::move(AFormat)) {}
  String Format;

  String DateToStr(const TDateComponents& Date) const { return DateToStrInt(Date, Format); }
  // Nil-safe form: without a converter the date is written "DD.MM.YYYY".
  static String DateToStr(const TDateConverter* Converter, const TDateComponents& Date);
  virtual String DateToStrInt(const TDateComponents& Date, const String& AFormat) const;
};

extern String FullLanguageName;  // "English", possibly with a variant: "English (UK)"
extern char16_t DecimalSeparator;  // '.' until the locale settings run
// Owned references (nil until the locale settings create them); replace them
// only through SetDateConverters.
extern TDateConverter* ShortDateFormat;
extern TDateConverter* LongDateFormat;
// Text references of the byte-size units.
extern String IDSize_Bytes;
extern String IDSize_KB;
extern String IDSize_MB;
extern String IDSize_GB;

// Takes over the references given (either may be nil) and frees the previous
// converters.
void SetDateConverters(TDateConverter* ShortFormat, TDateConverter* LongFormat);
// Shut-down: frees the date converters. Runs by itself at exit, before the
// leak report, once converters have been installed.
void FinalizeLocalization();

// Translate(Section, Id, Default), or Default when no translator is installed.
String Lang(const String& Section, const String& Id, const String& Default);
// The translated text, or "?" + Id + "@" + Section when there is none.
String Lng(const String& Section, const String& Id);
// The text a reference names: three parts go to Lang, two to Lng; anything
// else (no ':' or more than two) comes back unchanged.
String LangID(const String& Ref);
// FullLanguageName without its parenthesised variant, and the variant alone.
String LanguageName();
String SubLanguage();

// FloatToStr(X, Digits) with Sep, or DecimalSeparator when Sep is 0, as the
// decimal separator.
String FloatToStrEx(double X, int32_t Digits, char16_t Sep = 0);
// Reads a number whose decimal point is ',' or '.'; true when the whole text
// reads. X is set to what was read (0 for nothing).
bool StrToFloatEx(const String& S, double& X);
// "1.5 KB": a byte count with one of the localised units byte, KB, MB, GB.
String ByteSizeToString(int64_t N);
// The date through LongDateFormat or ShortDateFormat.
String DateToStringLocal(const TDateComponents& Date, bool Long);

// Names of languages, for callers that list them.
inline constexpr const char16_t* CLANG_RUSSIAN = u"Russian";
inline constexpr const char16_t* CLANG_FARSI = u"Farsi";
inline constexpr const char16_t* CLANG_HUNGARIAN = u"Hungarian";
inline constexpr const char16_t* CLANG_SLOVENIAN = u"Slovenian";
inline constexpr const char16_t* CLANG_CATALAN = u"Catalan";
inline constexpr const char16_t* CLANG_SPANISH = u"Spanish";
inline constexpr const char16_t* CLANG_SWEDISH = u"Swedish";
inline constexpr const char16_t* CLANG_ROMANIAN = u"Romanian";
inline constexpr const char16_t* CLANG_CZECH = u"Czech";
inline constexpr const char16_t* CLANG_POLISH = u"Polish";
inline constexpr const char16_t* CLANG_KOREAN = u"Korean";
inline constexpr const char16_t* CLANG_UKRAINIAN = u"Ukrainian";
inline constexpr const char16_t* CLANG_SLOVAK = u"Slovak";
inline constexpr const char16_t* CLANG_FINNISH = u"Finnish";
inline constexpr const char16_t* CLANG_AFRIKAANS = u"Afrikaans";
inline constexpr const char16_t* CLANG_ALBANIAN = u"Albanian";
inline constexpr const char16_t* CLANG_BASQUE = u"Basque";
inline constexpr const char16_t* CLANG_BELARUSIAN = u"Belarusian";
inline constexpr const char16_t* CLANG_BULGARIAN = u"Bulgarian";
inline constexpr const char16_t* CLANG_DANISH = u"Danish";
inline constexpr const char16_t* CLANG_ESTONIAN = u"Estonian";
inline constexpr const char16_t* CLANG_FAEROESE = u"Faeroese";
inline constexpr const char16_t* CLANG_GREEK = u"Greek";
inline constexpr const char16_t* CLANG_HEBREW = u"Hebrew";
inline constexpr const char16_t* CLANG_ICELANDIC = u"Icelandic";
inline constexpr const char16_t* CLANG_INDONESIAN = u"Indonesian";
inline constexpr const char16_t* CLANG_JAPANESE = u"Japanese";
inline constexpr const char16_t* CLANG_LATVIAN = u"Latvian";
inline constexpr const char16_t* CLANG_LITHUANIAN = u"Lithuanian";
inline constexpr const char16_t* CLANG_NORWEGIAN = u"Norwegian";
inline constexpr const char16_t* CLANG_THAI = u"Thai";
inline constexpr const char16_t* CLANG_TURKISH = u"Turkish";
inline constexpr const char16_t* CLANG_VIETNAMESE = u"Vietnamese";
inline constexpr const char16_t* CLANG_ITALIAN = u"Italian";
inline constexpr const char16_t* CLANG_ITALIAN_SWISS = u"Italian (Swiss)";
inline constexpr const char16_t* CLANG_DUTCH = u"Dutch";
inline constexpr const char16_t* CLANG_DUTCH_BELGIAN = u"Dutch (Belgian)";
inline constexpr const char16_t* CLANG_PORTUGESE = u"Portugese";
inline constexpr const char16_t* CLANG_PORTUGESE_BRAZILIAN = u"Portugese (Brazilian)";
inline constexpr const char16_t* CLANG_CROATIAN = u"Croatian";
inline constexpr const char16_t* CLANG_SERBIAN_LATIN = u"Serbian (Latin)";
inline constexpr const char16_t* CLANG_SERBIAN_CYRILLIC = u"Serbian (Cyrillic)";
inline constexpr const char16_t* CLANG__ENGLISH = u"English";
inline constexpr const char16_t* CLANG_ENGLISH_USA = u"English (USA)";
inline constexpr const char16_t* CLANG_ENGLISH_UK = u"English (UK)";
inline constexpr const char16_t* CLANG_ENGLISH_AUSTRALIAN = u"English (Australian)";
inline constexpr const char16_t* CLANG_ENGLISH_CANADIAN = u"English (Canadian)";
inline constexpr const char16_t* CLANG_ENGLISH_NEW_ZEALAND = u"English (New Zealand)";
inline constexpr const char16_t* CLANG_ENGLISH_IRISH = u"English (Irish)";
inline constexpr const char16_t* CLANG_ENGLISH_SOUTH_AFRICA = u"English (South Africa)";
inline constexpr const char16_t* CLANG_ENGLISH_JAMAICA = u"English (Jamaica)";
inline constexpr const char16_t* CLANG_ENGLISH_CARIBBEAN = u"English (Caribbean)";
inline constexpr const char16_t* CLANG_ENGLISH_BELIZE = u"English (Belize)";
inline constexpr const char16_t* CLANG_ENGLISH_TRINIDAD = u"English (Trinidad)";
inline constexpr const char16_t* CLANG_FRENCH = u"French";
inline constexpr const char16_t* CLANG_FRENCH_BELGIAN = u"French (Belgian)";
inline constexpr const char16_t* CLANG_FRENCH_CANADIAN = u"French (Canadian)";
inline constexpr const char16_t* CLANG_FRENCH_SWISS = u"French (Swiss)";
inline constexpr const char16_t* CLANG_FRENCH_LUXEMBOURG = u"French (Luxembourg)";
inline constexpr const char16_t* CLANG_GERMAN = u"German";
inline constexpr const char16_t* CLANG_GERMAN_SWISS = u"German (Swiss)";
inline constexpr const char16_t* CLANG_GERMAN_AUSTRIAN = u"German (Austrian)";
inline constexpr const char16_t* CLANG_GERMAN_LUXEMBOURG = u"German (Luxembourg)";
inline constexpr const char16_t* CLANG_GERMAN_LIECHTENSTEIN = u"German (Liechtenstein)";
inline constexpr const char16_t* CLANG_ARABIC = u"Arabic";
inline constexpr const char16_t* CLANG_ARABIC_SAUDI_ARABIA = u"Arabic (Saudi Arabia)";
inline constexpr const char16_t* CLANG_ARABIC_IRAQ = u"Arabic (Iraq)";
inline constexpr const char16_t* CLANG_ARABIC_EGYPT = u"Arabic (Egypt)";
inline constexpr const char16_t* CLANG_ARABIC_LIBYA = u"Arabic (Libya)";
inline constexpr const char16_t* CLANG_ARABIC_ALGERIA = u"Arabic (Algeria)";
inline constexpr const char16_t* CLANG_ARABIC_MOROCCO = u"Arabic (Morocco)";
inline constexpr const char16_t* CLANG_ARABIC_TUNISIA = u"Arabic (Tunisia)";
inline constexpr const char16_t* CLANG_ARABIC_OMAN = u"Arabic (Oman)";
inline constexpr const char16_t* CLANG_ARABIC_YEMEN = u"Arabic (Yemen)";
inline constexpr const char16_t* CLANG_ARABIC_SYRIA = u"Arabic (Syria)";
inline constexpr const char16_t* CLANG_ARABIC_JORDAN = u"Arabic (Jordan)";
inline constexpr const char16_t* CLANG_ARABIC_LEBANON = u"Arabic (Lebanon)";
inline constexpr const char16_t* CLANG_ARABIC_KUWAIT = u"Arabic (Kuwait)";
inline constexpr const char16_t* CLANG_ARABIC_UAE = u"Arabic (U.A.E)";
inline constexpr const char16_t* CLANG_ARABIC_BAHRAIN = u"Arabic (Bahrain)";
inline constexpr const char16_t* CLANG_ARABIC_QATAR = u"Arabic (Qatar)";
inline constexpr const char16_t* CLANG_CHINESE = u"Chinese";
inline constexpr const char16_t* CLANG_CHINESE_PR_CHINA = u"Chinese (PR China)";
inline constexpr const char16_t* CLANG_CHINESE_TAIWAN = u"Chinese (Taiwan)";
inline constexpr const char16_t* CLANG_CHINESE_HONG_KONG = u"Chinese (Hong Kong)";
inline constexpr const char16_t* CLANG_CHINESE_SINGAPORE = u"Chinese (Singapore)";
