#pragma once
// THashFileList: a hash list keyed by file names that ignores letter case,
// as the folder tree matches a folder's fresh listing with its nodes.

#include <cstdint>

#include "base/HashList.h"

class THashFileList : public THashList {
public:
  explicit THashFileList(int32_t TableSize) : THashList(TableSize) {}

  // PJW over the low byte of each unit's case-folded form.
  uint32_t GetHash(const String& Key) override;
  // Equal when every unit folds to the same unit.
  bool CompareKeyValues(const String& A, const String& B) override;
};

// The hash THashFileList uses.
uint32_t FileNameHashPJW(const String& Key);
