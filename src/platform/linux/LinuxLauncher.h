#pragma once
// Starting other programs and handing files and web pages to the desktop.
//
// Nothing here goes through a shell: a command line is split into words by
// SplitCommandLine and the words become the argument array of the program;
// files, folders and web addresses reach the desktop's opener ("xdg-open",
// found on PATH) as one argument each, whatever characters they hold. A file
// handed over is never run as a program. Children that are not waited for
// are reaped when they end.

#include <cstdint>
#include <vector>

#include "base/ProcessStart.h"
#include "base/Types.h"

// The extensions, space-separated and compared without case, of files that a
// command line may name in place of its program: they are opened with their
// default application.
extern const char16_t* const LaunchVideoExtensions;
// The file's extension is one of LaunchVideoExtensions.
bool IsLaunchVideoFile(const String& FileName);

// Drops one leading and one trailing double quote; the rest unchanged.
String RemoveOuterQuotes(const String& Text);

// The words of a command line: characters up to 32 between words are
// skipped; a word beginning with a double quote runs to the next double quote
// (or the end) without the quotes, any other to the next space (32) or the
// end.
std::vector<String> SplitCommandLine(const String& CommandLine);

struct TLaunchCommand {
  String Program;             // what is started
  std::vector<String> Args;   // its arguments, without the program's own name
};
// The process a command line starts: its first word is the program and the
// other words its arguments. A first word that names a video file (see
// LaunchVideoExtensions) is opened with the opener instead, which takes the
// file alone: the other words are dropped. False when the line has no word.
bool PrepareProcess(const String& CommandLine, TLaunchCommand& Command);

// The program to start for Program: itself when it holds a '/', else the
// first executable file of that name in the folders of PATH (empty entries,
// which would mean the current folder, are skipped); empty when there is
// none.
String FindProgramInPath(const String& Program);
// The desktop's opener as found on PATH; empty when it is not installed.
String DesktopOpener();
// A path as one argument for the opener: one beginning with '-' gets "./"
// in front, so it cannot be read as an option.
String OpenerArgument(const String& Path);

// Opens the folder that holds Path (outer quotes removed) with the desktop's
// opener; does not wait. False when nothing was started. Report's box learns
// how the opener ended (an opener that found no application ends with an
// exit code other than 0).
bool ShellExplore(const String& Path, const TProcessEndReport& Report = {});
// Opens File (outer quotes removed) with Application when one is given (it is
// started with the file as its one argument), else with the desktop's opener;
// does not wait. With RefuseApplications a file that is a program (a file
// with an execute permission, or a ".desktop" launcher) is not opened. False
// when nothing was started. Report's box learns how what was started ended.
bool ShellOpen(const String& File, const String& Application, bool RefuseApplications,
               const TProcessEndReport& Report = {});
// Printing is not offered: does nothing.
void ShellPrint(const String& File);
// Starts the process of CommandLine without waiting (the child is reaped when
// it ends). False when the line has no word or the start failed. Text is not
// used.
bool RunAppForm(const String& CommandLine, const String& Text);
// Starts the process of CommandLine and waits for its end; ExitCode is its
// exit code (-1 when a signal ended it). False when the line has no word or
// the start failed. Blocks the calling thread.
bool RunAppWait(const String& CommandLine, int32_t& ExitCode);
// Opens an http or https address in the user's browser through the desktop's
// opener. Any other scheme, a text without one, or one holding blanks or
// control characters is refused (false) without starting anything.
bool LinuxOpenWebPage(const String& URL);
// The check of LinuxOpenWebPage alone.
bool IsOpenableWebAddress(const String& URL);
// Opens a file with its default application through the desktop's opener,
// as one argument; a file that is a program is refused (ShellOpen with
// RefuseApplications). What main puts in the OpenFileWithSystem hook, with
// ShellExplore in RevealFileInFolder.
bool LinuxOpenFile(const String& Path, const TProcessEndReport& Report = {});
