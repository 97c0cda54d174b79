#pragma once
// A shader program of a scene screen, with its operator for the screen's
// renderer (made on first use, dropped when the renderer goes).

#include <cstdint>

#include "base/ByteString.h"
#include "gpu/Device3DTypes.h"
#include "gpu/Object3D.h"

class TShader : public T3DObject {
public:
  // Takes over DevShader.
  TShader(T3DScreen* Screen, TDevShader* DevShader);
  // Source is a program name the back end knows, or program text.
  TShader(T3DScreen* Screen, const TByteString& Source, TSrcBlendFactor Blend, int32_t Param);

  TDevShader* DevShader = nullptr;   // owned
  TDrawOperator* Operator = nullptr;  // owned

  // The operator for the screen's renderer (not a new reference); nil while
  // it cannot be made.
  TDrawOperator* GetOperator();
  void Clear3DObjects() override;

protected:
  void Dispose() override;
};

// The names of the screen's base programs, resolved by the back end: colour
// times stage 0 (1, 3), stage 0 with vertex alpha (2), colour only (4), and
// the premultiplied variants of 1 to 3; stage 0 as it is (PLAIN).
extern const char* const BASE1;
extern const char* const BASE2;
extern const char* const BASE3;
extern const char* const BASE4;
extern const char* const BASEPREM1;
extern const char* const BASEPREM2;
extern const char* const BASEPREM3;
extern const char* const BASEPLAIN;
