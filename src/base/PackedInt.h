#pragma once
// Packed integers: seven bits per byte, least significant group first, the
// high bit set on every byte but the last (the base-128 "varint" of many
// binary formats). The signed forms map the value through ZigZag first
// (0, -1, 1, -2 ... become 0, 1, 2, 3 ...), so small negative numbers stay
// short.
//
// Each function works on a buffer of Size bytes with the position passed in
// and out. Writing fails when the value does not fit before Size; reading
// fails when no final byte lies before Size or within the form's longest
// encoding (5 bytes for 32 bits, 10 for 64). A failure leaves Pos unchanged.

#include <cstdint>

[[nodiscard]] bool WritePackUInt32(uint8_t* Buf, int32_t& Pos, int32_t Size, uint32_t Value);
[[nodiscard]] bool WritePackInt32(uint8_t* Buf, int32_t& Pos, int32_t Size, int32_t Value);
[[nodiscard]] bool WritePackUInt64(uint8_t* Buf, int32_t& Pos, int32_t Size, uint64_t Value);
[[nodiscard]] bool WritePackInt64(uint8_t* Buf, int32_t& Pos, int32_t Size, int64_t Value);

[[nodiscard]] bool ReadPackUInt32(const uint8_t* Buf, int32_t& Pos, int32_t Size, uint32_t& Value);
[[nodiscard]] bool ReadPackInt32(const uint8_t* Buf, int32_t& Pos, int32_t Size, int32_t& Value);
[[nodiscard]] bool ReadPackUInt64(const uint8_t* Buf, int32_t& Pos, int32_t Size, uint64_t& Value);
[[nodiscard]] bool ReadPackInt64(const uint8_t* Buf, int32_t& Pos, int32_t Size, int64_t& Value);
