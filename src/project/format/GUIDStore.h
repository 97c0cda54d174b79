#pragma once
// Maps braced GUID texts to an integer tag (a slide index or an item number)
// so that links between music items and slides resolve in constant time.
// Keys are the GUID texts as given, braces included; texts that differ in
// letter case are different keys. Positions of texts count from 1.

#include <cstdint>

#include "base/IntHashList.h"
#include "base/Types.h"

struct TGUIDStore {
  TIntHashList List;

  TGUIDStore() { Clear(); }
  // Empties the store.
  void Clear();
  // Sets the tag of the GUID text, replacing an earlier one.
  void Add(int32_t Tag, const String& GUID);
  // The same for Count characters of Text from Start.
  void AddEx(int32_t Tag, const String& Text, int32_t Start, int32_t Count);
  // True when the key was present.
  bool Remove(const String& GUID);
  bool RemoveEx(const String& Text, int32_t Start, int32_t Count);
  int32_t Find(const String& GUID, int32_t Default) const;
  int32_t FindEx(const String& Text, int32_t Start, int32_t Count, int32_t Default) const;
  // Adds every "{...}" at the start of Text with Tag (an unterminated one runs
  // to the end). Returns the position of the first character after them, or
  // 0 when they reach the end of the text.
  int32_t ParseGUIDString(int32_t Tag, const String& Text);
};
