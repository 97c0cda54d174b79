// Program entry. For now the converter's run modes are not built; the program
// reports that and exits.
#include <cstdio>

#include "base/RefObject.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  DisableShowLeaks = true;
  std::printf("videoconverter: the converter window is not built yet; run the tests with tools/test.sh\n");
  return 0;
}
