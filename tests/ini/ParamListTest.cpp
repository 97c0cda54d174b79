#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ini/ParamList.h"

namespace {

using TCalls = std::vector<std::pair<int32_t, std::string>>;

TParamInfoList MinMaxDec() {
  TParamInfoList L;
  AddParamInfo(L, u"Min", 0);
  AddParamInfo(L, u"Max", 1);
  AddParamInfo(L, u"Dec", 2);
  AddParamInfo(L, u"Decimals", 2);
  return L;
}

bool Parse(TParamInfoList& L, const char16_t* S, TCalls& Calls, int32_t RefuseID = -1) {
  Calls.clear();
  return L.ParseParamString(S, [&](int32_t ID, const TByteString& V) {
    Calls.emplace_back(ID, std::string(V.View()));
    return ID != RefuseID;
  });
}

}  // namespace

TEST(ParamList, ParseTable) {
  struct Case {
    const char16_t* Text;
    bool Result;
    TCalls Calls;
  } Cases[] = {
      {u"min : 0 ; Max:100;dec:2;", true, {{0, "0"}, {1, "100"}, {2, "2"}}},
      {u"Max: 10 px ;", true, {{1, "10 px"}}},
      {u"DECIMALS:a:b", true, {{2, "a:b"}}},
      {u"", true, {}},
      {u"  \t ", true, {}},
      {u"Max:", false, {}},
      {u"Max: ;", false, {}},
      {u"Max;5", false, {}},
      {u"Max", false, {}},
      {u":5", false, {}},
      {u"Min:1;Other:2;Max:3", false, {{0, "1"}}},
      {u"Min:1;;Max:3", false, {{0, "1"}}},
  };
  TParamInfoList L = MinMaxDec();
  TCalls Calls;
  for (const Case& C : Cases) {
    EXPECT_EQ(Parse(L, C.Text, Calls), C.Result) << std::string(C.Text, C.Text + std::char_traits<char16_t>::length(C.Text));
    EXPECT_EQ(Calls, C.Calls);
  }
  // A refusing callback stops the parse after its pair.
  EXPECT_FALSE(Parse(L, u"Min:1;Max:2;Dec:3", Calls, 1));
  EXPECT_EQ(Calls.size(), 2u);
}

TEST(ParamList, LookupBeforeAndAfterTheHashIndex) {
  TParamInfoList L;
  EXPECT_EQ(L.GetCount(), 0);
  EXPECT_EQ(L.ParamIndex(u"x"), -1);
  AddParamInfo(L, u"Same", 1);
  AddParamInfo(L, u"same", 2);
  EXPECT_EQ(L.ParamIndex(u"SAME"), 1);  // short lists search from the first
  for (int I = 0; I < 6; ++I) AddParamInfo(L, u"p" + std::u16string(1, char16_t(u'a' + I)), 10 + I);
  EXPECT_EQ(L.Items.size(), 8u);
  EXPECT_EQ(L.ParamIndex(u"SAME"), 2);  // the hash index finds the last one added
  EXPECT_FALSE(L.Hash.empty());
  AddParamInfo(L, u"Straße", 42);
  EXPECT_TRUE(L.Hash.empty());  // adding drops the index
  EXPECT_EQ(L.Items.size(), 16u);
  EXPECT_EQ(L.ParamIndex(u"STRAßE"), 42);
  EXPECT_EQ(L.ParamIndexEx(Data2ByteString("PF")), 15);
  EXPECT_EQ(L.IndexOf(u"xxpbxx", 3, 2), 3);
  EXPECT_EQ(L.IndexOfEx(Data2ByteString("--PC--"), 2, 2), 4);
  EXPECT_EQ(L.ParamIndex(u"nope"), -1);

  TParamInfoList Copy;
  CopyParamList(Copy, L);
  EXPECT_EQ(Copy.GetCount(), L.GetCount());
  EXPECT_FALSE(Copy.Hash.empty());
  EXPECT_EQ(Copy.ParamIndex(u"pe"), 14);
  int32_t V = 3;
  EXPECT_EQ(TParamInfoList::ExchangeValue(V, 7), 3);
  EXPECT_EQ(V, 7);
}
