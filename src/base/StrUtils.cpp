#include "base/StrUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/UTF8.h"

namespace {

inline int32_t Len(const String& S) { return int32_t(S.size()); }
inline bool IsBlankOrTab(char16_t C) { return C == u' ' || C == u'\t'; }
inline bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// Value of a hexadecimal digit of either case; -1 for any other unit.
int HexDigitValue(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// 8-bit strings are UTF-8 in this process.
String AnsiToString(const std::string& S) { return UTF8ToWideString(S); }

// Integer text as described for StrToInt; false for bad text.
bool ValInt64(const String& S, int64_t& Value) {
  if (S.size() >= 256) return false;
  size_t N = S.size();
  size_t I = 0;
  auto At = [&](size_t K) -> char16_t { return K < N ? S[K] : u'\0'; };
  while (IsBlankOrTab(At(I))) ++I;
  bool Neg = false;
  if (At(I) == u'+' || At(I) == u'-') Neg = At(I++) == u'-';
  unsigned Base = 10;
  switch (At(I)) {
    case u'$': case u'x': case u'X': Base = 16; ++I; break;
    case u'&': Base = 8; ++I; break;
    case u'%': Base = 2; ++I; break;
    case u'0':
      if (At(I + 1) == u'x' || At(I + 1) == u'X') {
        Base = 16;
        I += 2;
      }
      break;
    default: break;
  }
  uint64_t V = 0;
  bool Any = false;
  for (; I < N && S[I] != u'\0'; ++I) {
    const int D = HexDigitValue(S[I]);
    if (D < 0 || unsigned(D) >= Base) return false;
    if (V > (UINT64_MAX - D) / Base) return false;
    V = V * Base + D;
    Any = true;
  }
  if (!Any) return false;
  Value = int64_t(Neg ? (~V + 1) : V);
  return true;
}

// Reads a decimal floating-point number ('.' point, optional sign and
// exponent) from S[From, To); returns the number of units read, 0 when no
// number starts there.
size_t ScanFloat(const String& S, size_t From, size_t To, double& Value) {
  size_t I = From;
  std::string Text;
  if (I < To && (S[I] == u'+' || S[I] == u'-')) {
    if (S[I] == u'-') Text += '-';
    ++I;
  }
  size_t Digits = 0;
  while (I < To && IsDigit(S[I])) Text += char(S[I++]), ++Digits;
  if (I < To && S[I] == u'.') {
    Text += '.';
    ++I;
    while (I < To && IsDigit(S[I])) Text += char(S[I++]), ++Digits;
  }
  if (Digits == 0) return 0;
  if (I < To && (S[I] == u'e' || S[I] == u'E')) {
    size_t J = I + 1;
    std::string Exp = "e";
    if (J < To && (S[J] == u'+' || S[J] == u'-')) {
      if (S[J] == u'-') Exp += '-';
      ++J;
    }
    if (J < To && IsDigit(S[J])) {
      while (J < To && IsDigit(S[J])) Exp += char(S[J++]);
      Text += Exp;
      I = J;
    }
  }
  double V = 0;
  auto R = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  if (R.ec == std::errc::result_out_of_range) {
    // Keep the magnitude's direction: huge values become infinite, tiny ones 0.
    bool Neg = Text[0] == '-';
    size_t E = Text.find('e');
    bool Tiny = E != std::string::npos && Text.find('-', E) != std::string::npos;
    V = Tiny ? (Neg ? -0.0 : 0.0) : (Neg ? -HUGE_VAL : HUGE_VAL);
  }
  Value = V;
  return I - From;
}

[[noreturn]] void RaiseConvertError(const String& S) {
  throw EConvertError(FormatMsg(u"\"%1\" is not a valid integer value", {S}));
}

int32_t ScanSet(const String& S, const TCharSet& Chars, int32_t Pos, bool While) {
  if (Pos < 1) Pos = 1;
  while (Pos <= Len(S) && Chars.Contains(S[Pos - 1]) == While) ++Pos;
  return Pos;
}

int32_t ScanSetEx(const String& S, const TCharSet& Chars, int32_t Pos, int32_t EndPos,
                  bool Backward, bool While) {
  if (Pos < 1) Pos = 1;
  if (EndPos > Len(S)) EndPos = Len(S);
  if (Backward) {
    int32_t I = EndPos;
    while (I >= Pos && Chars.Contains(S[I - 1]) == While) --I;
    return I < Pos ? Pos - 1 : I;
  }
  int32_t I = Pos;
  while (I <= EndPos && Chars.Contains(S[I - 1]) == While) ++I;
  return I > EndPos ? EndPos + 1 : I;
}

// Comma items of StrToByteArray and friends, blanks and tabs cut from both
// ends; an item of blanks keeps its last blank.
std::vector<String> SplitTrimmedItems(const String& S) {
  std::vector<String> Items;
  size_t Pos = 0;
  while (Pos < S.size()) {
    size_t E = S.find(u',', Pos);
    if (E == String::npos) E = S.size();
    size_t B = Pos, T = E;
    while (B < T && IsBlankOrTab(S[B])) ++B;
    if (B == T && T > Pos) B = T - 1;
    else
      while (T > B && IsBlankOrTab(S[T - 1])) --T;
    Items.push_back(S.substr(B, T - B));
    Pos = E + 1;
  }
  return Items;
}

uint64_t SumUnits(const String& S, size_t From, size_t Count) {
  uint64_t Sum = 0;
  for (size_t I = 0; I < Count; ++I) Sum += S[From + I];
  return Sum;
}

bool UnitsEqual(const String& A, size_t AFrom, const String& B) {
  return A.compare(AFrom, B.size(), B) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Scans and trims

int32_t ScanWhile(const String& S, const TCharSet& Chars, int32_t Pos) {
  return ScanSet(S, Chars, Pos, true);
}

int32_t ScanTo(const String& S, const TCharSet& Chars, int32_t Pos) {
  return ScanSet(S, Chars, Pos, false);
}

int32_t ScanWhileEx(const String& S, const TCharSet& Chars, int32_t Pos, int32_t EndPos,
                    bool Backward) {
  return ScanSetEx(S, Chars, Pos, EndPos, Backward, true);
}

int32_t ScanToEx(const String& S, const TCharSet& Chars, int32_t Pos, int32_t EndPos,
                 bool Backward) {
  return ScanSetEx(S, Chars, Pos, EndPos, Backward, false);
}

int32_t WStrScan(const String& S, char16_t C) {
  size_t P = S.find(C);
  return P == String::npos ? 0 : int32_t(P + 1);
}

int32_t WStrRScan(const String& S, char16_t C) {
  size_t P = S.rfind(C);
  return P == String::npos ? 0 : int32_t(P + 1);
}

bool IsDelimiter(const String& Delimiters, const String& S, int32_t Index) {
  if (Index < 1 || Index > Len(S)) return false;
  return Delimiters.find(S[Index - 1]) != String::npos;
}

int32_t LastDelimiter(const String& Delimiters, const String& S) {
  size_t P = S.find_last_of(Delimiters);
  return P == String::npos ? 0 : int32_t(P + 1);
}

int32_t LastDelimiter(const std::string& Delimiters, const std::string& S) {
  size_t P = S.find_last_of(Delimiters);
  return P == std::string::npos ? 0 : int32_t(P + 1);
}

String Trim(const String& S) {
  size_t B = 0, E = S.size();
  while (B < E && S[B] == u' ') ++B;
  while (E > B && S[E - 1] == u' ') --E;
  return S.substr(B, E - B);
}

String TrimLeft(const String& S) {
  size_t B = 0;
  while (B < S.size() && S[B] <= u' ') ++B;
  return S.substr(B);
}

String TrimRight(const String& S) {
  size_t E = S.size();
  while (E > 0 && S[E - 1] <= u' ') --E;
  return S.substr(0, E);
}

int32_t TrimLength(const String& S) {
  int32_t L = Len(S);
  while (L > 0 && S[L - 1] < u' ') --L;
  return L;
}

// ---------------------------------------------------------------------------
// Brackets and messages

String AddBracket(const String& S, char16_t C) {
  if (S.size() >= 2 && S.front() == C && S.back() == C) return S;
  return C + S + C;
}

String RemoveBracket(const String& S, char16_t C) {
  if (S.size() >= 2 && S.front() == C && S.back() == C) return S.substr(1, S.size() - 2);
  return S;
}

String AddBracketA(const std::string& S, char C) {
  if (S.size() >= 2 && S.front() == C && S.back() == C) return AnsiToString(S);
  return AnsiToString(C + S + C);
}

String RemoveBracketA(const std::string& S, char C) {
  if (S.size() >= 2 && S.front() == C && S.back() == C)
    return AnsiToString(S.substr(1, S.size() - 2));
  return AnsiToString(S);
}

String FormatMsg(const String& Fmt, const TDynStringArray& Args) {
  String R = Fmt;
  size_t I = 0;
  while (I < R.size()) {
    if (R[I] != u'%') {
      ++I;
      continue;
    }
    size_t J = I + 1;
    uint64_t N = 0;
    while (J < R.size() && IsDigit(R[J])) {
      if (N <= Args.size()) N = N * 10 + (R[J] - u'0');
      ++J;
    }
    size_t Deleted = J - I;
    R.erase(I, Deleted);
    if (N >= 1 && N <= Args.size()) {
      const String& A = Args[N - 1];
      R.insert(I, A);
      I += A.size();
    } else {
      I += Deleted;
    }
  }
  return R;
}

String FormatMsgA(const std::string& Fmt, const std::vector<std::string>& Args) {
  TDynStringArray WArgs;
  WArgs.reserve(Args.size());
  for (const auto& A : Args) WArgs.push_back(AnsiToString(A));
  return FormatMsg(AnsiToString(Fmt), WArgs);
}

// ---------------------------------------------------------------------------
// Numbers

int64_t StrToInt64(const String& S) {
  int64_t V;
  if (!ValInt64(S, V)) RaiseConvertError(S);
  return V;
}

int32_t StrToInt(const String& S) { return int32_t(uint32_t(uint64_t(StrToInt64(S)))); }

int32_t StrToIntDef(const String& S, int32_t Default) {
  int64_t V;
  if (!ValInt64(S, V)) return Default;
  return int32_t(uint32_t(uint64_t(V)));
}

double StrToFloat(const String& S) {
  size_t B = 0, E = S.size();
  while (B < E && IsBlankOrTab(S[B])) ++B;
  while (E > B && IsBlankOrTab(S[E - 1])) --E;
  double V = 0;
  if (B == E || ScanFloat(S, B, E, V) != E - B) RaiseConvertError(S);
  return V;
}

int32_t StrToIntA(const std::string& S) { return StrToInt(AnsiToString(S)); }
int64_t StrToInt64A(const std::string& S) { return StrToInt64(AnsiToString(S)); }
double StrToFloatA(const std::string& S) { return StrToFloat(AnsiToString(S)); }
int32_t StrToIntDefA(const std::string& S, int32_t Default) {
  return StrToIntDef(AnsiToString(S), Default);
}

namespace {

// Shared reading of the integer WideVal forms; returns the 1-based stop
// position (L + 1 when everything was read).
int32_t ReadDecimal(const String& S, int32_t L, int64_t& Value) {
  int32_t I = 0;
  bool Neg = false;
  if (L >= 2 && S[0] == u'-' && IsDigit(S[1])) {
    Neg = true;
    I = 1;
  }
  // A digit that would take the magnitude beyond 64 signed bits stops the
  // reading there, so a long run of digits never wraps into a valid value.
  const uint64_t Limit = Neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t V = 0;
  while (I < L && IsDigit(S[I])) {
    const unsigned D = S[I] - u'0';
    if (V > (Limit - D) / 10) break;
    V = V * 10 + D;
    ++I;
  }
  Value = int64_t(Neg ? ~V + 1 : V);
  return I + 1;
}

}  // namespace

int32_t WideVal(const String& S, int64_t& Value) {
  int32_t L = TrimLength(S);
  if (L == 0) {
    Value = 0;
    return 1;
  }
  int32_t Stop = ReadDecimal(S, L, Value);
  return Stop > L ? 0 : Stop;
}

int32_t WideVal(const String& S, int32_t& Value) {
  int32_t L = TrimLength(S);
  if (L == 0) {
    Value = 0;
    return 1;
  }
  int64_t V;
  int32_t Stop = ReadDecimal(S, L, V);
  if (Stop <= L) return Stop;
  if (V < INT32_MIN || V > INT32_MAX) return Stop;
  Value = int32_t(V);
  return 0;
}

int32_t WideVal(const String& S, double& Value) {
  int32_t L = TrimLength(S);
  if (L == 0) {
    Value = 0;
    return 1;
  }
  double V = 0;
  size_t N = ScanFloat(S, 0, size_t(L), V);
  if (N != size_t(L)) return int32_t(N + 1);
  Value = V;
  return 0;
}

TByteArray StrToByteArray(const String& S) {
  std::vector<String> Items = SplitTrimmedItems(S);
  TByteArray R(Items.size());
  for (size_t I = 0; I < Items.size(); ++I) R[I] = uint8_t(StrToInt(Items[I]));
  return R;
}

std::vector<int32_t> StrToIntArray(const String& S) {
  std::vector<String> Items = SplitTrimmedItems(S);
  std::vector<int32_t> R(Items.size());
  for (size_t I = 0; I < Items.size(); ++I) R[I] = StrToInt(Items[I]);
  return R;
}

std::vector<float> StrToFloatArray(const String& S) {
  std::vector<String> Items = SplitTrimmedItems(S);
  std::vector<float> R(Items.size());
  for (size_t I = 0; I < Items.size(); ++I) R[I] = float(StrToFloat(Items[I]));
  return R;
}

int32_t ParseCommaInts(const String& S, std::vector<int32_t>& Values) {
  const int32_t L = Len(S);
  int32_t Count = 0;
  int32_t I = 0;  // 0-based
  while (I < L) {
    while (I < L && IsBlankOrTab(S[I])) ++I;
    uint32_t V = 0;
    while (I < L && S[I] != u',') {
      if (!IsDigit(S[I])) return -(I + 1);
      V = V * 10 + (S[I] - u'0');
      ++I;
    }
    if (size_t(Count) < Values.size()) Values[Count] = int32_t(V);
    ++Count;
    ++I;
  }
  return Count;
}

int32_t ParseCommaDoubles(const String& S, std::vector<double>& Values, double Default) {
  const size_t L = S.size();
  int32_t Count = 0;
  size_t I = 0;
  while (I < L) {
    while (I < L && IsBlankOrTab(S[I])) ++I;
    size_t E = S.find(u',', I);
    if (E == String::npos) E = L;
    double V = Default;
    if (E > I) {
      size_t N = ScanFloat(S, I, E, V);
      if (N != E - I) {
        int32_t ErrPos = int32_t(N + 1);     // within the item
        int32_t ItemStart = int32_t(I + 1);  // within S
        return 1 - ErrPos - ItemStart;
      }
    }
    if (size_t(Count) < Values.size()) Values[Count] = V;
    ++Count;
    I = E + 1;
  }
  return Count;
}

int32_t GetCommaList(const String& S, TDynStringArray& Items) {
  const String T = S + u',';
  int32_t Count = 0;
  size_t I = 0;
  while (I < T.size()) {
    while (I < T.size() && IsBlankOrTab(T[I])) ++I;
    size_t E = T.find(u',', I);
    if (E == String::npos) break;  // blanks after the appended ',' cannot occur
    if (size_t(Count) < Items.size()) Items[Count] = T.substr(I, E - I);
    ++Count;
    I = E + 1;
  }
  return Count;
}

// ---------------------------------------------------------------------------
// Hash, GUID, search

uint32_t GetHash(const String& S) {
  uint32_t H = 0;
  for (char16_t C : S) {
    H = (H << 4) + uint8_t(C);
    if (H > 0x0FFFFFFFu) H = (H ^ ((H & 0xF0000000u) >> 24)) & 0x0FFFFFFFu;
  }
  return H;
}

bool Str2GUID(const String& S, TGUID& G) {
  if (S.size() != 38 || S[0] != u'{' || S[37] != u'}') return false;
  if (S[9] != u'-' || S[14] != u'-' || S[19] != u'-' || S[24] != u'-') return false;
  auto Hex = [&](size_t From, size_t Digits, uint32_t& Out) {
    uint32_t V = 0;
    for (size_t I = From; I < From + Digits; ++I) {
      const int D = HexDigitValue(S[I]);
      if (D < 0) return false;
      V = V * 16 + uint32_t(D);
    }
    Out = V;
    return true;
  };
  uint32_t V;
  if (!Hex(1, 8, V)) return false;
  G.D1 = V;
  if (!Hex(10, 4, V)) return false;
  G.D2 = uint16_t(V);
  if (!Hex(15, 4, V)) return false;
  G.D3 = uint16_t(V);
  static const size_t ByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int I = 0; I < 8; ++I) {
    if (!Hex(ByteAt[I], 2, V)) return false;
    G.D4[I] = uint8_t(V);
  }
  return true;
}

int32_t PosEx(const String& Sub, const String& S, int32_t StartPos, int32_t EndPos) {
  if (StartPos < 1) StartPos = 1;
  if (EndPos > Len(S)) EndPos = Len(S);
  const int32_t M = Len(Sub);
  if (M == 0 || EndPos - StartPos + 1 < M) return 0;
  const size_t From = size_t(StartPos - 1), Last = size_t(EndPos - M);  // 0-based match starts
  if (M == 1) {
    for (size_t I = From; I <= Last; ++I)
      if (S[I] == Sub[0]) return int32_t(I + 1);
    return 0;
  }
  const uint64_t Want = SumUnits(Sub, 0, size_t(M));
  uint64_t Sum = SumUnits(S, From, size_t(M));
  for (size_t I = From;; ++I) {
    if (Sum == Want && UnitsEqual(S, I, Sub)) return int32_t(I + 1);
    if (I == Last) return 0;
    Sum = Sum - S[I] + S[I + M];
  }
}

int32_t BackwardPos(const String& Sub, const String& S, int32_t StartPos, int32_t EndPos) {
  if (StartPos < 1) StartPos = 1;
  if (EndPos > Len(S)) EndPos = Len(S);
  const int32_t M = Len(Sub);
  if (M == 0 || EndPos - StartPos + 1 < M) return 0;
  const size_t First = size_t(StartPos - 1), Last = size_t(EndPos - M);
  if (M == 1) {
    for (size_t I = Last + 1; I-- > First;)
      if (S[I] == Sub[0]) return int32_t(I + 1);
    return 0;
  }
  const uint64_t Want = SumUnits(Sub, 0, size_t(M));
  uint64_t Sum = SumUnits(S, Last, size_t(M));
  for (size_t I = Last;; --I) {
    if (Sum == Want && UnitsEqual(S, I, Sub)) return int32_t(I + 1);
    if (I == First) return 0;
    Sum = Sum - S[I + M - 1] + S[I - 1];
  }
}

String StringReplace(const String& S, const String& OldPattern, const String& NewPattern,
                     bool IgnoreCase) {
  const size_t M = OldPattern.size();
  if (S.empty() || M == 0 || M > S.size()) return S;
  String Text = S, Pattern = OldPattern;
  if (IgnoreCase) {
    String FoldedText = FoldCase(S, 1, Len(S));
    String FoldedPattern = FoldCase(OldPattern, 1, int32_t(M));
    // Positions are shared with S, so folds that change the length (outside
    // the plane of their character) fall back to an exact search.
    if (FoldedText.size() == S.size() && FoldedPattern.size() == M) {
      Text = std::move(FoldedText);
      Pattern = std::move(FoldedPattern);
    }
  }
  const uint64_t Want = SumUnits(Pattern, 0, M);
  String R;
  R.reserve(S.size());
  size_t Copied = 0;  // units of S already moved to R
  size_t I = 0;
  uint64_t Sum = SumUnits(Text, 0, M);
  while (I + M <= Text.size()) {
    if (Sum == Want && UnitsEqual(Text, I, Pattern)) {
      R.append(S, Copied, I - Copied);
      R.append(NewPattern);
      I += M;
      Copied = I;
      if (I + M > Text.size()) break;
      Sum = SumUnits(Text, I, M);
      continue;
    }
    if (I + M == Text.size()) break;
    Sum = Sum - Text[I] + Text[I + M];
    ++I;
  }
  R.append(S, Copied, String::npos);
  return R;
}

String EscapeControlChars(const String& S) {
  static const char16_t Hex[] = u"0123456789ABCDEF";
  auto Escaped = [](char16_t C) { return IsControlChar(C) || IsLayoutControlChar(C); };
  auto High = [](char16_t C) { return C >= 0xD800 && C <= 0xDBFF; };
  auto Low = [](char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; };
  // A surrogate without its partner: a byte of a name that is not UTF-8,
  // or a damaged text.
  auto Lone = [&](size_t I) {
    const char16_t C = S[I];
    if (High(C)) return I + 1 >= S.size() || !Low(S[I + 1]);
    if (Low(C)) return I == 0 || !High(S[I - 1]);
    return false;
  };
  bool Any = false;
  for (size_t I = 0; I < S.size() && !Any; ++I) Any = Escaped(S[I]) || Lone(I);
  if (!Any) return S;
  String R;
  R.reserve(S.size() + 8);
  for (size_t I = 0; I < S.size(); ++I) {
    const char16_t C = S[I];
    if (C == u'\n')
      R += u"\\n";
    else if (C == u'\r')
      R += u"\\r";
    else if (C == u'\t')
      R += u"\\t";
    else if (C <= 0x7F && IsControlChar(C))
      R += String(u"\\x") + Hex[C >> 4] + Hex[C & 15];
    else if (C >= 0xDC80 && C <= 0xDCFF && Lone(I))
      R += String(u"\\x") + Hex[(C >> 4) & 15] + Hex[C & 15];
    else if (Escaped(C) || Lone(I))
      R += String(u"\\u") + Hex[C >> 12] + Hex[(C >> 8) & 15] + Hex[(C >> 4) & 15] + Hex[C & 15];
    else
      R += C;
  }
  return R;
}

String ShortenMiddle(const String& S, size_t MaxChars) {
  if (S.size() <= MaxChars) return S;
  size_t Tail = MaxChars / 4;
  size_t Head = MaxChars - Tail;
  // Never between the halves of a surrogate pair.
  if (Head > 0 && S[Head - 1] >= 0xD800 && S[Head - 1] <= 0xDBFF) --Head;
  if (Tail > 0 && S[S.size() - Tail] >= 0xDC00 && S[S.size() - Tail] <= 0xDFFF) --Tail;
  const size_t Left = S.size() - Head - Tail;
  return S.substr(0, Head) + u"\u2026[" + IntToStr(int32_t(std::min<size_t>(Left, INT32_MAX))) + u" characters]\u2026" + S.substr(S.size() - Tail);
}
