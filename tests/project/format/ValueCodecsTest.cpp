/*
 * Runs the shared table of codec cases twice: in this process, one test per case, and in a child
 * process under a comma-decimal locale.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CodecCases.h"

namespace {

class ValueCodec : public testing::TestWithParam<size_t> {};

TEST_P(ValueCodec, CaseHolds) {
  const TCodecCase& C = CodecCases()[GetParam()];
  // Check returns an empty string on success, otherwise the text that the failure prints.
  EXPECT_EQ(C.Check(), "") << C.Name;
}

INSTANTIATE_TEST_SUITE_P(Table, ValueCodec, testing::Range<size_t>(0, CodecCases().size()),
                         [](const testing::TestParamInfo<size_t>& I) {
                           std::string N = CodecCases()[I.param].Name;
                           for (char& Ch : N)
                             if (!isalnum(static_cast<unsigned char>(Ch))) Ch = '_';
                           // The index keeps names unique when two differ only in replaced
                           // characters.
                           return N + "_" + std::to_string(I.param);
                         });

// The same table in a child process whose locale writes decimals with a
// comma: the project's text forms must not follow the process locale.
TEST(ValueCodecLocale, TableHoldsUnderCommaDecimalLocale) {
  // Joining stderr to stdout brings the child's error messages into Out.
  const std::string Cmd = std::string("'") + VC_CODEC_LOCALE_PROBE + "' de_DE.UTF-8 2>&1";
  FILE* P = popen(Cmd.c_str(), "r");
  ASSERT_NE(P, nullptr);
  std::string Out;
  char Buf[512];
  while (fgets(Buf, sizeof Buf, P)) Out += Buf;
  const int Status = pclose(P);
  ASSERT_TRUE(WIFEXITED(Status)) << Out;
  if (WEXITSTATUS(Status) == 77)
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (tools/setup.sh generates it)";
  EXPECT_EQ(WEXITSTATUS(Status), 0) << Out;
  // Exit code 0 isn't enough: the closing message proves the table ran to its end.
  EXPECT_NE(Out.find("all codec cases hold under de_DE.UTF-8"), std::string::npos) << Out;
}

}  // namespace
