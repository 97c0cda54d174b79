#include "base/ProcessStart.h"

#include "base/BasicTypes.h"

bool (*StartProcess)(const String& Program, const std::vector<String>& Args) = nullptr;
String (*SelfExecutable)() = nullptr;
int32_t (*RunProcessAndWait)(const String& Program, const std::vector<String>& Args) = nullptr;
TProcessOutput* (*StartProcessWithOutput)(const String& Program, const std::vector<String>& Args) = nullptr;
TProcessEnd (*RunProcessToEnd)(const String& Program, const std::vector<String>& Args) = nullptr;
int64_t (*CurrentProcessId)() = nullptr;
bool (*EndWithParent)(int64_t ParentId) = nullptr;
std::vector<std::string> (*ChildEnvironment)() = nullptr;
String UnreadChildOutput;

String ProcessEndText(const TProcessEnd& End) {
  if (!End.Started) return u"could not be started";
  if (End.Signal == 0) return u"ended with exit code " + IntToStr(End.ExitCode);
  // The numbers Linux and macOS share.
  static const struct {
    int32_t Number;
    const char16_t* Name;
  } Names[] = {{1, u"SIGHUP"}, {2, u"SIGINT"}, {3, u"SIGQUIT"}, {4, u"SIGILL"}, {6, u"SIGABRT"},
               {8, u"SIGFPE"}, {9, u"SIGKILL"}, {11, u"SIGSEGV"}, {13, u"SIGPIPE"}, {14, u"SIGALRM"},
               {15, u"SIGTERM"}};
  String Text = u"was killed by signal " + IntToStr(End.Signal);
  for (const auto& N : Names)
    if (N.Number == End.Signal) Text += String(u" (") + N.Name + u")";
  return Text;
}
