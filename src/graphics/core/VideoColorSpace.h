#pragma once
// The matrix colour space of a video: shared by the frame sources, which learn
// it from the stream, and the colour-grade tables, which convert with it.
#include <cstdint>

enum TVideoColorSpace : uint8_t { vcs_BT709 = 0, vcs_BT2020 = 1 };
