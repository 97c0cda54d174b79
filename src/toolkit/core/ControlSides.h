#pragma once
// The sides and orientations of controls that attach to an edge: scroll
// bars, anchors, bevels and borders.

#include <cstdint>

enum TOrientation : uint8_t { orHorizontal, orVertical };
enum TSide : uint8_t { sLeft, sTop, sRight, sBottom };
using TSides = uint8_t;  // bit n for side n
inline constexpr TSides SideBit(TSide S) { return TSides(1u << S); }
inline constexpr bool HasSide(TSides Set, TSide S) { return (Set >> S) & 1u; }
inline constexpr TSides ALLSIDES = 0x0F;

// Mirrored layout: vertical scroll bars on the left, boxes right of their
// captions. Callers set it before making controls.
extern bool DEFR2L;
