/*
 * Ties a shader program to the operator obtained from it for the screen's current renderer. The
 * operator comes and goes with the renderer, through GetOperator and Clear3DObjects, while the
 * program stays until Dispose.
 */
#include "gpu/Shader.h"

#include "gpu/DevShader.h"
#include "gpu/Engine3D.h"
#include "gpu/Screen3D.h"

const char* const BASE1 = "BASE1";
const char* const BASE2 = "BASE2";
const char* const BASE3 = "BASE3";
const char* const BASE4 = "BASE4";
const char* const BASEPREM1 = "BASEPREM1";
const char* const BASEPREM2 = "BASEPREM2";
const char* const BASEPREM3 = "BASEPREM3";
const char* const BASEPLAIN = "BASEPLAIN";

// Tries for the operator at once; if the screen is not inited yet, the field stays nil and a later
// GetOperator tries again.
TShader::TShader(T3DScreen* AScreen, TDevShader* ADevShader) : T3DObject(AScreen), DevShader(ADevShader) {
  GetOperator();
}

namespace {
TDevShader* MakeDevShader(const TByteString& Source, TSrcBlendFactor Blend, int32_t Param) {
  T3DEngine* E = D3D();
  // Without an engine the program is nil, and GetOperator keeps answering nil.
  TDevShader* S = E ? E->CreateDevShader(Blend, Param) : nullptr;
  if (S) S->SetCodeStr(Source);
  return S;
}
}  // namespace

TShader::TShader(T3DScreen* AScreen, const TByteString& Source, TSrcBlendFactor Blend, int32_t Param)
    : TShader(AScreen, MakeDevShader(Source, Blend, Param)) {}

TDrawOperator* TShader::GetOperator() {
  if (!Operator && DevShader && Screen && Screen->GetInited()) Operator = DevShader->GetOperator(Screen->Renderer);
  return Operator;
}

void TShader::Clear3DObjects() { TRefObject::Free(std::exchange(Operator, nullptr)); }

void TShader::Dispose() {
  T3DObject::Dispose();
  TRefObject::Free(std::exchange(DevShader, nullptr));
}
