#include "base/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TObj : TRefObject {
  int* Disposed;
  explicit TObj(int* D) : Disposed(D) {}
  void Dispose() override {
    ++*Disposed;
    TRefObject::Dispose();
  }
};

std::vector<String> Strings(IStrings& L) {
  std::vector<String> V;
  for (int32_t I = 0; I < L.GetCount(); ++I) V.push_back(L.GetString(I));
  return V;
}

TRef<TStringList> ListOf(std::initializer_list<const char16_t*> Items, bool Sorted = false) {
  auto L = MakeRef<TStringList>();
  L->SetSorted(Sorted);
  for (const char16_t* S : Items) L->Add(S);
  return L;
}

using TStrs = std::vector<String>;

TByteString ListBytes(const std::string& S) { return Data2ByteString(S.data(), int32_t(S.size())); }

// Every test ends with no object of its own left alive.
class StringListTest : public ::testing::Test {
protected:
  int Live = LiveObjectCount();
  void TearDown() override { EXPECT_EQ(LiveObjectCount(), Live); }
};

}  // namespace

TEST_F(StringListTest, SortedListInsertsInOrderAndKeepsDuplicates) {
  auto L = ListOf({u"b", u"a", u"c"}, true);
  EXPECT_EQ(Strings(*L), (TStrs{u"a", u"b", u"c"}));
  int32_t Expected = -1;
  ASSERT_TRUE(L->Find(u"b", Expected));
  EXPECT_EQ(L->Add(u"b"), Expected);
  EXPECT_EQ(Strings(*L), (TStrs{u"a", u"b", u"b", u"c"}));
  EXPECT_EQ(L->Add(u"0"), 0);
  EXPECT_EQ(L->Add(u"d"), 5);
}

TEST_F(StringListTest, UnsortedListAppendsAndSearchesLinearly) {
  auto L = ListOf({u"b", u"a", u"b"});
  EXPECT_EQ(Strings(*L), (TStrs{u"b", u"a", u"b"}));
  EXPECT_EQ(L->IndexOf(u"b"), 0);
  EXPECT_EQ(L->IndexOf(u"a"), 1);
  EXPECT_EQ(L->IndexOf(u"B"), -1);
  EXPECT_EQ(L->IndexOf(u""), -1);
}

TEST_F(StringListTest, IgnoreCase) {
  // Sorted and unsorted lookups both fold case, also beyond ASCII.
  for (bool Sorted : {false, true}) {
    auto L = MakeRef<TStringList>();
    L->SetIgnoreCase(true);
    L->SetSorted(Sorted);
    L->Add(u"a");
    L->Add(u"b");
    L->Add(u"\u00e9t\u00e9");
    EXPECT_EQ(L->GetString(L->IndexOf(u"B")), u"b") << Sorted;
    EXPECT_EQ(L->GetString(L->IndexOf(u"\u00c9T\u00c9")), u"\u00e9t\u00e9") << Sorted;
    EXPECT_EQ(L->IndexOf(u"c"), -1) << Sorted;
  }
}

TEST_F(StringListTest, ChangingOrderSettingsResorts) {
  auto L = ListOf({u"b", u"B", u"a"});
  L->SetSorted(true);  // code units: upper case first
  EXPECT_EQ(Strings(*L), (TStrs{u"B", u"a", u"b"}));
  L->SetIgnoreCase(true);
  EXPECT_EQ(L->GetString(0), u"a");
  L->SetSorted(false);
  L->Add(u"0");
  EXPECT_EQ(L->GetString(3), u"0");  // appended once unsorted
}

TEST_F(StringListTest, CompareStrOrdersByCodeUnits) {
  auto L = MakeRef<TStringList>();
  struct TCase {
    String A, B;
    int32_t Expected;
  };
  const TCase Cases[] = {
      {u"abc", u"abc", 0}, {u"ab", u"abc", -1},  {u"abd", u"abc", 1},
      {u"", u"", 0},       {u"Z", u"a", -1},     {u"\uffff", u"\U0001F600", 1},  // not code points
  };
  for (const TCase& C : Cases) EXPECT_EQ(L->CompareStr(C.A, C.B), C.Expected);
}

TEST_F(StringListTest, PlacesWithoutItems) {
  auto L = MakeRef<TStringList>();
  L->SetCount(3);
  EXPECT_EQ(L->GetCount(), 3);
  EXPECT_EQ(Strings(*L), (TStrs{u"", u"", u""}));

  // In a sorted list, places never accessed sort before every item.
  auto S = MakeRef<TStringList>();
  S->SetSorted(true);
  S->SetCount(3);
  S->SetString(1, u"x");
  EXPECT_EQ(S->GetString(2), u"x");
  EXPECT_EQ(S->Add(u"a"), 2);
  // Such places read as empty strings and are found as such.
  EXPECT_EQ(S->IndexOf(u""), 1);
  EXPECT_EQ(S->IndexOf(u"x"), 3);
}

TEST_F(StringListTest, EmptyStringIsFoundInASortedList) {
  auto L = ListOf({u"b", u"", u"a"}, true);
  EXPECT_EQ(Strings(*L), (TStrs{u"", u"a", u"b"}));
  EXPECT_EQ(L->IndexOf(u""), 0);
  L->SetCount(5);  // two places without items at the end, sorted to the front
  L->Sort();
  const int32_t I = L->IndexOf(u"");
  EXPECT_TRUE(I >= 0 && I <= 2) << I;
  EXPECT_EQ(L->IndexOf(u"a"), 3);
}

TEST_F(StringListTest, AccessOutsideTheListIsHarmless) {
  int Disposed = 0;
  auto O = TRef<TObj>::Adopt(new TObj(&Disposed));
  auto L = ListOf({u"a"});
  EXPECT_EQ(L->GetString(-1), u"");
  EXPECT_EQ(L->GetString(1), u"");
  EXPECT_EQ(L->GetObject(1), nullptr);
  EXPECT_EQ(L->GetItem(1), nullptr);
  L->SetString(1, u"x");
  L->SetObject(-1, O.Get());
  EXPECT_FALSE(L->Insert(2, u"x"));
  EXPECT_FALSE(L->Insert(-1, u"x"));
  EXPECT_EQ(L->DeleteEx(1), nullptr);
  L->Delete(-1);
  L->SetCount(-1);
  EXPECT_EQ(Strings(*L), (TStrs{u"a"}));
  EXPECT_EQ(O->RefCount(), 1);
}

TEST_F(StringListTest, InsertAndDelete) {
  auto L = ListOf({u"a", u"c"});
  EXPECT_TRUE(L->Insert(1, u"b"));
  EXPECT_TRUE(L->Insert(3, u"d"));
  EXPECT_EQ(Strings(*L), (TStrs{u"a", u"b", u"c", u"d"}));
  L->Delete(0);
  EXPECT_EQ(Strings(*L), (TStrs{u"b", u"c", u"d"}));
  L->SetCount(1);
  EXPECT_EQ(Strings(*L), (TStrs{u"b"}));

  auto S = ListOf({u"a", u"c"}, true);
  EXPECT_TRUE(S->Insert(0, u"z"));  // sorted again afterwards
  EXPECT_EQ(Strings(*S), (TStrs{u"a", u"c", u"z"}));
}

TEST_F(StringListTest, ObjectsAreNotOwned) {
  int Disposed = 0;
  auto* A = new TObj(&Disposed);
  auto* B = new TObj(&Disposed);
  auto L = MakeRef<TStringList>();
  EXPECT_EQ(L->AddEx(u"a", A), 0);
  L->AddEx(u"b", B);
  L->Add(u"none");
  EXPECT_EQ(L->GetObject(0), A);

  EXPECT_EQ(L->DeleteEx(0), A);  // handed back alive
  EXPECT_EQ(Disposed, 0);
  A->Free();
  EXPECT_EQ(Disposed, 1);

  L->SetCount(5);  // places without item are skipped
  L->ClearEx(true);
  EXPECT_EQ(Disposed, 2);
  EXPECT_EQ(L->GetCount(), 0);

  auto* C = new TObj(&Disposed);
  L->AddEx(u"c", C);
  L->Clear();  // objects stay
  EXPECT_EQ(Disposed, 2);
  C->Free();
}

TEST_F(StringListTest, AssignCopiesTextsAndObjects) {
  int Disposed = 0;
  auto O = TRef<TObj>::Adopt(new TObj(&Disposed));
  auto Src = ListOf({u"x", u"y"});
  Src->SetObject(1, O.Get());
  Src->SetCount(3);
  auto Dst = ListOf({u"1", u"2", u"3", u"4"});
  Dst->Assign(Src.Get());
  EXPECT_EQ(Strings(*Dst), (TStrs{u"x", u"y", u""}));
  EXPECT_EQ(Dst->GetObject(1), O.Get());
  EXPECT_EQ(Src->GetItem(2)->Text, u"");

  auto Sorted = MakeRef<TStringList>();
  Sorted->SetSorted(true);
  Sorted->Assign(ListOf({u"b", u"a"}).Get());
  EXPECT_EQ(Strings(*Sorted), (TStrs{u"a", u"b"}));
}

TEST_F(StringListTest, AssignStringsReplacesTextsAndKeepsObjects) {
  int Disposed = 0;
  auto O = TRef<TObj>::Adopt(new TObj(&Disposed));
  auto Dst = ListOf({u"1", u"2", u"3"});
  Dst->SetObject(0, O.Get());
  auto Src = ListOf({u"b", u"a"});
  Dst->AssignStrings(Src.Get());
  EXPECT_EQ(Strings(*Dst), (TStrs{u"b", u"a"}));
  EXPECT_EQ(Dst->GetObject(0), O.Get());

  Dst->SetSorted(true);
  Dst->AssignStrings(ListOf({u"z", u"y", u"x"}).Get());
  EXPECT_EQ(Strings(*Dst), (TStrs{u"x", u"y", u"z"}));
}

TEST_F(StringListTest, AddStrings) {
  int Disposed = 0;
  auto O = TRef<TObj>::Adopt(new TObj(&Disposed));
  auto Src = ListOf({u"b", u"a"});
  Src->SetObject(0, O.Get());

  auto Sorted = ListOf({u"c", u"a"}, true);
  Sorted->AddStrings(static_cast<IStrings*>(Src.Get()));
  EXPECT_EQ(Strings(*Sorted), (TStrs{u"a", u"a", u"b", u"c"}));
  EXPECT_EQ(Sorted->GetObject(2), nullptr);  // texts only

  auto Plain = ListOf({u"c"});
  Plain->AddStrings(Src.Get());
  EXPECT_EQ(Strings(*Plain), (TStrs{u"c", u"b", u"a"}));
  EXPECT_EQ(Plain->GetObject(1), O.Get());

  Plain->AddStrings(Plain.Get());  // from itself: each string once more
  EXPECT_EQ(Strings(*Plain), (TStrs{u"c", u"b", u"a", u"c", u"b", u"a"}));
}

TEST_F(StringListTest, ByteStringJoinsWithCrLf) {
  EXPECT_EQ(ListOf({u"a", u"b"})->GetByteString().View(), "a\r\nb");
  EXPECT_TRUE(ListOf({})->GetByteString().IsEmpty());
  EXPECT_TRUE(ListOf({u""})->GetByteString().IsEmpty());
  EXPECT_EQ(ListOf({u"\u00e9", u"", u"x"})->GetByteString().View(), "\xc3\xa9\r\n\r\nx");
}

TEST_F(StringListTest, SetByteStringSplitsLines) {
  struct TCase {
    std::string Text;
    TStrs Lines;
  };
  const TCase Cases[] = {
      {"", {}},
      {"a\r\nb", {u"a", u"b"}},
      {"a\r\nb\r\n", {u"a", u"b", u""}},
      {"a\n\rb", {u"a", u"b"}},
      {"a\r\rb", {u"a", u"", u"b"}},
      {"a\nb", {u"a", u"b"}},
      {"\xc3\xa9t\xc3\xa9", {u"\u00e9t\u00e9"}},
  };
  for (const TCase& C : Cases) {
    auto L = ListOf({u"old"});
    L->SetByteString(ListBytes(C.Text));
    EXPECT_EQ(Strings(*L), C.Lines) << C.Text;
  }
  // A single empty string does not survive the round trip.
  auto L = ListOf({u""});
  L->SetByteString(L->GetByteString());
  EXPECT_EQ(L->GetCount(), 0);
}

TEST_F(StringListTest, FindClampsItsRange) {
  auto L = ListOf({u"a", u"c", u"e"}, true);
  int32_t Index = -1;
  EXPECT_FALSE(L->Find(u"d", -10, 100, Index));
  EXPECT_EQ(Index, 2);
  EXPECT_TRUE(L->Find(u"e", 1, 100, Index));
  EXPECT_EQ(Index, 2);
  EXPECT_FALSE(L->Find(u"b", 2, 2, Index));
  EXPECT_EQ(Index, 2);
  L->Clear();
  EXPECT_FALSE(L->Find(u"x", Index));
  EXPECT_EQ(Index, 0);
}

TEST_F(StringListTest, InterfaceSharesTheObjectsCount) {
  auto* L = new TStringList;
  IStrings* I = L;
  EXPECT_EQ(I->_AddRef(), 2);
  EXPECT_EQ(L->RefCount(), 2);
  I->Add(u"x");
  EXPECT_EQ(I->_Release(), 1);
  EXPECT_EQ(I->_Release(), 0);  // the last reference frees the list and its items
}

TEST_F(StringListTest, StringsWrapperForwardsAndAppendsOnAssign) {
  auto S = MakeRef<TStrings>();
  IStrings& I = *S;
  I.Add(u"a");
  I.Add(u"b");
  EXPECT_TRUE(I.Insert(0, u"0"));
  I.Delete(1);
  I.SetString(0, u"z");
  EXPECT_EQ(Strings(I), (TStrs{u"z", u"b"}));
  I.AssignStrings(ListOf({u"c", u"d"}).Get());
  EXPECT_EQ(Strings(I), (TStrs{u"z", u"b", u"c", u"d"}));
  I.SetCount(1);
  EXPECT_EQ(I.GetCount(), 1);
  I.Clear();
  EXPECT_EQ(I.GetCount(), 0);
}

namespace {
struct TTaggedItem : TStringItem {
  int32_t CreatedAt = -1;
};
class TTaggedList : public TStringList {
public:
  TStringItem* AllocString(TStringList*, int32_t Index) override {
    auto* Item = new TTaggedItem;
    Item->CreatedAt = Index;
    return Item;
  }
};
}  // namespace

TEST_F(StringListTest, DescendantCreatesItsOwnItems) {
  auto L = MakeRef<TTaggedList>();
  L->SetCount(3);
  auto* Item = dynamic_cast<TTaggedItem*>(L->GetItem(2));
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->CreatedAt, 2);
  L->Add(u"x");
  EXPECT_NE(dynamic_cast<TTaggedItem*>(L->GetItem(3)), nullptr);
}
