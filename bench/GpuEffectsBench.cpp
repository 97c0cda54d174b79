// The video and tile paths of the GPU textures beside raw GL in this binary,
// on the same driver (Mesa llvmpipe headless); process CPU time per frame,
// median of 5 repetitions; the label notes LP_NUM_THREADS.
//
// Video: the three planes of a 1080p yuv420p frame (ffmpeg's testsrc2,
// BT.709 limited range) uploaded to one-channel textures, drawn by
// COLORGRADEVIDEO through identity tables (edge 64) into a 720p target and
// read back; beside it the same work in raw GL, and swscale's conversion of
// the same frame to 720p BGRA (what ffmpeg's scale=1280:720,format=bgra does)
// when libswscale is there.
//
// Tiles: a 4000 x 3000 picture uploaded as tiles and drawn into a 640 x 480
// target (read back to finish the frame), beside one raw texture upload and
// draw of the same picture.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GLBenchTools.h"
#include "gpu/DevShader.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Texture3D.h"
#include "gpu/gl/GLContext.h"
#include "gpu/textures/ColorGradeTables.h"
#include "gpu/textures/MultiTexture.h"
#include "gpu/textures/TextureManager.h"
#include "gpu/textures/TileLayout.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

#ifdef VC_HAVE_SWSCALE
extern "C" {
#include <libswscale/swscale.h>
}
#endif

namespace {

// Each benchmark prepares its objects, then repeats a whole frame of upload or conversion, drawing
// and read-back. The video versions share Frame(), split by PlaneData(), and are skipped when
// ffmpeg yields nothing; the two GPU ones also share IdentityTable() and the BT709 factors. The
// big-picture pair shares BigPicture(). The raw GL versions build on Program(), Texture2D(), RawVS
// and TRawTarget, which leave GL state bound for the frames that follow. In the GPU versions a
// local Frame1 does one frame and runs once untimed before the loop.
constexpr int32_t VW = 1920, VH = 1080, OW = 1280, OH = 720;

// One 1080p frame of the test source as yuv420p, made once by ffmpeg.
const std::vector<uint8_t>& Frame() {
  // The result is kept even when it is empty, so a failed ffmpeg run is not tried again and each
  // video benchmark skips itself.
  static std::vector<uint8_t> F = [] {
    const std::string Path = (std::filesystem::temp_directory_path() / "vc_bench_testsrc2_1080p.yuv").string();
    const std::string Cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=1 -frames:v 1 "
                            "-pix_fmt yuv420p -colorspace bt709 -f rawvideo '" + Path + "'";
    std::vector<uint8_t> R;
    // A full frame is 1920 x 1080 x 3 / 2 = 3,110,400 bytes, the size PlaneData counts on.
    if (std::system(Cmd.c_str()) == 0) {
      std::ifstream In(Path, std::ios::binary);
      R.assign(std::istreambuf_iterator<char>(In), {});
    }
    // Removing a file that does not exist is no error, so this also suits a failed command.
    std::filesystem::remove(Path);
    return R;
  }();
  return F;
}
// Planes lie one behind the other: Y at 0, U at 2,073,600 and V a quarter plane later, at
// 2,592,000. Frame() must not be empty.
const uint8_t* PlaneData(int I) {
  const size_t Y = size_t(VW) * VH;
  return Frame().data() + (I == 0 ? 0 : I == 1 ? Y : Y + Y / 4);
}

// The identity table of edge 64 as the volume texture wants it (bottom-up).
std::vector<uint8_t> IdentityTable() {
  // EDGE is a global, and GetIdentityVol32 is given no size of its own. It is set to 64 for this
  // call and put back before returning, so other users keep their value.
  const int32_t Saved = EDGE;
  EDGE = 64;
  TSysBitmap* B = AllocDirectSysBitmap(64, 64 * 64, PF_BGRA8);
  // Filling goes through the view, reading goes through B, so the 4096 rows come out reversed.
  // That flips the rows within each 64 x 64 slice and also the order of the slices.
  TSysBitmap* V = BottomUpView(B);
  GetIdentityVol32(V);
  std::vector<uint8_t> R(size_t(64) * 64 * 64 * 4);
  // Copying 64 x 4 = 256 bytes per row leaves R without padding, whatever the stride of B.
  for (int32_t Y = 0; Y < 64 * 64; ++Y) std::memcpy(&R[size_t(Y) * 256], B->Pixels8(Y), 256);
  V->Free();
  B->Free();
  EDGE = Saved;
  return R;
}

// In the raw shader's order: V into red, V out of green, U out of green, U into blue. Both GPU
// versions get the same four values.
constexpr float BT709[4] = {1.79274f, 0.53291f, 0.21325f, 2.11240f};

TVertexParams Vx(float X, float Y, float U, float V) {
  TVertexParams P;
  P.Pos = {X, Y, 0};
  P.Tex[0] = {U, V};
  P.Color = {255, 255, 255, 255};
  return P;
}

void BM_VideoFrame_DeviceLayer(benchmark::State& State) {
  if (Frame().empty()) return State.SkipWithError("ffmpeg could not make the test frame");
  T3DEngine* E = _3DEngine();
  TRendererDevice* Dev = E->AllocOffscreenDevice(OW, OH);
  T3DRenderer* R = E->CreateRenderer(Dev, {});
  T3DTexture* Planes[3];
  for (int I = 0; I < 3; ++I) {
    // Chroma planes have half the width and height of luma: 960 x 540 beside 1920 x 1080.
    const int32_t W = I ? VW / 2 : VW, H = I ? VH / 2 : VH;
    Planes[I] = R->CreateTexture(tt_8bit, {W, H}, {W, H}, false);
    // Luma shrinks by 1.5 and chroma grows from 960 to 1280, so samples fall between texels and
    // need blending, as GL_LINEAR gives the raw version.
    Planes[I]->SetFiltering(tf_Bilinear);
  }
  T3DTexture* Cube = R->CreateVolumeTexture(64, 64, 64);
  {
    auto* VS = dynamic_cast<TVolumeSurface*>(Cube->GetSurface(0));
    TSysBitmap* B = VS->LockBox(0, 0, 0, 0, 64, 64, 64);
    const auto T = IdentityTable();
    // The table is tight, while the locked box may have its own stride, hence row by row.
    for (int32_t Y = 0; Y < 64 * 64; ++Y) std::memcpy(B->Pixels8(Y), &T[size_t(Y) * 256], 256);
    VS->UnlockBox(0, B);
  }
  T3DTexture* Target = R->CreateTexture(tt_AlphaRenderTargetTransparent, {OW, OH}, {OW, OH}, false);
  TDrawOperator* Op = T3DRenderer::CreateDrawOperator(R, Data2ByteString("COLORGRADEVIDEO"), bf_Bokeh, 1);
  T3DVertexList* L = R->CreateVertexList(6, vf_Color, 1);
  const TVertexParams Q[6] = {Vx(-1, 1, 0, 0), Vx(1, 1, 1, 0), Vx(-1, -1, 0, 1),
                              Vx(1, 1, 1, 0),  Vx(1, -1, 1, 1), Vx(-1, -1, 0, 1)};
  L->SetItems(0, Q, 0, 6);
  L->SetRenderUsage(0, 2, pt_TriangleList);
  TSysBitmap* Out = AllocDirectSysBitmap(OW, OH, PF_PREMULBGRA8);
  const TTransformMatrix Identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  const float U1[4] = {0, 0, 0, 0};
  auto Frame1 = [&] {
    for (int I = 0; I < 3; ++I) {
      const int32_t W = I ? VW / 2 : VW, H = I ? VH / 2 : VH;
      TSysBitmap* Lock = Planes[I]->GetSurface(0)->Lock(Rect(0, 0, W, H), false);
      // Source rows are exactly W bytes apart; the destination address is asked for per row, so
      // padding in the locked bitmap does no harm.
      for (int32_t Y = 0; Y < H; ++Y) std::memcpy(Lock->Pixels8(Y), PlaneData(I) + size_t(Y) * size_t(W), size_t(W));
      Planes[I]->GetSurface(0)->Unlock(Lock);
    }
    R->BeginScene();
    R->SetRenderTarget(Target->GetSurface(0), false);
    R->SetClipCube(Rect(0, 0, OW, OH), 0, 1);
    R->SetMatrix(mt_World, Identity);
    R->SetMatrix(mt_Projection, Identity);
    R->SetShaderConstantF(0, BT709, 4, false);
    R->SetShaderConstantF(1, U1, 4, false);
    // The one cube fills both table stages, just as the raw version binds Lut to units 3 and 4.
    T3DTexture* Stages[] = {Planes[0], Planes[1], Planes[2], Cube, Cube};
    R->DrawPrimitive(Stages, 5, L, Op);
    R->SetRenderTarget(nullptr, true);
    R->EndScene();
    // The target is released and the scene ended before its pixels are fetched; the fetch makes
    // the frame's rendering part of the measured time.
    Target->GetSurface(0)->GetData(Out);
    benchmark::DoNotOptimize(Out->Pixels8(0)[0]);
  };
  Frame1();  // first use builds the program and touches every buffer
  for (auto _ : State) Frame1();
  State.SetLabel(LpThreadsLabel());
  for (TRefObject* O : std::initializer_list<TRefObject*>{Out, L, Op, Target, Cube, Planes[0], Planes[1], Planes[2],
                                                           R, Dev})
    TRefObject::Free(O);
}

// Links the two shaders without making the program current; the caller calls glUseProgram and
// later deletes it.
GLuint Program(const char* VS, const char* FS) {
  GLuint P = glCreateProgram();
  glAttachShader(P, CompileGLShader(GL_VERTEX_SHADER, VS));
  glAttachShader(P, CompileGLShader(GL_FRAGMENT_SHADER, FS));
  glLinkProgram(P);
  return P;
}

// Passes positions through unchanged. Locations 0 and 1 must stay in step with the attributes
// TRawTarget sets up.
const char* RawVS =
    "#version 330 core\nlayout(location=0) in vec2 p; layout(location=1) in vec2 t; out vec2 vt;"
    "void main(){ gl_Position=vec4(p,0,1); vt=t; }";

// Allocates level 0 only, so the filter must not ask for mip levels. Clamping keeps edge samples
// from blending with the opposite side. The new texture stays bound to the active unit, and the
// caller owns it.
GLuint Texture2D(GLint Internal, GLenum Format, int32_t W, int32_t H) {
  GLuint T;
  glGenTextures(1, &T);
  glBindTexture(GL_TEXTURE_2D, T);
  glTexImage2D(GL_TEXTURE_2D, 0, Internal, W, H, 0, Format, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return T;
}

// A target texture bound to a new framebuffer, and a full-target quad.
struct TRawTarget {
  GLuint Tex = 0, FBO = 0, VAO = 0, VBO = 0;
  // Needs a current context, and leaves the framebuffer, vertex array, viewport and pixel
  // alignment set, so frames can draw and read without binding them again. Create it after the
  // context, so that its destructor runs while the context still exists.
  TRawTarget(int32_t W, int32_t H) {
    Tex = Texture2D(GL_RGBA8, GL_BGRA, W, H);
    glGenFramebuffers(1, &FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Tex, 0);
    glGenVertexArrays(1, &VAO);
    glBindVertexArray(VAO);
    glGenBuffers(1, &VBO);
    glBindBuffer(GL_ARRAY_BUFFER, VBO);
    // Each vertex is x, y, u, v: 16 bytes, with the texture coordinates at offset 8.
    const float Q[6][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
    glBufferData(GL_ARRAY_BUFFER, sizeof Q, Q, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    glViewport(0, 0, W, H);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  ~TRawTarget() {
    glDeleteBuffers(1, &VBO);
    glDeleteVertexArrays(1, &VAO);
    glDeleteFramebuffers(1, &FBO);
    glDeleteTextures(1, &Tex);
  }
};

void BM_VideoFrame_RawGL(benchmark::State& State) {
  if (Frame().empty()) return State.SkipWithError("ffmpeg could not make the test frame");
  TGLContext Ctx(nullptr);
  Ctx.MakeCurrent();
  // Limited-range luma is stretched first: 16/255 comes out near 0 and 235/255 near 1. After the
  // matrix, 0..1 is squeezed to 0.015625..0.984375 for the table lookup. Green and blue are turned
  // round because IdentityTable's rows are bottom-up.
  const char* FS =
      "#version 330 core\nin vec2 vt; uniform sampler2D y, u, v; uniform sampler3D lut, lut2; uniform vec4 m;"
      "uniform float m2;"
      "out vec4 o; void main(){ float sy=(texture(y,vt).r-0.0625)*1.16438; float U=texture(u,vt).r-0.50196;"
      "float V=texture(v,vt).r-0.50196; vec3 c=vec3(sy+V*m.x, sy-V*m.y-U*m.z, sy+U*m.w)*0.96875+0.015625;"
      "vec3 q=vec3(c.r,1.0-c.g,1.0-c.b); o=vec4(mix(texture(lut,q).rgb, texture(lut2,q).rgb, m2), 1.0); }";
  const GLuint Prog = Program(RawVS, FS);
  // glUniform calls set values in the program in use, so this has to come before them.
  glUseProgram(Prog);
  GLuint Planes[3];
  for (int I = 0; I < 3; ++I) Planes[I] = Texture2D(GL_R8, GL_RED, I ? VW / 2 : VW, I ? VH / 2 : VH);
  GLuint Lut;
  glGenTextures(1, &Lut);
  glBindTexture(GL_TEXTURE_3D, Lut);
  const auto T = IdentityTable();
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 64, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, T.data());
  for (GLenum P : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
    glTexParameteri(GL_TEXTURE_3D, P, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The same two-table lookup as the program (both tables the identity).
  const char* Names[5] = {"y", "u", "v", "lut", "lut2"};
  for (int I = 0; I < 5; ++I) glUniform1i(glGetUniformLocation(Prog, Names[I]), I);
  // Weight 0 keeps only the first table's result, but the shader text still contains both lookups.
  glUniform1f(glGetUniformLocation(Prog, "m2"), 0);
  glUniform4fv(glGetUniformLocation(Prog, "m"), 1, BT709);
  TRawTarget Tg(OW, OH);
  std::vector<uint8_t> Out(size_t(OW) * OH * 4);
  auto Frame1 = [&] {
    for (int I = 0; I < 3; ++I) {
      // Bind and upload act on the active unit. Planes[0] must be bound again anyway, since
      // creating Tg left its own texture on unit 0.
      glActiveTexture(GLenum(GL_TEXTURE0 + I));
      glBindTexture(GL_TEXTURE_2D, Planes[I]);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, I ? VW / 2 : VW, I ? VH / 2 : VH, GL_RED, GL_UNSIGNED_BYTE,
                      PlaneData(I));
    }
    for (GLenum Unit : {GL_TEXTURE3, GL_TEXTURE4}) {
      glActiveTexture(Unit);
      glBindTexture(GL_TEXTURE_3D, Lut);
    }
    // No clear is needed: blending is off and the quad covers every pixel of the target.
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glReadPixels(0, 0, OW, OH, GL_BGRA, GL_UNSIGNED_BYTE, Out.data());
    benchmark::DoNotOptimize(Out[0]);
  };
  Frame1();
  for (auto _ : State) Frame1();
  State.SetLabel(LpThreadsLabel());
  glDeleteTextures(3, Planes);
  glDeleteTextures(1, &Lut);
  glDeleteProgram(Prog);
}

#ifdef VC_HAVE_SWSCALE
// ffmpeg's scale=1280:720,format=bgra: swscale's default bicubic scaler.
void BM_VideoFrame_Swscale(benchmark::State& State) {
  if (Frame().empty()) return State.SkipWithError("ffmpeg could not make the test frame");
  SwsContext* C = sws_getContext(VW, VH, AV_PIX_FMT_YUV420P, OW, OH, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr,
                                 nullptr);
  const int* Coefs = sws_getCoefficients(SWS_CS_ITU709);
  // Sets BT.709 for source and output, limited range in (0) and full range out (1), with neutral
  // brightness, contrast and saturation (1 << 16 is 1.0 in fixed point). Without it swscale would
  // fall back to its default matrix, not the one the GPU versions use.
  sws_setColorspaceDetails(C, Coefs, 0, Coefs, 1, 0, 1 << 16, 1 << 16);
  std::vector<uint8_t> Out(size_t(OW) * OH * 4);
  const uint8_t* Src[3] = {PlaneData(0), PlaneData(1), PlaneData(2)};
  // Strides are bytes per row: one byte per sample, so 1920 for luma and 960 for each chroma
  // plane.
  const int SrcStride[3] = {VW, VW / 2, VW / 2};
  uint8_t* Dst[1] = {Out.data()};
  const int DstStride[1] = {OW * 4};
  for (auto _ : State) {
    sws_scale(C, Src, SrcStride, 0, VH, Dst, DstStride);
    benchmark::DoNotOptimize(Out[0]);
  }
  sws_freeContext(C);
}
BENCHMARK(BM_VideoFrame_Swscale)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
#endif

// Both sides shrink by the same 6.25 (4000 / 640 and 3000 / 480), so the picture fills the target
// without distortion.
constexpr int32_t PW = 4000, PH = 3000, TW = 640, TH = 480;

// One bitmap shared by both big-picture benchmarks for the life of the process; callers must not
// free it.
TSysBitmap* BigPicture() {
  static TSysBitmap* B = [] {
    TSysBitmap* P = AllocDirectSysBitmap(PW, PH, PF_BGRA8);
    for (int32_t Y = 0; Y < PH; ++Y)
      for (int32_t X = 0; X < PW; ++X) P->Pixels32(Y)[X] = {uint8_t(X), uint8_t(Y), uint8_t(X ^ Y), 255};
    return P;
  }();
  return B;
}

void BM_BigPicture_Tiles(benchmark::State& State) {
  // MINRETURNDELAY is a global, so its old value is kept and put back at the end for whatever runs
  // next.
  const uint32_t SavedDelay = MINRETURNDELAY;
  MINRETURNDELAY = 0;  // every frame uploads the picture again into the same tiles
  TRendererDevice* Dev = _3DEngine()->AllocOffscreenDevice(TW, TH);
  auto* Screen = new T3DScreen;
  // The screen gets its device before its Renderer is used to make the target.
  Screen->AssignDevice(Dev);
  T3DTexture* Target = Screen->Renderer->CreateTexture(tt_AlphaRenderTargetTransparent, {TW, TH}, {TW, TH}, false);
  auto* Man = new TTextureManager6(Screen);
  auto* MT = new TMultiTexture6(Man);
  TSysBitmap* Out = AllocDirectSysBitmap(TW, TH, PF_PREMULBGRA8);
  const float K = float(TW) / float(PW);
  auto Frame1 = [&] {
    Screen->BeginScene();
    Screen->SetRenderTarget(Target, 0, 0, false);
    MT->SetSource(BigPicture(), false, Rect(0, 0, PW, PH), 0, 0, false, false);
    // Puts the picture's centre (2000, 1500) on the target's centre (320, 240) at scale K = 0.16.
    // The left edge lands at 320 - 2000 x 0.16 = 0 and the top at 240 - 1500 x 0.16 = 0.
    MT->DrawQuad({float(TW) / 2, float(TH) / 2}, {float(PW) / 2, float(PH) / 2}, {float(TW) / 2, float(TH) / 2, -1000},
                 {K, 0}, {0, K});
    Screen->SetRenderTarget(nullptr, 0, 0, true);
    Screen->EndScene(false);
    Target->GetSurface(0)->GetData(Out);
    benchmark::DoNotOptimize(Out->Pixels8(0)[0]);
  };
  Frame1();  // first use makes the tiles and their textures
  for (auto _ : State) Frame1();
  // The tile count is read after the frames, since the tiles are only made by the first one.
  State.SetLabel(LpThreadsLabel() + " tiles=" + std::to_string(MT->GetCount()));
  // Users go before what they use: the multi-texture before its manager, the target before the
  // screen, the device last.
  for (TRefObject* O : std::initializer_list<TRefObject*>{MT, Man, Out, Target, Screen, Dev}) TRefObject::Free(O);
  MINRETURNDELAY = SavedDelay;
}

void BM_BigPicture_RawGL(benchmark::State& State) {
  TGLContext Ctx(nullptr);
  Ctx.MakeCurrent();
  // The sampler t is never set: uniforms start at 0, which is the unit left active here.
  const GLuint Prog = Program(RawVS, "#version 330 core\nin vec2 vt; uniform sampler2D t; out vec4 o;"
                                     "void main(){ o = texture(t, vt); }");
  glUseProgram(Prog);
  const GLuint Tex = Texture2D(GL_RGBA8, GL_BGRA, PW, PH);
  TRawTarget Tg(TW, TH);
  std::vector<uint8_t> Out(size_t(TW) * TH * 4);
  auto Frame1 = [&] {
    // Creating Tg left the target texture bound, so the picture's texture has to be bound again
    // before the upload.
    glBindTexture(GL_TEXTURE_2D, Tex);
    // Sends all 48,000,000 bytes every frame, reading rows of 16,000 bytes in one run from the
    // first row's address.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, PW, PH, GL_BGRA, GL_UNSIGNED_BYTE, BigPicture()->Pixels8(0));
    // With linear filtering and no mip levels, each output pixel blends at most four texels
    // despite the 6.25 reduction.
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glReadPixels(0, 0, TW, TH, GL_BGRA, GL_UNSIGNED_BYTE, Out.data());
    benchmark::DoNotOptimize(Out[0]);
  };
  Frame1();
  for (auto _ : State) Frame1();
  State.SetLabel(LpThreadsLabel());
  glDeleteTextures(1, &Tex);
  glDeleteProgram(Prog);
}

}  // namespace

// These report only the statistics over the five repetitions, not the single runs. Process CPU
// time again takes in the driver's rasteriser threads.
BENCHMARK(BM_VideoFrame_DeviceLayer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_VideoFrame_RawGL)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_BigPicture_Tiles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_BigPicture_RawGL)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();
