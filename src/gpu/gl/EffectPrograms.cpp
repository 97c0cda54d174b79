#include "gpu/gl/EffectPrograms.h"

#include <array>
#include <string>
#include <vector>

// Every program is complete in itself: the shared vertex stage, then a
// fragment stage that starts with the common declarations below. Texture
// index n is the sampler uniform "Tn"; the fragment uniforms u0 to u3 are
// vec4s whatever part of them a program reads.
namespace {

// The vertex stage of the base programs, and the fragment stage's
// uniforms: fragment buffer N is the vec4 uN.
constexpr const char* Head = R"(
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
layout(std140) uniform FragmentBuffer3 { vec4 u3; };
layout(location = 0) out vec4 fragColor;
)";

// Cube lookup: the scale and offset, taken from the table's own edge E, map
// 0 and 1 to the end texel centres ((E - 1) / E and 0.5 / E), so an identity
// table gives back every colour at any edge; green and blue are mirrored
// because the tables are uploaded bottom-up.
constexpr const char* CubeLookup = R"(
vec3 CubeLookup(sampler3D A, sampler3D B, vec3 c, float m) {
  float e = float(textureSize(A, 0).x);
  c = c * ((e - 1.0) / e) + 0.5 / e;
  vec3 q = vec3(c.r, 1.0 - c.g, 1.0 - c.b);
  return mix(texture(A, q).rgb, texture(B, q).rgb, m);
}
)";

constexpr const char* FlatLookup = R"(
vec3 FlatLookup1(sampler2D T, vec3 c) {
  return vec3(texture(T, vec2(c.r, 0.0)).r, texture(T, vec2(c.g, 0.0)).g, texture(T, vec2(c.b, 0.0)).b);
}
vec3 FlatLookup(sampler2D A, sampler2D B, vec3 c, float m) {
  c = c * 0.99609375 + 0.001953125;
  return mix(FlatLookup1(A, c), FlatLookup1(B, c), m);
}
)";

// Straight colour of a premultiplied texel (black where nothing covers it).
constexpr const char* Unpremultiply = R"(
vec3 Straight(vec4 c) { return c.a > 0.0 ? c.rgb / c.a : vec3(0.0); }
)";

constexpr const char* MaskColor = R"(
vec4 MaskColor(vec3 s) {
  float gray = (1.0 - abs(s.r - s.g)) * (1.0 - abs(s.g - s.b)) * (1.0 - abs(s.b - s.r));
  return vec4(s + (1.0 - s) * gray, max(s.r, max(s.g, s.b)));
}
vec4 TintedContent(vec3 s, vec4 c1) {
  vec4 res = MaskColor(s) * c1;
  return vec4(c1.a > 0.0 ? res.rgb / c1.a : vec3(0.0), res.a * vColor.a);
}
)";

// 4:2:0 chroma sits beside the even luma column (left, as MPEG-2 and H.264
// place it) and halfway between the two rows of its block: each pixel takes
// the chroma filtered at its own place, a quarter of a chroma texel right of
// where the plain coordinate lands. The place is kept within the outer texel
// centres, so a plane sampled with wrapping never mixes in the far edge.
constexpr const char* ChromaSample = R"(
float ChromaAt(sampler2D t, vec2 p) {
  vec2 h = 0.5 / vec2(textureSize(t, 0));
  return texture(t, clamp(vec2(p.x + 0.5 * h.x, p.y), h, 1.0 - h)).r;
}
)";

// Interlaced 4:2:0 stores its chroma field by field: chroma rows of one
// parity belong to the field of that parity. The field drawn (u2: the luma
// plane's height, its inverse, the field's parity) takes its chroma from
// its own rows wherever the fields differ (a moving part): a 2 x 2 block on
// one of its own rows takes that row, a block on a row of the other field
// the field's two rows around it, interpolated along their best direction
// and corrected by the field's luma row of each block (FollowLuma). Where the other field's rows
// continue the picture (a still part), both fields' rows are read as one
// picture, each block its own row. The block's two luma rows show its
// chroma a quarter of a chroma row above and below its place, along the
// slope of the rows around it (limited, so that nothing overshoots a step),
// so that a ramp shows each pixel's own place while the mean of the two
// rows, which a 4:2:0 picture made from the drawn one keeps, is the
// block's chroma as it is; a filter at each luma row's place would mix a
// quarter of the rows around it into that mean. A part moves where the
// other field's luma row nearest the chroma row lies well outside the range
// of the rows around it (a comb: luma shows motion far more plainly than
// chroma, which a smooth moving colour never combs), where the chroma row
// itself combs hard, or where the colour (Cb and Cr together) of the other
// field's row combs against the field's rows beside it while it continues
// its own field's rows two away (the fields of a picture whose colour alone
// moves). The luma program takes its rows by the luma test alone.
// Across the row the chroma is sampled as ChromaAt samples it.
constexpr const char* FieldChromaSample = R"(
// The picture's luma rows (u1.y; the luma plane's allocation where it is
// not given): an allocation taller than the picture repeats its last row
// below it, which belongs to one field only.
float PictureRows() { return u1.y > 0.0 ? u1.y : u2.x; }
float PlaneRow(sampler2D t, float x, float r) { return texture(t, vec2(x, (r + 0.5) / float(textureSize(t, 0).y))).r; }
// How far row r of a plane of h rows lies outside the range of the rows
// above and below it at x (positive where it does: a comb); 1 at the edges,
// which have no row on one side.
float RowComb(sampler2D t, float x, float r, float h) {
  if (r < 1.0 || r > h - 2.0) return 1.0;
  float c = PlaneRow(t, x, r);
  return (c - PlaneRow(t, x, r - 1.0)) * (c - PlaneRow(t, x, r + 1.0));
}
// The row of the other parity nearest the place r in rows of a plane.
float OtherFieldRow(float r) {
  float o = floor(r + 0.5);
  if (abs(mod(o, 2.0) - u2.z) < 0.5) o = r >= o ? o + 1.0 : o - 1.0;
  return o;
}
// As RowComb, a row at an edge measured against the one row beside it
// twice (a comb there is a step to it), so that a still edge of the picture
// is read whole and a moving one by field.
float EdgeRowComb(sampler2D t, float x, float r, float h) {
  float c = PlaneRow(t, x, r);
  float a = PlaneRow(t, x, r < 1.0 ? min(r + 1.0, h - 1.0) : r - 1.0);
  float b = PlaneRow(t, x, r > h - 2.0 ? max(r - 1.0, 0.0) : r + 1.0);
  return (c - a) * (c - b);
}
// How far the colour of row r of the chroma planes t and u (of h rows)
// lies outside the range of rows r - s and r + s at x, as a product of the
// colour differences (positive where it does: a comb); at an edge against
// the row present twice.
float ColourRowComb(sampler2D t, sampler2D u, float x, float r, float s, float h) {
  float a = clamp(r < s ? r + s : r - s, 0.0, h - 1.0), b = clamp(r > h - 1.0 - s ? r - s : r + s, 0.0, h - 1.0);
  vec2 c = vec2(PlaneRow(t, x, r), PlaneRow(u, x, r));
  return dot(c - vec2(PlaneRow(t, x, a), PlaneRow(u, x, a)), c - vec2(PlaneRow(t, x, b), PlaneRow(u, x, b)));
}
float Median(vec3 v) { return max(min(v.x, v.y), min(max(v.x, v.y), v.z)); }
// Combs up to about 20 (luma) and 80 (chroma) levels either side are taken
// as the picture's own detail; a colour comb of the other field's rows
// alone up to about 16 levels.
const float LumaCombLimit = 0.006;
const float ChromaCombLimit = 0.1;
const float ColourCombLimit = 0.0041;
// The slope of a row between its differences a (from the row before) and b
// (to the row after), limited so that no pixel leaves their range: the
// smaller of their mean and twice either, none across a peak or a step.
float LimitedSlope(float a, float b) {
  if (a * b <= 0.0) return 0.0;
  return sign(a) * min(abs(a + b) * 0.5, 2.0 * min(abs(a), abs(b)));
}
// The luma of chroma row r's blocks on the field's own luma row at x (the
// mean of the block's two samples, which x falls between).
float FieldLumaRow(sampler2D l, float x, float r) { return PlaneRow(l, x, min(2.0 * r + u2.z, PictureRows() - 1.0)); }
// The field's luma row in each block places a moving edge between the
// field's chroma rows r0 and r1, which the chroma alone cannot: the chroma
// of the blocks around it (those rows, two texels either side) taken as a
// line of their luma (least squares) corrects c, interpolated along the
// direction d (texels), by as much as the luma of block row j differs from
// the luma interpolated along it, within the range of those chroma
// samples. Where the luma is flat or does not follow the colour the line
// is level and c stays as it is.
float FollowLuma(sampler2D t, sampler2D l, float x, float hx, float j, float r0, float r1, float d, float c) {
  float SL = 0.0, SC = 0.0, SLL = 0.0, SLC = 0.0, Lo = 1.0, Hi = 0.0;
  for (int i = 0; i < 10; ++i) {
    float r = i < 5 ? r0 : r1;
    float xi = clamp(x + float(i % 5 - 2) * 2.0 * hx, hx, 1.0 - hx);
    float L = FieldLumaRow(l, xi, r), C = PlaneRow(t, xi, r);
    SL += L;
    SC += C;
    SLL += L * L;
    SLC += L * C;
    Lo = min(Lo, C);
    Hi = max(Hi, C);
  }
  // A level squared of luma keeps the line level where the luma is flat.
  float Slope = (10.0 * SLC - SL * SC) / (10.0 * SLL - SL * SL + 100.0 / 65025.0);
  float Along = 0.5 * (FieldLumaRow(l, clamp(x + d * 2.0 * hx, hx, 1.0 - hx), r0) +
                       FieldLumaRow(l, clamp(x - d * 2.0 * hx, hx, 1.0 - hx), r1));
  return clamp(c + Slope * (FieldLumaRow(l, x, j) - Along), Lo, Hi);
}
float FieldChromaAt(sampler2D t, sampler2D u, sampler2D l, vec2 p) {
  vec2 n = vec2(textureSize(t, 0));
  float hx = 0.5 / n.x;
  // The picture's chroma rows.
  float h = u1.y > 0.0 ? ceil(u1.y * 0.5) : n.y;
  float x = clamp(p.x + 0.5 * hx, hx, 1.0 - hx);
  // The field's own chroma rows 2k + parity, k from 0 to Last.
  float Last = max(floor((h - 1.0 - u2.z) * 0.5), 0.0);
  // The frame's chroma row j of the pixel's 2 x 2 block, and the pixel's
  // place from the block's (its two rows a quarter of a chroma row above
  // and below it).
  float Ry = p.y * u2.x - 0.5;
  float j = clamp(floor((Ry + 0.5) * 0.5), 0.0, h - 1.0);
  float e = (Ry - 2.0 * j - 0.5) * 0.5;
  // The block's place in the field's chroma rows: on a row of the field's
  // parity that row itself, on a row of the other parity halfway between
  // the field's rows above and below it (the frame's chroma rows alternate
  // by field, each at its own place, one every two luma rows).
  float Place = (j - u2.z) * 0.5;
  float k = clamp(Place, 0.0, Last);
  float k0 = floor(k);
  float k1 = min(k0 + 1.0, Last);
  float r0 = 2.0 * k0 + u2.z, r1 = 2.0 * k1 + u2.z, f = k - k0;
  // Between the two rows along the direction in which they match best (up
  // to two texels aside each way, the straight one on a tie), so that a
  // slanted colour edge stays one edge.
  float Best = 0.0, d = 0.0;
  for (int i = 0; i < 5; ++i) {
    float D = float((i + 1) / 2) * (i % 2 == 1 ? 1.0 : -1.0);
    float Cost = 0.0;
    for (int j = -1; j <= 1; ++j)
      Cost += abs(PlaneRow(t, clamp(x + (float(j) + D) * 2.0 * hx, hx, 1.0 - hx), r0) -
                  PlaneRow(t, clamp(x + (float(j) - D) * 2.0 * hx, hx, 1.0 - hx), r1));
    if (i == 0 || Cost < Best - 0.001) {
      Best = Cost;
      d = D;
    }
  }
  float a0 = PlaneRow(t, clamp(x + d * f * 4.0 * hx, hx, 1.0 - hx), r0);
  float a1 = PlaneRow(t, clamp(x - d * (1.0 - f) * 4.0 * hx, hx, 1.0 - hx), r1);
  // The block's chroma and its slope across the block, in the field's rows
  // (a quarter chroma row of the frame is an eighth of the field's): along
  // the direction between two rows; on a row, limited by the rows around
  // it; none on a block beyond the field's first or last row.
  float Slope = a1 - a0;
  if (f == 0.0) {
    float Above = PlaneRow(t, x, max(r0 - 2.0, u2.z));
    float Below = PlaneRow(t, x, min(r0 + 2.0, 2.0 * Last + u2.z));
    Slope = LimitedSlope(a0 - Above, Below - a0);
  }
  float Centre = mix(a0, a1, f);
  if (Place != k) Slope = 0.0;
  else if (f > 0.0) Centre = FollowLuma(t, l, x, hx, j, r0, r1, d, Centre);
  float Own = Centre + 0.5 * e * Slope;
  // The other field's chroma row nearest the block, and the other field's
  // luma row among the two luma rows it covers.
  float o = OtherFieldRow(j);
  if (o < 0.0 || o > h - 1.0) return Own;
  if (EdgeRowComb(t, x, o, h) > ChromaCombLimit) return Own;
  if (EdgeRowComb(l, p.x, 2.0 * o + 1.0 - u2.z, PictureRows()) > LumaCombLimit) return Own;
  // The colour comb as the median of the block's and its neighbours' on the
  // row (not a speck of noise or the corner of an edge).
  vec3 Across, Along;
  for (int i = 0; i < 3; ++i) {
    float xi = clamp(x + float(i - 1) * 2.0 * hx, hx, 1.0 - hx);
    Across[i] = ColourRowComb(t, u, xi, o, 1.0, h);
    Along[i] = ColourRowComb(t, u, xi, o, 2.0, h);
  }
  if (Median(Across) > ColourCombLimit && Median(Along) <= ColourCombLimit) return Own;
  // Both fields' rows as one picture: the block's own row, sloped by the
  // rows around it.
  float c = PlaneRow(t, x, j);
  float Above = PlaneRow(t, x, max(j - 1.0, 0.0)), Below = PlaneRow(t, x, min(j + 1.0, h - 1.0));
  return c + e * LimitedSlope(c - Above, Below - c);
}
)";

constexpr const char* YUVDecode = R"(
float LumaOf(float Y) { return (Y - u3.y) * u3.x; }
vec3 YUVDecode(float Y, float U, float V) {
  float sy = LumaOf(Y);
  return vec3(sy + (V - 0.50196) * u0.x, sy - (V - 0.50196) * u0.y - (U - 0.50196) * u0.z,
              sy + (U - 0.50196) * u0.w);
}
)";

// The box sums: N samples Step apart from p (a fractional N adds the sample
// at (M - 1) steps with weight frac(N)), and the running maximum.
constexpr const char* BoxSums = R"(
const int MaxTaps = 256;
vec4 BoxAverage(sampler2D S, vec2 p, vec2 d, float N, float M) {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < MaxTaps && float(i) <= N - 1.0; ++i) sum += texture(S, p + float(i) * d);
  sum += texture(S, p + (M - 1.0) * d) * (N - trunc(N));
  return sum / N;
}
vec4 BoxMaximum(sampler2D S, vec2 p, vec2 d, float N) {
  vec4 mx = vec4(0.0);
  for (int i = 0; i < MaxTaps && float(i) <= N - 1.0; ++i) mx = max(mx, texture(S, p + float(i) * d));
  return max(mx, texture(S, p + (N - 1.0) * d));
}
)";

constexpr const char* Binomial5 = R"(
vec4 Binomial5(sampler2D S, vec2 p, vec2 a) {
  return (texture(S, p - 2.0 * a) + 4.0 * texture(S, p - a) + 6.0 * texture(S, p) + 4.0 * texture(S, p + a) +
          texture(S, p + 2.0 * a)) / 16.0;
}
)";

constexpr const char* Gauss7 = R"(
uniform sampler2D texture0;
vec4 Gauss7(vec2 d) {
  vec2 p = vTexpos.xy;
  return texture(texture0, p) * u0.w + (texture(texture0, p - d) + texture(texture0, p + d)) * u0.z +
         (texture(texture0, p - 2.0 * d) + texture(texture0, p + 2.0 * d)) * u0.y +
         (texture(texture0, p - 3.0 * d) + texture(texture0, p + 3.0 * d)) * u0.x;
}
)";

struct TProgramText {
  const char* Name;
  std::array<const char*, 5> Parts;  // nil after the last
};

// The fragment stages, each from the shared pieces it needs and its main.
const std::array<TProgramText, 32> Programs = {{
    {"UNSHARPSHADER", {R"(
uniform sampler2D texture0;
void main() {
  vec2 p = vTexpos.xy;
  float xl = max(p.x - u0.x, u1.x), xr = min(p.x + u0.x, u1.z);
  float yt = max(p.y - u0.y, u1.y), yb = min(p.y + u0.y, u1.w);
  vec4 c = texture(texture0, p);
  vec4 corners = texture(texture0, vec2(xl, yt)) + texture(texture0, vec2(xr, yt)) + texture(texture0, vec2(xl, yb)) +
                 texture(texture0, vec2(xr, yb));
  vec4 edges = texture(texture0, vec2(p.x, yt)) + texture(texture0, vec2(p.x, yb)) + texture(texture0, vec2(xl, p.y)) +
               texture(texture0, vec2(xr, p.y));
  vec4 blur = (corners + 2.0 * edges + 4.0 * c) / 16.0;
  vec3 diff = c.rgb - blur.rgb;
  fragColor = vec4(mix(c.rgb, c.rgb + diff * u0.w, step(vec3(u0.z), abs(diff))), c.a);
}
)"}},
    {"GAUSSBLURHOR7", {Gauss7, "void main() { fragColor = Gauss7(vec2(u1.x, 0.0)); }\n"}},
    {"GAUSSBLURVERT7", {Gauss7, "void main() { fragColor = Gauss7(vec2(0.0, u1.x)); }\n"}},
    {"GAUSSMIX", {R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
void main() { fragColor = mix(texture(texture0, vTexpos.xy), texture(texture1, vTexpos.zw), u0.x); }
)"}},
    {"PREMUL3", {MaskColor, R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
void main() { fragColor = TintedContent(texture(texture0, vTexpos.xy).rgb, texture(texture1, vTexpos.zw)); }
)"}},
    {"COLORGRADING", {CubeLookup, R"(
uniform sampler2D texture0;
uniform sampler3D texture1;
uniform sampler3D texture2;
void main() {
  vec4 c = texture(texture0, vTexpos.xy);
  fragColor = vec4(CubeLookup(texture1, texture2, c.rgb * vColor.rgb, u0.x), c.a * vColor.a);
}
)"}},
    {"COLORGRADELINEAR", {FlatLookup, R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform sampler2D texture2;
void main() {
  vec4 c = texture(texture0, vTexpos.xy);
  fragColor = vec4(FlatLookup(texture1, texture2, c.rgb * vColor.rgb, u0.x), c.a * vColor.a);
}
)"}},
    {"COLORGRADEPREM", {CubeLookup, Unpremultiply, R"(
uniform sampler2D texture0;
uniform sampler3D texture1;
uniform sampler3D texture2;
void main() {
  vec4 c = texture(texture0, vTexpos.xy);
  float a = c.a * vColor.a;
  fragColor = vec4(CubeLookup(texture1, texture2, Straight(c) * vColor.rgb, u0.x) * a, a);
}
)"}},
    {"COLORGRADELINEARPREM", {FlatLookup, Unpremultiply, R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform sampler2D texture2;
void main() {
  vec4 c = texture(texture0, vTexpos.xy);
  float a = c.a * vColor.a;
  fragColor = vec4(FlatLookup(texture1, texture2, Straight(c) * vColor.rgb, u0.x) * a, a);
}
)"}},
    {"PREMUL4", {Unpremultiply, R"(
uniform sampler2D texture0;
void main() {
  vec4 c = texture(texture0, vTexpos.xy);
  float a = c.a * vColor.a;
  fragColor = vec4(Straight(c) * vColor.rgb * a, a);
}
)"}},
    {"MOTIONBLUR", {R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
void main() { fragColor = (texture(texture0, vTexpos.xy) + texture(texture1, vTexpos.xy) * u0.x) * u0.y; }
)"}},
    {"PIXELIZE", {R"(
uniform sampler2D texture0;
// u0.xy: blocks across the allocated texture. Each pixel takes the texel at
// the top-left corner of its block.
void main() {
  vec2 corner = floor(vTexpos.xy * u0.xy) / u0.xy;
  fragColor = texture(texture0, corner + 0.5 / vec2(textureSize(texture0, 0)));
}
)"}},
    {"NOISE", {R"(
uniform sampler2D texture0;
// u0.x: 1 / grain size in pixels; u0.yzw: seeds. A grain of +-10% in
// steps of whole grains, the same offset on all three channels; alpha is
// kept and the colour stays premultiplied.
uint NoiseHash(uint x) {
  x ^= x >> 16; x *= 0x7feb352du; x ^= x >> 15; x *= 0x846ca68bu; x ^= x >> 16;
  return x;
}
void main() {
  vec4 c = texture(texture0, vTexpos.xy);
  uvec2 cell = uvec2(floor(vTexpos.xy * vec2(textureSize(texture0, 0)) * u0.x));
  uint h = NoiseHash(cell.x ^ NoiseHash(cell.y ^ NoiseHash(uint(u0.y) ^ NoiseHash(uint(u0.z) ^ NoiseHash(uint(u0.w))))));
  float n = (float(h & 0xFFFFu) / 65535.0 - 0.5) * 0.2;
  fragColor = vec4(clamp(c.rgb + n * c.a, 0.0, c.a), c.a);
}
)"}},
    {"BOXBLUR", {BoxSums, R"(
uniform sampler2D texture0;
void main() { fragColor = BoxAverage(texture0, vTexpos.xy, u0.xy, u1.x, u1.y); }
)"}},
    {"BOXBLURMAX", {R"(
uniform sampler2D texture0;
void main() {
  vec2 p = vTexpos.xy;
  vec4 mx = vec4(0.0);
  for (int i = 0; i < 256 && float(i) < u1.x - 1.0; ++i) mx = max(mx, texture(texture0, p + float(i) * u0.xy));
  fragColor = max(mx, texture(texture0, p + (u1.x - 1.0) * u0.xy));
}
)"}},
    {"SIMPLEBLURHOR", {Binomial5, R"(
uniform sampler2D texture0;
void main() { fragColor = Binomial5(texture0, vTexpos.xy, vec2(u0.x, 0.0)); }
)"}},
    {"SIMPLEBLURVERT", {Binomial5, R"(
uniform sampler2D texture0;
void main() { fragColor = Binomial5(texture0, vTexpos.xy, vec2(0.0, u0.y)); }
)"}},
    {"SIMPLEBLURMIX", {Binomial5, R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
void main() {
  vec4 c = texture(texture0, vTexpos.xy);
  fragColor = c + (Binomial5(texture1, vTexpos.zw, vec2(u0.x, 0.0)) - c) * u0.z;
}
)"}},
    {"BOXUNITED", {BoxSums, R"(
uniform sampler2D texture0;
void main() {
  vec2 p = vTexpos.xy;
  vec4 A = BoxAverage(texture0, p, u0.xy, u1.x, u1.x);
  vec4 X = BoxMaximum(texture0, p, u0.xy, u1.x);
  fragColor = A + u1.y * (X - A);
}
)"}},
    {"BOKEH2OUT", {BoxSums, R"(
uniform sampler2D texture0;
layout(location = 1) out vec4 maxim;
void main() {
  vec2 p = vTexpos.xy;
  fragColor = BoxAverage(texture0, p, u0.xy, u1.x, u1.y);
  maxim = BoxMaximum(texture0, p, u0.xy, u1.x);
}
)"}},
    {"BOKEH2IN2OUT", {BoxSums, R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
layout(location = 1) out vec4 maxim;
void main() {
  vec2 p = vTexpos.xy;
  fragColor = BoxAverage(texture0, p, u0.xy, u1.x, u1.y);
  maxim = BoxMaximum(texture1, p, u0.xy, u1.x);
}
)"}},
    {"NORMALMAP", {Unpremultiply, R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
void main() {
  vec2 s = texture(texture0, vTexpos.xy).rg;
  vec4 c = texture(texture1, vTexpos.zw + (s - 0.5) * u0.xy);
  fragColor = vec4(Straight(c), c.a * vColor.a);
}
)"}},
    {"CHROMAMAP", {R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
void main() {
  vec2 d = (texture(texture0, vTexpos.xy).rg - 0.5) * u0.xy;
  vec4 c1 = texture(texture1, vTexpos.zw + d * u1.r);
  vec4 c2 = texture(texture1, vTexpos.zw + d * u1.g);
  vec4 c3 = texture(texture1, vTexpos.zw + d * u1.b);
  float a1 = (c1.a + c2.a + c3.a) * 0.33333;
  fragColor = vec4(a1 > 0.0 ? vec3(c1.r, c2.g, c3.b) / a1 : vec3(0.0), a1 * vColor.a);
}
)"}},
    {"GRADMASK", {MaskColor, R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
void main() {
  vec3 s = texture(texture0, vTexpos.xy).rgb;
  vec3 g = (s - u0.x) * u0.z;
  g = mix(g, vec3(0.0), lessThan(s, vec3(u0.x)));
  g = mix(g, vec3(1.0), greaterThan(s, vec3(u0.y)));
  fragColor = TintedContent(g, texture(texture1, vTexpos.zw));
}
)"}},
    {"HEIGHTMAP", {R"(
uniform sampler2D texture0;
void main() {
  vec2 p = vTexpos.xy;
  float hl = texture(texture0, vec2(p.x - u0.x, p.y)).b, hr = texture(texture0, vec2(p.x + u0.x, p.y)).b;
  float ht = texture(texture0, vec2(p.x, p.y - u0.y)).b, hb = texture(texture0, vec2(p.x, p.y + u0.y)).b;
  vec3 N = normalize(vec3((hl - hr) * 0.5, (hb - ht) * 0.5, u0.y));
  fragColor = vec4(N * 0.5 + 0.5, texture(texture0, p).a);
}
)"}},
    {"SIXBLENDS", {R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
vec3 HardMix(vec3 a, vec3 b, bvec3 low) {
  return mix(1.0 - 2.0 * (1.0 - a) * (1.0 - b), 2.0 * a * b, vec3(low));
}
void main() {
  vec4 b = texture(texture1, vTexpos.xy);
  vec4 s = texture(texture0, vTexpos.xy);
  vec3 Cb = b.a > 1.0 / 255.0 ? b.rgb / b.a : vec3(0.0);
  vec3 Cs = s.a > 1.0 / 255.0 ? s.rgb / s.a : vec3(0.0);
  int kind = int(u0.x);
  vec3 B = Cb;
  if (kind == 0) B = Cb + Cs;
  else if (kind == 1) B = Cb - Cs;
  else if (kind == 2) B = Cb * Cs;
  else if (kind == 3) B = 1.0 - (1.0 - Cb) * (1.0 - Cs);
  else if (kind == 4) B = max(Cb, Cs);
  else if (kind == 5) B = min(Cb, Cs);
  else if (kind == 6) B = HardMix(Cb, Cs, lessThanEqual(Cb, vec3(0.5)));
  else if (kind == 7) B = HardMix(Cb, Cs, lessThanEqual(Cs, vec3(0.5)));
  else if (kind == 8) {
    vec3 D = mix(sqrt(Cb), ((16.0 * Cb - 12.0) * Cb + 4.0) * Cb, vec3(lessThanEqual(Cb, vec3(0.25))));
    B = mix(Cb + (2.0 * Cs - 1.0) * (D - Cb), Cb - (1.0 - 2.0 * Cs) * Cb * (1.0 - Cb),
            vec3(lessThanEqual(Cs, vec3(0.5))));
  }
  B = clamp(B, 0.0, 1.0);
  vec3 mixed = (1.0 - b.a) * Cs + b.a * B;
  vec3 co = s.a * mixed + b.a * (1.0 - s.a) * Cb;
  float ao = s.a + b.a * (1.0 - s.a);
  fragColor = vec4(co, ao * vColor.a);
}
)"}},
    {"VIDEOMASK", {R"(
uniform sampler2D texture0;
void main() {
  float yy = (texture(texture0, vTexpos.xy).r - 0.0625) * 1.164384;
  yy = u0.x + (1.0 - 2.0 * u0.x) * yy;
  fragColor = vec4(yy, yy, yy, vColor.a * yy);
}
)"}},
    {"COLORGRADEVIDEO", {CubeLookup, ChromaSample, YUVDecode, R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform sampler3D texture3;
uniform sampler3D texture4;
void main() {
  vec2 p = vTexpos.xy;
  vec3 c = YUVDecode(texture(texture0, p).r, ChromaAt(texture1, p), ChromaAt(texture2, p));
  fragColor = vec4(CubeLookup(texture3, texture4, c, u1.x), vColor.a);
}
)"}},
    // Without a grade: the colour as decoded, no lookups, and not clipped to
    // the RGB cube (a target of floats keeps it for the output program).
    {"YUVVIDEO", {ChromaSample, YUVDecode, R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform sampler2D texture2;
void main() {
  vec2 p = vTexpos.xy;
  vec3 c = YUVDecode(texture(texture0, p).r, ChromaAt(texture1, p), ChromaAt(texture2, p));
  fragColor = vec4(c, vColor.a);
}
)"}},
    {"COLORGRADEDEINTER", {CubeLookup, ChromaSample, FieldChromaSample, YUVDecode, R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform sampler3D texture3;
uniform sampler3D texture4;
void main() {
  vec2 p = vTexpos.xy;
  // Luma from the rows of one parity, between two rows two apart, where
  // the other field's row nearest the pixel combs (a moving part); the
  // frame as it is where that row continues the picture (a still part).
  float Rw = u2.x * p.y + u2.w;
  float Al = floor(Rw * 0.5) * 2.0 + 0.5;
  float y0 = texture(texture0, vec2(p.x, (Al + u2.z) * u2.y)).r;
  float y1 = texture(texture0, vec2(p.x, min(Al + u2.z + 2.0, PictureRows() - 0.5) * u2.y)).r;
  float Moving = RowComb(texture0, p.x, OtherFieldRow(u2.x * p.y - 0.5), PictureRows());
  float Y = Moving > LumaCombLimit ? mix(y0, y1, (Rw - Al) * 0.5) : texture(texture0, p).r;
  vec3 c = YUVDecode(Y, FieldChromaAt(texture1, texture2, texture0, p), FieldChromaAt(texture2, texture1, texture0, p));
  fragColor = vec4(CubeLookup(texture3, texture4, c, u1.x), vColor.a);
}
)"}},
    {"COLORGRADEVIDEO2", {CubeLookup, ChromaSample, YUVDecode, R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform sampler2D texture3;
uniform sampler2D texture4;
uniform sampler2D texture5;
uniform sampler3D texture6;
uniform sampler3D texture7;
void main() {
  vec2 p = vTexpos.xy;
  float f = u1.y;
  vec3 c = YUVDecode(mix(texture(texture0, p).r, texture(texture3, p).r, f), mix(ChromaAt(texture1, p), ChromaAt(texture4, p), f),
                     mix(ChromaAt(texture2, p), ChromaAt(texture5, p), f));
  fragColor = vec4(CubeLookup(texture6, texture7, c, u1.x), vColor.a);
}
)"}},
    {"CHROMAKEYV2", {CubeLookup, ChromaSample, YUVDecode, R"(
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform sampler3D texture3;
uniform sampler3D texture4;
float KeyCover(vec2 q, float t) {
  float d = length(vec2(texture(texture1, q).r, texture(texture2, q).r) - u2.yz);
  return smoothstep(t, t + 0.5 * t, d);
}
void main() {
  vec2 p = vTexpos.xy;
  // Limit the chroma along the key's direction to the perpendicular part.
  vec2 key = u2.yz - 0.50196;
  vec2 pix = vec2(ChromaAt(texture1, p), ChromaAt(texture2, p)) - 0.50196;
  vec2 dir = key / max(length(key), 0.0001);
  float par = dot(pix, dir);
  vec2 perp = pix - par * dir;
  par = min(par, length(perp));
  vec2 nw = par * dir + perp;
  float sy = LumaOf(texture(texture0, p).r);
  vec3 c = clamp(vec3(sy + nw.y * u0.x, sy - nw.y * u0.y - nw.x * u0.z, sy + nw.x * u0.w), 0.0, 1.0);
  vec2 hx = dFdx(p) * 0.5, hy = dFdy(p) * 0.5;
  float t = u1.z;
  float a = (KeyCover(p - hx - hy, t) + KeyCover(p + hx - hy, t) + KeyCover(p - hx + hy, t) +
             KeyCover(p + hx + hy, t)) * 0.25;
  fragColor = vec4(CubeLookup(texture3, texture4, c, u1.x), a * vColor.a);
}
)"}},
}};

// The whole texts, made once.
struct TBuilt {
  std::vector<std::string> Texts;
  std::vector<TGLProgramText> Entries;
  TBuilt() {
    Texts.reserve(Programs.size());
    for (const TProgramText& P : Programs) {
      std::string T = Head;
      for (const char* Part : P.Parts)
        if (Part) T += Part;
      T += "#endif\n";
      Texts.push_back(std::move(T));
    }
    for (size_t I = 0; I < Programs.size(); ++I) Entries.push_back({Programs[I].Name, Texts[I]});
  }
};

const TBuilt& Built() {
  static const TBuilt B;
  return B;
}

}  // namespace

const TGLProgramText* FindEffectProgram(std::string_view Name) {
  return FindProgramIn(Built().Entries, Name);
}

std::vector<std::string_view> EffectProgramNames() {
  std::vector<std::string_view> Names;
  for (const TProgramText& P : Programs) Names.push_back(P.Name);
  return Names;
}

const char* const VideoChromaSample = ChromaSample;
