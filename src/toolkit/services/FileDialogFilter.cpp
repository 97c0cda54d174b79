/*
 * Splits a filter text such as "Images|*.png;*.jpg" into descriptions with their extensions, and
 * tests file names against the result. One token reader serves both levels, first with "|" and
 * then with ";". It carries a 1-based position from call to call, and a position beyond the text's
 * length ends the loops.
 */
#include "toolkit/services/FileDialogFilter.h"

#include <algorithm>
#include <utility>

#include "base/SysString.h"

// With "A | B" and Pos 1 this returns "A" and sets Pos to 4; the next call returns "B" and sets it
// to 7, past the end. A call from there returns an empty token.
String ReadFilterToken(const String& Text, int32_t& Pos, char16_t Sep) {
  const int32_t N = int32_t(Text.size());
  int32_t I = std::clamp(Pos - 1, 0, N);
  while (I < N && Text[size_t(I)] <= 32) ++I;
  int32_t E = I;
  while (E < N && Text[size_t(E)] != Sep) ++E;
  int32_t T = E;
  while (T > I && Text[size_t(T - 1)] <= 32) --T;
  Pos = E + 2;  // past the separator (or beyond the end)
  return Text.substr(size_t(I), size_t(T - I));
}

namespace {
// The pair starting at Pos; Pos moves past it.
TFilterItem ReadFilterPair(const String& Filter, int32_t& Pos) {
  TFilterItem R;
  R.Description = ReadFilterToken(Filter, Pos, u'|');
  const String Masks = ReadFilterToken(Filter, Pos, u'|');
  int32_t MPos = 1;
  while (MPos <= int32_t(Masks.size())) {
    String Ext = ReadFilterToken(Masks, MPos, u';');
    // "*.png" is stored as "png" and "*.*" as "*". A bare "*" comes out empty and ends the list.
    if (!Ext.empty() && Ext[0] == u'*') Ext.erase(0, 1);
    if (!Ext.empty() && Ext[0] == u'.') Ext.erase(0, 1);
    if (Ext.empty()) break;
    R.Extensions.push_back(Ext);
  }
  return R;
}
}  // namespace

TFilterItem ParseFilterItem(const String& Filter) {
  int32_t Pos = 1;
  return ReadFilterPair(Filter, Pos);
}

std::vector<TFilterItem> ParseFilterItems(const String& Filter) {
  std::vector<TFilterItem> R;
  int32_t Pos = 1;
  while (Pos <= int32_t(Filter.size())) {
    TFilterItem F = ReadFilterPair(Filter, Pos);
    // Empty pairs are skipped; the loop still ends, because each token read moves Pos forward.
    if (F.Description.empty() && F.Extensions.empty()) continue;
    R.push_back(std::move(F));
  }
  return R;
}

bool FilterAcceptsName(const TFilterItem& Filter, const String& Name) {
  // A filter without extensions, or with "*" as its first, lets every name through, even one
  // without a dot.
  if (Filter.Extensions.empty() || Filter.Extensions[0] == u"*") return true;
  // Only the part after the last dot counts, so "a.tar.gz" is matched as "gz".
  const size_t Dot = Name.rfind(u'.');
  if (Dot == String::npos) return false;
  const String Ext = WideLowerCase(Name.substr(Dot + 1));
  for (const String& E : Filter.Extensions)
    if (WideLowerCase(E) == Ext) return true;
  return false;
}
