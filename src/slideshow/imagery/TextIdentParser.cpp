/*
 * Turns text parameters and lines into identifier strings and back. The long writer joins its
 * fields with ":" in a fixed order and StringToTextParams assigns them by position, so a field
 * moved on one side must move on the other, and in LongIdentToShortIdent, which picks fields by
 * number. Style words and the quoted lines text have their own pairs of functions, ToStyle with
 * StringToFontStyle and Strings2Str with Str2Strings, which serve the long and the short form
 * alike. Marking upper-case runs is left to the caller: no identifier function here calls
 * MarkUpperCase or UnmarkUpperCase.
 */
#include "slideshow/imagery/TextIdentParser.h"

#include <string>
#include <vector>

#include "base/BasicTypes.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "slideshow/imagery/IdentFields.h"

namespace {

constexpr size_t LongPrefixLength = 6;    // "Text: "
constexpr size_t ShortPrefixLength = 10;  // "VectTxt2: "

String Num(double V, int32_t Decimals) { return FloatToStr(V, Decimals); }

// Outside ASCII a character counts as upper case when lower-casing changes it, so letters without
// case do not open a run.
bool IsUpperChar(char16_t C) {
  if (C < 128) return C >= u'A' && C <= u'Z';
  return WideLowerCase(String(1, C)) != String(1, C);
}

}  // namespace

// The table fixes the order of the words, so equal sets give equal text; bold with underline gives
// "Bold,Underline" and the empty set an empty string.
String ToStyle(TFontStyleSet Style) {
  static const struct {
    TFontStyle S;
    const char16_t* Word;
  } Words[] = {{fs_Bold, u"Bold"}, {fs_Italic, u"Italic"}, {fs_Underline, u"Underline"}, {fs_StrikeOut, u"StrikeOut"}};
  String R;
  for (const auto& W : Words) {
    if (!(Style & FontStyleBit(W.S))) continue;
    if (!R.empty()) R += u',';
    R += W.Word;
  }
  return R;
}

String GenerateFontID(const String& FontName, TFontStyleSet Style) { return FontName + u":" + ToStyle(Style); }

TFontParams TextParamsToFontParams(const TTextParams& Params) {
  TFontParams F = DefFontParams();
  F.Name = Params.FontName;
  F.Style = Params.Style;
  return F;
}

// A nil or empty list gives just the two quotes, which Str2Strings reads back as no lines.
String Strings2Str(TStringList* Lines) {
  String R = u"\"";
  const int32_t N = Lines ? Lines->GetCount() : 0;
  for (int32_t I = 0; I < N; ++I) {
    if (I > 0) R += u"\r\n";
    R += Lines->GetString(I);
  }
  R += u'"';
  return R;
}

String TxtParamsToString(TStringList* Lines, const TTextParams& Params, const TTextTransformParams& Transform) {
  String R = u"Text: ";
  R += Params.FontName + u":";
  R += Num(Params.Scale, 6) + u":";
  R += Num(Params.OriginShift.X, 6) + u":";
  R += Num(Params.OriginShift.Y, 6) + u":";
  R += ToStyle(Params.Style) + u":";
  R += IntToStr(int32_t(Params.Align)) + u":";
  R += Num(Params.ScaleCorrection, 6) + u":";
  R += Num(Params.LineSpacing, 2) + u":";
  R += Transform.TextTransform ? u"1:" : u"0:";
  R += Strings2Str(Lines);
  return R;
}

String TextParamsToShortIdent2(TStringList* Lines, const TFontParams& Font) {
  return u"VectTxt2: " + Font.Name + u":" + ToStyle(Font.Style) + u":" + Strings2Str(Lines);
}

// Each line is marked on its own, so a run still open at the end of a line is closed there. For
// example ABc<D becomes <AB>c<<<D>, which UnmarkUpperCase reads as the run AB, c, a doubled sign
// and the run D.
TStringList* MarkUpperCase(TStringList* Lines) {
  auto* R = new TStringList();
  const int32_t N = Lines ? Lines->GetCount() : 0;
  for (int32_t I = 0; I < N; ++I) {
    const String S = Lines->GetString(I);
    String M;
    M.reserve(S.size() + 4);
    bool Run = false;
    for (const char16_t C : S) {
      if (C == u'<') {
        // An open run must be closed before the doubled sign: A< gives <A><<. Without that ">" the
        // reader would take the sign as part of the run.
        M += Run ? u"><<" : u"<<";
        Run = false;
      } else if (C == u'>') {
        M += Run ? u">>>" : u">>";
        Run = false;
      } else if (IsUpperChar(C)) {
        if (!Run) M += u'<';
        M += C;
        Run = true;
      } else {
        if (Run) M += u'>';
        M += C;
        Run = false;
      }
    }
    if (Run) M += u'>';
    R->Add(M);
  }
  return R;
}

TFontStyleSet StringToFontStyle(const String& Words) {
  TFontStyleSet R = 0;
  size_t Pos = 0;
  // Pos passes the size after the last word, which ends the loop. An empty string yields one empty
  // word, which matches nothing and leaves the set empty. Words must match in case and without
  // spaces.
  while (Pos <= Words.size()) {
    size_t Comma = Words.find(u',', Pos);
    if (Comma == String::npos) Comma = Words.size();
    const String W = Words.substr(Pos, Comma - Pos);
    if (W == u"Bold") R |= FontStyleBit(fs_Bold);
    else if (W == u"Italic") R |= FontStyleBit(fs_Italic);
    else if (W == u"Underline") R |= FontStyleBit(fs_Underline);
    else if (W == u"StrikeOut") R |= FontStyleBit(fs_StrikeOut);
    Pos = Comma + 1;
  }
  return R;
}

void Str2Strings(const String& Text, TStringList* Lines) {
  String S = Text;
  // Text of one character cannot hold a pair of quotes, so a lone quote stays as text.
  if (S.size() >= 2) {
    if (S.front() == u'"') S.erase(0, 1);
    if (!S.empty() && S.back() == u'"') S.pop_back();
  }
  if (S.empty()) return;
  String Line;
  size_t I = 0;
  while (I < S.size()) {
    const char16_t C = S[I];
    if (C == u'\r' || C == u'\n') {
      Lines->Add(Line);
      Line.clear();
      // A CR LF or LF CR pair is one break; two equal ones are two.
      if (I + 1 < S.size() && (S[I + 1] == u'\r' || S[I + 1] == u'\n') && S[I + 1] != C) ++I;
    } else {
      Line.push_back(C);
    }
    ++I;
  }
  // The last line has no break behind it and is added here. Text that ends in a break therefore
  // gives a final empty line: "a" CR LF yields "a" and "".
  Lines->Add(Line);
}

void StringToTextParams(const String& ID, TStringList* Lines, TTextParams& Params, TTextTransformParams& Transform) {
  const std::vector<String> F = SplitIdentFields(ID, LongPrefixLength, 10);
  for (size_t I = 0; I < F.size(); ++I) {
    const String& V = F[I];
    double D = 0;
    int32_t N = 0;
    switch (I + 1) {
      case 1: Params.FontName = V; break;
      // Numbers that are not finite (or beyond a float) are unreadable.
      case 2: Params.Scale = ReadIdentFinite(V, D) ? D : 1.0; break;
      case 3: Params.OriginShift.X = IdentFloat(V); break;
      case 4: Params.OriginShift.Y = IdentFloat(V); break;
      case 5: Params.Style = StringToFontStyle(V); break;
      case 6: Params.Align = ReadIdentInt(V, N) ? TTextAlign(uint8_t(N)) : ta_Center; break;
      case 7: Params.ScaleCorrection = ReadIdentFinite(V, D) ? D : 1.0; break;
      case 8: Params.LineSpacing = ReadIdentInt(V, N) ? N : 0; break;
      case 9: Transform.TextTransform = V == u"1"; break;
      case 10: if (Lines) Str2Strings(V, Lines); break;
      default: break;
    }
  }
}

void ShortIdentToTextParams(const String& Short, TStringList* Lines, TFontParams& Font) {
  const std::vector<String> F = SplitIdentFields(Short, ShortPrefixLength, 3);
  if (F.size() > 0) Font.Name = F[0];
  if (F.size() > 1) Font.Style = StringToFontStyle(F[1]);
  if (F.size() > 2 && Lines) Str2Strings(F[2], Lines);
}

String LongIdentToShortIdent(const String& ID) {
  const std::vector<String> F = SplitIdentFields(ID, LongPrefixLength, 10);
  // N counts from one; a field the identifier lacks becomes empty, so the short form still gets
  // its three places.
  auto Field = [&](size_t N) { return N <= F.size() ? F[N - 1] : String(); };
  return u"VectTxt2: " + Field(1) + u":" + Field(5) + u":" + Field(10);
}

String UnmarkUpperCase(const String& S) {
  String R;
  size_t I = 0;
  while (I < S.size()) {
    const char16_t C = S[I];
    if (C == u'<' && I + 1 < S.size()) {
      if (S[I + 1] == u'<') {
        R.push_back(u'<');
        I += 2;
        continue;
      }
      // A run without its closing sign reaches to the end of the text; Close + 1 then lies past
      // the size and ends the outer loop.
      size_t Close = S.find(u'>', I + 1);
      if (Close == String::npos) Close = S.size();
      R.append(S, I + 1, Close - I - 1);
      I = Close + 1;
      continue;
    }
    if (C == u'>' && I + 1 < S.size() && S[I + 1] == u'>') {
      R.push_back(u'>');
      I += 2;
      continue;
    }
    R.push_back(C);
    ++I;
  }
  return R;
}
