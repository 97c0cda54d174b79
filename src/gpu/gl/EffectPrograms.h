#pragma once
// The effect and video programs of the slide compositor, the post-filters and
// the video frames, in GLSL 330 with the conventions of GLPrograms.h, found by
// name ("UNSHARPSHADER", "COLORGRADEVIDEO", ...).
//
// Texture index n is `textureN`; fragment buffer n is the vec4 `uN`, whatever
// part of it a program reads. 3-D lookup tables are sampled at
// (R, 1 - G, 1 - B) after the scale 0.96875 and offset 0.015625, which the
// bottom-up upload of the tables compensates. BOKEH2OUT and BOKEH2IN2OUT write
// the average to colour target 0 and the maximum to colour target 1.

#include <string_view>
#include <vector>

#include "gpu/gl/GLPrograms.h"

// The program of that name; nil when there is none.
const TGLProgramText* FindEffectProgram(std::string_view Name);
// Every name, in table order.
std::vector<std::string_view> EffectProgramNames();

// The video programs' chroma sampling (`float ChromaAt(sampler2D, vec2)`),
// for programs of other tables that sample video planes the same way.
extern const char* const VideoChromaSample;
