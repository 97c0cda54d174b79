#pragma once
// The standard output of a shell command (the tests' ffprobe checks).

#include <cstdio>
#include <memory>
#include <string>

// Empty when the command cannot be started.
inline std::string CommandOutput(const std::string& Cmd) {
  std::string Out;
  std::unique_ptr<FILE, int (*)(FILE*)> P(popen(Cmd.c_str(), "r"), pclose);
  if (!P) return Out;
  char Buf[512];
  while (size_t N = fread(Buf, 1, sizeof Buf, P.get())) Out.append(Buf, N);
  return Out;
}
