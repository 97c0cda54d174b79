#pragma once
// Shaders of the OpenGL back end: one linked program per shader.
//
// The program is linked on GetOperator and again only when a source changed
// (or the context's clip convention differs). Target format and count do not
// need another program: the renderer picks the draw buffers.

#include <cstdint>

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
  TGLOwnSampler OwnSampler() const { return FOwnSampler; }
  // How many times a program was linked (tests).
  int32_t BuildCount() const { return FBuilds; }

protected:
  void Dispose() override;

private:
  uint32_t FProgram = 0;
  bool FProgramClipControl = false;
  TGLOwnSampler FOwnSampler = TGLOwnSampler::None;
  int32_t FBuilds = 0;
};

class TGLOperator : public TDrawOperator {
public:
  TGLOperator(TGLShader* Shader, T3DRenderer* Renderer) : TDrawOperator(Shader, Renderer), GLShader(Shader) {}
  TGLShader* GLShader;
};
