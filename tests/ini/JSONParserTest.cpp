#include <gtest/gtest.h>

#include <string>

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
      {"[.5, 5., +3, 1.50, 0.123456789]", "[0.5,5,3,1.5,0.12345679]"},
      {"True", "true"},
      {" \x01\x1F[1] and more words", "[1]"},
      {R"({"a":1,"a":2,"b":3})", R"({"a":2,"b":3})"},
      {R"({$x_1:"v",é:2})", "{\"$x_1\":\"v\",\"\xC3\xA9\":2}"},
      {R"(["\u00E9\u00e9","\uD83D","\u12","a\/b\q","\0\a\b\e\f\n\r\t\v"])",
       "[\"\xC3\xA9\xC3\xA9\",\"\xED\xA0\xBD\",\"12\",\"a/bq\",\"\\0\\a\\b\\e\\f\\n\\r\\t\\v\"]"},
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
