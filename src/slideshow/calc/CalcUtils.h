#pragma once
// The calculator's run-time side: the evaluation stack, the base of every
// function or variable an expression can name, wrappers that turn plain
// mathematical functions into such objects, and the process-wide library of
// named functions the expression parser consults.
//
// Functions are reference counted and shared by every compiled expression
// that calls them; whoever receives one from a lookup owns one reference.
// The library only grows at the heads of its buckets, so lookups take no
// lock; registration takes the library lock. Stacks belong to one caller.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/Exception.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"

// Raised by a stack that would grow beyond MaxCalcStackDepth; a running
// command list catches it and reports failure.
VC_DECLARE_EXCEPTION(ECalcStackOverflow, TCommonException);

// The deepest stack a command list may build. Parsed expressions stay far
// below it (nesting is bounded by the parser); it stops a hand-built or
// corrupt list from taking all memory.
inline constexpr int32_t MaxCalcStackDepth = 1 << 16;

// Values below the top live in Data; the top is kept apart so that the
// common operations touch one field. An empty stack has Count 0.
struct TCalcStack {
  std::vector<double> Data;  // length = capacity (8 on first use, doubled)
  int32_t Count = 0;         // values including the top
  double Top = 0;

  void Clear() { Count = 0; }
  void Push(double V) {
    if (Count > 0) {
      if (size_t(Count - 1) >= Data.size()) Grow();
      Data[size_t(Count - 1)] = Top;
    }
    Top = V;
    ++Count;
  }
  // The top; the value below becomes the top. Popping the last value leaves
  // Count 0; popping an empty stack gives the top left behind.
  double Pop() {
    const double R = Top;
    if (Count > 1)
      Top = Data[size_t(Count - 2)];
    if (Count > 0) --Count;
    return R;
  }
  // The two top values as a point (x the lower, y the top), removed.
  TFloatPoint PopPoint();
  // Doubles the room below the top; raises ECalcStackOverflow at the bound.
  void Grow();
};

class TCalcFunc : public TRefObject {
public:
  TCalcFunc(const TByteString& AName, int32_t AParamCount, bool APure)
      : Name(AName), ParamCount(AParamCount), Pure(APure) {}

  TByteString Name;
  int32_t ParamCount;
  // The parser may run the function at once when every argument is constant.
  bool Pure;
  // Set by a variable whose Exec only pushes the Double at this address: a
  // running command list then pushes it itself, without the call.
  const double* ValuePtr = nullptr;

  // Pops ParamCount arguments (the last on top) and leaves the result on
  // top; a function without parameters pushes its value.
  virtual void Exec(TCalcStack& Stack) = 0;
  // Given the trailing constant arguments on a scratch stack, may offer a
  // cheaper replacement taking the remaining leading arguments (Func gets a
  // new reference). False by default.
  virtual bool CanOptimize(TCalcStack& Stack, TCalcFunc*& Func);
};

// A member of the library: chained in its bucket through Next.
class TMathFunc : public TCalcFunc {
public:
  using TCalcFunc::TCalcFunc;
  TMathFunc* Next = nullptr;
};

class TMathConst : public TMathFunc {
public:
  TMathConst(const TByteString& AName, double AValue) : TMathFunc(AName, 0, true), Value(AValue) {}
  double Value;
  void Exec(TCalcStack& Stack) override { Stack.Push(Value); }
};

// The precision of the library's "extended" functions. Every result is
// stored as a Double, and the 80-bit x87 forms of the trigonometric and
// power functions cost several times as much per call as the Double ones,
// which matters for expressions that run on every frame; so the extended
// functions compute in Double here.
using TExtended = double;

using TMathFunc0 = double (*)();
using TMathFunc1 = double (*)(double);
using TMathFunc1Ext = TExtended (*)(TExtended);
using TMathFunc2 = double (*)(double, double);
using TMathFunc2Ext = TExtended (*)(TExtended, TExtended);
using TMathFunc3 = double (*)(double, double, double);

class TMathWrapper0 : public TMathFunc {
public:
  TMathWrapper0(const TByteString& AName, TMathFunc0 AFunc, bool APure) : TMathFunc(AName, 0, APure), Func(AFunc) {}
  TMathFunc0 Func;
  void Exec(TCalcStack& Stack) override { Stack.Push(Func()); }
};

class TMathWrapper1 : public TMathFunc {
public:
  TMathWrapper1(const TByteString& AName, TMathFunc1 AFunc, bool APure) : TMathFunc(AName, 1, APure), Func(AFunc) {}
  TMathFunc1 Func;
  void Exec(TCalcStack& Stack) override { Stack.Top = Func(Stack.Top); }
};

class TMathWrapper1Ext : public TMathFunc {
public:
  TMathWrapper1Ext(const TByteString& AName, TMathFunc1Ext AFunc, bool APure)
      : TMathFunc(AName, 1, APure), Func(AFunc) {}
  TMathFunc1Ext Func;
  void Exec(TCalcStack& Stack) override { Stack.Top = double(Func(Stack.Top)); }
};

class TMathWrapper2 : public TMathFunc {
public:
  TMathWrapper2(const TByteString& AName, TMathFunc2 AFunc, bool APure) : TMathFunc(AName, 2, APure), Func(AFunc) {}
  TMathFunc2 Func;
  void Exec(TCalcStack& Stack) override {
    const double B = Stack.Pop();
    Stack.Top = Func(Stack.Top, B);
  }
};

class TMathWrapper2Ext : public TMathFunc {
public:
  TMathWrapper2Ext(const TByteString& AName, TMathFunc2Ext AFunc, bool APure)
      : TMathFunc(AName, 2, APure), Func(AFunc) {}
  TMathFunc2Ext Func;
  void Exec(TCalcStack& Stack) override {
    const double B = Stack.Pop();
    Stack.Top = double(Func(Stack.Top, B));
  }
};

class TMathWrapper3 : public TMathFunc {
public:
  TMathWrapper3(const TByteString& AName, TMathFunc3 AFunc, bool APure) : TMathFunc(AName, 3, APure), Func(AFunc) {}
  TMathFunc3 Func;
  void Exec(TCalcStack& Stack) override {
    const double C = Stack.Pop();
    const double B = Stack.Pop();
    Stack.Top = Func(Stack.Top, B, C);
  }
};

// Power in the extended precision; a constant exponent of 2 compiles to "Sqr".
class TPowerOptFunc : public TMathFunc {
public:
  explicit TPowerOptFunc(const TByteString& AName) : TMathFunc(AName, 2, true) {}
  void Exec(TCalcStack& Stack) override;
  bool CanOptimize(TCalcStack& Stack, TCalcFunc*& Func) override;
};

// A new constant, not registered.
TMathConst* AllocConst(const TByteString& Name, double Value);
// Registers F (taking over the caller's reference) at the head of its bucket;
// it shadows earlier functions of the same name.
void AddMathFunc(TMathFunc* F);
// The function of that name (case-insensitive) with a reference for the
// caller, or nil.
TCalcFunc* FindMathFunc(const String& Name);
TCalcFunc* FindMathFuncEx(const TByteString& Name, int32_t Offs, int32_t Count);
// Releases every registered function (also run at process exit).
void FinalizeMathLibrary();
