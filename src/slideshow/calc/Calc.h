#pragma once
// Infix arithmetic expressions compiled into flat command lists for the
// calculator's stack machine.
//
// The parser folds constants and merges constant operands into the commands
// that use them as it emits, so a modifier expression that runs on every
// frame stays short. Names are resolved through the caller's resolver, then
// through the function library. Errors are reported in ErrorCode, ErrorText
// and Token, never raised; the nesting of brackets and function arguments is
// bounded, so no text can exhaust the parser's own stack.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/Types.h"
#include "slideshow/calc/CalcUtils.h"

enum TCalcCmdCode : int32_t {
  cc_Load = 0,  // push Value
  cc_Neg,       // T := -T
  cc_Add,       // b := pop; T := T + b
  cc_Sub,
  cc_Mul,
  cc_Div,
  cc_AddC,  // T := T + Value
  cc_MulC,  // T := T * Value
  cc_CSub,  // T := Value - T
  cc_CDiv,  // T := Value / T
  cc_Call,  // cc_Call + n: Func->Exec with n parameters
};

// The display name of a command code: "load" ... "call", then "call(n)".
String CmdCode2Str(int32_t Code);

struct TCalcCmd {
  int32_t Cmd = cc_Load;
  TCalcFunc* Func = nullptr;  // calls only; one reference owned by the list
  double Value = 0;           // loads and the constant commands
};

// Owns one reference to the function of each call.
class TCalcCmdList {
public:
  TCalcCmdList() = default;
  TCalcCmdList(const TCalcCmdList&) = delete;
  TCalcCmdList& operator=(const TCalcCmdList&) = delete;
  TCalcCmdList(TCalcCmdList&& O) noexcept;
  TCalcCmdList& operator=(TCalcCmdList&& O) noexcept;
  ~TCalcCmdList() { Clear(); }

  std::vector<TCalcCmd> Items;  // length = capacity (16 on first use, doubled)
  int32_t Count = 0;

  int32_t GetCount() const { return Count; }
  const TCalcCmd& operator[](int32_t I) const { return Items[size_t(I)]; }
  // Appends a command carrying a constant; returns its index.
  int32_t Add(int32_t Cmd, double Value = 0);
  // Appends a call, taking over the caller's reference to Func.
  int32_t AddCall(TCalcFunc* Func);
  // Removes a command, releasing a call's function.
  void Delete(int32_t I);
  void Clear();
  // Runs the list on Stack. An empty list succeeds at once; an empty stack
  // starts with a top of 0. False when a step raised (the stack keeps the
  // state it reached).
  bool Exec(TCalcStack& Stack) const;
};

// Resolver: the function named by Count bytes of Name from Offs, with a
// reference for the caller, or nil.
using TOnFindFunc = std::function<TCalcFunc*(const TByteString& Name, int32_t Offs, int32_t Count)>;

enum TCalcError : int32_t {
  ce_None = 0,
  ce_Expected = 1,
  ce_NumberFormat = 2,
  ce_DivByZero = 3,
  ce_Unknown = 4,
  ce_FuncCall = 5,
  ce_TooDeep = 6,
};

// The text of an error code; empty for an unknown code.
String CalcErrorText(int32_t Code);

// Bracket and argument nesting the parser accepts.
inline constexpr int32_t MaxCalcNesting = 256;

struct TExpressionParser {
  TOnFindFunc OnFind;
  TPoint Token;  // byte start and end of the current token in Source
  int32_t EndPos = 0;
  int32_t TokenKind = -1;  // -1 end, 0 other character, 1 operator, 2 number, 3 identifier
  TByteString Source;
  TCalcCmdList Cmds;
  int32_t ErrorCode = ce_None;
  // What was expected (code 1) or the function's name (code 5).
  String ErrorText;

  // Parses Count bytes of Source from Start (clipped) into Cmds; on failure
  // Cmds is emptied and ErrorCode, ErrorText and Token tell what and where.
  bool ParseEx(int32_t Start, int32_t Count, const TOnFindFunc& AOnFind);
  bool Parse(int32_t Start, int32_t Count) { return ParseEx(Start, Count, nullptr); }
  // Parses the whole of S. 0 on success, else the error position: the
  // characters of S before the failing token + the token's bytes + 1.
  // Source is emptied afterwards.
  int32_t ParseStr(const String& S, const TOnFindFunc& AOnFind);
  // True when Cmds is a single load (a constant expression).
  bool GetResult(double& Value) const;
  void Clear() { Cmds.Clear(); }

private:
  int32_t Depth = 0;

  bool NextToken();
  bool IsOp(char C) const;
  void SetError(int32_t Code, const String& Text);
  bool ParseSum();
  bool ParseChain(bool Sums);
  bool ParseOperand();
  bool ParseIdentifier();
  void EmitFunc(TCalcFunc* F, const TPoint& NameToken);
  void EmitOperator(char Op);
  void EmitNeg();
  void AddConst(double K);
  void MulConst(double K);
  // Index of the first command of the last complete operand.
  int32_t OperandStart() const;
};

// Evaluates Expr with the library only; false when parsing or running fails.
bool Calc(const String& Expr, double& Value);
