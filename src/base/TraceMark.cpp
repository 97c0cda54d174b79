#include "base/TraceMark.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

bool ReadTraceSwitch() {
  const char* V = std::getenv("VC_TRACE");
  return V && *V && !(V[0] == '0' && V[1] == 0);
}

}  // namespace

bool TraceMarksOn() {
  static const bool On = ReadTraceSwitch();
  return On;
}

void TraceMark(const char* What) {
  if (!TraceMarksOn()) return;
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  // One write per line, so marks of threads and processes sharing the
  // stream do not interleave inside a line.
  char Line[512];
  const int N = std::snprintf(Line, sizeof Line, "vc-trace %d %ld.%06ld %s\n", int(getpid()), long(T.tv_sec),
                              long(T.tv_nsec / 1000), What ? What : "");
  if (N > 0) (void)!write(2, Line, size_t(N) < sizeof Line ? size_t(N) : sizeof Line - 1);
}
