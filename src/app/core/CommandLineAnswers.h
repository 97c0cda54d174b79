#pragma once
// What the command line asks of the program itself, answered before any run
// mode starts, in the manner of other command-line media tools:
//
//   "-h", "-help", "--help"     the usage on standard output, exit code 0
//   "-version", "--version"     the program's name and version, exit code 0
//   a switch the program does not know ("-x")
//                               "videoconverter: unrecognized option '-x'"
//                               and the usage on standard error, exit code 2
//
// The words are read in order and the first of these decides. The program's
// own switches: the run mode as the first word ("-TaskListMode",
// "-encoder <parameters>", "-TaskEdit <task id>"), "-v" anywhere, and
// "-parent <process id>" after "-encoder". After "--" every word is a file,
// even one starting with "-".

#include <cstdint>
#include <cstdio>

#include "base/Types.h"

class TStringList;

// The usage: the run modes, the switches, the window-less road.
extern const char* const ProgramUsage;

enum class TCommandLineAsk { Run, Help, Version, UnknownOption };

struct TCommandLineCheck {
  TCommandLineAsk Ask = TCommandLineAsk::Run;
  String Word;  // the unknown switch
};

// Reads Words (item 0 the executable, as Params holds them).
TCommandLineCheck CheckCommandLine(TStringList* Words);

// "videoconverter (<product name>) <version>", the version as the about box
// gives it ("1.0.3").
String ProgramVersionLine();

// Answers what Params asks (see above) on Out and Err and returns the exit
// code; -1 when a run mode is to run.
int32_t AnswerCommandLine(FILE* Out, FILE* Err);
