#include "platform/linux/LinuxPlatform.h"

#include <csignal>

#include "base/ProcessStart.h"
#include "base/SysLocal.h"
#include "base/Timers.h"
#include "files/FileStream.h"
#include "files/FolderChangeMonitor.h"
#include "files/FileUtils.h"
#include "files/SystemFolders.h"
#include "platform/linux/HeadlessApplication.h"
#include "platform/linux/LinuxFolderMonitor.h"
#include "platform/linux/LinuxLanguage.h"
#include "platform/linux/LinuxLocale.h"
#include "platform/linux/LinuxProcess.h"

namespace {

TCustomTimer* AllocThreadTimer() { return new TThreadTimer(App, 0, NoEventID); }

String UserLanguage() { return UserLanguageName(UserLocaleID(TLocaleCategory::Messages)); }

String UserDecimalSeparator(int32_t) { return LocaleDecimalSeparator(UserLocaleID(TLocaleCategory::Numeric)); }

String UserDate(const TDateComponents& Date, int32_t Style) {
  return LocaleFormatDate(UserLocaleID(TLocaleCategory::Time), Date, Style);
}

// Names in the user's first preferred language, as the menus would show them.
std::vector<String> UserDateNames(bool Months, bool Short) {
  return LocaleDateNames(UserLocaleID(TLocaleCategory::Messages), Months, Short);
}

}  // namespace

void InstallLinuxPlatform() {
  // A write past the file size limit ("ulimit -f") fails with EFBIG ("File
  // too large"), which the writer says with the file's name, instead of
  // the signal ending the process with nothing said. Children start with
  // the default again (see SpawnProcess).
  std::signal(SIGXFSZ, SIG_IGN);
  CreateQzApplication = &CreateHeadlessApplication;
  AllocTimer = &AllocThreadTimer;
  GetUserLanguage = &UserLanguage;
  GetLocalizedSeparator = &UserDecimalSeparator;
  GetLocalizedDate = &UserDate;
  GetLocalizedDateComponents = &UserDateNames;
  StartProcess = &SpawnProcess;
  RunProcessAndWait = &SpawnProcessAndWait;
  StartProcessWithOutput = &SpawnProcessWithOutput;
  RunProcessToEnd = &SpawnProcessToEnd;
  CurrentProcessId = &LinuxProcessId;
  EndWithParent = &LinuxEndWithParent;
  SelfExecutable = &LinuxSelfExecutable;
  ALLOCFOLDERCHANGEMONITOR = &AllocLinuxFolderMonitor;
  LinuxNameProcess();
  ReadOSVersion();
  InstallFileStreams();
  // Names the program's folders under the data and cache folders.
  if (AppBundleIdentifier.empty()) AppBundleIdentifier = u"videoconverter";
  InitFileUtils();
}
