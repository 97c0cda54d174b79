#include "gpu/gl/GLShader.h"

#include <epoxy/gl.h>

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

GLuint LinkProgram(const std::string& VertexText, const std::string& FragmentText) {
  GLuint VS = CompileStage(GL_VERTEX_SHADER, VertexText);
  GLuint FS = 0;
  try {
    FS = CompileStage(GL_FRAGMENT_SHADER, FragmentText);
  } catch (...) {
    glDeleteShader(VS);
    throw;
  }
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
  MakePipeline(PipelineIs64, PipelineTargetCount);
  return new TGLOperator(this, Renderer);
}

uint32_t TGLShader::MakePipeline(bool Is64, int32_t Count) {
  TGLContext* Ctx = TGLContext::SharedContext();
  GLFatal(!Ctx, "no current context");
  PipelineIs64 = Is64;
  PipelineTargetCount = Count;
  if (FProgram && !Dirty && FProgramClipControl == Ctx->HasClipControl()) return FProgram;
  Dirty = false;
  FProgram = 0;
  TGLOwnSampler VSampler = TGLOwnSampler::None, FSampler = TGLOwnSampler::None;
  const std::string_view VText = ProgramText(VertexSource, VSampler);
  const std::string_view FText = ProgramText(FragmentSource, FSampler);
  FOwnSampler = FSampler;
  const bool Clip = Ctx->HasClipControl();
  const std::string V = BuildGLStageSource(VText, true, Clip), F = BuildGLStageSource(FText, false, Clip);
  std::string Key;
  Key.reserve(V.size() + F.size() + 1);
  Key.append(V).append(1, '\0').append(F);
  {
    std::lock_guard Guard(ProgramCacheLock);
    auto It = ProgramCache().find(Key);
    if (It != ProgramCache().end()) {
      FProgram = It->second;
    } else {
      FProgram = LinkProgram(V, F);
      ProgramCache().emplace(std::move(Key), FProgram);
    }
  }
  FProgramClipControl = Clip;
  ++FBuilds;
  return FProgram;
}

void TGLShader::Dispose() {
  // The program stays in the process's cache.
  FProgram = 0;
  TDevShader::Dispose();
}
