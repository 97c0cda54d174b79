// Per-frame work of the slide scene model: the 17 animated fields of 1,000
// animated objects evaluated at one frame time (the time advances by one
// 25 fps frame per iteration, so the cursors move as in playback), and the
// expression calculator against muParser (when installed) on the same
// expressions: evaluation of a compiled expression and parsing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/calc/Calc.h"

#ifdef VC_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

constexpr int ObjectCount = 1000;

// A slide of 1,000 images, each with four keyframes over all groups and a
// field modifier, as a generated show holds them.
std::string SlideText() {
  std::string T = "[Slide]\nobject Root:Frame\n";
  for (int I = 0; I < ObjectCount; ++I) {
    const std::string N = std::to_string(I);
    T += "  object Image" + N + ":Image\n    GUID={" + N + "}\n";
    for (int K = 0; K < 4; ++K) {
      const std::string V = std::to_string((I + K * 17) % 100);
      T += "    object KeyPoint" + std::to_string(K + 1) + ":KeyPoint\n      Time=" + std::to_string(K * 1300) + "\n";
      T += "      Opacity=" + V + "\n      Position=" + V + ",-" + V + "\n      ZPos=" + V + "\n      ScaleX=1" + V +
           "\n      ScaleY=1" + V + "\n      Angle=" + V + "\n      AngleX=0\n      AngleY=0\n      CenterPos=0.5,0.5\n";
      T += "      Blur=0\n      BlurDir=0\n      Bokeh=0\n      Zoom=1" + V + "\n      OffsX=" + V + "\n      OffsY=" + V + "\n";
      if (K == 1) T += "      object M:Mod\n        dst=Pos.Y\n        fn=value+Amp*Sin(T*Pi*2)\n        Amp=20\n      end\n";
      T += "    end\n";
    }
    T += "  end\n";
  }
  return T + "end\n";
}

void BM_AnimatedObjectsSetTime(benchmark::State& State) {
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(SlideText()));
  auto Root = MakeRef<TKivObjectProps>();
  Root->Load(Ini->FindSection(u"Slide")->FindFirstObject(), {4000, 0, 0});
  double T = 0;
  for (auto _ : State) {
    Root->SetTime(T, true);
    benchmark::DoNotOptimize(Root->Children.GetItem(ObjectCount - 1)->Values[0]);
    T += 40;
    if (T > 4000) T = 0;
  }
  // Seconds per object, printed with an SI prefix ("250n" is 250 ns).
  State.counters["per_object"] =
      benchmark::Counter(ObjectCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimatedObjectsSetTime)->Unit(benchmark::kMicrosecond);

// The same expressions in both notations.
struct TExprCase {
  const char* Ours;
  const char* Mu;
};
const TExprCase Exprs[] = {
    {"value*2+Sin(value)*3-Sqrt(value)/4", "value*2+sin(value)*3-sqrt(value)/4"},
    {"Amp*Sin(T*Pi*2)", "Amp*sin(T*_pi*2)"},
    {"(value+1)*(value-1)/(value*value+2)", "(value+1)*(value-1)/(value*value+2)"},
    {"Min(Max(value*3-1,0),1)", "min(max(value*3-1,0),1)"},
};

// Variables the benchmark changes between evaluations.
struct TBenchVars {
  double Value = 0.3, Amp = 20, T = 0.25;
};

class TVarRef : public TCalcFunc {
public:
  TVarRef(const TByteString& N, const double* P) : TCalcFunc(N, 0, false), Ptr(P) { ValuePtr = P; }
  const double* Ptr;
  void Exec(TCalcStack& Stack) override { Stack.Push(*Ptr); }
};

TOnFindFunc Resolver(TBenchVars& V) {
  return [&V](const TByteString& Name, int32_t Offs, int32_t Count) -> TCalcFunc* {
    const std::string_view N = Name.View().substr(size_t(Offs), size_t(Count));
    const double* P = N == "value" ? &V.Value : N == "Amp" ? &V.Amp : N == "T" ? &V.T : nullptr;
    return P ? new TVarRef(Name.Copy(Offs, Count), P) : nullptr;
  };
}

void BM_CalcEval(benchmark::State& State) {
  TBenchVars V;
  TExpressionParser P;
  P.Source = Data2ByteString(Exprs[State.range(0)].Ours);
  if (!P.ParseEx(0, P.Source.GetLen(), Resolver(V))) State.SkipWithError("parse failed");
  TCalcStack S;
  double Sum = 0;
  for (auto _ : State) {
    V.Value += 1e-6;
    S.Clear();
    P.Cmds.Exec(S);
    Sum += S.Top;
  }
  benchmark::DoNotOptimize(Sum);
}
BENCHMARK(BM_CalcEval)->DenseRange(0, 3);

void BM_CalcParse(benchmark::State& State) {
  TBenchVars V;
  const TOnFindFunc Find = Resolver(V);
  TExpressionParser P;
  P.Source = Data2ByteString(Exprs[State.range(0)].Ours);
  TCalcStack S;
  for (auto _ : State) {
    P.ParseEx(0, P.Source.GetLen(), Find);
    S.Clear();
    P.Cmds.Exec(S);
    benchmark::DoNotOptimize(S.Top);
  }
}
BENCHMARK(BM_CalcParse)->DenseRange(0, 3);

#ifdef VC_HAVE_MUPARSER
void DefineVars(mu::Parser& P, TBenchVars& V) {
  P.DefineVar("value", &V.Value);
  P.DefineVar("Amp", &V.Amp);
  P.DefineVar("T", &V.T);
}

void BM_MuParserEval(benchmark::State& State) {
  TBenchVars V;
  mu::Parser P;
  DefineVars(P, V);
  P.SetExpr(Exprs[State.range(0)].Mu);
  double Sum = P.Eval();
  for (auto _ : State) {
    V.Value += 1e-6;
    Sum += P.Eval();
  }
  benchmark::DoNotOptimize(Sum);
}
BENCHMARK(BM_MuParserEval)->DenseRange(0, 3);

// muParser compiles at the first evaluation after SetExpr.
void BM_MuParserParse(benchmark::State& State) {
  TBenchVars V;
  mu::Parser P;
  DefineVars(P, V);
  for (auto _ : State) {
    P.SetExpr(Exprs[State.range(0)].Mu);
    benchmark::DoNotOptimize(P.Eval());
  }
}
BENCHMARK(BM_MuParserParse)->DenseRange(0, 3);
#endif

}  // namespace
