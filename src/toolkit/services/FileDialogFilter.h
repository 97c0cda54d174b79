#pragma once
// The file type filter of the file dialogs: pairs of a description and a
// mask list, all separated by "|", the masks of a list by ";", as in
// "Sound (*.wav)|*.wav". The platform panels use the first pair; the
// toolkit's own dialogs offer every pair. A mask gives its
// extension by dropping one leading "*" and then one leading "."; the list
// ends at the first mask that leaves nothing. "*.*" gives the one extension
// "*", which restricts nothing.
#include <cstdint>
#include <vector>

#include "base/Types.h"

struct TFilterItem {
  String Description;
  std::vector<String> Extensions;
  int32_t Count() const { return int32_t(Extensions.size()); }
};

// One token of Text from Pos (counted from 1): leading characters up to
// code 32 skipped, the characters up to Sep or the end, trailing
// characters up to code 32 dropped. Pos moves past the separator.
String ReadFilterToken(const String& Text, int32_t& Pos, char16_t Sep);
TFilterItem ParseFilterItem(const String& Filter);
// Every pair in order (the file dialogs' filter choice); pairs with neither
// a description nor a mask are skipped.
std::vector<TFilterItem> ParseFilterItems(const String& Filter);
// Whether the filter lets a file of that name through: always without
// extensions or when the first is "*"; else when the name's extension
// (after its last dot) is one of them, compared without case.
bool FilterAcceptsName(const TFilterItem& Filter, const String& Name);
