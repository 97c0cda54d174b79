#pragma once
// The GLSL 330 programs of the OpenGL back end, found by program name.
//
// Portable code names a program ("FLATCOLOR", "BASE1", ...); TGLShader looks
// the name up here. A source that is no known name is taken as GLSL text
// itself. Every program is one text holding both stages, compiled twice with
// VERTEX_SHADER or FRAGMENT_SHADER defined after a shared prelude:
//
// - vertex inputs `position`, `texpos`, `color` (locations 0..2, the 48-byte
//   vertex of the renderer); outputs `vTexpos`, `vColor`;
// - uniform blocks `VertexBufferN` / `FragmentBufferN` (std140) receive what
//   the renderer uploads to buffer N of that stage: VertexBuffer1 holds
//   `viewportSize` (uvec2, pixels), VertexBuffer2 `modelViewProjectionMatrix`;
// - `ClipPosition (p)` turns a clip position with Metal conventions (y up,
//   depth 0..1) into GL's for the current context: programs assign
//   gl_Position = ClipPosition (...);
// - sampler uniforms `textureN` sample texture stage N.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The sampler a program declares for itself; programs without one sample
// every stage with the state of the texture on stage 0.
enum class TGLOwnSampler : uint8_t { None, Linear, LinearMip };

struct TGLProgramText {
  std::string_view Name;
  std::string_view Text;
  TGLOwnSampler Sampler = TGLOwnSampler::None;
};

// The program of that name; nil when there is none.
const TGLProgramText* FindGLProgram(std::string_view Name);
// The entry of Table named Name; nil when there is none.
const TGLProgramText* FindProgramIn(std::span<const TGLProgramText> Table, std::string_view Name);
// The full text of one stage, prelude included.
std::string BuildGLStageSource(std::string_view Text, bool Vertex, bool ClipControl);
