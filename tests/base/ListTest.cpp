#include "base/List.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// An item that counts how often it was disposed and can run code then.
struct TItem : TRefObject {
  int Value = 0;
  int* Disposed = nullptr;
  std::function<void()> OnDispose;
  explicit TItem(int V = 0, int* D = nullptr) : Value(V), Disposed(D) {}
  void Dispose() override {
    if (Disposed) ++*Disposed;
    if (OnDispose) OnDispose();
    TRefObject::Dispose();
  }
};
struct TItemC : TItem {
  using TItem::TItem;
};
struct TItemD : TItem {
  using TItem::TItem;
};

// Owns its list and the items in it for the length of a test.
class ListTest : public ::testing::Test {
protected:
  TRef<TList> L = MakeRef<TList>();
  std::vector<TRef<TItem>> Owned;

  TItem* Item(int V) {
    Owned.push_back(MakeRef<TItem>(V));
    return Owned.back().Get();
  }
  template <class T>
  T* Make(int V) {
    auto R = MakeRef<T>(V);
    T* P = R.Get();
    Owned.push_back(TRef<TItem>(std::move(R)));
    return P;
  }
  std::vector<TRefObject*> Items() const {
    std::vector<TRefObject*> V;
    for (int32_t I = 0; I < L->GetCount(); ++I) V.push_back(L->GetItems(I));
    return V;
  }
};

int32_t ByValue(TRefObject* A, TRefObject* B) {
  const int X = static_cast<TItem*>(A)->Value, Y = static_cast<TItem*>(B)->Value;
  return X < Y ? -1 : X > Y ? 1 : 0;
}

}  // namespace

TEST_F(ListTest, CapacityGrowsBy4Then16ThenDoubles) {
  std::vector<int32_t> Capacities;
  TItem* X = Item(0);
  for (int I = 0; I < 153; ++I) {
    EXPECT_EQ(L->Add(X), I);
    if (Capacities.empty() || Capacities.back() != L->GetCapacity()) Capacities.push_back(L->GetCapacity());
    if (I + 1 == 13) {
      EXPECT_EQ(L->GetCapacity(), 28);
    }
    if (I + 1 == 60) {
      EXPECT_EQ(L->GetCapacity(), 60);
    }
    if (I + 1 == 61) {
      EXPECT_EQ(L->GetCapacity(), 76);
    }
  }
  EXPECT_EQ(Capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 152, 304}));
}

TEST_F(ListTest, AccessOutsideTheListIsHarmless) {
  TItem *A = Item(1), *B = Item(2), *C = Item(3), *X = Item(9);
  L->Add(A);
  L->Add(B);
  L->Add(C);
  EXPECT_EQ(L->GetItems(-1), nullptr);
  EXPECT_EQ(L->GetItems(3), nullptr);
  L->SetItems(3, X);
  L->SetItems(-1, X);
  L->Delete(3);
  L->Delete(-1);
  EXPECT_EQ(L->Extract(5), nullptr);
  EXPECT_FALSE(L->Insert(4, X));
  EXPECT_FALSE(L->Insert(-1, X));
  L->Put(-1, X);
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{A, B, C}));

  // Exchange reads nil outside and does not write there.
  L->Exchange(0, 3);
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{nullptr, B, C}));

  // Put beyond the end grows the count up to the index.
  L->Put(5, X);
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{nullptr, B, C, nullptr, nullptr, X}));
}

TEST_F(ListTest, EmptyListReadsNil) {
  EXPECT_EQ(L->First(), nullptr);
  EXPECT_EQ(L->Last(), nullptr);
  EXPECT_EQ(L->IndexOf(nullptr), -1);
  EXPECT_EQ(L->Remove(nullptr), -1);
}

TEST_F(ListTest, InsertDeleteExtractRemove) {
  TItem *A = Item(1), *B = Item(2), *C = Item(3), *D = Item(4);
  L->Add(A);
  L->Add(C);
  EXPECT_TRUE(L->Insert(1, B));
  EXPECT_TRUE(L->Insert(3, D));  // Count appends
  EXPECT_TRUE(L->Insert(0, D));
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{D, A, B, C, D}));
  EXPECT_EQ(L->First(), D);
  EXPECT_EQ(L->Last(), D);
  EXPECT_EQ(L->IndexOf(D), 0);
  EXPECT_EQ(L->Remove(D), 0);  // the first place only
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{A, B, C, D}));
  EXPECT_EQ(L->Extract(1), B);
  L->Delete(0);
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{C, D}));
  // The places given up read nil when the count grows again.
  L->SetCount(4);
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{C, D, nullptr, nullptr}));
}

TEST_F(ListTest, Move) {
  TItem *A = Item(1), *B = Item(2), *C = Item(3), *D = Item(4);
  for (TItem* X : {A, B, C, D}) L->Add(X);
  L->Move(0, 3);
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{B, C, D, A}));
  L->Move(3, 1);
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{B, A, C, D}));
  for (auto [From, To] : std::vector<std::pair<int, int>>{{0, 4}, {-1, 0}, {4, 0}, {2, 2}}) {
    L->Move(From, To);
    EXPECT_EQ(Items(), (std::vector<TRefObject*>{B, A, C, D})) << From << "->" << To;
  }
}

TEST_F(ListTest, PackAndSetCount) {
  TItem *A = Item(1), *B = Item(2);
  L->Add(A);
  L->Add(nullptr);
  L->Add(B);
  L->Add(nullptr);
  L->Pack();
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{A, B}));
  L->SetCount(4);
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{A, B, nullptr, nullptr}));

  // Growing past the capacity sets it exactly; shrinking clears the places.
  L->SetCount(100);
  EXPECT_EQ(L->GetCapacity(), 100);
  L->Put(99, A);
  L->SetCount(1);
  L->SetCount(100);
  EXPECT_EQ(L->GetItems(99), nullptr);
  EXPECT_EQ(L->GetItems(1), nullptr);

  L->SetCount(-1);
  L->SetCount(TList::MaxListSize);
  EXPECT_EQ(L->GetCount(), 100);
  L->Clear();
  EXPECT_EQ(L->GetCount(), 0);
  EXPECT_EQ(L->GetCapacity(), 0);
}

TEST_F(ListTest, AllocRefusesNonPositiveAndTheSizeLimit) {
  EXPECT_FALSE(L->Alloc(0));
  EXPECT_FALSE(L->Alloc(-3));
  EXPECT_FALSE(L->Alloc(TList::MaxListSize));
  EXPECT_EQ(L->GetCount(), 0);
  EXPECT_TRUE(L->Alloc(2));
  EXPECT_EQ(L->GetCount(), 2);
  EXPECT_EQ(L->GetItems(1), nullptr);
}

TEST(List, FreeItemsReleasesOneReferencePerPlace) {
  int Disposed = 0;
  auto* L = new TList;
  auto* Shared = new TItem(1, &Disposed);
  Shared->_AddRef();  // a second holder outside the list
  L->Add(Shared);
  L->Add(nullptr);
  L->Add(new TItem(2, &Disposed));
  L->FreeItems();
  EXPECT_EQ(Disposed, 1);
  EXPECT_EQ(L->GetCount(), 0);
  EXPECT_EQ(L->GetCapacity(), 0);
  EXPECT_EQ(Shared->RefCount(), 1);
  Shared->Free();
  EXPECT_EQ(Disposed, 2);
  L->Free();
}

TEST(List, FreeItemsCopesWithItemsThatLeaveTheList) {
  int Disposed = 0;
  auto L = MakeRef<TList>();
  for (int I = 0; I < 4; ++I) {
    auto* X = new TItem(I, &Disposed);
    X->OnDispose = [&L, X] { L->Remove(X); };
    L->Add(X);
  }
  L->FreeItems();
  EXPECT_EQ(Disposed, 4);
  EXPECT_EQ(L->GetCount(), 0);
}

TEST(List, ClearAndFreeItemsKeepsItemsAddedMeanwhile) {
  int Disposed = 0;
  const int Live = LiveObjectCount();
  auto L = MakeRef<TList>();
  auto* Late = new TItem(9, &Disposed);
  auto* First = new TItem(1, &Disposed);
  First->OnDispose = [&L, Late] {
    EXPECT_EQ(L->GetCount(), 0);  // the list already reads empty
    L->Add(Late);
  };
  L->Add(First);
  L->Add(new TItem(2, &Disposed));
  L->ClearAndFreeItems();
  EXPECT_EQ(Disposed, 2);
  ASSERT_EQ(L->GetCount(), 1);
  EXPECT_EQ(L->GetItems(0), Late);
  L->FreeItems();
  L.Reset();
  EXPECT_EQ(LiveObjectCount(), Live);
}

TEST_F(ListTest, RemoveClassMatchesDescendants) {
  TItemC *C1 = Make<TItemC>(1), *C2 = Make<TItemC>(2);
  TItemD* D = Make<TItemD>(3);
  auto Fill = [&] {
    L->Clear();
    for (TItem* X : {(TItem*)C1, (TItem*)D, (TItem*)nullptr, (TItem*)C2}) L->Add(X);
  };
  Fill();
  EXPECT_EQ(L->RemoveClass<TItemC>(false, false), 2);
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{nullptr, D, nullptr, nullptr}));
  Fill();
  EXPECT_EQ(L->RemoveClass<TItemC>(false, true), 2);
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{D, nullptr}));
  Fill();
  EXPECT_EQ(L->RemoveClass<TItem>(false, true), 3);  // the base class matches all
  EXPECT_EQ(Items(), (std::vector<TRefObject*>{nullptr}));
  L->Clear();
  EXPECT_EQ(L->RemoveClass<TItem>(true, true), 0);
}

TEST(List, RemoveClassFreesOnlyMatches) {
  int DisposedC = 0, DisposedD = 0;
  auto L = MakeRef<TList>();
  L->Add(new TItemC(1, &DisposedC));
  auto* D = new TItemD(2, &DisposedD);
  L->Add(D);
  auto* C2 = new TItemC(3, &DisposedC);
  C2->OnDispose = [&L, D] {
    // The list has its final form before any item goes.
    EXPECT_EQ(L->GetCount(), 1);
    EXPECT_EQ(L->GetItems(0), D);
  };
  L->Add(C2);
  EXPECT_EQ(L->RemoveClass<TItemC>(true, true), 2);
  EXPECT_EQ(DisposedC, 2);
  EXPECT_EQ(DisposedD, 0);
  L->FreeItems();
  EXPECT_EQ(DisposedD, 1);
}

TEST_F(ListTest, FindClass) {
  TItemC *C1 = Make<TItemC>(1), *C2 = Make<TItemC>(2);
  TItemD* D = Make<TItemD>(3);
  for (TItem* X : {(TItem*)D, (TItem*)C1, (TItem*)nullptr, (TItem*)C2}) L->Add(X);
  int32_t Index = -5;
  ASSERT_TRUE(L->FindFirstClass<TItemC>(Index));
  EXPECT_EQ(Index, 1);
  ASSERT_TRUE(L->FindNextClass<TItemC>(Index));
  EXPECT_EQ(Index, 3);
  EXPECT_FALSE(L->FindNextClass<TItemC>(Index));
  EXPECT_EQ(Index, 4);
  L->Delete(1);
  L->Delete(2);
  EXPECT_FALSE(L->FindFirstClass<TItemC>(Index));
  EXPECT_EQ(Index, L->GetCount());
}

TEST_F(ListTest, SortAndSortEx) {
  const std::vector<int> Values{5, 3, 9, 1, 7, 3, 0};
  for (int V : Values) L->Add(Item(V));
  auto ValuesOf = [&] {
    std::vector<int> V;
    for (TRefObject* O : Items()) V.push_back(static_cast<TItem*>(O)->Value);
    return V;
  };
  L->SortEx(-10, 3, ByValue);  // clamped to 0..3
  EXPECT_EQ(ValuesOf(), (std::vector<int>{1, 3, 5, 9, 7, 3, 0}));
  L->SortEx(4, 100, ByValue);
  EXPECT_EQ(ValuesOf(), (std::vector<int>{1, 3, 5, 9, 0, 3, 7}));
  bool Descending = true;
  L->Sort([&Descending](TRefObject* A, TRefObject* B) { return Descending ? -ByValue(A, B) : ByValue(A, B); });
  EXPECT_EQ(ValuesOf(), (std::vector<int>{9, 7, 5, 3, 3, 1, 0}));
}

TEST_F(ListTest, CompareExceptionReachesTheCaller) {
  for (int I = 0; I < 5; ++I) L->Add(Item(I));
  const int Live = LiveObjectCount();
  EXPECT_THROW(L->Sort([](TRefObject*, TRefObject*) -> int32_t { throw std::runtime_error("compare"); }),
               std::runtime_error);
  EXPECT_EQ(LiveObjectCount(), Live);  // the sorter did not leak
  EXPECT_EQ(L->GetCount(), 5);
}

TEST(List, ListSorterSearchesByItem) {
  auto L = MakeRef<TList>();
  std::vector<TRef<TItem>> Owned;
  for (int V : {10, 20, 30}) {
    Owned.push_back(MakeRef<TItem>(V));
    L->Add(Owned.back().Get());
  }
  auto S = MakeRef<TListSorter>(L.Get(), ByValue);
  auto Key = MakeRef<TItem>(25);
  int32_t Index = -1;
  EXPECT_FALSE(S->Find(Key.Get(), Index));
  EXPECT_EQ(Index, 2);
  Key->Value = 30;
  EXPECT_TRUE(S->Find(Key.Get(), Index));
  EXPECT_EQ(Index, 2);
}

TEST(List, ListVariables) {
  const int Live = LiveObjectCount();
  auto X = MakeRef<TItem>(1), Y = MakeRef<TItem>(2);
  TList* Var = nullptr;
  ListRemove(Var, X.Get());  // a nil variable is left alone
  EXPECT_EQ(Var, nullptr);
  ListAdd(Var, X.Get());
  ASSERT_NE(Var, nullptr);
  TList* Created = Var;
  ListAdd(Var, Y.Get());
  EXPECT_EQ(Var, Created);
  ListRemove(Var, X.Get());
  EXPECT_EQ(Var, Created);
  ListRemove(Var, Y.Get());
  EXPECT_EQ(Var, nullptr);
  X.Reset();
  Y.Reset();
  EXPECT_EQ(LiveObjectCount(), Live);
}

TEST(List, ForceFreeItemsHidesTheVariableWhileFreeing) {
  static TList* Var = nullptr;
  Var = new TList;
  int Disposed = 0;
  auto* A = new TItem(1, &Disposed);
  A->OnDispose = [] { EXPECT_EQ(Var, nullptr); };
  Var->Add(A);
  TList* Original = Var;
  EXPECT_EQ(ForceFreeItems(Var), Original);
  EXPECT_EQ(Var, Original);
  EXPECT_EQ(Disposed, 1);
  EXPECT_EQ(Var->GetCount(), 0);

  // Restored also when a release raises.
  auto* B = new TItem(2, &Disposed);
  B->OnDispose = [] { throw std::runtime_error("dispose"); };
  Var->Add(B);
  EXPECT_THROW(ForceFreeItems(Var), std::runtime_error);
  EXPECT_EQ(Var, Original);
  B->OnDispose = nullptr;
  TRefObject::AddRef(B);  // the failed release left B at count 0: finish it
  B->Free();
  Var->Clear();
  TRefObject::Free(std::exchange(Var, nullptr));
}

TEST(ObjList, InsertDeleteAndPack) {
  auto A = MakeRef<TItem>(1), B = MakeRef<TItem>(2), C = MakeRef<TItem>(3), X = MakeRef<TItem>(9);
  TObjList L;
  EXPECT_EQ(ObjListAlloc(L, 3, 8), 0);
  EXPECT_EQ(L.Items.size(), 8u);
  L.Items[0] = A.Get();
  L.Items[1] = B.Get();
  L.Items[2] = C.Get();
  EXPECT_EQ(ObjListInsert(L, 1, X.Get(), 2, 8), 1);
  ASSERT_EQ(L.Count, 5);
  EXPECT_EQ(std::vector<TRefObject*>(L.Items.begin(), L.Items.begin() + 5),
            (std::vector<TRefObject*>{A.Get(), X.Get(), X.Get(), B.Get(), C.Get()}));
  EXPECT_TRUE(ObjListDelete(L, 1, 2, nullptr));
  ASSERT_EQ(L.Count, 3);
  EXPECT_EQ(std::vector<TRefObject*>(L.Items.begin(), L.Items.begin() + 5),
            (std::vector<TRefObject*>{A.Get(), B.Get(), C.Get(), nullptr, nullptr}));

  for (auto [Index, N] : std::vector<std::pair<int, int>>{{0, 0}, {-1, 1}, {2, 2}, {3, 1}})
    EXPECT_FALSE(ObjListDelete(L, Index, N, nullptr)) << Index << "," << N;
  EXPECT_EQ(L.Count, 3);

  L.Items[1] = nullptr;
  EXPECT_EQ(ObjListAlloc(L, 1, 8), 3);  // new place is nil
  EXPECT_EQ(ObjListPack(L), 2);
  EXPECT_EQ(L.Count, 2);
  EXPECT_EQ(L.Items[0], A.Get());
  EXPECT_EQ(L.Items[1], C.Get());
}

TEST(IntList, GrowthAndOperations) {
  TIntList L;
  std::vector<std::size_t> Capacities;
  for (int I = 0; I < 33; ++I) {
    EXPECT_EQ(IntListAdd(L, I * 10, 8), I);
    if (Capacities.empty() || Capacities.back() != L.Items.size()) Capacities.push_back(L.Items.size());
  }
  EXPECT_EQ(Capacities, (std::vector<std::size_t>{8, 16, 32, 64}));
  EXPECT_EQ(IntListAlloc(L, 2, 8), 34);  // the last place
  EXPECT_EQ(L.Items[34], 0);
  EXPECT_EQ(IntListInsert(L, 0, -1, 2, 8), 0);
  EXPECT_EQ(L.Count, 37);
  EXPECT_EQ(L.Items[0], -1);
  EXPECT_EQ(L.Items[2], 0);
  EXPECT_EQ(L.Items[3], 10);
  EXPECT_TRUE(IntListDelete(L, 0, 3, 7));
  EXPECT_EQ(L.Items[0], 10);
  EXPECT_EQ(L.Items[34], 7);
  EXPECT_EQ(L.Count, 34);

  // A GrowBy below 1 still makes room.
  TIntList Z;
  EXPECT_EQ(IntListAdd(Z, 5, 0), 0);
  EXPECT_EQ(IntListAdd(Z, 6, 0), 1);
  EXPECT_EQ(Z.Items[1], 6);
}

namespace {
class TOwner : public TCusomIdxList {
public:
  TRef<TList> Items = MakeRef<TList>();
  bool Delete(int32_t Index) override {
    if (Index < 0 || Index >= Items->GetCount()) return false;
    Items->Delete(Index);
    return true;
  }
  int32_t IndexOf(const TRefObject* Item) override { return Items->IndexOf(Item); }
};
}  // namespace

TEST(IndexedItem, LeavesItsOwnerWhenDisposed) {
  auto Owner = MakeRef<TOwner>();
  auto* A = new TIndexedItem;
  auto* B = new TIndexedItem;
  A->Owner = B->Owner = Owner.Get();
  Owner->Items->Add(A);
  Owner->Items->Add(B);
  EXPECT_EQ(B->GetIndex(), 1);
  EXPECT_EQ(TIndexedItem::GetIndex(nullptr), -1);
  A->Free();
  EXPECT_EQ(Owner->Items->GetCount(), 1);
  EXPECT_EQ(B->GetIndex(), 0);
  EXPECT_TRUE(B->Remove());
  EXPECT_EQ(Owner->Items->GetCount(), 0);
  B->Owner = nullptr;
  EXPECT_FALSE(B->Remove());
  EXPECT_EQ(B->GetIndex(), -1);
  B->Free();
}

TEST(TypedList, HandsOutTypedItems) {
  auto L = MakeRef<TTypedList<TItem>>();
  auto A = MakeRef<TItem>(4);
  L->Add(A.Get());
  EXPECT_EQ(L->First()->Value, 4);
  EXPECT_EQ(L->GetItems(0)->Value, 4);
  EXPECT_EQ(L->GetItems(1), nullptr);
  EXPECT_EQ(L->Extract(0), A.Get());
  EXPECT_EQ(L->Last(), nullptr);
}
