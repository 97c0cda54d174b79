// The console of the program as a user meets it: each run mode's standard
// output, standard error and exit code, run as the built executable in a
// scratch data tree. The loader's lines and the program's name belong to
// its log, and reach the console only with "-v"; "--help", "--version" and
// an unknown switch answer as command-line tools do.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempFolder.h"
#include "app/core/CommandLineAnswers.h"
#include "app/core/CommandLine.h"
#include "base/StringList.h"
#include "base/UTF8.h"

namespace {

std::string ConsoleFileText(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// What a stream must hold: exactly a text, or the program's diagnostics
// (the loader's lines and its name) beside Text (without Text, nothing of
// the usage).
struct TConsoleText {
  enum TKind { Exact, Diagnostics } Kind = Exact;
  std::string Text;
};

TConsoleText ExactText(std::string T) { return {TConsoleText::Exact, std::move(T)}; }
const TConsoleText ConsoleDiagnostics{TConsoleText::Diagnostics, {}};
TConsoleText DiagnosticsThen(std::string T) { return {TConsoleText::Diagnostics, std::move(T)}; }
const std::string ConsoleUsage = ProgramUsage;
const std::string TaskEditNeedsAWindow =
    "videoconverter: -TaskEdit edits a task in the converter window, and this process shows no window "
    "(no display, or VC_HEADLESS=1)\n";
const std::string ConsoleVersion = "videoconverter (KIV Reelmill) 1.0.3\n";

struct TConsoleCase {
  const char* Name;
  std::vector<std::string> Args;
  int ExitCode;
  TConsoleText Out, Err;
};

void PrintTo(const TConsoleCase& C, std::ostream* OS) { *OS << C.Name; }

class ProgramConsole : public testing::TestWithParam<TConsoleCase> {
protected:
  std::string DataFolder() const { return Tmp.SysPath() + "/data/videoconverter/Versions/1.0"; }
  std::string OutPath() const { return Tmp.SysPath() + "/stdout.txt"; }
  std::string ErrPath() const { return Tmp.SysPath() + "/stderr.txt"; }
  int Run(const std::vector<std::string>& Args) {
    return RunChild(VC_PROGRAM, Args,
                    EnvironmentWith({{"VC_HEADLESS", "1"},
                                     {"XDG_DATA_HOME", Tmp.SysPath() + "/data"},
                                     {"XDG_CACHE_HOME", Tmp.SysPath() + "/cache"}}),
                    OutPath(), ErrPath(), 300000);
  }
  static void Expect(const TConsoleText& Want, const std::string& Got, const char* Stream) {
    if (Want.Kind == TConsoleText::Exact) {
      EXPECT_EQ(Got, Want.Text) << Stream;
      return;
    }
    EXPECT_NE(Got.find("LoadLib libavcodec.so."), std::string::npos) << Stream << ":\n" << Got;
    EXPECT_NE(Got.find("KIV Reelmill\n"), std::string::npos) << Stream << ":\n" << Got;
    if (Want.Text.empty())
      EXPECT_EQ(Got.find("usage:"), std::string::npos) << Stream << ":\n" << Got;
    else
      EXPECT_NE(Got.find(Want.Text), std::string::npos) << Stream << ":\n" << Got;
  }

  TTempFolder Tmp;
};

TEST_P(ProgramConsole, StreamsAndExitCode) {
  const TConsoleCase& C = GetParam();
  EXPECT_EQ(Run(C.Args), C.ExitCode);
  Expect(C.Out, ConsoleFileText(OutPath()), "standard output");
  Expect(C.Err, ConsoleFileText(ErrPath()), "standard error");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ProgramConsole,
    testing::Values(
        // No window to open: the usage alone, on standard error.
        TConsoleCase{"NothingNamed", {}, 2, ExactText(""), ExactText(ConsoleUsage)},
        // Diagnostics asked for come on standard error, before the usage.
        TConsoleCase{"NothingNamedVerbose", {"-v"}, 2, ExactText(""), DiagnosticsThen(ConsoleUsage)},
        // A task to edit needs a window; a task that is not there is said too.
        TConsoleCase{"TaskEditWithoutWindows", {"-TaskEdit", "{00000000-0000-0000-0000-000000000000}"}, 2,
                     ExactText(""),
                     ExactText("videoconverter: -TaskEdit: there is no queued task "
                               "{00000000-0000-0000-0000-000000000000}\n" +
                               TaskEditNeedsAWindow + ConsoleUsage)},
        TConsoleCase{"TaskEditOfNoTaskIdentifier", {"-TaskEdit", "tasks\n1"}, 2, ExactText(""),
                     ExactText("videoconverter: -TaskEdit: \"tasks?1\" is no task identifier (like "
                               "{0A1B2C3D-0000-0000-0000-000000000000})\n" +
                               TaskEditNeedsAWindow + ConsoleUsage)},
        TConsoleCase{"TaskEditWithoutIdentifier", {"-TaskEdit"}, 2, ExactText(""),
                     ExactText("videoconverter: -TaskEdit needs the identifier of a queued task\n" +
                               TaskEditNeedsAWindow + ConsoleUsage)},
        // An empty task list has nothing to say.
        TConsoleCase{"EmptyTaskList", {"-TaskListMode"}, 0, ExactText(""), ExactText("")},
        TConsoleCase{"Help", {"--help"}, 0, ExactText(ConsoleUsage), ExactText("")},
        TConsoleCase{"ShortHelp", {"-h"}, 0, ExactText(ConsoleUsage), ExactText("")},
        // The first question decides, as the words come.
        TConsoleCase{"HelpAfterAFile", {"clip.mp4", "-v", "--help"}, 0, ExactText(ConsoleUsage), ExactText("")},
        TConsoleCase{"Version", {"--version"}, 0, ExactText(ConsoleVersion), ExactText("")},
        TConsoleCase{"UnknownOption", {"-x"}, 2, ExactText(""),
                     ExactText("videoconverter: unrecognized option '-x'\n" + ConsoleUsage)},
        // A switch among files is no file: nothing is queued.
        TConsoleCase{"UnknownOptionAfterAFile", {"clip.mp4", "--verbose"}, 2, ExactText(""),
                     ExactText("videoconverter: unrecognized option '--verbose'\n" + ConsoleUsage)},
        // The modes compare exactly.
        TConsoleCase{"ModeInTheWrongCase", {"-tasklistmode"}, 2, ExactText(""),
                     ExactText("videoconverter: unrecognized option '-tasklistmode'\n" + ConsoleUsage)},
        // After "--" a name starting with "-" is a file (here one that is no video).
        TConsoleCase{"FileAfterDoubleDash", {"--", "/no/such/-x.txt"}, 1, ExactText(""),
                     ExactText("videoconverter: /no/such/-x.txt: not a video file; only video files are converted\n")}));

// The program's log in the data folder keeps what the console leaves out:
// each process's command line, the loader's lines, the program's name and
// how it ended; a second process appends to it.
TEST_F(ProgramConsole, TheLogKeepsTheDiagnostics) {
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(Run({"-TaskListMode"}), 0);
  const std::string Log = ConsoleFileText(DataFolder() + "/videoconverter.log");
  for (const char* Line : {"] start: ", "] LoadLib libavcodec.so.", "] KIV Reelmill\n", "] end: exit code 2\n",
                           " -TaskListMode\n", "] end: exit code 0\n"})
    EXPECT_NE(Log.find(Line), std::string::npos) << Line << "\n" << Log;
  EXPECT_LT(Log.find("end: exit code 2"), Log.find("-TaskListMode")) << Log;
}

// An encode that cannot start says why in the log, also when no task list
// reads its output.
TEST_F(ProgramConsole, AFailedEncodeIsLogged) {
  EXPECT_EQ(Run({"-encoder", "a|b"}), 1);
  // The console has the reason and nothing else.
  const std::string Out = ConsoleFileText(OutPath());
  const std::string Failed = "encoding failed: ";
  ASSERT_EQ(Out.rfind(Failed, 0), 0u) << Out;
  EXPECT_EQ(Out.find('\n'), Out.size() - 1) << Out;
  const std::string Reason = Out.substr(Failed.size(), Out.size() - Failed.size() - 1);
  const std::string Log = ConsoleFileText(DataFolder() + "/videoconverter.log");
  EXPECT_NE(Log.find("] start: "), std::string::npos) << Log;
  EXPECT_NE(Log.find("] " + Reason + "\n"), std::string::npos) << Reason << "\n" << Log;
  EXPECT_NE(Log.find("] end: exit code 1\n"), std::string::npos) << Log;
}

// An encoder a task list started keeps every line on its output (standard
// error for the diagnostics, which the list reads with standard output):
// the list files them in the task's log.
TEST_F(ProgramConsole, AnEncoderOfATaskListKeepsItsDiagnosticsOnItsOutput) {
  EXPECT_EQ(Run({"-encoder", "a|b", "-parent", "1"}), 1);
  EXPECT_NE(ConsoleFileText(ErrPath()).find("LoadLib libavcodec.so."), std::string::npos)
      << ConsoleFileText(ErrPath());
}

struct TCheckCase {
  std::vector<const char*> Words;
  TCommandLineAsk Ask;
  const char* Word;
};

void PrintTo(const TCheckCase& C, std::ostream* OS) {
  for (const char* W : C.Words) *OS << W << ' ';
}

class CommandLineCheckTable : public testing::TestWithParam<TCheckCase> {};

TEST_P(CommandLineCheckTable, WordsInOrder) {
  TRef<TStringList> Words = MakeRef<TStringList>();
  Words->Add(u"videoconverter");
  for (const char* W : GetParam().Words) Words->Add(UTF8ToWideString(W));
  const TCommandLineCheck C = CheckCommandLine(Words.Get());
  EXPECT_EQ(C.Ask, GetParam().Ask);
  EXPECT_EQ(WideStringToUTF8(C.Word), GetParam().Word);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineCheckTable,
    testing::Values(TCheckCase{{}, TCommandLineAsk::Run, ""},
                    TCheckCase{{"a.mp4", "-v", "b.mp4"}, TCommandLineAsk::Run, ""},
                    TCheckCase{{"-TaskListMode", "-v"}, TCommandLineAsk::Run, ""},
                    // A mode's value is taken as it is.
                    TCheckCase{{"-encoder", "-odd|params", "-parent", "12", "-v"}, TCommandLineAsk::Run, ""},
                    TCheckCase{{"-TaskEdit", "-{id}"}, TCommandLineAsk::Run, ""},
                    // "-parent" belongs to the encoder only.
                    TCheckCase{{"a.mp4", "-parent", "12"}, TCommandLineAsk::UnknownOption, "-parent"},
                    // A mode anywhere but first is no mode.
                    TCheckCase{{"a.mp4", "-TaskListMode"}, TCommandLineAsk::UnknownOption, "-TaskListMode"},
                    TCheckCase{{"-help"}, TCommandLineAsk::Help, ""},
                    TCheckCase{{"-version"}, TCommandLineAsk::Version, ""},
                    TCheckCase{{"-x", "--help"}, TCommandLineAsk::UnknownOption, "-x"},
                    TCheckCase{{"--version", "-x"}, TCommandLineAsk::Version, ""},
                    TCheckCase{{"--", "-x", "--help"}, TCommandLineAsk::Run, ""}));

}  // namespace
