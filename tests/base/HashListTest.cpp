#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "base/ByteString.h"
#include "base/Hash.h"
#include "base/HashList.h"
#include "base/IDList.h"
#include "base/IntHashList.h"
#include "base/ObjMap.h"

namespace {

TByteString HashKey(std::string_view S) { return Data2ByteString(S); }

// Counts how many instances were disposed.
class TCounted : public TRefObject {
public:
  static inline int Disposed = 0;

protected:
  void Dispose() override {
    ++Disposed;
    TRefObject::Dispose();
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Hashes

TEST(Hash, PJWValues) {
  EXPECT_EQ(HashPJWAnsi(""), 0u);
  EXPECT_EQ(HashPJWAnsi("A"), 65u);
  EXPECT_EQ(HashPJWAnsi("ab"), 0x672u);
  EXPECT_EQ(HashPJWAnsi("The quick brown fox jumps over the lazy dog"), 0x04280C57u);
  std::string Long(300, 'x');
  EXPECT_EQ(HashPJWShort(Long), HashPJWAnsi(Long.substr(0, 255)));
  EXPECT_NE(HashPJWShort(Long + "y"), HashPJWAnsi(Long + "y"));
  EXPECT_EQ(HashPJWEx(u"ab", 100), 0x672u % 100);
  EXPECT_EQ(HashPJWEx(u"ab", 0), 0u);
}

TEST(Hash, UTF16AndStoredUTF8HashAlike) {
  // Stored form: every unit on its own, so a surrogate pair is 3 + 3 bytes.
  const struct {
    String Wide;
    std::string Bytes;
  } Cases[] = {
      {u"", ""},
      {u"plain ascii name", "plain ascii name"},
      {u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
      {u"\u20AC\u4E2D", "\xE2\x82\xAC\xE4\xB8\xAD"},
      {u"a\xD83D\xDE00", "a\xED\xA0\xBD\xED\xB8\x80"},
      {u"\u07FF\u0800\u007F\u0080", "\xDF\xBF\xE0\xA0\x80\x7F\xC2\x80"},
  };
  for (const auto& C : Cases) EXPECT_EQ(HashPJW(C.Wide), HashPJWAnsi(C.Bytes)) << C.Bytes;
}

TEST(Hash, PrimeHashSize) {
  const struct {
    int32_t N, Want;
  } Cases[] = {{-5, 0},   {0, 0},     {1, 1},        {2, 2},   {3, 2},
               {4, 3},    {100, 61},  {127, 61},     {128, 127}, {256, 251},
               {65536, 65521}, {INT32_MAX, 1073741789}};
  for (auto C : Cases) EXPECT_EQ(GetPrimeHashSize(C.N), C.Want) << C.N;
}

// ---------------------------------------------------------------------------
// TIntHashList

TEST(IntHashList, GrowsAtSixteenAndThirtyTwo) {
  TIntHashList L;
  IntHashList_Init(L);
  EXPECT_EQ(IntHashList_GetValue(L, HashKey("x"), -1), -1);  // no table yet
  for (int I = 0; I < 17; ++I) {
    IntHashList_SetValue(L, HashKey("key" + std::to_string(I)), I * 10);
    EXPECT_EQ(L.Size, I < 16 ? 16 : 32) << I;
  }
  EXPECT_EQ(L.Count, 17);
  for (int I = 0; I < 17; ++I) EXPECT_EQ(IntHashList_GetValue(L, HashKey("key" + std::to_string(I)), -1), I * 10);
  IntHashList_SetValue(L, HashKey("key3"), 333);  // overwrite, no new entry
  EXPECT_EQ(L.Count, 17);
  EXPECT_EQ(IntHashList_GetValue(L, HashKey("key3"), -1), 333);
  IntHashList_Free(L);
  EXPECT_EQ(L.Size, 0);
  EXPECT_FALSE(IntHashList_IsAssigned(L, HashKey("key3")));
}

TEST(IntHashList, RemoveReusesFreedEntries) {
  TIntHashList L;
  for (int I = 0; I < 16; ++I) IntHashList_SetValue(L, HashKey(std::string(1, char('a' + I))), I);
  EXPECT_TRUE(IntHashList_Remove(L, HashKey("c")));
  EXPECT_FALSE(IntHashList_Remove(L, HashKey("c")));
  EXPECT_FALSE(IntHashList_IsAssigned(L, HashKey("c")));
  EXPECT_EQ(L.FreeHead, 3);
  IntHashList_SetValue(L, HashKey("zz"), 99);
  EXPECT_EQ(L.Size, 16);  // the freed entry is reused, no rebuild
  EXPECT_EQ(L.Count, 16);
  EXPECT_EQ(L.FreeHead, 0);
  EXPECT_EQ(L.Items[2].Key, HashKey("zz"));
  EXPECT_EQ(IntHashList_GetValue(L, HashKey("zz"), -1), 99);
  // The empty key is an ordinary key (hash 0), distinct from a freed entry.
  EXPECT_TRUE(IntHashList_Remove(L, HashKey("a")));
  EXPECT_FALSE(IntHashList_IsAssigned(L, TByteString()));
  IntHashList_SetValue(L, TByteString(), 5);
  EXPECT_EQ(IntHashList_GetValue(L, TByteString(), -1), 5);
}

TEST(IntHashList, ReplaceValueAndWideKeys) {
  TIntHashList L;
  EXPECT_EQ(IntHashList_ReplaceValue(L, HashKey("k"), 7, -3), -3);
  EXPECT_EQ(IntHashList_GetValue(L, HashKey("k"), 0), 7);
  EXPECT_EQ(IntHashList_ReplaceValue(L, HashKey("k"), 8, -3), 7);
  EXPECT_EQ(IntHashList_GetValue(L, HashKey("k"), 0), 8);

  IntHashList_SetValueW(L, u"\u00E9t\u00E9\xD83D\xDE00", 42);
  EXPECT_EQ(IntHashList_GetValue(L, HashKey("\xC3\xA9t\xC3\xA9\xED\xA0\xBD\xED\xB8\x80"), 0), 42);
  EXPECT_EQ(IntHashList_GetValueW(L, u"\u00E9t\u00E9\xD83D\xDE00", 0), 42);
  EXPECT_EQ(IntHashList_GetValueW(L, u"\u00C9t\u00E9", -1), -1);  // exact, not case-folded
}

TEST(IntHashList, RandomOperationsMatchReferenceMap) {
  // Many keys share buckets, so removal from chain heads, middles and tails
  // and free-list reuse across rebuilds are all exercised.
  TIntHashList L;
  std::map<std::string, int32_t> Ref;
  std::mt19937 Rng(7);
  for (int Step = 0; Step < 20000; ++Step) {
    std::string K = "k" + std::to_string(Rng() % 600);
    int32_t V = int32_t(Rng());
    switch (Rng() % 4) {
      case 0:
      case 1:
        IntHashList_SetValue(L, HashKey(K), V);
        Ref[K] = V;
        break;
      case 2:
        ASSERT_EQ(IntHashList_Remove(L, HashKey(K)), Ref.erase(K) == 1) << Step;
        break;
      default: {
        auto It = Ref.find(K);
        ASSERT_EQ(IntHashList_GetValue(L, HashKey(K), -1), It == Ref.end() ? -1 : It->second) << Step;
      }
    }
  }
  for (const auto& [K, V] : Ref) EXPECT_EQ(IntHashList_GetValue(L, HashKey(K), -1), V);
  EXPECT_LE(L.Size, 1024);  // freed entries were reused
}

// ---------------------------------------------------------------------------
// THashList

namespace {

class TTestHashList : public THashList {
public:
  using THashList::THashList;
  int BucketCount() const {
    int N = 0;
    for (auto* HashKey : FTable) N += HashKey != nullptr;
    return N;
  }
  TKeyItem* Cached() const { return FCurrentKeyItem; }
};

// Case-insensitive keys through the virtual hooks.
class TCaseInsensitiveHashList : public THashList {
public:
  using THashList::THashList;
  uint32_t GetHash(const String& Key) override { return THashList::GetHash(Lower(Key)); }
  bool CompareKeyValues(const String& A, const String& HashKey) override { return Lower(A) == Lower(HashKey); }

private:
  static String Lower(String S) {
    for (auto& C : S)
      if (C >= u'A' && C <= u'Z') C += 32;
    return S;
  }
};

}  // namespace

TEST(HashList, KeyItemsAreCreatedOnceAndFound) {
  auto L = MakeRef<TTestHashList>(7);
  EXPECT_FALSE(L->IsKeyExists(u"alpha"));
  bool Created = false;
  TKeyItem* A = L->GetKeyItemEx(u"alpha", Created);
  EXPECT_TRUE(Created);
  EXPECT_EQ(A->GetKey(), u"alpha");
  EXPECT_EQ(A->GetOwner(), L.Get());
  EXPECT_EQ(L->GetKeyItemEx(u"alpha", Created), A);
  EXPECT_FALSE(Created);
  TKeyItem* Found = nullptr;
  L->GetKeyItem(u"beta");
  ASSERT_TRUE(L->GetExistingKeyItem(u"alpha", Found));  // cache switched to another key and back
  EXPECT_EQ(Found, A);
  EXPECT_FALSE(L->GetExistingKeyItem(u"gamma", Found));
  EXPECT_EQ(Found, nullptr);
  EXPECT_FALSE(L->IsKeyExists(u"Alpha"));
}

TEST(HashList, SameBucketChainKeepsCreationOrder) {
  auto L = MakeRef<TTestHashList>(1);  // one bucket for all keys
  TKeyItem* A = L->GetKeyItem(u"a");
  TKeyItem* Bk = L->GetKeyItem(u"b");
  TKeyItem* C = L->GetKeyItem(u"c");
  EXPECT_EQ(A->GetNext(), Bk);
  EXPECT_EQ(Bk->GetNext(), C);
  EXPECT_TRUE(L->DeleteKey(u"b"));  // unlink from the middle
  EXPECT_EQ(A->GetNext(), C);
  EXPECT_EQ(C->GetPrev(), A);
  EXPECT_EQ(L->GetKeyItem(u"c"), C);
  EXPECT_FALSE(L->IsKeyExists(u"b"));
}

TEST(HashList, DeleteKeyAndCache) {
  auto L = MakeRef<TTestHashList>(16);
  EXPECT_FALSE(L->DeleteKey(u"absent"));
  EXPECT_EQ(L->BucketCount(), 1);  // only the bucket object was created
  EXPECT_FALSE(L->IsKeyExists(u"absent"));

  TKeyItem* K = L->GetKeyItem(u"k");
  auto* Obj = new TCounted;
  K->Add(Obj);
  EXPECT_EQ(L->Cached(), K);
  int Before = TCounted::Disposed;
  EXPECT_TRUE(L->DeleteKey(u"k"));
  EXPECT_EQ(L->Cached(), nullptr);
  EXPECT_FALSE(L->IsKeyExists(u"k"));  // the stale cache must not answer
  EXPECT_EQ(TCounted::Disposed, Before);  // objects stay with the caller
  Obj->Free();

  L->GetKeyItem(u"k")->Add(new TCounted);
  EXPECT_TRUE(L->DeleteKeyEx(u"k", true));
  EXPECT_EQ(TCounted::Disposed, Before + 2);
}

TEST(HashList, ReleasingAnyReferenceUnlinksTheKey) {
  auto L = MakeRef<TTestHashList>(4);
  TKeyItem* K = L->GetKeyItem(u"k");
  TRefObject::AddRef(K);  // a second holder
  TRefObject::AddRef(K);
  K->Free();  // dropping one of them removes the key from the list
  EXPECT_FALSE(L->IsKeyExists(u"k"));
  EXPECT_EQ(K->GetOwner(), nullptr);
  EXPECT_EQ(K->RefCount(), 2);
  TKeyItem* Fresh = L->GetKeyItem(u"k");
  EXPECT_NE(Fresh, K);
  K->Free();  // the second release of a detached item touches nothing
  K->Free();
  EXPECT_EQ(L->GetKeyItem(u"k"), Fresh);
}

TEST(HashList, EnumItemsMayDeleteTheCurrentKey) {
  auto L = MakeRef<TTestHashList>(3);
  for (const char16_t* Key : {u"a", u"b", u"c", u"d", u"e", u"f", u"g"}) L->GetKeyItem(Key);
  auto Items = MakeRef<TList>();
  L->GetItems(Items.Get());
  EXPECT_EQ(Items->GetCount(), 7);
  // Buckets from the last: every item of bucket 2 comes before bucket 1 and 0.
  uint32_t Prev = 2;
  for (int32_t I = 0; I < Items->GetCount(); ++I) {
    auto* K = static_cast<TKeyItem*>(Items->GetItems(I));
    uint32_t Bucket = L->GetHash(K->GetKey()) % 3;
    EXPECT_LE(Bucket, Prev);
    Prev = Bucket;
  }
  Items->Clear();

  int32_t Calls = L->EnumItems([](THashList* Sender, TKeyItem* K, bool&) {
    if (K->GetKey() != u"d") Sender->DeleteKey(K->GetKey());
  });
  EXPECT_EQ(Calls, 7);
  for (const char16_t* Key : {u"a", u"b", u"c", u"e", u"f", u"g"}) EXPECT_FALSE(L->IsKeyExists(Key));
  EXPECT_TRUE(L->IsKeyExists(u"d"));

  int Seen = 0;
  for (const char16_t* Key : {u"x", u"y", u"z"}) L->GetKeyItem(Key);
  EXPECT_EQ(L->EnumItems([&](THashList*, TKeyItem*, bool& Cancel) { Cancel = ++Seen == 2; }), 2);
}

TEST(HashList, ClearAndDispose) {
  auto L = MakeRef<TTestHashList>(5);
  int Before = TCounted::Disposed;
  for (int I = 0; I < 10; ++I) L->GetKeyItem(u"key" + String(1, char16_t(u'0' + I)))->Add(new TCounted);
  int Buckets = L->BucketCount();
  L->Clear(true);
  EXPECT_EQ(TCounted::Disposed, Before + 10);
  EXPECT_EQ(L->BucketCount(), Buckets);  // buckets stay
  EXPECT_EQ(L->EnumItems([](THashList*, TKeyItem*, bool&) {}), 0);

  // A key item still held elsewhere outlives the list, detached.
  TKeyItem* K = L->GetKeyItem(u"held");
  TRefObject::AddRef(K);
  const int Live = LiveObjectCount();
  L.Reset();
  EXPECT_EQ(K->GetOwner(), nullptr);
  EXPECT_EQ(K->RefCount(), 1);
  EXPECT_LT(LiveObjectCount(), Live);  // the list and its buckets went
  K->Free();
}

TEST(HashList, DescendantHooksDecideKeyEquality) {
  auto L = MakeRef<TCaseInsensitiveHashList>(8);
  TKeyItem* K = L->GetKeyItem(u"Name");
  EXPECT_EQ(L->GetKeyItem(u"NAME"), K);
  EXPECT_TRUE(L->IsKeyExists(u"name"));
  EXPECT_TRUE(L->DeleteKey(u"nAmE"));
  EXPECT_FALSE(L->IsKeyExists(u"Name"));
}

TEST(HashList, HashUsesLowByteOfEachUnit) {
  auto L = MakeRef<TTestHashList>(1);
  EXPECT_EQ(L->GetHash(u"\u0141b"), HashPJWAnsi("Ab"));
  EXPECT_EQ(L->GetHash(u"ab"), HashPJWAnsi("ab"));
  EXPECT_EQ(MakeRef<TTestHashList>(0)->GetTableSize(), 1);
}

// ---------------------------------------------------------------------------
// TIDList

TEST(IDList, FindExactAndFolded) {
  TIDList L;
  EXPECT_EQ(L.GetCount(), 0);
  EXPECT_EQ(L.Find(TByteString(), false, true), -1);
  EXPECT_EQ(L.GetCount(), 0);
  EXPECT_EQ(L.Add(HashKey("Width")), 0);
  EXPECT_EQ(L.Add(HashKey("\xC3\x84rger")), 1);  // Ärger
  EXPECT_EQ(L.Find(HashKey("width"), false, false), -1);
  EXPECT_EQ(L.Find(HashKey("width"), true, false), 0);
  EXPECT_EQ(L.Find(HashKey("\xC3\xA4RGER"), true, false), 1);
  EXPECT_EQ(L.Find(HashKey("Width"), false, false), 0);
  EXPECT_EQ(L.Find(HashKey("height"), false, true), 2);
  EXPECT_EQ(L.HashedCount, 3);  // entered at once
  EXPECT_EQ(L.Find(HashKey("height"), false, false), 2);
  EXPECT_EQ(L.Find(TByteString(), true, true), -1);
}

TEST(IDList, EditsKeepFindCorrect) {
  TIDList L;
  std::vector<std::string> Ref;
  for (int I = 0; I < 20; ++I) {
    L.Add(HashKey("id" + std::to_string(I)));
    Ref.push_back("id" + std::to_string(I));
  }
  EXPECT_EQ(L.Ids.size(), 32u);  // 8, 16, 32
  auto CheckAll = [&] {
    ASSERT_EQ(L.GetCount(), int32_t(Ref.size()));
    for (size_t I = 0; I < Ref.size(); ++I) EXPECT_EQ(L.Find(HashKey(Ref[I]), false, false), int32_t(I)) << Ref[I];
  };
  CheckAll();
  EXPECT_TRUE(L.Insert(3, HashKey("new")));
  Ref.insert(Ref.begin() + 3, "new");
  CheckAll();
  EXPECT_TRUE(L.Delete(0));
  Ref.erase(Ref.begin());
  EXPECT_TRUE(L.Ids[size_t(L.Count)].IsEmpty());  // the vacated last place
  CheckAll();
  EXPECT_EQ(L.Find(HashKey("id0"), false, false), -1);
  EXPECT_TRUE(L.Replace(5, HashKey("other")));
  Ref[5] = "other";
  CheckAll();
  EXPECT_TRUE(L.Insert(L.Count, HashKey("tail")));
  Ref.push_back("tail");
  CheckAll();

  EXPECT_FALSE(L.Insert(-1, HashKey("x")));
  EXPECT_FALSE(L.Insert(L.Count + 1, HashKey("x")));
  EXPECT_FALSE(L.Replace(L.Count, HashKey("x")));
  EXPECT_FALSE(L.Delete(L.Count));
  EXPECT_EQ(L.Get(L.Count), EmptyStr);

  TIDList E;
  EXPECT_FALSE(E.Insert(1, HashKey("x")));
  EXPECT_TRUE(E.Insert(0, HashKey("x")));
  EXPECT_EQ(E.Find(HashKey("X"), true, false), 0);
  E.Clear();
  EXPECT_EQ(E.GetCount(), 0);
  EXPECT_EQ(E.Find(HashKey("x"), false, false), -1);
}

// ---------------------------------------------------------------------------
// TObjMap

TEST(ObjMap, PutGetAndGrowth) {
  TObjMap M;
  EXPECT_EQ(M.GetCount(), 0);
  EXPECT_EQ(M.Get(HashKey("a"), false), nullptr);
  auto* O1 = new TCounted;
  auto* O2 = new TCounted;
  EXPECT_EQ(M.Put(HashKey("key"), O1, false), nullptr);
  EXPECT_EQ(M.Put(HashKey("key"), O2, false), O1);
  EXPECT_EQ(M.GetCount(), 1);
  EXPECT_EQ(M.Get(HashKey("KEY"), true), O2);
  EXPECT_EQ(M.Get(HashKey("KEY"), false), nullptr);
  EXPECT_EQ(M.IndexOf(HashKey("key"), false), 1);
  EXPECT_LT(M.IndexOf(HashKey("nope"), false), 1);
  O1->Free();

  std::vector<TCounted*> Objs;
  for (int I = 0; I < 32; ++I) {
    Objs.push_back(new TCounted);
    M.Add(HashKey("k" + std::to_string(I)), Objs.back());
  }
  EXPECT_EQ(M.GetCount(), 33);
  EXPECT_EQ(M.Items.size(), 65u);
  for (int I = 0; I < 32; ++I) EXPECT_EQ(M.Get(HashKey("K" + std::to_string(I)), true), Objs[size_t(I)]) << I;
  EXPECT_EQ(M.Get(HashKey("key"), false), O2);

  int Before = TCounted::Disposed;
  M.FreeItems();
  EXPECT_EQ(TCounted::Disposed, Before + 33);
  EXPECT_EQ(M.GetCount(), 0);
}

TEST(ObjMap, FindUTF16AgainstStoredUTF8) {
  TObjMap M;
  auto* Smile = new TCounted;
  auto* Accent = new TCounted;
  // Stored once in the 4-byte form, once in the 3+3-byte form.
  M.Add(HashKey("face\xF0\x9F\x98\x80"), Smile);
  M.Add(StringToByteString(u"\u00C9T\u00C9\xD801\xDC00"), Accent);  // with a Deseret capital
  EXPECT_EQ(M.Find(u"face\xD83D\xDE00", false), Smile);
  EXPECT_EQ(M.Find(u"FACE\xD83D\xDE00", false), nullptr);
  EXPECT_EQ(M.Find(u"FACE\xD83D\xDE00", true), Smile);
  EXPECT_EQ(M.Find(u"\u00C9T\u00C9\xD801\xDC00", false), Accent);
  EXPECT_EQ(M.Find(u"\u00E9t\u00E9\xD801\xDC28", true), Accent);  // folds beyond the BMP
  EXPECT_EQ(M.Find(u"\u00E9t\u00E9\xD801\xDC28", false), nullptr);
  EXPECT_EQ(M.Get(HashKey("face\xED\xA0\xBD\xED\xB8\x80"), false), Smile);
  M.Clear();  // objects are not freed by Clear
  EXPECT_EQ(M.Find(u"face", false), nullptr);
  Smile->Free();
  Accent->Free();
}
