#include "base/StringList.h"

#include <algorithm>
#include <utility>

#include "base/ByteStringList.h"
#include "base/SysString.h"

void TStringItem::Assign(const TStringItem* Source) {
  SetText(Source ? Source->Text : String());
  SetObj(Source ? Source->Obj : nullptr);
}

TStringList::TStringList() : FList(new TList) {}

void TStringList::Dispose() {
  if (FList) {
    FList->ClearAndFreeItems();
    TRefObject::Free(std::exchange(FList, nullptr));
  }
  TSorter::Dispose();
}

void TStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  FSorted = Value;
  if (Value) Sort();
}

void TStringList::SetIgnoreCase(bool Value) {
  if (Value == FIgnoreCase) return;
  FIgnoreCase = Value;
  if (FSorted) Sort();
}

int32_t TStringList::GetCount() { return FList->GetCount(); }

int32_t TStringList::Compare(int32_t Index1, int32_t Index2) {
  if (Index1 == Index2) return 0;
  TStringItem* A = RawItem(Index1);
  TStringItem* B = RawItem(Index2);
  if (A && B) return CompareStr(A->Text, B->Text);
  if (!A && !B) return 0;
  return A ? 1 : -1;
}

int32_t TStringList::Compare(const void* Key, int32_t Index) {
  const String& K = *static_cast<const String*>(Key);
  TStringItem* B = RawItem(Index);
  // A place without item reads as the empty string but orders before every
  // item; the empty key is equal to it and to items holding empty text, which
  // come right after such places.
  if (!B) return K.empty() ? 0 : 1;
  return CompareStr(K, B->Text);
}

void TStringList::Exchange(int32_t Index1, int32_t Index2) { FList->Exchange(Index1, Index2); }

void TStringList::Sort() { Sort(0, GetCount() - 1); }

void TStringList::Sort(int32_t L, int32_t R) {
  L = std::max(L, int32_t(0));
  R = std::min(R, GetCount() - 1);
  if (R > L) TSorter::Sort(L, R);
}

TStringItem* TStringList::AllocString(TStringList* /*List*/, int32_t /*Index*/) { return new TStringItem; }

bool TStringList::IsEqualStr(const String& A, const String& B) {
  return FIgnoreCase ? CompareString(A, B, true) == 0 : A == B;
}

int32_t TStringList::CompareStr(const String& A, const String& B) {
  if (FIgnoreCase) return CompareString(A, B, true);
  const int C = A.compare(B);  // UTF-16 code units in order, a prefix first
  return C < 0 ? -1 : C > 0 ? 1 : 0;
}

void TStringList::SetCount(int32_t N) {
  if (N < 0) return;
  for (int32_t I = FList->GetCount() - 1; I >= N; --I) {
    TStringItem* Item = RawItem(I);
    FList->SetItems(I, nullptr);
    TRefObject::Free(Item);
  }
  FList->SetCount(N);
}

TStringItem* TStringList::GetItem(int32_t Index) {
  if (Index < 0 || Index >= FList->GetCount()) return nullptr;
  TStringItem* Item = RawItem(Index);
  if (!Item) {
    Item = AllocString(this, Index);
    FList->SetItems(Index, Item);
  }
  return Item;
}

String TStringList::GetString(int32_t Index) {
  TStringItem* Item = GetItem(Index);
  return Item ? Item->Text : String();
}

void TStringList::SetString(int32_t Index, const String& S) {
  TStringItem* Item = GetItem(Index);
  if (!Item) return;
  Item->SetText(S);
  if (FSorted) Sort();
}

TRefObject* TStringList::GetObject(int32_t Index) {
  TStringItem* Item = GetItem(Index);
  return Item ? Item->Obj : nullptr;
}

void TStringList::SetObject(int32_t Index, TRefObject* Obj) {
  if (TStringItem* Item = GetItem(Index)) Item->SetObj(Obj);
}

void TStringList::Clear() { FList->ClearAndFreeItems(); }

void TStringList::ClearEx(bool FreeObjects) {
  if (FreeObjects)
    for (int32_t I = 0; I < FList->GetCount(); ++I) {
      TStringItem* Item = RawItem(I);
      if (!Item) continue;
      TRefObject* Obj = Item->Obj;
      Item->SetObj(nullptr);
      TRefObject::Free(Obj);
    }
  Clear();
}

void TStringList::Assign(TStringList* Source) {
  if (Source && Source != this) {
    const int32_t N = Source->GetCount();
    SetCount(N);
    // Read the source's places as they are, without creating its items.
    for (int32_t I = 0; I < N; ++I) GetItem(I)->Assign(Source->RawItem(I));
  }
  if (FSorted) Sort();
}

void TStringList::AssignStrings(IStrings* Source) {
  const int32_t N = Source ? Source->GetCount() : 0;
  SetCount(N);
  for (int32_t I = 0; I < N; ++I) GetItem(I)->SetText(Source->GetString(I));
  if (FSorted) Sort();
}

TStringItem* TStringList::NewItem(int32_t Index, const String& S, TRefObject* Obj) {
  TStringItem* Item = AllocString(this, Index);
  Item->SetText(S);
  Item->SetObj(Obj);
  return Item;
}

void TStringList::AddStrings(TStringList* Source) {
  if (!Source) return;
  const int32_t N = Source->GetCount();  // fixed first: Source may be this list
  for (int32_t I = 0; I < N; ++I) {
    TStringItem* Src = Source->RawItem(I);
    TStringItem* Item = NewItem(FList->GetCount(), Src ? Src->Text : String(), Src ? Src->Obj : nullptr);
    if (FList->Add(Item) < 0) {
      Item->Free();
      break;
    }
  }
  if (FSorted) Sort();
}

void TStringList::AddStrings(IStrings* Source) {
  if (!Source) return;
  const int32_t N = Source->GetCount();
  for (int32_t I = 0; I < N; ++I) {
    TStringItem* Item = NewItem(FList->GetCount(), Source->GetString(I), nullptr);
    if (FList->Add(Item) < 0) {
      Item->Free();
      break;
    }
  }
  if (FSorted) Sort();
}

int32_t TStringList::AddEx(const String& S, TRefObject* Obj) {
  int32_t Index = FList->GetCount();
  if (FSorted) Find(S, Index);
  TStringItem* Item = NewItem(Index, S, Obj);
  if (!FList->Insert(Index, Item)) {
    Item->Free();
    return -1;
  }
  return Index;
}

bool TStringList::Insert(int32_t Index, const String& S) {
  if (Index < 0 || Index > FList->GetCount()) return false;
  TStringItem* Item = NewItem(Index, S, nullptr);
  if (!FList->Insert(Index, Item)) {
    Item->Free();
    return false;
  }
  if (FSorted) Sort();
  return true;
}

TRefObject* TStringList::DeleteEx(int32_t Index) {
  if (Index < 0 || Index >= FList->GetCount()) return nullptr;
  TStringItem* Item = RawItem(Index);
  TRefObject* Obj = Item ? Item->Obj : nullptr;
  FList->Delete(Index);
  TRefObject::Free(Item);
  return Obj;
}

int32_t TStringList::IndexOf(const String& S) {
  if (FSorted) {
    int32_t Index = -1;
    return Find(S, Index) ? Index : -1;
  }
  for (int32_t I = 0; I < FList->GetCount(); ++I) {
    TStringItem* Item = RawItem(I);
    if (Item ? IsEqualStr(Item->Text, S) : S.empty()) return I;
  }
  return -1;
}

bool TStringList::Find(const String& S, int32_t& Index) { return Find(S, 0, GetCount() - 1, Index); }

bool TStringList::Find(const String& S, int32_t L, int32_t R, int32_t& Index) {
  L = std::max(L, int32_t(0));
  R = std::min(R, GetCount() - 1);
  return TSorter::Find(&S, L, R, Index);
}

TByteString TStringList::GetByteString() {
  const int32_t N = GetCount();
  String Text;
  for (int32_t I = 0; I < N; ++I) {
    if (I > 0) Text += u"\r\n";
    Text += GetString(I);
  }
  return Text.empty() ? EmptyStr : StringToByteString(Text);
}

void TStringList::SetByteString(const TByteString& Text) {
  Clear();
  int32_t Start = 0, Len = 0;
  if (!FirstLine(Text, 0, Len)) return;
  do
    Add(Text.ToString(Start, Len));
  while (NextLine(Text, Start, Len));
}

TStrings::TStrings() : FList(new TStringList) {}

void TStrings::Dispose() {
  TRefObject::Free(std::exchange(FList, nullptr));
  TRefObject::Dispose();
}
