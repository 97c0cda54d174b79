#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"

namespace {

std::string Compact(TJSONItem* I) { return std::string(JSONItemToText(I, 0).View()); }

struct ErrorCase {
  const char* Text;
  const char* Error;
};

class JSONErrors : public testing::TestWithParam<ErrorCase> {};

}  // namespace

TEST(JSONParser, LenientGrammar) {
  struct Case {
    const char* Text;
    const char* Written;
  } Cases[] = {
      {R"({a:1,"b":[true,NULL,-2.5e3,],})", R"({"a":1,"b":[true,null,-2500]})"},
      {"[.5, 5., +3, 1.50, 0.123456789]", "[0.5,5,3,1.5,0.123456789]"},
      {"True", "true"},
      {" \x01\x1F[1] and more words", "[1]"},
      {R"({"a":1,"a":2,"b":3})", R"({"a":2,"b":3})"},
      {R"({$x_1:"v",é:2})", "{\"$x_1\":\"v\",\"\xC3\xA9\":2}"},
      {R"(["\u00E9\u00e9","\uD83D","\u12","a\/b\q","\0\a\b\e\f\n\r\t\v"])",
       "[\"\xC3\xA9\xC3\xA9\",\"\\ud83d\",\"12\",\"a/bq\",\"\\u0000\\u0007\\b\\u001b\\f\\n\\r\\t\\u000b\"]"},
      {R"(["\uzz41"])", "[\"A\"]"},
      {R"(["a\"b\\", "\"", "x\\\"y\"z"])", R"(["a\"b\\","\"","x\\\"y\"z"])"},
      {R"([{"k":"v","n":1},{"k":"w","n":1},{"k":"v","n":12}])", R"([{"k":"v","n":1},{"k":"w","n":1},{"k":"v","n":12}])"},
      {"{}", "{}"},
      {"[[],{}]", "[{},{}]"},
      {"\"raw\ttab\"", "\"raw\\ttab\""},
  };
  for (const Case& C : Cases) {
    TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(C.Text));
    ASSERT_TRUE(R) << C.Text;
    EXPECT_EQ(Compact(R.Get()), C.Written) << C.Text;
  }
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(R"({a:1,b:[1,2]})"));
  EXPECT_EQ(R->Find("b")->GetItems()->GetItem(1)->GetTip(), jit_Int);
  R = TRef<TJSONItem>::Adopt(ParseJSONStr("[1.0]"));
  EXPECT_EQ(R->GetItems()->GetItem(0)->GetTip(), jit_Float);
  R = TRef<TJSONItem>::Adopt(ParseJSONStr("{}"));
  EXPECT_TRUE(R->IsArray());
  EXPECT_TRUE(R->IsObject());
  // The compact form reads back to the same tree.
  R = TRef<TJSONItem>::Adopt(ParseJSONStr(R"({"a b":{"c":[1,"x"]},"d":false})"));
  TRef<TJSONItem> Back = TRef<TJSONItem>::Adopt(ParseJSONStr(Compact(R.Get())));
  EXPECT_EQ(Compact(Back.Get()), Compact(R.Get()));
}

// Integers keep 64 bits, longer ones become floats, and every number the
// writer produces reads back to the same value.
// Floats keep their double: written with its shortest digits that read
// back, however small or long.
TEST(JSONParser, FloatsKeepFullPrecision) {
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr("[1e-9, 1.23456789012, 5e-324, -2.5e-300, 0.1]"));
  ASSERT_TRUE(R);
  const double Expected[] = {1e-9, 1.23456789012, 5e-324, -2.5e-300, 0.1};
  for (int32_t I = 0; I < 5; ++I) {
    EXPECT_EQ(R->GetItems()->GetItem(I)->GetTip(), jit_Float) << I;
    EXPECT_EQ(R->GetItems()->GetItem(I)->ToFloat(-1), Expected[I]) << I;
  }
  const std::string Text = Compact(R.Get());
  EXPECT_EQ(Text.substr(0, 30), "[0.000000001,1.23456789012,0.0");
  EXPECT_EQ(Text.find("e"), std::string::npos);
  TRef<TJSONItem> Back = TRef<TJSONItem>::Adopt(ParseJSONStr(Text));
  ASSERT_TRUE(Back);
  for (int32_t I = 0; I < 5; ++I) EXPECT_EQ(Back->GetItems()->GetItem(I)->ToFloat(-1), Expected[I]) << I;
  EXPECT_EQ(Compact(Back.Get()), Text);
}

// An object whose member names are empty stays an object.
TEST(JSONParser, EmptyMemberNameKeepsAnObject) {
  for (const char* T : {R"({"":0})", R"({"":0,"":[1]})", R"([{"":{"":"x"}}])"}) {
    TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(T));
    ASSERT_TRUE(R) << T;
    EXPECT_EQ(Compact(R.Get()), T);
    TRef<TJSONItem> Copy = TRef<TJSONItem>::Adopt(R->Clone());
    EXPECT_EQ(Compact(Copy.Get()), T);
  }
}

TEST(JSONParser, NumbersKeepTheirValue) {
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(
      ParseJSONStr("[5000000000, -9223372036854775808, 9223372036854775807, 9223372036854775808, 00012]"));
  ASSERT_TRUE(R);
  TJSONList* L = R->GetItems();
  EXPECT_EQ(L->GetItem(0)->GetTip(), jit_Int);
  EXPECT_EQ(L->GetItem(0)->ToInt64(0), 5000000000LL);
  EXPECT_EQ(L->GetItem(1)->ToInt64(0), INT64_MIN);
  EXPECT_EQ(L->GetItem(2)->ToInt64(0), INT64_MAX);
  EXPECT_EQ(L->GetItem(3)->GetTip(), jit_Int);
  EXPECT_EQ(L->GetItem(3)->ToFloat(0), 9223372036854775808.0);
  EXPECT_EQ(L->GetItem(4)->ToInt64(0), 12);
  // An integer beyond 64 bits keeps its digits as written.
  EXPECT_EQ(Compact(R.Get()), "[5000000000,-9223372036854775808,9223372036854775807,9223372036854775808,12]");
  // Beyond the Double range: the largest Double, never an unreadable "inf".
  R = TRef<TJSONItem>::Adopt(ParseJSONStr("[1e400, -1e999, " + std::string(400, '9') + "]"));
  ASSERT_TRUE(R);
  for (int32_t I = 0; I < 2; ++I)
    EXPECT_EQ(R->GetItems()->GetItem(I)->ToFloat(0), (I == 1 ? -1 : 1) * std::numeric_limits<double>::max());
  EXPECT_EQ(std::string(R->GetItems()->GetItem(2)->Value.View()), std::string(400, '9'));
  TRef<TJSONItem> Again = TRef<TJSONItem>::Adopt(ParseJSONStr(Compact(R.Get())));
  ASSERT_TRUE(Again);
  EXPECT_EQ(Compact(Again.Get()), Compact(R.Get()));

  std::mt19937_64 Rng(7);
  std::uniform_real_distribution<double> Mantissa(-10, 10);
  std::uniform_int_distribution<int> Exp(-12, 300);
  TRef<TJSONItem> Out = TRef<TJSONItem>::Adopt(JSONArray());
  std::vector<double> Values = {1e10, -1e10, 1e300, 123456789012.5, 0.5, 2147483648.0};
  std::vector<int64_t> Ints = {5000000000LL, INT64_MIN, INT64_MAX, -1, 0};
  for (int I = 0; I < 200; ++I) Values.push_back(Mantissa(Rng) * std::pow(10.0, Exp(Rng)));
  for (double V : Values) Out->GetItems()->AddItem(JSONFloat(V, 8));
  for (int64_t V : Ints) Out->GetItems()->AddItem(JSONInt64(V));
  const std::string Text = Compact(Out.Get());
  TRef<TJSONItem> Back = TRef<TJSONItem>::Adopt(ParseJSONStr(Text));
  ASSERT_TRUE(Back);
  ASSERT_EQ(Back->GetItems()->GetCount(), int32_t(Values.size() + Ints.size()));
  for (size_t I = 0; I < Values.size(); ++I) {
    TJSONItem* Written = Out->GetItems()->GetItem(int32_t(I));
    EXPECT_EQ(Back->GetItems()->GetItem(int32_t(I))->ToFloat(-1), Written->ToFloat(-2)) << Values[I];
  }
  for (size_t I = 0; I < Ints.size(); ++I)
    EXPECT_EQ(Back->GetItems()->GetItem(int32_t(Values.size() + I))->ToInt64(0), Ints[I]);
  EXPECT_EQ(Compact(Back.Get()), Text);
}

TEST_P(JSONErrors, Text) {
  TJSONParser P;
  P.SetText(Data2ByteString(GetParam().Text));
  TRef<TJSONBuilder> B = MakeRef<TJSONBuilder>();
  EXPECT_FALSE(P.Parse(B.Get()));
  std::string Error(P.Error.begin(), P.Error.end());
  EXPECT_EQ(Error, GetParam().Error);
  EXPECT_EQ(ParseJSONStr(GetParam().Text), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JSONErrors,
    testing::Values(ErrorCase{"[1 2]", "Wait for \",\" or \"]\""},
                    ErrorCase{"{\"a\":1 \"b\":2}", "Wait for \",\" or \"}\""},
                    ErrorCase{"{\"a\" 1}", "Wait for \":\""},
                    ErrorCase{"tru", "Invaliv Value"},
                    ErrorCase{"\xEF\xBB\xBF{}", "Invaliv Value"},
                    ErrorCase{"1e", "Wait for Exponent"},
                    ErrorCase{"1e+", "Wait for Exponent"},
                    ErrorCase{".", "Wait for Number"},
                    ErrorCase{"-", "Wait for Number"},
                    ErrorCase{"   ", "Wait for Value"},
                    ErrorCase{"[", "Wait for Value or \"]\""},
                    ErrorCase{"[1,", "Wait for Value or \"]\""},
                    ErrorCase{"{", "Wait for Ident or \"}\""},
                    ErrorCase{"{\"a", "Wait Ident"},
                    ErrorCase{"{1:2}", "Wait for Ident"},
                    ErrorCase{"#", "Wait for Ident"},
                    ErrorCase{"\"abc", "Unterminated String"},
                    ErrorCase{"\"abc\\", "Wait for Escaped Char"},
                    ErrorCase{"\"a\\\"b", "Unterminated String"},
                    ErrorCase{"\"a\\\"\\", "Wait for Escaped Char"},
                    ErrorCase{"{\"a\":[1,{\"b\":}]}", "Wait for Ident"}));

TEST(JSONParser, TrailingBytesAndDepthLimit) {
  TJSONParser P;
  P.SetText(Data2ByteString("[1]] junk"));
  TRef<TJSONBuilder> B = MakeRef<TJSONBuilder>();
  EXPECT_TRUE(P.Parse(B.Get()));
  EXPECT_EQ(P.Pos, 3);
  EXPECT_FALSE(P.Parse(nullptr));

  const std::string Deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(ParseJSONStr(Deep), nullptr);
  const std::string Ok = std::string(JSONMaxDepth, '[') + std::string(JSONMaxDepth, ']');
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(Ok));
  EXPECT_TRUE(R);
  EXPECT_EQ(ParseJSONStr(""), nullptr);
  EXPECT_EQ(ReadJSONFromStream(nullptr), nullptr);
}

TEST(JSONParser, FromStreamFromCurrentPosition) {
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  const std::string S = "xx{\"k\":\"v\"}";
  M->WriteBuffer(S.data(), int32_t(S.size()));
  M->SetPosition(2);
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ReadJSONFromStream(M.Get()));
  ASSERT_TRUE(R);
  EXPECT_EQ(R->Find("k")->ToString(), u"v");
}

TEST(JSONParser, DebugOutline) {
  TJSONParser P;
  P.SetText(Data2ByteString(R"({"a":[1,"s",null],"b":{"c":true}})"));
  TRef<TJSONDebugBuilder> B = MakeRef<TJSONDebugBuilder>();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(P.Parse(B.Get()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "{\n  \"a\":[\n    1\n    \"s\"\n    null\n  ],\n  \"b\":{\n    \"c\":true\n  },\n}\n");
}

TEST(JSONParser, FileRoundTrip) {
  InstallFileStreams();
  TTempFolder T;
  const String File = T / u"d.json";
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(R"({"a":[1,2.5,"x\ty"],"b":{}})"));
  ASSERT_TRUE(JSONItemToFile(File, R.Get(), jwo_Multiline));
  TRef<TJSONItem> Back = TRef<TJSONItem>::Adopt(ReadJSONFromFile(File));
  ASSERT_TRUE(Back);
  EXPECT_EQ(Compact(Back.Get()), Compact(R.Get()));
  EXPECT_EQ(ReadJSONFromFile(T / u"missing.json"), nullptr);
  EXPECT_FALSE(JSONItemToFile(T / u"no/such/dir.json", R.Get(), 0));
}
