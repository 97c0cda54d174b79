#pragma once
// MD5 digests (RFC 1321): file identity and the mixing step of the hash-based
// random generator.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/Types.h"

struct TMD5Context {
  uint32_t State[4];
  uint32_t Count[2];  // message length in bits: low word, high word
  uint8_t Buffer[64];
};
static_assert(sizeof(TMD5Context) == 88);

using TMD5Hash = std::array<uint8_t, 16>;

// Zeroes the context and sets the initial state words.
void MD5Init(TMD5Context& Ctx);
// Feeds Count bytes of Bytes from Start; the range is clipped to the array.
void MD5Add(TMD5Context& Ctx, const TByteArray& Bytes, int32_t Start, int32_t Count);
void MD5Add(TMD5Context& Ctx, const void* Data, size_t Len);
// Pads, appends the bit length and returns the digest; the context is zeroed.
TMD5Hash MD5Finish(TMD5Context& Ctx);

TMD5Hash MD5HashBytes(const TByteArray& Bytes, int32_t Start, int32_t Count);
TMD5Hash MD5HashBytes(const void* Data, size_t Len);
