#include "files/FileMask.h"

#include "base/SysString.h"

namespace {

String IntText(int32_t N) {
  const std::string S = std::to_string(N);
  return String(S.begin(), S.end());
}

[[noreturn]] void RaiseAt(const char16_t* Prefix, char16_t C, int32_t Pos) {
  throw EFileMaskParsing(String(Prefix) + u'"' + C + u'"' + u" at pos: " + IntText(Pos));
}

const char16_t* const kBraceError = u" Incorrect File Mask: Brace hasn't been closed ";

// Releases a chain linked through Next one by one (rather than each link
// releasing the next) so long chains cannot exhaust the stack.
template <class T>
void FreeChain(T*& Head, T* T::*Next) {
  T* P = Head;
  Head = nullptr;
  while (P) {
    T* N = P->*Next;
    P->*Next = nullptr;
    P->Free();
    P = N;
  }
}

bool IsTerminator(char16_t C) { return C == u',' || C == u';' || C == u'|'; }

void MakeLower(const String& Name, TCheckParams& P) {
  if (P.Lowered) return;
  P.Lower = WideLowerCase(Name);
  P.LowerLen = int32_t(P.Lower.size());
  P.Lowered = true;
}

class TEqualPart : public TMaskPart {
public:
  TEqualPart(TMaskPart*& First, TMaskPart*& Last, String Model)
      : TMaskPart(First, Last), FModel(std::move(Model)), FModelLen(int32_t(FModel.size())) {}

  bool Check(const String& Name, TCheckParams& P, int32_t Pos, int32_t Dots) override {
    if (P.Len - Pos + 1 < FModelLen) return false;
    MakeLower(Name, P);
    if (P.LowerLen - Pos + 1 < FModelLen) return false;
    if (P.Lower.compare(size_t(Pos - 1), size_t(FModelLen), FModel) != 0) return false;
    for (int32_t I = Pos; I < Pos + FModelLen && I <= P.Len; ++I)
      if (Name[size_t(I - 1)] == u'.') ++Dots;
    const int32_t NewPos = Pos + FModelLen;
    if (FNext) return FNext->Check(Name, P, NewPos, Dots);
    return NewPos == P.LowerLen + 1;
  }

private:
  String FModel;  // lower case
  int32_t FModelLen;
};

class TAnyChars : public TMaskPart {
public:
  using TMaskPart::TMaskPart;
  bool Check(const String& Name, TCheckParams& P, int32_t Pos, int32_t Dots) override {
    if (!FNext) return true;
    for (int32_t I = Pos; I <= P.Len + 1; ++I) {
      if (FNext->Check(Name, P, I, Dots)) return true;
      if (I <= P.Len && Name[size_t(I - 1)] == u'.') ++Dots;
    }
    return false;
  }
};

class TSingleChar : public TMaskPart {
public:
  using TMaskPart::TMaskPart;
  bool Check(const String& Name, TCheckParams& P, int32_t Pos, int32_t Dots) override {
    if (Pos > P.Len) return false;
    if (!FNext) return Pos == P.Len;
    return FNext->Check(Name, P, Pos + 1, Dots + (Name[size_t(Pos - 1)] == u'.' ? 1 : 0));
  }
};

class TDotChar : public TMaskPart {
public:
  TDotChar(TMaskPart*& First, TMaskPart*& Last, int32_t DotIndex) : TMaskPart(First, Last), FDotIndex(DotIndex) {}
  bool Check(const String& Name, TCheckParams& P, int32_t Pos, int32_t Dots) override {
    if (Pos == P.Len + 1) {
      // The name is used up: the mask's first dot may stand for a missing one.
      if (FDotIndex == 0 && Dots > 0) return false;
      if (!FNext) return true;
      return FDotIndex == 0 && FNext->Check(Name, P, Pos + 1, Dots + 1);
    }
    if (Pos <= P.Len && Name[size_t(Pos - 1)] == u'.') {
      if (!FNext) return Pos == P.Len;
      return FNext->Check(Name, P, Pos + 1, Dots + 1);
    }
    return false;
  }

private:
  int32_t FDotIndex;
};

}  // namespace

// ---- TMaskPart ----

TMaskPart::TMaskPart(TMaskPart*& First, TMaskPart*& Last) {
  if (!First) First = this;
  if (Last) Last->FNext = this;
  Last = this;
}

void TMaskPart::Dispose() {
  FreeChain(FNext, &TMaskPart::FNext);
  TRefObject::Dispose();
}

// ---- TSingleFileMask ----

void TSingleFileMask::ReleaseParts() {
  TRefObject::Free(FFirst);
  FFirst = nullptr;
}

void TSingleFileMask::Dispose() {
  ReleaseParts();
  FreeChain(FNext, &TSingleFileMask::FNext);
  TRefObject::Dispose();
}

void TSingleFileMask::SetMask(const String& Text) {
  if (Text == FMask) return;
  ReleaseParts();
  FMask = Text;
  int32_t Pos = 1;
  SetMaskEx(Text, Pos);
  if (Pos <= int32_t(Text.size()))
    throw EFileMaskParsing(u"Incorrect Single File Mask Format at pos: " + IntText(Pos));
}

void TSingleFileMask::SetMaskEx(const String& Text, int32_t& Pos) {
  ReleaseParts();
  TMaskPart* Last = nullptr;
  String Literal;
  bool Quoted = false;
  bool LastIsAny = false;
  int32_t DotCount = 0;
  auto Flush = [&] {
    if (!Literal.empty()) {
      new TEqualPart(FFirst, Last, WideLowerCase(Literal));
      LastIsAny = false;
    }
    Literal.clear();
  };
  const int32_t Len = int32_t(Text.size());
  for (; Pos <= Len; ++Pos) {
    const char16_t C = Text[size_t(Pos - 1)];
    if (IsTerminator(C)) break;
    switch (C) {
      case u'"':
        Flush();
        Quoted = !Quoted;
        break;
      case u'*':
        if (Quoted) throw EFileMaskParsing(kBraceError);
        Flush();
        if (!LastIsAny) new TAnyChars(FFirst, Last);
        LastIsAny = true;
        break;
      case u'?':
        if (Quoted) throw EFileMaskParsing(kBraceError);
        Flush();
        new TSingleChar(FFirst, Last);
        LastIsAny = false;
        break;
      case u'.':
        if (Quoted) throw EFileMaskParsing(kBraceError);
        Flush();
        new TDotChar(FFirst, Last, DotCount++);
        LastIsAny = false;
        break;
      default:
        Literal += C;
    }
  }
  while (!Literal.empty() && Literal.back() == u' ') Literal.pop_back();
  Flush();
}

bool TSingleFileMask::Check(const String& Name) const {
  if (!FFirst) return false;
  TCheckParams P;
  P.Len = int32_t(Name.size());
  return FFirst->Check(Name, P, 1, 0);
}

// ---- TCompoundFileMask ----

void TCompoundFileMask::Clear() {
  TRefObject::Free(FInclude);
  TRefObject::Free(FExclude);
  FInclude = nullptr;
  FExclude = nullptr;
}

void TCompoundFileMask::Dispose() {
  Clear();
  TRefObject::Dispose();
}

void TCompoundFileMask::SetMask(const String& Text) {
  if (Text == FMask) return;
  Clear();
  FMask = Text;
  bool MaskAllowed = true, SeparatorAllowed = false, ExcludeAllowed = true;
  bool InExclude = false;
  TSingleFileMask* LastInList = nullptr;
  const int32_t Len = int32_t(Text.size());
  int32_t Pos = 1;
  while (Pos <= Len) {
    const char16_t C = Text[size_t(Pos - 1)];
    if (C == u' ') {
      ++Pos;
    } else if (C == u',' || C == u';') {
      if (!SeparatorAllowed) RaiseAt(u"Incorrect separator ", C, Pos);
      while (Pos <= Len && (Text[size_t(Pos - 1)] == u',' || Text[size_t(Pos - 1)] == u';')) ++Pos;
      MaskAllowed = Pos <= Len;
      SeparatorAllowed = ExcludeAllowed = false;
    } else if (C == u'|') {
      if (!ExcludeAllowed) RaiseAt(u"Incorrect Exclude File Mask Prefix ", C, Pos);
      if (InExclude) RaiseAt(u"Duplicate Exclude File Mask Prefix ", C, Pos);
      InExclude = true;
      LastInList = nullptr;
      ++Pos;
      MaskAllowed = Pos <= Len;
      SeparatorAllowed = ExcludeAllowed = false;
    } else {
      if (!MaskAllowed) RaiseAt(u"Incorrect char ", C, Pos);
      auto* M = new TSingleFileMask;
      // Linked into its list first, so the list owns it even when parsing raises.
      if (LastInList)
        LastInList->FNext = M;
      else if (InExclude)
        FExclude = M;
      else
        FInclude = M;
      LastInList = M;
      M->SetMaskEx(Text, Pos);
      MaskAllowed = false;
      SeparatorAllowed = ExcludeAllowed = true;
    }
  }
  if (MaskAllowed && Len > 0) throw EFileMaskParsing(u"File Mask Expected");
}

bool TCompoundFileMask::Check(const String& Name) const {
  for (const TSingleFileMask* M = FExclude; M; M = M->GetNext())
    if (M->Check(Name)) return false;
  if (!FInclude) return true;
  for (const TSingleFileMask* M = FInclude; M; M = M->GetNext())
    if (M->Check(Name)) return true;
  return false;
}
