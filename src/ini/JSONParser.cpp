#include "ini/JSONParser.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

#include "files/Stream.h"

// ---------------------------------------------------------------------------
// Parser

void TJSONParser::SetText(const TByteString& Bytes) {
  Text = Bytes;
  Reset();
}

void TJSONParser::SetString(const String& S) { SetText(StringToByteString(S)); }

void TJSONParser::Reset() {
  Pos = 0;
  Len = Text.GetLen();
  Error.clear();
  FDepth = 0;
}

bool TJSONParser::Parse(TCustomJSONBuilder* ABuilder) {
  if (!ABuilder) return false;
  Builder = ABuilder;
  FDepth = 0;
  const bool Ok = ParseValue(TByteString());
  Builder = nullptr;
  return Ok;
}

bool TJSONParser::SkipSpaces() {
  const uint8_t* P = Text.Data();
  while (Pos < Len && P[Pos] <= 32) ++Pos;
  return Pos < Len;
}

TByteString TJSONParser::Slice(int32_t Start, int32_t Count) {
  // Member names and short values repeat through a document; a repeat takes
  // the byte string made for its last occurrence instead of a new one.
  if (Count <= 0 || Count > 32) return Text.Copy(Start, Count);
  const uint8_t* P = Text.Data() + Start;
  // A cheap hash of the length and three bytes: a collision only costs a copy.
  const uint32_t H = (uint32_t(Count) * 2654435761u) ^ (uint32_t(P[0]) * 31u) ^ (uint32_t(P[Count / 2]) * 131u) ^
                     (uint32_t(P[Count - 1]) * 524287u);
  TByteString& Slot = FRecent[(H ^ (H >> 9)) % std::size(FRecent)];
  if (Slot.View() != std::string_view(reinterpret_cast<const char*>(P), size_t(Count))) Slot = Text.Copy(Start, Count);
  return Slot;
}

bool TJSONParser::SetError(const char* Message) {
  Error.clear();
  for (const char* C = Message; *C; ++C) Error.push_back(char16_t(uint8_t(*C)));
  return true;
}

namespace {

inline bool IsIdentByte(uint8_t B, bool First) {
  return B == '$' || (B >= 'A' && B <= 'Z') || B == '_' || (B >= 'a' && B <= 'z') || B >= 128 ||
         (!First && B >= '0' && B <= '9');
}

inline bool IsDigit(uint8_t B) { return B >= '0' && B <= '9'; }

inline int32_t HexValue(uint8_t B) {
  if (B >= '0' && B <= '9') return B - '0';
  if (B >= 'A' && B <= 'F') return B - 'A' + 10;
  if (B >= 'a' && B <= 'f') return B - 'a' + 10;
  return 0;  // a stray character counts as 0
}

bool EqualsNoCase(const TByteString& S, const char* Lit) {
  const size_t N = std::strlen(Lit);
  if (size_t(S.GetLen()) != N) return false;
  for (size_t I = 0; I < N; ++I) {
    uint8_t B = S.Data()[I];
    if (B >= 'A' && B <= 'Z') B = uint8_t(B + 32);
    if (B != uint8_t(Lit[I])) return false;
  }
  return true;
}

void AppendUnit(std::string& Out, uint32_t U) {
  // One UTF-16 unit in the system's UTF-8 form (a surrogate as 3 bytes).
  if (U < 0x80) {
    Out.push_back(char(U));
  } else if (U < 0x800) {
    Out.push_back(char(0xC0 | (U >> 6)));
    Out.push_back(char(0x80 | (U & 0x3F)));
  } else {
    Out.push_back(char(0xE0 | (U >> 12)));
    Out.push_back(char(0x80 | ((U >> 6) & 0x3F)));
    Out.push_back(char(0x80 | (U & 0x3F)));
  }
}

TByteString Unescape(const uint8_t* P, int32_t N) {
  std::string Out;
  Out.reserve(size_t(N));
  for (int32_t I = 0; I < N; ++I) {
    // The run up to the next backslash is copied as it stands.
    const void* Bs = std::memchr(P + I, '\\', size_t(N - I));
    const int32_t Run = Bs ? int32_t(static_cast<const uint8_t*>(Bs) - (P + I)) : N - I;
    Out.append(reinterpret_cast<const char*>(P + I), size_t(Run));
    I += Run;
    if (I >= N) break;
    if (I + 1 >= N) {
      Out.push_back('\\');
      break;
    }
    const uint8_t E = P[++I];
    switch (E) {
      case '0': Out.push_back('\0'); break;
      case 'a': Out.push_back('\a'); break;
      case 'b': Out.push_back('\b'); break;
      case 'e': Out.push_back('\x1B'); break;
      case 'f': Out.push_back('\f'); break;
      case 'n': Out.push_back('\n'); break;
      case 'r': Out.push_back('\r'); break;
      case 't': Out.push_back('\t'); break;
      case 'v': Out.push_back('\v'); break;
      case 'u':
        if (N - (I + 1) < 4) break;  // too short: the escape is dropped
        AppendUnit(Out, uint32_t(HexValue(P[I + 1]) << 12 | HexValue(P[I + 2]) << 8 | HexValue(P[I + 3]) << 4 |
                                 HexValue(P[I + 4])));
        I += 4;
        break;
      default: Out.push_back(char(E)); break;
    }
  }
  return Data2ByteString(Out);
}

// A character beyond the BMP as the system holds it: two encoded
// surrogates, the form a \u escape pair and a UTF-16 string convert to. A
// 4-byte UTF-8 sequence read from the text takes that form, so a string
// keeps its bytes through a write and a read.
TByteString FourByteToSurrogates(TByteString S) {
  const uint8_t* P = S.Data();
  const int32_t N = S.GetLen();
  auto IsFour = [&](int32_t I) {
    if (I + 3 >= N || P[I] < 0xF0 || P[I] > 0xF4) return false;
    if ((P[I + 1] & 0xC0) != 0x80 || (P[I + 2] & 0xC0) != 0x80 || (P[I + 3] & 0xC0) != 0x80) return false;
    const uint32_t C = uint32_t(P[I] & 7) << 18 | uint32_t(P[I + 1] & 0x3F) << 12;
    return C >= 0x10000 && C <= 0x10FFFF;
  };
  int32_t I = 0;
  while (I < N && !IsFour(I)) ++I;
  if (I == N) return S;
  std::string Out(reinterpret_cast<const char*>(P), size_t(I));
  for (; I < N; ++I) {
    if (!IsFour(I)) {
      Out.push_back(char(P[I]));
      continue;
    }
    const uint32_t C = uint32_t(P[I] & 7) << 18 | uint32_t(P[I + 1] & 0x3F) << 12 | uint32_t(P[I + 2] & 0x3F) << 6 |
                       uint32_t(P[I + 3] & 0x3F);
    AppendUnit(Out, 0xD800 + ((C - 0x10000) >> 10));
    AppendUnit(Out, 0xDC00 + (C & 0x3FF));
    I += 3;
  }
  return Data2ByteString(Out);
}

}  // namespace

bool TJSONParser::GetIdent(TByteString& Ident) {
  Ident = TByteString();
  if (!SkipSpaces()) {
    SetError("Wait for Ident");
    return false;
  }
  const uint8_t* P = Text.Data();
  const int32_t Start = Pos;
  while (Pos < Len && IsIdentByte(P[Pos], Pos == Start)) ++Pos;
  if (Pos == Start) {
    SetError("Wait for Ident");
    return false;
  }
  Ident = FourByteToSurrogates(Slice(Start, Pos - Start));
  return true;
}

bool TJSONParser::GetString(TByteString& S) {
  S = TByteString();
  if (!SkipSpaces() || CurChar() != '"') {
    SetError("Wait for String");
    return false;
  }
  const uint8_t* P = Text.Data();
  const int32_t Start = Pos + 1;
  int32_t I = Start;
  bool Escaped = false;
  // The closing quote is the first quote that no backslash escapes: find
  // quotes and backslashes with memchr, looking for a quote again only once
  // an escape has stepped over the one found.
  int32_t Quote = -2;  // -2 not looked for yet, -1 none left
  for (;;) {
    if (Quote == -2 || (Quote >= 0 && Quote < I)) {
      const void* Q = I < Len ? std::memchr(P + I, '"', size_t(Len - I)) : nullptr;
      Quote = Q ? int32_t(static_cast<const uint8_t*>(Q) - P) : -1;
    }
    const int32_t Stop = Quote >= 0 ? Quote : Len;
    const void* B = I < Stop ? std::memchr(P + I, '\\', size_t(Stop - I)) : nullptr;
    if (!B) {
      I = Stop;
      break;
    }
    I = int32_t(static_cast<const uint8_t*>(B) - P);
    if (I + 1 >= Len) {
      Pos = Len;
      SetError("Wait for Escaped Char");
      return false;
    }
    Escaped = true;
    I += 2;
  }
  if (I >= Len) {
    Pos = Len;
    SetError("Unterminated String");
    return false;
  }
  S = FourByteToSurrogates(Escaped ? Unescape(P + Start, I - Start) : Slice(Start, I - Start));
  Pos = I + 1;
  return true;
}

bool TJSONParser::GetNum(TByteString& Num, bool& IsFloat) {
  Num = TByteString();
  IsFloat = false;
  if (!SkipSpaces()) {
    SetError("Wait for Number");
    return false;
  }
  const uint8_t* P = Text.Data();
  const int32_t Start = Pos;
  if (P[Pos] == '+' || P[Pos] == '-') ++Pos;
  int32_t Digits = 0;
  while (Pos < Len && IsDigit(P[Pos])) ++Pos, ++Digits;
  if (Pos < Len && P[Pos] == '.') {
    IsFloat = true;
    ++Pos;
    while (Pos < Len && IsDigit(P[Pos])) ++Pos, ++Digits;
  }
  if (Digits == 0) {
    SetError("Wait for Number");
    return false;
  }
  if (Pos < Len && (P[Pos] == 'e' || P[Pos] == 'E')) {
    IsFloat = true;
    ++Pos;
    if (Pos < Len && (P[Pos] == '+' || P[Pos] == '-')) ++Pos;
    int32_t ExpDigits = 0;
    while (Pos < Len && IsDigit(P[Pos])) ++Pos, ++ExpDigits;
    if (ExpDigits == 0) {
      SetError("Wait for Exponent");
      return false;
    }
  }
  Num = Slice(Start, Pos - Start);
  return true;
}

bool TJSONParser::ParseValue(const TByteString& Name) {
  if (!SkipSpaces()) {
    SetError("Wait for Value");
    return false;
  }
  const uint8_t C = CurChar();
  if (C == '"') {
    TByteString S;
    if (!GetString(S)) return false;
    Builder->NewValue(Name, S, jvt_String);
    return true;
  }
  if (C == '+' || C == '-' || C == '.' || IsDigit(C)) {
    TByteString N;
    bool IsFloat = false;
    if (!GetNum(N, IsFloat)) return false;
    Builder->NewValue(Name, N, IsFloat ? jvt_Float : jvt_Int);
    return true;
  }
  if (C == '[' || C == '{') {
    const bool IsObject = C == '{';
    const uint8_t Close = IsObject ? '}' : ']';
    if (FDepth >= JSONMaxDepth) {
      SetError("Nesting Too Deep");
      return false;
    }
    ++FDepth;
    Builder->NewList(Name, IsObject);
    ++Pos;
    for (;;) {
      if (!SkipSpaces()) {
        SetError(IsObject ? "Wait for Ident or \"}\"" : "Wait for Value or \"]\"");
        return false;
      }
      if (CurChar() == Close) break;
      TByteString Member;
      if (IsObject) {
        if (CurChar() == '"') {
          if (!GetString(Member)) {
            SetError("Wait Ident");
            return false;
          }
        } else if (!GetIdent(Member)) {
          return false;
        }
        if (!SkipSpaces() || CurChar() != ':') {
          SetError("Wait for \":\"");
          return false;
        }
        ++Pos;
      }
      if (!ParseValue(Member)) return false;
      if (!SkipSpaces() || (CurChar() != ',' && CurChar() != Close)) {
        SetError(IsObject ? "Wait for \",\" or \"}\"" : "Wait for \",\" or \"]\"");
        return false;
      }
      if (CurChar() == Close) break;
      ++Pos;  // the "," (a closing byte right after it ends the container)
    }
    Builder->EndList();
    ++Pos;
    --FDepth;
    return true;
  }
  TByteString Ident;
  if (!GetIdent(Ident)) return false;
  if (EqualsNoCase(Ident, "null")) {
    Builder->NewValue(Name, TByteString(), jvt_Null);
  } else if (EqualsNoCase(Ident, "true")) {
    // The UTF-8 form of "1" and "0", as NewStrValue would make them.
    static const TByteString True = Data2ByteString("1");
    Builder->NewValue(Name, True, jvt_Bool);
  } else if (EqualsNoCase(Ident, "false")) {
    static const TByteString False = Data2ByteString("0");
    Builder->NewValue(Name, False, jvt_Bool);
  } else {
    SetError("Invaliv Value");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Tree builder

void TJSONBuilder::Dispose() {
  Clear();
  TCustomJSONBuilder::Dispose();
}

void TJSONBuilder::Clear() {
  TRefObject::Free(Root);
  Root = nullptr;
  Current = nullptr;
  Depth = 0;
}

TJSONItem* TJSONBuilder::DetachRoot() {
  TJSONItem* R = Root;
  Root = nullptr;
  Current = nullptr;
  Depth = 0;
  return R;
}

void TJSONBuilder::AddNode(const TByteString& Name, TJSONItem* Node) {
  if (Current)
    Current->AddID(Name, Node);
  else if (Root)
    Node->Free();  // only one value is read: a second top-level node has no place
  if (!Root) Root = Node;
}

int32_t TJSONBuilder::NewList(const TByteString& Name, bool IsObject) {
  TJSONObject* C = IsObject ? JSONObject() : JSONArray();
  // Read as an object, it stays one even when its members' names are empty.
  C->Items->Named = IsObject;
  const bool HadPlace = Current || !Root;
  AddNode(Name, C);
  if (HadPlace) Current = C->Items;
  return Depth++;
}

void TJSONBuilder::EndList() {
  if (Current) Current = Current->Owner ? Current->Owner->Parent : nullptr;
  --Depth;
}

namespace {

// Places enough for FloatToText to keep a double's shortest digits whatever
// its size: floats keep their full precision.
constexpr int32_t JSONFloatDecimals = 340;

// The float a numeric text holds. JSON has no infinity: a magnitude beyond
// the Double range reads as the largest Double, which the writer can write.
double ReadFloat(const TByteString& V) {
  const double X = V.ToFloatDef(0);
  return std::isinf(X) ? std::copysign(std::numeric_limits<double>::max(), X) : X;
}

// The integer a sign-and-digits text holds; false when it does not fit 64 bits.
bool ReadInt64(const TByteString& V, int64_t& Out) {
  Out = V.ToInt64Def(0);
  return Out != 0 || V.ToInt64Def(1) == 0;
}

// Decimal text as IntToByteString writes it: an optional "-", no leading
// zero, at most nine digits (so it fits in 32 bits); "-0" is not canonical.
bool IsCanonicalInt(const TByteString& V) {
  std::string_view S = V.View();
  if (!S.empty() && S.front() == '-') S.remove_prefix(1);
  if (S.empty() || S.size() > 9 || (S.front() == '0' && (S.size() > 1 || V.GetLen() > 1))) return false;
  for (char C : S)
    if (C < '0' || C > '9') return false;
  return true;
}

}  // namespace

void TJSONBuilder::NewValue(const TByteString& Name, const TByteString& Value, TJSONValueTip Tip) {
  TJSONItem* Node;
  switch (Tip) {
    case jvt_Null: Node = JSONNull(); break;
    case jvt_Bool: Node = JSONBool(Value.ToBool()); break;
    case jvt_String: Node = JSONValue(Value, jit_String); break;
    case jvt_Int:
      // Text already in canonical form is kept as it is: it equals what
      // JSONInt would write, without a second conversion.
      // Any integer that fits 64 bits stays an integer; a longer one keeps
      // its digits as written (it still reads as a float).
      if (IsCanonicalInt(Value))
        Node = JSONValue(Value, jit_Int);
      else if (int64_t I; ReadInt64(Value, I))
        Node = JSONInt64(I);
      else
        Node = JSONValue(Value, jit_Int);
      break;
    // A float keeps the full precision of its double.
    default: Node = JSONFloat(ReadFloat(Value), JSONFloatDecimals); break;
  }
  AddNode(Name, Node);
}

// ---------------------------------------------------------------------------
// Debug outline

void TJSONDebugBuilder::PrintName(const TByteString& Name) {
  std::fputs(IndentText.c_str(), stdout);
  if (!Kinds.empty() && Kinds.front() == 'O') std::printf("\"%.*s\":", int(Name.GetLen()), Name.View().data());
}

int32_t TJSONDebugBuilder::NewList(const TByteString& Name, bool IsObject) {
  PrintName(Name);
  std::puts(IsObject ? "{" : "[");
  const int32_t Depth = int32_t(Kinds.size());
  Kinds.insert(Kinds.begin(), IsObject ? 'O' : 'A');
  IndentText += "  ";
  return Depth;
}

void TJSONDebugBuilder::EndList() {
  if (Kinds.empty()) return;
  if (IndentText.size() >= 2) IndentText.resize(IndentText.size() - 2);
  std::fputs(IndentText.c_str(), stdout);
  std::fputs(Kinds.front() == 'O' ? "}" : "]", stdout);
  Kinds.erase(Kinds.begin());
  std::puts(Kinds.empty() ? "" : ",");
}

void TJSONDebugBuilder::NewValue(const TByteString& Name, const TByteString& Value, TJSONValueTip Tip) {
  PrintName(Name);
  switch (Tip) {
    case jvt_Null: std::puts("null"); break;
    case jvt_Bool: std::puts(Value.ToBool() ? "true" : "false"); break;
    case jvt_String: std::printf("\"%.*s\"\n", int(Value.GetLen()), Value.View().data()); break;
    default: std::printf("%.*s\n", int(Value.GetLen()), Value.View().data()); break;
  }
}

// ---------------------------------------------------------------------------
// Whole texts

TJSONItem* ParseJSON(const TByteString& Text) {
  if (Text.IsEmpty()) return nullptr;
  try {
    TJSONParser P;
    P.SetText(Text);
    TRef<TJSONBuilder> B = MakeRef<TJSONBuilder>();
    if (!P.Parse(B.Get())) return nullptr;  // the builder frees the partial tree
    return B->DetachRoot();
  } catch (...) {
    return nullptr;
  }
}

TJSONItem* ParseJSONStr(const std::string& S) {
  if (S.empty()) return nullptr;
  return ParseJSON(Data2ByteString(S));
}

TJSONItem* ReadJSONFromStream(TStream* Stream) {
  if (!Stream) return nullptr;
  std::string Bytes;
  const int64_t Size = Stream->GetSize();
  const int64_t Left = Size >= 0 ? Size - Stream->GetPosition() : -1;
  if (Left > INT32_MAX) return nullptr;
  if (Left >= 0) {
    Bytes.resize(size_t(Left));
    const int32_t N = Left > 0 ? Stream->ReadBuffer(Bytes.data(), int32_t(Left)) : 0;
    Bytes.resize(size_t(std::max(N, 0)));
  } else {
    char Chunk[4096];
    int32_t N;
    while ((N = Stream->ReadBuffer(Chunk, int32_t(sizeof Chunk))) > 0) Bytes.append(Chunk, size_t(N));
  }
  return ParseJSONStr(Bytes);
}

TJSONItem* ReadJSONFromFile(const String& FileName) {
  TRef<TStream> S = TRef<TStream>::Adopt(ReadFile ? ReadFile(FileName) : nullptr);
  if (!S) return nullptr;
  return ReadJSONFromStream(S.Get());
}
