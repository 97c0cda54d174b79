// Benchmark entry: the program's process-wide set-up, then Google Benchmark.
#include <benchmark/benchmark.h>

#include "base/RefObject.h"
#include "gpu/gl/GLBackend.h"
#include "platform/linux/LinuxPlatform.h"

int main(int argc, char** argv) {
  InstallLinuxPlatform();
  InstallGLBackend();
  // Benchmarks keep fixtures and caches alive to the end on purpose; a leak
  // report would only add noise after the timings.
  DisableShowLeaks = true;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
