#pragma once
// The three coupled times of a trim (start, length and end, in ms), kept
// so that start + length = end whichever of them the user edited: a length
// moves the end (or, past the total, the start); a start or an end moved
// past the other bound pushes that bound 100 ms beyond it, within 0 and the
// total, and the length follows.

#include <cstdint>

enum TTrimTimeField : uint8_t { ttfStart, ttfLength, ttfEnd };

struct TTrimTimes {
  int64_t Start = 0;
  int64_t Length = 0;
  int64_t End = 0;
  bool operator==(const TTrimTimes&) const = default;
};

// The gap a pushed bound keeps from the edited one.
inline constexpr int64_t TRIMPUSHGAP = 100;

// Re-couples T after Edited changed; a Total below 0 (unknown) sets no
// upper limit.
void CoupleTrimTimes(TTrimTimes& T, TTrimTimeField Edited, int64_t Total);
