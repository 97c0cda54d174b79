#include "base/PackedInt.h"

namespace {

bool WritePacked(uint8_t* Buf, int32_t& Pos, int32_t Size, uint64_t Value) {
  int32_t P = Pos;
  if (P < 0) return false;
  for (;;) {
    if (P >= Size) return false;
    if (Value < 0x80) {
      Buf[P++] = uint8_t(Value);
      break;
    }
    Buf[P++] = uint8_t(Value | 0x80);
    Value >>= 7;
  }
  Pos = P;
  return true;
}

// MaxBytes bytes at most; bits beyond 64 are dropped.
bool ReadPacked(const uint8_t* Buf, int32_t& Pos, int32_t Size, int32_t MaxBytes, uint64_t& Value) {
  int32_t P = Pos;
  if (P < 0) return false;
  uint64_t V = 0;
  for (int32_t I = 0; I < MaxBytes; ++I) {
    if (P >= Size) return false;
    const uint8_t B = Buf[P++];
    if (I < 10) V |= uint64_t(B & 0x7F) << (7 * I);
    if (!(B & 0x80)) {
      Value = V;
      Pos = P;
      return true;
    }
  }
  return false;
}

uint64_t ZigZag64(int64_t V) { return (uint64_t(V) << 1) ^ uint64_t(V >> 63); }
int64_t UnZigZag64(uint64_t V) { return int64_t(V >> 1) ^ -int64_t(V & 1); }

}  // namespace

bool WritePackUInt32(uint8_t* Buf, int32_t& Pos, int32_t Size, uint32_t Value) {
  return WritePacked(Buf, Pos, Size, Value);
}

bool WritePackInt32(uint8_t* Buf, int32_t& Pos, int32_t Size, int32_t Value) {
  return WritePacked(Buf, Pos, Size, uint32_t((uint32_t(Value) << 1) ^ uint32_t(Value >> 31)));
}

bool WritePackUInt64(uint8_t* Buf, int32_t& Pos, int32_t Size, uint64_t Value) {
  return WritePacked(Buf, Pos, Size, Value);
}

bool WritePackInt64(uint8_t* Buf, int32_t& Pos, int32_t Size, int64_t Value) {
  return WritePacked(Buf, Pos, Size, ZigZag64(Value));
}

bool ReadPackUInt32(const uint8_t* Buf, int32_t& Pos, int32_t Size, uint32_t& Value) {
  uint64_t V = 0;
  if (!ReadPacked(Buf, Pos, Size, 5, V)) return false;
  Value = uint32_t(V);
  return true;
}

bool ReadPackInt32(const uint8_t* Buf, int32_t& Pos, int32_t Size, int32_t& Value) {
  uint32_t V = 0;
  if (!ReadPackUInt32(Buf, Pos, Size, V)) return false;
  Value = int32_t(V >> 1) ^ -int32_t(V & 1);
  return true;
}

bool ReadPackUInt64(const uint8_t* Buf, int32_t& Pos, int32_t Size, uint64_t& Value) {
  return ReadPacked(Buf, Pos, Size, 10, Value);
}

bool ReadPackInt64(const uint8_t* Buf, int32_t& Pos, int32_t Size, int64_t& Value) {
  uint64_t V = 0;
  if (!ReadPackUInt64(Buf, Pos, Size, V)) return false;
  Value = UnZigZag64(V);
  return true;
}
