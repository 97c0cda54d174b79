// The generic item list: growth, slots past the count, inserting, deleting
// and iterating with removal.
#include "graphics/text/GList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GList, GrowthSteps) {
  TGList<int> L;
  std::vector<int32_t> Caps;
  for (int I = 0; I < 200; ++I) {
    L.Add(I);
    // Records each new capacity once. It grows by 4 up to 12, by 16 up to 76 and doubles from
    // there.
    if (Caps.empty() || Caps.back() != L.Capacity()) Caps.push_back(L.Capacity());
  }
  EXPECT_EQ(Caps, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 152, 304}));
  int32_t C = 0;
  EXPECT_FALSE(TGList<int>::NeedGrow(C, 0));
  // NeedGrow updates C by reference. 8 would be too small for 9, so it stops at 12.
  EXPECT_TRUE(TGList<int>::NeedGrow(C, 9));
  EXPECT_EQ(C, 12);
}

TEST(GList, ItemsOutsideTheCountAndCapacity) {
  TGList<std::string> L;
  EXPECT_EQ(L.GetItem(0), "");
  L.Add("a");
  L.Add("b");
  EXPECT_EQ(L.GetItem(-1), "");
  EXPECT_EQ(L.GetItem(3), "");  // a vacant slot below the capacity
  EXPECT_EQ(L.GetItem(4), "");  // past the capacity
  // SetItem can fill a slot past the count without raising the count: after the deletion below,
  // GetLast is "b". Index -1 is ignored.
  L.SetItem(3, "x");
  EXPECT_EQ(L.GetItem(3), "x");
  L.SetItem(-1, "y");
  EXPECT_TRUE(L.Delete(0));
  EXPECT_EQ(L.GetItem(1), "");  // vacated slots hold the empty item
  EXPECT_EQ(L.GetFirst(), "b");
  EXPECT_EQ(L.GetLast(), "b");
  // A count of 0 also releases the storage, and GetLast still answers the empty item.
  L.SetCount(0);
  EXPECT_FALSE(L.Allocated());
  EXPECT_EQ(L.GetLast(), "");
}

TEST(GList, InsertDeleteAndSearch) {
  TGList<int> L;
  EXPECT_TRUE(L.Insert(0, 5));
  EXPECT_TRUE(L.Insert(1, 7));  // at Count appends
  EXPECT_FALSE(L.Insert(3, 9));
  EXPECT_TRUE(L.Insert(0, 1));
  EXPECT_EQ(L.Items[0], 1);
  EXPECT_EQ(L.Items[2], 7);
  EXPECT_FALSE(L.Delete(3));
  L.Add(5);
  auto Eq = [](const int& A, const int& V) { return A == V; };
  // The list is 1, 5, 7, 5. The last argument true searches from the end, so the same value is
  // found at 3 instead of 1.
  EXPECT_EQ(L.IndexOf<int>(5, Eq, false), 1);
  EXPECT_EQ(L.IndexOf<int>(5, Eq, true), 3);
  EXPECT_EQ(L.IndexOf<int>(8, Eq, false), -1);
  TGList<int> C;
  C.Assign(L);
  EXPECT_EQ(C.GetCount(), 4);
  const int More[] = {8, 9, 10};
  C.Append(More, 2);
  EXPECT_EQ(C.GetCount(), 6);
  EXPECT_EQ(C.GetLast(), 9);
  int Sum = 0;
  EXPECT_EQ(C.ForEach([&](int& V) { Sum += V; }), 6);
  EXPECT_EQ(Sum, 1 + 5 + 7 + 5 + 8 + 9);
}

TEST(GList, IterateRemovesAndStops) {
  // Removing while iterating must not skip or repeat an item in either direction.
  for (bool Back : {false, true}) {
    TGList<int> L;
    for (int I = 0; I < 6; ++I) L.Add(I);
    L.Iterate([](int& V) { return V % 2 ? TIterateResult::ir_RemoveItem : TIterateResult::ir_Ok; }, Back);
    EXPECT_EQ(L.GetCount(), 3);
    EXPECT_EQ(L.GetItem(1), 2);
    // A break returns the index of the item it stopped at, which is 1 from both ends of 0, 2, 4.
    const int32_t At = L.Iterate([](int& V) { return V == 2 ? TIterateResult::ir_Break : TIterateResult::ir_Ok; }, Back);
    EXPECT_EQ(At, 1);
    L.Iterate([](int&) { return TIterateResult::ir_RemoveItem; }, Back);
    EXPECT_FALSE(L.Allocated());
    EXPECT_EQ(L.Iterate([](int&) { return TIterateResult::ir_Ok; }, Back), 0);
  }
}

}  // namespace
