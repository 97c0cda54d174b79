/*
 * Checks how an option string is split into commands with their values, and which encoder options
 * are refused because they touch files. The grouping cases parse one string with a dash as the
 * switch character and flatten the result to text, so a single comparison covers names, order,
 * repeats and quoting. A separate test asks the parsed objects directly for lookups, integers and
 * null handling. The filter cases bypass the parser and hand a name and a value straight to the
 * filter.
 */
#include "media/ffmpeg/CommandLine.h"

#include <gtest/gtest.h>

#include "media/ffmpeg/OptionFilter.h"

namespace {

using TCommand = TCommandLine::TCommand;
using TCommandParam = TCommandLine::TCommandParam;

// "name=v1,v2;name2=..." of every command, with quoted values in quotes.
String Describe(const TCommandLine* L) {
  String S;
  for (int32_t I = 0; I < TCommandLine::GetCount(L); ++I) {
    const TCommand* C = TCommandLine::GetItem(L, I);
    // A command must report its own position in the list; a mismatch is recorded without stopping,
    // so the text is still built for the caller's comparison.
    EXPECT_EQ(TCommand::GetIndex(C), I);
    if (I) S += u";";
    // The equals sign is written even when a side is empty: a switch without values gives "flag=",
    // values before the first switch give "=value".
    S += TCommand::GetName(C) + u"=";
    for (int32_t J = 0; J < TCommand::GetCount(C); ++J) {
      if (J) S += u",";
      // GetValueEx keeps the quotes that GetValue drops; without them the table could not tell a
      // quoted value from a bare one.
      S += TCommandParam::GetValueEx(TCommand::GetItem(C, J));
    }
  }
  return S;
}

struct TGroupCase {
  const char16_t* Text;
  const char16_t* Expected;
};

class CommandLineGroupTest : public testing::TestWithParam<TGroupCase> {};

TEST_P(CommandLineGroupTest, GroupsTokens) {
  auto L = TRef<TCommandLine>::Adopt(new TCommandLine(GetParam().Text, u'-'));
  EXPECT_EQ(Describe(L.Get()), GetParam().Expected);
}

// A dash starts a command only at the head of a token: "a-b" stays a value, while "-5" becomes a
// command named 5, not a negative number. A lone dash opens a command with an empty name, and a
// repeated name stays a second command. Quotes hold blanks together, an unclosed one runs to the
// end of the text and swallows "-x", and a token with just a closing quote still counts as quoted.
// Control characters separate tokens as blanks do.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineGroupTest,
    testing::Values(TGroupCase{u"", u""}, TGroupCase{u" \t\r\n ", u""},
                    TGroupCase{u"-preset medium -bf 3", u"preset=medium;bf=3"},
                    TGroupCase{u"value -flag", u"=value;flag="},
                    TGroupCase{u"-a 1 2 -a 3", u"a=1,2;a=3"},
                    TGroupCase{u"-x a-b -y -5", u"x=a-b;y=;5="},
                    TGroupCase{u"- v", u"=v"},
                    TGroupCase{u"-t \"a b\" c", u"t=\"a b\",c"},
                    TGroupCase{u"-t \"open ended -x", u"t=\"open ended -x\""},
                    TGroupCase{u"-t \" x\"", u"t=\" x\""},
                    TGroupCase{u"-t \"", u"t=\"\""}, TGroupCase{u"-t x\"", u"t=\"x\""},
                    TGroupCase{u"-p a=\"1 2\"", u"p=\"a=\"1 2\""},
                    TGroupCase{u"-u\x01" u"v\x1f" u"w", u"u=v,w"}));

TEST(CommandLineTest, QuotesValuesAndLookup) {
  auto L = TRef<TCommandLine>::Adopt(new TCommandLine(u"-A 1 2 -b \"x y\" -a 3 -n 12ab", u'-'));
  // The switches count as tokens and "x y" is one: four switches plus the values 1, 2, "x y", 3
  // and 12ab make nine.
  EXPECT_EQ(L->GetTokens().size(), 9u);
  const TCommand* First = TCommandLine::GetItem(L.Get(), 0);
  EXPECT_EQ(TCommand::GetValue(First), u"1 2");
  // The commands are A, b, a, n at 0 to 3. With false the case must match, so "a" finds 2 and "A"
  // finds 0; with true both match "A" and the last one, 2, wins.
  EXPECT_EQ(TCommand::GetIndex(TCommandLine::FindCommand(L.Get(), u"a", false)), 2);
  EXPECT_EQ(TCommand::GetIndex(TCommandLine::FindCommand(L.Get(), u"A", false)), 0);
  EXPECT_EQ(TCommand::GetIndex(TCommandLine::FindCommand(L.Get(), u"A", true)), 2);
  EXPECT_EQ(TCommandLine::FindCommand(L.Get(), u"zz", true), nullptr);
  const TCommand* B = TCommandLine::FindCommand(L.Get(), u"b", false);
  EXPECT_EQ(TCommandParam::GetValue(TCommand::GetItem(B, 0)), u"x y");
  EXPECT_TRUE(TCommandParam::IsQuoted(TCommand::GetItem(B, 0)));
  // The command's joined value puts the quotes back, unlike the single parameter's value above.
  EXPECT_EQ(TCommand::GetValue(B), u"\"x y\"");
  EXPECT_EQ(TCommandParam::ToInt(TCommand::GetItem(First, 1), -1), 2);
  // Trailing letters make the whole value invalid: 12ab gives the default -1, not 12.
  EXPECT_EQ(TCommandParam::ToInt(TCommand::GetItem(TCommandLine::FindCommand(L.Get(), u"n", false), 0), -1), -1);
  // Nil objects answer with empty values.
  EXPECT_EQ(TCommand::GetName(nullptr), u"");
  EXPECT_EQ(TCommand::GetIndex(nullptr), -1);
  // An index past the two values gives null, which ToInt turns into its default, so lookups can be
  // chained unchecked.
  EXPECT_EQ(TCommand::GetItem(First, 5), nullptr);
  EXPECT_EQ(TCommandParam::ToInt(nullptr, 7), 7);
  EXPECT_EQ(TCommandLine::GetItem(nullptr, 0), nullptr);
}

struct TFilterCase {
  const char16_t* Name;
  const char16_t* Value;
  bool Refused;
};

class OptionFilterTest : public testing::TestWithParam<TFilterCase> {};

TEST_P(OptionFilterTest, RefusesOptionsThatTouchFiles) {
  // The name is narrowed character by character for the failure message, which suits the plain
  // ASCII names in the table.
  EXPECT_EQ(OptionTouchesFiles(GetParam().Name, GetParam().Value), GetParam().Refused)
      << std::string(GetParam().Name, GetParam().Name + std::char_traits<char16_t>::length(GetParam().Name));
}

// Names match in any case, as QPFILE shows, and hyphen and underscore spellings are both refused.
// For flags the value decides: "+pass1" is refused, "+cgop" passes. In parameter lists the keys
// count, so "tune" may have the value "stats"; the x264opts row also expects a key after a comma
// to be found.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionFilterTest,
    testing::Values(TFilterCase{u"preset", u"medium", false}, TFilterCase{u"crf", u"23", false},
                    TFilterCase{u"stats", u"/tmp/x.log", true}, TFilterCase{u"QPFILE", u"q.txt", true},
                    TFilterCase{u"passlogfile", u"p", true}, TFilterCase{u"dump_yuv", u"y.yuv", true},
                    TFilterCase{u"flags", u"+pass1", true}, TFilterCase{u"flags", u"+cgop", false},
                    TFilterCase{u"x264-params", u"ref=4:bframes=3", false},
                    TFilterCase{u"x264-params", u"ref=4:stats=/etc/x", true},
                    TFilterCase{u"x264-params", u"\"dump_yuv=a\"", true},
                    TFilterCase{u"x264opts", u"keyint=60,qpfile=q", true},
                    TFilterCase{u"x264-params", u"pass=1", true},
                    TFilterCase{u"x265-params", u"csv=a.csv", true},
                    TFilterCase{u"x265-params", u"crf=20", false}, TFilterCase{u"tune", u"stats", false},
                    // Spellings FFmpeg's dictionary tokenizer reads as the plain key.
                    TFilterCase{u"x264-params", u"keyint=5: pass=1: stats=/tmp/s.log", true},
                    TFilterCase{u"x264-params", u"p\\ass=1:st\\ats=/tmp/s.log", true},
                    TFilterCase{u"x264-params", u"'pass'=1:'stats'=/tmp/s.log", true},
                    TFilterCase{u"x264-params", u"keyint=5:\tstats =/tmp/s.log", true},
                    TFilterCase{u"x264-params", u"st''ats=/tmp/s.log", true},
                    TFilterCase{u"x264-params", u"\"keyint=5: 'qp'file=q\"", true},
                    TFilterCase{u"x264opts", u"keyint=5: stats=/tmp/s.log", true},
                    // A name inside a value is no key, whichever way the list is read.
                    TFilterCase{u"x264-params", u"ref=4\\:bframes=3:tune='stats'", false},
                    TFilterCase{u"x265-params", u"dhdr10-info=/tmp/meta.json", true},
                    TFilterCase{u"x265-params", u"crf=20:dhdr10_info='/tmp/m.json'", true},
                    TFilterCase{u"x265-params", u"dolby-vision-rpu=/tmp/rpu.bin", true},
                    // x264's compiled-kernel cache is read and written.
                    TFilterCase{u"x264-params", u"opencl=1:opencl-clbin=/tmp/k.bin", true},
                    TFilterCase{u"x264-params", u"opencl_clbin='/home/u/.bashrc'", true},
                    TFilterCase{u"x264-params", u"opencl=1", false},
                    // A negated name still names the option (its value becomes a file name).
                    TFilterCase{u"x264-params", u"nostats=1", true},
                    TFilterCase{u"x265-params", u"no-dhdr10-info=1", true},
                    TFilterCase{u"x264-params", u"no-cabac=1:nr=100", false},
                    // Every codec's parameter list is read: libaom's and SVT-AV1's files too.
                    TFilterCase{u"aom-params", u"film-grain-table=/etc/hostname", true},
                    TFilterCase{u"aom-params", u"cpu-used=8:film_grain_table='/tmp/t'", true},
                    TFilterCase{u"aom-params", u"vmaf-model-path=/tmp/m.json", true},
                    TFilterCase{u"aom-params", u"tune=ssim:enable-cdef=1", false},
                    TFilterCase{u"svtav1-params", u"fgs-table=/tmp/t.tbl", true},
                    TFilterCase{u"svtav1-params", u"tune=0:stat-file=/tmp/s", true},
                    TFilterCase{u"svtav1-params", u"\"preset=8:pass=2\"", true},
                    TFilterCase{u"svtav1-params", u"tune=0:film-grain=8", false},
                    TFilterCase{u"rav1e-params", u"speed=6", false},
                    TFilterCase{u"kvazaar-params", u"cqmfile=/tmp/q", true}));

}  // namespace
