#pragma once
// TIntHashList: a record mapping byte-string keys to 32-bit integers.
//
// One entry array serves twice: entry i holds one key and also the head of
// bucket i (Head = index + 1 of the chain's first entry, 0 for none). The
// table size is 0 or a power of two; a key's bucket is its PJW hash masked
// by Size - 1. Removed entries form a free list (marked by an empty key with
// Hash 1, which no real key has) and are reused before the table grows.
// No lock: one user at a time.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/Types.h"

struct TIntHashEntry {
  TByteString Key;
  uint32_t Hash = 0;
  int32_t Value = 0;
  int32_t Next = -1;  // next entry of the chain, or of the free list; -1 for none
  int32_t Head = 0;   // bucket of this index: first entry + 1, 0 when empty
};

struct TIntHashList {
  std::vector<TIntHashEntry> Items;  // length = Size
  int32_t Size = 0;
  int32_t Count = 0;     // entries used so far, free ones included
  int32_t FreeHead = 0;  // first free entry + 1, 0 for none
};

// Both empty the record: table released, counts 0.
void IntHashList_Init(TIntHashList& L);
void IntHashList_Free(TIntHashList& L);

int32_t IntHashList_GetValue(const TIntHashList& L, const TByteString& Key, int32_t Default);
// Stores Value, adding the key when absent.
void IntHashList_SetValue(TIntHashList& L, const TByteString& Key, int32_t Value);
// Stores Value and returns the previous one, or Default when the key was new.
int32_t IntHashList_ReplaceValue(TIntHashList& L, const TByteString& Key, int32_t Value,
                                 int32_t Default);
bool IntHashList_IsAssigned(const TIntHashList& L, const TByteString& Key);
// True when the key was present.
bool IntHashList_Remove(TIntHashList& L, const TByteString& Key);

// The same with a UTF-16 key converted to UTF-8.
void IntHashList_SetValueW(TIntHashList& L, const String& Key, int32_t Value);
int32_t IntHashList_GetValueW(const TIntHashList& L, const String& Key, int32_t Default);
