#pragma once
// The table of value-codec cases, shared by the test suite and by the probe
// that runs it again in a child process under a comma-decimal locale.

#include <functional>
#include <string>
#include <vector>

struct TCodecCase {
  const char* Name;
  // Empty when the case holds, else what went wrong.
  std::function<std::string()> Check;
};

const std::vector<TCodecCase>& CodecCases();
