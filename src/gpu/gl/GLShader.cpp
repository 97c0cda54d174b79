#include "gpu/gl/GLShader.h"

#include <epoxy/gl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

#include "gpu/gl/GLContext.h"

namespace {

std::string_view ProgramText(const TByteString& Source, TGLOwnSampler& Sampler) {
  if (const TGLProgramText* P = FindGLProgram(Source.View())) {
    Sampler = P->Sampler;
    return P->Text;
  }
  return Source.View();
}

GLuint CompileStage(GLenum Stage, const std::string& Text) {
  GLuint S = glCreateShader(Stage);
  const char* Src = Text.c_str();
  glShaderSource(S, 1, &Src, nullptr);
  glCompileShader(S);
  GLint Ok = 0;
  glGetShaderiv(S, GL_COMPILE_STATUS, &Ok);
  if (!Ok) {
    GLint Len = 0;
    glGetShaderiv(S, GL_INFO_LOG_LENGTH, &Len);
    std::string Log(size_t(Len > 0 ? Len : 1), '\0');
    glGetShaderInfoLog(S, Len, nullptr, Log.data());
    glDeleteShader(S);
    while (!Log.empty() && (Log.back() == '\0' || Log.back() == '\n')) Log.pop_back();
    GLFatal(true, Stage == GL_VERTEX_SHADER ? "error compiling vertex program" : "error compiling fragment program",
            Log);
  }
  return S;
}

// Linked programs by their two stage sources, kept for the process. A
// program is an object of the one share group, so a window made later finds
// it linked, and a context reused from an earlier window has its machine
// code already. Shaders of the same sources share the program; its uniform
// settings depend on the sources only.
std::mutex ProgramCacheLock;
std::unordered_map<std::string, GLuint>& ProgramCache() {
  static auto* Cache = new std::unordered_map<std::string, GLuint>;
  return *Cache;
}

// The two stages of a program compiled and not linked yet.
struct TGLCompiledStages {
  GLuint Vertex = 0, Fragment = 0;
};

// Stages compiled by GetOperator, by program key (under ProgramCacheLock):
// each is linked by the first draw of its program, and stays compiled for
// the process when nothing draws it.
std::unordered_map<std::string, TGLCompiledStages>& CompiledStages() {
  static auto* Stages = new std::unordered_map<std::string, TGLCompiledStages>;
  return *Stages;
}

TGLCompiledStages CompileStages(const std::string& VertexText, const std::string& FragmentText) {
  TGLCompiledStages S;
  S.Vertex = CompileStage(GL_VERTEX_SHADER, VertexText);
  try {
    S.Fragment = CompileStage(GL_FRAGMENT_SHADER, FragmentText);
  } catch (...) {
    glDeleteShader(S.Vertex);
    throw;
  }
  return S;
}

// Links the compiled stages (deleted after) into a program set up for the
// renderer's buffer and texture bindings.
std::atomic<uint64_t> ProgramLinks{0};

GLuint LinkStages(const TGLCompiledStages& Stages) {
  const GLuint VS = Stages.Vertex, FS = Stages.Fragment;
  ProgramLinks.fetch_add(1, std::memory_order_relaxed);
  GLuint P = glCreateProgram();
  glAttachShader(P, VS);
  glAttachShader(P, FS);
  glLinkProgram(P);
  glDeleteShader(VS);
  glDeleteShader(FS);
  GLint Ok = 0;
  glGetProgramiv(P, GL_LINK_STATUS, &Ok);
  if (!Ok) {
    GLint Len = 0;
    glGetProgramiv(P, GL_INFO_LOG_LENGTH, &Len);
    std::string Log(size_t(Len > 0 ? Len : 1), '\0');
    glGetProgramInfoLog(P, Len, nullptr, Log.data());
    glDeleteProgram(P);
    while (!Log.empty() && (Log.back() == '\0' || Log.back() == '\n')) Log.pop_back();
    GLFatal(true, "pipeline creation failed.", Log);
  }
  // Buffers of the vertex stage bind at 0..15, of the fragment stage at
  // 16..31; stage samplers at their texture units.
  for (int I = 0; I < 16; ++I) {
    const std::string V = "VertexBuffer" + std::to_string(I), F = "FragmentBuffer" + std::to_string(I);
    GLuint Block = glGetUniformBlockIndex(P, V.c_str());
    if (Block != GL_INVALID_INDEX) glUniformBlockBinding(P, Block, GLuint(I));
    Block = glGetUniformBlockIndex(P, F.c_str());
    if (Block != GL_INVALID_INDEX) glUniformBlockBinding(P, Block, GLuint(16 + I));
  }
  // The program in use stays in use: renderers remember what they bound.
  GLint Current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &Current);
  glUseProgram(P);
  for (int I = 0; I < 8; ++I) {
    const std::string Name = "texture" + std::to_string(I);
    const GLint Loc = glGetUniformLocation(P, Name.c_str());
    if (Loc >= 0) glUniform1i(Loc, I);
  }
  glUseProgram(GLuint(Current));
  return P;
}

}  // namespace

TGLShader::TGLShader(TSrcBlendFactor ABlend, int32_t AParam) : TDevShader(ABlend, AParam) {}

bool TGLShader::SetSource(TShaderCodeType CodeType, const TByteString& Source) {
  if (CodeType == sct_VS) VertexSource = Source;
  if (CodeType == sct_PS) FragmentSource = Source;
  Dirty = true;
  return true;
}

TDrawOperator* TGLShader::GetOperator(T3DRenderer* Renderer) {
  if (!Renderer) return nullptr;
  CompilePipeline();
  return new TGLOperator(this, Renderer);
}

bool TGLShader::Current() const {
  TGLContext* Ctx = TGLContext::SharedContext();
  GLFatal(!Ctx, "no current context");
  return FProgram && !Dirty && FProgramClipControl == Ctx->HasClipControl();
}

std::string TGLShader::ProgramKey(std::string& Vertex, std::string& Fragment) {
  TGLOwnSampler VSampler = TGLOwnSampler::None, FSampler = TGLOwnSampler::None;
  const std::string_view VText = ProgramText(VertexSource, VSampler);
  const std::string_view FText = ProgramText(FragmentSource, FSampler);
  FOwnSampler = FSampler;
  const bool Clip = TGLContext::SharedContext()->HasClipControl();
  Vertex = BuildGLStageSource(VText, true, Clip);
  Fragment = BuildGLStageSource(FText, false, Clip);
  std::string Key;
  Key.reserve(Vertex.size() + Fragment.size() + 1);
  Key.append(Vertex).append(1, '\0').append(Fragment);
  return Key;
}

void TGLShader::CompilePipeline() {
  if (Current()) return;
  std::string V, F;
  std::string Key = ProgramKey(V, F);
  std::lock_guard Guard(ProgramCacheLock);
  if (ProgramCache().count(Key) || CompiledStages().count(Key)) return;
  CompiledStages().emplace(std::move(Key), CompileStages(V, F));
}

uint32_t TGLShader::MakePipeline(bool Is64, int32_t Count) {
  PipelineIs64 = Is64;
  PipelineTargetCount = Count;
  if (Current()) return FProgram;
  Dirty = false;
  FProgram = 0;
  std::string V, F;
  std::string Key = ProgramKey(V, F);
  {
    std::lock_guard Guard(ProgramCacheLock);
    auto It = ProgramCache().find(Key);
    if (It != ProgramCache().end()) {
      FProgram = It->second;
    } else {
      auto Compiled = CompiledStages().find(Key);
      TGLCompiledStages Stages;
      if (Compiled != CompiledStages().end()) {
        Stages = Compiled->second;
        CompiledStages().erase(Compiled);
      } else {
        Stages = CompileStages(V, F);
      }
      FProgram = LinkStages(Stages);
      ProgramCache().emplace(std::move(Key), FProgram);
    }
  }
  FProgramClipControl = TGLContext::SharedContext()->HasClipControl();
  ++FBuilds;
  return FProgram;
}

uint64_t GLProgramsLinked() { return ProgramLinks.load(std::memory_order_relaxed); }

void TGLShader::Dispose() {
  // The program stays in the process's cache.
  FProgram = 0;
  TDevShader::Dispose();
}
