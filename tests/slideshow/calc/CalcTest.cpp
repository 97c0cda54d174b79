/*
 * Checks the expression calculator: the parser, which turns text into a folded command list, the
 * list's execution on a TCalcStack, and the shared library of named functions. Tables of sources
 * cover the compiled commands, the reported errors and the computed values. Names are looked up
 * through a resolver passed to ParseStr, and library names also work with a null resolver.
 * ParseStr returns 0 on success and otherwise an error position, so zero must come back before
 * Cmds is executed. Random tests seed the process generator first to be repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CalcTestUtil.h"
#include "base/Random.h"
#include "base/UTF8.h"

namespace {

String U(const std::string& S) { return UTF8ToWideString(S); }

struct TCompileCase {
  const char* Source;
  const char* Cmds;
};

class CompileTable : public testing::TestWithParam<TCompileCase> {};

TEST_P(CompileTable, FoldsAndMergesConstants) {
  TTestResolver R;
  TExpressionParser P;
  ASSERT_EQ(P.ParseStr(U(GetParam().Source), R.Func()), 0) << WideStringToUTF8(P.ErrorText);
  EXPECT_EQ(CmdsText(P.Cmds), GetParam().Cmds);
}

// Constants merge wherever one operand is known: x*2*3 becomes one mulc 6, and x/4 becomes mulc
// 0.25. The csub and cdiv commands put the constant on the left, so -x+3 compiles to 3-x. An
// exponent within a small tolerance of 2 turns Pow into Sqr, while Rnd stays a call.
INSTANTIATE_TEST_SUITE_P(
    Parser, CompileTable,
    testing::Values(TCompileCase{"2+3*4", "load 14"}, TCompileCase{"-(2)", "load -2"}, TCompileCase{"--5", "load 5"},
                    TCompileCase{"x*2*3", "call(x) mulc 6"}, TCompileCase{"x*1", "call(x)"},
                    TCompileCase{"x*-1", "call(x) neg"}, TCompileCase{"1-x", "call(x) csub 1"},
                    TCompileCase{"1/x", "call(x) cdiv 1"}, TCompileCase{"x+0", "call(x)"},
                    TCompileCase{"x/4", "call(x) mulc 0.25"}, TCompileCase{"2*x", "call(x) mulc 2"},
                    TCompileCase{"x+1+2", "call(x) addc 3"}, TCompileCase{"-x+3", "call(x) csub 3"},
                    TCompileCase{"-x*4", "call(x) mulc -4"}, TCompileCase{"x-y", "call(x) call(y) sub"},
                    TCompileCase{"x*(y+1)", "call(x) call(y) addc 1 mul"},
                    TCompileCase{"Sin(0)", "load 0"}, TCompileCase{"Rnd", "call(Rnd)"},
                    TCompileCase{"Pi*2", "load 6.28318530717959"},
                    TCompileCase{"Pow(x, 2)", "call(x) call(Sqr)"},
                    TCompileCase{"Pow(x, 2.0000001)", "call(x) call(Sqr)"},
                    TCompileCase{"Pow(x, 3)", "call(x) load 3 call(Pow)"},
                    TCompileCase{"Max(x, 1)", "call(x) load 1 call(Max)"},
                    TCompileCase{"  1.5e1 ", "load 15"}, TCompileCase{"SIN(x)", "call(x) call(Sin)"}));

struct TErrorCase {
  const char* Source;
  int32_t Code;
  const char* Text;
  int32_t Position;
};

class ErrorTable : public testing::TestWithParam<TErrorCase> {};

// The returned position counts from 1 and lies just past the offending token: in "2^3" the
// unexpected '^' is character 2, giving 3. A failed parse leaves no commands behind.
TEST_P(ErrorTable, ReportsCodeTextAndPosition) {
  TTestResolver R;
  TExpressionParser P;
  EXPECT_EQ(P.ParseStr(U(GetParam().Source), R.Func()), GetParam().Position);
  EXPECT_EQ(P.ErrorCode, GetParam().Code);
  EXPECT_EQ(WideStringToUTF8(P.ErrorText), GetParam().Text);
  EXPECT_EQ(P.Cmds.GetCount(), 0);
}

// In x/(1-1) the divisor folds to 0 while compiling, so it is reported like x/0. Code 2 covers
// both incomplete numbers and ones too large for a double, such as 1e999.
INSTANTIATE_TEST_SUITE_P(
    Parser, ErrorTable,
    testing::Values(TErrorCase{"x/0", 3, "", 4}, TErrorCase{"x/(1-1)", 3, "", 8},
                    TErrorCase{"2^3", 1, "Operator", 3}, TErrorCase{"1e", 2, "", 3},
                    TErrorCase{"1e+", 2, "", 4}, TErrorCase{"Sin(1,2)", 1, ")", 7},
                    TErrorCase{"(1+2", 1, "Operator or \")\"", 5}, TErrorCase{"Rnd()", 1, "Operator", 5},
                    TErrorCase{"1+foo", 4, "", 6}, TErrorCase{"1+", 1, "Expression", 3},
                    TErrorCase{"Sin 1", 1, "(", 6}, TErrorCase{"Max(1 2)", 1, ",", 8},
                    TErrorCase{"", 1, "Expression", 1}, TErrorCase{"\xC3\xA9+1", 1, "Expression", 2},
                    TErrorCase{"1e999", 2, "", 6}));

TEST(Parser, WithoutResolverUnknownNameGivesPositionSix) {
  TExpressionParser P;
  EXPECT_EQ(P.ParseStr(u"1+foo", nullptr), 6);
  EXPECT_EQ(P.ErrorCode, ce_Unknown);
  EXPECT_EQ(CalcErrorText(ce_Unknown), u"Unknown Function or Variable");
  EXPECT_EQ(CalcErrorText(ce_DivByZero), u"Division by Zerro");
  // ParseStr does not keep its text in Source after it returns.
  EXPECT_TRUE(P.Source.IsEmpty());
}

TEST(Parser, ParseExCoversOnlyItsRange) {
  TExpressionParser P;
  P.Source = Data2ByteString("junk 2*3 junk");
  // The arguments are a zero-based offset and a length, so 5 and 3 select "2*3"; the surrounding
  // words would be unknown names.
  ASSERT_TRUE(P.ParseEx(5, 3, nullptr));
  double V = 0;
  ASSERT_TRUE(P.GetResult(V));
  EXPECT_EQ(V, 6);
}

TEST(Parser, DeepNestingIsAnErrorNotACrash) {
  // The brackets are never closed, so ce_TooDeep also shows that the depth limit stops the descent
  // before the end of the text is reached.
  for (const char* Open : {"(", "Sin(", "-("}) {
    std::string S;
    for (int I = 0; I < 100000; ++I) S += Open;
    S += "1";
    TExpressionParser P;
    EXPECT_GT(P.ParseStr(U(S), nullptr), 0) << Open;
    EXPECT_EQ(P.ErrorCode, ce_TooDeep) << Open;
  }
  std::string Ok;
  // Exactly MaxCalcNesting levels must still be accepted, which fixes the limit as inclusive.
  for (int I = 0; I < MaxCalcNesting; ++I) Ok += "(";
  Ok += "1";
  for (int I = 0; I < MaxCalcNesting; ++I) Ok += ")";
  TExpressionParser P;
  EXPECT_EQ(P.ParseStr(U(Ok), nullptr), 0);
}

TEST(Parser, LongFlatExpressionRunsWithSmallStack) {
  // Each step adds to the running sum at once, so the sum, x and y are the most that is pending.
  // With x = 3 and y = 5 the total is 3 + 20000*15 = 300003.
  std::string S = "x";
  for (int I = 0; I < 20000; ++I) S += "+x*y";
  TTestResolver R;
  TExpressionParser P;
  ASSERT_EQ(P.ParseStr(U(S), R.Func()), 0);
  TCalcStack St;
  ASSERT_TRUE(P.Cmds.Exec(St));
  EXPECT_EQ(St.Count, 1);
  EXPECT_EQ(St.Top, 3 + 20000 * 15);
}

TEST(CommandList, RunsAndFollowsFloatingPointRules) {
  TTestResolver R;
  // Unlike a constant zero divisor, x is known only when the list runs, so parsing succeeds and
  // the division yields infinity or NaN without an error.
  R.X = 0;
  TExpressionParser P;
  ASSERT_EQ(P.ParseStr(u"1/x", R.Func()), 0);
  TCalcStack S;
  ASSERT_TRUE(P.Cmds.Exec(S));
  EXPECT_TRUE(std::isinf(S.Top));
  ASSERT_EQ(P.ParseStr(u"x/x", R.Func()), 0);
  S.Clear();
  ASSERT_TRUE(P.Cmds.Exec(S));
  EXPECT_TRUE(std::isnan(S.Top));
}

TEST(CommandList, EmptyListSucceedsAndStepFailureIsReported) {
  TCalcCmdList L;
  TCalcStack S;
  EXPECT_TRUE(L.Exec(S));
  EXPECT_EQ(S.Count, 0);

  class TThrowing : public TCalcFunc {
  public:
    // The last argument marks the function as impure, which rules out evaluating it while
    // compiling.
    TThrowing() : TCalcFunc(Data2ByteString("boom"), 0, false) {}
    void Exec(TCalcStack&) override { throw Exception(u"boom"); }
  };
  L.Add(cc_Load, 1);
  L.AddCall(new TThrowing);
  // Exec turns the exception into a false result and leaves the stack as it was at that step, so
  // the loaded 1 is still there.
  EXPECT_FALSE(L.Exec(S));
  EXPECT_EQ(S.Count, 1);
  EXPECT_EQ(CmdCode2Str(L[1].Cmd), u"call");
  EXPECT_EQ(CmdCode2Str(cc_Call + 3), u"call(3)");
  L.Delete(1);
  EXPECT_EQ(L.GetCount(), 1);
}

TEST(CommandList, FoldingFailureOfPureFunctionIsError5AtItsName) {
  class TPureThrowing : public TCalcFunc {
  public:
    // Being pure with a constant argument, the function is run during folding, so its exception
    // surfaces as a parse error. Position 6 is just past the name in "1+Bad(2)", not past the
    // call.
    TPureThrowing() : TCalcFunc(Data2ByteString("Bad"), 1, true) {}
    void Exec(TCalcStack&) override { throw Exception(u"bad"); }
  };
  TExpressionParser P;
  // The resolver receives the source with an offset and a length, not an isolated name, so it must
  // cut out the slice itself.
  const auto Find = [](const TByteString& N, int32_t O, int32_t C) -> TCalcFunc* {
    return N.View().substr(size_t(O), size_t(C)) == "Bad" ? new TPureThrowing : nullptr;
  };
  EXPECT_EQ(P.ParseStr(u"1+Bad(2)", Find), 6);
  EXPECT_EQ(P.ErrorCode, ce_FuncCall);
  EXPECT_EQ(P.ErrorText, u"Bad");
}

TEST(CalcOneShot, EvaluatesWithLibraryOnly) {
  double V = 0;
  ASSERT_TRUE(Calc(u"Max(2,3)*2", V));
  EXPECT_EQ(V, 6);
  EXPECT_FALSE(Calc(u"x+1", V));
  Randomize32(7);
  ASSERT_TRUE(Calc(u"Rnd*0", V));
  EXPECT_EQ(V, 0);
}

struct TLibCase {
  const char* Expr;
  double Value;
};

class LibraryTable : public testing::TestWithParam<TLibCase> {};

TEST_P(LibraryTable, BuiltInValues) {
  double V = 0;
  ASSERT_TRUE(Calc(U(GetParam().Expr), V)) << GetParam().Expr;
  EXPECT_NEAR(V, GetParam().Value, 1e-12) << GetParam().Expr;
}

// Round sends ties to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Trunc goes toward zero, and
// Frac keeps the sign. Round(1e300) must return its argument although it is far outside the range
// of 64-bit integers.
INSTANTIATE_TEST_SUITE_P(
    Library, LibraryTable,
    testing::Values(TLibCase{"Round(2.5)", 2}, TLibCase{"Round(3.5)", 4}, TLibCase{"Round(-2.5)", -2},
                    TLibCase{"Trunc(-1.7)", -1}, TLibCase{"Ceil(-1.2)", -1}, TLibCase{"Ceil(1.2)", 2},
                    TLibCase{"Frac(-1.25)", -0.25}, TLibCase{"Min(1,1)", 1}, TLibCase{"Max(1,1)", 1},
                    TLibCase{"Min(2,-3)", -3}, TLibCase{"Lerp(10,20,0.25)", 12.5},
                    TLibCase{"ArcTan2(1,0)", M_PI / 2}, TLibCase{"Hypot(3,4)", 5}, TLibCase{"Sqrt(16)", 4},
                    TLibCase{"Sqr(-3)", 9}, TLibCase{"Abs(-3)", 3}, TLibCase{"Power(2,10)", 1024},
                    TLibCase{"Pow(9,0.5)", 3}, TLibCase{"Cotan(Pi/4)", 1}, TLibCase{"ArcCos(1)", 0},
                    TLibCase{"Cos(Pi)", -1}, TLibCase{"Tan(0)", 0}, TLibCase{"ArcSin(1)", M_PI / 2},
                    TLibCase{"ArcTan(1)", M_PI / 4}, TLibCase{"pi", M_PI}, TLibCase{"Round(1e300)", 1e300}));

TEST(Library, LookupIgnoresCaseAndCountsReferences) {
  // The lookups return an owned reference, which Adopt takes over without adding another. The
  // three held here plus the library's own give the count of at least 4.
  TRef<TCalcFunc> A = TRef<TCalcFunc>::Adopt(FindMathFunc(u"sin"));
  TRef<TCalcFunc> B = TRef<TCalcFunc>::Adopt(FindMathFunc(u"SIN"));
  TRef<TCalcFunc> C = TRef<TCalcFunc>::Adopt(FindMathFuncEx(Data2ByteString("(Sin)"), 1, 3));
  ASSERT_TRUE(A);
  EXPECT_EQ(A.Get(), B.Get());
  EXPECT_EQ(A.Get(), C.Get());
  EXPECT_GE(A->RefCount(), 4);
  EXPECT_EQ(FindMathFunc(u"NoSuchThing"), nullptr);
  EXPECT_EQ(FindMathFuncEx(Data2ByteString("Sin"), 0, 0), nullptr);
}

TEST(Library, LaterRegistrationShadows) {
  // The names differ only in case and still collide, so the later one wins. Nothing removes them
  // afterwards: they stay in the shared library for the tests that follow.
  AddMathFunc(AllocConst(Data2ByteString("ShadowMe"), 1));
  AddMathFunc(AllocConst(Data2ByteString("shadowme"), 2));
  double V = 0;
  ASSERT_TRUE(Calc(u"ShadowMe", V));
  EXPECT_EQ(V, 2);
}

TEST(Library, RndCoversZeroToOneAndIsNeverFolded) {
  Randomize32(12345);
  TExpressionParser P;
  ASSERT_EQ(P.ParseStr(u"Rnd*2", nullptr), 0);
  // Folding would freeze a single random number into the expression, so the call must remain.
  EXPECT_EQ(CmdsText(P.Cmds), "call(Rnd) mulc 2");
  TRef<TCalcFunc> Rnd = TRef<TCalcFunc>::Adopt(FindMathFunc(u"Rnd"));
  double Lo = 1, Hi = 0;
  for (int I = 0; I < 2000; ++I) {
    TCalcStack S;
    // The stack is new for each draw, so Top is exactly the number just pushed. The fixed seed
    // makes the bounds on Lo and Hi repeatable.
    Rnd->Exec(S);
    Lo = std::min(Lo, S.Top);
    Hi = std::max(Hi, S.Top);
  }
  EXPECT_GE(Lo, 0.0);
  EXPECT_LE(Hi, 1.0);
  EXPECT_LT(Lo, 0.01);
  EXPECT_GT(Hi, 0.99);
}

TEST(Stack, PushPopAndPoints) {
  TCalcStack S;
  for (int I = 1; I <= 20; ++I) S.Push(I);
  EXPECT_EQ(S.Count, 20);
  EXPECT_EQ(S.Pop(), 20);
  EXPECT_EQ(S.Top, 19);
  S.Clear();
  S.Push(7);
  S.Push(1.5);
  S.Push(2.5);
  // The last value pushed becomes Y and the one before it X, both narrowed to float, while the 7
  // beneath stays in place.
  const TFloatPoint P = S.PopPoint();
  EXPECT_EQ(P.X, 1.5f);
  EXPECT_EQ(P.Y, 2.5f);
  EXPECT_EQ(S.Count, 1);
  EXPECT_EQ(S.Top, 7);
  EXPECT_EQ(S.Pop(), 7);
  EXPECT_EQ(S.Count, 0);
  // Popping an empty stack must not drive Count below zero.
  S.Pop();
  EXPECT_EQ(S.Count, 0);
}

TEST(Stack, GrowthIsBounded) {
  TCalcStack S;
  EXPECT_THROW(
      for (int I = 0; I <= MaxCalcStackDepth + 1; ++I) S.Push(I), ECalcStackOverflow);
}

}  // namespace
