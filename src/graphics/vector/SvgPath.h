#pragma once
// SVG path data (the value of a "d" attribute) read into a TPath.
//
// Supported: M, L, H, V, C, Q, S, T, Z and their relative forms, with
// implicit repetition of the previous command. Arcs are not. In the chained
// mode (Flags above 0) each point of a relative command is relative to the
// previous point of the same command, which the style sheet's icons rely on;
// otherwise all points of one group are relative to the point before the
// group, as SVG specifies. Further differences from SVG, part of the format:
// a relative command after Z is relative to the last point written, S and T
// after a line reflect the line's start and after a move or close are errors,
// and a sign never separates two numbers ("1-2" is an error).

#include <cstdint>

#include "base/Types.h"
#include "graphics/vector/Path.h"

// Appends the items of Text to Path (the caller empties it first when it wants
// only these). Returns 0 when the whole text was read, otherwise the 1-based
// position in Text where reading stopped; items appended before it stay.
int32_t ParseSvgPath(const String& Text, TPath& Path, int32_t Flags);
