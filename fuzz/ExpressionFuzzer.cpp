// libFuzzer target: the expression parser and the command lists it builds.
//
// The input is an expression text as a modifier's "fn" would hold it. Names
// "value", "t" and "Pos.X" resolve to variables, everything else goes to the
// function library (with "QSplineGraph"). Whatever the parser accepts is run
// on a stack; the parser must report errors (never raise or overflow its
// stack) and a list it built must run to exactly one value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "slideshow/calc/Calc.h"
#include "slideshow/calc/CalcSplines.h"

namespace {

class TFuzzVar : public TCalcFunc {
public:
  TFuzzVar(const TByteString& N, double V) : TCalcFunc(N, 0, false), Value(V) {}
  double Value;
  void Exec(TCalcStack& Stack) override { Stack.Push(Value); }
};

TCalcFunc* FuzzFind(const TByteString& Name, int32_t Offs, int32_t Count) {
  const std::string_view N = Name.View().substr(size_t(Offs), size_t(Count));
  if (N == "value") return new TFuzzVar(Name.Copy(Offs, Count), 0.5);
  if (N == "t" || N == "T") return new TFuzzVar(Name.Copy(Offs, Count), 0.25);
  if (N == "Pos.X") return new TFuzzVar(Name.Copy(Offs, Count), -3);
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  EnsureQSplineGraph();
  TExpressionParser P;
  P.Source = Data2ByteString(Data, int32_t(Size < 1 << 20 ? Size : 1 << 20));
  if (!P.ParseEx(0, P.Source.GetLen(), FuzzFind)) {
    if (P.ErrorCode == ce_None || P.Cmds.GetCount() != 0) std::abort();
    if (P.Token.X < 0 || P.Token.X > P.Token.Y || P.Token.Y > P.Source.GetLen()) std::abort();
    return 0;
  }
  TCalcStack S;
  if (P.Cmds.Exec(S) && P.Cmds.GetCount() > 0 && S.Count != 1) std::abort();
  return 0;
}
