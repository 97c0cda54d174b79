#pragma once
// Helpers of the calculator tests: a variable the resolver hands out and the
// text form of a command list.

#include <string>

#include "base/UTF8.h"
#include "slideshow/calc/Calc.h"

// A variable: pushes Value, never folded.
class TTestVar : public TCalcFunc {
public:
  TTestVar(const char* Name, double AValue) : TCalcFunc(Data2ByteString(Name), 0, false), Value(AValue) {}
  double Value;
  void Exec(TCalcStack& Stack) override { Stack.Push(Value); }
};

// Resolves "x" (value X) and "y" (value Y); anything else is left to the
// library.
struct TTestResolver {
  double X = 3;
  double Y = 5;
  TOnFindFunc Func() {
    return [this](const TByteString& Name, int32_t Offs, int32_t Count) -> TCalcFunc* {
      const std::string N(Name.View().substr(size_t(Offs), size_t(Count)));
      if (N == "x") return new TTestVar("x", X);
      if (N == "y") return new TTestVar("y", Y);
      return nullptr;
    };
  }
};

// "load 14", "call(x) mulc 6": calls show their function's name.
inline std::string CmdsText(const TCalcCmdList& L) {
  std::string R;
  for (int32_t I = 0; I < L.GetCount(); ++I) {
    if (!R.empty()) R += ' ';
    const TCalcCmd& C = L[I];
    if (C.Cmd >= cc_Call) {
      R += "call(" + std::string(C.Func->Name.View()) + ")";
      continue;
    }
    R += WideStringToUTF8(CmdCode2Str(C.Cmd));
    if (C.Cmd == cc_Load || C.Cmd >= cc_AddC) {
      char Buf[64];
      std::snprintf(Buf, sizeof Buf, " %.15g", C.Value);
      R += Buf;
    }
  }
  return R;
}
