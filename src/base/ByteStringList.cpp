#include "base/ByteStringList.h"

#include <algorithm>
#include <cstring>

#include "base/ByteStrUtils.h"
#include "base/ByteStringBuilder.h"
#include "base/Sorter.h"

namespace {

constexpr uint8_t CR = 13, LF = 10;

inline bool IsBreak(uint8_t B) { return B == CR || B == LF; }

int32_t LineEnd(const TByteString& S, int32_t P) {
  const int32_t L = S.GetLen();
  while (P < L && !IsBreak(S.GetChar(P))) ++P;
  return P;
}

// Position of the next Sep at or after P, or -1.
int32_t FindByte(const TByteString& S, int32_t P, uint8_t Sep) {
  const int32_t L = S.GetLen();
  if (P < 0) P = 0;
  if (P >= L) return -1;
  const void* F = std::memchr(S.Data() + P, Sep, size_t(L - P));
  return F ? int32_t(static_cast<const uint8_t*>(F) - S.Data()) : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lines

bool FirstLine(const TByteString& S, int32_t Start, int32_t& Len) {
  if (Start < 0 || Start >= S.GetLen()) {
    Len = 0;
    return false;
  }
  Len = LineEnd(S, Start) - Start;
  return true;
}

bool NextLine(const TByteString& S, int32_t& Start, int32_t& Len) {
  const int32_t L = S.GetLen();
  int32_t P = Start + Len;
  if (P < 0) P = 0;
  bool Stepped = false;
  if (P < L && IsBreak(S.GetChar(P))) {
    const uint8_t Other = S.GetChar(P) == CR ? LF : CR;
    ++P;
    if (P < L && S.GetChar(P) == Other) ++P;
    Stepped = true;
  }
  if (P > L) P = L;
  Start = P;
  Len = LineEnd(S, P) - P;
  return Stepped;
}

// ---------------------------------------------------------------------------
// TCommaList

namespace {

constexpr int32_t PackedFlag = INT32_MIN;
constexpr int PackedMax = 5;
constexpr int32_t PackedPosLimit = 63;

int PackedCount(int32_t Divs) {
  int N = 0;
  while (N < PackedMax && ((uint32_t(Divs) >> (6 * N)) & 63) != 0) ++N;
  return N;
}

}  // namespace

int32_t TCommaList::GetDivCount() const {
  if (Divs < 0) return PackedCount(Divs);
  return Divs;
}

int32_t TCommaList::GetCount() const { return Str.IsEmpty() ? 0 : GetDivCount() + 1; }

int32_t TCommaList::GetDiv(int32_t I) const {
  if (I < 0) return -1;
  if (Divs < 0) {
    if (I >= PackedMax) return -1;
    const int32_t G = int32_t((uint32_t(Divs) >> (6 * I)) & 63);
    return G ? G - 1 : -1;
  }
  return I < Divs && size_t(I) < DivArr.size() ? DivArr[size_t(I)] : -1;
}

void TCommaList::AddDiv(int32_t Pos) {
  if (Divs <= 0) {
    const int N = Divs < 0 ? PackedCount(Divs) : 0;
    if (N < PackedMax && Pos < PackedPosLimit) {
      Divs = int32_t(uint32_t(Divs | PackedFlag) | (uint32_t(Pos + 1) << (6 * N)));
      return;
    }
    // Outgrown: move every position into the array.
    DivArr.clear();
    DivArr.reserve(8);
    for (int I = 0; I < N; ++I) DivArr.push_back(GetDiv(I));
    Divs = N;
  }
  DivArr.push_back(Pos);
  ++Divs;
}

bool TCommaList::GetItemPos(int32_t Index, int32_t& Pos, int32_t& Len) const {
  Pos = 0;
  Len = 0;
  const int32_t L = Str.GetLen();
  if (L == 0 || Index < 0) return false;
  const int32_t N = GetDivCount();
  if (Index > N) {
    Pos = L;
    return false;
  }
  Pos = Index == 0 ? 0 : GetDiv(Index - 1) + 1;
  const int32_t End = Index < N ? GetDiv(Index) : L;
  Len = End - Pos;
  return Len > 0;
}

namespace {

// Read(Pos, Len) of item Index, or Default when the item is empty or missing.
template <class T, class TRead>
T ReadItem(const TCommaList& L, int32_t Index, T Default, const TRead& Read) {
  int32_t Pos, Len;
  return L.GetItemPos(Index, Pos, Len) ? T(Read(Pos, Len)) : Default;
}

}  // namespace

String TCommaList::GetItem(int32_t Index) const { return ToString(Index, String()); }

String TCommaList::ToString(int32_t Index, const String& Default) const {
  return ReadItem(*this, Index, Default, [&](int32_t P, int32_t L) { return Str.ToString(P, L); });
}

TByteString TCommaList::GetByteString(int32_t Index) const {
  return ReadItem(*this, Index, EmptyStr, [&](int32_t P, int32_t L) { return Str.Copy(P, L); });
}

int32_t TCommaList::ToInt(int32_t Index, int32_t Default) const {
  return ReadItem(*this, Index, Default, [&](int32_t P, int32_t L) { return Str.ToIntDef(Default, P, L); });
}

int64_t TCommaList::ToInt64(int32_t Index, int64_t Default) const {
  return ReadItem(*this, Index, Default, [&](int32_t P, int32_t L) { return Str.ToInt64Def(Default, P, L); });
}

double TCommaList::ToFloat(int32_t Index, double Default) const {
  return ReadItem(*this, Index, Default, [&](int32_t P, int32_t L) { return Str.ToFloatDef(Default, P, L); });
}

bool TCommaList::ToBool(int32_t Index, bool Default) const {
  return ReadItem(*this, Index, Default, [&](int32_t P, int32_t L) { return Str.ToBoolDef(Default, P, L); });
}

TCommaList CommaList(const TByteString& S, uint8_t Sep) { return CommaListEx(S, -1, Sep); }

TCommaList CommaListEx(const TByteString& S, int32_t Start, uint8_t Sep) {
  TCommaList R;
  R.Str = S;
  const int32_t L = S.GetLen();
  int32_t P = 0;
  if (Start >= 0) {
    if (Start >= L) return R;
    R.AddDiv(Start);
    P = Start + 1;
  }
  for (int32_t D; (D = FindByte(S, P, Sep)) >= 0; P = D + 1) R.AddDiv(D);
  return R;
}

TCommaList StringToCommaList(const String& S, uint8_t Sep) { return CommaList(StringToByteString(S), Sep); }

TCommaList EmptyCommaList() { return TCommaList(); }

bool ReplaceCommaListValue(TByteString& S, int32_t Index, const TByteString& Value, uint8_t Sep) {
  if (Index < 0) return false;
  const int32_t L = S.GetLen();
  // Find the start of item Index by stepping over Index separators.
  int32_t ItemStart = 0, Found = 0;
  while (Found < Index) {
    const int32_t D = FindByte(S, ItemStart, Sep);
    if (D < 0) break;
    ItemStart = D + 1;
    ++Found;
  }
  TByteStringBuilder B;
  if (Found < Index) {
    const int32_t Missing = Index - Found;
    B.SetCapacity(L + Missing + Value.GetLen());
    B.Insert(-1, S);
    B.Allocate(-1, Missing, Sep);
    B.Insert(-1, Value);
  } else {
    const int32_t D = FindByte(S, ItemStart, Sep);
    const int32_t ItemEnd = D < 0 ? L : D;
    B.SetCapacity(ItemStart + Value.GetLen() + (L - ItemEnd));
    B.Insert(-1, S, 0, ItemStart);
    B.Insert(-1, Value);
    B.Insert(-1, S, ItemEnd, L - ItemEnd);
  }
  S = B.Close();
  return true;
}

// ---------------------------------------------------------------------------
// TStringIntern

void TStringIntern::Clear() {
  Items.clear();
  Buckets.clear();
  Count = 0;
}

void TStringIntern::Rehash(int32_t NewCapacity) {
  Items.resize(size_t(NewCapacity));
  Buckets.assign(size_t(NewCapacity), 0);
  const uint32_t Mask = uint32_t(NewCapacity - 1);
  for (int32_t I = 0; I < Count; ++I) {
    const uint32_t B = Items[size_t(I)].Str.GetUTF8Hash() & Mask;
    Items[size_t(I)].Next = Buckets[B];
    Buckets[B] = I + 1;
  }
}

int32_t TStringIntern::SetCapacity(int32_t N) {
  if (N > Count) {
    int64_t Cap = 16;
    while (Cap < N) Cap *= 2;
    if (Cap > int64_t(Items.size()) && Cap <= INT32_MAX) Rehash(int32_t(Cap));
  }
  return int32_t(Items.size());
}

int32_t TStringIntern::Store(TByteString S, uint32_t Hash) {
  if (size_t(Count) >= Items.size()) Rehash(Items.empty() ? 64 : int32_t(Items.size() * 2));
  const uint32_t B = Hash & uint32_t(Items.size() - 1);
  const int32_t I = Count++;
  Items[size_t(I)].Str = std::move(S);
  Items[size_t(I)].Next = Buckets[B];
  Buckets[B] = I + 1;
  return I;
}

template <class Eq>
int32_t TStringIntern::Lookup(uint32_t Hash, const Eq& Equal) const {
  if (Items.empty()) return -1;
  for (int32_t E = Buckets[Hash & uint32_t(Items.size() - 1)]; E != 0; E = Items[size_t(E - 1)].Next)
    if (Equal(Items[size_t(E - 1)].Str)) return E - 1;
  return -1;
}

int32_t TStringIntern::Add(const TByteString& S, int32_t Start, int32_t Count) {
  TByteString Part = S.Copy(Start, Count);
  const uint32_t H = Part.GetUTF8Hash();
  return Store(std::move(Part), H);
}

int32_t TStringIntern::AddString(const String& S, int32_t Start, int32_t Count) {
  return Store(StringToByteString(S, Start, Count), GetStringHash(S, Start, Count));
}

int32_t TStringIntern::AddBytes(const TByteArray& Bytes, int32_t Start, int32_t Count) {
  TByteString Part = ByteStringCopy(Bytes, Start, Count);
  const uint32_t H = Part.GetUTF8Hash();
  return Store(std::move(Part), H);
}

int32_t TStringIntern::AddHash(const TByteString& S, uint32_t Hash) { return Store(S, Hash); }

int32_t TStringIntern::IsInterned(const TByteString& S, int32_t Start, int32_t Count) const {
  return IsInternedHash(S, Start, Count, S.GetUTF8Hash(Start, Count));
}

int32_t TStringIntern::IsInternedString(const String& S, int32_t Start, int32_t Count) const {
  return IsInternedStringHash(S, Start, Count, GetStringHash(S, Start, Count));
}

int32_t TStringIntern::IsInternedBytes(const TByteArray& Bytes, int32_t Start, int32_t Count) const {
  return IsInternedBytesHash(Bytes, Start, Count, ByteStringCopy(Bytes, Start, Count).GetUTF8Hash());
}

int32_t TStringIntern::IsInternedHash(const TByteString& S, int32_t Start, int32_t Count, uint32_t Hash) const {
  return Lookup(Hash, [&](const TByteString& E) { return E.IsEqual(S, Start, Count); });
}

int32_t TStringIntern::IsInternedStringHash(const String& S, int32_t Start, int32_t Count, uint32_t Hash) const {
  return Lookup(Hash, [&](const TByteString& E) { return E.CompareString(S, Start, Count) == 0; });
}

int32_t TStringIntern::IsInternedBytesHash(const TByteArray& Bytes, int32_t Start, int32_t Count,
                                           uint32_t Hash) const {
  return Lookup(Hash, [&](const TByteString& E) { return E.CompareBytes(Bytes, Start, Count) == 0; });
}

TByteString TStringIntern::Intern(const TByteString& S, int32_t Start, int32_t Count) {
  const uint32_t H = S.GetUTF8Hash(Start, Count);
  int32_t I = IsInternedHash(S, Start, Count, H);
  if (I < 0) I = Store(S.Copy(Start, Count), H);
  return Items[size_t(I)].Str;
}

TByteString TStringIntern::InternString(const String& S, int32_t Start, int32_t Count) {
  const uint32_t H = GetStringHash(S, Start, Count);
  int32_t I = IsInternedStringHash(S, Start, Count, H);
  if (I < 0) I = Store(StringToByteString(S, Start, Count), H);
  return Items[size_t(I)].Str;
}

TByteString TStringIntern::InternBytes(const TByteArray& Bytes, int32_t Start, int32_t Count) {
  TByteString Part = ByteStringCopy(Bytes, Start, Count);
  const uint32_t H = Part.GetUTF8Hash();
  int32_t I = IsInternedBytesHash(Bytes, Start, Count, H);
  if (I < 0) I = Store(std::move(Part), H);
  return Items[size_t(I)].Str;
}

// ---------------------------------------------------------------------------
// TByteStringList

void TByteStringList::Clear() {
  Items.clear();
  Count = 0;
}

int32_t TByteStringList::AllocItem() {
  const int32_t N = GetCount();
  if (size_t(N) >= Items.size()) Items.resize(Items.empty() ? 16 : Items.size() * 2);
  Count = N + 1;
  return N;
}

int32_t TByteStringList::Add(const TByteString& S) {
  const int32_t I = AllocItem();
  Items[size_t(I)] = S;
  return I;
}

bool TByteStringList::Insert(int32_t Index, const TByteString& S) {
  const int32_t N = GetCount();
  if (Index < 0 || Index > N) return false;
  AllocItem();
  std::move_backward(Items.begin() + Index, Items.begin() + N, Items.begin() + N + 1);
  Items[size_t(Index)] = S;
  return true;
}

TByteString TByteStringList::Delete(int32_t Index) {
  const int32_t N = GetCount();
  if (Index < 0 || Index >= N) return EmptyStr;
  TByteString R = std::move(Items[size_t(Index)]);
  std::move(Items.begin() + Index + 1, Items.begin() + N, Items.begin() + Index);
  Items[size_t(N - 1)] = TByteString();
  Count = N - 1;
  return R;
}

int32_t TByteStringList::Pack() {
  const int32_t N = GetCount();
  int32_t J = 0;
  for (int32_t I = 0; I < N; ++I)
    if (!Items[size_t(I)].IsEmpty()) {
      if (I != J) Items[size_t(J)] = std::move(Items[size_t(I)]);
      ++J;
    }
  for (int32_t I = J; I < N; ++I) Items[size_t(I)] = TByteString();
  Count = J;
  return N - J;
}

int32_t TByteStringList::IndexOf(const TByteString& S) const {
  const int32_t N = GetCount();
  for (int32_t I = 0; I < N; ++I)
    if (Items[size_t(I)] == S) return I;
  return -1;
}

int32_t TByteStringList::ToInt(int32_t Index, int32_t Default) const {
  if (Index < 0 || Index >= GetCount()) return Default;
  return Items[size_t(Index)].ToIntDef(Default);
}

double TByteStringList::ToFloat(int32_t Index, double Default) const {
  if (Index < 0 || Index >= GetCount()) return Default;
  return Items[size_t(Index)].ToFloatDef(Default);
}

// ---------------------------------------------------------------------------
// TByteStringListClass

TByteString TByteStringListClass::GetItemDef(int32_t Index) const {
  if (Index < 0 || Index >= List.GetCount()) return EmptyStr;
  return List.Items[size_t(Index)];
}

void TByteStringListClass::Exchange(int32_t I, int32_t J) {
  const int32_t N = List.GetCount();
  if (I < 0 || J < 0 || I >= N || J >= N) return;
  List.Items[size_t(I)].Swap(List.Items[size_t(J)]);
}

int32_t TByteStringListClass::DefCmpFunc(int32_t I, int32_t J) {
  return GetItemDef(I).Compare(GetItemDef(J));
}

void TByteStringListClass::Sort(const TCompareFunc& CompareFunc, int32_t Lo, int32_t Hi) {
  const int32_t N = List.GetCount();
  if (Lo < 0) Lo = 0;
  if (Hi > N - 1) Hi = N - 1;
  if (Hi <= Lo) return;
  QuickSort(SortMethods(
                [&](int32_t I, int32_t J) { return CompareFunc ? CompareFunc(*this, I, J) : DefCmpFunc(I, J); },
                [&](int32_t I, int32_t J) { Exchange(I, J); }),
            Lo, Hi);
}

// ---------------------------------------------------------------------------
// TPListParser

void TPListParser::AddField(const String& Name, int32_t Id) {
  const int32_t Pos = Fields.Add(StringToByteString(Name));
  // Once one field has a slot of its own, every field's slot is recorded, so
  // fields registered before or after keep theirs.
  if (Id == Pos && Ids.empty()) return;
  const size_t Cap = std::max(Fields.Items.size(), size_t(Pos) + 1);
  for (size_t I = Ids.size(); I < Cap; ++I) Ids.push_back(int32_t(I));
  Ids[size_t(Pos)] = Id;
}

int32_t TPListParser::FieldSlot(int32_t Field) const { return Ids.empty() ? Field : Ids[size_t(Field)]; }

int32_t TPListParser::Parse(TByteStringArray& Values, const TByteString& S, uint8_t NameEnd,
                            uint8_t ValueEnd) const {
  const int32_t FieldCount = Fields.GetCount();
  int32_t Slots = 0;
  if (FieldCount > 0) Slots = Ids.empty() ? FieldCount : Ids[size_t(FieldCount - 1)] + 1;
  if (Slots < 0) Slots = 0;
  Values.assign(size_t(Slots), TByteString());

  const int32_t L = S.GetLen();
  int32_t P = 0, F = 0, Pairs = 0;
  while (P < L) {
    while (P < L && S.GetChar(P) <= 32) ++P;
    const int32_t NameStart = P;
    const int32_t NameStop = FindByte(S, P, NameEnd);
    if (NameStop < 0) return -1 - NameStart;
    int32_t NameLen = NameStop - NameStart;
    while (NameLen > 0 && S.GetChar(NameStart + NameLen - 1) <= 32) --NameLen;
    while (F < FieldCount && Fields.Items[size_t(F)].CompareFoldCase(S, NameStart, NameLen) != 0) ++F;
    if (F >= FieldCount) return -1 - NameStart;

    P = NameStop + 1;
    while (P < L && S.GetChar(P) <= 32) ++P;
    const int32_t ValueStart = P;
    const int32_t ValueStop = FindByte(S, P, ValueEnd);
    int32_t ValueLen = (ValueStop < 0 ? L : ValueStop) - ValueStart;
    while (ValueLen > 0 && S.GetChar(ValueStart + ValueLen - 1) <= 32) --ValueLen;
    P = ValueStop < 0 ? L : ValueStop + 1;

    const int32_t Slot = FieldSlot(F);
    if (ValueLen > 0 && Slot >= 0 && Slot < Slots) Values[size_t(Slot)] = S.Copy(ValueStart, ValueLen);
    ++Pairs;
  }
  return Pairs;
}
