#include "TestPaths.h"

#include <limits.h>
#include <unistd.h>

const char* TestDataDir() { return VC_TEST_DATA_DIR; }

std::string TestProgramPath(const char* Name) {
  char Exe[PATH_MAX];
  const ssize_t Len = readlink("/proc/self/exe", Exe, sizeof(Exe) - 1);
  if (Len <= 0) return Name;
  std::string Dir(Exe, size_t(Len));
  return Dir.substr(0, Dir.rfind('/') + 1) + Name;
}
