#include "app/core/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>

#include "base/UTF8.h"

#include <vector>

#include "base/StringList.h"

namespace {

std::vector<String> Words(TStringList* L) {
  std::vector<String> R;
  for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->GetString(I));
  return R;
}

struct TTokenCase {
  const char16_t* Text;
  std::vector<String> Expected;
};

// Control characters would break the test's name.
void PrintTo(const TTokenCase& C, std::ostream* OS) {
  std::string S = StringToSysPath(C.Text);
  for (char& Ch : S)
    if (uint8_t(Ch) < 32) Ch = '.';
  *OS << (S.empty() ? "(empty)" : S);
}

class ParseParamsTest : public testing::TestWithParam<TTokenCase> {};

TEST_P(ParseParamsTest, SplitsIntoWords) {
  auto L = MakeRef<TStringList>();
  ParseParams(GetParam().Text, L.Get());
  EXPECT_EQ(Words(L.Get()), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseParamsTest,
    testing::Values(TTokenCase{u"", {}}, TTokenCase{u"   \t\r\n ", {}}, TTokenCase{u"a b", {u"a", u"b"}},
                    TTokenCase{u"  a\tb\x01" u"c  ", {u"a", u"b", u"c"}},
                    TTokenCase{u"\"/p/my app\" -encoder \"x y|z\"", {u"/p/my app", u"-encoder", u"x y|z"}},
                    // A quote inside a word switches the state for the rest of it.
                    TTokenCase{u"ab\"c d\"e f", {u"abc de", u"f"}},
                    // Unbalanced quotes make the rest one word.
                    TTokenCase{u"a \"b c d", {u"a", u"b c d"}},
                    // A word of quotes only is an empty word.
                    TTokenCase{u"a \"\" b", {u"a", u"", u"b"}},
                    TTokenCase{u"\"\"\"\"", {u""}}, TTokenCase{u"x\"", {u"x"}},
                    TTokenCase{u"\"a\"b\"c\"", {u"abc"}}));

TEST(CommandLineTest, EncoderStringWithBlanks) {
  const char* Args[] = {"/opt/vc/bin/videoconverter", "-encoder", "/tmp/a b.kiv|mp4|/tmp/out.mp4"};
  InitCommandLine(3, Args);
  EXPECT_EQ(CommandLine, u"/opt/vc/bin/videoconverter -encoder \"/tmp/a b.kiv|mp4|/tmp/out.mp4\"");
  EXPECT_EQ(Words(Params),
            (std::vector<String>{u"/opt/vc/bin/videoconverter", u"-encoder", u"/tmp/a b.kiv|mp4|/tmp/out.mp4"}));
  TCommand* C = Commands->FindCommand(u"encoder");
  ASSERT_NE(C, nullptr);
  ASSERT_EQ(C->GetCount(), 1);
  EXPECT_EQ(C->GetCommand(0)->Value, u"/tmp/a b.kiv|mp4|/tmp/out.mp4");
  // The executable's path belongs to the empty switch.
  ASSERT_NE(Commands->FindCommand(u""), nullptr);
  EXPECT_EQ(Commands->FindCommand(u"")->GetCommand(0)->Value, u"/opt/vc/bin/videoconverter");
  FreeCommandLine();
}

// A double quote in an argument cannot reach into the next argument: Params
// holds the arguments as given.
TEST(CommandLineTest, QuoteInArgumentStaysInsideIt) {
  const char* Args[] = {"vc", "-encoder", "a\"b", "c d|e"};
  InitCommandLine(4, Args);
  EXPECT_EQ(CommandLine, u"vc -encoder a\"b \"c d|e\"");
  EXPECT_EQ(Words(Params), (std::vector<String>{u"vc", u"-encoder", u"a\"b", u"c d|e"}));
  // Splitting the joined text again would have mixed them up.
  auto L = MakeRef<TStringList>();
  ParseParams(CommandLine, L.Get());
  EXPECT_EQ(Words(L.Get()), (std::vector<String>{u"vc", u"-encoder", u"ab c", u"d|e"}));
  FreeCommandLine();
}

TEST(CommandLineTest, EmptyArgumentAddsBlankButNoWord) {
  const char* Args[] = {"vc", "", "-TaskListMode"};
  InitCommandLine(3, Args);
  EXPECT_EQ(CommandLine, u"vc  -TaskListMode");
  EXPECT_EQ(Words(Params), (std::vector<String>{u"vc", u"-TaskListMode"}));
  EXPECT_NE(Commands->FindCommand(u"tasklistmode"), nullptr);
  EXPECT_EQ(Commands->FindCommand(u"TaskListMode"), nullptr);
  FreeCommandLine();
}

TEST(CommandLineTest, SwitchesCollectValues) {
  auto L = MakeRef<TStringList>();
  auto S = MakeRef<TCommandsStorage>(251);
  ParseCommandLine(u"prog first -Display 2 -dark -display 3 - back \"\" -x", L.Get(), S.Get());
  TCommand* D = S->FindCommand(u"display");
  ASSERT_NE(D, nullptr);
  ASSERT_EQ(D->GetCount(), 2);
  EXPECT_EQ(D->GetCommand(0)->ReadInteger(1), 2);
  EXPECT_EQ(D->GetCommand(1)->ReadInteger(1), 3);
  ASSERT_NE(S->FindCommand(u"dark"), nullptr);
  EXPECT_EQ(S->FindCommand(u"dark")->GetCount(), 0);
  // A bare "-" names the empty switch again.
  TCommand* E = S->FindCommand(u"");
  ASSERT_EQ(E->GetCount(), 3);
  EXPECT_EQ(E->GetCommand(2)->Value, u"back");
  EXPECT_EQ(S->FindCommand(u"light"), nullptr);
  // Four names: "", display, dark, x; the list follows changes.
  EXPECT_EQ(S->GetItemsCount(), 4);
  S->DeleteKeyEx(u"x", true);
  EXPECT_EQ(S->GetItemsCount(), 3);
  for (int32_t I = 0; I < 3; ++I) EXPECT_NE(S->GetItem(I), nullptr);
  EXPECT_EQ(S->GetItem(3), nullptr);
}

TEST(CommandLineTest, ReadIntegerNeedsWholeNumber) {
  EXPECT_EQ(TCommandItem(u"42").ReadInteger(7), 42);
  EXPECT_EQ(TCommandItem(u"-5").ReadInteger(7), -5);
  EXPECT_EQ(TCommandItem(u"4x").ReadInteger(7), 7);
  EXPECT_EQ(TCommandItem(u"").ReadInteger(7), 7);
  EXPECT_EQ(TCommandItem(u"99999999999").ReadInteger(7), 7);
}

}  // namespace
