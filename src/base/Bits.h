#pragma once
// Bit tools: reversal, counts, zero runs, powers of two and a resizable bit set.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"

uint8_t FlipBits8(uint8_t X);
uint16_t FlipBits16(uint16_t X);
uint32_t FlipBits32(uint32_t X);

// Number of set bits, and 32 minus that.
int32_t NonZerroBitsCount(uint32_t X);
int32_t ZerroBitsCount(uint32_t X);

// Number of set bits, and 1.
int32_t Parity8(uint8_t X);
int32_t Parity16(uint16_t X);
int32_t Parity32(uint32_t X);

// Zero bits above the highest set bit, and below the lowest one; 32 for 0.
int32_t LeadZerroBitsCount(uint32_t X);
int32_t FinalZerroBitsCount(uint32_t X);

// The smallest power of two not below X for 1 <= X <= 2^30 (2^62 for the
// 64-bit form). 0 for X <= 0 and for X above the range, where no power of two
// of the type would do; callers pass sizes.
int32_t MinPowerOf2(int32_t X);
int64_t MinPowerOf2Int64(int64_t X);

// A resizable set of bits. Bit i is bit (i mod 8) of byte i div 8, counted
// from the least significant bit; bits at Count and above are always 0.
class TBitSet : public TRefObject {
public:
  explicit TBitSet(int32_t ACount = 0);

  int32_t GetCount() const { return FCount; }
  const TByteArray& GetBits() const { return FBits; }

  void Clear();
  // N <= 0 clears. Growing adds zero bits; shrinking zeroes the dropped bits
  // and keeps the byte array as it is.
  void SetCount(int32_t N);

  // False outside 0..Count-1.
  bool GetBit(int32_t I) const;
  // Ignored outside 0..Count-1.
  void SetBit(int32_t I, bool Value);

  // First position in Start..Start+ACount-1 (clipped to the set) whose bit is
  // Value; the end of the clipped range when there is none, and the clipped
  // start when the clipped range is empty.
  int32_t FindFirstBit(bool Value, int32_t Start, int32_t ACount) const;
  // Last position whose bit is Value, or Count when there is none.
  int32_t FindLastBit(bool Value) const;

private:
  int32_t FCount = 0;
  TByteArray FBits;
};
