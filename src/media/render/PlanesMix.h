#pragma once
// Two pictures' planar bytes mixed by an 8-bit opacity, as a dissolve mixes
// them: each byte (Out (255 - Alpha) + In Alpha) / 255, rounded. Coding and
// 4:2:0 sampling are linear, so the mix of two frames' planes is the planes
// of their mixed pictures to within the rounding of each (one level).

#include <cstddef>
#include <cstdint>

void MixPlanes(const uint8_t* Out, const uint8_t* In, uint8_t Alpha, uint8_t* Dest, size_t Bytes);
