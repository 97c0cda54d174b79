// Runs the value-codec table under the locale named by the first argument
// and reports every case that does not hold. Exit codes: 0 all hold, 1 some
// fail, 77 the locale is not installed, 78 it does not use a decimal comma.
#include <clocale>
#include <cstdio>

#include "CodecCases.h"
#include "base/RefObject.h"

int main(int argc, char** argv) {
  DisableShowLeaks = true;
  const char* Locale = argc > 1 ? argv[1] : "de_DE.UTF-8";
  if (!std::setlocale(LC_ALL, Locale)) return 77;
  if (std::localeconv()->decimal_point[0] != ',') return 78;
  int Failed = 0;
  for (const TCodecCase& C : CodecCases()) {
    const std::string E = C.Check();
    if (E.empty()) continue;
    std::printf("%s: %s\n", C.Name, E.c_str());
    ++Failed;
  }
  std::printf("%zu codec cases, %d do not hold under %s\n", CodecCases().size(), Failed, Locale);
  if (!Failed) std::printf("all codec cases hold under %s\n", Locale);
  return Failed ? 1 : 0;
}
