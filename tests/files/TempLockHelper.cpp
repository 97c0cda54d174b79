// A second process for the temporary-folder tests: takes a temporary folder
// under the base folder given as its argument, prints its path, holds it
// until its standard input closes, then ends without any clean-up, as a
// crashed process would.
#include <unistd.h>

#include <string>

#include "base/UTF8.h"
#include "files/TempFolders.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  SetTempRootBase(SysPathToString(argv[1]));
  const std::string Path = StringToSysPath(AllocTempDir(false, true)) + "\n";
  if (write(1, Path.data(), Path.size()) != ssize_t(Path.size())) _exit(3);
  char C;
  while (read(0, &C, 1) > 0) {
  }
  _exit(0);
}
