#include "ini/Mustache.h"

#include <vector>

#include "base/UTF8.h"
#include "files/Stream.h"

String TMustacheParser::DoGetValue(const String& Name) { return OnGetValue ? OnGetValue(this, Name) : String(); }

bool TMustacheParser::DoGetSection(const String& Name) { return OnGetSection && OnGetSection(this, Name); }

bool TMustacheParser::IsUTF8Prefix() const {
  return Data.GetLen() >= 3 && Data.GetChar(0) == 0xEF && Data.GetChar(1) == 0xBB && Data.GetChar(2) == 0xBF;
}

bool TMustacheParser::LoadFromStream(TStream* Stream) {
  Data = TByteString();
  if (!Stream) return false;
  const int64_t Left = Stream->GetSize() - Stream->GetPosition();
  if (Left < 0 || Left > INT32_MAX) return false;
  TByteArray Bytes(static_cast<size_t>(Left));
  const int32_t N = Left > 0 ? Stream->ReadBuffer(Bytes.data(), int32_t(Left)) : 0;
  if (N != Left) return false;
  Data = ByteString(Bytes);
  return true;
}

bool TMustacheParser::LoadFromFile(const String& FileName) {
  TRef<TStream> S = TRef<TStream>::Adopt(ReadFile ? ReadFile(FileName) : nullptr);
  if (!S) {
    Data = TByteString();
    return false;
  }
  return LoadFromStream(S.Get());
}

bool TMustacheParser::SaveToStream(TStream* Stream) {
  if (!Stream) return false;
  if (IsUTF8Prefix() && Stream->WriteBuffer(UTF8_PREF, 3) != 3) return false;
  const int32_t N = Output.GetLen();
  return N == 0 || Stream->WriteBuffer(Output.Data(), N) == N;
}

bool TMustacheParser::SaveToFile(const String& FileName) {
  TRef<TStream> S = TRef<TStream>::Adopt(WriteFile ? WriteFile(FileName, true) : nullptr);
  return S && SaveToStream(S.Get());
}

void TMustacheParser::Replace(int32_t Start) {
  Output.Clear();
  if (Start < 0) Start = IsUTF8Prefix() ? 3 : 0;
  int32_t Pos = Start;
  ReplaceInt(Pos, nullptr, true);
}

bool TMustacheParser::NextToken(int32_t& Pos, int32_t& Len, int32_t& TagStart, int32_t& TagLen) {
  const uint8_t* P = Data.Data();
  const int32_t N = Data.GetLen();
  int32_t I = Pos + Len;
  Len = 0;
  while (I + 1 < N && !(P[I] == '{' && P[I + 1] == '{')) ++I;
  if (I + 1 >= N) {
    Pos = N;
    return false;
  }
  Pos = I;
  int32_t J = I + 2;
  while (J + 1 < N && !(P[J] == '}' && P[J + 1] == '}')) ++J;
  if (J + 1 >= N) {
    Pos = N;
    return false;
  }
  Len = J + 2 - Pos;
  int32_t A = Pos + 2, B = J;
  while (A < B && P[A] <= 32) ++A;
  while (B > A && P[B - 1] <= 32) --B;
  TagStart = A;
  TagLen = B - A;
  return true;
}

// Open sections are kept on a stack of their own, not on the call stack, so
// any depth of nesting expands the same way: a section shows its body only
// when it and every section around it show.
void TMustacheParser::ReplaceInt(int32_t& Pos, const TByteString* SectionName, bool DoOutput) {
  struct TOpen {
    TByteString Name;
    bool Output;  // what the section around it outputs
  };
  const uint8_t* P = Data.Data();
  std::vector<TOpen> Open;
  bool Out = DoOutput;
  int32_t CopyFrom = Pos, Len = 0, TagStart = 0, TagLen = 0;
  while (NextToken(Pos, Len, TagStart, TagLen)) {
    if (Out && Pos > CopyFrom) Output.InsertBytes(-1, P + CopyFrom, Pos - CopyFrom);
    const uint8_t Kind = TagLen > 0 ? P[TagStart] : 0;
    if (Kind == '/') {
      // Hidden sections are walked too: a nested section of the same name
      // must take its own closing tag, not end the outer one.
      const TByteString* Innermost = Open.empty() ? SectionName : &Open.back().Name;
      if (Innermost && Innermost->IsEqualBytes(P + TagStart + 1, TagLen - 1)) {
        Pos += Len;
        Len = 0;
        CopyFrom = Pos;
        if (Open.empty()) return;
        Out = Open.back().Output;
        Open.pop_back();
        continue;
      }
    } else if (Kind == '#' || Kind == '^') {
      TByteString Name = Data.Copy(TagStart + 1, TagLen - 1);
      const bool Show = Out && DoGetSection(Name.ToString()) != (Kind == '^');
      Open.push_back({std::move(Name), Out});
      Out = Show;
    } else if (Out && TagLen > 0) {
      if (Kind != '!') {
        const String V = DoGetValue(Data.ToString(TagStart, TagLen));
        if (!V.empty()) Output.InsertString(-1, V);
      }
    }
    CopyFrom = Pos + Len;
  }
  if (Out && Data.GetLen() > CopyFrom) Output.InsertBytes(-1, P + CopyFrom, Data.GetLen() - CopyFrom);
}

String EscapeHTML(const String& S) {
  String R;
  R.reserve(S.size());
  for (char16_t C : S) {
    switch (C) {
      case u'&': R += u"&amp;"; break;
      case u'<': R += u"&lt;"; break;
      case u'>': R += u"&gt;"; break;
      case u'"': R += u"&quot;"; break;
      case u'\'': R += u"&#39;"; break;
      default: R.push_back(C); break;
    }
  }
  return R;
}
