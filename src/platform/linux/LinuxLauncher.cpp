#include "platform/linux/LinuxLauncher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "platform/linux/LinuxProcess.h"

const char16_t* const LaunchVideoExtensions =
    u"avi mpg mpeg mpe mp2 mov mp4 m4v mkv divx xvid 3gp wmv flv rm ram rmvb mts m2ts m2v m2t f4v webm ts mxf";

namespace {

char16_t FoldAscii(char16_t C) { return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C; }

bool SameFolded(const String& A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I)
    if (FoldAscii(A[I]) != FoldAscii(B[I])) return false;
  return true;
}

bool StartsFolded(const String& Text, std::u16string_view Prefix) {
  return Text.size() >= Prefix.size() && SameFolded(Text.substr(0, Prefix.size()), Prefix);
}

bool IsExecutableFile(const std::string& Path) {
  struct stat St;
  return stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode) && access(Path.c_str(), X_OK) == 0;
}

// A file that would run when opened: anything with an execute permission,
// and desktop launchers.
bool IsProgramFile(const String& File) {
  struct stat St;
  if (stat(StringToSysPath(File).c_str(), &St) == 0 && S_ISREG(St.st_mode) &&
      (St.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
    return true;
  return SameFolded(ExtractFileExt(File), u".desktop");
}

bool StartOpener(const String& Argument, const TProcessEndReport& Report = {}) {
  const String Opener = DesktopOpener();
  return !Opener.empty() && SpawnProcessReaped(Opener, {OpenerArgument(Argument)}, Report);
}

}  // namespace

bool IsLaunchVideoFile(const String& FileName) {
  String Ext = ExtractFileExt(FileName);
  if (Ext.size() < 2) return false;
  Ext.erase(0, 1);
  const std::u16string_view List(LaunchVideoExtensions);
  for (std::size_t At = 0; At < List.size();) {
    const std::size_t End = std::min(List.find(u' ', At), List.size());
    if (SameFolded(Ext, List.substr(At, End - At))) return true;
    At = End + 1;
  }
  return false;
}

String RemoveOuterQuotes(const String& Text) {
  String R = Text;
  if (!R.empty() && R.front() == u'"') R.erase(0, 1);
  if (!R.empty() && R.back() == u'"') R.pop_back();
  return R;
}

std::vector<String> SplitCommandLine(const String& CommandLine) {
  std::vector<String> Words;
  const std::size_t N = CommandLine.size();
  std::size_t I = 0;
  for (;;) {
    while (I < N && CommandLine[I] <= 32) ++I;
    if (I >= N) break;
    if (CommandLine[I] == u'"') {
      const std::size_t Close = std::min(CommandLine.find(u'"', I + 1), N);
      Words.push_back(CommandLine.substr(I + 1, Close - I - 1));
      I = Close + 1;
    } else {
      const std::size_t Space = std::min(CommandLine.find(u' ', I), N);
      Words.push_back(CommandLine.substr(I, Space - I));
      I = Space;
    }
  }
  return Words;
}

bool PrepareProcess(const String& CommandLine, TLaunchCommand& Command) {
  std::vector<String> Words = SplitCommandLine(CommandLine);
  if (Words.empty()) return false;
  Command = TLaunchCommand();
  if (IsLaunchVideoFile(Words[0])) {
    // The opener takes one file and no arguments for the application.
    Command.Program = u"xdg-open";
    Command.Args = {OpenerArgument(Words[0])};
    return true;
  }
  Command.Program = std::move(Words[0]);
  Command.Args.assign(std::make_move_iterator(Words.begin() + 1), std::make_move_iterator(Words.end()));
  return true;
}

String FindProgramInPath(const String& Program) {
  if (Program.empty()) return String();
  if (Program.find(u'/') != String::npos) return Program;
  const char* Env = std::getenv("PATH");
  const std::string Path = Env ? Env : "/usr/local/bin:/usr/bin:/bin";
  const std::string Name = StringToSysPath(Program);
  for (std::size_t At = 0; At <= Path.size();) {
    const std::size_t End = std::min(Path.find(':', At), Path.size());
    if (End > At) {
      const std::string Candidate = Path.substr(At, End - At) + "/" + Name;
      if (IsExecutableFile(Candidate)) return SysPathToString(Candidate);
    }
    At = End + 1;
  }
  return String();
}

String DesktopOpener() { return FindProgramInPath(u"xdg-open"); }

String OpenerArgument(const String& Path) { return !Path.empty() && Path[0] == u'-' ? u"./" + Path : Path; }

bool ShellExplore(const String& Path, const TProcessEndReport& Report) {
  const String File = RemoveOuterQuotes(Path);
  if (File.empty()) return false;
  // "/a/b.mp4" opens "/a", "/b.mp4" the root, "b.mp4" the current folder.
  String Folder = ExtractFilePath(File, true);
  if (Folder.empty()) Folder = u".";
  if (Folder.size() > 1 && Folder.back() == u'/') Folder.pop_back();
  return StartOpener(Folder, Report);
}

bool ShellOpen(const String& File, const String& Application, bool RefuseApplications,
               const TProcessEndReport& Report) {
  const String Name = RemoveOuterQuotes(File);
  if (Name.empty()) return false;
  if (RefuseApplications && IsProgramFile(Name)) return false;
  const String App = RemoveOuterQuotes(Application);
  if (App.empty()) return StartOpener(Name, Report);
  const String Program = FindProgramInPath(App);
  return !Program.empty() && SpawnProcessReaped(Program, {OpenerArgument(Name)}, Report);
}

void ShellPrint(const String&) {}

bool RunAppForm(const String& CommandLine, const String&) {
  TLaunchCommand C;
  if (!PrepareProcess(CommandLine, C)) return false;
  const String Program = FindProgramInPath(C.Program);
  return !Program.empty() && SpawnProcessReaped(Program, C.Args);
}

bool RunAppWait(const String& CommandLine, int32_t& ExitCode) {
  TLaunchCommand C;
  if (!PrepareProcess(CommandLine, C)) return false;
  const String Program = FindProgramInPath(C.Program);
  if (Program.empty()) return false;
  const TProcessEnd End = SpawnProcessToEnd(Program, C.Args);
  if (!End.Started) return false;
  ExitCode = End.ExitCode;
  return true;
}

bool IsOpenableWebAddress(const String& URL) {
  std::size_t Rest;
  if (StartsFolded(URL, u"http://"))
    Rest = 7;
  else if (StartsFolded(URL, u"https://"))
    Rest = 8;
  else
    return false;
  if (URL.size() <= Rest) return false;
  for (char16_t C : URL)
    if (C <= 32 || C == 127) return false;
  return true;
}

bool LinuxOpenWebPage(const String& URL) { return IsOpenableWebAddress(URL) && StartOpener(URL); }

bool LinuxOpenFile(const String& Path, const TProcessEndReport& Report) { return ShellOpen(Path, String(), true, Report); }
