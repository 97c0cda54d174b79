/*
 * Supplies THashList with a hash and a comparison that both fold case, so keys differing only in
 * case hash alike and match.
 */
#include "slideshow/effects/HashListIgnoreCase.h"

#include "base/CaseFolding.h"

uint32_t THashListIgnoreCase::GetHash(const String& Key) {
  uint32_t H = 0;
  for (const char16_t C : Key) {
    H = (H << 4) + (uint32_t(FoldCodePoint(C)) & 0xFF);
    if (H > 0x0FFFFFFF) H = (H ^ ((H & 0xF0000000) >> 24)) & 0x0FFFFFFF;
  }
  return H;
}

bool THashListIgnoreCase::CompareKeyValues(const String& A, const String& B) { return CompareFold(A, B); }
