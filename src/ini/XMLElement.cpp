#include "ini/XMLElement.h"

#include <algorithm>
#include <utility>

#include "ini/XMLTokenizer.h"

// ---------------------------------------------------------------------------
// Entities

bool TEntityStorage::AddEntity(const String& Name, const String& Value) {
  TKeyItem* K = GetKeyItem(Name);
  if (K->GetCount() > 0) {
    static_cast<TXMLEntity*>(K->GetItems(0))->Value = Value;
  } else {
    K->Add(new TXMLEntity(Name, Value));
  }
  return true;
}

void TEntityStorage::DeleteEntity(const String& Name) { DeleteKeyEx(Name, true); }

TXMLEntity* TEntityStorage::GetEntity(const String& Name) {
  TKeyItem* K = nullptr;
  if (!GetExistingKeyItem(Name, K) || !K || K->GetCount() == 0) return nullptr;
  return static_cast<TXMLEntity*>(K->GetItems(0));
}

TXMLEntity* TEntityStorage::GetCharRef(char16_t Code) {
  if (FCharRefs.empty()) FCharRefs.assign(65536, nullptr);
  TXMLEntity*& E = FCharRefs[Code];
  if (!E) {
    std::string Digits = std::to_string(unsigned(Code));
    E = new TXMLEntity(String(Digits.begin(), Digits.end()), String(1, Code));
  }
  return E;
}

void TEntityStorage::Dispose() {
  for (TXMLEntity* E : FCharRefs) TRefObject::Free(E);
  FCharRefs.clear();
  Clear(true);
  THashList::Dispose();
}

namespace {

TEntityStorage* CreateStandardEntity() {
  auto* S = new TEntityStorage(251);
  S->AddEntity(u"&lt;", u"<");
  S->AddEntity(u"&gt;", u">");
  S->AddEntity(u"&amp;", u"&");
  S->AddEntity(u"&apos;", u"'");
  S->AddEntity(u"&quot;", u"\"");
  return S;
}

inline int32_t HexDigit(char16_t C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

}  // namespace

TEntityStorage* StandardEntity = CreateStandardEntity();

namespace {
// Defined after the table, so it is destroyed before the exit leak report,
// which the table's creation registers (when it is the first object made).
struct TStandardEntityFinal {
  ~TStandardEntityFinal() { TRefObject::Free(std::exchange(StandardEntity, nullptr)); }
} StandardEntityFinal;
}  // namespace

TXMLEntity* TXMLElement::FindEntity(const String& S, int32_t Index, int32_t Count) {
  if (!StandardEntity) return nullptr;
  const int32_t From = std::max(Index, 1) - 1;
  Count = std::min<int32_t>(Count, int32_t(S.size()) - From);
  if (Count <= 0) return nullptr;
  const char16_t* P = S.data() + From;
  if (Count > 2 && P[1] == '#') {
    uint32_t N = 0;
    int32_t Digits = 0;
    if (P[2] == 'x' || P[2] == 'X') {
      // The hexadecimal digits up to the first other unit give the number.
      for (int32_t I = 3; I < Count && HexDigit(P[I]) >= 0; ++I, ++Digits) N = (N << 4) | uint32_t(HexDigit(P[I]));
    } else {
      // Decimal: every unit up to the ";" must be a digit.
      int32_t I;
      for (I = 2; I < Count && P[I] >= '0' && P[I] <= '9'; ++I, ++Digits) N = N * 10 + uint32_t(P[I] - '0');
      if (I != Count - 1 || P[I] != ';') return nullptr;
    }
    // A reference without digits names no character and stays as text.
    if (Digits == 0) return nullptr;
    return StandardEntity->GetCharRef(char16_t(N & 0xFFFF));
  }
  return StandardEntity->GetEntity(String(P, size_t(Count)));
}

String ExtractTextEx(TXMLElement* E, const String& S, int32_t Index, int32_t Count) {
  const int32_t From = std::max(Index, 1) - 1;
  Count = std::min<int32_t>(Count, int32_t(S.size()) - From);
  String R;
  if (Count <= 0) return R;
  const int32_t End = From + Count;
  R.reserve(size_t(Count));
  int32_t I = From;
  while (I < End) {
    const size_t Amp = S.find(u'&', size_t(I));
    if (Amp == String::npos || int32_t(Amp) >= End) {
      R.append(S, size_t(I), size_t(End - I));
      break;
    }
    R.append(S, size_t(I), Amp - size_t(I));
    I = int32_t(Amp);
    const size_t Semi = S.find(u';', size_t(I));
    if (Semi == String::npos || int32_t(Semi) >= End) {
      R.append(S, size_t(I), size_t(End - I));  // no ";": the rest stays as it stands
      break;
    }
    const int32_t RefLen = int32_t(Semi) - I + 1;
    TXMLEntity* Ent = E ? E->FindEntity(S, I + 1, RefLen) : nullptr;
    if (Ent)
      R.append(Ent->Value);
    else
      R.append(S, size_t(I), size_t(RefLen));  // unknown: keep the reference
    I += RefLen;
  }
  return R;
}

String ExtractText(TXMLElement* E, const String& S) { return ExtractTextEx(E, S, 1, int32_t(S.size())); }

// ---------------------------------------------------------------------------
// TXMLElement

void TXMLElement::Dispose() {
  if (Parent) Parent->RemoveChildInt(this);
  Attributes.clear();
  AttrCount = 0;
  TRefObject::Dispose();
}

String TXMLElement::GetValue() {
  String R;
  const int32_t N = GetChildCount();
  for (int32_t I = 0; I < N; ++I)
    if (TXMLElement* C = GetChild(I)) R += C->GetValue();
  return R;
}

void TXMLElement::AppendText(TXMLText* Node) {
  if (!InsertChildInt(GetChildCount(), Node)) Node->Free();
}

void TXMLElement::SetValue(const String& S) {
  if (S.empty()) return;
  AppendText(new TXMLText(S));
}

void TXMLElement::SetContent(TAnalyzer* A) {
  auto* T = new TXMLText;
  A->GetContent(T);
  AppendText(T);
}

void TXMLElement::SetComment(TAnalyzer* A) {
  auto* T = new TXMLComments;
  A->GetComment(T);
  AppendText(T);
}

void TXMLElement::SetCDATA(TAnalyzer* A) {
  auto* T = new TXMLCDATA;
  A->GetCDATA(T);
  AppendText(T);
}

// The steps an element tag and an empty-element tag share: the child named
// by the tag is made and appended. Nil when the tag opened no element, the
// factory refused the name, or the child could not be inserted.
TXMLElement* TXMLElement::OpenChild(TAnalyzer* A, String& Name) {
  if (!A->OpenElement(Name)) return nullptr;
  TXMLElement* Child = AllocateElement(Name);
  if (!Child) return nullptr;
  if (!InsertChildInt(GetChildCount(), Child)) {
    Child->Free();
    return nullptr;
  }
  Child->SetStartElement(A->GetTokenPos());
  return Child;
}

bool TXMLElement::ParseEmptyElement(TAnalyzer* A) {
  String Name;
  return OpenChild(A, Name) && A->CloseElement(Name);
}

namespace {

// Elements nest by recursion; deeper documents are refused rather than
// allowed to exhaust the stack.
thread_local int32_t ParseDepth = 0;

struct TDepthGuard {
  TDepthGuard() { ++ParseDepth; }
  ~TDepthGuard() { --ParseDepth; }
};

}  // namespace

bool TXMLElement::ParseElement(TAnalyzer* A) {
  if (ParseDepth >= XMLMaxDepth) return false;
  TDepthGuard Guard;
  String Name;
  TXMLElement* Child = OpenChild(A, Name);
  if (!Child || !Child->Parse(A) || !A->CloseElement(Name)) return false;
  BuildElement(Child);
  return true;
}

bool TXMLElement::Parse(TAnalyzer* A) {
  while (!GetFinished()) {
    switch (A->GetNextToken()) {
      case ttEmpty:
        return true;
      case ttElement:
        if (!ParseElement(A)) return false;
        break;
      case ttEmptyElement:
        if (!ParseEmptyElement(A)) return false;
        break;
      case ttAttribute: {
        String Name, Value;
        // A malformed attribute was skipped by the tokenizer and is not stored.
        if (!A->GetAttribute(Name, Value)) break;
        if (!CheckAttribute(Name, Value) || AllocAttribute() < 0) return false;
        WriteAttribute(std::move(Name), std::move(Value));
        break;
      }
      case ttText:
        SetContent(A);
        break;
      case ttComment:
        SetComment(A);
        break;
      case ttCDATA:
        SetCDATA(A);
        break;
      case ttDTD:
      case ttDeclaration:
        break;
    }
  }
  return true;
}

TXMLElement* TXMLElement::InsertChild(int32_t Index, const String& Name) {
  TXMLElement* Child = AllocateElement(Name);
  if (!Child) return nullptr;
  if (!InsertChildInt(Index, Child)) {
    Child->Free();
    return nullptr;
  }
  return Child;
}

void TXMLElement::Assign(TXMLElement* Source) {
  if (!Source || Source == this) return;
  Attributes.assign(Source->Attributes.begin(), Source->Attributes.begin() + Source->AttrCount);
  AttrCount = Source->AttrCount;
}

String TXMLElement::ReadAttribute(const String& Name) {
  const int32_t I = FindAttribute(Name);
  if (I < 0) return FindDefAttribute(Name);
  return ExtractText(this, Attributes[size_t(I)].Value);
}

void TXMLElement::WriteAttribute(String Name, String Value) {
  const int32_t I = FindAttribute(Name);
  if (I >= 0) {
    Attributes[size_t(I)].Value = std::move(Value);
    return;
  }
  SetAttrCount(AttrCount + 1);
  Attributes[size_t(AttrCount - 1)] = TAttribute{std::move(Name), std::move(Value)};
}

int32_t TXMLElement::FindAttribute(const String& Name) const {
  for (int32_t I = AttrCount - 1; I >= 0; --I)
    if (Attributes[size_t(I)].Name == Name) return I;
  return -1;
}

bool TXMLElement::RemoveAttribute(const String& Name) {
  const int32_t I = FindAttribute(Name);
  if (I < 0) return false;
  Attributes.erase(Attributes.begin() + I);
  --AttrCount;
  return true;
}

void TXMLElement::SetAttrCount(int32_t N) {
  N = std::max(N, 0);
  size_t Cap = std::max<size_t>(Attributes.capacity(), 4);
  while (size_t(N) > Cap) Cap *= 2;
  Attributes.reserve(Cap);
  Attributes.resize(size_t(N));
  AttrCount = N;
}

const TAttribute* TXMLElement::GetAttributeByIndex(int32_t Index) const {
  return Index >= 0 && Index < AttrCount ? &Attributes[size_t(Index)] : nullptr;
}

TXMLElement* TXMLElement::FindNext(const String& Name, TXMLElement* After) {
  TXMLElement* C = After ? After->GetNext() : GetChild(0);
  if (After && After->Parent != this) return nullptr;
  for (; C; C = C->GetNext())
    if (C->GetName() == Name) return C;
  return nullptr;
}

bool TXMLElement::DeleteChild(const String& Name, bool FreeIt) {
  TXMLElement* C = FindFirst(Name);
  if (!C) return false;
  RemoveChildInt(C);
  if (FreeIt) C->Free();
  return true;
}

namespace {

void TraverseChildren(TXMLElement* E, const TOnFindElement& OnFind) {
  for (TXMLElement* C = E->GetChild(0); C; C = C->GetNext()) {
    bool Inside = true;
    const bool Go = OnFind(C, Inside);
    if (Inside) TraverseChildren(C, OnFind);
    if (!Go) break;
  }
}

}  // namespace

bool TXMLElement::Traverse(const TOnFindElement& OnFind) {
  if (!OnFind) return false;
  TraverseChildren(this, OnFind);
  return true;
}

// ---------------------------------------------------------------------------
// TBaseXMLElement

void TBaseXMLElement::Dispose() {
  Clear();
  TXMLElement::Dispose();
}

TXMLElement* TBaseXMLElement::GetChild(int32_t Index) {
  return Index >= 0 && Index < ChildCount ? Children[size_t(Index)] : nullptr;
}

bool TBaseXMLElement::InsertChildInt(int32_t Index, TXMLElement* Child) {
  if (!Child) return false;
  ParseEmpty = false;
  Index = std::clamp(Index, 0, ChildCount);
  if (ChildCount + 1 >= ChildCapacity) {
    ChildCapacity = std::max(ChildCapacity, 4);
    while (ChildCount + 1 >= ChildCapacity) ChildCapacity *= 2;
    Children.reserve(size_t(ChildCapacity));
  }
  Children.insert(Children.begin() + Index, Child);
  ++ChildCount;
  Child->Parent = this;
  Child->Prev = Index > 0 ? Children[size_t(Index - 1)] : nullptr;
  Child->Next = Index + 1 < ChildCount ? Children[size_t(Index + 1)] : nullptr;
  if (Child->Prev) Child->Prev->Next = Child;
  if (Child->Next) Child->Next->Prev = Child;
  return true;
}

bool TBaseXMLElement::RemoveChildInt(TXMLElement* Child) {
  for (int32_t I = ChildCount - 1; I >= 0; --I) {
    if (Children[size_t(I)] != Child) continue;
    Children.erase(Children.begin() + I);
    --ChildCount;
    if (Child->Prev) Child->Prev->Next = Child->Next;
    if (Child->Next) Child->Next->Prev = Child->Prev;
    Child->Next = Child->Prev = Child->Parent = nullptr;
    return true;
  }
  return false;
}

bool TBaseXMLElement::SetParseEmptyFlag(bool Value) {
  if (Value && ChildCount > 0) return false;
  ParseEmpty = Value;
  return true;
}

void TBaseXMLElement::Clear() {
  while (ChildCount > 0) {
    TXMLElement* C = Children[size_t(ChildCount - 1)];
    RemoveChildInt(C);
    C->Free();
  }
  Attributes.clear();
  AttrCount = 0;
}

void TBaseXMLElement::Assign(TXMLElement* Source) {
  if (!Source || Source == this) return;
  Clear();
  TXMLElement::Assign(Source);
  auto* S = dynamic_cast<TBaseXMLElement*>(Source);
  if (!S || typeid(*S) != typeid(*this)) return;
  for (int32_t I = 0; I < S->ChildCount; ++I) {
    TXMLElement* From = S->Children[size_t(I)];
    TXMLElement* Copy = From->DuplicateXML();
    Copy->Assign(From);
    InsertChildInt(ChildCount, Copy);
  }
  ParseEmpty = S->ParseEmpty;
}

// ---------------------------------------------------------------------------
// Named elements and text nodes

TXMLElement* TNamedXMLElement::AllocateElement(const String& AName) {
  return CheckedElement(AName) ? new TNamedXMLElement(AName) : nullptr;
}

void TNamedXMLElement::Assign(TXMLElement* Source) {
  TBaseXMLElement::Assign(Source);
  if (auto* N = dynamic_cast<TNamedXMLElement*>(Source)) Name = N->Name;
}

String TXMLText::GetValue() { return ExtractText(this, Text); }

void TXMLText::Assign(TXMLElement* Source) {
  TXMLElement::Assign(Source);
  if (Source && typeid(*Source) == typeid(*this)) Text = static_cast<TXMLText*>(Source)->Text;
}

TNamedXMLElement* AllocNamedXMLElement(const String& Name) { return new TNamedXMLElement(Name); }

void ClearXMLElement(TXMLElement* E) {
  if (!E) return;
  if (auto* B = dynamic_cast<TBaseXMLElement*>(E)) {
    B->Clear();
  } else {
    E->Attributes.clear();
    E->AttrCount = 0;
  }
}

bool InsertXMLElement(int32_t Index, TXMLElement* Parent, TXMLElement* Child) {
  if (!Parent || !Child || !Parent->CheckedElement(Child->GetName())) return false;
  for (int32_t I = 0; I < Parent->GetChildCount(); ++I)
    if (Parent->GetChild(I) == Child) return false;
  if (Child->Parent) Child->Parent->RemoveChildInt(Child);
  return Parent->InsertChildInt(Index, Child);
}
