/*
 * Supplies hashing and comparison for file name keys, both on case-folded units, so names that
 * compare equal also hash equal.
 */
#include "toolkit/lists/HashFileList.h"

#include "base/CaseFolding.h"

uint32_t FileNameHashPJW(const String& Key) {
  InitCaseFolding();
  uint32_t H = 0;
  for (char16_t C : Key) {
    H = (H << 4) + (uint32_t(FoldCodePoint(C)) & 0xFFu);
    // Keeps H within 28 bits by mixing the top four bits into bits 4 to 7.
    if (H > 0x0FFFFFFFu) H = (H ^ ((H & 0xF0000000u) >> 24)) & 0x0FFFFFFFu;
  }
  return H;
}

uint32_t THashFileList::GetHash(const String& Key) { return FileNameHashPJW(Key); }

bool THashFileList::CompareKeyValues(const String& A, const String& B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (A[I] != B[I] && FoldCodePoint(A[I]) != FoldCodePoint(B[I])) return false;
  return true;
}
