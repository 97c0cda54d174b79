#pragma once
// Pseudo-random numbers.
//
// The process-wide generator is a plain linear congruential generator whose
// sequence is part of the system's behaviour: image generators draw from it,
// so rendered frames depend on its exact values. Generator objects have a
// state that can be saved as text and restored to repeat a sequence.

#include <cstdint>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"

// Sets the process-wide state.
void Randomize32(uint32_t Seed);
// state = state * 1664525 + 1013904223 (mod 2^32); returns the new state.
uint32_t Random32();
// [0, 1): the low 23 bits of Random32 as the mantissa of a float in [1, 2), minus 1.
float RandomFloat();

// Base of the generator objects. A descendant overrides Random32 (the base
// Random32 and RandomFloat are defined through each other).
class TRandomGenerator : public TRefObject {
public:
  // 0 for Range < 1, else Random32 mod Range.
  virtual int32_t Random(int32_t Range);
  // Base form: RandomFloat * 2^32 rounded to the nearest whole number.
  virtual uint32_t Random32();
  // Base form: the mantissa construction of ::RandomFloat over Random32.
  virtual float RandomFloat();
  // Seeds from the process's clock-seeded standard generator.
  virtual void Randomize();
  virtual void SetSeed(uint32_t Seed) = 0;
  virtual TByteString GetState() = 0;
  virtual void SetState(const TByteString& State) = 0;

  String GetStateStr();
  void SetStateStr(const String& Text);
};

// The linear congruential step of Random32 on the object's own state; the
// state text is the state in decimal.
class TLinearCongruentialRandom : public TRandomGenerator {
public:
  uint32_t Random32() override;
  void SetSeed(uint32_t Seed) override { FState = Seed; }
  TByteString GetState() override;
  void SetState(const TByteString& State) override;

private:
  uint32_t FState = 0;
};

// Each draw is the xor of the four little-endian words of the MD5 digest of
// the 12 state bytes (Seed, then Counter, both little-endian); the counter
// then advances. The state text is those 12 bytes in upper-case hexadecimal
// with trailing zero bytes left out.
class THashRandom : public TRandomGenerator {
public:
  uint32_t Random32() override;
  void SetSeed(uint32_t Seed) override;
  TByteString GetState() override;
  void SetState(const TByteString& State) override;

private:
  uint32_t FSeed = 0;
  uint64_t FCounter = 0;
};

// Replaceable factory of generator objects; returns a new reference. The
// default creates a THashRandom and, when Seeded, calls its Randomize.
using TAllocRandomGenerator = TRandomGenerator* (*)(bool Seeded);
extern TAllocRandomGenerator AllocRandomGenerator;
