// One 720p frame through the GPU device layer beside the same work in raw GL
// in this binary: upload a 1280 x 720 BGRA picture, draw it and a
// half-transparent quad into a 720p target, read the target back. Both run on
// the same driver (Mesa llvmpipe headless); compare the process CPU time per
// frame of the pair (median of the repetitions). The label notes
// LP_NUM_THREADS, which sets llvmpipe's rasteriser threads.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GLBenchTools.h"
#include "gpu/DevShader.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/Renderer3D.h"
#include "gpu/Texture3D.h"
#include "gpu/gl/GLContext.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

namespace {

// Times the same frame two ways. The device version builds an offscreen device, renderer,
// textures, draw operators and vertex lists, then repeats lock, copy, draw and read-back. The raw
// version makes its own GL context and repeats the equivalent GL calls. Both take their pixels
// from Picture() and use the same two full-target quads, and both create and free their objects
// outside the timed loop, so only per-frame work counts. A change to one frame's steps needs the
// same change in the other, or the pair no longer compares.
constexpr int32_t FW = 1280, FH = 720;

// Built on the first call and kept for the whole process. Rows lie tight, one after another, which
// lets both versions upload it in one go. Values wrap at 256: X=300, Y=5 gives bytes 44, 5, 41,
// 255.
const std::vector<TFColorA>& Picture() {
  static std::vector<TFColorA> P = [] {
    std::vector<TFColorA> R(size_t(FW) * FH);
    for (int32_t Y = 0; Y < FH; ++Y)
      for (int32_t X = 0; X < FW; ++X) R[size_t(Y) * FW + X] = {uint8_t(X), uint8_t(Y), uint8_t(X ^ Y), 255};
    return R;
  }();
  return P;
}

TVertexParams V(float X, float Y, float U, float Vt, TFColorA C) {
  TVertexParams P;
  P.Pos = {X, Y, 0};
  P.Tex[0] = {U, Vt};
  P.Color = C;
  return P;
}

// Two triangles share the diagonal from top right to bottom left. With identity matrices the
// corners at -1 and 1 cover the whole target, and texture V=0 sits at the top. L must have room
// for six vertices.
void FillQuad(T3DVertexList* L, TFColorA C) {
  const TVertexParams Q[6] = {V(-1, 1, 0, 0, C), V(1, 1, 1, 0, C),  V(-1, -1, 0, 1, C),
                              V(1, 1, 1, 0, C),  V(1, -1, 1, 1, C), V(-1, -1, 0, 1, C)};
  L->SetItems(0, Q, 0, 6);
  L->SetRenderUsage(0, 2, pt_TriangleList);
}

void BM_GpuFrame_DeviceLayer(benchmark::State& State) {
  T3DEngine* E = _3DEngine();
  TRendererDevice* Dev = E->AllocOffscreenDevice(FW, FH);
  T3DRenderer* R = E->CreateRenderer(Dev, {});
  T3DTexture* Pic = R->CreateTexture(tt_Managed, {FW, FH}, {FW, FH}, false);
  T3DTexture* Target = R->CreateTexture(tt_AlphaRenderTargetTransparent, {FW, FH}, {FW, FH}, false);
  TDrawOperator* Tex = T3DRenderer::CreateDrawOperator(R, Data2ByteString("BASE1"), bf_Alpha, 1);
  TDrawOperator* Col = T3DRenderer::CreateDrawOperator(R, Data2ByteString("BASE4"), bf_Alpha, 1);
  T3DVertexList* L1 = R->CreateVertexList(6, vf_Color, 1);
  T3DVertexList* L2 = R->CreateVertexList(6, vf_Color, 1);
  FillQuad(L1, {255, 255, 255, 255});
  FillQuad(L2, {0, 0, 255, 128});
  TSysBitmap* Out = AllocDirectSysBitmap(FW, FH, PF_PREMULBGRA8);
  // The quad corners are already in clip space, so neither matrix may move them.
  const TTransformMatrix Identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  for (auto _ : State) {
    TSysBitmap* Lock = Pic->GetSurface(0)->Lock(Rect(0, 0, FW, FH), false);
    // One copy of 3,686,400 bytes relies on the locked rows being contiguous, 5120 bytes each.
    std::memcpy(Lock->Pixels8(0), Picture().data(), Picture().size() * 4);
    Pic->GetSurface(0)->Unlock(Lock);
    R->BeginScene();
    R->SetRenderTarget(Target->GetSurface(0), false);
    R->SetClipCube(Rect(0, 0, FW, FH), 0, 1);
    R->SetMatrix(mt_World, Identity);
    R->SetMatrix(mt_Projection, Identity);
    T3DTexture* Stage[] = {Pic};
    // The picture goes first so that the half-transparent quad blends over it; the second draw
    // needs no texture stage.
    R->DrawPrimitive(Stage, 1, L1, Tex);
    R->DrawPrimitive({}, 0, L2, Col);
    R->SetRenderTarget(nullptr, true);
    R->EndScene();
    // Reading back inside the loop makes the rendering finish within the timed frame instead of
    // staying queued.
    Target->GetSurface(0)->GetData(Out);
    benchmark::DoNotOptimize(Out->Pixels8(0)[0]);
  }
  State.SetLabel(LpThreadsLabel());
  // What the renderer made is freed before the renderer, and the device goes last.
  for (TRefObject* O : std::initializer_list<TRefObject*>{Out, L1, L2, Tex, Col, Pic, Target, R, Dev})
    TRefObject::Free(O);
}

void BM_GpuFrame_RawGL(benchmark::State& State) {
  TGLContext Ctx(nullptr);
  // GL calls act on the current context, so this precedes all of them, and Ctx outlives the
  // deletes at the end.
  Ctx.MakeCurrent();
  const char* VS =
      "#version 330 core\nlayout(location=0) in vec4 p; layout(location=1) in vec4 t; layout(location=2) in vec4 c;"
      "out vec4 vt; out vec4 vc; void main(){ gl_Position=p; vt=t; vc=c; }";
  // One program serves both quads: useTex picks texel times vertex colour, or the vertex colour
  // alone.
  const char* FS =
      "#version 330 core\nin vec4 vt; in vec4 vc; uniform sampler2D tex; uniform int useTex; out vec4 o;"
      "void main(){ o = useTex != 0 ? texture(tex, vt.xy) * vc : vc; }";
  GLuint Prog = glCreateProgram();
  glAttachShader(Prog, CompileGLShader(GL_VERTEX_SHADER, VS));
  glAttachShader(Prog, CompileGLShader(GL_FRAGMENT_SHADER, FS));
  glLinkProgram(Prog);
  glUseProgram(Prog);
  const GLint UseTex = glGetUniformLocation(Prog, "useTex");
  GLuint Tex, Target, FBO, VAO, VBO;
  glGenTextures(1, &Tex);
  glBindTexture(GL_TEXTURE_2D, Tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, FW, FH, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  // GL's default minifying filter wants mip levels, which are not made here; the texture would
  // then count as incomplete and sample black. Nearest is enough because picture and target have
  // the same size.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glGenTextures(1, &Target);
  glBindTexture(GL_TEXTURE_2D, Target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, FW, FH, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &FBO);
  glBindFramebuffer(GL_FRAMEBUFFER, FBO);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Target, 0);
  glGenVertexArrays(1, &VAO);
  glBindVertexArray(VAO);
  glGenBuffers(1, &VBO);
  glBindBuffer(GL_ARRAY_BUFFER, VBO);
  // Three vec4 attributes per vertex, at byte offsets 0, 16 and 32 of a 48-byte stride, match
  // locations 0 to 2 of the vertex shader.
  for (GLuint I = 0; I < 3; ++I) {
    glEnableVertexAttribArray(I);
    glVertexAttribPointer(I, 4, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<const void*>(uintptr_t(I * 16)));
  }
  const float Quad[2][6][12] = {
      {{-1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1}, {1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1}, {-1, -1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1},
       {1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1}, {1, -1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1}, {-1, -1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1}},
      {{-1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, .5f}, {1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, .5f},
       {-1, -1, 0, 1, 0, 1, 0, 0, 1, 0, 0, .5f}, {1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, .5f},
       {1, -1, 0, 1, 1, 1, 0, 0, 1, 0, 0, .5f}, {-1, -1, 0, 1, 0, 1, 0, 0, 1, 0, 0, .5f}}};
  glEnable(GL_BLEND);
  // Alpha takes GL_ONE as its source factor so coverage adds up: half over opaque gives 0.5 + 1 x
  // 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, FW, FH);
  std::vector<uint8_t> Out(size_t(FW) * FH * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (auto _ : State) {
    // Set-up left Target bound, so without this the first upload would overwrite the target and
    // the draw would sample the texture it renders to.
    glBindTexture(GL_TEXTURE_2D, Tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FW, FH, GL_BGRA, GL_UNSIGNED_BYTE, Picture().data());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int Q = 0; Q < 2; ++Q) {
      glUniform1i(UseTex, Q == 0);
      glBufferData(GL_ARRAY_BUFFER, sizeof(Quad[Q]), Quad[Q], GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    glReadPixels(0, 0, FW, FH, GL_BGRA, GL_UNSIGNED_BYTE, Out.data());
    benchmark::DoNotOptimize(Out[0]);
  }
  State.SetLabel(LpThreadsLabel());
  glDeleteTextures(1, &Tex);
  glDeleteTextures(1, &Target);
  glDeleteFramebuffers(1, &FBO);
  glDeleteBuffers(1, &VBO);
  glDeleteVertexArrays(1, &VAO);
  glDeleteProgram(Prog);
}

}  // namespace

// Process CPU time includes llvmpipe's worker threads, which the main thread's time would miss.
BENCHMARK(BM_GpuFrame_DeviceLayer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5);
BENCHMARK(BM_GpuFrame_RawGL)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5);
