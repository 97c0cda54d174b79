// Program entry: installs the platform and the command line, then runs the
// program body in the mode the first argument chooses.
#include "app/core/CommandLine.h"
#include "app/core/ProgramBody.h"
#include "base/RefObject.h"
#include "base/SysLocal.h"
#include "files/SystemFolders.h"
#include "gpu/gl/GLBackend.h"
#include "gpu/textures/ColorGradeTables.h"
#include "gpu/textures/TileLayout.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/linux/LinuxPlatform.h"

int main(int argc, char** argv) {
  // The leak report is for development runs; the program switches it off first.
  DisableShowLeaks = true;
  AppBundleIdentifier = u"videoconverter";
  InstallLinuxPlatform();
  InstallImageUnits();
  InstallGLBackend();
  InitCommandLine(argc, argv);
  InitSysLocal();
  StartupSettings.SetMinReturnDelay = SetMinReturnDelay;
  StartupSettings.SetEdge = SetColorGradeEdge;
  return RunProgram(TProgramOptions());
}
