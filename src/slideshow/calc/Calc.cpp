/*
 * Turns infix text into a flat postfix command list and runs that list on a stack whose top value
 * is kept apart from the rest. ParseEx drives a recursive descent: ParseChain handles sums and
 * products, ParseOperand signs, brackets and numbers, and ParseIdentifier names. Each of them
 * expects the current token to be loaded already and leaves the first token it can't use. Commands
 * are emitted as soon as their operands are complete, and the Emit methods look back at the end of
 * Cmds to fold or merge constants. The first error stops the tokenizer, which unwinds the whole
 * descent.
 */
#include "slideshow/calc/Calc.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "base/UTF8.h"

namespace {

// Tolerance for dropping merged constants that do nothing: an addend this close to 0, or a factor
// this close to 1 or -1. So x + 1e-9 compiles to x alone.
constexpr double Eps = 1e-8;

// Values each command takes from the stack.
int32_t OperandCount(int32_t Cmd) {
  switch (Cmd) {
    case cc_Load: return 0;
    case cc_Add: case cc_Sub: case cc_Mul: case cc_Div: return 2;
    // A call carries its parameter count in the code, so cc_Call + 3 takes three values. The other
    // codes left here rework the top in place and take one.
    default: return Cmd >= cc_Call ? Cmd - cc_Call : 1;
  }
}

bool IsDigit(uint8_t C) { return C >= '0' && C <= '9'; }
bool IsLetter(uint8_t C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }

}  // namespace

String CmdCode2Str(int32_t Code) {
  static const char16_t* const Names[] = {u"load", u"neg",  u"add",  u"sub",  u"mul",  u"div",
                                          u"addc", u"mulc", u"csub", u"cdiv", u"call"};
  // cc_Call itself is in the table, so a call without parameters prints as "call", and cc_Call + 2
  // as "call(2)".
  if (Code >= 0 && Code <= cc_Call) return Names[Code];
  return u"call(" + IntToStr(Code - cc_Call) + u")";
}

String CalcErrorText(int32_t Code) {
  static const char16_t* const Texts[] = {u"No Error",
                                          u"Expected",
                                          u"Invalid Number Format",
                                          u"Division by Zerro",
                                          u"Unknown Function or Variable",
                                          u"Function Call Error",
                                          u"Expression Nested Too Deeply"};
  return Code >= 0 && Code <= ce_TooDeep ? String(Texts[Code]) : String();
}

// ---- Command list ------------------------------------------------------------

TCalcCmdList::TCalcCmdList(TCalcCmdList&& O) noexcept
    : Items(std::move(O.Items)), Count(std::exchange(O.Count, 0)) {}

// The references held so far are released before the new items arrive. Without the self test,
// Clear would drop the very commands being moved.
TCalcCmdList& TCalcCmdList::operator=(TCalcCmdList&& O) noexcept {
  if (this != &O) {
    Clear();
    Items = std::move(O.Items);
    Count = std::exchange(O.Count, 0);
  }
  return *this;
}

// Items.size() serves as the capacity and Count as the length, so a slot may be a reused one; that
// is why each field is written, Func included.
int32_t TCalcCmdList::Add(int32_t Cmd, double Value) {
  if (size_t(Count) >= Items.size()) Items.resize(Items.empty() ? 16 : Items.size() * 2);
  TCalcCmd& C = Items[size_t(Count)];
  C.Cmd = Cmd;
  C.Func = nullptr;
  C.Value = Value;
  return Count++;
}

// The parameter count goes into the command code, where OperandCount finds it. Func is set after
// Add because Add resets that field.
int32_t TCalcCmdList::AddCall(TCalcFunc* Func) {
  const int32_t I = Add(cc_Call + Func->ParamCount);
  Items[size_t(I)].Func = Func;
  return I;
}

void TCalcCmdList::Delete(int32_t I) {
  if (I < 0 || I >= Count) return;
  TRefObject::Free(Items[size_t(I)].Func);
  for (int32_t J = I; J + 1 < Count; ++J) Items[size_t(J)] = Items[size_t(J + 1)];
  --Count;
  // After the shift the last slot still holds a copy of its neighbour's Func. Resetting it keeps
  // one pointer per owned reference.
  Items[size_t(Count)] = TCalcCmd();
}

// The slots stay allocated for the next parse, so each Func is nulled as it is released.
void TCalcCmdList::Clear() {
  for (int32_t I = 0; I < Count; ++I) TRefObject::Free(std::exchange(Items[size_t(I)].Func, nullptr));
  Count = 0;
}

bool TCalcCmdList::Exec(TCalcStack& S) const {
  if (Count == 0) return true;
  // With nothing on the stack, a command that works on the top starts from 0 instead of a stale
  // value.
  if (S.Count == 0) S.Top = 0;
  // The top and the count live in locals; the stack is brought up to date
  // before a function runs (or the stack grows) and read back afterwards.
  double Top = S.Top;
  int32_t N = S.Count;
  double* D = S.Data.data();
  size_t Cap = S.Data.size();
  auto Sync = [&] {
    S.Top = Top;
    S.Count = N;
  };
  auto Reload = [&] {
    Top = S.Top;
    N = S.Count;
    D = S.Data.data();
    Cap = S.Data.size();
  };
  // The top isn't in Data: with N values, Data holds the lower N - 1. Pushing onto an empty stack
  // therefore writes no element, and otherwise the old top is spilled to D[N - 1] first.
  auto Push = [&](double V) {
    if (N > 0) {
      if (size_t(N - 1) >= Cap) {
        Sync();
        S.Grow();
        Reload();
      }
      D[N - 1] = Top;
    }
    Top = V;
    ++N;
  };
  // Returns the right operand and brings the left one up into Top, so "10 4 sub" leaves B = 4 and
  // computes 10 - 4. With one value or none there is nothing to bring up, and Top stays as it is.
  auto PopB = [&] {
    const double B = Top;
    if (N > 1) Top = D[N - 2];
    if (N > 0) --N;
    return B;
  };
  try {
    for (const TCalcCmd *C = Items.data(), *End = C + Count; C != End; ++C) {
      switch (C->Cmd) {
        case cc_Load: Push(C->Value); break;
        case cc_Neg: Top = -Top; break;
        case cc_Add: { const double B = PopB(); Top += B; break; }
        case cc_Sub: { const double B = PopB(); Top -= B; break; }
        case cc_Mul: { const double B = PopB(); Top *= B; break; }
        case cc_Div: { const double B = PopB(); Top /= B; break; }
        case cc_AddC: Top += C->Value; break;
        case cc_MulC: Top *= C->Value; break;
        case cc_CSub: Top = C->Value - Top; break;
        case cc_CDiv: Top = C->Value / Top; break;
        default:
          // A function that exposes its value by pointer is read directly, without a call. The
          // read happens on each run, so a value changed between two runs is picked up without
          // parsing again.
          if (const double* P = C->Func->ValuePtr) {
            Push(*P);
            break;
          }
          Sync();
          C->Func->Exec(S);
          // The function may have popped, pushed or made Data reallocate, so the cached pointer
          // and capacity can't be used any further.
          Reload();
          break;
      }
    }
  } catch (...) {
    // No Sync here: the locals may be older than what the function left in S and would overwrite
    // it.
    return false;  // the stack holds the state the failing step left
  }
  Sync();
  return true;
}

// ---- Parser ------------------------------------------------------------------

void TExpressionParser::SetError(int32_t Code, const String& Text) {
  if (ErrorCode != ce_None) return;
  ErrorCode = Code;
  ErrorText = Text;
}

// Scans on from the end of the previous token. At the end of the range it yields an empty token of
// kind -1 and still returns true; false means an error is set.
bool TExpressionParser::NextToken() {
  if (ErrorCode != ce_None) return false;
  int32_t P = Token.Y;
  while (P < EndPos && Source.GetChar(P) <= 32) ++P;
  Token.X = P;
  if (P >= EndPos) {
    Token.Y = P;
    TokenKind = -1;
    return true;
  }
  const uint8_t C = Source.GetChar(P);
  switch (C) {
    case '(': case ')': case '*': case '+': case ',': case '-': case '/':
      Token.Y = P + 1;
      TokenKind = 1;
      return true;
    default: break;
  }
  // A number has to start with a digit: "5." is accepted, but ".5" gives a token of kind 0, which
  // ParseOperand rejects.
  if (IsDigit(C)) {
    while (P < EndPos && IsDigit(Source.GetChar(P))) ++P;
    if (P < EndPos && Source.GetChar(P) == '.') {
      ++P;
      while (P < EndPos && IsDigit(Source.GetChar(P))) ++P;
    }
    if (P < EndPos && (Source.GetChar(P) == 'e' || Source.GetChar(P) == 'E')) {
      ++P;
      if (P < EndPos && (Source.GetChar(P) == '+' || Source.GetChar(P) == '-')) ++P;
      // An exponent needs at least one digit. The token is closed first, so that for "2e+" the
      // error covers all three bytes.
      if (P >= EndPos || !IsDigit(Source.GetChar(P))) {
        Token.Y = P;
        TokenKind = 2;
        SetError(ce_NumberFormat, String());
        return false;
      }
      while (P < EndPos && IsDigit(Source.GetChar(P))) ++P;
    }
    Token.Y = P;
    TokenKind = 2;
    return true;
  }
  if (IsLetter(C)) {
    while (P < EndPos && (IsLetter(Source.GetChar(P)) || IsDigit(Source.GetChar(P)) || Source.GetChar(P) == '.')) ++P;
    Token.Y = P;
    TokenKind = 3;
    return true;
  }
  Token.Y = P + 1;
  TokenKind = 0;
  return true;
}

bool TExpressionParser::IsOp(char C) const {
  return TokenKind == 1 && Source.GetChar(Token.X) == uint8_t(C);
}

bool TExpressionParser::ParseEx(int32_t Start, int32_t Count, const TOnFindFunc& AOnFind) {
  OnFind = AOnFind;
  Cmds.Clear();
  ErrorCode = ce_None;
  ErrorText.clear();
  Depth = 0;
  const int32_t Len = Source.GetLen();
  if (Start < 0) Start = 0;
  if (Start > Len) Start = Len;
  if (Count < 0) Count = 0;
  // Compares with the remaining length rather than adding first, so a huge Count can't overflow
  // Start + Count.
  EndPos = Count > Len - Start ? Len : Start + Count;
  Token = {Start, Start};
  TokenKind = -1;
  // A token left over after a complete sum, such as the second number in "2 3", means an operator
  // is absent.
  if (NextToken() && ParseSum() && TokenKind != -1) SetError(ce_Expected, u"Operator");
  OnFind = nullptr;
  if (ErrorCode != ce_None) {
    Cmds.Clear();
    return false;
  }
  return true;
}

int32_t TExpressionParser::ParseStr(const String& S, const TOnFindFunc& AOnFind) {
  Source = StringToByteString(S);
  int32_t Result = 0;
  // When parsing fails, Token marks where the parser stood, which can be past the cause. In "1/0"
  // the 0 has been consumed before the division is emitted, so Token is the empty one at offset 3
  // and the result is 3 + 0 + 1 = 4.
  if (!ParseEx(0, Source.GetLen(), AOnFind)) {
    // Characters before the token: UTF-8 lead bytes, a 4-byte sequence
    // standing for two UTF-16 units.
    int32_t Chars = 0;
    for (int32_t I = 0; I < Token.X && I < Source.GetLen(); ++I) {
      const uint8_t B = Source.GetChar(I);
      if (B >= 0xF0)
        Chars += 2;
      else if ((B & 0xC0) != 0x80)
        ++Chars;
    }
    Result = Chars + (Token.Y - Token.X) + 1;
  }
  Source = TByteString();
  return Result;
}

bool TExpressionParser::GetResult(double& Value) const {
  // Relies on folding during the parse: "2*(3+4)" has already shrunk to a single load of 14.
  if (Cmds.Count != 1 || Cmds[0].Cmd != cc_Load) return false;
  Value = Cmds[0].Value;
  return true;
}

bool TExpressionParser::ParseSum() { return ParseChain(true); }

// A sum of products (Sums) or a product of operands; each operator is
// emitted after its right operand.
bool TExpressionParser::ParseChain(bool Sums) {
  const char OpA = Sums ? '+' : '*', OpB = Sums ? '-' : '/';
  auto Part = [&] { return Sums ? ParseChain(false) : ParseOperand(); };
  if (!Part()) return false;
  // Looping instead of recursing makes operators of equal rank group from the left: 10-4-3 emits
  // 10-4 first and then subtracts 3, giving 3.
  while (IsOp(OpA) || IsOp(OpB)) {
    const char Op = char(Source.GetChar(Token.X));
    if (!NextToken() || !Part()) return false;
    EmitOperator(Op);
    if (ErrorCode != ce_None) return false;
  }
  return true;
}

bool TExpressionParser::ParseOperand() {
  bool Negate = false;
  // Signs are collected in a loop, so a long run of them uses no nesting, and "--3" cancels out to
  // 3. The negation is emitted after the operand but before any operator that follows, so it binds
  // tighter than * and /.
  while (IsOp('+') || IsOp('-')) {
    if (Source.GetChar(Token.X) == '-') Negate = !Negate;
    if (!NextToken()) return false;
  }
  if (IsOp('(')) {
    // Failing paths leave Depth raised; ParseEx resets it before the next parse.
    if (++Depth > MaxCalcNesting) {
      SetError(ce_TooDeep, String());
      return false;
    }
    if (!NextToken() || !ParseSum()) return false;
    --Depth;
    if (!IsOp(')')) {
      SetError(ce_Expected, u"Operator or \")\"");
      return false;
    }
    if (!NextToken()) return false;
  } else if (TokenKind == 2) {
    double V = 0;
    const char* B = reinterpret_cast<const char*>(Source.Data()) + Token.X;
    const auto R = std::from_chars(B, B + (Token.Y - Token.X), V);
    // The conversion must use up the whole token. A value outside the range of double, such as
    // 1e999, is reported as a number format error too.
    if (R.ec != std::errc() || R.ptr != B + (Token.Y - Token.X)) {
      SetError(ce_NumberFormat, String());
      return false;
    }
    Cmds.Add(cc_Load, V);
    if (!NextToken()) return false;
  } else if (TokenKind == 3) {
    if (!ParseIdentifier()) return false;
  } else {
    SetError(ce_Expected, u"Expression");
    return false;
  }
  if (Negate) EmitNeg();
  return true;
}

bool TExpressionParser::ParseIdentifier() {
  const TPoint NameToken = Token;
  const int32_t Len = Token.Y - Token.X;
  // The caller's resolver is asked first, so it can replace a library function of the same name.
  TCalcFunc* F = OnFind ? OnFind(Source, Token.X, Len) : nullptr;
  if (!F) F = FindMathFuncEx(Source, Token.X, Len);
  if (!F) {
    SetError(ce_Unknown, String());
    return false;
  }
  // Holds the reference from the lookup, so that each early return below releases it.
  TRef<TCalcFunc> Holder = TRef<TCalcFunc>::Adopt(F);
  if (!NextToken()) return false;
  // A function without parameters is written bare. A "(" after it stays the current token and is
  // then reported by whichever caller finds it.
  if (F->ParamCount > 0) {
    if (!IsOp('(')) {
      SetError(ce_Expected, u"(");
      return false;
    }
    if (++Depth > MaxCalcNesting) {
      SetError(ce_TooDeep, String());
      return false;
    }
    for (int32_t I = 0; I < F->ParamCount; ++I) {
      // NextToken steps over the "(" on the first pass and over a "," on later ones. A surplus
      // argument leaves a "," where the ")" check below expects the bracket.
      if (!NextToken() || !ParseSum()) return false;
      if (I + 1 < F->ParamCount && !IsOp(',')) {
        SetError(ce_Expected, u",");
        return false;
      }
    }
    --Depth;
    if (!IsOp(')')) {
      SetError(ce_Expected, u")");
      return false;
    }
    if (!NextToken()) return false;
  }
  EmitFunc(Holder.Detach(), NameToken);
  return ErrorCode == ce_None;
}

// Takes over the reference to F. Three outcomes are possible: a pure function with constant
// arguments becomes one load, one with some constant arguments at the end may be swapped for a
// specialised function, and otherwise a plain call is emitted. In the first two, Holder releases
// F.
void TExpressionParser::EmitFunc(TCalcFunc* F, const TPoint& NameToken) {
  TRef<TCalcFunc> Holder = TRef<TCalcFunc>::Adopt(F);
  if (F->Pure) {
    int32_t Loads = 0;
    while (Loads < F->ParamCount && Loads < Cmds.Count && Cmds[Cmds.Count - 1 - Loads].Cmd == cc_Load) ++Loads;
    TCalcStack Scratch;
    for (int32_t I = Cmds.Count - Loads; I < Cmds.Count; ++I) Scratch.Push(Cmds[I].Value);
    if (Loads == F->ParamCount) {
      bool Ok = true;
      try {
        F->Exec(Scratch);
      } catch (...) {
        Ok = false;
      }
      if (!Ok) {
        SetError(ce_FuncCall, F->Name.ToString());
        // The parser has already read past the closing bracket, so the error is moved back to the
        // function's name.
        Token = NameToken;
        return;
      }
      for (int32_t I = 0; I < Loads; ++I) Cmds.Delete(Cmds.Count - 1);
      Cmds.Add(cc_Load, Scratch.Top);
      return;
    }
    TCalcFunc* Replacement = nullptr;
    if (Loads > 0 && F->CanOptimize(Scratch, Replacement) && Replacement) {
      // The replacement has absorbed some trailing constants, and their loads must go. For
      // Power(x, 2) with a variable x, Sqr takes one parameter instead of two, so one load is
      // deleted and x remains as its argument.
      const int32_t Drop = F->ParamCount - Replacement->ParamCount;
      for (int32_t I = 0; I < Drop && Cmds.Count > 0; ++I) Cmds.Delete(Cmds.Count - 1);
      Cmds.AddCall(Replacement);
      return;
    }
  }
  Cmds.AddCall(Holder.Detach());
}

// Walks back, counting the values still needed. For "x y add", add raises Need from 1 to 2, y
// lowers it to 1 and x to 0, so the operand starts at x.
int32_t TExpressionParser::OperandStart() const {
  int32_t Need = 1;
  for (int32_t I = Cmds.Count - 1; I >= 0; --I) {
    Need += OperandCount(Cmds[I].Cmd) - 1;
    if (Need <= 0) return I;
  }
  return 0;
}

// Both operands are already at the end of Cmds, the right one last. The cases run from cheapest
// result to dearest: fold two constants, merge a constant right operand, merge a constant left
// one, and only then emit a two-operand command.
void TExpressionParser::EmitOperator(char Op) {
  const int32_t N = Cmds.Count;
  const bool LastLoad = N >= 1 && Cmds[N - 1].Cmd == cc_Load;
  const bool BothLoads = LastLoad && N >= 2 && Cmds[N - 2].Cmd == cc_Load;
  const double B = LastLoad ? Cmds[N - 1].Value : 0;
  // Catches a divisor that has folded to zero as well, as in x/(2-2). A divisor known only at run
  // time isn't checked.
  if (Op == '/' && LastLoad && B == 0) {
    SetError(ce_DivByZero, String());
    return;
  }
  if (BothLoads) {
    const double A = Cmds[N - 2].Value;
    double R = 0;
    switch (Op) {
      case '+': R = A + B; break;
      case '-': R = A - B; break;
      case '*': R = A * B; break;
      default: R = A / B; break;
    }
    Cmds.Delete(N - 1);
    Cmds.Items[size_t(N - 2)].Value = R;
    return;
  }
  if (LastLoad) {
    // Once the right-hand load is gone, the list ends with the left operand's last command, which
    // the constant can merge into. Subtraction and division become adding -B and multiplying by
    // 1/B.
    Cmds.Delete(N - 1);
    switch (Op) {
      case '+': AddConst(B); break;
      case '-': AddConst(-B); break;
      case '*': MulConst(B); break;
      default: MulConst(1.0 / B); break;
    }
    return;
  }
  // The command just before the right operand ends the left one; if it is a load, it is the entire
  // left operand. "10 - x" drops the load and becomes x followed by csub 10.
  const int32_t Left = OperandStart() - 1;
  if (Left >= 0 && Cmds[Left].Cmd == cc_Load) {
    const double C = Cmds[Left].Value;
    Cmds.Delete(Left);
    switch (Op) {
      case '+': AddConst(C); break;
      case '-': Cmds.Add(cc_CSub, C); break;
      case '*': MulConst(C); break;
      default: Cmds.Add(cc_CDiv, C); break;
    }
    return;
  }
  switch (Op) {
    case '+': Cmds.Add(cc_Add); break;
    case '-': Cmds.Add(cc_Sub); break;
    case '*': Cmds.Add(cc_Mul); break;
    default: Cmds.Add(cc_Div); break;
  }
}

// If the list ends with a load, the operand is that constant alone, so its sign is flipped in
// place.
void TExpressionParser::EmitNeg() {
  if (Cmds.Count > 0 && Cmds[Cmds.Count - 1].Cmd == cc_Load)
    Cmds.Items[size_t(Cmds.Count - 1)].Value = -Cmds[Cmds.Count - 1].Value;
  else
    Cmds.Add(cc_Neg);
}

// Merges into the preceding command where the algebra allows: (T + c) + K and (c - T) + K both
// just change c, and -T + K becomes K - T. So x + 3 - 3 reaches an addend of 0 and compiles to x.
void TExpressionParser::AddConst(double K) {
  const int32_t Last = Cmds.Count - 1;
  if (Last >= 0 && (Cmds[Last].Cmd == cc_AddC || Cmds[Last].Cmd == cc_CSub)) {
    Cmds.Items[size_t(Last)].Value += K;
  } else if (Last >= 0 && Cmds[Last].Cmd == cc_Neg) {
    Cmds.Delete(Last);
    Cmds.Add(cc_CSub, K);
  } else {
    Cmds.Add(cc_AddC, K);
  }
  TCalcCmd& C = Cmds.Items[size_t(Cmds.Count - 1)];
  if (std::fabs(C.Value) < Eps) {
    if (C.Cmd == cc_AddC)
      Cmds.Delete(Cmds.Count - 1);
    else if (C.Cmd == cc_CSub)
      C = TCalcCmd{cc_Neg, nullptr, 0};
  }
}

// The counterpart for factors: (T * c) * K and (c / T) * K scale c, and -T * K becomes T * -K. A
// factor that reaches 1 disappears, as in x * 0.5 * 2, and one that reaches -1 turns into a
// negation.
void TExpressionParser::MulConst(double K) {
  const int32_t Last = Cmds.Count - 1;
  if (Last >= 0 && (Cmds[Last].Cmd == cc_MulC || Cmds[Last].Cmd == cc_CDiv)) {
    Cmds.Items[size_t(Last)].Value *= K;
  } else if (Last >= 0 && Cmds[Last].Cmd == cc_Neg) {
    Cmds.Delete(Last);
    Cmds.Add(cc_MulC, -K);
  } else {
    Cmds.Add(cc_MulC, K);
  }
  TCalcCmd& C = Cmds.Items[size_t(Cmds.Count - 1)];
  if (C.Cmd == cc_MulC) {
    if (std::fabs(C.Value - 1) < Eps)
      Cmds.Delete(Cmds.Count - 1);
    else if (std::fabs(C.Value + 1) < Eps)
      C = TCalcCmd{cc_Neg, nullptr, 0};
  }
}

bool Calc(const String& Expr, double& Value) {
  TExpressionParser P;
  if (P.ParseStr(Expr, nullptr) != 0) return false;
  // A constant expression needs no run. Others, for example those using Rnd, are executed; on
  // failure Value is left untouched.
  if (P.GetResult(Value)) return true;
  TCalcStack S;
  if (!P.Cmds.Exec(S) || S.Count < 1) return false;
  Value = S.Top;
  return true;
}
