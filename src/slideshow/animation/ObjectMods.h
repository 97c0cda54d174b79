#pragma once
// Value modifiers: "Mod" children of a keyframe whose expression ("fn")
// rewrites one animated field after interpolation ("dst" a field such as
// "Pos.X"), remaps the time fraction of a group before interpolation ("dst"
// a group and ".T"), or only marks a group ("dst" a group and "."), which
// the "smooth" modifier uses to give the Pos group a spline tension.
// Modifiers act from their keyframe until the next keyframe that carries
// their group. A keyframe keeps its modifiers in chains per field and per
// group (TModList); a chain's head is the modifier added last, and chains
// run tail first, so modifiers act in file order.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "slideshow/animation/AnimatedFields.h"
#include "slideshow/calc/Calc.h"
#include "slideshow/filters/ObjectFilter.h"

class TKivObjectProps;
class TKivObjectMod;

// Chains of modifiers by index (field row or group), with the range of
// indices in use.
struct TModList {
  std::vector<TKivObjectMod*> Items;  // chain heads; capacity 4 on first use, doubled
  TByteRange Range = EMPTYRANGE;
};

// The chain at I; nil beyond the array.
TKivObjectMod* ModListGet(const TModList& L, int32_t I);
inline bool IsModAssigned(const TModList& L, int32_t I) { return ModListGet(L, I) != nullptr; }
// Chains Mod in front of the chain at I (taking over the caller's reference).
void ModListAdd(TModList& L, int32_t I, TKivObjectMod* Mod);
// Frees every chain and drops the array.
void ModListClear(TModList& L);
// Unites L's range into R when L has an array.
void ExpandRangeByList(TByteRange& R, const TModList& L);
// The index of the last '.' within S[Offs, Offs + Count); else Offs + Count
// clipped to S.
int32_t DotPos(const TByteString& S, int32_t Offs, int32_t Count);

// "value" of an expression: the value the modifier is applied to.
class TValueGetter : public TCalcFunc {
public:
  explicit TValueGetter(const TByteString& AName) : TCalcFunc(AName, 0, false) { ValuePtr = &Value; }
  double Value = 0;
  void Exec(TCalcStack& Stack) override { Stack.Push(Value); }
};

// The interpolation fraction of a group of a node.
class TTimeGetter : public TCalcFunc {
public:
  TTimeGetter(const TByteString& AName, TKivObjectProps* ANode, int32_t AGroup)
      : TCalcFunc(AName, 0, false), Node(ANode), Group(AGroup) {
    ValuePtr = FracOf(ANode, AGroup);
  }
  TKivObjectProps* Node;
  int32_t Group;
  void Exec(TCalcStack& Stack) override;

private:
  static const double* FracOf(TKivObjectProps* Node, int32_t Group);
};

// The current value of a field of a node.
class TFieldGetter : public TCalcFunc {
public:
  TFieldGetter(const TByteString& AName, TKivObjectProps* ANode, int32_t AField)
      : TCalcFunc(AName, 0, false), Node(ANode), Field(AField) {}
  TKivObjectProps* Node;
  int32_t Field;
  void Exec(TCalcStack& Stack) override;
};

// Where a "dst" text points.
struct TModDestination {
  enum TKind { md_None, md_Field, md_Time, md_Group } Kind = md_None;
  int32_t Group = -1;
  int32_t Field = -1;
};
TModDestination ParseModDestination(const TByteString& Dst);

// Longest expression that is compiled.
inline constexpr int32_t MaxModExpression = 256;

class TKivObjectMod : public TObjectFilter {
public:
  TCalcCmdList Cmds;
  TCalcStack Stack;
  int32_t ParamsCount = 0;
  TFilterParamInfoArray ParamsInfo;
  bool ParamsReady = false;
  TValueGetter* ValueGetter = nullptr;  // made on first use of "value"
  TByteString Dst;
  int32_t GroupIndex = 0;
  TKivObjectProps* Node = nullptr;  // resolves field and time names; not owned
  bool IsTime = false;

  double ExecInt(double X) override;
  bool Init_() override;
  TFilterType GetTypeInt() override { return ft_Value; }
  int32_t GetParamsCount() override;
  const TFilterParamInfoArray& GetParamsInfo() override;
  String GetCaption() override;
  // A change also drops the "Preset" label; the result is one higher.
  int32_t SetParam(int32_t Index, const String& Value) override;

  // The parser's resolver; a new reference or nil.
  TCalcFunc* FindFunc(const TByteString& Name, int32_t Offs, int32_t Count);
  TCalcFunc* GetDstFunc() { return FindFunc(Dst, 0, Dst.GetLen()); }
  String GetGroup() const { return Dst.ToString(0, DotPos(Dst, 0, Dst.GetLen())); }

protected:
  void Dispose() override;
};
