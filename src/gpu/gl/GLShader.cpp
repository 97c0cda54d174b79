#include "gpu/gl/GLShader.h"

#include <epoxy/gl.h>

#include <string>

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
  ReleaseGLObject(TGLObjectKind::Program, std::exchange(FProgram, 0));
  TGLOwnSampler VSampler = TGLOwnSampler::None, FSampler = TGLOwnSampler::None;
  const std::string_view VText = ProgramText(VertexSource, VSampler);
  const std::string_view FText = ProgramText(FragmentSource, FSampler);
  FOwnSampler = FSampler;
  const bool Clip = Ctx->HasClipControl();
  GLuint VS = CompileStage(GL_VERTEX_SHADER, BuildGLStageSource(VText, true, Clip));
  GLuint FS = 0;
  try {
    FS = CompileStage(GL_FRAGMENT_SHADER, BuildGLStageSource(FText, false, Clip));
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
  glUseProgram(P);
  for (int I = 0; I < 8; ++I) {
    const std::string Name = "texture" + std::to_string(I);
    const GLint Loc = glGetUniformLocation(P, Name.c_str());
    if (Loc >= 0) glUniform1i(Loc, I);
  }
  FProgram = P;
  FProgramClipControl = Clip;
  ++FBuilds;
  return FProgram;
}

void TGLShader::Dispose() {
  ReleaseGLObject(TGLObjectKind::Program, std::exchange(FProgram, 0));
  TDevShader::Dispose();
}
