/*
 * Holds the GLSL of the basic programs as text and builds the source of a single shader stage from
 * it. Flat and base programs are put together at compile time from a shared vertex part and a
 * fragment part, so the lookup table only holds views of static text. A lookup by name tries this
 * table first, then the effect programs, then the output programs. The text found is meant to go
 * through BuildGLStageSource once per stage, which puts the version line, the defines and the
 * prelude before it.
 */
#include "gpu/gl/GLPrograms.h"

#include "gpu/gl/EffectPrograms.h"
#include "gpu/gl/OutputPrograms.h"

namespace {

// The flip branch negates y and maps depth 0..w to -w..w: with w = 1, z = 0.25 becomes -0.5.
// Varyings are declared here for both stages, so a program text must not declare them again.
constexpr std::string_view Prelude = R"(
#ifdef VERTEX_SHADER
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 texpos;
layout(location = 2) in vec4 color;
out vec4 vTexpos;
out vec4 vColor;
layout(std140) uniform VertexBuffer1 { uvec2 viewportSize; };
layout(std140) uniform VertexBuffer2 { mat4 modelViewProjectionMatrix; };
vec4 ClipPosition(vec4 p) {
#if VC_CLIP_FLIP
  return vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
#else
  return p;
#endif
}
#else
in vec4 vTexpos;
in vec4 vColor;
#endif
)";

// Transformed programs: clip position = matrix x position.
constexpr std::string_view ColorText = R"(
#ifdef VERTEX_SHADER
void main() {
  gl_Position = ClipPosition(modelViewProjectionMatrix * position);
  vTexpos = texpos;
  vColor = color;
}
#else
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
#endif
)";

// The sample is written unchanged; the vertex colour is passed on but has no effect, so it cannot
// fade the picture.
constexpr std::string_view TextureText = R"(
#ifdef VERTEX_SHADER
void main() {
  gl_Position = ClipPosition(modelViewProjectionMatrix * position);
  vTexpos = texpos;
  vColor = color;
}
#else
uniform sampler2D texture0;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(texture0, vTexpos.xy); }
#endif
)";

// Flat programs: positions in pixels from the viewport's centre, y upward.
constexpr std::string_view FlatVertex = R"(
#ifdef VERTEX_SHADER
void main() {
  vec2 halfSize = vec2(viewportSize) * 0.5;
  gl_Position = ClipPosition(vec4(position.xy / halfSize, position.z / float(viewportSize.y), 1.0));
  vTexpos = texpos;
  vColor = color;
}
#endif
)";

// FlatVertex has no fragment branch, so the flat fragment parts declare their own output and
// sampler.
constexpr std::string_view FlatColorFragment = R"(
#ifdef FRAGMENT_SHADER
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
#endif
)";

constexpr std::string_view FlatTextureFragment = R"(
#ifdef FRAGMENT_SHADER
uniform sampler2D texture0;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(texture0, vTexpos.xy); }
#endif
)";

// The base programs of the scene screen: matrix vertex stage, c0 = the
// sample of stage 0.
constexpr std::string_view BaseVertex = R"(
#ifdef VERTEX_SHADER
void main() {
  gl_Position = ClipPosition(modelViewProjectionMatrix * position);
  vTexpos = texpos;
  vColor = color;
}
#else
uniform sampler2D texture0;
layout(location = 0) out vec4 fragColor;
#endif
)";

// Output and texture0 are declared in BaseVertex's #else branch, so this part compiles only when
// joined after it.
constexpr std::string_view Base1Fragment = R"(
#ifdef FRAGMENT_SHADER
void main() { fragColor = texture(texture0, vTexpos.xy) * vColor; }
#endif
)";

// Only the vertex alpha counts: sample (0.6, alpha 0.8) with vertex alpha 0.5 gives (0.6, alpha
// 0.4), whatever the vertex rgb is.
constexpr std::string_view Base2Fragment = R"(
#ifdef FRAGMENT_SHADER
void main() {
  vec4 c0 = texture(texture0, vTexpos.xy);
  fragColor = vec4(c0.rgb, c0.a * vColor.a);
}
#endif
)";

// Stage 0 as it is: no vertex input besides the texture position, which
// software rasterizers run on their fast path for textured rectangles.
constexpr std::string_view BasePlainFragment = R"(
#ifdef FRAGMENT_SHADER
void main() { fragColor = texture(texture0, vTexpos.xy); }
#endif
)";

constexpr std::string_view Base4Fragment = R"(
#ifdef FRAGMENT_SHADER
void main() { fragColor = vColor; }
#endif
)";

// Premultiplied samples are unpremultiplied, combined, and premultiplied
// again (blended with bf_One).
constexpr std::string_view BasePrem1Fragment = R"(
#ifdef FRAGMENT_SHADER
void main() {
  vec4 c0 = texture(texture0, vTexpos.xy);
  c0.rgb = c0.rgb / c0.a;
  vec4 res = c0 * vColor;
  res.rgb = res.rgb * res.a;
  fragColor = res;
}
#endif
)";

// For example, a premultiplied 0.4 at alpha 0.8 becomes 0.5; vertex alpha 0.5 makes alpha 0.4, and
// 0.2 is written.
constexpr std::string_view BasePrem2Fragment = R"(
#ifdef FRAGMENT_SHADER
void main() {
  vec4 c0 = texture(texture0, vTexpos.xy);
  c0.rgb = c0.rgb / c0.a;
  vec4 res = vec4(c0.rgb, c0.a * vColor.a);
  res.rgb = res.rgb * res.a;
  fragColor = res;
}
#endif
)";

template <size_t N>
struct TJoined {
  // Zeroed because a constexpr object may not keep uninitialised bytes in its unused tail.
  char Data[N] = {};
  size_t Len = 0;
  // The view points into this object, so it must not outlive it; Len keeps the zero tail out.
  constexpr std::string_view View() const { return {Data, Len}; }
};

// N must hold both texts. In a constexpr initialiser, writing past Data is a compile error, not an
// overrun.
template <size_t N>
constexpr auto Join(std::string_view A, std::string_view B) {
  TJoined<N> J;
  for (char C : A) J.Data[J.Len++] = C;
  for (char C : B) J.Data[J.Len++] = C;
  return J;
}

// These need static storage, since the table below keeps views into them.
constexpr auto FlatColorJ = Join<2048>(FlatVertex, FlatColorFragment);
constexpr auto FlatTextureJ = Join<2048>(FlatVertex, FlatTextureFragment);
constexpr auto Base1J = Join<2048>(BaseVertex, Base1Fragment);
constexpr auto Base2J = Join<2048>(BaseVertex, Base2Fragment);
constexpr auto Base4J = Join<2048>(BaseVertex, Base4Fragment);
constexpr auto BasePlainJ = Join<2048>(BaseVertex, BasePlainFragment);
constexpr auto BasePrem1J = Join<2048>(BaseVertex, BasePrem1Fragment);
constexpr auto BasePrem2J = Join<2048>(BaseVertex, BasePrem2Fragment);

// BASE3 and BASEPREM3 reuse the texts of BASE1 and BASEPREM1.
const TGLProgramText BaseProgramTexts[] = {
    {"COLOR", ColorText, TGLOwnSampler::None},
    {"TEXTURE", TextureText, TGLOwnSampler::LinearMip},
    {"FLATCOLOR", FlatColorJ.View(), TGLOwnSampler::None},
    {"FLATTEXTURE", FlatTextureJ.View(), TGLOwnSampler::Linear},
    {"BASE1", Base1J.View(), TGLOwnSampler::None},
    {"BASE2", Base2J.View(), TGLOwnSampler::None},
    {"BASE3", Base1J.View(), TGLOwnSampler::None},
    {"BASE4", Base4J.View(), TGLOwnSampler::None},
    {"BASEPLAIN", BasePlainJ.View(), TGLOwnSampler::None},
    {"BASEPREM1", BasePrem1J.View(), TGLOwnSampler::None},
    {"BASEPREM2", BasePrem2J.View(), TGLOwnSampler::None},
    {"BASEPREM3", BasePrem1J.View(), TGLOwnSampler::None},
};

}  // namespace

// Exact, case-sensitive match; the first of equal names wins. The result points into Table's
// storage.
const TGLProgramText* FindProgramIn(std::span<const TGLProgramText> Table, std::string_view Name) {
  for (const TGLProgramText& P : Table)
    if (P.Name == Name) return &P;
  return nullptr;
}

const TGLProgramText* FindGLProgram(std::string_view Name) {
  // A base name hides an equal name in the later tables.
  if (const TGLProgramText* P = FindProgramIn(BaseProgramTexts, Name)) return P;
  if (const TGLProgramText* E = FindEffectProgram(Name)) return E;
  return FindOutputProgram(Name);
}

std::string BuildGLStageSource(std::string_view Text, bool Vertex, bool ClipControl) {
  // GLSL wants #version before everything but comments and white space, and the prelude tests both
  // defines, so this order must stay.
  std::string S = "#version 330 core\n";
  S += Vertex ? "#define VERTEX_SHADER 1\n" : "#define FRAGMENT_SHADER 1\n";
  S += ClipControl ? "#define VC_CLIP_FLIP 0\n" : "#define VC_CLIP_FLIP 1\n";
  S += Prelude;
  S += Text;
  return S;
}
