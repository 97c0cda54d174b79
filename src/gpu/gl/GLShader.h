#pragma once
// Shaders of the OpenGL back end: one linked program per shader.
//
// GetOperator compiles the program's stages (a text that does not build
// fails there); the program is linked by its first draw, since a screen gives
// every registered shader its operator and draws few of them (a software
// rasterizer turns each link into machine code). It is built again only when
// a source changed (or the context's clip convention differs). Target format
// and count do not need another program: the renderer picks the draw buffers.

#include <cstdint>
#include <string>

#include "base/ByteString.h"
#include "gpu/DevShader.h"
#include "gpu/gl/GLPrograms.h"

class TGLShader : public TDevShader {
public:
  TGLShader(TSrcBlendFactor Blend, int32_t Param);

  bool Dirty = false;
  bool PipelineIs64 = false;
  int32_t PipelineTargetCount = 1;
  TByteString VertexSource, FragmentSource;

  bool SetSource(TShaderCodeType CodeType, const TByteString& Source) override;
  TDrawOperator* GetOperator(T3DRenderer* Renderer) override;
  // The linked program for the current context, built when needed; raises
  // "fatal" after printing the compiler's log when the text does not build.
  uint32_t MakePipeline(bool Is64, int32_t Count);
  // Compiles the stages of the program MakePipeline would build, unless it
  // is built or compiled already; raises like MakePipeline.
  void CompilePipeline();
  TGLOwnSampler OwnSampler() const { return FOwnSampler; }
  // How many times a program was linked (tests).
  int32_t BuildCount() const { return FBuilds; }

protected:
  void Dispose() override;

private:
  uint32_t FProgram = 0;
  // The program made last still serves the current context.
  bool Current() const;
  // The stage sources for the current context and the program's cache key
  // (both sources); notes the fragment stage's own sampler.
  std::string ProgramKey(std::string& Vertex, std::string& Fragment);
  bool FProgramClipControl = false;
  TGLOwnSampler FOwnSampler = TGLOwnSampler::None;
  int32_t FBuilds = 0;
};

// How many programs the process linked so far: every renderer, window or
// offscreen, draws with the programs of the one share group (tests).
uint64_t GLProgramsLinked();

class TGLOperator : public TDrawOperator {
public:
  TGLOperator(TGLShader* Shader, T3DRenderer* Renderer) : TDrawOperator(Shader, Renderer), GLShader(Shader) {}
  TGLShader* GLShader;
};
