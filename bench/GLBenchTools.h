#pragma once
// Helpers of the GPU benchmarks that run raw GL beside the device layer.

#include <epoxy/gl.h>

#include <cstdlib>
#include <string>

// A compiled shader of Type from Src (no error check: the benchmarks' own
// texts).
inline GLuint CompileGLShader(GLenum Type, const char* Src) {
  GLuint S = glCreateShader(Type);
  glShaderSource(S, 1, &Src, nullptr);
  glCompileShader(S);
  return S;
}

// "LP_NUM_THREADS=<value>": llvmpipe's rasteriser threads, for the labels.
inline std::string LpThreadsLabel() {
  const char* T = std::getenv("LP_NUM_THREADS");
  return std::string("LP_NUM_THREADS=") + (T ? T : "default");
}
