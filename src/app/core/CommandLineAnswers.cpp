/*
 * Decides whether the command line asks for help, for the version or for something unknown before
 * a run mode starts. CheckCommandLine classifies the words without printing, and AnswerCommandLine
 * applies it to Params, writes the answer and turns it into an exit code. Params must therefore be
 * filled beforehand; a null list counts as having no words and lets the program run.
 */
#include "app/core/CommandLineAnswers.h"

#include "app/core/CommandLine.h"
#include "app/core/ProgramBody.h"
#include "app/core/ProgramData.h"
#include "base/StringList.h"
#include "base/UTF8.h"

const char* const ProgramUsage =
    "usage: videoconverter <video file>...\n"
    "  videoconverter <video file>...     queue the videos as one conversion task and convert them:\n"
    "                                     each becomes <name>.converted.mp4 beside it\n"
    "  videoconverter -TaskListMode       work through the queued conversion tasks\n"
    "  videoconverter -encoder <params>   run one encode of a parameter string\n"
    "  videoconverter                     with a display: open the converter window\n"
    "  videoconverter -TaskEdit <task id> with a display: edit a queued task in the converter window\n"
    "Options:\n"
    "  -v                                 show the program's diagnostics on the console too\n"
    "                                     (they are always kept in its log, videoconverter.log in its data folder)\n"
    "  -h, --help                         show this help\n"
    "  --version                          show the program's name and version\n"
    "  --                                 what follows are files, even names starting with '-'\n"
    "Without a display, or with VC_HEADLESS=1, the program shows no window: name the video files to convert.\n";

namespace {

// The comparison is exact, so "-H" is not taken for "-h" and ends up as an unknown option.
bool IsOneOf(const String& Word, std::initializer_list<const char16_t*> Names) {
  for (const char16_t* N : Names)
    if (Word == N) return true;
  return false;
}

}  // namespace

TCommandLineCheck CheckCommandLine(TStringList* Words) {
  TCommandLineCheck R;
  const int32_t Count = Words ? Words->GetCount() : 0;
  // Word 0 is the executable. After "-encoder" or "-TaskEdit" the scan starts at 3, beyond the
  // mode and its value; if the value is absent, the loop does not run and the answer stays Run.
  int32_t I = 1;
  const String Mode = Count > 1 ? Words->GetString(1) : String();
  const bool Encoder = Mode == u"-encoder";
  // A mode's value (the parameter string, the task identifier) is taken as
  // it is, whatever it starts with.
  if (Mode == u"-TaskListMode")
    I = 2;
  else if (Encoder || Mode == u"-TaskEdit")
    I = 3;
  for (; I < Count; ++I) {
    const String W = Words->GetString(I);
    if (W == u"--") break;
    // Plain words are files or values and are passed over. A lone "-" does not count as one and is
    // reported as unknown.
    if (W.empty() || W[0] != u'-') continue;
    if (IsOneOf(W, {u"-h", u"-help", u"--help"})) {
      R.Ask = TCommandLineAsk::Help;
      return R;
    }
    if (IsOneOf(W, {u"-version", u"--version"})) {
      R.Ask = TCommandLineAsk::Version;
      return R;
    }
    if (W == u"-v") continue;
    if (Encoder && W == u"-parent") {
      // Together with the loop's own step this passes over two words. If "-parent" is the last
      // word, the index simply moves past Count and the scan ends.
      ++I;  // its process id
      continue;
    }
    // A task list's encode of an output it was not told to replace.
    if (Encoder && W == u"-noreplace") continue;
    // The scan stops at the first deciding word: "-x -h" reports "-x", while "-h -x" shows the
    // help.
    R.Ask = TCommandLineAsk::UnknownOption;
    R.Word = W;
    return R;
  }
  return R;
}

String ProgramVersionLine() {
  TProgramData* P = Prog();
  String Version = P->Prog_FullVersion();
  // The dot is added only with a release number, so a version without one does not end in a dot.
  if (!P->ReleaseNumber.empty()) Version += u"." + P->ReleaseNumber;
  return u"videoconverter (" + P->BaseProductName() + u") " + Version;
}

// The -1 for a run mode must stay distinct from ExitOK and ExitUsage, since the caller tells "go
// on" from "leave now" by it. Requested text goes to Out and the complaint to Err, so redirected
// output stays free of error text.
int32_t AnswerCommandLine(FILE* Out, FILE* Err) {
  const TCommandLineCheck C = CheckCommandLine(Params);
  switch (C.Ask) {
    case TCommandLineAsk::Run:
      return -1;
    case TCommandLineAsk::Help:
      std::fputs(ProgramUsage, Out);
      std::fflush(Out);
      return ExitOK;
    case TCommandLineAsk::Version:
      std::fprintf(Out, "%s\n", WideStringToUTF8(ProgramVersionLine()).c_str());
      std::fflush(Out);
      return ExitOK;
    case TCommandLineAsk::UnknownOption:
      std::fprintf(Err, "videoconverter: unrecognized option '%s'\n", WideStringToUTF8(C.Word).c_str());
      std::fputs(ProgramUsage, Err);
      std::fflush(Err);
      return ExitUsage;
  }
  return -1;
}
