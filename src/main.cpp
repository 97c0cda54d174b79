// Program entry: installs the platform and the command line, then runs the
// program body in the mode the first argument chooses.
#include "app/core/CommandLine.h"
#include "app/core/ProgramBody.h"
#include "app/presets/VideoConvertBuilder.h"
#include "base/RefObject.h"
#include "base/SysLocal.h"
#include "files/SystemFolders.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/linux/LinuxPlatform.h"
#include "project/convert/KivProjectConverter1.h"

int main(int argc, char** argv) {
  // The leak report is for development runs; the program switches it off first.
  DisableShowLeaks = true;
  AppBundleIdentifier = u"videoconverter";
  InstallLinuxPlatform();
  InstallImageUnits();
  InstallKivConverter1();
  InstallSyncFunctions();
  InitCommandLine(argc, argv);
  InitSysLocal();
  return RunProgram(TProgramOptions());
}
