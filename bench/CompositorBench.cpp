// A 720p frame through the slide compositor and the output-frame wrapper
// (CORRECTRGB, 3-byte readback), beside ffmpeg on the same frames and beside
// a raw GL loop of the plain frame's work. Frames come from Debian's ffmpeg:
// one 1080p yuv420p frame of testsrc2 (uploaded again every frame, as a video
// object would) and a 640 x 360 PNG with alpha.
//
// - Compositor_Frame: the video layer (three planes drawn by COLORGRADEVIDEO
//   from a bench item standing in for the media item's video object), the
//   image layer (DrawImage through tiles) and a transition (the slide over a
//   second slide at group opacity 50 %, standing in for the transition
//   filters); Ffmpeg_Frame: scale=1280:720, overlay, xfade=fade, yuv420p.
// - Compositor_PlainFrame (video layer only) beside RawGL_PlainFrame (the
//   same upload, video pass, output pass and readback).
// Process CPU time per frame (the median of 5); ffmpeg's is its own CPU
// time per frame. The labels note LP_NUM_THREADS.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "GLBenchTools.h"
#include "base/List.h"
#include "gpu/CustomTexture.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Shader.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "gpu/filters/DrawItem.h"
#include "gpu/filters/PostFilter.h"
#include "gpu/gl/GLContext.h"
#include "gpu/textures/ColorGradeTables.h"
#include "gpu/textures/ColorGradeTexture.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"

namespace {

constexpr int32_t FW = 1280, FH = 720, VW = 1920, VH = 1080, LW = 640, LH = 360;

std::vector<uint8_t> ReadAll(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(F), {}};
}

// The frames, made once in a scratch folder.
struct TMedia {
  std::string Dir, YuvPath, PngPath;
  std::vector<uint8_t> Yuv, Logo;  // yuv420p planes; BGRA straight alpha
  bool Ok = false;
  TMedia() {
    char T[] = "/tmp/vc_compositor_bench_XXXXXX";
    if (!mkdtemp(T)) return;
    Dir = T;
    YuvPath = Dir + "/video.yuv";
    PngPath = Dir + "/logo.png";
    const std::string Make =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 1 -pix_fmt yuv420p "
        "-colorspace bt709 -f rawvideo '" + YuvPath + "' && ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360 "
        "-vf format=rgba,colorchannelmixer=aa=0.6 -frames:v 1 '" + PngPath +
        "' && ffmpeg -v error -y -i '" + PngPath + "' -pix_fmt bgra -f rawvideo '" + Dir + "/logo.bgra'";
    if (std::system(Make.c_str()) != 0) return;
    Yuv = ReadAll(YuvPath);
    Logo = ReadAll(Dir + "/logo.bgra");
    Ok = Yuv.size() == size_t(VW * VH * 3 / 2) && Logo.size() == size_t(LW * LH * 4);
  }
  ~TMedia() { std::system(("rm -rf '" + Dir + "'").c_str()); }
};

const TMedia& Media() {
  static TMedia M;
  return M;
}

// One plane of the video frame, uploaded again on every draw.
class TPlane : public TCustomTexture {
public:
  TPlane(T3DScreen* S, const uint8_t* Bytes, int32_t W, int32_t H) : TCustomTexture(S), FBytes(Bytes) {
    SetTextureType(tt_8bit);
    SetSize({W, H});
  }
  void DoUpdateTexture(TSysBitmap* B) override {
    for (int32_t Y = 0; Y < Size.cy; ++Y) std::memcpy(B->Pixels8(Y), FBytes + size_t(Y) * size_t(Size.cx), size_t(Size.cx));
  }
  void NewFrame() {
    Uploaded = false;
    GetTexture();
    PerformUpdateTexture();
  }

private:
  const uint8_t* FBytes;
};

// The video layer: stands in for the media item's video object.
class TVideoItem : public TDrawItem {
public:
  explicit TVideoItem(T3DScreen* S) {
    const uint8_t* Y = Media().Yuv.data();
    Planes[0] = new TPlane(S, Y, VW, VH);
    Planes[1] = new TPlane(S, Y + VW * VH, VW / 2, VH / 2);
    Planes[2] = new TPlane(S, Y + VW * VH * 5 / 4, VW / 2, VH / 2);
    Shader = new TShader(S, Data2ByteString("COLORGRADEVIDEO"), bf_Alpha, 2);
    Cube = new TCustomColorGradeTexture(S, ctt_Volume);
  }
  TPlane* Planes[3];
  TShader* Shader;
  TCustomColorGradeTexture* Cube;
  void DrawTo(T3DDrawer* D) override {
    for (TPlane* P : Planes) P->NewFrame();
    T3DScreen* S = D->Screen;
    D->SetShader(Shader);
    S->Renderer->SetTextureOnStage(3, Cube->GetTexture());
    S->Renderer->SetTextureOnStage(4, Cube->GetTexture());
    SetFilterUniform(S, 0, 1.79274f, 0.53291f, 0.21325f, 2.11240f);
    SetFilterUniform(S, 1, 0);
    TCustomTexture* const T[] = {Planes[0], Planes[1], Planes[2]};
    const TFloatRect R[] = {{0, 0, VW, VH}, {0, 0, VW / 2, VH / 2}, {0, 0, VW / 2, VH / 2}};
    const float K = float(FW) / VW;
    S->DrawColoredQuad(T, 3, ZerroPoint3D, ZerroPoint, {K, 0, 0}, {0, K, 0}, R, CLA_WHITE, CLA_WHITE, CLA_WHITE,
                       CLA_WHITE);
    D->SetShader(nullptr);
    S->Renderer->SetTextureOnStage(3, nullptr);
    S->Renderer->SetTextureOnStage(4, nullptr);
  }

protected:
  void Dispose() override {
    for (TPlane* P : Planes) TRefObject::Free(P);
    TRefObject::Free(Shader);
    TRefObject::Free(Cube);
    TDrawItem::Dispose();
  }
};

// The logo as a bitmap store.
class TLogoStore : public TBitmapStore {
public:
  TLogoStore() {
    FB = AllocSysBitmap(LW, LH, PF_BGRA8);
    for (int32_t Y = 0; Y < LH; ++Y) std::memcpy(FB->Pixels8(Y), Media().Logo.data() + size_t(Y) * LW * 4, LW * 4);
    Params.Size = {LW, LH};
    Params.PixelFormat = PF_BGRA8;
  }

protected:
  TMipLevelResult GetMipLevel(int32_t Level, TPixelFormat*, TBitmapClass) override {
    TRefObject::AddRef(FB);
    return {FB, true, Level};
  }
  void Dispose() override {
    TRefObject::Free(FB);
    TBitmapStore::Dispose();
  }

private:
  TSysBitmap* FB;
};

class TFnItem : public TDrawItem {
public:
  std::function<void(T3DDrawer*)> Fn;
  bool Group = false;
  float GetOpacity() override { return Group ? 50 : 100; }
  bool IsOpacityInheritable() override { return Group; }
  void DrawTo(T3DDrawer* D) override { Fn(D); }
};

void CompositorFrame(benchmark::State& State, bool Full) {
  if (!Media().Ok) {
    State.SkipWithError("Debian's ffmpeg could not make the frames");
    return;
  }
  TRendererDevice* Dev = _3DEngine()->AllocOffscreenDevice(FW, FH);
  auto* Wrapper = new T3DWrapper;
  Wrapper->UpdateDevice(Dev);
  Wrapper->Init({FW, FH}, false, false, false, true, true);
  Wrapper->SetRenderMode(rm_Bitmap);
  Wrapper->ScreenState.ViewRect = {0, 0, FW, FH};
  Wrapper->ScreenState.SceneRect = {0, 0, FW, FH};
  Wrapper->ScreenState.SceneSize = {FW, FH};
  TSysBitmap* Out = AllocSysBitmap(FW, FH, PF_BGR8);
  Wrapper->Bitmap = Out;
  auto* Video = new TVideoItem(Wrapper->OwnScreen);
  auto* Store = new TLogoStore;
  auto* Logo = new TImage(Store);
  TFnItem SlideA, SlideB, Root;
  SlideA.Group = true;
  SlideA.Fn = [&](T3DDrawer* D) {
    D->DrawItemWithoutScreenState(Video);
    D->DrawImage(Logo, {320, 180, 0}, ZerroPoint, Unit3DVectorX, Unit3DVectorY, DEFBITMAPEXTPARAMS);
  };
  SlideB.Fn = [](T3DDrawer* D) {
    TBoxExtParams P = DEFBOXEXTPARAMS;
    P.Color1 = {200, 60, 20, 255};
    P.Size = {FW, FH};
    D->DrawBox(ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, P);
  };
  Root.Fn = [&](T3DDrawer* D) {
    if (!Full) {
      D->DrawItemWithoutScreenState(Video);
      return;
    }
    D->DrawItemWithoutScreenState(&SlideB);
    D->DrawItemWithoutScreenState(&SlideA);
  };
  for (auto _ : State) {
    if (!Wrapper->Draw(&Root)) State.SkipWithError("the frame was not drawn");
    benchmark::DoNotOptimize(Out->Pixels8(0)[0]);
  }
  State.SetLabel(LpThreadsLabel());
  Logo->Free();
  Store->Free();
  Video->Free();
  Out->Free();
  Wrapper->Free();
  Dev->Free();
}

void BM_Compositor_Frame(benchmark::State& State) { CompositorFrame(State, true); }
void BM_Compositor_PlainFrame(benchmark::State& State) { CompositorFrame(State, false); }

double ChildCPUSeconds() {
  rusage U{};
  getrusage(RUSAGE_CHILDREN, &U);
  return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) + (U.ru_utime.tv_usec + U.ru_stime.tv_usec) * 1e-6;
}

void BM_Ffmpeg_Frame(benchmark::State& State) {
  if (!Media().Ok) {
    State.SkipWithError("Debian's ffmpeg could not make the frames");
    return;
  }
  constexpr int Frames = 50;
  const std::string Cmd =
      "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 25 -stream_loop -1 -i '" + Media().YuvPath +
      "' -loop 1 -r 25 -i '" + Media().PngPath +
      "' -f lavfi -i color=c=0x1e3cc8:s=1280x720:r=25 -filter_complex "
      "'[0:v]scale=1280:720[v];[v][1:v]overlay=320:180[a];[2:v][a]xfade=transition=fade:duration=10:offset=0,"
      "format=yuv420p' -frames:v " + std::to_string(Frames) + " -f null -";
  for (auto _ : State) {
    const double Start = ChildCPUSeconds();
    if (std::system(Cmd.c_str()) != 0) State.SkipWithError("ffmpeg failed");
    State.SetIterationTime((ChildCPUSeconds() - Start) / Frames);
  }
  State.SetLabel("ffmpeg CPU per frame");
}

// The plain frame in raw GL: the same three uploads, a YUV pass with a 3-D
// table lookup into a 720p target, the output pass, a 3-byte readback.
GLuint Program(const char* FS) {
  const char* VS =
      "#version 330 core\nlayout(location=0) in vec4 p; layout(location=1) in vec4 t; out vec2 vt;"
      "void main(){ gl_Position=p; vt=t.xy; }";
  GLuint P = glCreateProgram();
  glAttachShader(P, CompileGLShader(GL_VERTEX_SHADER, VS));
  glAttachShader(P, CompileGLShader(GL_FRAGMENT_SHADER, FS));
  glLinkProgram(P);
  return P;
}

GLuint Texture2D(GLenum Internal, GLenum Format, int32_t W, int32_t H) {
  GLuint T;
  glGenTextures(1, &T);
  glBindTexture(GL_TEXTURE_2D, T);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(Internal), W, H, 0, Format, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return T;
}

void BM_RawGL_PlainFrame(benchmark::State& State) {
  if (!Media().Ok) {
    State.SkipWithError("Debian's ffmpeg could not make the frames");
    return;
  }
  TGLContext Ctx(nullptr);
  Ctx.MakeCurrent();
  const GLuint Video = Program(
      "#version 330 core\nin vec2 vt; uniform sampler2D y; uniform sampler2D u; uniform sampler2D v;"
      "uniform sampler3D lut; out vec4 o; void main(){ float sy=(texture(y,vt).r-0.0625)*1.16438;"
      "float cu=texture(u,vt).r-0.50196, cv=texture(v,vt).r-0.50196;"
      "vec3 c=clamp(vec3(sy+cv*1.79274, sy-cv*0.53291-cu*0.21325, sy+cu*2.11240),0.0,1.0);"
      "o=vec4(texture(lut, c*0.96875+0.015625).rgb, 1.0); }");
  const GLuint Output = Program(
      "#version 330 core\nin vec2 vt; uniform sampler2D t; out vec4 o; void main(){ vec4 c=texture(t,vt);"
      "float y=dot(c.rgb, vec3(0.2126,0.7152,0.0722));"
      "o=vec4(y*0.8588+0.0627,(c.b-y)*0.5389*0.8784+0.50196,(c.r-y)*0.635*0.8784+0.50196,1.0); }");
  GLuint Planes[3] = {Texture2D(GL_R8, GL_RED, VW, VH), Texture2D(GL_R8, GL_RED, VW / 2, VH / 2),
                      Texture2D(GL_R8, GL_RED, VW / 2, VH / 2)};
  GLuint Lut;
  glGenTextures(1, &Lut);
  glBindTexture(GL_TEXTURE_3D, Lut);
  std::vector<uint8_t> Id(32 * 32 * 32 * 4);
  for (int B = 0; B < 32; ++B)
    for (int G = 0; G < 32; ++G)
      for (int R = 0; R < 32; ++R) {
        uint8_t* P = &Id[size_t(((B * 32 + G) * 32 + R) * 4)];
        P[0] = uint8_t(R * 255 / 31), P[1] = uint8_t(G * 255 / 31), P[2] = uint8_t(B * 255 / 31), P[3] = 255;
      }
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 32, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, Id.data());
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GLuint Frame = Texture2D(GL_RGBA8, GL_BGRA, FW, FH), Result = Texture2D(GL_RGBA8, GL_BGRA, FW, FH);
  GLuint FBO[2];
  glGenFramebuffers(2, FBO);
  glBindFramebuffer(GL_FRAMEBUFFER, FBO[0]);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Frame, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, FBO[1]);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Result, 0);
  GLuint VAO, VBO;
  glGenVertexArrays(1, &VAO);
  glBindVertexArray(VAO);
  glGenBuffers(1, &VBO);
  glBindBuffer(GL_ARRAY_BUFFER, VBO);
  const float Quad[4][8] = {{-1, -1, 0, 1, 0, 0, 0, 0}, {1, -1, 0, 1, 1, 0, 0, 0}, {-1, 1, 0, 1, 0, 1, 0, 0},
                            {1, 1, 0, 1, 1, 1, 0, 0}};
  glBufferData(GL_ARRAY_BUFFER, sizeof(Quad), Quad, GL_STATIC_DRAW);
  for (GLuint I = 0; I < 2; ++I) {
    glEnableVertexAttribArray(I);
    glVertexAttribPointer(I, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(uintptr_t(I * 16)));
  }
  glUseProgram(Video);
  const char* Names[4] = {"y", "u", "v", "lut"};
  for (int I = 0; I < 4; ++I) glUniform1i(glGetUniformLocation(Video, Names[I]), I);
  glUseProgram(Output);
  glUniform1i(glGetUniformLocation(Output, "t"), 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glViewport(0, 0, FW, FH);
  std::vector<uint8_t> Out(size_t(FW) * FH * 3);
  const uint8_t* Y = Media().Yuv.data();
  const uint8_t* Src[3] = {Y, Y + VW * VH, Y + VW * VH * 5 / 4};
  for (auto _ : State) {
    for (int I = 0; I < 3; ++I) {
      glActiveTexture(GLenum(GL_TEXTURE0 + I));
      glBindTexture(GL_TEXTURE_2D, Planes[I]);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, I ? VW / 2 : VW, I ? VH / 2 : VH, GL_RED, GL_UNSIGNED_BYTE, Src[I]);
    }
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_3D, Lut);
    glBindFramebuffer(GL_FRAMEBUFFER, FBO[0]);
    glUseProgram(Video);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, FBO[1]);
    glUseProgram(Output);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Frame);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glReadPixels(0, 0, FW, FH, GL_BGR, GL_UNSIGNED_BYTE, Out.data());
    benchmark::DoNotOptimize(Out[0]);
  }
  State.SetLabel(LpThreadsLabel());
  glDeleteTextures(3, Planes);
  glDeleteTextures(1, &Lut);
  glDeleteTextures(1, &Frame);
  glDeleteTextures(1, &Result);
  glDeleteFramebuffers(2, FBO);
  glDeleteBuffers(1, &VBO);
  glDeleteVertexArrays(1, &VAO);
  glDeleteProgram(Video);
  glDeleteProgram(Output);
}

}  // namespace

BENCHMARK(BM_Compositor_Frame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5);
BENCHMARK(BM_Ffmpeg_Frame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Compositor_PlainFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5);
BENCHMARK(BM_RawGL_PlainFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5);
