/*
 * Passes one source text to a shader as vertex and then fragment program, and binds a shader to a
 * renderer in an operator.
 */
#include "gpu/DevShader.h"

bool TDevShader::SetCodeStr(const TByteString& Source) {
  if (!SetSource(sct_VS, Source)) return false;
  return SetSource(sct_PS, Source);
}

bool TDevShader::SetCode(TShaderCodeType CodeType, std::span<const uint8_t> Code) {
  return SetSource(CodeType, Data2ByteString(std::string_view(reinterpret_cast<const char*>(Code.data()), Code.size())));
}

TDrawOperator::TDrawOperator(TDevShader* AShader, T3DRenderer* ARenderer) : Shader(AShader), Renderer(ARenderer) {
  TRefObject::AddRef(Shader);
}

void TDrawOperator::Dispose() {
  // Gives back the reference taken in the constructor; none was taken on Renderer.
  TRefObject::Free(std::exchange(Shader, nullptr));
  Renderer = nullptr;
  TRefObject::Dispose();
}
