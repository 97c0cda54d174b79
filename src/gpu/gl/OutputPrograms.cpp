#include "gpu/gl/OutputPrograms.h"

#include <array>
#include <string>

#include "gpu/gl/EffectPrograms.h"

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
// Column and row of byte m of a plane pw bytes wide (see PLANAR420).
ivec2 ColumnRow(int m, int pw) {
  int r = int(float(m) / float(pw));
  int c = m - r * pw;
  for (int i = 0; i < 2; ++i) {
    r += c < 0 ? -1 : c >= pw ? 1 : 0;
    c = m - r * pw;
  }
  return ivec2(c, r);
}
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

// The frame's Y'CbCr 4:2:0 planes packed into a four-byte target: byte n of
// the target (row by row, each texel's bytes in memory order) is byte n of
// the Y plane, then of the Cb plane, then of the Cr plane, each tightly
// packed, so the target's first W x H x 1.5 bytes read back as one planar
// picture. A fragment makes four bytes. u0: the picture's width and height,
// the chroma planes' width and height; u1: Kr and Kb of the matrix, the luma
// scale and offset of the range; u2: the chroma scale and offset, the
// target's width in texels. A chroma sample is made from its 2 x 2 block's
// left column, the rounded average of its two rows' bytes (the encoder's rule
// for packed pictures): chroma drawn at its left siting keeps the source's
// sample there. Positions come from a float quotient corrected by whole steps: integer
// division has no vector instruction, and a software device divides lane by
// lane. Both planes' paths are computed and one is chosen, as a device that
// runs both sides of a branch would anyway.
constexpr const char* Planar420 = R"(float PlanarByte(int n) {
  int w = int(u0.x), h = int(u0.y), cw = int(u0.z), ch = int(u0.w);
  vec3 k = vec3(u1.x, 1.0 - u1.x - u1.y, u1.y);
  bool luma = n < w * h;
  int m = luma ? n : n - w * h;
  bool red = !luma && m >= cw * ch;
  m = red ? m - cw * ch : m;
  bool past = !luma && m >= cw * ch;
  ivec2 q = ColumnRow(m, luma ? w : cw);
  // Bytes past the planes read a texel inside the frame and give 0.
  ivec2 p = min(luma ? q : 2 * q, ivec2(w - 1, h - 1));
  vec3 a = texelFetch(texture0, p, 0).rgb;
  if (luma) return dot(a, k) * u1.z + u1.w;
  vec3 b = texelFetch(texture0, ivec2(p.x, min(p.y + 1, h - 1)), 0).rgb;
  float s = 1.0 / (2.0 - 2.0 * (red ? u1.x : u1.y));
  float ca = ((red ? a.r : a.b) - dot(a, k)) * s, cb = ((red ? b.r : b.b) - dot(b, k)) * s;
  float qa = floor(clamp(ca * u2.x + u2.y, 0.0, 1.0) * 255.0 + 0.5);
  float qb = floor(clamp(cb * u2.x + u2.y, 0.0, 1.0) * 255.0 + 0.5);
  return past ? 0.0 : floor((qa + qb + 1.0) * 0.5) / 255.0;
}
void main() {
  ivec2 f = ivec2(gl_FragCoord.xy);
  int n = 4 * (f.y * int(u2.z) + f.x);
  // Read back as B, G, R, A.
  fragColor = vec4(PlanarByte(n + 2), PlanarByte(n + 1), PlanarByte(n), PlanarByte(n + 3));
}
)";

// The same bytes for pictures whose width is a multiple of eight, in two
// draws: the target's rows are then the Y plane's rows one for one, and a
// texel's four bytes are four neighbours in one row of one plane, so a
// fragment finds its place once and fetches only what its plane needs.
// "PLANAR420Y" covers the first H rows of the target, "PLANAR420C" the rows
// after them (both chroma planes, no byte past them); the constants are
// PLANAR420's.
constexpr const char* Planar420Luma = R"(void main() {
  ivec2 f = ivec2(gl_FragCoord.xy);
  vec3 k = vec3(u1.x, 1.0 - u1.x - u1.y, u1.y);
  vec4 b;
  for (int i = 0; i < 4; ++i) b[i] = dot(texelFetch(texture0, ivec2(4 * f.x + i, f.y), 0).rgb, k) * u1.z + u1.w;
  // Read back as B, G, R, A.
  fragColor = vec4(b.z, b.y, b.x, b.w);
}
)";

constexpr const char* Planar420Chroma = R"(void main() {
  ivec2 f = ivec2(gl_FragCoord.xy);
  int h = int(u0.y), cw = int(u0.z), ch = int(u0.w);
  vec3 k = vec3(u1.x, 1.0 - u1.x - u1.y, u1.y);
  int m = 4 * ((f.y - h) * int(u2.z) + f.x);
  bool red = m >= cw * ch;
  m = red ? m - cw * ch : m;
  ivec2 q = ColumnRow(m, cw);
  float s = 1.0 / (2.0 - 2.0 * (red ? u1.x : u1.y));
  int y0 = 2 * q.y, y1 = min(2 * q.y + 1, h - 1);
  vec4 b;
  for (int i = 0; i < 4; ++i) {
    vec3 a = texelFetch(texture0, ivec2(2 * (q.x + i), y0), 0).rgb;
    vec3 c = texelFetch(texture0, ivec2(2 * (q.x + i), y1), 0).rgb;
    float ca = ((red ? a.r : a.b) - dot(a, k)) * s, cb = ((red ? c.r : c.b) - dot(c, k)) * s;
    float qa = floor(clamp(ca * u2.x + u2.y, 0.0, 1.0) * 255.0 + 0.5);
    float qb = floor(clamp(cb * u2.x + u2.y, 0.0, 1.0) * 255.0 + 0.5);
    b[i] = floor((qa + qb + 1.0) * 0.5) / 255.0;
  }
  fragColor = vec4(b.z, b.y, b.x, b.w);
}
)";

// The fused planar pass of a frame whose covering video was not drawn: each
// output byte is made from the video's planes and the transparent target of
// what lies above the clip (texture 0, premultiplied), for pictures whose
// width is a multiple of eight, so that a texel's four bytes are four
// neighbours in one row of one plane. The video is coded with the output's
// matrix: each output plane follows from its own source plane alone, and the
// blend over it is linear, so no colour is made in between. u0: the picture's
// and the chroma planes' sizes; u1: the map of the planes' coordinates at a
// target point (x row) and the planar target's width in texels; u2: its y
// row and the first byte of the plane drawn; u3: the plane's weights of the
// overlay's premultiplied colour and its offset; u4: the scale and offset of
// a source sample, times the overlay's uncovered part. Texture 1 is the
// source plane of the output plane drawn. The programs without overlay
// ("...0") serve the rows where the overlay target is transparent.
constexpr const char* PlanarVideoHead = R"(layout(std140) uniform FragmentBuffer3 { vec4 u3; };
layout(std140) uniform FragmentBuffer4 { vec4 u4; };
vec2 SourceAt(ivec2 px) {
  vec3 q = vec3(vec2(px) + 0.5, 1.0);
  return vec2(dot(u1.xyz, q), dot(u2.xyz, q));
}
float Coded(float s, ivec2 px) {
#if VC_OVERLAY
  vec4 o = texelFetch(texture0, px, 0);
  return dot(u3.rgb, o.rgb) + (1.0 - o.a) * (s * u4.x + u4.y) + u3.w;
#else
  return s * u4.x + u4.y + u3.w;
#endif
}
)";

constexpr const char* PlanarVideoLuma = R"(void main() {
  ivec2 f = ivec2(gl_FragCoord.xy);
  ivec2 px = ivec2(4 * f.x, f.y);
  vec4 b;
  for (int i = 0; i < 4; ++i) {
    ivec2 p = px + ivec2(i, 0);
    b[i] = Coded(texture(texture1, SourceAt(p)).r, p);
  }
  // Read back as B, G, R, A.
  fragColor = vec4(b.z, b.y, b.x, b.w);
}
)";

// A chroma byte: its 2 x 2 block's left column, each row coded and rounded
// to a byte, the rounded average of the two (the bottom row repeated past
// an odd height), as the planar read of a composed frame makes it.
constexpr const char* PlanarVideoChroma = R"(void main() {
  ivec2 f = ivec2(gl_FragCoord.xy);
  int h = int(u0.y), cw = int(u0.z), ch = int(u0.w);
  int n = 4 * (f.y * int(u1.w) + f.x) - int(u2.w);
  if (n < 0 || n >= cw * ch) discard;
  // The row by a float quotient and one whole step of correction (see
  // PLANAR420).
  int r = int(float(n) / float(cw));
  r += n - r * cw < 0 ? -1 : n - r * cw >= cw ? 1 : 0;
  int c = n - r * cw;
  vec4 b;
  for (int i = 0; i < 4; ++i) {
    ivec2 pa = ivec2(2 * (c + i), 2 * r), pb = ivec2(pa.x, min(pa.y + 1, h - 1));
    float qa = floor(clamp(Coded(ChromaAt(texture1, SourceAt(pa)), pa), 0.0, 1.0) * 255.0 + 0.5);
    float qb = floor(clamp(Coded(ChromaAt(texture1, SourceAt(pb)), pb), 0.0, 1.0) * 255.0 + 0.5);
    b[i] = floor((qa + qb + 1.0) * 0.5) / 255.0;
  }
  fragColor = vec4(b.z, b.y, b.x, b.w);
}
)";

// Chroma programs sample the planes as the video programs do.
struct TPlanarVideoText {
  std::string_view Name;
  const char* Body;
  bool Chroma;
};

constexpr std::array<TPlanarVideoText, 4> PlanarVideoTexts{{
    {"PLANARVIDEOY", PlanarVideoLuma, false},
    {"PLANARVIDEOC", PlanarVideoChroma, true},
    {"PLANARVIDEOY0", PlanarVideoLuma, false},
    {"PLANARVIDEOC0", PlanarVideoChroma, true},
}};

constexpr std::array<TOutputText, 13> OutputTexts{{
    {"PLANAR420", Planar420},
    {"PLANAR420Y", Planar420Luma},
    {"PLANAR420C", Planar420Chroma},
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

constexpr size_t OutputCount = OutputTexts.size() + PlanarVideoTexts.size();

struct TOutputBuilt {
  std::array<std::string, OutputCount> Texts;
  std::array<TGLProgramText, OutputCount> Entries;
  TOutputBuilt() {
    for (size_t I = 0; I < OutputTexts.size(); ++I) {
      Texts[I] = std::string(OutputHead) + OutputTexts[I].Body + "#endif\n";
      Entries[I] = {OutputTexts[I].Name, Texts[I], TGLOwnSampler::Linear};
    }
    for (size_t I = 0; I < PlanarVideoTexts.size(); ++I) {
      const TPlanarVideoText& E = PlanarVideoTexts[I];
      const size_t K = OutputTexts.size() + I;
      const char* Overlay = E.Name.back() == '0' ? "#define VC_OVERLAY 0\n" : "#define VC_OVERLAY 1\n";
      Texts[K] = std::string(OutputHead) + Overlay + PlanarVideoHead + (E.Chroma ? VideoChromaSample : "") + E.Body +
                 "#endif\n";
      Entries[K] = {E.Name, Texts[K], TGLOwnSampler::Linear};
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
  for (const TPlanarVideoText& P : PlanarVideoTexts) Names.push_back(P.Name);
  return Names;
}
