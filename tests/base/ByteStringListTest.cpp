#include "base/ByteStringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TByteString ListBS(std::string_view S) { return Data2ByteString(S); }
std::string ListText(const TByteString& S) { return std::string(S.View()); }

// Items of a list as texts, read through GetItemPos.
std::vector<std::string> Items(const TCommaList& L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L.GetCount(); ++I) {
    int32_t Pos, Len;
    L.GetItemPos(I, Pos, Len);
    R.push_back(ListText(L.Str.Copy(Pos, Len)));
  }
  return R;
}

// Independent reference: split at every separator byte.
std::vector<std::string> Split(const std::string& S, char Sep) {
  std::vector<std::string> R;
  if (S.empty()) return R;
  size_t P = 0;
  for (size_t D; (D = S.find(Sep, P)) != std::string::npos; P = D + 1) R.push_back(S.substr(P, D - P));
  R.push_back(S.substr(P));
  return R;
}

// ---------------------------------------------------------------------------
// TCommaList

TEST(CommaList, SplitsAtEverySeparatorInBothForms) {
  const std::string Long(70, 'x');
  const std::string Texts[] = {
      "1,2,3", "", "abc", "1,,3", ",", ",,", "a,b,c,d,e,f",         // five separators: packed
      "a,b,c,d,e,f,g",                                               // six: array
      std::string(62, 'x') + ",y",                                   // last packed position
      std::string(63, 'x') + ",y",                                   // first array position
      "a," + Long + ",b,c", ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,",  // grows the array past 8
  };
  for (const std::string& T : Texts) {
    const TCommaList L = CommaList(ListBS(T));
    EXPECT_EQ(Items(L), Split(T, ',')) << T;
    EXPECT_EQ(L.GetCount(), int32_t(Split(T, ',').size())) << T;
  }
}

TEST(CommaList, KeepsShortListsPacked) {
  EXPECT_LT(CommaList(ListBS("a,b,c,d,e,f")).Divs, 0);
  EXPECT_TRUE(CommaList(ListBS("a,b,c,d,e,f")).DivArr.empty());
  EXPECT_EQ(CommaList(ListBS("a,b,c,d,e,f,g")).Divs, 6);
  EXPECT_EQ(CommaList(ListBS(std::string(63, 'x') + ",y")).Divs, 1);
  EXPECT_EQ(CommaList(ListBS("abc")).Divs, 0);
}

TEST(CommaList, ReadsItemsWithDefaults) {
  const TCommaList L = CommaList(ListBS("1,,3,-4.5,1,x,\xC3\xA9"));
  EXPECT_EQ(L.GetCount(), 7);
  EXPECT_EQ(L.ToInt(0, 7), 1);
  EXPECT_EQ(L.ToInt(1, 7), 7);  // empty item
  EXPECT_EQ(L.ToInt(5, 7), 7);  // unreadable
  EXPECT_EQ(L.ToInt(7, 7), 7);  // missing
  EXPECT_EQ(L.ToInt(-1, 7), 7);
  EXPECT_EQ(L.ToInt64(2, 7), 3);
  EXPECT_EQ(L.ToFloat(3, 0), -4.5);
  EXPECT_EQ(L.ToFloat(1, 2.5), 2.5);
  EXPECT_TRUE(L.ToBool(4, false));
  EXPECT_TRUE(L.ToBool(5, true));
  EXPECT_FALSE(L.ToBool(3, false));
  EXPECT_EQ(L.GetItem(6), u"\u00e9");
  EXPECT_EQ(L.GetItem(1), u"");
  EXPECT_EQ(L.ToString(1, u"def"), u"def");
  EXPECT_EQ(L.ToString(5, u"def"), u"x");
  EXPECT_EQ(ListText(L.GetByteString(2)), "3");
  EXPECT_TRUE(L.GetByteString(9).IsEmpty());
  EXPECT_EQ(L.GetDiv(0), 1);
  EXPECT_EQ(L.GetDiv(5), 13);
  EXPECT_EQ(L.GetDiv(6), -1);
  EXPECT_EQ(L.GetDiv(-1), -1);
}

TEST(CommaList, ItemPositionsOutsideTheList) {
  const TCommaList L = CommaList(ListBS("ab,cd"));
  int32_t Pos = -9, Len = -9;
  EXPECT_TRUE(L.GetItemPos(1, Pos, Len));
  EXPECT_EQ(Pos, 3);
  EXPECT_EQ(Len, 2);
  EXPECT_FALSE(L.GetItemPos(2, Pos, Len));
  EXPECT_EQ(Pos, 5);
  EXPECT_EQ(Len, 0);
  EXPECT_FALSE(L.GetItemPos(-1, Pos, Len));
  EXPECT_EQ(Pos, 0);
  EXPECT_EQ(Len, 0);
  EXPECT_FALSE(EmptyCommaList().GetItemPos(0, Pos, Len));
  EXPECT_EQ(EmptyCommaList().GetCount(), 0);
}

TEST(CommaList, ExStartCountsAsTheFirstSeparator) {
  // The byte at Start splits whatever it is; the separator search begins after it.
  EXPECT_EQ(Items(CommaListEx(ListBS("key=a,b"), 3)), (std::vector<std::string>{"key", "a", "b"}));
  EXPECT_EQ(Items(CommaListEx(ListBS("a,b=c,d"), 3)), (std::vector<std::string>{"a,b", "c", "d"}));
  EXPECT_EQ(Items(CommaListEx(ListBS("a,b"), 3)), (std::vector<std::string>{"a,b"}));
  EXPECT_EQ(Items(CommaListEx(ListBS("a,b"), -1)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Items(CommaListEx(ListBS("a;b"), 0, ';')), (std::vector<std::string>{"", "", "b"}));
  EXPECT_EQ(Items(StringToCommaList(u"x|\u00e9", '|')), (std::vector<std::string>{"x", "\xC3\xA9"}));
}

// ---------------------------------------------------------------------------
// Lines

std::vector<std::string> Lines(const std::string& T) {
  const TByteString S = ListBS(T);
  std::vector<std::string> R;
  int32_t Start = 0, Len = 0;
  if (!FirstLine(S, 0, Len)) return R;
  do R.push_back(ListText(S.Copy(Start, Len)));
  while (NextLine(S, Start, Len));
  return R;
}

TEST(LineParsing, BreaksOfEveryKind) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("a\r\nb"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\n\rb"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\r\rb"), (V{"a", "", "b"}));
  EXPECT_EQ(Lines("a\n\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(Lines("a\r\n"), (V{"a", ""}));
  EXPECT_EQ(Lines("a\r\n\r\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(Lines("abc"), (V{"abc"}));
  EXPECT_EQ(Lines("\n"), (V{"", ""}));
  EXPECT_EQ(Lines(""), V{});
}

TEST(LineParsing, FirstLineFromAnyStart) {
  const TByteString S = ListBS("ab\ncd");
  int32_t Len = -1;
  EXPECT_TRUE(FirstLine(S, 3, Len));
  EXPECT_EQ(Len, 2);
  EXPECT_TRUE(FirstLine(S, 2, Len));
  EXPECT_EQ(Len, 0);
  EXPECT_FALSE(FirstLine(S, 5, Len));
  EXPECT_FALSE(FirstLine(S, -1, Len));
}

// ---------------------------------------------------------------------------
// ReplaceCommaListValue

TEST(ReplaceCommaListValue, ReplacesOrExtends) {
  struct {
    const char* Text;
    int32_t Index;
    const char* Value;
    const char* Expected;
  } const Cases[] = {
      {"1,2,3", 1, "x", "1,x,3"}, {"1,2,3", 0, "x", "x,2,3"}, {"1,2,3", 2, "x", "1,2,x"},
      {"", 0, "x", "x"},          {"a", 2, "v", "a,,v"},      {"", 2, "v", ",,v"},
      {"1,,3", 1, "x", "1,x,3"},  {"1,2,3", 1, "", "1,,3"},   {"1,2,3", 3, "4", "1,2,3,4"},
      {"a,", 1, "b", "a,b"},      {"abc", 0, "", ""},
  };
  for (const auto& C : Cases) {
    TByteString S = ListBS(C.Text);
    EXPECT_TRUE(ReplaceCommaListValue(S, C.Index, ListBS(C.Value)));
    EXPECT_EQ(ListText(S), C.Expected) << C.Text << " [" << C.Index << "]";
  }
  TByteString S = ListBS("a;b");
  EXPECT_TRUE(ReplaceCommaListValue(S, 1, ListBS("c"), ';'));
  EXPECT_EQ(ListText(S), "a;c");
  EXPECT_FALSE(ReplaceCommaListValue(S, -1, ListBS("z")));
  EXPECT_EQ(ListText(S), "a;c");
}

// ---------------------------------------------------------------------------
// TStringIntern

TEST(StringIntern, InternGivesOneSharedCopyPerText) {
  TStringIntern T;
  const TByteString A = ListBS("alpha");
  const TByteString First = T.Intern(A);
  EXPECT_TRUE(IsEqualByteStringBytes(First, A));  // the whole string is stored itself
  EXPECT_TRUE(IsEqualByteStringBytes(T.Intern(ListBS("alpha")), A));
  EXPECT_TRUE(IsEqualByteStringBytes(T.InternString(u"alpha"), A));
  EXPECT_TRUE(IsEqualByteStringBytes(T.InternBytes({'x', 'a', 'l', 'p', 'h', 'a'}, 1, 5), A));
  EXPECT_TRUE(IsEqualByteStringBytes(T.Intern(ListBS("[alpha]"), 1, 5), A));
  EXPECT_EQ(T.GetCount(), 1);

  const TByteString Src = ListBS("[beta]");
  const TByteString Beta = T.Intern(Src, 1, 4);
  EXPECT_EQ(ListText(Beta), "beta");
  EXPECT_FALSE(IsEqualByteStringBytes(Beta, Src));  // a range is stored as a copy
  EXPECT_EQ(T.GetCount(), 2);
  EXPECT_EQ(T.IsInterned(ListBS("beta")), 1);
  EXPECT_EQ(T.IsInternedString(u"xbeta", 2, 4), 1);
  EXPECT_EQ(T.IsInternedBytes({'b', 'e', 't', 'a'}), 1);
  EXPECT_EQ(T.IsInterned(ListBS("Beta")), -1);
  EXPECT_EQ(T.IsInterned(ListBS("bet")), -1);
}

TEST(StringIntern, GrowsAndKeepsEveryEntryFindable) {
  TStringIntern T;
  EXPECT_EQ(T.IsInterned(ListBS("x")), -1);
  for (int I = 0; I < 300; ++I) EXPECT_EQ(T.Add(IntToByteString(I)), I);
  EXPECT_EQ(T.Items.size(), 512u);
  EXPECT_EQ(T.Buckets.size(), 512u);
  for (int I = 0; I < 300; ++I) {
    EXPECT_EQ(T.IsInterned(IntToByteString(I)), I);
    EXPECT_EQ(T.IsInternedString(u"#" + IntToByteString(I).ToString(), 2), I);
  }
  EXPECT_EQ(T.IsInterned(ListBS("300")), -1);
  T.Clear();
  EXPECT_EQ(T.GetCount(), 0);
  EXPECT_EQ(T.IsInterned(ListBS("1")), -1);
}

TEST(StringIntern, CapacityAndDuplicates) {
  TStringIntern T;
  EXPECT_EQ(T.SetCapacity(5), 16);
  EXPECT_EQ(T.SetCapacity(100), 128);
  EXPECT_EQ(T.SetCapacity(20), 128);
  // Add stores without looking; the newest of equal entries is found first.
  EXPECT_EQ(T.Add(ListBS("dup")), 0);
  EXPECT_EQ(T.Add(ListBS("xdupx"), 1, 3), 1);
  EXPECT_EQ(T.AddString(u"dup"), 2);
  EXPECT_EQ(T.IsInterned(ListBS("dup")), 2);
  EXPECT_EQ(T.AddHash(ListBS("h"), ListBS("h").GetUTF8Hash()), 3);
  EXPECT_EQ(T.IsInternedHash(ListBS("h"), 0, 1, ListBS("h").GetUTF8Hash()), 3);
}

// ---------------------------------------------------------------------------
// TByteStringList

std::vector<std::string> Texts(const TByteStringList& L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L.GetCount(); ++I) R.push_back(ListText(L.Items[size_t(I)]));
  return R;
}

TEST(ByteStringList, InsertDeletePack) {
  using V = std::vector<std::string>;
  TByteStringList L;
  EXPECT_EQ(L.Add(ListBS("a")), 0);
  EXPECT_EQ(L.Items.size(), 16u);
  EXPECT_EQ(L.Add(EmptyStr), 1);
  EXPECT_EQ(L.Add(ListBS("b")), 2);
  EXPECT_EQ(L.AllocItem(), 3);
  EXPECT_EQ(Texts(L), (V{"a", "", "b", ""}));
  EXPECT_EQ(L.Pack(), 2);
  EXPECT_EQ(Texts(L), (V{"a", "b"}));
  EXPECT_TRUE(L.Items[2].IsEmpty());

  EXPECT_TRUE(L.Insert(0, ListBS("0")));
  EXPECT_TRUE(L.Insert(3, ListBS("end")));
  EXPECT_TRUE(L.Insert(2, ListBS("mid")));
  EXPECT_FALSE(L.Insert(6, ListBS("x")));
  EXPECT_FALSE(L.Insert(-1, ListBS("x")));
  EXPECT_EQ(Texts(L), (V{"0", "a", "mid", "b", "end"}));

  EXPECT_EQ(ListText(L.Delete(1)), "a");
  EXPECT_TRUE(L.Delete(9).IsEmpty());
  EXPECT_EQ(Texts(L), (V{"0", "mid", "b", "end"}));
  EXPECT_TRUE(L.Items[4].IsEmpty());  // the freed slot holds no reference
  EXPECT_EQ(L.IndexOf(ListBS("b")), 2);
  EXPECT_EQ(L.IndexOf(ListBS("B")), -1);
  EXPECT_EQ(L.ToInt(0, 7), 0);
  EXPECT_EQ(L.ToInt(1, 7), 7);
  EXPECT_EQ(L.ToInt(4, 7), 7);
  EXPECT_EQ(L.ToFloat(0, 1.5), 0.0);
  EXPECT_EQ(L.ToFloat(-1, 1.5), 1.5);

  for (int I = 0; I < 20; ++I) L.Add(IntToByteString(I));
  EXPECT_EQ(L.Items.size(), 32u);
  EXPECT_EQ(L.GetCount(), 24);
  L.Clear();
  EXPECT_EQ(L.GetCount(), 0);
}

TEST(ByteStringList, ClassSortsByCodePointOrByAGivenOrder) {
  TRef<TByteStringListClass> C = MakeRef<TByteStringListClass>();
  for (const char* S : {"pear", "\xC3\xA9t\xC3\xA9", "apple", "Zed", "fig"}) C->Add(ListBS(S));
  C->Sort();
  std::vector<std::string> Expected{"Zed", "apple", "fig", "pear", "\xC3\xA9t\xC3\xA9"};
  EXPECT_EQ(Texts(C->List), Expected);

  // Longest first, only within items 1..3.
  C->Sort([](TByteStringListClass& L, int32_t I, int32_t J) {
    return L.GetItemDef(J).GetLen() - L.GetItemDef(I).GetLen();
  }, 1, 3);
  Expected = {"Zed", "apple", "pear", "fig", "\xC3\xA9t\xC3\xA9"};
  EXPECT_EQ(Texts(C->List), Expected);

  C->Sort(nullptr, -5, 100);
  EXPECT_EQ(Texts(C->List), (std::vector<std::string>{"Zed", "apple", "fig", "pear", "\xC3\xA9t\xC3\xA9"}));
  C->Exchange(0, 4);
  C->Exchange(0, 5);  // outside: ignored
  EXPECT_EQ(ListText(C->GetItemDef(0)), "\xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(C->GetItemDef(5).IsEmpty());
  EXPECT_LT(C->DefCmpFunc(1, 2), 0);

  TByteStringList Copy;
  Copy.Add(ListBS("one"));
  C->SetList(Copy);
  EXPECT_EQ(C->List.GetCount(), 1);
  EXPECT_TRUE(IsEqualByteStringBytes(C->GetItemDef(0), Copy.Items[0]));
}

// ---------------------------------------------------------------------------
// TPListParser

class PListParserTest : public testing::Test {
protected:
  void SetUp() override {
    for (const char16_t* Name : {u"name", u"id", u"type", u"range"}) P.AddField(Name, P.Fields.GetCount());
  }
  std::vector<std::string> Parse(const char* S, int32_t& Result) {
    TByteStringArray Values{ListBS("stale")};
    Result = P.Parse(Values, ListBS(S));
    std::vector<std::string> R;
    for (const TByteString& V : Values) R.push_back(ListText(V));
    return R;
  }
  TPListParser P;
};

TEST_F(PListParserTest, ReadsPairsInFieldOrder) {
  struct {
    const char* Text;
    int32_t Result;
    std::vector<std::string> Values;
  } const Cases[] = {
      {"name: Speed; id: speed; type: String; range: 0,100", 4, {"Speed", "speed", "String", "0,100"}},
      {"name: a; type: b", 2, {"a", "", "b", ""}},
      {"NAME :a;Range: 1 , 2 ;", 2, {"a", "", "", "1 , 2"}},
      {"name: a; name: b", 2, {"b", "", "", ""}},
      {"name: ; id: x", 2, {"", "x", "", ""}},
      {"", 0, {"", "", "", ""}},
      // Errors give -1 - (start of the offending name), keeping the values read.
      {"type: b; name: a", -1 - 9, {"", "", "b", ""}},
      {"name: a; ", -1 - 9, {"a", "", "", ""}},
      {"name: a;\n", -1 - 9, {"a", "", "", ""}},
      {"size: 3", -1, {"", "", "", ""}},
      {"name", -1, {"", "", "", ""}},
  };
  for (const auto& C : Cases) {
    int32_t Result = 0;
    EXPECT_EQ(Parse(C.Text, Result), C.Values) << C.Text;
    EXPECT_EQ(Result, C.Result) << C.Text;
  }
}

TEST(PListParser, FieldsWithOwnSlots) {
  TPListParser P;
  P.AddField(u"a", 0);
  P.AddField(u"b", 1);
  P.AddField(u"c", 5);  // the first field with a slot of its own
  P.AddField(u"d", 3);
  P.AddField(u"e", 4);
  TByteStringArray Values;
  EXPECT_EQ(P.Parse(Values, ListBS("a: 1; b: 2; c: 3; d: 4; e: 5")), 5);
  ASSERT_EQ(Values.size(), 5u);  // the last field's slot + 1
  // Fields registered before and after keep their slots; c's slot lies beyond
  // the values and is dropped.
  EXPECT_EQ(ListText(Values[0]), "1");
  EXPECT_EQ(ListText(Values[1]), "2");
  EXPECT_EQ(ListText(Values[2]), "");
  EXPECT_EQ(ListText(Values[3]), "4");
  EXPECT_EQ(ListText(Values[4]), "5");

  TPListParser Empty;
  EXPECT_EQ(Empty.Parse(Values, ListBS("a: 1")), -1);
  EXPECT_TRUE(Values.empty());
}

}  // namespace
