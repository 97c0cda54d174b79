#pragma once
// File masks such as `*.jpg; *.png | thumb*`.
//
// A compound mask is a list of include masks, optionally followed by '|' and a
// list of exclude masks, separated by ',' or ';'. A single mask is a sequence
// of literal text, '*' (any run, the empty one included), '?' (one character)
// and '.'; double quotes protect spaces and letters (not wildcards, dots or
// separators). Matching ignores letter case, and a mask dot also matches the
// end of a name without a dot, so `*.*` matches every name and `*.` matches
// names without a dot.
//
// A compiled mask is not changed by Check; one thread uses a mask object at a
// time.

#include <cstdint>

#include "base/Exception.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

// A mask text that breaks the grammar; the message names the fault and its
// 1-based position.
VC_DECLARE_EXCEPTION(EFileMaskParsing, TCommonException);

enum class TMaskPartKind : uint8_t {
  mpk_Equal,   // literal text (Model, folded)
  mpk_Any,     // '*'
  mpk_Single,  // '?'
  mpk_Dot      // '.', DotIndex counting the mask's dots from 0
};

// One part of a single mask; parts form a chain that owns its tail.
class TMaskPart : public TRefObject {
public:
  // Appends the new part to the chain under construction (First..Last).
  TMaskPart(TMaskPart*& First, TMaskPart*& Last, TMaskPartKind Kind, String Model = String(), int32_t DotIndex = 0);
  TMaskPart* GetNext() const { return FNext; }

  const TMaskPartKind Kind;
  const String Model;
  const int32_t DotIndex;

protected:
  void Dispose() override;

private:
  friend class TSingleFileMask;
  TMaskPart* FNext = nullptr;
  int32_t FMinRest = 0;     // the fewest characters this part and those after it match
  bool FFixedRest = false;  // no '*' or '.' from here on: they match exactly FMinRest characters
};

class TSingleFileMask : public TRefObject {
public:
  TSingleFileMask() = default;
  // Parses Text as exactly one single mask; raises EFileMaskParsing when a
  // separator ends it early.
  void SetMask(const String& Text);
  // Parses one single mask from Pos; leaves Pos at the character that ended it
  // (a separator, '|', or length + 1).
  void SetMaskEx(const String& Text, int32_t& Pos);
  // False for a mask without parts. Runs without recursion, however many
  // '*' it has; a mask that needs more characters than the name has fails at
  // once, and the parts after the last '*' are tried only at the name's end.
  bool Check(const String& Name) const;
  const String& GetMask() const { return FMask; }
  TSingleFileMask* GetNext() const { return FNext; }

protected:
  void Dispose() override;

private:
  friend class TCompoundFileMask;
  void ReleaseParts();
  void MeasureParts();
  TSingleFileMask* FNext = nullptr;  // following mask of its list, owned
  TMaskPart* FFirst = nullptr;
  String FMask;
};

class TCompoundFileMask : public TRefObject {
public:
  TCompoundFileMask() = default;
  // Compiles Text (nothing when it equals the current text). On a parse error
  // the new text is kept with the masks read before the error.
  void SetMask(const String& Text);
  // False when an exclude mask matches; else true when there are no include
  // masks or one of them matches.
  bool Check(const String& Name) const;
  void Clear();
  const String& GetMask() const { return FMask; }

protected:
  void Dispose() override;

private:
  String FMask;
  TSingleFileMask* FInclude = nullptr;
  TSingleFileMask* FExclude = nullptr;
};
