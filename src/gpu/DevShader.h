#pragma once
// A shader program made from source text, and its operator: the shader made
// usable on one renderer.
//
// One text carries both the vertex and the fragment program. Portable code
// passes program names; the back end resolves a name to its own program
// text (see the back end's program table).

#include <cstdint>
#include <span>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "gpu/Device3DTypes.h"
#include "gpu/Forward.h"

class TDevShader : public TRefObject {
public:
  TDevShader(TSrcBlendFactor Blend, int32_t Param) : Blend(Blend), Param(Param) {}

  TSrcBlendFactor Blend;
  int32_t Param;  // stored for the back end

  virtual bool GetReady() { return true; }
  // SetSource (sct_VS, Source), then, only when that succeeded,
  // SetSource (sct_PS, Source); answers the last result.
  virtual bool SetCodeStr(const TByteString& Source);
  // The bytes as a source text of the same length.
  virtual bool SetCode(TShaderCodeType CodeType, std::span<const uint8_t> Code);
  virtual bool SetSource(TShaderCodeType CodeType, const TByteString& Source) = 0;
  // A new operator for Renderer (new reference); nil for a nil renderer.
  virtual TDrawOperator* GetOperator(T3DRenderer* Renderer) = 0;
};

class TDrawOperator : public TRefObject {
public:
  // Takes one reference on Shader.
  TDrawOperator(TDevShader* Shader, T3DRenderer* Renderer);

  TDevShader* Shader = nullptr;
  T3DRenderer* Renderer = nullptr;

protected:
  void Dispose() override;
};
