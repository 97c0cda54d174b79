// Program entry. For now the converter's run modes are not built; the program
// reports that and exits.
#include <cstdio>

#include "base/RefObject.h"
#include "base/SysLocal.h"
#include "platform/linux/LinuxPlatform.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  // The leak report is for development runs; the program switches it off first.
  DisableShowLeaks = true;
  InstallLinuxPlatform();
  InitSysLocal();
  std::printf("videoconverter: the converter window is not built yet; run the tests with tools/test.sh\n");
  return 0;
}
