#pragma once
// The output-frame programs in GLSL 330 (conventions of GLPrograms.h), found
// by name ("EMPTYSHADER", "CORRECTRGB", ...). u0.xy is the size of texture 0
// in texels, u1.xy one texel step. Every YUV program converts with the
// BT.709 weights into studio range and puts Y, U and V into red, green and
// blue.

#include <string_view>
#include <vector>

#include "gpu/gl/GLPrograms.h"

const TGLProgramText* FindOutputProgram(std::string_view Name);
std::vector<std::string_view> OutputProgramNames();
