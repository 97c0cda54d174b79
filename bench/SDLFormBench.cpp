// A partial update of a window: a 120 x 30 rectangle (a fill and a 32 x 32
// image) of an 800 x 600 drawn form, painted through the form, its surface
// and the GPU drawer and presented, against a raw SDL + GL loop doing the
// same (fill by scissored clear, textured quad, flipped blit of the window's
// retained picture, swap). Needs a display (Xvfb under the test command's
// harness); CPU time is the whole process's, llvmpipe's threads included.
//
// Argument 1: frames paced as a window's screen paces them (at most one
// present per frame interval, 15 ms; the raw loop sleeps by the same rule);
// 0: back to back. Paced frames cost a software rasterizer more CPU each (its
// threads go to sleep and wake every frame), so each side is compared with
// the raw loop of the same pacing.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "FormBenchTools.h"
#include "GLBenchTools.h"
#include "base/Application.h"
#include "gpu/Screen3D.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/DrawForm.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLVideo.h"

namespace {

constexpr int32_t WinW = 800, WinH = 600;
const TRect BenchUpdate = Rect(100, 100, 220, 130);

using formbench::OpenFormBenchApp;

std::vector<uint32_t> BenchPicturePixels() {
  std::vector<uint32_t> P(32 * 32);
  for (int32_t Y = 0; Y < 32; ++Y)
    for (int32_t X = 0; X < 32; ++X) P[size_t(Y * 32 + X)] = 0xFF000000u | uint32_t(X * 8) << 16 | uint32_t(Y * 8);
  return P;
}

class TBenchForm : public TDrawForm {
public:
  TBenchForm() : TDrawForm(ddm_Hardware) {}
  TImage* Picture = nullptr;
  void DoPaint(TDevDrawSurface* S) override {
    S->FillRect(BenchUpdate, TFColorA{40, 80, 120, 255});
    if (Picture) S->DrawImage(Picture, BenchUpdate, BenchUpdate.Left + 4, BenchUpdate.Top - 1);
  }
};

void BM_FormPartialUpdate(benchmark::State& State) {
  if (!OpenFormBenchApp(State)) return;
  InstallHardwareFormDrawer();
  TSysBitmap* B = AllocSysBitmap(32, 32, PF_BGRA8);
  const auto Px = BenchPicturePixels();
  for (int32_t Y = 0; Y < 32; ++Y)
    for (int32_t X = 0; X < 32; ++X) {
      const uint32_t C = Px[size_t(Y * 32 + X)];
      B->Pixels32(Y)[X] = {uint8_t(C), uint8_t(C >> 8), uint8_t(C >> 16), 255};
    }
  auto Picture = TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"bench"));
  auto* F = new TBenchForm;
  F->Picture = Picture.Get();
  F->SetBoundsRect(Rect(0, 0, WinW, WinH));
  F->Show();
  App->ProcessMessages();
  T3DScreen* Screen = static_cast<TDev3DDrawer*>(F->Surface->Drawer)->Screen;
  if (!State.range(0)) Screen->FrameInterval = 0;
  for (auto _ : State) {
    F->Surface->Refresh(BenchUpdate);
    App->ProcessMessages();
  }
  F->Picture = nullptr;
  TRefObject::Free(F);
  App->ProcessMessages();
}
BENCHMARK(BM_FormPartialUpdate)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

const char* const RawVS = R"(#version 330 core
layout(location = 0) in vec2 P;
out vec2 T;
uniform vec4 R;  // target rectangle in pixels: x, y, w, h
void main() {
  T = P;
  vec2 Px = R.xy + P * R.zw;
  gl_Position = vec4(Px.x / 400.0 - 1.0, 1.0 - Px.y / 300.0, 0.0, 1.0);
})";
const char* const RawFS = R"(#version 330 core
in vec2 T;
out vec4 C;
uniform sampler2D S;
void main() { C = texture(S, T); })";

void BM_RawSDLGLPartialUpdate(benchmark::State& State) {
  if (!OpenFormBenchApp(State)) return;
  SDL_Window* W = SDL_CreateWindow("raw", 0, 0, WinW, WinH, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  SDL_GLContext Ctx = SDL_GL_CreateContext(W);
  SDL_GL_MakeCurrent(W, Ctx);
  SDL_GL_SetSwapInterval(0);
  GLuint Pic, Target, Fbo, Prog, Vao, Vbo;
  const auto Px = BenchPicturePixels();
  glGenTextures(1, &Pic);
  glBindTexture(GL_TEXTURE_2D, Pic);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_BGRA, GL_UNSIGNED_BYTE, Px.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenTextures(1, &Target);
  glBindTexture(GL_TEXTURE_2D, Target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, WinW, WinH, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &Fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Target, 0);
  Prog = glCreateProgram();
  glAttachShader(Prog, CompileGLShader(GL_VERTEX_SHADER, RawVS));
  glAttachShader(Prog, CompileGLShader(GL_FRAGMENT_SHADER, RawFS));
  glLinkProgram(Prog);
  const float Quad[] = {0, 0, 1, 0, 0, 1, 1, 1};
  glGenVertexArrays(1, &Vao);
  glBindVertexArray(Vao);
  glGenBuffers(1, &Vbo);
  glBindBuffer(GL_ARRAY_BUFFER, Vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(Quad), Quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const bool Paced = State.range(0) != 0;
  constexpr Uint32 FrameIntervalMs = 15;
  Uint32 LastPresent = SDL_GetTicks();
  for (auto _ : State) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Fbo);
    glViewport(0, 0, WinW, WinH);
    glEnable(GL_SCISSOR_TEST);
    glScissor(BenchUpdate.Left, BenchUpdate.Top, 120, 30);
    glClearColor(120 / 255.0f, 80 / 255.0f, 40 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(Prog);
    glUniform4f(glGetUniformLocation(Prog, "R"), float(BenchUpdate.Left + 4), float(BenchUpdate.Top - 1), 32, 32);
    glBindTexture(GL_TEXTURE_2D, Pic);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, WinW, WinH, 0, WinH, WinW, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The screen's pacing: a present waits until the frame interval has
    // passed since the last one.
    if (Paced) {
      const Uint32 Elapsed = SDL_GetTicks() - LastPresent;
      if (Elapsed < FrameIntervalMs && int(FrameIntervalMs - Elapsed) - 1 > 0)
        SDL_Delay(FrameIntervalMs - Elapsed - 1);
    }
    SDL_GL_SwapWindow(W);
    LastPresent = SDL_GetTicks();
    SDL_Event E;
    while (SDL_PollEvent(&E)) {
    }
  }
  glDeleteProgram(Prog);
  glDeleteBuffers(1, &Vbo);
  glDeleteVertexArrays(1, &Vao);
  glDeleteFramebuffers(1, &Fbo);
  glDeleteTextures(1, &Pic);
  glDeleteTextures(1, &Target);
  SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_GL_DeleteContext(Ctx);
  SDL_DestroyWindow(W);
}
BENCHMARK(BM_RawSDLGLPartialUpdate)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
