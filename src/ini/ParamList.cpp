#include "ini/ParamList.h"

#include <algorithm>

#include "base/ByteStrUtils.h"

int32_t AddParamInfo(TParamInfoList& List, const String& Name, int32_t ID) {
  if (List.Items.empty()) List.Items.resize(4);
  if (List.Count == int32_t(List.Items.size())) List.Items.resize(List.Items.size() * 2);
  List.Items[size_t(List.Count)] = TParamInfo{StringToByteString(Name), ID};
  List.Hash.clear();
  return List.Count++;
}

void CopyParamList(TParamInfoList& Dest, TParamInfoList& Source) {
  Source.BuildHash();
  Dest = Source;
}

void TParamInfoList::BuildHash() {
  if (!Hash.empty() || Items.empty()) return;
  const uint32_t Mask = uint32_t(Items.size()) - 1;
  Hash.assign(Items.size(), {0u, 0u});
  for (int32_t I = 0; I < Count; ++I) {
    const uint32_t H = Items[size_t(I)].Name.GetUTF8HashFoldCase() & Mask;
    Hash[size_t(I)].second = Hash[H].first;
    Hash[H].first = uint32_t(I) + 1;
  }
}

namespace {

// Short lists without an index are searched from the first item; otherwise
// the bucket of Hash (computed only then) is followed, later items first.
template <class TMatch, class THash>
int32_t FindParam(TParamInfoList& L, TMatch Match, THash Hash) {
  if (L.GetCount() == 0) return -1;
  if (L.Count < 6 && L.Hash.empty()) {
    for (int32_t I = 0; I < L.Count; ++I)
      if (Match(L.Items[size_t(I)].Name)) return I;
    return -1;
  }
  L.BuildHash();
  const uint32_t H = Hash() & (uint32_t(L.Items.size()) - 1);
  for (uint32_t I = L.Hash[H].first; I != 0; I = L.Hash[I - 1].second)
    if (Match(L.Items[I - 1].Name)) return int32_t(I) - 1;
  return -1;
}

}  // namespace

int32_t TParamInfoList::IndexOfEx(const TByteString& Name, int32_t Start, int32_t Len) {
  return FindParam(
      *this, [&](const TByteString& Item) { return Item.CompareFoldCase(Name, Start, Len) == 0; },
      [&] { return Name.GetUTF8HashFoldCase(Start, Len); });
}

int32_t TParamInfoList::IndexOf(const String& Name, int32_t Start, int32_t Len) {
  return FindParam(
      *this, [&](const TByteString& Item) { return Item.CompareStringFoldCase(Name, Start, Len) == 0; },
      [&] { return GetStringHashFoldCase(Name, Start, Len); });
}

int32_t TParamInfoList::ParamIndex(const String& Name) {
  const int32_t I = IndexOf(Name, 1, int32_t(Name.size()));
  return I >= 0 ? Items[size_t(I)].ID : -1;
}

int32_t TParamInfoList::ParamIndexEx(const TByteString& Name) {
  const int32_t I = IndexOfEx(Name, 0, Name.GetLen());
  return I >= 0 ? Items[size_t(I)].ID : -1;
}

bool TParamInfoList::ParseParamString(const String& S, const TSetParamFunc& Func) {
  return ParseParamStringEx(StringToByteString(S), Func);
}

bool TParamInfoList::ParseParamStringEx(const TByteString& S, const TSetParamFunc& Func) {
  const uint8_t* P = S.Data();
  const int32_t N = S.GetLen();
  int32_t I = 0;
  bool Result = true;
  while (I < N) {
    while (I < N && P[I] <= 32) ++I;
    if (I >= N) break;
    const int32_t NameStart = I;
    while (I < N && P[I] > 32 && P[I] != ':' && P[I] != ';') ++I;
    if (I == NameStart || I >= N) return false;
    const int32_t NameLen = I - NameStart;
    while (I < N && P[I] <= 32) ++I;
    if (I >= N || P[I] != ':') return false;
    const int32_t Index = IndexOfEx(S, NameStart, NameLen);
    if (Index < 0) return false;
    ++I;
    while (I < N && P[I] <= 32) ++I;
    const int32_t ValueStart = I;
    while (I < N && P[I] != ';') ++I;
    int32_t ValueEnd = I;
    while (ValueEnd > ValueStart && P[ValueEnd - 1] <= 32) --ValueEnd;
    if (ValueEnd == ValueStart) return false;
    Result = !Func || Func(Items[size_t(Index)].ID, S.Copy(ValueStart, ValueEnd - ValueStart));
    if (!Result) return false;
    if (I >= N) return true;
    ++I;  // past the ";"
  }
  return Result;
}
