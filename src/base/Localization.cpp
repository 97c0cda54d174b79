#include "base/Localization.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/BasicTypes.h"

TTranslateProc Translate = nullptr;

String FullLanguageName = u"English";
char16_t DecimalSeparator = u'.';
TDateConverter* ShortDateFormat = nullptr;
TDateConverter* LongDateFormat = nullptr;
String IDSize_Bytes = u"Common:Size_Byte:byte";
String IDSize_KB = u"Common:Size_KB:KB";
String IDSize_MB = u"Common:Size_MB:MB";
String IDSize_GB = u"Common:Size_GB:GB";

String TDateConverter::DateToStr(const TDateConverter* Converter, const TDateComponents& Date) {
  return Converter ? Converter->DateToStr(Date) : DateToString(Date, String());
}

String TDateConverter::DateToStrInt(const TDateComponents& Date, const String& AFormat) const {
  return DateToString(Date, AFormat);
}

void SetDateConverters(TDateConverter* ShortFormat, TDateConverter* LongFormat) {
  // The converters given were made before this call, so the leak report is
  // already registered for exit; registering the release after it makes the
  // release run first, and the converters never show as leaks.
  static bool FreedAtExit = false;
  if (!FreedAtExit && (ShortFormat || LongFormat)) FreedAtExit = std::atexit(FinalizeLocalization) == 0;
  TRefObject::Free(std::exchange(ShortDateFormat, ShortFormat));
  TRefObject::Free(std::exchange(LongDateFormat, LongFormat));
}

void FinalizeLocalization() { SetDateConverters(nullptr, nullptr); }

String Lang(const String& Section, const String& Id, const String& Default) {
  return Translate ? Translate(Section, Id, Default) : Default;
}

String Lng(const String& Section, const String& Id) {
  static const String NoTranslation = u"-notranslation-";
  String R = Lang(Section, Id, NoTranslation);
  if (R == NoTranslation) return u'?' + Id + u'@' + Section;
  return R;
}

String LangID(const String& Ref) {
  std::vector<String> Parts;
  size_t Start = 0;
  for (size_t P; (P = Ref.find(u':', Start)) != String::npos; Start = P + 1) Parts.push_back(Ref.substr(Start, P - Start));
  Parts.push_back(Ref.substr(Start));
  if (Parts.size() == 3) return Lang(Parts[0], Parts[1], Parts[2]);
  if (Parts.size() == 2) return Lng(Parts[0], Parts[1]);
  return Ref;
}

String LanguageName() {
  const size_t P = FullLanguageName.find(u'(');
  if (P == String::npos) return FullLanguageName;
  size_t End = P;
  while (End > 0 && FullLanguageName[End - 1] <= u' ') --End;
  return FullLanguageName.substr(0, End);
}

String SubLanguage() {
  const size_t P = FullLanguageName.find(u'(');
  if (P == String::npos) return String();
  String R = FullLanguageName.substr(P + 1);
  if (!R.empty() && R.back() == u')') R.pop_back();
  return R;
}

String FloatToStrEx(double X, int32_t Digits, char16_t Sep) {
  String R = FloatToStr(X, Digits);
  const char16_t Use = Sep != 0 ? Sep : DecimalSeparator;
  if (Use != u'.') {
    const size_t P = R.find(u'.');
    if (P != String::npos) R[P] = Use;
  }
  return R;
}

bool StrToFloatEx(const String& S, double& X) {
  X = 0;
  std::string A;
  A.reserve(S.size());
  for (char16_t C : S) {
    if (C > 0x7F) return false;
    A.push_back(C == u',' ? '.' : char(C));
  }
  const char* End = A.data() + A.size();
  const auto [Stop, Err] = std::from_chars(A.data(), End, X);
  if (Err != std::errc()) X = 0;
  return Err == std::errc() && Stop == End && !A.empty();
}

String ByteSizeToString(int64_t N) {
  const String* Unit;
  float Value;
  if (N < 1024) {
    Unit = &IDSize_Bytes;
    Value = float(N);
  } else if (N < 1048576) {
    Unit = &IDSize_KB;
    Value = float(N) / 1024.0f;
  } else if (N < 1073741824) {
    Unit = &IDSize_MB;
    Value = float(N) / 1048576.0f;
  } else {
    Unit = &IDSize_GB;
    Value = float(N) / 1073741824.0f;
  }
  const int32_t Digits = Value < 10 ? 2 : (Value < 100 ? 1 : 0);
  return FloatToStrEx(Value, Digits, 0) + u' ' + LangID(*Unit);
}

String DateToStringLocal(const TDateComponents& Date, bool Long) {
  return TDateConverter::DateToStr(Long ? LongDateFormat : ShortDateFormat, Date);
}
