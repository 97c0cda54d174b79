#include "gpu/gl/OutputPrograms.h"

#include <array>
#include <string>

namespace {

constexpr const char* OutputHead = R"(
#ifdef VERTEX_SHADER
void main() {
  gl_Position = ClipPosition(modelViewProjectionMatrix * position);
  vTexpos = texpos;
  vColor = color;
}
#else
layout(std140) uniform FragmentBuffer0 { vec4 u0; };
layout(std140) uniform FragmentBuffer1 { vec4 u1; };
layout(std140) uniform FragmentBuffer2 { vec4 u2; };
layout(location = 0) out vec4 fragColor;
uniform sampler2D texture0;
uniform sampler2D texture1;
// BT.709 studio range: Y 16..235, chroma 16..240 around 128.
vec4 ToYUV(vec4 c) {
  float y = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
  float u = (c.b - y) * 0.5389;
  float v = (c.r - y) * 0.635;
  return vec4(y * 0.8588 + 0.0627, u * 0.8784 + 0.50196, v * 0.8784 + 0.50196, c.a);
}
vec4 Blurred(sampler2D t, vec2 p) { return (texture(t, p) + texture(t, vec2(p.x, p.y + u1.y))) * 0.5; }
// Texture 0 on the top row and every second row after it.
bool FirstField(vec2 p) {
  float n = floor(p.y * u0.y + 0.501);
  return fract(n / 2.0) >= 0.5;
}
)";

struct TOutputText {
  std::string_view Name;
  const char* Body;
};

constexpr std::array<TOutputText, 10> OutputTexts{{
    {"EMPTYSHADER", "void main() { fragColor = texture(texture0, vTexpos.xy); }\n"},
    {"RGB2YUV", "void main() { fragColor = ToYUV(texture(texture0, vTexpos.xy)); }\n"},
    {"CORRECTRGBNOYUV", "void main() { fragColor = texture(texture0, vTexpos.xy) * 0.8588 + 0.0625; }\n"},
    {"CORRECTRGB", "void main() { fragColor = vec4(ToYUV(texture(texture0, vTexpos.xy)).rgb, 1.0); }\n"},
    {"BLURNOYUV", "void main() { fragColor = Blurred(texture0, vTexpos.xy); }\n"},
    {"BLURSHADER", "void main() { fragColor = ToYUV(Blurred(texture0, vTexpos.xy)); }\n"},
    {"INTERLACENOYUV", R"(void main() {
  vec2 p = vTexpos.xy;
  fragColor = FirstField(p) ? texture(texture0, p) : texture(texture1, p);
}
)"},
    {"INTERLACESHADER", R"(void main() {
  vec2 p = vTexpos.xy;
  fragColor = ToYUV(FirstField(p) ? texture(texture0, p) : texture(texture1, p));
}
)"},
    {"INTERLACEBLURNOYUV", R"(void main() {
  vec2 p = vTexpos.xy;
  fragColor = FirstField(p) ? Blurred(texture0, p) : Blurred(texture1, p);
}
)"},
    {"INTERLACEBLURSHADER", R"(void main() {
  vec2 p = vTexpos.xy;
  fragColor = ToYUV(FirstField(p) ? Blurred(texture0, p) : Blurred(texture1, p));
}
)"},
}};

struct TOutputBuilt {
  std::array<std::string, OutputTexts.size()> Texts;
  std::array<TGLProgramText, OutputTexts.size()> Entries;
  TOutputBuilt() {
    for (size_t I = 0; I < OutputTexts.size(); ++I) {
      Texts[I] = std::string(OutputHead) + OutputTexts[I].Body + "#endif\n";
      Entries[I] = {OutputTexts[I].Name, Texts[I], TGLOwnSampler::Linear};
    }
  }
};

const TOutputBuilt& OutputBuilt() {
  static const TOutputBuilt B;
  return B;
}

}  // namespace

const TGLProgramText* FindOutputProgram(std::string_view Name) {
  return FindProgramIn(OutputBuilt().Entries, Name);
}

std::vector<std::string_view> OutputProgramNames() {
  std::vector<std::string_view> Names;
  for (const TOutputText& P : OutputTexts) Names.push_back(P.Name);
  return Names;
}
