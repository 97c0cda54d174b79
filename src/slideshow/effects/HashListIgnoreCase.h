#pragma once
// A string-keyed hash list whose keys compare without regard to case.

#include <cstdint>

#include "base/HashList.h"

class THashListIgnoreCase : public THashList {
public:
  explicit THashListIgnoreCase(int32_t TableSize) : THashList(TableSize) {}

  // ELF-style hash over the low 8 bits of each character's case-folded form.
  uint32_t GetHash(const String& Key) override;
  bool CompareKeyValues(const String& A, const String& B) override;
};
