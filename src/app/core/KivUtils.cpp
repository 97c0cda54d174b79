/*
 * Small helpers for the engine: version numbers, times, file names, font styles and number texts,
 * plus the hook for error messages. Apart from that hook they keep no state. The version functions
 * build on each other: VersionStrToInteger packs what VersionStrToIntegers parses into one
 * comparable number.
 */
#include "app/core/KivUtils.h"

#include "base/BasicTypes.h"
#include "app/core/NumberText.h"
#include "base/SysString.h"
#include "files/FileUtils.h"

namespace {
void NoErrMessage(const String&, const String&) {}

bool IsForbiddenFNChar(char16_t C) {
  switch (C) {
    case u':': case u'?': case u'"': case u'\\': case u'/': case u'|': case u'*': case u'>': case u'<':
      return true;
    default:
      return false;
  }
}
}  // namespace

// Messages are dropped until a real handler is installed, so the pointer can be called without
// one.
TKivErrMessageProc KivErrMessage = &NoErrMessage;

TKivRect Rect2(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) { return {Left, Top, Right, Bottom}; }
TKivPoint Point2(int32_t X, int32_t Y) { return {X, Y}; }
TSinglePoint GetSinglePoint(float X, float Y) { return {X, Y}; }

// Returns how many parts were read; those beyond the count are not written, except that the first
// is zeroed. Leading blanks are skipped, and a later blank or other character ends the parse:
// "12.5 Beta" gives 12 and 5. A leading dot implies an empty first part, so ".5" gives 0 and 5.
int32_t VersionStrToIntegers(const String& Text, std::span<int32_t> Parts) {
  const int32_t N = int32_t(Parts.size());
  int32_t Count = 0;
  if (N >= 1) Parts[0] = 0;
  for (char16_t C : Text) {
    if (C < 33) {
      if (Count > 0) break;
      continue;
    }
    if (C == u'.') {
      Count = Count == 0 ? 2 : Count + 1;
      if (Count > N) {
        Count = N;
        break;
      }
      Parts[size_t(Count - 1)] = 0;
    } else if (C >= u'0' && C <= u'9') {
      if (Count == 0) {
        if (N < 1) break;
        Count = 1;
      }
      int32_t& P = Parts[size_t(Count - 1)];
      // Computed in 64 bits, so an overlong run of digits wraps when narrowed instead of
      // overflowing a signed multiplication.
      P = int32_t(int64_t(P) * 10 + (C - u'0'));
    } else {
      break;
    }
  }
  return Count;
}

// Major times 100 plus minor: "12.5" gives 1205. A longer minor loses its last digits so that it
// cannot spill into the major: "12.345" becomes 1234. Text without a number gives 0.
int32_t VersionStrToInteger(const String& Text) {
  int32_t Parts[2] = {0, 0};
  const int32_t Count = VersionStrToIntegers(Text, Parts);
  int32_t Major = Count >= 1 ? Parts[0] : 0;
  int32_t Minor = Count >= 2 ? Parts[1] : 0;
  while (Minor >= 100) Minor /= 10;
  return Major * 100 + Minor;
}

String CreateRandomGUID() {
  const String S = GUID2Str(CreateGUID());
  return S.substr(1, 36);
}

// Each unit is what the larger ones leave: 61234 ms gives 1 minute, 61 - 60 = 1 second and 234 ms,
// which TimeMsToStr shows as "01:01.234".
void GetFormattedTime(int32_t Ms, int32_t& Minutes, int32_t& Seconds, int32_t& Milliseconds) {
  Minutes = Ms / 60000;
  Seconds = Ms / 1000 - Minutes * 60;
  Milliseconds = Ms - (Minutes * 60000 + Seconds * 1000);
}

String TimeMsToStr(int32_t Ms) {
  int32_t M, S, L;
  GetFormattedTime(Ms, M, S, L);
  return IntToStrLen(M, 2, u'0') + u":" + IntToStrLen(S, 2, u'0') + u"." + IntToStrLen(L, 3, u'0');
}

int32_t TimeToSeconds(int32_t Ms) { return Ms / 1000; }
int32_t TimeToMS(int32_t Ms) { return Ms - TimeToSeconds(Ms) * 1000; }

String GetUpLevelOfPath(const String& Path) {
  return ExtractFilePath(RemovePathDelimiter(Path), true);
}

// A forbidden character becomes a blank inside the name but is dropped at either end: "a:b?" turns
// into "a b".
String RemoveForbiddenSymbolsFromFN(const String& Name) {
  String R;
  for (size_t I = 0; I < Name.size(); ++I) {
    const char16_t C = Name[I];
    if (!IsForbiddenFNChar(C))
      R += C;
    else if (I != 0 && I + 1 != Name.size())
      R += u' ';
  }
  return R;
}

// Each end is stripped on its own, so a single quote mark goes too. Text shorter than three
// characters is returned unchanged.
String RemoveDoubleQuotas(const String& Text) {
  if (Text.size() < 3) return Text;
  String R = Text;
  if (!R.empty() && R.front() == u'"') R.erase(0, 1);
  if (!R.empty() && R.back() == u'"') R.pop_back();
  return R;
}

// The limit is 127, so "é" (233) already gives false; empty text gives true.
bool IsLatin1String(const String& Text) {
  for (char16_t C : Text)
    if (C > 127) return false;
  return true;
}

// Looks for the words anywhere in the text, so order and separators do not matter and unknown
// words are ignored. It reads back what FontStylesToStr writes.
TFontStyleSet StrToFontStyles(const String& Text) {
  const String L = WideLowerCase(Text);
  TFontStyleSet R = 0;
  if (L.find(u"bold") != String::npos) R |= fsBold;
  if (L.find(u"italic") != String::npos) R |= fsItalic;
  if (L.find(u"underline") != String::npos) R |= fsUnderline;
  if (L.find(u"strikeout") != String::npos) R |= fsStrikeOut;
  return R;
}

String FontStylesToStr(TFontStyleSet Styles) {
  String R;
  if (Styles & fsBold) R += u"Bold,";
  if (Styles & fsItalic) R += u"Italic,";
  if (Styles & fsUnderline) R += u"Underline,";
  if (Styles & fsStrikeOut) R += u"Strikeout,";
  if (!R.empty()) R.pop_back();
  return R;
}

String FloatToStr2(double Value) { return FloatToStr(Value, 10); }
String FloatToStrDigits(double Value, int32_t Digits) { return FloatToStr(Value, Digits); }

// Unreadable text gives 0.0, which a caller cannot tell from a real zero.
double StrToFloat2(const String& Text) {
  double V = 0.0;
  return TextToDouble(Text, V) ? V : 0.0;
}
