#include "base/IntHashList.h"

#include <string_view>

#include "base/Hash.h"
#include "base/UTF8.h"

namespace {

int32_t Lookup(const TIntHashList& L, std::string_view Key, uint32_t Hash) {
  if (L.Size == 0) return -1;
  int32_t I = L.Items[Hash & uint32_t(L.Size - 1)].Head - 1;
  while (I >= 0) {
    const TIntHashEntry& E = L.Items[size_t(I)];
    if (E.Hash == Hash && E.Key.View() == Key) return I;
    I = E.Next;
  }
  return -1;
}

void Rebuild(TIntHashList& L, int32_t NewSize) {
  for (auto& E : L.Items) E.Head = 0;
  L.Items.resize(size_t(NewSize));
  L.Size = NewSize;
  const uint32_t Mask = uint32_t(NewSize - 1);
  for (int32_t I = 0; I < L.Count; ++I) {
    TIntHashEntry& E = L.Items[size_t(I)];
    int32_t& Head = L.Items[E.Hash & Mask].Head;
    E.Next = Head - 1;
    Head = I + 1;
  }
}

void AddEntry(TIntHashList& L, const TByteString& Key, uint32_t Hash, int32_t Value) {
  int32_t I;
  if (L.FreeHead > 0) {
    I = L.FreeHead - 1;
    L.FreeHead = L.Items[size_t(I)].Next + 1;
  } else {
    if (L.Count >= L.Size) Rebuild(L, L.Size == 0 ? 16 : L.Size * 2);
    I = L.Count++;
  }
  TIntHashEntry& E = L.Items[size_t(I)];
  int32_t& Head = L.Items[Hash & uint32_t(L.Size - 1)].Head;
  E.Key = Key;
  E.Hash = Hash;
  E.Value = Value;
  E.Next = Head - 1;
  Head = I + 1;
}

}  // namespace

void IntHashList_Init(TIntHashList& L) { L = TIntHashList(); }

void IntHashList_Free(TIntHashList& L) { L = TIntHashList(); }

int32_t IntHashList_GetValue(const TIntHashList& L, const TByteString& Key, int32_t Default) {
  int32_t I = Lookup(L, Key.View(), HashPJWAnsi(Key.View()));
  return I < 0 ? Default : L.Items[size_t(I)].Value;
}

void IntHashList_SetValue(TIntHashList& L, const TByteString& Key, int32_t Value) {
  uint32_t H = HashPJWAnsi(Key.View());
  int32_t I = Lookup(L, Key.View(), H);
  if (I >= 0)
    L.Items[size_t(I)].Value = Value;
  else
    AddEntry(L, Key, H, Value);
}

int32_t IntHashList_ReplaceValue(TIntHashList& L, const TByteString& Key, int32_t Value,
                                 int32_t Default) {
  uint32_t H = HashPJWAnsi(Key.View());
  int32_t I = Lookup(L, Key.View(), H);
  if (I < 0) {
    AddEntry(L, Key, H, Value);
    return Default;
  }
  int32_t Old = L.Items[size_t(I)].Value;
  L.Items[size_t(I)].Value = Value;
  return Old;
}

bool IntHashList_IsAssigned(const TIntHashList& L, const TByteString& Key) {
  return Lookup(L, Key.View(), HashPJWAnsi(Key.View())) >= 0;
}

bool IntHashList_Remove(TIntHashList& L, const TByteString& Key) {
  uint32_t H = HashPJWAnsi(Key.View());
  int32_t I = Lookup(L, Key.View(), H);
  if (I < 0) return false;
  TIntHashEntry& E = L.Items[size_t(I)];
  int32_t& Head = L.Items[H & uint32_t(L.Size - 1)].Head;
  if (Head - 1 == I) {
    Head = E.Next + 1;
  } else {
    int32_t P = Head - 1;
    while (L.Items[size_t(P)].Next != I) P = L.Items[size_t(P)].Next;
    L.Items[size_t(P)].Next = E.Next;
  }
  E.Key = TByteString();
  E.Hash = 1;
  E.Next = L.FreeHead - 1;
  L.FreeHead = I + 1;
  return true;
}

void IntHashList_SetValueW(TIntHashList& L, const String& Key, int32_t Value) {
  IntHashList_SetValue(L, StringToByteString(Key), Value);
}

int32_t IntHashList_GetValueW(const TIntHashList& L, const String& Key, int32_t Default) {
  TUTF8String K = WideStringToUTF8(Key);
  int32_t I = Lookup(L, K, HashPJWAnsi(K));
  return I < 0 ? Default : L.Items[size_t(I)].Value;
}
