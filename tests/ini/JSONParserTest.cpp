/*
 * Feeds JSON text to the parser and checks the resulting tree, its written form and the error
 * messages, first with small inline documents and then with a folder of conformance files. Most
 * tests follow one path: parse text into a tree held by a TRef, write it with JSONItemToText, then
 * parse the result again and compare. Compact supplies the text for comparisons, while
 * SameJSONTree compares kinds, names and values node by node where text alone would hide a
 * difference. A failed parse shows up as a null tree, so the tests assert on the pointer before
 * they use it. The file tests need the file streams installed first, and the suite tests need the
 * JSONTestSuite folder under the test data directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"

namespace {

// Option 0 gives the one-line form with quoted names. The view is copied into a std::string
// because the temporary it points into dies at the end of the statement.
std::string Compact(TJSONItem* I) { return std::string(JSONItemToText(I, 0).View()); }

// One row of the error table. Both members are zero-terminated, so a row cannot contain a zero
// byte in its text.
struct ErrorCase {
  const char* Text;
  // Compared exactly with the parser's Error, so a reworded message in the parser needs the same
  // change here.
  const char* Error;
};

// Holds no state of its own; it only carries the table row that GetParam returns.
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
      {"[[],{}]", "[[],{}]"},
      {"\"raw\ttab\"", "\"raw\\ttab\""},
  };
  for (const Case& C : Cases) {
    // The parser returns null on failure, so the assert must come before Compact, and the input is
    // printed to tell which row failed.
    TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(C.Text));
    ASSERT_TRUE(R) << C.Text;
    EXPECT_EQ(Compact(R.Get()), C.Written) << C.Text;
  }
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(R"({a:1,b:[1,2]})"));
  EXPECT_EQ(R->Find("b")->GetItems()->GetItem(1)->GetTip(), jit_Int);
  R = TRef<TJSONItem>::Adopt(ParseJSONStr("[1.0]"));
  // The decimal point alone decides the kind: 1.0 is a float although its value is whole.
  EXPECT_EQ(R->GetItems()->GetItem(0)->GetTip(), jit_Float);
  R = TRef<TJSONItem>::Adopt(ParseJSONStr("{}"));
  // An empty object answers true to both questions, so IsArray cannot be used to tell "[]" from
  // "{}". GetTip can.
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
  // 5e-324 is the smallest positive double, so losing even one bit would turn it into zero. The
  // comparisons below are exact for that reason, with no tolerance.
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr("[1e-9, 1.23456789012, 5e-324, -2.5e-300, 0.1]"));
  ASSERT_TRUE(R);
  const double Expected[] = {1e-9, 1.23456789012, 5e-324, -2.5e-300, 0.1};
  for (int32_t I = 0; I < 5; ++I) {
    EXPECT_EQ(R->GetItems()->GetItem(I)->GetTip(), jit_Float) << I;
    EXPECT_EQ(R->GetItems()->GetItem(I)->ToFloat(-1), Expected[I]) << I;
  }
  const std::string Text = Compact(R.Get());
  // The 30 characters are 13 for "[0.000000001,", 14 for "1.23456789012," and the first 3 of the
  // long run of zeros that starts 5e-324.
  EXPECT_EQ(Text.substr(0, 30), "[0.000000001,1.23456789012,0.0");
  // Even the tiniest values are written in plain decimal notation, without an exponent.
  EXPECT_EQ(Text.find("e"), std::string::npos);
  TRef<TJSONItem> Back = TRef<TJSONItem>::Adopt(ParseJSONStr(Text));
  ASSERT_TRUE(Back);
  for (int32_t I = 0; I < 5; ++I) EXPECT_EQ(Back->GetItems()->GetItem(I)->ToFloat(-1), Expected[I]) << I;
  // A second write must give the same text, so repeated saving does not let the digits drift.
  EXPECT_EQ(Compact(Back.Get()), Text);
}

// An object whose member names are empty stays an object.
TEST(JSONParser, EmptyMemberNameKeepsAnObject) {
  // Empty names are not merged as other repeated names are: the second text has two members named
  // "" and must come back with both, in order.
  for (const char* T : {R"({"":0})", R"({"":0,"":[1]})", R"([{"":{"":"x"}}])"}) {
    TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(T));
    ASSERT_TRUE(R) << T;
    EXPECT_EQ(Compact(R.Get()), T);
    // A clone has to carry over the empty names as well, or the copy would no longer be written as
    // an object.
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
  // One more than INT64_MAX does not fit 64 bits, yet the kind stays jit_Int. The value is read as
  // a double here, and 2 to the power 63 is exact in a double, so plain equality holds.
  EXPECT_EQ(L->GetItem(3)->GetTip(), jit_Int);
  EXPECT_EQ(L->GetItem(3)->ToFloat(0), 9223372036854775808.0);
  // Leading zeros do not mean octal: 00012 is twelve, and it is written back as 12.
  EXPECT_EQ(L->GetItem(4)->ToInt64(0), 12);
  // An integer beyond 64 bits keeps its digits as written.
  EXPECT_EQ(Compact(R.Get()), "[5000000000,-9223372036854775808,9223372036854775807,9223372036854775808,12]");
  // Beyond the Double range: the largest Double, never an unreadable "inf".
  R = TRef<TJSONItem>::Adopt(ParseJSONStr("[1e400, -1e999, " + std::string(400, '9') + "]"));
  ASSERT_TRUE(R);
  // Item 0 must be the largest double and item 1 its negative, so overflow is clamped on the side
  // of its sign.
  for (int32_t I = 0; I < 2; ++I)
    EXPECT_EQ(R->GetItems()->GetItem(I)->ToFloat(0), (I == 1 ? -1 : 1) * std::numeric_limits<double>::max());
  // 400 nines also exceed the double range, but an integer without an exponent is kept as text and
  // is not clamped.
  EXPECT_EQ(std::string(R->GetItems()->GetItem(2)->Value.View()), std::string(400, '9'));
  TRef<TJSONItem> Again = TRef<TJSONItem>::Adopt(ParseJSONStr(Compact(R.Get())));
  ASSERT_TRUE(Again);
  EXPECT_EQ(Compact(Again.Get()), Compact(R.Get()));

  // The fixed seed makes a failure repeatable. The largest product is about 10 times 1e300, which
  // stays below the double limit near 1.8e308, so clamping never affects these values.
  std::mt19937_64 Rng(7);
  std::uniform_real_distribution<double> Mantissa(-10, 10);
  std::uniform_int_distribution<int> Exp(-12, 300);
  TRef<TJSONItem> Out = TRef<TJSONItem>::Adopt(JSONArray());
  // Whole numbers beyond 32 bits sit beside fractions here; 2147483648.0 is the first value above
  // the signed 32-bit range.
  std::vector<double> Values = {1e10, -1e10, 1e300, 123456789012.5, 0.5, 2147483648.0};
  std::vector<int64_t> Ints = {5000000000LL, INT64_MIN, INT64_MAX, -1, 0};
  for (int I = 0; I < 200; ++I) Values.push_back(Mantissa(Rng) * std::pow(10.0, Exp(Rng)));
  for (double V : Values) Out->GetItems()->AddItem(JSONFloat(V, 8));
  for (int64_t V : Ints) Out->GetItems()->AddItem(JSONInt64(V));
  const std::string Text = Compact(Out.Get());
  TRef<TJSONItem> Back = TRef<TJSONItem>::Adopt(ParseJSONStr(Text));
  ASSERT_TRUE(Back);
  // 6 fixed and 200 random floats plus 5 integers make 211 items, floats first.
  ASSERT_EQ(Back->GetItems()->GetCount(), int32_t(Values.size() + Ints.size()));
  for (size_t I = 0; I < Values.size(); ++I) {
    TJSONItem* Written = Out->GetItems()->GetItem(int32_t(I));
    // Compares with what the written item holds, not with the original double, so the check is
    // about reading back and not about what JSONFloat does with its second argument. The differing
    // arguments -1 and -2 keep two calls that merely return their argument from matching.
    EXPECT_EQ(Back->GetItems()->GetItem(int32_t(I))->ToFloat(-1), Written->ToFloat(-2)) << Values[I];
  }
  for (size_t I = 0; I < Ints.size(); ++I)
    EXPECT_EQ(Back->GetItems()->GetItem(int32_t(Values.size() + I))->ToInt64(0), Ints[I]);
  EXPECT_EQ(Compact(Back.Get()), Text);
}

// Each row is parsed twice: directly, to read the message left in Error, and through ParseJSONStr,
// which reports the same failure only as null.
TEST_P(JSONErrors, Text) {
  TJSONParser P;
  P.SetText(Data2ByteString(GetParam().Text));
  TRef<TJSONBuilder> B = MakeRef<TJSONBuilder>();
  EXPECT_FALSE(P.Parse(B.Get()));
  std::string Error(P.Error.begin(), P.Error.end());
  EXPECT_EQ(Error, GetParam().Error);
  EXPECT_EQ(ParseJSONStr(GetParam().Text), nullptr);
}

// The rows pin which message belongs to which stopping point. A number that stops after "e" or
// "e+" lacks its exponent, while "." and "-" lack the number itself. A UTF-8 byte order mark is
// not skipped and counts as an invalid value. In the last row the missing value sits two levels
// down, and its message still reaches the caller unchanged.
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
  // "[1]" takes bytes 0 to 2, so Pos stops at 3, on the second bracket. The rest of the text is
  // not examined, and a caller can use Pos to find where the value ended.
  EXPECT_EQ(P.Pos, 3);
  EXPECT_FALSE(P.Parse(nullptr));

  // Nesting of 100000 levels is refused with null, while exactly JSONMaxDepth levels are accepted
  // below, so the limit itself is still allowed.
  const std::string Deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(ParseJSONStr(Deep), nullptr);
  const std::string Ok = std::string(JSONMaxDepth, '[') + std::string(JSONMaxDepth, ']');
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(Ok));
  EXPECT_TRUE(R);
  // Empty text and a null stream both give null, the same answer as a syntax error.
  EXPECT_EQ(ParseJSONStr(""), nullptr);
  EXPECT_EQ(ReadJSONFromStream(nullptr), nullptr);
}

TEST(JSONParser, FromStreamFromCurrentPosition) {
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  const std::string S = "xx{\"k\":\"v\"}";
  M->WriteBuffer(S.data(), int32_t(S.size()));
  // Position 2 is just past "xx". Reading from the start of the stream would meet those letters
  // and fail, so success proves that the current position is respected.
  M->SetPosition(2);
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ReadJSONFromStream(M.Get()));
  ASSERT_TRUE(R);
  EXPECT_EQ(R->Find("k")->ToString(), u"v");
}

TEST(JSONParser, DebugOutline) {
  TJSONParser P;
  P.SetText(Data2ByteString(R"({"a":[1,"s",null],"b":{"c":true}})"));
  TRef<TJSONDebugBuilder> B = MakeRef<TJSONDebugBuilder>();
  // The debug builder prints while the parser runs, so the capture has to start before Parse.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(P.Parse(B.Get()));
  // The outline is a trace and not valid JSON: array elements have no commas between them, and a
  // closed container gets one even when it is the last member.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "{\n  \"a\":[\n    1\n    \"s\"\n    null\n  ],\n  \"b\":{\n    \"c\":true\n  },\n}\n");
}

TEST(JSONParser, FileRoundTrip) {
  // Must precede the file calls below, which go through the installed streams.
  InstallFileStreams();
  TTempFolder T;
  const String File = T / u"d.json";
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(R"({"a":[1,2.5,"x\ty"],"b":{}})"));
  ASSERT_TRUE(JSONItemToFile(File, R.Get(), jwo_Multiline));
  TRef<TJSONItem> Back = TRef<TJSONItem>::Adopt(ReadJSONFromFile(File));
  ASSERT_TRUE(Back);
  // The file holds the multiline form, but both trees are compared in compact form, so layout does
  // not matter.
  EXPECT_EQ(Compact(Back.Get()), Compact(R.Get()));
  // File errors are reported by the result and not by an exception: null for a missing file to
  // read, false for a folder that does not exist when writing.
  EXPECT_EQ(ReadJSONFromFile(T / u"missing.json"), nullptr);
  EXPECT_FALSE(JSONItemToFile(T / u"no/such/dir.json", R.Get(), 0));
}

namespace {

// Same kinds, names and value bytes all the way down. A float written
// without a point or exponent reads back as an integer of the same text.
::testing::AssertionResult SameJSONTree(TJSONItem* A, TJSONItem* B) {
  // Two null nodes fail as well, so a caller may pass the result of a failed parse directly and
  // get a failure instead of a crash.
  if (!A || !B) return ::testing::AssertionFailure() << "missing node";
  auto Kind = [](TJSONItem* I) { return I->GetTip() == jit_Float ? jit_Int : I->GetTip(); };
  if (Kind(A) != Kind(B))
    return ::testing::AssertionFailure() << "kind " << int(A->GetTip()) << " against " << int(B->GetTip());
  if (A->Value.View() != B->Value.View())
    return ::testing::AssertionFailure() << "value '" << A->Value.View() << "' against '" << B->Value.View() << "'";
  // A missing list counts as an empty one. The kind check above is what keeps "[]" apart from
  // "{}".
  TJSONList* LA = A->GetItems();
  TJSONList* LB = B->GetItems();
  const int32_t NA = LA ? LA->GetCount() : 0, NB = LB ? LB->GetCount() : 0;
  if (NA != NB) return ::testing::AssertionFailure() << NA << " members against " << NB;
  // Members are compared by position, so the same members in another order count as a difference.
  for (int32_t I = 0; I < NA; ++I) {
    if (LA->GetID(I).View() != LB->GetID(I).View())
      return ::testing::AssertionFailure() << "name '" << LA->GetID(I).View() << "' against '" << LB->GetID(I).View()
                                           << "'";
    // The innermost failure is passed up unchanged, so the message describes the node that differs
    // and not its parents.
    if (auto R = SameJSONTree(LA->GetItem(I), LB->GetItem(I)); !R) return R;
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> JSONSuiteFiles(const char* Prefix) {
  std::vector<std::string> Names;
  const std::string Dir = std::string(TestDataDir()) + "/json/JSONTestSuite";
  // Throws if the folder does not exist. Searching with rfind from position 0 can match only at
  // the start of the name, so it is a plain prefix test.
  for (const auto& E : std::filesystem::directory_iterator(Dir))
    if (E.path().filename().string().rfind(Prefix, 0) == 0) Names.push_back(E.path().string());
  // Directory order is unspecified; sorting gives the same order of failures on every machine.
  std::sort(Names.begin(), Names.end());
  return Names;
}

// Binary mode and a std::string keep every byte, including zero bytes and line ends. A file that
// cannot be opened gives an empty string, which the parser refuses.
std::string JSONSuiteText(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

}  // namespace

// Every document the suite says a reader must accept is read, and what the
// writer makes of it, in each form, reads back to the same tree: empty
// arrays stay arrays, characters beyond the BMP keep their bytes, names
// written without quotes come back.
TEST(JSONSuite, AcceptedDocumentsSurviveAWriteAndARead) {
  const std::vector<std::string> Files = JSONSuiteFiles("y_");
  // The exact count makes a missing or incomplete data folder fail instead of letting the loop
  // pass over too few files.
  ASSERT_EQ(Files.size(), 95u);
  for (const std::string& F : Files) {
    TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(JSONSuiteText(F)));
    ASSERT_TRUE(R) << F;
    // Unquoted names are tried on one line and over several lines, because the reader has to find
    // the end of such a name in both layouts.
    for (TJSONWriteOptions O : {TJSONWriteOptions(0), TJSONWriteOptions(jwo_NoQuotesIdents),
                                TJSONWriteOptions(jwo_Multiline | jwo_NoQuotesIdents)}) {
      const TByteString Written = JSONItemToText(R.Get(), O);
      TRef<TJSONItem> Back = TRef<TJSONItem>::Adopt(ParseJSON(Written));
      EXPECT_TRUE(SameJSONTree(R.Get(), Back.Get())) << F << " written as " << Written.View();
    }
  }
}

// The reader is lenient on purpose (names without quotes as the compact
// writer makes them, "+1", ".5", "5.", trailing commas, bytes up to 32 as
// blanks, literals in any case, raw control bytes and unknown escapes in
// strings, nothing after the first value examined). Every must-refuse
// document of the suite is refused unless one of those rules accepts it.
TEST(JSONSuite, RefusedUnlessALeniencyOfTheReaderAcceptsIt) {
  // Keys are file names without extension. Only the presence of a key is tested; the text beside
  // it records which leniency lets the document through.
  static const std::map<std::string, const char*> Lenient = {
      {"n_array_comma_after_close", "after the value"},
      {"n_array_extra_close", "after the value"},
      {"n_array_extra_comma", "trailing comma"},
      {"n_array_number_and_comma", "trailing comma"},
      {"n_multidigit_number_then_00", "after the value"},
      {"n_number_+1", "number"},
      {"n_number_-01", "number"},
      {"n_number_-2.", "number"},
      {"n_number_.2e-3", "number"},
      {"n_number_0.e1", "number"},
      {"n_number_2.e+3", "number"},
      {"n_number_2.e-3", "number"},
      {"n_number_2.e3", "number"},
      {"n_number_neg_int_starting_with_zero", "number"},
      {"n_number_neg_real_without_int_part", "number"},
      {"n_number_real_without_fractional_part", "number"},
      {"n_number_starting_with_dot", "number"},
      {"n_number_with_leading_zero", "number"},
      {"n_object_lone_continuation_byte_in_key_and_trailing_comma", "trailing comma"},
      {"n_object_repeated_null_null", "unquoted name"},
      {"n_object_trailing_comma", "trailing comma"},
      {"n_object_trailing_comment", "after the value"},
      {"n_object_trailing_comment_open", "after the value"},
      {"n_object_trailing_comment_slash_open", "after the value"},
      {"n_object_trailing_comment_slash_open_incomplete", "after the value"},
      {"n_object_unquoted_key", "unquoted name"},
      {"n_object_with_trailing_garbage", "after the value"},
      {"n_string_1_surrogate_then_escape_u", "short \\u escape"},
      {"n_string_1_surrogate_then_escape_u1", "short \\u escape"},
      {"n_string_1_surrogate_then_escape_u1x", "short \\u escape"},
      {"n_string_backslash_00", "escape"},
      {"n_string_escape_x", "escape"},
      {"n_string_escaped_ctrl_char_tab", "escape"},
      {"n_string_escaped_emoji", "escape"},
      {"n_string_incomplete_escaped_character", "short \\u escape"},
      {"n_string_incomplete_surrogate", "short \\u escape"},
      {"n_string_incomplete_surrogate_escape_invalid", "escape"},
      {"n_string_invalid-utf-8-in-escape", "short \\u escape"},
      {"n_string_invalid_backslash_esc", "escape"},
      {"n_string_invalid_unicode_escape", "\\u digit as 0"},
      {"n_string_invalid_utf8_after_escape", "escape"},
      {"n_string_unescaped_ctrl_char", "raw control byte"},
      {"n_string_unescaped_newline", "raw control byte"},
      {"n_string_unescaped_tab", "raw control byte"},
      {"n_string_unicode_CapitalU", "escape"},
      {"n_string_with_trailing_garbage", "after the value"},
      {"n_structure_array_trailing_garbage", "after the value"},
      {"n_structure_array_with_extra_array_close", "after the value"},
      {"n_structure_capitalized_True", "literal case"},
      {"n_structure_close_unopened_array", "after the value"},
      {"n_structure_double_array", "after the value"},
      {"n_structure_null-byte-outside-string", "blank byte"},
      {"n_structure_number_with_trailing_garbage", "after the value"},
      {"n_structure_object_followed_by_closing_object", "after the value"},
      {"n_structure_object_with_trailing_garbage", "after the value"},
      {"n_structure_trailing_#", "after the value"},
      {"n_structure_whitespace_formfeed", "blank byte"},
  };
  const std::vector<std::string> Files = JSONSuiteFiles("n_");
  // Keeps the test from passing on an empty or partly copied folder, where the loop would check
  // little or nothing.
  ASSERT_GT(Files.size(), 180u);
  for (const std::string& F : Files) {
    const std::string Name = std::filesystem::path(F).stem().string();
    TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(JSONSuiteText(F)));
    // Works in both directions: accepting a document that is not listed fails, and so does
    // refusing one that is. A change to the reader's leniency therefore needs a matching change in
    // the table.
    EXPECT_EQ(bool(R), Lenient.count(Name) > 0) << Name;
  }
}

TEST(JSONSuite, EmptyContainersNamesAndCharactersBeyondTheBMP) {
  // "[]" and "{}" keep their kinds through a write and a read.
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(R"({"a":[],"b":{},"c":[[]]})"));
  EXPECT_EQ(Compact(R.Get()), R"({"a":[],"b":{},"c":[[]]})");
  TRef<TJSONItem> Back = TRef<TJSONItem>::Adopt(ParseJSONStr(Compact(R.Get())));
  // The text comparison above cannot show which kinds the second parse chose, so they are checked
  // directly.
  EXPECT_EQ(Back->Find("a")->GetTip(), jit_Array);
  EXPECT_EQ(Back->Find("b")->GetTip(), jit_Object);
  // Names the reader would end early are quoted even without quotes asked.
  TRef<TJSONObject> O = TRef<TJSONObject>::Adopt(JSONObject());
  // Only plain_1 and the name of a dollar sign and an accented letter may go without quotes. The
  // others contain a blank, colon, comma or quote, start with a digit, or lie beyond the BMP.
  const std::vector<String> Names = {u"plain_1", u"a b", u"1x", u"a:b", u"x\"y", u"a,b", u"$\u00E9", u"\U0001F600"};
  for (const String& N : Names) O->Items->Add(N, JSONInt(1));
  const std::string Unquoted(JSONItemToText(O.Get(), jwo_NoQuotesIdents).View());
  EXPECT_EQ(Unquoted, "{plain_1:1,\"a b\":1,\"1x\":1,\"a:b\":1,\"x\\\"y\":1,\"a,b\":1,$\xC3\xA9:1,\"\xF0\x9F\x98\x80\":1}");
  TRef<TJSONItem> Read = TRef<TJSONItem>::Adopt(ParseJSONStr(Unquoted));
  // Reading the mixed text back proves that the choice of quotes lost no name and split none.
  EXPECT_TRUE(SameJSONTree(O.Get(), Read.Get()));
  // A character beyond the BMP: the same bytes whether it came from a
  // string, an escape pair or its UTF-8 form, and after a write and a read.
  TRef<TJSONItem> S = TRef<TJSONItem>::Adopt(JSONString(u"x\U0001F600"));
  // The pair d83d, de00 decodes as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, whose UTF-8 form is
  // the four bytes of the first text. Decoding each half separately would give two surrogates and
  // different bytes.
  for (const char* Text : {"\"x\xF0\x9F\x98\x80\"", R"("x\ud83d\ude00")"}) {
    TRef<TJSONItem> P = TRef<TJSONItem>::Adopt(ParseJSONStr(Text));
    EXPECT_EQ(P->Value.View(), S->Value.View()) << Text;
    TRef<TJSONItem> Again = TRef<TJSONItem>::Adopt(ParseJSON(JSONItemToText(P.Get(), 0)));
    EXPECT_EQ(Again->Value.View(), S->Value.View()) << Text;
  }
}
