#pragma once
// Core string and array types shared by every library.
//
// The default string is UTF-16 (`String`); positions in it count from 1 in the
// system's own functions. Byte strings and everything stored on disk are UTF-8
// (see ByteString.h). Paths handed to the operating system are standard UTF-8.

#include <cstdint>
#include <string>
#include <vector>

using String = std::u16string;        // the default UTF-16 string
using TUTF8String = std::string;      // 8-bit string whose bytes are UTF-8
using TByteArray = std::vector<uint8_t>;
using TByteDynArray = TByteArray;
using TDynStringArray = std::vector<String>;

// 16 bytes: a 32-bit value, two 16-bit values and eight bytes, integers in
// little-endian order.
struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};
};
static_assert(sizeof(TGUID) == 16);
