#pragma once
// Parameter names mapped to integer identifiers, and the parser of
// parameter strings "name: value; name: value". Names compare with Unicode
// case folding; several names may share one identifier. Lists of six or
// more names are looked up through a hash index built on first use, in
// which of two equal names the one added last is found; shorter lists are
// searched from the first.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/ByteString.h"
#include "base/Types.h"

struct TParamInfo {
  TByteString Name;
  int32_t ID = 0;
};

// False stops the parsing.
using TSetParamFunc = std::function<bool(int32_t ID, const TByteString& Value)>;

struct TParamInfoList {
  std::vector<TParamInfo> Items;  // capacity 4, then doubled
  int32_t Count = 0;
  // (Head, Next) per Items slot, 1-based, 0 for none; empty until needed.
  std::vector<std::pair<uint32_t, uint32_t>> Hash;

  int32_t GetCount() const { return Items.empty() ? 0 : Count; }
  // Position of the matching item in a 1-based range of Name; -1 when none.
  int32_t IndexOf(const String& Name, int32_t Start, int32_t Len);
  // The same for a 0-based range of a byte-string name.
  int32_t IndexOfEx(const TByteString& Name, int32_t Start, int32_t Len);
  // The ID of the item named Name, -1 when none.
  int32_t ParamIndex(const String& Name);
  int32_t ParamIndexEx(const TByteString& Name);
  void BuildHash();
  // S in UTF-8 through ParseParamStringEx.
  bool ParseParamString(const String& S, const TSetParamFunc& Func);
  // True for an empty or blank text or when every pair was accepted; pairs
  // before a failure have already been passed to Func.
  bool ParseParamStringEx(const TByteString& S, const TSetParamFunc& Func);
  // Stores Value in Var and returns the old value.
  static int32_t ExchangeValue(int32_t& Var, int32_t Value) { return std::exchange(Var, Value); }
};

// Appends Name with ID and returns its position; no duplicate check.
int32_t AddParamInfo(TParamInfoList& List, const String& Name, int32_t ID);
// Builds Source's hash index, then copies Source into Dest.
void CopyParamList(TParamInfoList& Dest, TParamInfoList& Source);
