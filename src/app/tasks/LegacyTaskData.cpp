/*
 * Turns a byte image into keyed items and back. Items lie in a slot array, and FIndex maps a key
 * to its slot; a value emptied by a write or a reload keeps its slot until Compact closes the
 * gaps, so item positions should not be kept across a load. Loading takes over the file's GUID,
 * while saving makes a new one, which is how readers tell versions apart.
 */
#include "app/tasks/LegacyTaskData.h"

#include <cstring>

#include "base/BasicTypes.h"
#include "files/Stream.h"

namespace qzTaskData {

const TDataItem EmptyDataItem{};

namespace {
constexpr size_t GUIDSize = 16;
// Records up to this size are read through a buffer on the stack.
constexpr int64_t FixedBufferSize = 3072;
}  // namespace

// 300 becomes 0xAC 0x02: its low seven bits, 0x2C, with the continue bit set, then the remaining
// 2. The loop tests at its end so that 0 still gives one byte.
void WriteLEB128(std::string& Out, uint32_t N) {
  do {
    uint8_t B = uint8_t(N & 0x7F);
    N >>= 7;
    if (N) B |= 0x80;
    Out.push_back(char(B));
  } while (N);
}

bool ReadLEB128(const uint8_t* Buf, size_t Size, size_t& Pos, uint32_t& N) {
  uint64_t V = 0;
  for (int Shift = 0, Count = 0; Count < 5; ++Count, Shift += 7) {
    if (Pos >= Size) return false;
    const uint8_t B = Buf[Pos++];
    V |= uint64_t(B & 0x7F) << Shift;
    if (!(B & 0x80)) {
      // Five bytes carry 35 bits, so a fifth byte above 0x0F would exceed 32 bits and is refused.
      if (V > UINT32_MAX) return false;
      N = uint32_t(V);
      return true;
    }
  }
  return false;
}

void GUIDToBytes(const TGUID& G, uint8_t Out[16]) {
  // Shifting the numbers out byte by byte keeps the file's order the same on any processor.
  for (int I = 0; I < 4; ++I) Out[I] = uint8_t(G.D1 >> (8 * I));
  for (int I = 0; I < 2; ++I) Out[4 + I] = uint8_t(G.D2 >> (8 * I));
  for (int I = 0; I < 2; ++I) Out[6 + I] = uint8_t(G.D3 >> (8 * I));
  std::memcpy(Out + 8, G.D4, 8);
}

TGUID GUIDFromBytes(const uint8_t In[16]) {
  TGUID G;
  G.D1 = uint32_t(In[0]) | uint32_t(In[1]) << 8 | uint32_t(In[2]) << 16 | uint32_t(In[3]) << 24;
  G.D2 = uint16_t(In[4] | In[5] << 8);
  G.D3 = uint16_t(In[6] | In[7] << 8);
  std::memcpy(G.D4, In + 8, 8);
  return G;
}

TTaskData::TTaskData() = default;

int32_t TTaskData::FindItem(const std::string& Key) const {
  const auto It = FIndex.find(Key);
  return It == FIndex.end() ? -1 : It->second;
}

int32_t TTaskData::GetItem(const std::string& Key) {
  int32_t I = FindItem(Key);
  if (I >= 0) return I;
  // The array grows to 16 slots first, then doubles when full.
  if (size_t(FCount) == FItems.size()) FItems.resize(FItems.empty() ? 16 : FItems.size() * 2);
  I = FCount++;
  FItems[size_t(I)].Key = Key;
  FItems[size_t(I)].Value.clear();
  // Also revives a key that Compact had marked -1, now at its new slot.
  FIndex[Key] = I;
  return I;
}

std::string TTaskData::ReadStr(const std::string& Key) const {
  const int32_t I = FindItem(Key);
  return I < 0 ? std::string() : FItems[size_t(I)].Value;
}

void TTaskData::WriteStr(const std::string& Key, const std::string& Value) {
  if (Value.empty() && FindItem(Key) < 0) return;  // absent either way
  FItems[size_t(GetItem(Key))].Value = Value;
}

void TTaskData::Clear() {
  FItems.clear();
  FCount = 0;
  FIndex.clear();
}

bool TTaskData::LoadFromStream(TStream* Stream) {
  const int64_t Left = Stream->GetSize() - Stream->GetPosition();
  if (Left < int64_t(GUIDSize)) return false;
  if (Left > INT32_MAX) return false;
  if (Left <= FixedBufferSize) {
    uint8_t Buf[FixedBufferSize];
    const int32_t Got = Stream->ReadBuffer(Buf, int32_t(Left));
    // Got rather than Left, so a short read parses just the bytes that arrived.
    return ReadFromBuf(Buf, size_t(Got));
  }
  std::vector<uint8_t> Buf(static_cast<size_t>(Left));
  const int32_t Got = Stream->ReadBuffer(Buf.data(), int32_t(Left));
  return ReadFromBuf(Buf.data(), size_t(Got));
}

bool TTaskData::ReadFromBuf(const uint8_t* Buf, size_t Size) {
  if (Size < GUIDSize) return false;
  const TGUID G = GUIDFromBytes(Buf);
  if (IsEqualGUIDs(G, FGUID)) return true;
  FGUID = G;
  for (int32_t I = 0; I < FCount; ++I) FItems[size_t(I)].Value.clear();
  bool Ok = true;
  int32_t Read = 0;
  size_t Pos = GUIDSize;
  while (Pos < Size) {
    uint32_t KeyLen = 0, ValueLen = 0;
    // The key length is tested first; only then can Size - Pos - KeyLen not wrap around below
    // zero.
    if (!ReadLEB128(Buf, Size, Pos, KeyLen) || !ReadLEB128(Buf, Size, Pos, ValueLen) || KeyLen > Size - Pos ||
        ValueLen > Size - Pos - KeyLen) {
      Ok = false;
      break;
    }
    std::string Key(reinterpret_cast<const char*>(Buf + Pos), KeyLen);
    Pos += KeyLen;
    std::string Value(reinterpret_cast<const char*>(Buf + Pos), ValueLen);
    Pos += ValueLen;
    if (Value.empty()) continue;
    WriteStr(Key, Value);
    ++Read;
  }
  // Runs once at least half the slots are empty: with 10 slots, 5 items read trigger it and 6 do
  // not.
  if (FCount >= 2 * Read) Compact();
  return Ok;
}

void TTaskData::Compact() {
  int32_t To = 0;
  for (int32_t I = 0; I < FCount; ++I) {
    TDataItem& It = FItems[size_t(I)];
    if (It.Value.empty()) {
      // FindItem hands this -1 back just as it does for an unknown key.
      FIndex[It.Key] = -1;
      continue;
    }
    if (To != I) FItems[size_t(To)] = std::move(It);
    // The key is taken from the target slot, since the move may have emptied It.
    FIndex[FItems[size_t(To)].Key] = To;
    ++To;
  }
  for (int32_t I = To; I < FCount; ++I) FItems[size_t(I)] = EmptyDataItem;
  FCount = To;
}

std::string TTaskData::SaveToBytes() const {
  std::string Out(GUIDSize, '\0');
  GUIDToBytes(FGUID, reinterpret_cast<uint8_t*>(Out.data()));
  for (int32_t I = 0; I < FCount; ++I) {
    const TDataItem& It = FItems[size_t(I)];
    if (It.Value.empty()) continue;
    WriteLEB128(Out, uint32_t(It.Key.size()));
    WriteLEB128(Out, uint32_t(It.Value.size()));
    Out += It.Key;
    Out += It.Value;
  }
  return Out;
}

void TTaskData::SaveToStream(TStream* Stream) {
  // Must precede SaveToBytes, which puts the current GUID at the front of the image.
  FGUID = CreateGUID();
  const std::string Bytes = SaveToBytes();
  Stream->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
}

}  // namespace qzTaskData
