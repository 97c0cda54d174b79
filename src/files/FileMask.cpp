#include "files/FileMask.h"

#include <vector>

#include "base/CaseFolding.h"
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

// Letter case is ignored by comparing simply folded copies: each character
// folds alone, whatever stands around it (a lower-casing would turn a
// capital sigma at a word's end into the final form and miss "*\u03A3"
// against "\u0391\u03A3"). Simple folding maps one code point to one of the
// same plane, so a copy has the length of its original and positions in the
// two agree.
String FoldForMask(const String& S) { return FoldCase(S); }

}  // namespace

// ---- TMaskPart ----

TMaskPart::TMaskPart(TMaskPart*& First, TMaskPart*& Last, TMaskPartKind AKind, String AModel, int32_t ADotIndex)
    : Kind(AKind), Model(std::move(AModel)), DotIndex(ADotIndex) {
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
      new TMaskPart(FFirst, Last, TMaskPartKind::mpk_Equal, FoldForMask(Literal));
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
        if (!LastIsAny) new TMaskPart(FFirst, Last, TMaskPartKind::mpk_Any);
        LastIsAny = true;
        break;
      case u'?':
        if (Quoted) throw EFileMaskParsing(kBraceError);
        Flush();
        new TMaskPart(FFirst, Last, TMaskPartKind::mpk_Single);
        LastIsAny = false;
        break;
      case u'.':
        if (Quoted) throw EFileMaskParsing(kBraceError);
        Flush();
        new TMaskPart(FFirst, Last, TMaskPartKind::mpk_Dot, String(), DotCount++);
        LastIsAny = false;
        break;
      default:
        Literal += C;
    }
  }
  while (!Literal.empty() && Literal.back() == u' ') Literal.pop_back();
  Flush();
  MeasureParts();
}

// From the last part back: the fewest characters each tail of the mask
// matches. A '.' matches none only at the name's end, as the mask's last
// part or before a final '*'.
void TSingleFileMask::MeasureParts() {
  std::vector<TMaskPart*> Parts;
  for (TMaskPart* P = FFirst; P; P = P->FNext) Parts.push_back(P);
  int32_t Rest = 0;
  bool Fixed = true;
  for (size_t K = Parts.size(); K-- > 0;) {
    TMaskPart* P = Parts[K];
    const TMaskPart* Next = P->FNext;
    switch (P->Kind) {
      case TMaskPartKind::mpk_Equal: Rest += int32_t(P->Model.size()); break;
      case TMaskPartKind::mpk_Single: ++Rest; break;
      case TMaskPartKind::mpk_Any: Fixed = false; break;
      case TMaskPartKind::mpk_Dot:
        Fixed = false;
        if (Next && !(Next->Kind == TMaskPartKind::mpk_Any && !Next->FNext)) ++Rest;
        break;
    }
    P->FMinRest = Rest;
    P->FFixedRest = Fixed;
  }
}

// Parts match from left to right; after a failure the match resumes behind
// the last '*', which takes one more character. Parts other than '*' have a
// fixed width, so earlier '*' never need another try: no recursion and no
// exponential cost. A '*' takes no more than leaves room for the fewest
// characters the parts after it need, and when those parts hold no '*' or
// '.' they match only at the name's end, in one try. '.' also matches the
// end of a name: the mask's first dot only for a name without a dot, and
// only when at most a final '*' follows; a later dot only as the mask's last
// part.
bool TSingleFileMask::Check(const String& Name) const {
  if (!FFirst) return false;
  const size_t N = Name.size();
  if (N < size_t(FFirst->FMinRest)) return false;
  const String Lower = FoldForMask(Name);
  const bool NameHasDot = Name.find(u'.') != String::npos;
  const TMaskPart* Part = FFirst;
  const TMaskPart* AfterStar = nullptr;
  size_t I = 0, StarI = 0;
  for (;;) {
    bool Ok = false;
    if (!Part) {
      if (I == N) return true;
    } else {
      switch (Part->Kind) {
        case TMaskPartKind::mpk_Any:
          if (!Part->FNext) return true;
          AfterStar = Part->FNext;
          if (N - I < size_t(AfterStar->FMinRest)) return false;
          if (AfterStar->FFixedRest) I = N - size_t(AfterStar->FMinRest);
          StarI = I;
          Part = AfterStar;
          continue;
        case TMaskPartKind::mpk_Equal: {
          const size_t M = Part->Model.size();
          Ok = N - I >= M && Lower.compare(I, M, Part->Model) == 0;
          if (Ok) I += M;
          break;
        }
        case TMaskPartKind::mpk_Single:
          Ok = I < N;
          if (Ok) ++I;
          break;
        case TMaskPartKind::mpk_Dot:
          if (I < N) {
            Ok = Name[I] == u'.';
            if (Ok) ++I;
          } else if (!(Part->DotIndex == 0 && NameHasDot)) {
            const TMaskPart* Next = Part->FNext;
            if (!Next) return true;
            if (Part->DotIndex == 0 && Next->Kind == TMaskPartKind::mpk_Any && !Next->FNext) return true;
          }
          break;
      }
    }
    if (Ok) {
      Part = Part->FNext;
      continue;
    }
    if (!AfterStar || AfterStar->FFixedRest || N - StarI <= size_t(AfterStar->FMinRest)) return false;
    I = ++StarI;
    Part = AfterStar;
  }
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
