#include "ini/XMLTokenizer.h"

#include <algorithm>

#include "files/Stream.h"
#include "ini/TextReader.h"
#include "ini/XMLElement.h"

namespace {

inline bool IsBlank(char16_t C) { return C == 9 || C == 10 || C == 13 || C == 32; }

inline bool IsLatinNameStart(char16_t C) {
  return C == ':' || (C >= 'A' && C <= 'Z') || C == '_' || (C >= 'a' && C <= 'z') || (C >= 0xC0 && C <= 0xD6) ||
         (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0xFF);
}

inline bool IsNameStart(char16_t C) { return C >= 0x100 || IsLatinNameStart(C); }

inline bool IsNameChar(char16_t C) {
  return IsNameStart(C) || C == '-' || C == '.' || (C >= '0' && C <= '9') || C == 0xB7;
}

inline bool IsTagStart(char16_t C) { return C < 0x100 && IsLatinNameStart(C); }

inline bool IsAttrStart(char16_t C) { return IsTagStart(C) || (C >= 0x100 && C <= 0xD7A3); }

}  // namespace

bool TAnalyzer::Analize(TXMLElement* Element) { return Element && Element->Parse(this); }

// ---------------------------------------------------------------------------
// Window

bool TXMLAnalyzer::ReadNext() {
  if (!ReadBuffer) return false;
  BaseOffset += Pos;
  if (Buffer.empty()) Buffer.resize(InitialWindow);
  const int32_t Rest = Count - Pos;
  if (Rest >= int32_t(Buffer.size())) Buffer.resize(Buffer.size() * 2);
  if (Pos > 0 && Rest > 0) std::move(Buffer.begin() + Pos, Buffer.begin() + Count, Buffer.begin());
  Count = Rest;
  Pos = 0;
  const int32_t Before = Count;
  const bool Ok = ReadBuffer(Buffer, Count, int32_t(Buffer.size()));
  return Ok && Count > Before;
}

bool TXMLAnalyzer::Fill(int32_t Off) {
  while (Pos + Off >= Count)
    if (!ReadNext()) return false;
  return true;
}

int32_t TXMLAnalyzer::SkipBlanks(int32_t Off) {
  while (Has(Off) && IsBlank(Buffer[size_t(Pos + Off)])) ++Off;
  return Off;
}

int32_t TXMLAnalyzer::NameLength(int32_t Off) {
  if (!Has(Off) || !IsNameStart(Buffer[size_t(Pos + Off)])) return -1;
  int32_t N = 1;
  while (Has(Off + N) && IsNameChar(Buffer[size_t(Pos + Off + N)])) ++N;
  return N;
}

// Offset just after the first A B C (C 0: just A B) from Off, or the end.
int32_t TXMLAnalyzer::FindSeq(int32_t Off, char16_t A, char16_t B, char16_t C) {
  const int32_t Need = C ? 3 : 2;
  for (;;) {
    if (!Has(Off + Need - 1)) {
      while (Has(Off)) ++Off;  // unterminated: the rest of the input
      return Off;
    }
    const char16_t* P = Buffer.data() + Pos + Off;
    if (P[0] == A && P[1] == B && (!C || P[2] == C)) return Off + Need;
    ++Off;
  }
}

// Offset after the ">" preceded by at least two "-", or the end.
int32_t TXMLAnalyzer::SkipComment(int32_t Off) {
  int32_t Dashes = 0;
  while (Has(Off)) {
    const char16_t C = Buffer[size_t(Pos + Off)];
    ++Off;
    if (C == '>' && Dashes >= 2) return Off;
    Dashes = C == '-' ? Dashes + 1 : 0;
  }
  return Off;
}

// Skips a declaration from just after "<!" to just after its ">"; nested
// declarations are counted rather than recursed into, so no input can
// exhaust the stack.
int32_t TXMLAnalyzer::SkipDeclaration(int32_t Off) {
  int32_t Depth = 1;
  while (Has(Off)) {
    const char16_t C = Buffer[size_t(Pos + Off)];
    if (C == '>') {
      ++Off;
      if (--Depth == 0) return Off;
      continue;
    }
    if (C == '<' && Has(Off + 2)) {
      const char16_t D = Buffer[size_t(Pos + Off + 2)];
      if (D == '-') {
        Off = SkipComment(Off + 3);
        continue;
      }
      if (IsAttrStart(D)) {
        ++Depth;
        Off += 2;
        continue;
      }
    }
    ++Off;
  }
  return Off;
}

TTokenType TXMLAnalyzer::Token(int32_t Len, TTokenType T) {
  TokenStart = Pos;
  TokenSize = Len;
  Pos += Len;
  return T;
}

// ---------------------------------------------------------------------------
// Tokens

TTokenType TXMLAnalyzer::ReadText() {
  int32_t Off = 0;
  for (;;) {
    const char16_t* B = Buffer.data();
    int32_t I = Pos + Off;
    while (I < Count && B[I] != '<') ++I;
    Off = I - Pos;
    if (I < Count || !ReadNext()) break;
  }
  return Token(Off, ttText);
}

TTokenType TXMLAnalyzer::ReadTag() {
  const char16_t C1 = At(1);
  if (C1 == '!') {
    const char16_t C2 = At(2);
    if (C2 == '-') return Token(SkipComment(3), ttComment);
    if (C2 == '[') {
      static const char16_t Open[] = u"<![CDATA[";
      bool IsCData = true;
      for (int32_t I = 3; I < 9 && IsCData; ++I) IsCData = At(I) == Open[I];
      if (!IsCData) return Token(2, ttCDATA);
      return Token(FindSeq(9, ']', ']', '>'), ttCDATA);
    }
    if (IsTagStart(C2) || C2 == 0xD7A3) return Token(SkipDeclaration(2), ttDTD);
    return Token(2, ttText);
  }
  if (C1 == '?') return Token(FindSeq(2, '?', '>', 0), ttDeclaration);
  if (C1 == '/' || IsTagStart(C1)) {
    InTag = true;
    const bool IsEnd = C1 == '/';
    int32_t Off = IsEnd ? 2 : 1;
    const int32_t N = NameLength(Off);
    if (N > 0) {
      ElementName.assign(Buffer.data() + Pos + Off, size_t(N));
      Off += N;
    } else {
      ElementName.clear();
    }
    Off = SkipBlanks(Off);
    const char16_t C = At(Off);
    if (C == '/') {
      Off = SkipBlanks(Off + 1);
      if (At(Off) == '>') ++Off;
      InTag = false;
      return Token(Off, ttEmptyElement);
    }
    if (C == '>') {
      ++Off;
      InTag = false;
    }
    return Token(Off, IsEnd ? ttEmpty : ttElement);
  }
  return Token(1, ttEmpty);
}

TTokenType TXMLAnalyzer::ReadAttribute() {
  int32_t Off = std::max(NameLength(0), 1);
  Off = SkipBlanks(Off);
  if (At(Off) != '=') return Token(Off, ttAttribute);  // a name alone: malformed
  Off = SkipBlanks(Off + 1);
  const char16_t Q = At(Off);
  if (Q == '"' || Q == '\'') {
    ++Off;
    for (;;) {
      if (!Has(Off)) return Token(Off, ttAttribute);  // unterminated value: the rest of the input
      if (Buffer[size_t(Pos + Off)] == Q) return Token(Off + 1, ttAttribute);
      ++Off;
    }
  }
  // "=" without an opening quote: skip the unquoted run so the parse advances.
  while (Has(Off)) {
    const char16_t C = Buffer[size_t(Pos + Off)];
    if (IsBlank(C) || C == '>' || C == '<' || (C == '/' && At(Off + 1) == '>')) break;
    ++Off;
  }
  return Token(Off, ttAttribute);
}

TTokenType TXMLAnalyzer::GetNextToken() {
  if (InTag) Pos += SkipBlanks(0);
  if (!Has(0)) {
    TokenStart = Pos;
    TokenSize = 0;
    return ttEmpty;
  }
  TTokenType T;
  const char16_t C = Buffer[size_t(Pos)];
  if (!InTag) {
    T = C == '<' ? ReadTag() : ReadText();
  } else if (C == '/') {
    InTag = false;
    T = Token(Has(1) ? 2 : 1, ttEmpty);
  } else if (C == '>') {
    InTag = false;
    ++Pos;
    return GetNextToken();
  } else if (IsAttrStart(C)) {
    T = ReadAttribute();
  } else {
    TokenStart = Pos;
    TokenSize = 0;
    T = ttEmpty;
  }
  LastToken = T;
  return T;
}

String TXMLAnalyzer::GetTokenText() const {
  return String(Buffer.data() + TokenStart, size_t(TokenSize));
}

bool TXMLAnalyzer::OpenElement(String& Name) {
  Name = ElementName;
  return LastToken == ttElement || LastToken == ttEmptyElement;
}

bool TXMLAnalyzer::CloseElement(const String& Name) {
  return Name == ElementName && (LastToken == ttEmpty || LastToken == ttEmptyElement);
}

bool TXMLAnalyzer::GetAttribute(String& Name, String& Value) {
  Name.clear();
  Value.clear();
  if (LastToken != ttAttribute) return false;
  const char16_t* P = Buffer.data() + TokenStart;
  const int32_t N = TokenSize;
  int32_t I = 0;
  while (I < N && IsBlank(P[I])) ++I;
  const int32_t NameStart = I;
  while (I < N && IsNameChar(P[I])) ++I;
  const int32_t NameEnd = I;
  while (I < N && IsBlank(P[I])) ++I;
  if (I >= N || P[I] != '=') return false;
  ++I;
  while (I < N && IsBlank(P[I])) ++I;
  if (I >= N || (P[I] != '"' && P[I] != '\'')) return false;
  const char16_t Q = P[I++];
  const int32_t ValueStart = I;
  while (I < N && P[I] != Q) ++I;
  Name.assign(P + NameStart, size_t(NameEnd - NameStart));
  Value.assign(P + ValueStart, size_t(I - ValueStart));
  return true;
}

void TXMLAnalyzer::GetContent(TXMLText* Text) {
  if (Text) Text->Text = GetTokenText();
}
void TXMLAnalyzer::GetComment(TXMLText* Text) { GetContent(Text); }
void TXMLAnalyzer::GetCDATA(TXMLText* Text) { GetContent(Text); }

void TXMLAnalyzer::Progress(TRefObject* /*Sender*/, int32_t Position, int32_t MaxValue) {
  if (OnProgress) OnProgress(this, Position, MaxValue);
}

TAnalyzeResult AnalyzeXMLStream(TStream* Stream, TXMLElement* Element) {
  if (!Element) return ar_InvalidParams;
  TRef<TXMLAnalyzer> A = MakeRef<TXMLAnalyzer>();
  TRef<TStreamReader> R = MakeRef<TStreamReader>();
  R->SetStream(Stream);
  TXMLAnalyzer* AP = A.Get();
  R->OnProgress = [AP](TStream* S, int64_t Position, int64_t Size) {
    AP->Progress(S, int32_t(Position), int32_t(Size));
  };
  if (!R->SetConverter(R->Recognize(), NullTextPos)) return ar_ConverterError;
  TStreamReader* RP = R.Get();
  A->ReadBuffer = [RP](std::span<char16_t> Buffer, int32_t& Pos, int32_t Size) {
    return RP->ReadNext(Buffer, Pos, Size);
  };
  const bool Ok = A->Analize(Element);
  R->Clear();
  return Ok ? ar_Success : ar_XMLParseError;
}
