#include "base/Sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Sorts a vector of ints; counts compares and exchanges of distinct positions.
class TIntSorter : public TSorter {
public:
  std::vector<int> V;
  int Compares = 0;
  int MovingExchanges = 0;

  explicit TIntSorter(std::vector<int> Values) : V(std::move(Values)) {}
  int32_t GetCount() override { return int32_t(V.size()); }
  int32_t Compare(int32_t I, int32_t J) override {
    ++Compares;
    return V.at(std::size_t(I)) < V.at(std::size_t(J)) ? -1 : V[std::size_t(I)] > V[std::size_t(J)] ? 1 : 0;
  }
  int32_t Compare(const void* Key, int32_t I) override {
    ++Compares;
    const int K = *static_cast<const int*>(Key);
    return K < V.at(std::size_t(I)) ? -1 : K > V[std::size_t(I)] ? 1 : 0;
  }
  void Exchange(int32_t I, int32_t J) override {
    if (I != J) ++MovingExchanges;
    std::swap(V.at(std::size_t(I)), V.at(std::size_t(J)));
  }
};

TRef<TIntSorter> MakeSorter(std::vector<int> Values) { return MakeRef<TIntSorter>(std::move(Values)); }

// Methods record over a vector, with bounds-checked access.
struct TVecMethods {
  std::vector<int> V;
  int Exchanges = 0;
  TSortMethods Methods() {
    return SortMethods(
        [this](int32_t I, int32_t J) {
          const int A = V.at(std::size_t(I)), B = V.at(std::size_t(J));
          return A < B ? -1 : A > B ? 1 : 0;
        },
        [this](int32_t I, int32_t J) {
          ++Exchanges;
          std::swap(V.at(std::size_t(I)), V.at(std::size_t(J)));
        });
  }
};

std::vector<int> RandomValues(std::mt19937& Rng, int N, int Range) {
  std::uniform_int_distribution<int> D(0, Range);
  std::vector<int> V(static_cast<std::size_t>(N));
  for (int& X : V) X = D(Rng);
  return V;
}

}  // namespace

TEST(Sorter, FindReportsPositionOrInsertionPoint) {
  struct TCase {
    std::vector<int> Values;
    int Key;
    bool Found;
    int32_t Index;
  };
  const TCase Cases[] = {
      {{}, 7, false, 0},          {{10, 20, 30}, 25, false, 2}, {{10, 20, 30}, 5, false, 0},
      {{10, 20, 30}, 35, false, 3}, {{10, 20, 30}, 20, true, 1},  {{10}, 10, true, 0},
      {{10}, 11, false, 1},       {{10, 20}, 15, false, 1},     {{10, 20}, 20, true, 1},
  };
  for (const TCase& C : Cases) {
    auto S = MakeSorter(C.Values);
    int32_t Index = -99;
    EXPECT_EQ(S->Find(&C.Key, Index), C.Found) << "key " << C.Key;
    EXPECT_EQ(Index, C.Index) << "key " << C.Key;
  }
}

TEST(Sorter, FindAgreesWithLowerBoundOnLargeRanges) {
  std::vector<int> Values;
  for (int I = 0; I < 100; ++I) Values.push_back(I * 2);  // even numbers only
  auto S = MakeSorter(Values);
  for (int Key = -1; Key <= 200; ++Key) {
    int32_t Index = -1;
    const bool Found = S->Find(&Key, Index);
    const auto Expected = int32_t(std::lower_bound(Values.begin(), Values.end(), Key) - Values.begin());
    EXPECT_EQ(Found, Key % 2 == 0 && Key >= 0 && Key < 200) << Key;
    EXPECT_EQ(Index, Expected) << Key;
  }
  // A sub-range search reports positions of the whole array.
  const int Key = 41;
  int32_t Index = -1;
  EXPECT_FALSE(S->Find(&Key, 30, 40, Index));
  EXPECT_EQ(Index, 30);  // 41 orders before the range's first element, 60
}

TEST(Sorter, FindWithDuplicatesLandsOnAnEqualElement) {
  auto S = MakeSorter({1, 3, 3, 3, 3, 3, 3, 9});
  const int Key = 3;
  int32_t Index = -1;
  ASSERT_TRUE(S->Find(&Key, Index));
  EXPECT_EQ(S->V[std::size_t(Index)], 3);
}

TEST(Sorter, SortMatchesReferenceOnRandomInputs) {
  std::mt19937 Rng(1234);
  for (int N : {0, 1, 2, 3, 5, 16, 17, 100, 1000}) {
    for (int Range : {3, 1000000}) {  // many duplicates, and mostly distinct
      auto V = RandomValues(Rng, N, Range);
      auto S = MakeSorter(V);
      S->Sort();
      std::sort(V.begin(), V.end());
      EXPECT_EQ(S->V, V) << "N=" << N << " range=" << Range;
    }
  }
}

TEST(Sorter, SortOfRangeLeavesTheRestAlone) {
  auto S = MakeSorter({9, 8, 7, 6, 5, 4, 3});
  S->Sort(2, 5);
  EXPECT_EQ(S->V, (std::vector<int>{9, 8, 4, 5, 6, 7, 3}));
}

TEST(Sorter, SortedDistinctInputIsNotRearranged) {
  std::vector<int> V;
  for (int I = 0; I < 257; ++I) V.push_back(I);
  auto S = MakeSorter(V);
  S->Sort();
  EXPECT_EQ(S->MovingExchanges, 0);
  EXPECT_EQ(S->V, V);
}

TEST(Sorter, SingleElementIsNotCompared) {
  auto S = MakeSorter({42});
  S->Sort();
  EXPECT_EQ(S->Compares, 0);
}

TEST(Sorter, IntToCompareResultFollowsTheSign) {
  EXPECT_EQ(IntToCompareResult(INT64_MIN), cr_Less);
  EXPECT_EQ(IntToCompareResult(-1), cr_Less);
  EXPECT_EQ(IntToCompareResult(0), cr_Equal);
  EXPECT_EQ(IntToCompareResult(1), cr_Greater);
  EXPECT_EQ(IntToCompareResult(INT64_MAX), cr_Greater);
}

namespace {
class TVecInterface final : public ISortInterface {
public:
  std::vector<int> V;
  int MovingExchanges = 0;
  TCompareResult CompareItems(int32_t I, int32_t J) override {
    return IntToCompareResult(int64_t(V.at(std::size_t(I))) - V.at(std::size_t(J)));
  }
  void ExchangeItems(int32_t I, int32_t J) override {
    if (I != J) ++MovingExchanges;
    std::swap(V.at(std::size_t(I)), V.at(std::size_t(J)));
  }
};
}  // namespace

TEST(Sorter, InterfaceSortSortsTheGivenRange) {
  std::mt19937 Rng(7);
  TVecInterface S;
  S.V = RandomValues(Rng, 300, 50);
  auto Expected = S.V;
  Sort(S, 10, 289);
  std::sort(Expected.begin() + 10, Expected.begin() + 290);
  EXPECT_EQ(S.V, Expected);

  TVecInterface Ordered;
  Ordered.V = {1, 2, 3, 4, 5, 6};
  Sort(Ordered, 0, 5);
  EXPECT_EQ(Ordered.MovingExchanges, 0);
}

TEST(Sorter, FindThroughFunction) {
  const std::vector<int> V{10, 20, 30};
  const TFindFunc Func = [&V](const void* Data, int32_t I) {
    return IntToCompareResult(int64_t(*static_cast<const int*>(Data)) - V.at(std::size_t(I)));
  };
  struct TCase {
    int Key;
    int32_t L, R;
    bool Found;
    int32_t Index;
  };
  const TCase Cases[] = {
      {20, 0, 2, true, 1}, {25, 0, 2, false, 2}, {35, 0, 2, false, 3}, {5, 0, 2, false, 0},
      {20, 0, -1, false, -1},  // empty range
      {30, 2, 2, true, 2},     // a single element is compared
      {31, 2, 2, false, 3},
  };
  for (const TCase& C : Cases) {
    int32_t Index = -99;
    EXPECT_EQ(Find(&C.Key, Func, C.L, C.R, Index), C.Found) << C.Key;
    EXPECT_EQ(Index, C.Index) << C.Key;
  }
}

TEST(SortMethods, QuickSortMatchesReference) {
  std::mt19937 Rng(99);
  for (int N : {0, 1, 2, 3, 15, 16, 17, 33, 500, 3000}) {
    for (int Range : {1, 10, 1000000}) {
      TVecMethods M;
      M.V = RandomValues(Rng, N, Range);
      auto Expected = M.V;
      QuickSort(M.Methods(), 0, N - 1);
      std::sort(Expected.begin(), Expected.end());
      EXPECT_EQ(M.V, Expected) << "N=" << N << " range=" << Range;
    }
  }
}

TEST(SortMethods, QuickSortSurvivesAnAdversaryThatExhaustsTheDepthBudget) {
  // The values are decided while sorting: undecided elements order below all
  // decided ones, and whenever two undecided elements meet, one of them
  // (preferably the last pivot candidate) is decided as the smallest decided
  // value so far, which keeps every earlier answer true. Nearly everything
  // then orders before the pivot, so the left parts nest deeper than the
  // budget and fall back to heap sort.
  constexpr int N = 2000;
  std::vector<int> Val(N, -1);  // -1: undecided
  std::vector<int> Pos(N);      // Pos[i] = element id at position i
  for (int I = 0; I < N; ++I) Pos[std::size_t(I)] = I;
  int Next = 2 * N, Candidate = 0;
  auto Freeze = [&](int Id) { Val[std::size_t(Id)] = Next--; };
  TSortMethods M = SortMethods(
      [&](int32_t I, int32_t J) {
        const int A = Pos.at(std::size_t(I)), B = Pos.at(std::size_t(J));
        if (Val[std::size_t(A)] < 0 && Val[std::size_t(B)] < 0) Freeze(A == Candidate ? A : B);
        if (Val[std::size_t(A)] < 0)
          Candidate = A;
        else if (Val[std::size_t(B)] < 0)
          Candidate = B;
        return Val[std::size_t(A)] < Val[std::size_t(B)] ? -1 : Val[std::size_t(A)] > Val[std::size_t(B)] ? 1 : 0;
      },
      [&](int32_t I, int32_t J) { std::swap(Pos.at(std::size_t(I)), Pos.at(std::size_t(J))); });
  QuickSort(M, 0, N - 1);
  for (int I = 1; I < N; ++I)
    ASSERT_LE(Val[std::size_t(Pos[std::size_t(I - 1)])], Val[std::size_t(Pos[std::size_t(I)])]) << I;
}

TEST(SortMethods, ShakerSortCountsExchanges) {
  TVecMethods Sorted;
  Sorted.V = {1, 2, 3, 4};
  EXPECT_EQ(ShakerSort(Sorted.Methods(), 0, 3), 0);

  TVecMethods Two;
  Two.V = {2, 1};
  EXPECT_EQ(ShakerSort(Two.Methods(), 0, 1), 1);
  EXPECT_EQ(Two.V, (std::vector<int>{1, 2}));

  // Adjacent exchanges remove exactly one inversion each.
  std::mt19937 Rng(5);
  for (int N : {3, 10, 64}) {
    TVecMethods M;
    M.V = RandomValues(Rng, N, 20);
    int Inversions = 0;
    for (int I = 0; I < N; ++I)
      for (int J = I + 1; J < N; ++J) Inversions += M.V[std::size_t(I)] > M.V[std::size_t(J)];
    auto Expected = M.V;
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(ShakerSort(M.Methods(), 0, N - 1), Inversions);
    EXPECT_EQ(M.V, Expected);
  }
}

TEST(SortMethods, EveryAlgorithmSortsThreeValues) {
  TVecMethods Q, S;
  Q.V = S.V = {3, 1, 2};
  QuickSort(Q.Methods(), 0, 2);
  ShakerSort(S.Methods(), 0, 2);
  auto T = MakeSorter({3, 1, 2});
  T->Sort();
  const std::vector<int> Expected{1, 2, 3};
  EXPECT_EQ(Q.V, Expected);
  EXPECT_EQ(S.V, Expected);
  EXPECT_EQ(T->V, Expected);
}
