#pragma once
// The record of the older converter queue's "task.info" files: key/value
// pairs of bytes behind a 16-byte version GUID.
//
// File layout: the GUID (a 32-bit and two 16-bit little-endian numbers, then
// 8 bytes; a new one for every save), then items to the end of the file, each
// the key length and the value length as unsigned LEB128 numbers (at most 5
// bytes each), the key bytes and the value bytes. Items with an empty value
// count as absent and are never written.
//
// This record belongs to the legacy queue only; it shares nothing with the
// current task folders' "TaskData" files (TaskData.h). One user at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

class TStream;

namespace qzTaskData {

// Keys and values are byte strings (UTF-8 where the text is not ASCII).
struct TDataItem {
  std::string Key;
  std::string Value;
};

// Fills freed slots of a compacted record.
extern const TDataItem EmptyDataItem;

// Appends N as unsigned LEB128 (7 bits a byte, lowest first).
void WriteLEB128(std::string& Out, uint32_t N);
// Reads an unsigned LEB128 number of at most 5 bytes at Pos (advanced past
// it); false when the bytes end first or a fifth byte still continues.
[[nodiscard]] bool ReadLEB128(const uint8_t* Buf, size_t Size, size_t& Pos, uint32_t& N);

class TTaskData : public TRefObject {
public:
  TTaskData();

  // The item position of Key (compared byte for byte), or -1.
  int32_t FindItem(const std::string& Key) const;
  // The item position of Key, adding an empty item when it is missing.
  int32_t GetItem(const std::string& Key);
  // Empty for a missing key.
  std::string ReadStr(const std::string& Key) const;
  void WriteStr(const std::string& Key, const std::string& Value);
  // Empties the record: items, count and index (the GUID stays).
  void Clear();

  // Reads from Stream's position to its end and parses it as ReadFromBuf
  // does; false for a record that is too short or damaged.
  [[nodiscard]] bool LoadFromStream(TStream* Stream);
  // Parses a whole file image. A GUID equal to the record's one reads no
  // items (this version is loaded already). Otherwise every value is
  // cleared and the items are read; a length running past the end or a
  // truncated number stops the reading with false, keeping what came
  // before it.
  [[nodiscard]] bool ReadFromBuf(const uint8_t* Buf, size_t Size);
  // Makes a new GUID for the record and writes the GUID and every item with
  // a value at Stream's position.
  void SaveToStream(TStream* Stream);
  // The bytes SaveToStream writes for the record's current GUID.
  std::string SaveToBytes() const;

  const TGUID& GetGUID() const { return FGUID; }
  void SetGUID(const TGUID& G) { FGUID = G; }
  int32_t GetCount() const { return FCount; }
  // Item Index (0 <= Index < GetCount()).
  const TDataItem& GetItemAt(int32_t Index) const { return FItems[size_t(Index)]; }

private:
  // Drops items without a value, keeping the order of the others.
  void Compact();

  TGUID FGUID;
  std::vector<TDataItem> FItems;  // FItems.size() is the capacity
  int32_t FCount = 0;
  std::unordered_map<std::string, int32_t> FIndex;  // -1 for removed keys
};

// The 16 file bytes of a GUID.
void GUIDToBytes(const TGUID& G, uint8_t Out[16]);
TGUID GUIDFromBytes(const uint8_t In[16]);

}  // namespace qzTaskData
