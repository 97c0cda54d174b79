#include "ini/IniFile.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "base/ByteStrUtils.h"
#include "base/ByteStringBuilder.h"
#include "base/UTF8.h"

// Under AddressSanitizer a released block stays poisoned until it is handed
// out again, so a use after release is still reported.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VC_POISON(P, N) ASAN_POISON_MEMORY_REGION(P, N)
#define VC_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION(P, N)
#else
#define VC_POISON(P, N) ((void)(P), (void)(N))
#define VC_UNPOISON(P, N) ((void)(P), (void)(N))
#endif

namespace {

// GetUTF8HashFoldCase of a byte range, with the common all-ASCII case done
// here: an ASCII byte is its own code point and folds by itself, mixed with
// AddHashByte's rule.
uint32_t FoldHash(const uint8_t* P, int32_t Len) {
  uint32_t H = 0;
  for (int32_t I = 0; I < Len; ++I) {
    uint32_t B = P[I];
    if (B >= 0x80) return GetUTF8HashFoldCase(std::span<const uint8_t>(P, size_t(Len)), 0, Len);
    if (B - 'A' < 26u) B += 32;
    H += B;
    H -= (H << 13) | (H >> 19);
  }
  return H;
}

uint32_t IdHash(const TByteString& ID) { return FoldHash(ID.Data(), ID.GetLen()); }

}  // namespace

uint32_t IniNameHash(const uint8_t* P, int32_t Len) { return FoldHash(P, Len); }

namespace {

// Class membership as bit sets: bit k set when the class k is matched.
constexpr uint8_t ClassBits[5] = {
    0x1F,                                            // ic_Item: everything
    (1 << ic_List) | (1 << ic_Object) | (1 << ic_Section) | (1 << ic_File),
    1 << ic_Object,
    (1 << ic_Section) | (1 << ic_File),
    1 << ic_File,
};

bool MatchesName(const TIniItem* I, const String& Text, int32_t Start, int32_t Count) {
  return I->ID.CompareStringFoldCase(Text, Start, Count) == 0 && !I->ID.IsEmpty();
}

// Blocks of sizeof(TIniItem) bytes carved from 64 KiB slabs; freed blocks go
// to a free list and are never returned to the system.
class TItemPool {
public:
  void* Alloc() {
    std::lock_guard<std::mutex> G(Lock);
    if (FreeList) {
      void* P = FreeList;
      VC_UNPOISON(P, BlockSize);
      FreeList = *static_cast<void**>(P);
      return P;
    }
    if (SlabLeft < BlockSize) {
      Slab = static_cast<uint8_t*>(::operator new(SlabSize));
      SlabLeft = SlabSize;
      Slabs.push_back(Slab);
      VC_POISON(Slab, SlabSize);
    }
    void* P = Slab;
    VC_UNPOISON(P, BlockSize);
    Slab += BlockSize;
    SlabLeft -= BlockSize;
    return P;
  }
  // N blocks into Out under one lock; returns N.
  int32_t AllocBatch(void** Out, int32_t N) {
    std::lock_guard<std::mutex> G(Lock);
    for (int32_t K = 0; K < N; ++K) {
      if (FreeList) {
        void* P = FreeList;
        VC_UNPOISON(P, BlockSize);
        FreeList = *static_cast<void**>(P);
        Out[K] = P;
        continue;
      }
      if (SlabLeft < BlockSize) {
        Slab = static_cast<uint8_t*>(::operator new(SlabSize));
        SlabLeft = SlabSize;
        Slabs.push_back(Slab);
        VC_POISON(Slab, SlabSize);
      }
      VC_UNPOISON(Slab, BlockSize);
      Out[K] = Slab;
      Slab += BlockSize;
      SlabLeft -= BlockSize;
    }
    return N;
  }
  void Release(void* P) {
    std::lock_guard<std::mutex> G(Lock);
    *static_cast<void**>(P) = FreeList;
    FreeList = P;
    VC_POISON(P, BlockSize);
  }

private:
  static constexpr size_t BlockSize = (sizeof(TIniItem) + 15) & ~size_t(15);
  static constexpr size_t SlabSize = 65536 - 64;
  std::mutex Lock;
  void* FreeList = nullptr;
  std::vector<void*> Slabs;  // kept, so leak checkers see the slabs as held
  uint8_t* Slab = nullptr;
  size_t SlabLeft = 0;
};

// Never destroyed: items may be released by static destructors at exit.
TItemPool& ItemPool() {
  static TItemPool* Pool = new TItemPool();
  return *Pool;
}

}  // namespace

// ---- TIniItem ----

void* TIniItem::operator new(std::size_t Size) {
  if (Size != sizeof(TIniItem)) return TRefObject::operator new(Size);
  void* P = ItemPool().Alloc();
  std::memset(P, 0, Size);  // a new object's fields all start zero
  return P;
}

void TIniItem::operator delete(void* P, std::size_t Size) noexcept {
  if (Size != sizeof(TIniItem)) {
    TRefObject::operator delete(P);
    return;
  }
  ItemPool().Release(P);
}

TIniItem::TIniItem(TByteString AID, TByteString AData) : ID(std::move(AID)), Data(std::move(AData)) {}

TIniItem* TIniItem::NewIn(TIniItemBlocks& Blocks, TByteString AID, TByteString AData) {
  void* P = Blocks.Take();
  std::memset(P, 0, sizeof(TIniItem));
  try {
    return ::new (P) TIniItem(std::move(AID), std::move(AData));
  } catch (...) {
    Blocks.Give(P);
    throw;
  }
}

// ---- TIniItemBlocks ----

void* TIniItemBlocks::Take() {
  if (Count == 0) Count = ItemPool().AllocBatch(Blocks, BatchSize);
  return Blocks[--Count];
}

void TIniItemBlocks::Give(void* P) {
  if (Count < BatchSize)
    Blocks[Count++] = P;
  else
    ItemPool().Release(P);
}

TIniItemBlocks::~TIniItemBlocks() {
  while (Count > 0) ItemPool().Release(Blocks[--Count]);
}

bool TIniItem::IsA(TIniClass Class) const { return (ClassBits[Class] >> FClass) & 1; }

void TIniItem::Dispose() {
  Remove();
  TTextWriter::Dispose();
}

bool TIniItem::IsParentOf(const TIniItem*) const { return false; }
void TIniItem::OwnerChange(bool) {}
TIniItem* TIniItem::Dup() const { return new TIniItem(ID, Data); }
bool TIniItem::IsIdent() const { return !ID.IsEmpty(); }

String TIniItem::GetName() const { return ID.ToString(); }
void TIniItem::SetName(const String& Name) { SetID(StringToByteString(Name)); }

void TIniItem::SetID(const TByteString& NewID) {
  if (ID.IsEmpty() && NewID.IsEmpty()) return;
  if (!ID.IsEmpty() && !NewID.IsEmpty() && ID.CompareFoldCase(NewID) == 0) {
    ID = NewID;
    return;
  }
  TIniList* O = Owner;
  if (!O) {
    ID = NewID;
    return;
  }
  const int32_t At = Index;
  O->Delete(At);
  ID = NewID;
  O->Insert(At, this);
}

namespace {

// A unit of DC80 to DCFF hex without a high surrogate before it: a byte a
// name decoded as its escape.
bool HasByteEscape(const String& S) {
  for (size_t I = 0; I < S.size(); ++I)
    if (S[I] >= SysByteEscapeFirst && S[I] <= SysByteEscapeLast && (I == 0 || S[I - 1] < 0xD800 || S[I - 1] > 0xDBFF))
      return true;
  return false;
}

}  // namespace

bool IsIniFileNameKey(const TByteString& ID) {
  // Matched as the file's own keys are: without letter case.
  static const String Keys[] = {u"ImageName", u"FileName",    u"Picture",         u"Sound",
                                u"opt_bfn",   u"opt_logo_fn", u"ProjectFilePath", u"OverlapResourcePath"};
  for (const String& Key : Keys)
    if (ID.CompareStringFoldCase(Key) == 0) return true;
  // The keys of projects before 5.0 that end in PictureFN.
  static const String OldPicture = u"PictureFN";
  const int32_t N = int32_t(OldPicture.size());
  return ID.GetLen() >= N && ID.CompareSubstringFoldCase(ID.GetLen() - N, N, OldPicture) == 0;
}

String TIniItem::GetValue() const {
  String S;
  if (UTF8ToWideStringBErr(std::span<const uint8_t>(Data.Data(), size_t(Data.GetLen())), 0, Data.GetLen(), S))
    return S;
  return IsIniFileNameKey(ID) ? SysPathToString(std::string(Data.View())) : String();
}

void TIniItem::SetValue(const String& Value) {
  if (IsIniFileNameKey(ID) && HasByteEscape(Value)) {
    // The name it holds already keeps its bytes, whichever form they have.
    if (GetValue() != Value) Data = Data2ByteString(StringToSysPath(Value));
  } else {
    Data = StringToByteString(Value);
  }
}
int32_t TIniItem::ToInt(int32_t Default) const { return Data.ToIntDef(Default); }
int64_t TIniItem::ToInt64(int64_t Default) const { return Data.ToInt64Def(Default); }
double TIniItem::ToFloat(double Default) const { return Data.ToFloatDef(Default); }
bool TIniItem::ToBool(bool Default) const { return Data.ToBoolDef(Default); }
void TIniItem::SetInt(int32_t V) { Data = IntToByteString(V); }
void TIniItem::SetInt64(int64_t V) { Data = Int64ToByteString(V); }
void TIniItem::SetFloat(double V) { Data = FloatToByteString(V, 16); }
void TIniItem::SetBool(bool V) { Data = Data2ByteString(V ? "1" : "0"); }

bool TIniItem::IsEqual(const String& Text, bool CaseSensitive) const {
  if (Data.IsEmpty()) return Text.empty();
  return (CaseSensitive ? Data.CompareString(Text) : Data.CompareStringFoldCase(Text)) == 0;
}

int32_t TIniItem::Select(const TDynStringArray& Texts, bool IgnoreCase, int32_t Default) const {
  for (size_t I = 0; I < Texts.size(); ++I)
    if (IsEqual(Texts[I], !IgnoreCase)) return int32_t(I);
  return Default;
}

TCommaList TIniItem::GetCommaList(uint8_t Separator) const { return CommaList(Data, Separator); }

bool TIniItem::Remove() {
  if (!Owner) return false;
  Owner->Delete(Index);
  return true;
}

// ---- TObjectList ----

void TObjectList::Insert(TIniList* Node) {
  if (Count == int32_t(Items.size())) Items.resize(Items.empty() ? 8 : Items.size() * 2);
  int32_t P = Count;
  while (P > 0 && Items[size_t(P - 1)]->Index > Node->Index) --P;
  for (int32_t I = Count; I > P; --I) {
    Items[size_t(I)] = Items[size_t(I - 1)];
    Items[size_t(I)]->ObjIndex = I;
  }
  Items[size_t(P)] = Node;
  Node->ObjIndex = P;
  ++Count;
}

void TObjectList::Delete(int32_t I) {
  if (I < 0 || I >= Count) return;
  for (int32_t K = I; K + 1 < Count; ++K) {
    Items[size_t(K)] = Items[size_t(K + 1)];
    Items[size_t(K)]->ObjIndex = K;
  }
  --Count;
  Items[size_t(Count)] = nullptr;
}

TIniSection* TSectionList::GetItem(int32_t I) const {
  return static_cast<TIniSection*>(TObjectList::GetItem(I));
}

// ---- TIniList: hashing ----

namespace {

// Serialises the first-use builds of lists' hash tables. Builds are rare
// (once a list, until it changes), so one lock for the process serves.
std::mutex& IniHashBuildLock() {
  static std::mutex* M = new std::mutex;
  return *M;
}

}  // namespace

int32_t TIniList::NeedHash() {
  if (HashBuilt.load(std::memory_order_acquire)) return int32_t(Hash.size());
  if (NamedCount == 0) return 0;
  std::lock_guard<std::mutex> Guard(IniHashBuildLock());
  if (HashBuilt.load(std::memory_order_relaxed)) return int32_t(Hash.size());
  size_t Len = 16;
  while (Len < size_t(NamedCount)) Len *= 2;
  Hash.assign(Len, nullptr);
  const uint32_t Mask = uint32_t(Len - 1);
  for (int32_t I = 0; I < Count; ++I) {
    TIniItem* It = Items[size_t(I)];
    if (It->ID.IsEmpty()) continue;
    It->NameHash = IdHash(It->ID);
    TIniItem*& Head = Hash[It->NameHash & Mask];
    It->HashNext = Head;
    Head = It;
  }
  HashBuilt.store(true, std::memory_order_release);
  return int32_t(Len);
}

void TIniList::DropHash() {
  Hash.clear();
  HashBuilt.store(false, std::memory_order_relaxed);
}

void TIniList::HashLink(TIniItem* Item, uint32_t H) {
  Item->NameHash = H;
  TIniItem** Link = &Hash[H & uint32_t(Hash.size() - 1)];
  while (*Link && (*Link)->Index > Item->Index) Link = &(*Link)->HashNext;
  Item->HashNext = *Link;
  *Link = Item;
}

void TIniList::HashUnlink(TIniItem* Item) {
  TIniItem** Link = &Hash[Item->NameHash & uint32_t(Hash.size() - 1)];
  while (*Link && *Link != Item) Link = &(*Link)->HashNext;
  if (*Link) *Link = Item->HashNext;
  Item->HashNext = nullptr;
}

template <class Match>
TIniItem* TIniList::Lookup(uint32_t H, const Match& M) {
  if (NamedCount == 0) return nullptr;
  NeedHash();
  for (TIniItem* I = Hash[H & uint32_t(Hash.size() - 1)]; I; I = I->HashNext)
    if (I->NameHash == H && M(I)) return I;
  return nullptr;
}

// ---- TIniList: insertion and deletion ----

bool TIniList::IsParentOf(const TIniItem* Item) const {
  for (const TIniItem* P = Item; P; P = P->Owner)
    if (P == this) return true;
  return false;
}

int32_t TIniList::Add(TIniItem* Item) { return Insert(Count, Item) ? Item->Index : -1; }

bool TIniList::Insert(int32_t AIndex, TIniItem* Item) {
  if (!Item || AIndex < 0 || AIndex > Count || Item->IsParentOf(this)) return false;
  if (Item->Owner) {
    if (Item->Owner == this && Item->Index <= AIndex) {
      if (Item->Index + 1 >= AIndex) return true;
      --AIndex;
    }
    Item->Owner->Delete(Item->Index);
  }
  if (Count == int32_t(Items.size())) Items.resize(Items.empty() ? 16 : Items.size() * 2);
  for (int32_t I = Count; I > AIndex; --I) {
    TIniItem* M = Items[size_t(I - 1)];
    Items[size_t(I)] = M;
    M->Index = I;
  }
  Items[size_t(AIndex)] = Item;
  Item->Owner = this;
  Item->Index = AIndex;
  ++Count;
  if (!Item->ID.IsEmpty()) {
    if (!Hash.empty()) {
      if (int32_t(Hash.size()) <= NamedCount)
        DropHash();
      else
        HashLink(Item, IdHash(Item->ID));
    }
    ++NamedCount;
  }
  Item->OwnerChange(true);
  if (AIndex >= IdentEnd) {
    if (Item->IsIdent()) IdentEnd = AIndex + 1;
  } else {
    ++IdentEnd;
  }
  return true;
}

void TIniList::AppendParsed(TIniItem* Item) {
  if (Count == int32_t(Items.size())) Items.resize(Items.empty() ? 16 : Items.size() * 2);
  const int32_t AIndex = Count;
  Items[size_t(AIndex)] = Item;
  Item->Owner = this;
  Item->Index = AIndex;
  ++Count;
  const bool Named = !Item->ID.IsEmpty();
  if (Named) {
    if (!Hash.empty()) {
      if (int32_t(Hash.size()) <= NamedCount)
        DropHash();
      else
        HashLink(Item, IdHash(Item->ID));
    }
    ++NamedCount;
  }
  // Only lists register themselves in their owner; IdentEnd never exceeds
  // Count, so an appended key always moves it.
  if (Item->GetClass() == ic_Item) {
    if (Named) IdentEnd = AIndex + 1;
  } else {
    Item->OwnerChange(true);
  }
}

TIniItem* TIniList::Delete(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count) return nullptr;
  TIniItem* Item = Items[size_t(AIndex)];
  Item->OwnerChange(false);
  if (!Item->ID.IsEmpty()) {
    if (!Hash.empty()) HashUnlink(Item);
    --NamedCount;
  }
  --Count;
  for (int32_t I = AIndex; I < Count; ++I) {
    TIniItem* M = Items[size_t(I + 1)];
    Items[size_t(I)] = M;
    M->Index = I;
  }
  Items[size_t(Count)] = nullptr;
  Item->Owner = nullptr;
  Item->Index = 0;
  Item->HashNext = nullptr;
  if (AIndex < IdentEnd) --IdentEnd;
  return Item;
}

void TIniList::Clear() {
  TRefObject::Free(Objects);
  Objects = nullptr;
  IdentEnd = 0;
  DropHash();
  NamedCount = 0;
  const int32_t N = Count;
  Count = 0;
  std::vector<TIniItem*> Old;
  Old.swap(Items);
  for (int32_t I = 0; I < N; ++I) {
    Old[size_t(I)]->Owner = nullptr;
    Old[size_t(I)]->Index = 0;
    Old[size_t(I)]->HashNext = nullptr;
  }
  // Last first: the item pool hands blocks out in the reverse order of their
  // release, so the next tree is laid out in memory in list order again.
  for (int32_t I = N - 1; I >= 0; --I) Old[size_t(I)]->Free();
}

void TIniList::Dispose() {
  Clear();
  TIniItem::Dispose();
}

TIniList* TIniList::Alloc() const { return new TIniList(); }

TIniItem* TIniList::Dup() const {
  TIniList* L = Alloc();
  L->ID = ID;
  L->Data = Data;
  L->AssignIniList(this);
  L->IdentEnd = IdentEnd;
  return L;
}

void TIniList::AssignIniList(const TIniList* Source) {
  if (!Source || Source == this) return;
  for (int32_t I = 0; I < Source->Count; ++I) Insert(Count, Source->Items[size_t(I)]->Dup());
}

// ---- TIniList: lookups ----

TIniItem* TIniList::Find(const String& Name, TIniClass Class) {
  return FindEx(Name, 1, int32_t(Name.size()), Class);
}

TIniItem* TIniList::FindEx(const String& Text, int32_t Start, int32_t ACount, TIniClass Class) {
  if (ACount < 1 || Text.empty()) return nullptr;
  if (Start < 1) Start = 1;
  if (Start > int32_t(Text.size())) return nullptr;
  ACount = std::min<int32_t>(ACount, int32_t(Text.size()) - Start + 1);
  const uint32_t H = GetStringHashFoldCase(Text, Start, ACount);
  return Lookup(H, [&](TIniItem* I) { return I->IsA(Class) && MatchesName(I, Text, Start, ACount); });
}

TIniItem* TIniList::FindBytes(const TByteString& Bytes, int32_t Start, int32_t ACount, TIniClass Class) {
  const int32_t N = Bytes.GetSubLen(Start, ACount);
  if (N <= 0) return nullptr;
  Start = std::max(Start, 0);
  const uint32_t H = FoldHash(Bytes.Data() + Start, N);
  return Lookup(H, [&](TIniItem* I) { return I->IsA(Class) && I->ID.CompareFoldCase(Bytes, Start, N) == 0; });
}

TIniItem* TIniList::FindIdent(const String& Name) {
  if (Name.empty()) return nullptr;
  const uint32_t H = GetStringHashFoldCase(Name, 1, int32_t(Name.size()));
  return Lookup(H, [&](TIniItem* I) { return I->IsIdent() && MatchesName(I, Name, 1, int32_t(Name.size())); });
}

TIniItem* TIniList::FindIdentEx(const TByteString& Bytes, int32_t Start, int32_t ACount) {
  const int32_t N = Bytes.GetSubLen(Start, ACount);
  if (N <= 0) return nullptr;
  Start = std::max(Start, 0);
  const uint32_t H = FoldHash(Bytes.Data() + Start, N);
  return Lookup(H, [&](TIniItem* I) { return I->IsIdent() && I->ID.CompareFoldCase(Bytes, Start, N) == 0; });
}

TIniItem* TIniList::GetIdent(const String& Name) {
  if (Name.empty()) return nullptr;
  const uint32_t H = GetStringHashFoldCase(Name, 1, int32_t(Name.size()));
  TIniItem* Found = Lookup(H, [&](TIniItem* I) {
    return I->GetClass() == ic_Item && MatchesName(I, Name, 1, int32_t(Name.size()));
  });
  if (Found) return Found;
  TIniItem* Item = new TIniItem(StringToByteString(Name), TByteString());
  Insert(IdentEnd, Item);
  return Item;
}

TIniItem* TIniList::GetIdentEx(const TByteString& Bytes, int32_t Start, int32_t ACount) {
  if (TIniItem* I = FindIdentEx(Bytes, Start, ACount)) return I;
  const int32_t N = Bytes.GetSubLen(Start, ACount);
  if (N <= 0) return nullptr;
  return GetIdent(Bytes.ToString(std::max(Start, 0), N));
}

namespace {

struct TNumName {
  uint8_t Digits[12];
  int32_t Len;
  explicit TNumName(int32_t N) {
    Len = Num2TextBytes(N, std::span<uint8_t>(Digits, sizeof Digits), 0, int32_t(sizeof Digits));
  }
  // ID is the name (folded) followed by exactly these digits.
  bool Matches(const TByteString& ID, const String& Name) const {
    const int32_t L = ID.GetLen();
    if (L < Len) return false;
    for (int32_t I = 0; I < Len; ++I)
      if (ID.GetChar(L - Len + I) != Digits[I]) return false;
    return ID.CompareSubstringFoldCase(0, L - Len, Name, 1, int32_t(Name.size())) == 0;
  }
};

}  // namespace

TIniItem* TIniList::FindNum(const String& Name, int32_t Number, TIniClass Class) {
  const TNumName N(Number);
  uint32_t H = GetStringHashFoldCase(Name, 1, int32_t(Name.size()));
  H = AddHash(H, std::span<const uint8_t>(N.Digits, size_t(N.Len)), 0, N.Len);
  return Lookup(H, [&](TIniItem* I) { return I->IsA(Class) && N.Matches(I->ID, Name); });
}

TIniItem* TIniList::FindIdentNum(const String& Name, int32_t Number) {
  const TNumName N(Number);
  uint32_t H = GetStringHashFoldCase(Name, 1, int32_t(Name.size()));
  H = AddHash(H, std::span<const uint8_t>(N.Digits, size_t(N.Len)), 0, N.Len);
  return Lookup(H, [&](TIniItem* I) { return I->IsIdent() && N.Matches(I->ID, Name); });
}

TIniItem* TIniList::GetIdentNum(const String& Name, int32_t Number) {
  const TNumName N(Number);
  uint32_t H = GetStringHashFoldCase(Name, 1, int32_t(Name.size()));
  H = AddHash(H, std::span<const uint8_t>(N.Digits, size_t(N.Len)), 0, N.Len);
  TIniItem* Found =
      Lookup(H, [&](TIniItem* I) { return I->GetClass() == ic_Item && N.Matches(I->ID, Name); });
  if (Found) return Found;
  TByteStringBuilder B;
  B.InsertString(-1, Name);
  B.InsertBytes(-1, N.Digits, N.Len);
  TIniItem* Item = new TIniItem(B.Close(), TByteString());
  Insert(IdentEnd, Item);
  return Item;
}

String TIniList::GetString(const String& Name, const String& Default) {
  TIniItem* I = FindIdent(Name);
  return I ? I->GetValue() : Default;
}

void TIniList::SetString(const String& Name, const String& Value) {
  if (TIniItem* I = GetIdent(Name)) I->SetValue(Value);
}

bool TIniList::GetBool(const String& Name, bool Default) { return TIniItem::ToBool(FindIdent(Name), Default); }

TIniObject* TIniList::FindObject(const String& Name) { return static_cast<TIniObject*>(Find(Name, ic_Object)); }

TIniObject* TIniList::FindObjectEx(const String& Name, const String& Type) {
  if (Name.empty()) return nullptr;
  const uint32_t H = GetStringHashFoldCase(Name, 1, int32_t(Name.size()));
  return static_cast<TIniObject*>(Lookup(H, [&](TIniItem* I) {
    return I->IsA(ic_Object) && MatchesName(I, Name, 1, int32_t(Name.size())) &&
           I->Data.CompareStringFoldCase(Type) == 0;
  }));
}

TIniObject* TIniList::FindObjectByType(const String& Type) {
  const int32_t N = TObjectList::GetCount(Objects);
  for (int32_t I = 0; I < N; ++I) {
    TIniList* O = Objects->GetItem(I);
    if (O->Data.CompareStringFoldCase(Type) == 0) return static_cast<TIniObject*>(O);
  }
  return nullptr;
}

TIniObject* TIniList::FindFirstObject() const {
  return Objects ? static_cast<TIniObject*>(Objects->GetItem(0)) : nullptr;
}

TIniObject* TIniList::FindNextObject(const TIniObject* Object) {
  if (!Object || !Object->Owner || !Object->Owner->Objects) return nullptr;
  return static_cast<TIniObject*>(Object->Owner->Objects->GetItem(Object->ObjIndex + 1));
}

TIniItem* TIniList::ParsePath(const String& Path) { return ParseIniPath(this, Path, u':', true); }

// ---- TIniObject ----

TIniObject::TIniObject(TIniList* AOwner, const String& Name, const String& Type) : TIniList(ic_Object) {
  ID = StringToByteString(Name);
  Data = StringToByteString(Type);
  if (AOwner) {
    const int32_t N = TObjectList::GetCount(AOwner->Objects);
    const int32_t At = N > 0 ? AOwner->Objects->GetItem(N - 1)->Index + 1 : AOwner->IdentEnd;
    AOwner->Insert(At, this);
  }
}

void TIniObject::OwnerChange(bool Attached) {
  if (!Owner) return;
  if (Attached) {
    if (!Owner->Objects) Owner->Objects = new TObjectList();
    Owner->Objects->Insert(this);
  } else if (Owner->Objects) {
    Owner->Objects->Delete(ObjIndex);
  }
}

TIniList* TIniObject::Alloc() const { return new TIniObject(); }

// ---- TIniSection ----

TIniSection::TIniSection(bool AddSeparator) : TIniList(ic_Section) {
  if (AddSeparator) Insert(0, new TIniItem());
}

void TIniSection::OwnerChange(bool Attached) {
  if (!Owner || Owner->GetClass() != ic_File) return;
  TSectionList* S = static_cast<TIniFile*>(Owner)->Sections;
  if (!S) return;
  if (Attached)
    S->Insert(this);
  else
    S->Delete(ObjIndex);
}

TIniList* TIniSection::Alloc() const { return new TIniSection(false); }

// ---- TIniFile ----

TIniFile::TIniFile() : TIniSection(ic_File) { Sections = new TSectionList(); }

TIniList* TIniFile::Alloc() const { return new TIniFile(); }

void TIniFile::Clear() {
  if (Sections) Sections->Clear();
  TIniSection::Clear();
}

void TIniFile::Dispose() {
  Clear();
  TRefObject::Free(Sections);
  Sections = nullptr;
  TIniSection::Dispose();
}

TIniSection* TIniFile::FindSection(const String& Name) {
  if (Name.empty()) return this;
  return static_cast<TIniSection*>(Find(Name, ic_Section));
}

TIniSection* TIniFile::FindSectionNum(const String& Name, int32_t Number) {
  return static_cast<TIniSection*>(FindNum(Name, Number, ic_Section));
}

TIniSection* TIniFile::GetSection(const String& Name) {
  if (TIniSection* S = FindSection(Name)) return S;
  TIniSection* S = new TIniSection(true);
  S->ID = StringToByteString(Name);
  Insert(Count, S);
  return S;
}

TIniSection* TIniFile::GetSectionNum(const String& Name, int32_t Number) {
  if (TIniSection* S = FindSectionNum(Name, Number)) return S;
  TByteStringBuilder B;
  B.InsertString(-1, Name);
  B.InsertInt(-1, Number);
  TIniSection* S = new TIniSection(true);
  S->ID = B.Close();
  Insert(Count, S);
  return S;
}

String TIniFile::ReadString(const String& Section, const String& Key, const String& Default) {
  return TIniList::GetString(FindSection(Section), Key, Default);
}

int32_t TIniFile::ReadInteger(const String& Section, const String& Key, int32_t Default) {
  return TIniItem::ToInt(TIniList::FindIdent(FindSection(Section), Key), Default);
}

int64_t TIniFile::ReadInt64(const String& Section, const String& Key, int64_t Default) {
  return TIniItem::ToInt64(TIniList::FindIdent(FindSection(Section), Key), Default);
}

double TIniFile::ReadFloat(const String& Section, const String& Key, double Default) {
  return TIniItem::ToFloat(TIniList::FindIdent(FindSection(Section), Key), Default);
}

bool TIniFile::ReadBool(const String& Section, const String& Key, bool Default) {
  return TIniItem::ToBool(TIniList::FindIdent(FindSection(Section), Key), Default);
}

TCommaList TIniFile::ReadCommaList(const String& Section, const String& Key, uint8_t Separator) {
  return TIniItem::GetCommaList(TIniList::FindIdent(FindSection(Section), Key), Separator);
}

void TIniFile::WriteString(const String& Section, const String& Key, const String& Value) {
  if (Key.empty()) return;
  GetSection(Section)->GetIdent(Key)->SetValue(Value);
}

void TIniFile::WriteInteger(const String& Section, const String& Key, int32_t Value) {
  if (Key.empty()) return;
  GetSection(Section)->GetIdent(Key)->SetInt(Value);
}

void TIniFile::WriteInt64(const String& Section, const String& Key, int64_t Value) {
  if (Key.empty()) return;
  GetSection(Section)->GetIdent(Key)->SetInt64(Value);
}

void TIniFile::WriteFloat(const String& Section, const String& Key, double Value) {
  if (Key.empty()) return;
  GetSection(Section)->GetIdent(Key)->SetFloat(Value);
}

void TIniFile::WriteBool(const String& Section, const String& Key, bool Value) {
  if (Key.empty()) return;
  GetSection(Section)->GetIdent(Key)->SetBool(Value);
}

// ---- paths ----

TIniItem* ParseIniPath(TIniList* List, const String& Path, char16_t Separator, bool MakeMissing) {
  if (!List) return nullptr;
  if (Path.empty()) return List;
  TIniList* Current = List;
  int32_t SegStart = 1;  // 1-based
  const int32_t Len = int32_t(Path.size());
  for (;;) {
    int32_t Sep = SegStart;
    while (Sep <= Len && Path[size_t(Sep - 1)] != Separator) ++Sep;
    const int32_t SegLen = Sep - SegStart;
    if (Sep > Len) {
      // The last segment names an item of any kind.
      if (SegLen == 0) return Current;
      if (TIniItem* I = Current->FindEx(Path, SegStart, SegLen, ic_Item)) return I;
      if (!MakeMissing) return nullptr;
      return Current->GetIdent(Path.substr(size_t(SegStart - 1), size_t(SegLen)));
    }
    const String Seg = Path.substr(size_t(SegStart - 1), size_t(SegLen));
    TIniList* Next = nullptr;
    if (Current->GetClass() == ic_File && !Current->Owner) {
      TIniFile* F = static_cast<TIniFile*>(Current);
      Next = SegLen > 0 ? static_cast<TIniList*>(Current->FindEx(Path, SegStart, SegLen, ic_Section)) : nullptr;
      if (!Next) {
        if (!MakeMissing) return nullptr;
        Next = F->GetSection(Seg);
      }
    } else {
      Next = SegLen > 0 ? static_cast<TIniList*>(Current->FindEx(Path, SegStart, SegLen, ic_Object))
                        : Current->FindFirstObject();
      if (!Next) {
        if (!MakeMissing) return nullptr;
        Next = new TIniObject(Current, Seg, String());
      }
    }
    Current = Next;
    SegStart = Sep + 1;
    if (SegStart > Len) return Current;  // the path ended with the separator
  }
}
