/*
 * Turns GUID texts into byte-string keys for an integer hash list, so every entry must be added,
 * found and removed with the same conversion.
 */
#include "project/format/GUIDStore.h"

#include "base/ByteString.h"

void TGUIDStore::Clear() { IntHashList_Init(List); }

void TGUIDStore::Add(int32_t Tag, const String& GUID) { IntHashList_SetValue(List, StringToByteString(GUID), Tag); }

void TGUIDStore::AddEx(int32_t Tag, const String& Text, int32_t Start, int32_t Count) {
  IntHashList_SetValue(List, StringToByteString(Text, Start, Count), Tag);
}

bool TGUIDStore::Remove(const String& GUID) { return IntHashList_Remove(List, StringToByteString(GUID)); }

bool TGUIDStore::RemoveEx(const String& Text, int32_t Start, int32_t Count) {
  return IntHashList_Remove(List, StringToByteString(Text, Start, Count));
}

int32_t TGUIDStore::Find(const String& GUID, int32_t Default) const {
  return IntHashList_GetValue(List, StringToByteString(GUID), Default);
}

int32_t TGUIDStore::FindEx(const String& Text, int32_t Start, int32_t Count, int32_t Default) const {
  return IntHashList_GetValue(List, StringToByteString(Text, Start, Count), Default);
}

// Stops at the first character that does not open a GUID: "{A}{B}x" adds "{A}" and "{B}" and
// returns 7, while "{A}{B}" returns 0. An empty text also gives 0.
int32_t TGUIDStore::ParseGUIDString(int32_t Tag, const String& Text) {
  const int32_t Len = int32_t(Text.size());
  int32_t P = 1;
  while (P <= Len && Text[size_t(P - 1)] == u'{') {
    const size_t Close = Text.find(u'}', size_t(P - 1));
    // Close counts from 0 and End from 1, hence the added one.
    const int32_t End = Close == String::npos ? Len : int32_t(Close) + 1;  // position of '}' (from 1)
    AddEx(Tag, Text, P, End - P + 1);
    P = End + 1;
  }
  return P <= Len ? P : 0;
}
